#include "screens/library/LibraryThumbnails.h"

#include "kit/Painting.h"

#include "base/LogCategories.h"
#include "platform/MediaProbe.h"
#include "platform/PictureLimits.h"
#include "platform/ScaledPictureRead.h"

#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace muralis::LibraryThumbnails {

namespace {

// Decodes `path` at a scale of the stored picture chosen by `scaleFor` (given the
// picture's size as shown, turned), never above 1.
QImage decodeScaled(const QString& path, const std::function<double(QSizeF shown)>& scaleFor)
{
    const std::unique_ptr<QFile> file = PictureLimits::stoppableFile(path);
    QImageReader reader(file.get());
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (!PictureLimits::allows(reader, lcScreens))
        return {};
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty())
        return readScaledPicture(reader); // a format that does not tell its size before decoding
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSizeF shown = turned ? QSizeF(stored.height(), stored.width()) : QSizeF(stored);
    const double scale = std::min(1.0, scaleFor(shown));
    if (scale >= 1.0)
        return readScaledPicture(reader);
    // Rounded up, so that the decoded picture still covers what it has to.
    return readScaledPicture(reader,
                             QSize(std::max(1, int(std::ceil(stored.width() * scale))),
                                   std::max(1, int(std::ceil(stored.height() * scale)))));
}

} // namespace

QImage decodeFilling(const QString& path, const QSize& fillSize)
{
    const QImage image = decodeScaled(path, [&fillSize](QSizeF shown) {
        return std::max(fillSize.width() / shown.width(), fillSize.height() / shown.height());
    });
    return Painting::coverImage(image, fillSize);
}

QImage decodeFitting(const QString& path, const QSize& boundingSize)
{
    QImage image = decodeScaled(path, [&boundingSize](QSizeF shown) {
        return std::min(boundingSize.width() / shown.width(), boundingSize.height() / shown.height());
    });
    if (!image.isNull() && !boundingSize.isEmpty()
        && (image.width() > boundingSize.width() || image.height() > boundingSize.height()))
        image = image.scaled(boundingSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage videoFrameFilling(MediaProbe& probe, const QString& path, qint64 positionMs, const QSize& fillSize,
                         QString* error)
{
    // A square twice the card's longer side: the frame, fitted into it, still covers
    // the card for videos up to twice as wide (or tall) as the card, in either
    // orientation, without decoding into a picture many times the card's size.
    const int side = 2 * std::max(fillSize.width(), fillSize.height());
    const QSize bound = fillSize.isEmpty() ? QSize() : QSize(side, side);
    return Painting::coverImage(probe.frameAt(path, positionMs, bound, error), fillSize);
}

} // namespace muralis::LibraryThumbnails
