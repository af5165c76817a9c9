/*
 * Paints a rounded rectangle behind the widget's children from a Look; setLook swaps the look and
 * repaints.
 */
#include "screens/settings/RoundedBox.h"

#include "kit/Painting.h"

#include <QPainter>

namespace muralis {

RoundedBox::RoundedBox(const Look& look, QWidget* parent) : QWidget(parent), m_look(look)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void RoundedBox::setLook(const Look& look)
{
    m_look = look;
    update();
}

void RoundedBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (m_look.fill.alpha() > 0)
        painter.fillPath(Painting::roundedRect(box, m_look.cornerRadius), m_look.fill);
    if (m_look.stroke.alpha() > 0 && m_look.strokeWidth > 0) {
        // The stroke is inset by half its width and its radius shrunk by the same, so the line
        // stays inside and follows the fill's curve: width 2 with radius 12 gives inset 1 and
        // radius 11.
        const qreal inset = m_look.strokeWidth / 2;
        painter.setPen(QPen(m_look.stroke, m_look.strokeWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(
            Painting::roundedRect(box.adjusted(inset, inset, -inset, -inset), m_look.cornerRadius - inset));
    }
}

} // namespace muralis
