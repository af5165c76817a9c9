/*
 * Paints a grid card's rounded surface, rim and shadow, scaled about the card's centre by hover
 * progress, and leaves that scale on the painter for the content.
 */
#include "screens/browse/CardFrame.h"

#include "kit/Painting.h"
#include "kit/Palette.h"

#include <QPainter>

namespace muralis::CardFrame {

namespace {
// The shadow deepens from its resting to its hovered look.
const QColor kRestingShadow(0, 0, 0, int(255 * 0.08));
const QColor kHoveredShadow(0, 0, 0, int(255 * 0.15));
constexpr qreal kShadowBlur = 6;
constexpr qreal kShadowBlurGrowth = 2;
constexpr qreal kShadowOffsetY = 2;
constexpr qreal kShadowOffsetGrowth = 2;
} // namespace

qreal scaleAt(qreal hover, const Style& style)
{
    // Linear in hover: with a scale of 1.04, hover 0.5 gives 1.02.
    return 1.0 + (style.hoverScale - 1.0) * hover;
}

void paint(QPainter& painter, const QRectF& card, qreal hover, const Style& style)
{
    const qreal scale = scaleAt(hover, style);
    // Translating around the scale makes the card grow about its centre, not the painter's origin.
    painter.translate(card.center());
    painter.scale(scale, scale);
    painter.translate(-card.center());

    // The shadow is kept within the card's margin.
    const QColor shadow = Palette::mix(kRestingShadow, kHoveredShadow, hover);
    // At rest the blur is 6, the offset 2 and the alpha 20. When hovered they are 8, 4 and 38.
    Painting::paintShadow(painter, card, style.cornerRadius, shadow, kShadowBlur + kShadowBlurGrowth * hover,
                          {0, kShadowOffsetY + kShadowOffsetGrowth * hover});
    painter.fillPath(Painting::roundedRect(card, style.cornerRadius), materialColor(Material::Regular));
    Painting::paintCardRim(painter, card, style.cornerRadius);
}

} // namespace muralis::CardFrame
