/*
 * Drawing helpers for rounded shapes. roundedRect clamps the corner radius to half the shorter
 * side. paintShadow renders a soft shadow once into a pixmap held in QPixmapCache. The cache key
 * covers the rect size, corner radius, colour, blur, offset and device pixel ratio. The pixmap is
 * then drawn around the target rect. shadowMargin gives the border that pixmap needs around the
 * shape, and paintShadow adds 2 px of slack on top.
 */
#include "app/components/Painting.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QtMath>

#include <cmath>

namespace muralis::Painting {

QPainterPath roundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    // Example: a 100x24 rect asked for radius 20 gets radius 12, so the short sides become full
    // semicircles.
    const qreal r = std::min({radius, rect.width() / 2.0, rect.height() / 2.0});
    path.addRoundedRect(rect, r, r);
    return path;
}

void paintShadow(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QColor& color,
                 qreal blurRadius, const QPointF& offset)
{
    // Nothing is drawn for a fully transparent colour, a blur of zero or less, or an empty rect.
    if (color.alpha() == 0 || blurRadius <= 0 || rect.isEmpty())
        return;
    const qreal m = shadowMargin(blurRadius, offset) + 2;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The key holds the rect's size but not its position, so equal shadows at different places
    // share one pixmap. Values formatted to one decimal are treated as equal.
    const QString key = QStringLiteral("shadow|%1x%2|%3|%4|%5|%6,%7|%8")
                            .arg(rect.width(), 0, 'f', 1).arg(rect.height(), 0, 'f', 1)
                            .arg(cornerRadius, 0, 'f', 1).arg(color.rgba(), 0, 16)
                            .arg(blurRadius, 0, 'f', 1).arg(offset.x(), 0, 'f', 1).arg(offset.y(), 0, 'f', 1)
                            .arg(dpr);
    QPixmap shadow;
    if (!QPixmapCache::find(key, &shadow)) {
        const QSizeF logical = rect.size() + QSizeF(2 * m, 2 * m);
        // The image size is rounded up to whole device pixels, and the device pixel ratio is set
        // on it so the drawing below can stay in logical units.
        QImage image(qCeil(logical.width() * dpr), qCeil(logical.height() * dpr), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF shape(m, m, rect.width(), rect.height());
        // A stack of widening, fading outlines approximates a gaussian blur.
        const int steps = std::clamp(int(std::ceil(blurRadius / 2.0)), 3, 10);
        const QRectF base = shape.translated(offset);
        // Layers are drawn from widest to narrowest, each at alpha/steps, so overlaps build up
        // opacity toward the shape. Example: blur 5 gives steps = max(3, ceil(2.5)) = 3, with
        // spreads of 3, 2 and 1 px.
        for (int i = steps; i >= 1; --i) {
            const qreal spread = blurRadius * (qreal(i) / steps) * 0.6;
            QColor c = color;
            c.setAlphaF(float(color.alphaF() / steps));
            p.setBrush(c);
            p.drawPath(roundedRect(base.adjusted(-spread, -spread, spread, spread), cornerRadius + spread));
        }
        // Like a window shadow, it shows only outside the shape, so translucent shapes stay clean.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setBrush(Qt::black);
        p.drawPath(roundedRect(shape, cornerRadius));
        p.end();
        shadow = QPixmap::fromImage(image);
        QPixmapCache::insert(key, shadow);
    }
    // Drawing at the rect's corner minus m lines up the shape area of the pixmap, which starts at
    // (m, m), with rect.
    painter.drawPixmap(QPointF(rect.left() - m, rect.top() - m), shadow);
}

qreal shadowMargin(qreal blurRadius, const QPointF& offset)
{
    // Example: blur 5 with offset (0, 2) needs 5*0.6 + 2 + 1 = 6 px of margin.
    return blurRadius * 0.6 + std::max(std::abs(offset.x()), std::abs(offset.y())) + 1.0;
}

} // namespace muralis::Painting
