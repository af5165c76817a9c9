#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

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

// Delays and hops between threads of the services go through the scheduler, so that
// tests can replace real time with a virtual clock (FakeScheduler). Not all of them
// yet: the views and the platform's adapters use QTimer directly.
class Scheduler {
public:
    using Task = std::function<void()>;
    using Duration = std::chrono::milliseconds;

    virtual ~Scheduler() = default;

    // Monotonic milliseconds, for measuring spans. Any thread.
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
    // Returns once the background work handed over so far (and the work it hands
    // on) has run and returned, so that nothing is lost (a library file being
    // written) and no worker calls into a service that is gone: the services' owner
    // calls this, on the main thread, before they end. Here nothing runs on another
    // thread.
    virtual void finishBackgroundWork() {}
    // Runs `work(0)` to `work(count - 1)`, several at a time on worker threads, and
    // returns when every call has returned. For work that mostly waits (reading file
    // headers), from a worker thread. Here one after the other on the calling thread.
    virtual void runConcurrently(qsizetype count, const std::function<void(qsizetype index)>& work)
    {
        for (qsizetype index = 0; index < count; ++index)
            work(index);
    }

    // Runs `work` on a worker thread, then `onMain` with its result on the main
    // thread in a later turn. The guard on `context` is made here, on the calling
    // (main) thread, and only read on the main thread, so `onMain` never runs after
    // `context` is gone. `work` must not capture `context`: give it copies.
    template<typename Work, typename OnMain>
    void runInBackground(QObject* context, Work work, OnMain onMain)
    {
        auto guard = std::make_shared<QPointer<QObject>>(context);
        runInBackground(Task([this, guard, work = std::move(work), onMain = std::move(onMain)]() mutable {
            if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
                work();
                runLater(Duration::zero(), nullptr, [guard, onMain = std::move(onMain)]() mutable {
                    if (*guard)
                        onMain();
                });
            } else {
                auto result = std::make_shared<std::invoke_result_t<Work&>>(work());
                runLater(Duration::zero(), nullptr, [guard, result, onMain = std::move(onMain)]() mutable {
                    if (*guard)
                        onMain(std::move(*result));
                });
            }
        }));
    }
};

} // namespace muralis
