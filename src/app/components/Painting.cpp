#include "app/components/Painting.h"

#include <QPainter>

#include <cmath>

namespace muralis::Painting {

QPainterPath roundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    const qreal r = std::min({radius, rect.width() / 2.0, rect.height() / 2.0});
    path.addRoundedRect(rect, r, r);
    return path;
}

void paintShadow(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QColor& color,
                 qreal blurRadius, const QPointF& offset)
{
    if (color.alpha() == 0 || blurRadius <= 0)
        return;
    // A stack of widening, fading outlines approximates a gaussian blur cheaply.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Like a window shadow, it shows only outside the shape, so translucent shapes stay clean.
    QPainterPath outside;
    const qreal m = shadowMargin(blurRadius, offset) + 2;
    outside.addRect(rect.adjusted(-m, -m, m, m));
    outside = outside.subtracted(roundedRect(rect, cornerRadius));
    painter.setClipPath(outside, Qt::IntersectClip);
    const int steps = std::clamp(int(std::ceil(blurRadius / 2.0)), 3, 10);
    const QRectF base = rect.translated(offset);
    for (int i = steps; i >= 1; --i) {
        const qreal spread = blurRadius * (qreal(i) / steps) * 0.6;
        const qreal weight = 1.0 / steps;
        QColor c = color;
        c.setAlphaF(float(color.alphaF() * weight));
        painter.setBrush(c);
        painter.drawPath(roundedRect(base.adjusted(-spread, -spread, spread, spread), cornerRadius + spread));
    }
    painter.restore();
}

qreal shadowMargin(qreal blurRadius, const QPointF& offset)
{
    return blurRadius * 0.6 + std::max(std::abs(offset.x()), std::abs(offset.y())) + 1.0;
}

} // namespace muralis::Painting
