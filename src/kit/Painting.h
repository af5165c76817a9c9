#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace muralis::Painting {

// A rounded rectangle of the design (corner radius in logical pixels).
QPainterPath roundedRect(const QRectF& rect, qreal radius);

// `image` covering `size` with its proportions kept: cut around its centre to
// `size`'s proportions, then scaled smoothly to it (cutting first scales only what
// is kept). A null image or an empty size gives `image` back.
QImage coverImage(const QImage& image, const QSize& size);

// A soft drop shadow under a rounded rectangle: `color` spread over `blurRadius`
// pixels and moved by `offset`. Drawn before the shape itself. The images are
// cached; size and blur are taken in whole device pixels, the offset in whole
// pixels and the colour in coarse steps (shadowTint), so that a shadow animated
// on hover reuses a few images.
void paintShadow(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QColor& color, qreal blurRadius,
                 const QPointF& offset);
// How a shadow of `color` is drawn: from an image in `image` (the channels in
// coarse steps, the alpha rounded up to a step) shown at `opacity`, which brings
// the alpha back to the colour's own.
struct ShadowTint {
    QColor image;
    qreal opacity;
};
ShadowTint shadowTint(const QColor& color);
// How many shadow images have been rendered so far (each a miss of the cache).
int shadowRenderCount();

// The rim of the cards: a 1.5 wide stroke just inside `rect`, running from white
// at 0.3 through clear to black at 0.1, top-leading to bottom-trailing.
void paintCardRim(QPainter& painter, const QRectF& rect, qreal cornerRadius);

// The extra room a shadow needs around its shape.
qreal shadowMargin(qreal blurRadius, const QPointF& offset);

// Small symbols drawn as paths, sized like a glyph of the given font size (for
// places where a symbol must follow a text's colour exactly).
enum class DrawnSymbol { warningTriangleFilled, checkmark, chevronDown };
QSizeF symbolSize(DrawnSymbol symbol, qreal fontPixelSize);
void paintSymbol(QPainter& painter, DrawnSymbol symbol, const QRectF& rect, const QColor& color);

} // namespace muralis::Painting
