#include "platform/QtScheduler.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

namespace muralis {

Scheduler& Scheduler::shared()
{
    static QtScheduler scheduler;
    return scheduler;
}

QtScheduler::QtScheduler()
{
    m_clock.start();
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
    // Timers belong to the main thread: start them there whatever thread asks.
    auto start = [ms, run = std::move(run), app]() mutable {
        QTimer::singleShot(ms, app, std::move(run));
    };
    if (QThread::currentThread() == app->thread())
        start();
    else
        QMetaObject::invokeMethod(app, std::move(start), Qt::QueuedConnection);
    return TaskHandle(cancelled);
}

void QtScheduler::runInBackground(Task task)
{
    QThreadPool::globalInstance()->start(std::move(task));
}

} // namespace muralis
