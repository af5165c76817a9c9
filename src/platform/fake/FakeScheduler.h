#pragma once

#include "platform/Scheduler.h"

#include <QList>
#include <QPointer>
#include <QTimeZone>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace muralis {

// A virtual clock for tests: nothing runs on the main thread until the test advances
// time, and then in time order, so every test is deterministic.
//
// Background work runs in one of two ways. By default on the main thread too, in
// order, when time is advanced. With `BackgroundWork::onWorkerThread` it runs at once
// on a worker thread of the scheduler's own, beside the test, as it does in the
// program: work that touches its service's members, or hands back a context from
// the worker, shows as a fault (and as a data race under ThreadSanitizer). What the
// worker hands back to the main thread still runs only when the test advances time,
// on the thread that made the scheduler, after every piece of background work handed
// over so far has returned.
class FakeScheduler final : public Scheduler {
public:
    enum class BackgroundWork { onMainThread, onWorkerThread };

    explicit FakeScheduler(QDateTime start = defaultStart());
    explicit FakeScheduler(BackgroundWork background, QDateTime start = defaultStart());
    ~FakeScheduler() override;
    FakeScheduler(const FakeScheduler&) = delete;
    FakeScheduler& operator=(const FakeScheduler&) = delete;

    qint64 monotonicMs() const override { return m_nowMs.load(); }
    QDateTime now() const override { return m_start.addMSecs(m_nowMs.load() + m_wallOffsetMs.load()); }
    TaskHandle runLater(Duration delay, QObject* context, Task task) override;
    using Scheduler::runInBackground;
    void runInBackground(Task task) override;
    void finishBackgroundWork() override;
    void runConcurrently(qsizetype count, const std::function<void(qsizetype index)>& work) override;

    // Moves the clock forward, running every task that falls due, in time order
    // (with a worker thread: each once the background work before it has returned).
    void advance(Duration span);
    // Runs what is due now (tasks posted with no delay, background work).
    void runPending() { advance(Duration::zero()); }
    // Tasks waiting for the main thread, and background work not yet returned.
    int pendingCount() const;
    // Sets the wall clock forward or back, as a user or a time service does; the
    // monotonic clock and the due times of tasks stay as they are.
    void moveWallClock(Duration by) { m_wallOffsetMs += by.count(); }

    bool hasWorkerThread() const { return m_worker.joinable(); }

private:
    static QDateTime defaultStart() { return QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC); }

    struct Entry {
        qint64 dueMs = 0;
        quint64 sequence = 0;
        bool hasContext = false;
        QPointer<QObject> context;
        std::shared_ptr<std::atomic_bool> cancelled;
        Task task;
    };
    void assertOwnerThread(const char* what) const;
    void workerLoop();
    void waitForBackgroundWork();

    QDateTime m_start;
    std::atomic<qint64> m_nowMs = 0;
    std::atomic<qint64> m_wallOffsetMs = 0;
    const std::thread::id m_owner;

    mutable std::mutex m_mutex; // guards everything below
    quint64 m_sequence = 0;
    QList<Entry> m_entries;
    std::deque<Task> m_background;
    int m_backgroundRunning = 0;
    bool m_stopping = false;
    std::condition_variable m_backgroundWaiting;
    std::condition_variable m_backgroundIdle;
    std::thread m_worker; // last: starts once the rest exists
};

} // namespace muralis
