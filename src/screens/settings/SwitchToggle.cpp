/*
 * Draws an animated pill switch. It is a checkable button whose toggled signal starts a slide of
 * m_position between 0 and 1. Its paint event derives both the track colour and the knob's place
 * from that single value. Each animation step stores the value and repaints.
 */
#include "screens/settings/SwitchToggle.h"

#include "kit/AccessibleRole.h"
#include "kit/FocusRing.h"
#include "kit/Motion.h"
#include "kit/Painting.h"
#include "kit/Palette.h"

#include <QPainter>

namespace muralis {

SwitchToggle::SwitchToggle(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    AccessibleRole::setButton(this, QAccessible::CheckBox);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
    FocusRing::setShape(this, {}, -1);
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        // A switch not on screen yet shows its state at once instead of sliding to it.
        const double from = isVisible() ? m_position : (on ? 1.0 : 0.0);
        Motion::animate(this, m_animation, from, on ? 1.0 : 0.0, SlideMs, Motion::easeInOut(), [this](double value) {
            m_position = value;
            update();
        });
    });
}

void SwitchToggle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    // Off, the track is still seen against the row (3 : 1), as the knob on it is.
    const QColor off = Palette::controlFill(Palette::gray());
    // Halfway through a slide the track is an even mix of the off grey and the accent.
    QColor fill = Palette::mix(off, Palette::accent(), m_position);
    if (!isEnabled())
        fill = Palette::withOpacity(fill, 0.5);
    painter.fillPath(Painting::roundedRect(track, radius), fill);

    const qreal inset = 2;
    const qreal knob = track.height() - 2 * inset;
    // Example with the 38 by 22 track: the half-pixel inset leaves 37 by 21, so the knob is 17
    // wide. Its travel is 37 − 4 − 17 = 16. At m_position 0.5 the knob's left edge is 0.5 + 2 + 8
    // = 10.5.
    const qreal left = track.left() + inset + (track.width() - 2 * inset - knob) * m_position;
    const QRectF knobRect(left, track.top() + inset, knob, knob);
    Painting::paintShadow(painter, knobRect, knob / 2, QColor(0, 0, 0, 60), 3, {0, 1});
    painter.setPen(Qt::NoPen);
    // The knob greys slightly while pressed.
    painter.setBrush(isDown() ? QColor(240, 240, 242) : QColor(Qt::white));
    painter.drawEllipse(knobRect);
}

} // namespace muralis
