/*
 * Fetches one picture through HttpFetch and decodes it on a worker. get() sends the request with
 * the caller's size and time limits and turns every failure into a null image on the main thread.
 * It hands a good body to the scheduler's background runner, whose result callback reaches the
 * caller. decode() checks PictureLimits and JPEG completeness, then reads the picture, scaled down
 * while it is read when it is too large.
 */
#include "catalog/ImageFetch.h"

#include "base/LogCategories.h"
#include "catalog/DownloadedMedia.h"
#include "catalog/HttpFetch.h"
#include "platform/PictureLimits.h"
#include "platform/ScaledPictureRead.h"
#include "platform/Scheduler.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>
#include <QPointer>

#include <memory>

namespace muralis::ImageFetch {

QImage decode(const QByteArray& bytes, int maxSide)
{
    // Read through a buffer that stops answering when the program ends.
    const std::unique_ptr<QIODevice> buffer = PictureLimits::stoppableBuffer(bytes);
    QImageReader reader(buffer.get());
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true); // a photo's orientation tag turns it upright
    // allows() can refuse a picture before any pixel is read; a null image then means no picture.
    if (!PictureLimits::allows(reader, lcCatalog))
        return {};
    // A JPEG cut short decodes with its missing part grey, and a thumbnail would keep
    // it so for good: it is no picture.
    if (reader.format() == "jpeg" && !DownloadedMedia::jpegReachesItsEnd(bytes)) {
        qCWarning(lcCatalog).noquote() << "Not decoded: the JPEG picture is cut short," << bytes.size() << "bytes";
        return {};
    }
    const QSize size = reader.size();
    // For example, a 4000×3000 picture with maxSide 1000 is read at 1000×750. A maxSide of 0, or a
    // size the reader cannot tell, gives the full size.
    if (size.isValid() && maxSide > 0 && (size.width() > maxSide || size.height() > maxSide))
        return readScaledPicture(reader, size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    return readScaledPicture(reader);
}

void get(QNetworkAccessManager& network, Scheduler& scheduler, const QUrl& url, qint64 maxBytes,
         std::chrono::milliseconds timeout, int maxSide, QObject* context, Done done)
{
    QPointer<QObject> contextGuard(context);
    Scheduler* clock = &scheduler;
    HttpFetch::get(network, scheduler, HttpFetch::request(url), timeout, maxBytes, context,
                   [contextGuard, clock, maxBytes, maxSide, url, done](const HttpResult& result) {
                       const QString where = url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
                       if (result.outcome == HttpResult::Outcome::tooLarge) {
                           qCWarning(lcCatalog).noquote() << "Refused, larger than" << maxBytes << "bytes:" << where;
                           done(QImage());
                           return;
                       }
                       // The body size is checked against maxBytes again here, after the reply's
                       // own limit.
                       if (!result.ok() || result.body.size() > maxBytes) {
                           qCWarning(lcCatalog).noquote() << "Failed:" << where << result.errorText;
                           done(QImage());
                           return;
                       }
                       // QByteArray is implicitly shared, so this copy for the worker duplicates
                       // no bytes.
                       const QByteArray body = result.body;
                       clock->runInBackground(
                           contextGuard.data(), [body, maxSide] { return decode(body, maxSide); },
                           [done, where](QImage image) {
                               if (image.isNull())
                                   qCWarning(lcCatalog).noquote() << "Not a picture:" << where;
                               // done runs with a null image too, after the log line, so the
                               // caller hears back once in every case.
                               done(image);
                           });
                   });
}

} // namespace muralis::ImageFetch
