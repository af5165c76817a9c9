#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>

class QPainter;
class QWidget;

namespace muralis::ComponentStyle {

// Opacity of secondary text against the primary text colour.
constexpr qreal kSecondaryOpacity = 0.5;

// The text colours of a widget, taken from its palette so a parent can recolour them.
QColor primaryColor(const QWidget* widget);
QColor secondaryColor(const QWidget* widget);

// A damped spring as an easing curve. The animation must run for
// springDuration(response) so that the spring has settled at its end.
QEasingCurve springCurve(qreal dampingFraction);
int springDuration(qreal responseSeconds);

// A soft drop shadow of a rounded rectangle: `color` blurred by `radius`, painted
// under `rect` moved by `offset`.
void paintShadow(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QColor& color, qreal radius,
                 QPointF offset);
// How far a shadow of `radius` reaches beyond its rectangle.
int shadowReach(qreal radius);

// Drawn symbols, sized like a glyph of the given font size.
enum class Symbol { warningTriangleFilled, checkmark, chevronDown };
QSizeF symbolSize(Symbol symbol, qreal fontPixelSize);
void paintSymbol(QPainter& painter, Symbol symbol, const QRectF& rect, const QColor& color);

} // namespace muralis::ComponentStyle
