#pragma once

#include "platform/Scheduler.h"

#include <QElapsedTimer>
#include <QThreadPool>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace muralis {

// Scheduler on Qt timers (main thread) and thread pools (workers). Work handed to a
// worker, and work a worker hands back to the main thread, passes through queues of
// this scheduler guarded by a standard mutex: what one thread wrote before handing
// the work over is visible to the other, also to ThreadSanitizer, which cannot see
// Qt's own queues.
class QtScheduler final : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;
    qint64 monotonicMs() const override;
    QDateTime now() const override;
    TaskHandle runLater(Duration delay, QObject* context, Task task) override;
    void runInBackground(Task task) override;
    void finishBackgroundWork() override;
    void runConcurrently(qsizetype count, const std::function<void(qsizetype index)>& work) override;

private:
    class MainThreadInbox;
    void runNextBackgroundTask();

    QElapsedTimer m_clock;
    std::mutex m_backgroundMutex;
    std::deque<Task> m_background;
    int m_backgroundRunning = 0; // tasks taken from the queue that have not returned yet
    std::condition_variable m_backgroundIdle;
    std::unique_ptr<MainThreadInbox> m_inbox;
    // Where runConcurrently's calls run: at least two at a time, since such work
    // mostly waits.
    QThreadPool m_concurrentPool;
    // Where background tasks run. The scheduler's own, so that every worker starts
    // after the scheduler and its lock exist (the application's shared pool may have
    // started its threads before); it ends first, its workers done.
    QThreadPool m_backgroundPool;
};

} // namespace muralis
