#pragma once

#include <QRectF>

class QPainter;

namespace muralis::CardFrame {

// How a grid card looks around its content: corner radius and hover growth.
struct Style {
    qreal cornerRadius = 20;
    qreal hoverScale = 1.04;
};

// Paints the frame of a card: a surface of the regular material with the card rim
// and a soft shadow, grown by the style's hover scale around the card's centre and
// with a deeper shadow as `hover` goes from 0 (resting) to 1 (hovered). The
// painter keeps the hover scale, so the card's content painted afterwards grows
// with its frame.
void paint(QPainter& painter, const QRectF& card, qreal hover, const Style& style = {});

// The scale of a card at `hover` (0 to 1).
qreal scaleAt(qreal hover, const Style& style = {});

} // namespace muralis::CardFrame
