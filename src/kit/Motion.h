#pragma once

#include <QEasingCurve>
#include <QPointer>
#include <QVariantAnimation>

#include <functional>

namespace muralis {

// Small animations of the interface: a value moves from one number to another
// and each step is handed to the caller. When motion is off (tests, or a user
// who prefers no motion) the value jumps to its end at once.
namespace Motion {

void setEnabled(bool enabled);
bool isEnabled();

// The desktop asks for less animation: what moves by itself, unasked (the window's
// drifting background), stands still. Off unless the program's start sets it.
void setReduced(bool reduced);
bool isReduced();

// The curves of the design.
QEasingCurve easeInOut();
QEasingCurve easeOut();
// A spring with the given response (seconds) and damping fraction, as a curve and a duration.
QEasingCurve spring(double dampingFraction);
int springDurationMs(double responseSeconds);

// Animates from `from` to `to`, calling `apply` on every step. A running
// animation held in `slot` is stopped first; the new one is stored there and
// owned by `owner`.
void animate(QObject* owner, QPointer<QVariantAnimation>& slot, double from, double to, int durationMs,
             const QEasingCurve& curve, std::function<void(double)> apply);

} // namespace Motion

} // namespace muralis
