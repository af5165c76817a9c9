/*
 * Holds the process-wide motion switches in atomic flags, the easing curves, and animate. animate
 * replaces whatever animation a slot held and drives a value to its target through a callback.
 */
#include "kit/Motion.h"

#include <algorithm>
#include <atomic>

namespace muralis::Motion {

namespace {
std::atomic_bool s_enabled{true};
std::atomic_bool s_reduced{false};
} // namespace

void setEnabled(bool enabled)
{
    s_enabled = enabled;
}
bool isEnabled()
{
    return s_enabled;
}

void setReduced(bool reduced)
{
    s_reduced = reduced;
}
bool isReduced()
{
    return s_reduced;
}

QEasingCurve easeInOut()
{
    return QEasingCurve(QEasingCurve::InOutQuad);
}
QEasingCurve easeOut()
{
    return QEasingCurve(QEasingCurve::OutCubic);
}

QEasingCurve spring(double dampingFraction)
{
    // Damping of 1 or more gives a plain ease-out with no overshoot.
    if (dampingFraction >= 1.0)
        return QEasingCurve(QEasingCurve::OutCubic);
    // A little overshoot that grows as the damping falls (0.7 gives a few percent).
    QEasingCurve curve(QEasingCurve::OutBack);
    // For example, damping 0.7 gives an overshoot of 0.75; damping 0.95 gives 0.125, raised to
    // 0.2; damping 0 gives 2.5, capped at 1.7.
    curve.setOvershoot(std::clamp((1.0 - dampingFraction) * 2.5, 0.2, 1.7));
    return curve;
}

int springDurationMs(double responseSeconds)
{
    // A response of 0.5 seconds gives 625 ms.
    return int(responseSeconds * 1000.0 * 1.25);
}

void animate(QObject* owner, QPointer<QVariantAnimation>& slot, double from, double to, int durationMs,
             const QEasingCurve& curve, std::function<void(double)> apply)
{
    // A running animation is stopped first, so two animations never write to the same value.
    if (slot) {
        slot->stop();
        slot->deleteLater();
        slot.clear();
    }
    // Jumps straight to the target, synchronously, when motion is off, the duration is not
    // positive, or there is no distance to cover.
    if (!isEnabled() || durationMs <= 0 || from == to) {
        apply(to);
        return;
    }
    auto* animation = new QVariantAnimation(owner);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(durationMs);
    animation->setEasingCurve(curve);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
                     [apply](const QVariant& value) { apply(value.toDouble()); });
    // The last applied value is always exactly `to`, whatever the final valueChanged delivered.
    QObject::connect(animation, &QVariantAnimation::finished, owner, [apply, to] { apply(to); });
    slot = animation;
    // The animation deletes itself when it stops, and the QPointer slot then clears itself.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace muralis::Motion
