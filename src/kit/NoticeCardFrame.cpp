/*
 * Draws a notice card's backdrop inside a widget larger than the card by a shadow margin on every
 * side: shadowMargins sizes that margin from the look, cardRect removes it, and paintEvent draws
 * shadow, fill and rim in that order.
 */
#include "kit/NoticeCardFrame.h"

#include "kit/Painting.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace muralis {

NoticeCardFrame::NoticeCardFrame(const Look& look, QWidget* parent) : QWidget(parent), m_look(look)
{
    // The margin and the space outside the rounded corners are never painted, so they must show
    // what lies beneath.
    setAttribute(Qt::WA_TranslucentBackground);
}

QMargins NoticeCardFrame::shadowMargins() const
{
    const int reach = int(std::ceil(Painting::shadowMargin(m_look.shadowRadius, m_look.shadowOffset)));
    return {reach, reach, reach, reach};
}

void NoticeCardFrame::setFill(const QColor& fill)
{
    m_look.fill = fill;
    update();
}

void NoticeCardFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    Painting::paintShadow(p, card, m_look.cornerRadius, m_look.shadowColor, m_look.shadowRadius, m_look.shadowOffset);
    QPainterPath shape;
    shape.addRoundedRect(card, m_look.cornerRadius, m_look.cornerRadius);
    p.fillPath(shape, m_look.fill);
    Painting::paintCardRim(p, card, m_look.cornerRadius);
}

} // namespace muralis
