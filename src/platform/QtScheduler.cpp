#include "platform/QtScheduler.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <numeric>
#include <vector>

namespace muralis {

// Receives on the main thread the work other threads hand it: the work waits in a
// queue under a standard mutex, and only a wake-up call goes through Qt's event queue.
class QtScheduler::MainThreadInbox final : public QObject {
    Q_OBJECT
public:
    // `delayMs` counts from when the main thread takes the work.
    void post(int delayMs, Task task)
    {
        {
            std::lock_guard lock(m_mutex);
            m_waiting.push_back({delayMs, std::move(task)});
        }
        QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
    }

    Q_INVOKABLE void drain()
    {
        std::deque<Waiting> taken;
        {
            std::lock_guard lock(m_mutex);
            taken.swap(m_waiting);
        }
        for (Waiting& waiting : taken)
            QTimer::singleShot(waiting.delayMs, QCoreApplication::instance(), std::move(waiting.task));
    }

private:
    struct Waiting {
        int delayMs = 0;
        Task task;
    };
    std::mutex m_mutex;
    std::deque<Waiting> m_waiting;
};

QtScheduler::QtScheduler() : m_inbox(std::make_unique<MainThreadInbox>())
{
    m_clock.start();
    m_concurrentPool.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    m_backgroundPool.setMaxThreadCount(QThread::idealThreadCount());
    // The inbox answers on the main thread, wherever the scheduler was made.
    if (QCoreApplication* app = QCoreApplication::instance(); app && m_inbox->thread() != app->thread())
        m_inbox->moveToThread(app->thread());
}

QtScheduler::~QtScheduler()
{
    // The last worker let go of the lock after its last touch of this scheduler:
    // taking it once orders that touch before the scheduler's end.
    std::lock_guard lock(m_backgroundMutex);
}

qint64 QtScheduler::monotonicMs() const
{
    return m_clock.elapsed();
}

QDateTime QtScheduler::now() const
{
    return QDateTime::currentDateTime();
}

TaskHandle QtScheduler::runLater(Duration delay, QObject* context, Task task)
{
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    QObject* app = QCoreApplication::instance();
    if (!app)
        return TaskHandle(cancelled);
    const bool hasContext = context != nullptr;
    QPointer<QObject> guard(context);
    auto run = [cancelled, hasContext, guard, task = std::move(task)]() {
        if (cancelled->load() || (hasContext && guard.isNull()))
            return;
        task();
    };
    const int ms = int(std::max<qint64>(0, delay.count()));
    // Timers belong to the main thread: another thread hands the work over first.
    if (QThread::currentThread() == app->thread())
        QTimer::singleShot(ms, app, std::move(run));
    else
        m_inbox->post(ms, std::move(run));
    return TaskHandle(cancelled);
}

void QtScheduler::runInBackground(Task task)
{
    {
        std::lock_guard lock(m_backgroundMutex);
        m_background.push_back(std::move(task));
    }
    // Each pooled run takes the oldest waiting task.
    m_backgroundPool.start([this] { runNextBackgroundTask(); });
}

void QtScheduler::runConcurrently(qsizetype count, const std::function<void(qsizetype index)>& work)
{
    std::vector<qsizetype> indices(size_t(std::max<qsizetype>(0, count)));
    std::iota(indices.begin(), indices.end(), qsizetype(0));
    // The calling thread takes its share of the calls too.
    QtConcurrent::blockingMap(&m_concurrentPool, indices, [&work](qsizetype index) { work(index); });
}

void QtScheduler::runNextBackgroundTask()
{
    Task task;
    {
        std::lock_guard lock(m_backgroundMutex);
        if (m_background.empty())
            return;
        task = std::move(m_background.front());
        m_background.pop_front();
        ++m_backgroundRunning;
    }
    task();
    task = {}; // what it holds goes on this thread, before the work counts as done
    // Told under the lock: once a waiter sees the work done, this thread no longer
    // touches the scheduler, which may then end.
    std::lock_guard lock(m_backgroundMutex);
    --m_backgroundRunning;
    m_backgroundIdle.notify_all();
}

void QtScheduler::finishBackgroundWork()
{
    std::unique_lock lock(m_backgroundMutex);
    m_backgroundIdle.wait(lock, [this] { return m_background.empty() && m_backgroundRunning == 0; });
}

} // namespace muralis

#include "QtScheduler.moc"
