/*
 * Looks up the window that hosts a view, after the view has settled, and keeps a window's minimum
 * size in step. attach hops to the main thread, waits SettleDelayMs and only then reads the
 * window, with a QPointer guard checked at each step.
 */
#include "app/WindowAccessor.h"

#include "platform/Scheduler.h"

#include <QPointer>
#include <QWidget>

#include <chrono>

namespace muralis {

void WindowAccessor::attach(QWidget* view, Scheduler& scheduler, std::function<void(QWidget*)> callback)
{
    QPointer<QWidget> guard(view);
    Scheduler* s = &scheduler;
    scheduler.runOnMain(view, [guard, s, callback = std::move(callback)] {
        // The view can be deleted before either queued task runs, so the guard is tested again in
        // each one.
        if (!guard)
            return;
        s->runLater(std::chrono::milliseconds(SettleDelayMs), guard, [guard, callback] {
            if (!guard)
                return;
            QWidget* window = guard->window();
            // A view that is not inside a top-level window yet is its own window.
            if (window && window->isWindow() && window != guard)
                callback(window);
        });
    });
}

void applyMinSize(QWidget* window, const QSize& minimum)
{
    if (!window || !window->isVisible())
        return;
    if (window->minimumSize() != minimum)
        window->setMinimumSize(minimum);
}

} // namespace muralis
