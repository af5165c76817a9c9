#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace muralis {

// Use for the frame of a grid card: a rounded card with a soft shadow that grows
// around its centre and casts a deeper shadow as the pointer comes over it, with
// a surface of the regular material and the card rim unless the card's own face
// fills it. The browse grid's cards and the library's cards share it.
class CardFrame {
public:
    struct Style {
        qreal cornerRadius = 20;
        qreal hoverScale = 1.04;
        // The shadow goes from its resting to its hovered look.
        QColor restingShadow = QColor(0, 0, 0, int(255 * 0.08));
        QColor hoveredShadow = QColor(0, 0, 0, int(255 * 0.15));
        qreal restingShadowRadius = 6;
        qreal hoveredShadowRadius = 8;
        qreal restingShadowOffsetY = 2;
        qreal hoveredShadowOffsetY = 4;
        // A surface of the regular material with the card rim; off when the face covers the card.
        bool surface = true;
    };

    explicit CardFrame(const Style& style) : m_style(style) {}

    const Style& style() const { return m_style; }
    // The scale of the card at `hover` (0 resting .. 1 hovered).
    qreal scaleAt(qreal hover) const;
    // `card` grown by scaleAt(hover) around its centre.
    QRectF shownRect(const QRectF& card, qreal hover) const;
    // Paints the shadow and, when the style has one, the surface of `card` at
    // `hover`. The painter keeps the hover scale, so the card's content painted
    // afterwards grows with its frame.
    void paint(QPainter& painter, const QRectF& card, qreal hover) const;

private:
    Style m_style;
};

} // namespace muralis
