/*
 * Decodes a picture through a QImageReader at a requested size. Most formats are scaled inside the
 * decoder; one-bit pictures are read whole, turned into 32-bit colour and then scaled smoothly.
 */
#include "platform/ScaledPictureRead.h"

#include <QImageReader>

namespace muralis {

QImage readScaledPicture(QImageReader& reader, const QSize& size)
{
    const QImage::Format format = reader.imageFormat();
    if (format != QImage::Format_Mono && format != QImage::Format_MonoLSB) {
        if (size.isValid())
            reader.setScaledSize(size);
        return reader.read();
    }
    QImage image = reader.read();
    if (image.isNull())
        return image;
    // In full colour, the palette's colours blend when scaled, and stay.
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // An invalid size means the whole picture, and an equal size skips the rescale.
    if (!size.isValid() || image.size() == size)
        return image;
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace muralis
