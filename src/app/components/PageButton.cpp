/*
 * A pill-shaped page button with two looks chosen at construction. The active page has a solid
 * accent fill, white text, a bolder font and a fixed size. Inactive buttons follow m_hover, a 0..1
 * value that enter and leave events animate. It grows the button about its centre and blends the
 * fill, outline, shadow and text toward the accent. sizeHint reserves margins around the padded
 * label, and paintEvent keeps the shadow within them. Clicks run the given action.
 */
#include "app/components/PageButton.h"

#include "app/components/Motion.h"
#include "app/components/Painting.h"
#include "app/components/Palette.h"

#include <QPainter>

namespace muralis {

PageButton::PageButton(const QString& title, bool isActive, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_active(isActive)
{
    setText(title);
    setFont(Palette::font(TextSize, isActive ? QFont::DemiBold : QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // With NoFocus the button never takes keyboard focus, whether from clicks or from Tab.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

void PageButton::setHovered(bool hovered)
{
    // Returning on an unchanged value keeps repeated enter or leave events from restarting the
    // animation.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    Motion::animate(this, m_animation, m_hover, hovered ? 1.0 : 0.0, HoverMs, Motion::easeInOut(), [this](double v) {
        m_hover = v;
        update();
    });
}

void PageButton::enterEvent(QEnterEvent* event)
{
    // Hover state is set before the base handler runs.
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void PageButton::leaveEvent(QEvent* event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

QSize PageButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The height uses separate top and bottom margins, so the label can sit off-centre vertically
    // in the widget to leave room for the downward shadow.
    return {metrics.horizontalAdvance(text()) + 2 * (PaddingX + MarginX),
            metrics.height() + 2 * PaddingY + MarginTop + MarginBottom};
}

void PageButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF label = QRectF(rect()).adjusted(MarginX, MarginTop, -MarginX, -MarginBottom);
    // Forcing h to 0 for the active page keeps the scale at exactly 1.
    const double h = m_active ? 0.0 : m_hover;   // the active page does not grow
    // The scale grows linearly with h: at h = 0 it is 1.0, and at h = 1 it is HoverScale.
    const qreal scale = 1.0 + (HoverScale - 1.0) * h;
    // The translate, scale and translate back make the growth happen about the label's centre
    // instead of the widget's top-left corner.
    painter.translate(label.center());
    painter.scale(scale, scale);
    painter.translate(-label.center());

    const QColor accent = Palette::accent();
    QColor fill;
    QColor outline;
    qreal outlineWidth;
    QColor shadow;
    qreal shadowRadius;
    qreal shadowY;
    QColor textColor;
    if (m_active) {
        fill = accent;
        outline = accent;
        outlineWidth = 2.0;
        shadow = Palette::withOpacity(accent, 0.4);
        shadowRadius = 10;
        shadowY = 4;
        textColor = Qt::white;
    } else {
        fill = Palette::mix(QColor(0, 0, 0, 0), Palette::withOpacity(accent, 0.15), m_hover);
        outline = Palette::mix(QColor(255, 255, 255, 51), Palette::withOpacity(accent, 0.6), m_hover);
        // Example: the outline width grows from 1.0 at rest to 1.5 at full hover, and the shadow
        // radius grows from 3 to 8.
        outlineWidth = 1.0 + 0.5 * m_hover;
        shadow = Palette::mix(QColor(0, 0, 0, 13), Palette::withOpacity(accent, 0.2), m_hover);
        shadowRadius = 3 + 5 * m_hover;
        shadowY = 2 + m_hover;
        textColor = Palette::mix(Palette::primaryLabel(), accent, m_hover);
    }
    // The margins leave room for a small shadow only; keep it inside the button.
    Painting::paintShadow(painter, label, CornerRadius, shadow, shadowRadius / 2.0, {0, shadowY / 2.0});
    // The shape is built after the transform is set, so the fill and the press overlay grow with
    // the hover scale.
    const QPainterPath shape = Painting::roundedRect(label, CornerRadius);
    painter.fillPath(shape, fill);
    if (isDown())
        painter.fillPath(shape, QColor(0, 0, 0, 20));
    // The outline rect is inset by half the pen width, so the stroke stays inside the fill. For
    // the active 2.0 pen the inset is 1 and the radius becomes CornerRadius - 1.
    const qreal inset = outlineWidth / 2.0;
    painter.setPen(QPen(outline, outlineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(Painting::roundedRect(label.adjusted(inset, inset, -inset, -inset), CornerRadius - inset));
    painter.setPen(textColor);
    painter.setFont(font());
    painter.drawText(label, Qt::AlignCenter, text());
}

} // namespace muralis
