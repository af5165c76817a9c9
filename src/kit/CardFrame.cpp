/*
 * Paints a grid card's frame grown around its centre by the hover amount, with a shadow whose
 * colour, blur and drop all move from their resting to their hovered values. scaleAt() is the one
 * scale that shownRect() and paint() both use, so the area reported for the card matches what is
 * drawn.
 */
#include "kit/CardFrame.h"

#include "kit/Painting.h"
#include "kit/Palette.h"

#include <QPainter>

namespace muralis {

qreal CardFrame::scaleAt(qreal hover) const
{
    // Linear in hover: with the default 1.04, hover 0.5 gives 1.02.
    return 1.0 + (m_style.hoverScale - 1.0) * hover;
}

QRectF CardFrame::shownRect(const QRectF& card, qreal hover) const
{
    const QSizeF size = card.size() * scaleAt(hover);
    // A 200 x 100 card at full hover with scale 1.04 becomes 208 x 104, reaching 4 and 2 pixels
    // past each side.
    return QRectF(card.center() - QPointF(size.width() / 2.0, size.height() / 2.0), size);
}

void CardFrame::paint(QPainter& painter, const QRectF& card, qreal hover) const
{
    const qreal scale = scaleAt(hover);
    painter.translate(card.center());
    painter.scale(scale, scale);
    // Scales about the card's centre; the transform is left on the painter, so a caller wanting it
    // gone saves and restores the painter around this call.
    painter.translate(-card.center());

    // The shadow is kept within the card's margin.
    const auto between = [hover](qreal resting, qreal hovered) { return resting + (hovered - resting) * hover; };
    const QColor shadow = Palette::mix(m_style.restingShadow, m_style.hoveredShadow, hover);
    Painting::paintShadow(painter, card, m_style.cornerRadius, shadow,
                          between(m_style.restingShadowRadius, m_style.hoveredShadowRadius),
                          {0, between(m_style.restingShadowOffsetY, m_style.hoveredShadowOffsetY)});
    // Without a surface only the shadow is drawn, and the painter stays scaled for the face
    // painted next.
    if (!m_style.surface)
        return;
    painter.fillPath(Painting::roundedRect(card, m_style.cornerRadius), materialColor(Material::Regular));
    Painting::paintCardRim(painter, card, m_style.cornerRadius);
}

} // namespace muralis
