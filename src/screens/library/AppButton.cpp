/*
 * Draws a fixed-size push button as a rounded shape whose fill blends from the base colour to the
 * hover colour as `m_hover` runs from 0 to 1. The shape also grows toward the button's full box as
 * that value rises. Pointer enter and leave always emit `hoverChanged`. They drive `setHovered`
 * themselves only while the button follows the pointer. `setHovered` animates `m_hover` and
 * repaints on every step.
 */
#include "screens/library/AppButton.h"

#include "kit/Motion.h"
#include "kit/Painting.h"
#include "kit/Palette.h"

#include <QPainter>

namespace muralis {

AppButton::AppButton(const QString& text, const QColor& baseColor, const QColor& hoverColor, int width, int height,
                     QWidget* parent)
    : QPushButton(text, parent)
    , m_baseColor(baseColor)
    , m_hoverColor(hoverColor)
{
    setFixedSize(width, height);
    setFont(Palette::font(TextSize, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void AppButton::setHovered(bool hovered)
{
    // Asking for the state it already has starts no new animation, so a running one keeps its
    // course.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    // The animation starts from the current `m_hover`, so leaving halfway through runs back from
    // that point rather than from 1.
    Motion::animate(this, m_animation, m_hover, hovered ? 1.0 : 0.0, HoverMs, Motion::easeInOut(),
                    [this](double value) {
                        m_hover = value;
                        update();
                    });
}

QColor AppButton::textColor() const
{
    // Only the exact platform red counts; a red with an opacity is another colour.
    return m_baseColor == Palette::red() ? QColor(Qt::white) : Palette::primaryLabel();
}

void AppButton::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    emit hoverChanged(true);
    if (m_followsPointer)
        setHovered(true);
}

void AppButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    emit hoverChanged(false);
    if (m_followsPointer)
        setHovered(false);
}

void AppButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The scale grows into the button's own box, so the full size fits at 1.05.
    const qreal scale = (1.0 + (HoverScale - 1.0) * m_hover) / HoverScale;
    const QPointF centre = QRectF(rect()).center();
    // Translating to the centre, scaling and translating back makes the shape grow about its
    // middle rather than from the top-left corner.
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    const QPainterPath shape = Painting::roundedRect(QRectF(rect()), CornerRadius);
    painter.fillPath(shape, Palette::mix(m_baseColor, m_hoverColor, m_hover));
    painter.setPen(textColor());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace muralis
