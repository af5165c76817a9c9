#include "support/TestMain.h"

#include "platform/QtScheduler.h"

#include <atomic>
#include <future>
#include <thread>

namespace tst_qtscheduler {

using namespace muralis;
using namespace std::chrono_literals;

// The real scheduler's worker threads, as the services' owner ends them.
class TestQtScheduler : public QObject {
    Q_OBJECT
private slots:
    void finishingWaitsUntilEveryTaskHasRun();
    void workHandedOverAfterwardsRunsAsUsual();
};

void TestQtScheduler::finishingWaitsUntilEveryTaskHasRun()
{
    // One worker: what the running work keeps waiting stays queued.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QtScheduler scheduler;
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic_int runs = 0;
    scheduler.runInBackground([&started, released, &scheduler, &runs] {
        started.set_value();
        released.wait();
        // What running work hands on while the end waits runs as well.
        scheduler.runInBackground([&runs] {
            std::this_thread::sleep_for(20ms); // real threads: still running while the end waits
            ++runs;
        });
        ++runs;
    });
    started.get_future().wait();
    for (int i = 0; i < 5; ++i)
        scheduler.runInBackground([&runs] { ++runs; });

    std::thread releaser([&release] {
        std::this_thread::sleep_for(50ms); // real threads: so that the end is already waiting
        release.set_value();
    });
    scheduler.finishBackgroundWork();
    QCOMPARE(runs.load(), 7);
    releaser.join();
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
}

void TestQtScheduler::workHandedOverAfterwardsRunsAsUsual()
{
    QtScheduler scheduler;
    scheduler.finishBackgroundWork(); // nothing to wait for: returns at once
    std::promise<void> ran;
    scheduler.runInBackground([&ran] { ran.set_value(); });
    QCOMPARE(ran.get_future().wait_for(5s), std::future_status::ready);
    scheduler.finishBackgroundWork();
}

MURALIS_TEST_MAIN(TestQtScheduler)

} // namespace tst_qtscheduler

#include "tst_qtscheduler.moc"
