#include "catalog/ImageFetch.h"

#include "catalog/HttpFetch.h"
#include "catalog/UrlPolicy.h"
#include "platform/LogCategories.h"
#include "platform/PictureLimits.h"
#include "platform/ScaledPictureRead.h"
#include "platform/Scheduler.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <memory>

namespace muralis::ImageFetch {

namespace {

struct Transfer {
    bool timedOut = false;
};

} // namespace

QImage decode(const QByteArray& bytes, int maxSide)
{
    // Read through a buffer that stops answering when the program ends.
    const std::unique_ptr<QIODevice> buffer = PictureLimits::stoppableBuffer(bytes);
    QImageReader reader(buffer.get());
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true); // a photo's orientation tag turns it upright
    if (!PictureLimits::allows(reader, lcCatalog))
        return {};
    const QSize size = reader.size();
    if (size.isValid() && maxSide > 0 && (size.width() > maxSide || size.height() > maxSide))
        return readScaledPicture(reader, size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    return readScaledPicture(reader);
}

void get(QNetworkAccessManager& network, Scheduler& scheduler, const QUrl& url, qint64 maxBytes,
         std::chrono::milliseconds timeout, int maxSide, QObject* context, Done done)
{
    if (!UrlPolicy::isFetchable(url)) {
        qCWarning(lcCatalog).noquote() << "Not fetched (address refused):" << url.toDisplayString(QUrl::RemoveQuery);
        scheduler.runOnMain(context, [done] { done(QImage()); });
        return;
    }
    QNetworkRequest request(url);
    // Redirects stay on the same origin (scheme, host and port) and pass the same rule.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(0); // the scheduler's clock keeps the time-out
    HttpFetch::limitDecompressionByOwnSize(request);
    QNetworkReply* reply = network.get(request);
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, url](const QUrl& target) {
        if (UrlPolicy::isSameOrigin(target, url) && UrlPolicy::isFetchable(target)) {
            emit reply->redirectAllowed();
            return;
        }
        qCWarning(lcCatalog).noquote() << "Refusing a redirect to" << target.toDisplayString(QUrl::RemoveQuery);
        reply->abort();
    });
    auto transfer = std::make_shared<Transfer>();
    QPointer<QNetworkReply> guard(reply);
    const TaskHandle timer = scheduler.runLater(timeout, reply, [guard, transfer] {
        if (guard && guard->isRunning()) {
            transfer->timedOut = true;
            guard->abort();
        }
    });
    HttpFetch::limitSize(reply, maxBytes);

    // Once its caller is gone nobody waits for the answer: the transfer stops.
    QObject::connect(context, &QObject::destroyed, reply, [guard] {
        if (guard && guard->isRunning())
            guard->abort();
    });
    QPointer<QObject> contextGuard(context);
    Scheduler* clock = &scheduler;
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, timer, transfer, contextGuard, clock, maxBytes, maxSide, url, done] {
                         timer.cancel();
                         reply->deleteLater();
                         if (!contextGuard)
                             return;
                         const QString where = url.toDisplayString(QUrl::RemoveQuery);
                         const HttpResult result = HttpFetch::classify(reply, transfer->timedOut);
                         if (result.outcome == HttpResult::Outcome::tooLarge) {
                             qCWarning(lcCatalog).noquote() << "Refused, larger than" << maxBytes << "bytes:" << where;
                             done(QImage());
                             return;
                         }
                         if (!result.ok() || result.body.size() > maxBytes) {
                             qCWarning(lcCatalog).noquote() << "Failed:" << where << result.errorText;
                             done(QImage());
                             return;
                         }
                         const QByteArray body = result.body;
                         clock->runInBackground(
                             contextGuard.data(), [body, maxSide] { return decode(body, maxSide); },
                             [done, where](QImage image) {
                                 if (image.isNull())
                                     qCWarning(lcCatalog).noquote() << "Not a picture:" << where;
                                 done(image);
                             });
                     });
}

} // namespace muralis::ImageFetch
