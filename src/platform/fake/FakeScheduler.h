#pragma once

#include "platform/Scheduler.h"

#include <QList>
#include <QPointer>
#include <QTimeZone>

#include <atomic>
#include <mutex>

namespace muralis {

// A virtual clock for tests: nothing runs until the test advances time.
// Background work runs on the main thread too, in order, when time is advanced,
// so every test is deterministic. Other threads (GStreamer's) may read the clock and
// hand work without a context to the main thread.
class FakeScheduler final : public Scheduler {
public:
    explicit FakeScheduler(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC));

    qint64 monotonicMs() const override { return m_nowMs.load(); }
    QDateTime now() const override { return m_start.addMSecs(m_nowMs.load() + m_wallOffsetMs); }
    TaskHandle runLater(Duration delay, QObject* context, Task task) override;
    void runInBackground(Task task) override;

    // Moves the clock forward, running every task that falls due, in time order.
    void advance(Duration span);
    // Runs what is due now (tasks posted with no delay, background work).
    void runPending() { advance(Duration::zero()); }
    int pendingCount() const;
    // Sets the wall clock forward or back, as a user or a time service does; the
    // monotonic clock and the due times of tasks stay as they are.
    void moveWallClock(Duration by) { m_wallOffsetMs += by.count(); }

private:
    struct Entry {
        qint64 dueMs = 0;
        quint64 sequence = 0;
        bool hasContext = false;
        QPointer<QObject> context;
        std::shared_ptr<std::atomic_bool> cancelled;
        Task task;
    };
    QDateTime m_start;
    std::atomic<qint64> m_nowMs = 0;
    qint64 m_wallOffsetMs = 0;
    mutable std::mutex m_mutex; // guards the entries and their sequence
    quint64 m_sequence = 0;
    QList<Entry> m_entries;
};

} // namespace muralis
