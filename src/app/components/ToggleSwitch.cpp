/*
 * A checkable switch whose knob position m_position runs from 0 (off) to 1 (on). Every toggled
 * signal, whether from a click or from setChecked, animates it toward the new state. paintEvent
 * reads it to blend the track from a faint grey to the accent colour and to slide the knob. The
 * track size depends on Size, and the widget adds 1 px on each side. That spare room holds the
 * focus ring drawn 1 px outside the track.
 */
#include "app/components/ToggleSwitch.h"

#include "app/components/Motion.h"
#include "app/components/Painting.h"
#include "app/components/Palette.h"

#include <QPainter>

namespace muralis {

namespace {
constexpr QSizeF kRegularTrack(40, 24);
constexpr QSizeF kSmallTrack(32, 19);
constexpr qreal kKnobInset = 2;
constexpr qreal kDisabledOpacity = 0.45;
} // namespace

ToggleSwitch::ToggleSwitch(Size size, QWidget* parent)
    : QAbstractButton(parent)
    , m_size(size)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        // A switch not on screen yet shows its state at once.
        const double from = isVisible() ? m_position : (on ? 1.0 : 0.0);
        Motion::animate(this, m_animation, from, on ? 1.0 : 0.0, KnobMs, Motion::easeInOut(),
                        [this](double value) {
                            m_position = value;
                            update();
                        });
    });
}

QSizeF ToggleSwitch::trackSize() const
{
    return m_size == Size::regular ? kRegularTrack : kSmallTrack;
}

QSize ToggleSwitch::sizeHint() const
{
    const QSizeF track = trackSize();
    // Example: the regular track 40x24 gives a 42x26 widget, and the small track 32x19 gives
    // 34x21.
    return {int(track.width()) + 2, int(track.height()) + 2};
}

bool ToggleSwitch::hitButton(const QPoint& pos) const
{
    // The whole widget, including the 1 px border around the track, accepts presses.
    return rect().contains(pos);
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(kDisabledOpacity);
    const QSizeF size = trackSize();
    // The track is centred in the widget, so any size beyond the hint is left empty around it.
    const QRectF track(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), size);
    const qreal radius = size.height() / 2.0;
    const QColor off(0, 0, 0, int(0.12 * 255));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::mix(off, Palette::accent(), m_position));
    painter.drawRoundedRect(track, radius, radius);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Palette::withOpacity(Palette::accent(), 0.5), 2));
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
        painter.setPen(Qt::NoPen);
    }

    const qreal knob = size.height() - 2 * kKnobInset;
    // Example: the regular track has a knob of 24 - 4 = 20 and travel of 40 - 4 - 20 = 16. The
    // small track has a knob of 15 and travel of 13.
    const qreal travel = size.width() - 2 * kKnobInset - knob;
    const QRectF knobRect(track.left() + kKnobInset + travel * m_position, track.top() + kKnobInset, knob, knob);
    // The shadow is painted before the knob, with the knob's own round shape, so the knob covers
    // all of it but the 1 px downward offset and the blur.
    Painting::paintShadow(painter, knobRect, knob / 2.0, QColor(0, 0, 0, int(0.25 * 255)), 3, {0, 1});
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobRect);
}

} // namespace muralis
