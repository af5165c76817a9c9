#pragma once

#include <QDateTime>
#include <QObject>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace muralis {

// A handle on scheduled work; cancelling it keeps the work from running.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<std::atomic_bool> cancelled) : m_cancelled(std::move(cancelled)) {}
    void cancel() const
    {
        if (m_cancelled)
            m_cancelled->store(true);
    }
    bool isValid() const { return m_cancelled != nullptr; }

private:
    std::shared_ptr<std::atomic_bool> m_cancelled;
};

// Every delay and every hop between threads goes through the scheduler, so that
// tests can replace real time with a virtual clock (FakeScheduler).
class Scheduler {
public:
    using Task = std::function<void()>;
    using Duration = std::chrono::milliseconds;

    virtual ~Scheduler() = default;

    // The real scheduler (Qt timers on the main thread and the global thread pool).
    static Scheduler& shared();

    // Monotonic milliseconds, for measuring spans.
    virtual qint64 monotonicMs() const = 0;
    // Wall-clock time, for dates stored or shown.
    virtual QDateTime now() const = 0;

    // Runs `task` on the main thread after `delay` (may be called from any thread).
    // When `context` is given and destroyed before then, the task does not run.
    virtual TaskHandle runLater(Duration delay, QObject* context, Task task) = 0;
    // Runs `task` on the main thread in a later turn of its event loop.
    TaskHandle runOnMain(QObject* context, Task task) { return runLater(Duration::zero(), context, std::move(task)); }
    // Runs `task` on a worker thread.
    virtual void runInBackground(Task task) = 0;
};

} // namespace muralis
