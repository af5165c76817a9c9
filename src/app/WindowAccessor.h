#pragma once

#include <QSize>

#include <functional>

class QWidget;

namespace muralis {

class Scheduler;

// Hands the window that hosts a view to a callback shortly after the view was
// placed: one turn of the event loop plus 0.1 s later, once per call, and only
// when the view still exists and sits in a window by then.
namespace WindowAccessor {

constexpr int SettleDelayMs = 100;

void attach(QWidget* view, Scheduler& scheduler, std::function<void(QWidget* window)> callback);

} // namespace WindowAccessor

// Raises a visible window's minimum size to `minimum`; a hidden window, or one
// whose minimum already matches, is left alone.
void applyMinSize(QWidget* window, const QSize& minimum);

} // namespace muralis
