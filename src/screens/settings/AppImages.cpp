/*
 * Finds bundled pictures by name under the images resource prefix, preferring SVG to PNG. It
 * renders them to pixmaps fitted to a requested logical size at a given device pixel ratio. Each
 * render is kept in one static cache keyed by name and pixel size, so repaints at the same size
 * reuse it. releaseRenders empties that cache.
 */
#include "screens/settings/AppImages.h"

#include <QCache>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

namespace muralis::AppImages {

namespace {
// QCache gives each insert a cost of 1 by default, so the cache holds up to 32 renders before it
// evicts the least recently used.
constexpr int kCachedRenders = 32;

// Only the GUI thread paints, so a plain static cache is enough.
QCache<QString, QPixmap>& renders()
{
    static QCache<QString, QPixmap> cache(kCachedRenders);
    return cache;
}
} // namespace

QString resourcePath(const QString& name)
{
    // SVG is tried first, so a name bundled in both forms always resolves to the SVG.
    for (const char* suffix : {".svg", ".png"}) {
        const QString path = QStringLiteral(":/images/") + name + QLatin1String(suffix);
        if (QFile::exists(path))
            return path;
    }
    return {};
}

bool exists(const QString& name)
{
    return !resourcePath(name).isEmpty();
}

QSize naturalSize(const QString& name)
{
    const QString path = resourcePath(name);
    if (path.isEmpty())
        return {};
    if (path.endsWith(QLatin1String(".svg")))
        return QSvgRenderer(path).defaultSize();
    return QImageReader(path).size();
}

QPixmap pixmap(const QString& name, const QSize& logicalSize, qreal devicePixelRatio)
{
    const QString path = resourcePath(name);
    const QSize natural = naturalSize(name);
    if (path.isEmpty() || natural.isEmpty() || logicalSize.isEmpty())
        return {};
    // Example: a 200×100 picture asked for 80×80 fits to 80×40. At ratio 2 that becomes 160×80
    // pixels.
    const QSize fitted = natural.scaled(logicalSize, Qt::KeepAspectRatio);
    // Never less than one pixel in either direction, so a very small fit still yields an image to
    // draw.
    const QSize pixels = (QSizeF(fitted) * devicePixelRatio).toSize().expandedTo(QSize(1, 1));

    QCache<QString, QPixmap>& cache = renders();
    // The key holds pixel sizes, not logical ones. The same logical size on screens with different
    // ratios is therefore cached separately.
    const QString key = QStringLiteral("%1|%2x%3").arg(name).arg(pixels.width()).arg(pixels.height());
    if (const QPixmap* hit = cache.object(key)) {
        QPixmap shown = *hit;
        // The ratio is set on the returned copy each time, because callers with different ratios
        // can land on the same pixel size.
        shown.setDevicePixelRatio(devicePixelRatio);
        return shown;
    }
    QImage image;
    if (path.endsWith(QLatin1String(".svg"))) {
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer(path).render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    } else {
        QImageReader reader(path);
        reader.setScaledSize(pixels);
        image = reader.read();
    }
    if (image.isNull())
        return {};
    // QCache takes ownership of the heap pixmap on insert and may delete it then or later. The
    // copy to return is therefore taken before the insert.
    auto* rendered = new QPixmap(QPixmap::fromImage(image));
    QPixmap shown = *rendered;
    cache.insert(key, rendered);
    shown.setDevicePixelRatio(devicePixelRatio);
    return shown;
}

void releaseRenders()
{
    renders().clear();
}

} // namespace muralis::AppImages
