/*
 * Renders bundled SVG symbols from the :/icons resource path in any colour. pixmap draws the SVG
 * into a square image of device pixels, repaints its covered area in one colour and caches the
 * result. The cache key is the name, size, colour and device pixel ratio. paint asks pixmap for a
 * pixmap at the painter's device pixel ratio, raised when the painter is scaled up, and draws it
 * centred in a rect.
 */
#include "app/components/SymbolIcon.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace muralis::SymbolIcon {

QString resourcePath(const QString& name)
{
    return QStringLiteral(":/icons/%1.svg").arg(name);
}

bool exists(const QString& name)
{
    return QFile::exists(resourcePath(name));
}

QPixmap pixmap(const QString& name, int pixelSize, const QColor& color, qreal devicePixelRatio)
{
    // Only the GUI thread paints, so a plain static cache is enough.
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(name).arg(pixelSize).arg(color.name(QColor::HexArgb)).arg(devicePixelRatio);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return it.value();

    // Example: 16 px at ratio 2 gives a 32 px image. The side is never below 1 px.
    const int side = qMax(1, qRound(pixelSize * devicePixelRatio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(resourcePath(name));
    // An invalid or missing SVG leaves the image transparent, and that empty pixmap is still
    // cached and returned.
    if (renderer.isValid()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, side, side));
        // Keep the symbol's coverage, replace its colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    QPixmap result = QPixmap::fromImage(image);
    result.setDevicePixelRatio(devicePixelRatio);
    // Past 512 entries the whole cache is dropped before the insert, which keeps its size bounded.
    if (cache.size() > 512)
        cache.clear();
    cache.insert(key, result);
    return result;
}

void paint(QPainter& painter, const QRectF& rect, const QString& name, qreal pixelSize, const QColor& color)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Render at the scaled size the painter will show, so scaled symbols stay sharp.
    const qreal scale = std::sqrt(std::abs(painter.transform().determinant()));
    const int size = qMax(1, qRound(pixelSize));
    // Scales below 1 are raised to 1, so shrinking never lowers the rendered resolution.
    const QPixmap symbol = pixmap(name, size, color, dpr * qMax<qreal>(1.0, scale));
    // The target square uses the exact, unrounded pixelSize and is centred on rect's centre.
    const QRectF target(rect.center().x() - pixelSize / 2.0, rect.center().y() - pixelSize / 2.0, pixelSize, pixelSize);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, symbol, QRectF(symbol.rect()));
    painter.restore();
}

} // namespace muralis::SymbolIcon
