/*
 * Gives the pointer-following buttons their shared traits and an animated hover value. The
 * constructor sets the title, font, cursor and focus policy and wires the optional action to
 * clicked. Enter and leave events go through the virtual pointerHoverChanged, whose default calls
 * setHovered. setHovered animates m_hover through Motion::animate and repaints on every step.
 */
#include "kit/HoverButton.h"

#include "kit/FocusRing.h"
#include "kit/Motion.h"

namespace muralis {

HoverButton::HoverButton(const QString& title, const QFont& font, HoverMotion motion, std::function<void()> action,
                         QWidget* parent)
    : QAbstractButton(parent)
    , m_motion(std::move(motion))
{
    setText(title);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Tab focus only, so a click does not take the focus.
    setFocusPolicy(Qt::TabFocus);
    FocusRing::install();
    // The action is optional; the lambda owns its moved copy.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void HoverButton::setHovered(bool hovered)
{
    // An unchanged flag returns early, so the animation is not restarted and no duplicate signal
    // is sent.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    // Starts from the current m_hover, so reversing midway continues from where the value is.
    Motion::animate(this, m_animation, m_hover, hovered ? 1.0 : 0.0, m_motion.durationMs, m_motion.curve,
                    [this](double v) {
                        m_hover = v;
                        update();
                    });
    emit hoveredChanged(hovered);
}

void HoverButton::enterEvent(QEnterEvent* event)
{
    pointerHoverChanged(true);
    QAbstractButton::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent* event)
{
    pointerHoverChanged(false);
    QAbstractButton::leaveEvent(event);
}

} // namespace muralis
