/*
 * Checks that VideoFrameQueue hands only one picture read at a time to the scheduler, keeps later
 * jobs waiting in the order they came, and skips a job whose card object is destroyed before its
 * turn. The read and show callbacks append each job's name, so the order of work can be compared
 * afterwards.
 */
#include "platform/fake/FakeScheduler.h"
#include "screens/library/VideoFrameQueue.h"
#include "support/TestMain.h"

#include <memory>

namespace tst_videoframequeue {

using namespace muralis;

// Video card pictures are read one at a time, in the order asked, and a card that
// is gone is skipped.
class TestVideoFrameQueue : public QObject {
    Q_OBJECT
private slots:
    void readsOneAtATimeInOrder()
    {
        FakeScheduler scheduler;
        VideoFrameQueue queue(scheduler);
        QObject first;
        auto second = std::make_unique<QObject>();
        QObject third;
        QStringList read;
        QStringList shown;
        const auto job = [&](QObject* card, const QString& name) {
            queue.enqueue(
                card,
                [&read, name] {
                    read.append(name);
                    return QImage(4, 4, QImage::Format_RGB32);
                },
                [&shown, name](QImage image) {
                    QVERIFY(!image.isNull());
                    shown.append(name);
                });
        };
        job(&first, QStringLiteral("a"));
        job(second.get(), QStringLiteral("b"));
        job(&third, QStringLiteral("c"));
        // After three enqueues the first job has already gone to the scheduler, so two remain
        // waiting.
        QCOMPARE(queue.waiting(), 2);
        QCOMPARE(scheduler.pendingCount(), 1); // one read handed to the pool

        // Destroying the second card before any read runs means its job must be skipped: neither
        // callback may record "b".
        second.reset();
        // A single runPending call is enough for both surviving reads and their showings to
        // finish, so the queue's follow-on work for the next job also ends under this call.
        scheduler.runPending();
        QCOMPARE(read, QStringList({QStringLiteral("a"), QStringLiteral("c")}));
        QCOMPARE(shown, QStringList({QStringLiteral("a"), QStringLiteral("c")}));
        QCOMPARE(queue.waiting(), 0);
    }
};

MURALIS_TEST_MAIN(TestVideoFrameQueue)

} // namespace tst_videoframequeue

#include "tst_videoframequeue.moc"
