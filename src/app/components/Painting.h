#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace muralis::Painting {

// A rounded rectangle of the design (corner radius in logical pixels).
QPainterPath roundedRect(const QRectF& rect, qreal radius);

// A soft drop shadow under a rounded rectangle: `color` spread over `blurRadius`
// pixels and moved by `offset`. Drawn before the shape itself.
void paintShadow(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QColor& color,
                 qreal blurRadius, const QPointF& offset);

// The extra room a shadow needs around its shape.
qreal shadowMargin(qreal blurRadius, const QPointF& offset);

} // namespace muralis::Painting
