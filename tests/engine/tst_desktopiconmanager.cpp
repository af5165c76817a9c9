/*
 * These tests drive a DesktopIconManager over a fake desktop-icon setting, fake user defaults and
 * a fake scheduler whose clock moves only when a test calls advance or runPending, so each delay
 * in applying the flag is pinned to the millisecond. A Fixture builds the manager through
 * create(), spies on applyFinished, and collects the notice keys the manager hands to its
 * callback. Each test changes the flag through toggleDesktopIcons, setDesktopIconsHidden,
 * checkAvailability or syncWithSystemState, moves the clock, then compares the recorded desktop
 * writes and reads, the stored default, the outcomes and the notices.
 */
#include "support/TestMain.h"

#include "engine/DesktopIconManager.h"
#include "platform/fake/FakeDesktopIcons.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeUserDefaults.h"

#include <QSignalSpy>

#include <memory>

namespace tst_desktopiconmanager {

using namespace muralis;
using namespace std::chrono_literals;
using Outcome = DesktopIconManager::Outcome;

namespace {

// Key under which the flag lives in the fake defaults; stored() and the constructor both use it,
// so tests can seed or inspect the remembered value.
const QString flagKey = QStringLiteral("hideDesktopIcons");

// A manager over fakes, with what it reported.
struct Fixture {
    // Background work runs on a worker thread here, which is why the destructor waits for it while
    // the manager and the fakes it uses still exist.
    FakeScheduler scheduler{FakeScheduler::BackgroundWork::onWorkerThread};
    FakeUserDefaults defaults;
    FakeDesktopIcons icons;
    QStringList notices;
    // Declared after the fakes and the notice list it writes into, so the manager is destroyed
    // before any of them.
    std::unique_ptr<DesktopIconManager> manager;
    // Declared after manager, so the spy is destroyed first and never watches a dead object.
    std::unique_ptr<QSignalSpy> outcomes;

    // With no flag the key stays absent. writeCount is reset after seeding so assertions count
    // only the manager's own writes to the defaults.
    explicit Fixture(std::optional<bool> storedFlag = std::nullopt)
    {
        if (storedFlag)
            defaults.setValue(flagKey, *storedFlag);
        defaults.writeCount = 0;
        create();
    }
    ~Fixture() { scheduler.finishBackgroundWork(); }
    // Also called again by tests: the new manager is built first, then assignment destroys the old
    // one, and the spy is replaced to watch the new manager.
    void create()
    {
        manager = std::make_unique<DesktopIconManager>(icons, defaults, scheduler,
                                                       [this](const QString& key) { notices.append(key); });
        // Recording the Outcome argument relies on the metatype registered in initTestCase.
        outcomes = std::make_unique<QSignalSpy>(manager.get(), &DesktopIconManager::applyFinished);
    }
    // One Outcome per applyFinished emission, in the order emitted, taken from the signal's first
    // argument.
    QList<Outcome> finished() const
    {
        QList<Outcome> list;
        for (const QList<QVariant>& args : *outcomes)
            list.append(args.at(0).value<Outcome>());
        return list;
    }
    // An invalid QVariant means the key was never written.
    QVariant stored() const { return defaults.value(flagKey); }
};

} // namespace

class TestDesktopIconManager : public QObject {
    Q_OBJECT
private slots:
    // Registration lets QSignalSpy store Outcome values and lets finished() read them back with
    // value<Outcome>().
    void initTestCase() { qRegisterMetaType<DesktopIconManager::Outcome>(); }
    void creationLoadsTheFlagWithoutTouchingTheDesktop_data();
    void creationLoadsTheFlagWithoutTouchingTheDesktop();
    void changeIsSavedWrittenAndCheckedTwoSecondsLater();
    void assigningTheSameValueDoesNothing();
    void mismatchIsWrittenAgainOneSecondLater();
    void desktopThatNeverComplies_stopsAfterTheRetryLimit();
    void refusedWritesAreToldAndTheFlagFollowsTheDesktop();
    void unreadableSettingAfterTheWriteEndsBeforeTheCheck();
    void unsupportedDesktopShowsNoticeAndKeepsTheFlagFalse();
    void quickChangesRunSideBySideAndCheckTheFinalFlag();
    void availabilityIsLearntFromTheDesktop();
    void syncAdoptsTheDesktopStateWithoutApplying_data();
    void syncAdoptsTheDesktopStateWithoutApplying();
    void pendingStepsDoNotOutliveTheManager();
};

void TestDesktopIconManager::creationLoadsTheFlagWithoutTouchingTheDesktop_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("expected");
    QTest::newRow("absent") << QVariant() << false;
    QTest::newRow("stored true") << QVariant(true) << true;
    QTest::newRow("stored false") << QVariant(false) << false;
    // A string that spells true is not a bool, and the manager loads it as false.
    QTest::newRow("wrong type reads as false") << QVariant(QStringLiteral("true")) << false;
}

void TestDesktopIconManager::creationLoadsTheFlagWithoutTouchingTheDesktop()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, expected);
    // The default Fixture already made a manager without the row's value; create() replaces it
    // after the value is seeded, so the new manager is the one that loads it.
    Fixture f;
    if (stored.isValid())
        f.defaults.setValue(flagKey, stored);
    f.defaults.writeCount = 0;
    f.create();
    // Ten seconds of virtual time show that creation schedules nothing that reads or writes the
    // desktop or the defaults.
    f.scheduler.advance(10s);
    QCOMPARE(f.manager->isDesktopIconsHidden(), expected);
    QVERIFY(f.icons.writes.isEmpty());
    QCOMPARE(f.icons.readCount, 0);
    QCOMPARE(f.defaults.writeCount, 0);
}

void TestDesktopIconManager::changeIsSavedWrittenAndCheckedTwoSecondsLater()
{
    Fixture f;
    QSignalSpy changed(f.manager.get(), &DesktopIconManager::isDesktopIconsHiddenChanged);
    f.manager->toggleDesktopIcons();

    // Remembered at once; the desktop is written in the next main-loop turn.
    QCOMPARE(changed.count(), 1);
    QVERIFY(f.manager->isDesktopIconsHidden());
    QCOMPARE(f.stored(), QVariant(true));
    QVERIFY(f.icons.writes.isEmpty());
    // runPending runs only what is due now without moving the clock, which is the main-loop turn
    // in which the desktop write happens.
    f.scheduler.runPending();
    // The desktop is written its visibility, the inverse of the flag, so hiding the icons records
    // false.
    QCOMPARE(f.icons.writes, QList<bool>{false});
    QVERIFY(!f.icons.visible);

    // Read again after the pause that stands for the restart, then checked 2.0 s later.
    f.scheduler.advance(499ms);
    QCOMPARE(f.icons.readCount, 0);
    f.scheduler.advance(1ms);
    QCOMPARE(f.icons.readCount, 1);
    f.scheduler.advance(1999ms);
    QCOMPARE(f.icons.readCount, 1);
    QVERIFY(f.finished().isEmpty());
    f.scheduler.advance(1ms);
    QCOMPARE(f.icons.readCount, 2);
    QCOMPARE(f.finished(), QList<Outcome>{Outcome::Verified});
    QCOMPARE(f.scheduler.pendingCount(), 0);
    QCOMPARE(f.icons.writes.size(), 1);
    // Verification emits no further change of the flag.
    QCOMPARE(changed.count(), 1);

    // And back.
    f.manager->setDesktopIconsHidden(false);
    f.scheduler.advance(10s);
    QCOMPARE(f.icons.writes, (QList<bool>{false, true}));
    QVERIFY(f.icons.visible);
    QCOMPARE(f.stored(), QVariant(false));
    QCOMPARE(f.finished(), (QList<Outcome>{Outcome::Verified, Outcome::Verified}));
}

void TestDesktopIconManager::assigningTheSameValueDoesNothing()
{
    // The remembered flag is already true, so assigning true, even twice, emits nothing, writes
    // nothing and schedules nothing.
    Fixture f(true);
    QSignalSpy changed(f.manager.get(), &DesktopIconManager::isDesktopIconsHiddenChanged);
    f.manager->setDesktopIconsHidden(true);
    f.manager->setDesktopIconsHidden(true);
    f.scheduler.advance(10s);
    QCOMPARE(changed.count(), 0);
    QVERIFY(f.icons.writes.isEmpty());
    QCOMPARE(f.defaults.writeCount, 0);
    QCOMPARE(f.scheduler.pendingCount(), 0);
}

void TestDesktopIconManager::mismatchIsWrittenAgainOneSecondLater()
{
    Fixture f;
    f.manager->setDesktopIconsHidden(true);
    f.scheduler.runPending();
    QCOMPARE(f.icons.writes, QList<bool>{false});
    // Something on the desktop puts the icons back before the check.
    f.icons.visible = true;
    // At t=2500 ms the check sees the icons shown and schedules a retry; the two advances that
    // follow pin the retry to exactly 1000 ms later, at t=3500 ms.
    f.scheduler.advance(2500ms); // the check finds the mismatch
    QCOMPARE(f.icons.writes.size(), 1);
    f.scheduler.advance(999ms);
    QCOMPARE(f.icons.writes.size(), 1);
    f.scheduler.advance(1ms); // the retry starts a new attempt...
    f.scheduler.runPending(); // ...which writes in the next turn
    QCOMPARE(f.icons.writes, (QList<bool>{false, false}));
    // The retry's own check finds the icons hidden; the whole change still reports a single
    // Verified.
    f.scheduler.advance(2500ms);
    QCOMPARE(f.finished(), QList<Outcome>{Outcome::Verified});
    QVERIFY(!f.icons.visible);
    QCOMPARE(f.scheduler.pendingCount(), 0);
}

void TestDesktopIconManager::desktopThatNeverComplies_stopsAfterTheRetryLimit()
{
    Fixture f;
    // Reads report the icons as shown whatever visible holds, so every check finds a mismatch.
    f.icons.reportedVisible = true; // every read says the icons are shown
    f.manager->setDesktopIconsHidden(true);
    f.scheduler.advance(60s);
    // One first write plus one rewrite per retry; the 60 s of virtual time are expected to cover
    // all attempts.
    QCOMPARE(f.icons.writes.size(), 1 + DesktopIconManager::MaxRetries);
    QCOMPARE(f.finished(), QList<Outcome>{Outcome::GaveUp});
    QCOMPARE(f.scheduler.pendingCount(), 0);
    // The desktop was not made to agree: the user hears it, and the switch shows
    // what the desktop does.
    QCOMPARE(f.notices, QStringList{QLatin1String(DesktopIconManager::FailedNoticeKey)});
    // After giving up, the flag and the stored value follow the desktop back to shown.
    QVERIFY(!f.manager->isDesktopIconsHidden());
    QCOMPARE(f.stored(), QVariant(false));

    // A later change gets its own full set of retries.
    f.manager->setDesktopIconsHidden(true);
    f.scheduler.advance(60s);
    // The retry count starts again for each new change, so the write total doubles.
    QCOMPARE(f.icons.writes.size(), 2 * (1 + DesktopIconManager::MaxRetries));
    QCOMPARE(f.finished(), (QList<Outcome>{Outcome::GaveUp, Outcome::GaveUp}));
}

// A write the desktop refuses is told, and the flag goes back to the desktop's state.
void TestDesktopIconManager::refusedWritesAreToldAndTheFlagFollowsTheDesktop()
{
    Fixture f;
    // The first two writes are refused. A refused write is still recorded, ends its change with
    // WriteFailed and is not retried.
    f.icons.refusedWrites = 2;
    QSignalSpy changed(f.manager.get(), &DesktopIconManager::isDesktopIconsHiddenChanged);
    f.manager->setDesktopIconsHidden(true);
    f.scheduler.advance(10s);
    QCOMPARE(f.icons.writes, QList<bool>{false});
    QCOMPARE(f.finished(), QList<Outcome>{Outcome::WriteFailed});
    QCOMPARE(f.notices, QStringList{QLatin1String(DesktopIconManager::FailedNoticeKey)});
    QVERIFY(f.icons.visible);
    QVERIFY(!f.manager->isDesktopIconsHidden());
    QCOMPARE(f.stored(), QVariant(false));
    // Two change signals: the flag goes on at once, then returns off when the write fails.
    QCOMPARE(changed.size(), 2); // on, then back off

    f.manager->setDesktopIconsHidden(true);
    f.scheduler.advance(10s);
    QCOMPARE(f.icons.writes, (QList<bool>{false, false}));
    QCOMPARE(f.finished(), (QList<Outcome>{Outcome::WriteFailed, Outcome::WriteFailed}));
    QVERIFY(!f.manager->isDesktopIconsHidden());
    QCOMPARE(f.notices.size(), 2);

    // Once the desktop takes it, the change stands.
    f.manager->setDesktopIconsHidden(true);
    f.scheduler.advance(10s);
    QCOMPARE(f.finished().last(), Outcome::Verified);
    QVERIFY(f.manager->isDesktopIconsHidden());
    QCOMPARE(f.stored(), QVariant(true));
    // Success adds no notice, so the count stays at the two from the refused writes.
    QCOMPARE(f.notices.size(), 2);
}

void TestDesktopIconManager::unreadableSettingAfterTheWriteEndsBeforeTheCheck()
{
    Fixture f;
    // The read after the write fails, so the change ends with ReadFailed after one read and the
    // two-second check never runs.
    f.icons.failReads = true;
    f.manager->setDesktopIconsHidden(true);
    f.scheduler.advance(10s);
    QCOMPARE(f.icons.writes, QList<bool>{false});
    QCOMPARE(f.icons.readCount, 1);
    QCOMPARE(f.finished(), QList<Outcome>{Outcome::ReadFailed});
    QCOMPARE(f.scheduler.pendingCount(), 0);
}

void TestDesktopIconManager::unsupportedDesktopShowsNoticeAndKeepsTheFlagFalse()
{
    Fixture f;
    // An unsupported desktop is detected before any read; the change ends with Unsupported and the
    // flag is returned to false.
    f.icons.supported = false;
    QSignalSpy changed(f.manager.get(), &DesktopIconManager::isDesktopIconsHiddenChanged);
    f.manager->setDesktopIconsHidden(true);
    f.scheduler.advance(10s);
    QCOMPARE(f.notices, QStringList{QString::fromLatin1(DesktopIconManager::UnsupportedNoticeKey)});
    QCOMPARE(f.finished(), QList<Outcome>{Outcome::Unsupported});
    QVERIFY(!f.manager->isDesktopIconsHidden());
    QCOMPARE(f.stored(), QVariant(false));
    QCOMPARE(changed.count(), 2); // on, then back off
    QCOMPARE(f.icons.readCount, 0);

    // A flag remembered from a desktop that had the setting is dropped the same way.
    Fixture remembered(true);
    remembered.icons.supported = false;
    remembered.manager->setDesktopIconsHidden(false);
    remembered.manager->setDesktopIconsHidden(true);
    remembered.scheduler.advance(10s);
    QVERIFY(!remembered.manager->isDesktopIconsHidden());
    QCOMPARE(remembered.stored(), QVariant(false));
}

// The switch is offered only on a desktop with an icon setting: a check finds out,
// quietly, adopting the desktop's state; a later answer can change it (a
// desktop-icon extension installed). A change of the switch made while the check
// waits is not overruled by its answer.
void TestDesktopIconManager::availabilityIsLearntFromTheDesktop()
{
    // The manager starts out available; only a check that reaches the desktop can make it
    // unavailable, and it does so without a notice.
    Fixture f(true);
    f.icons.supported = false;
    QSignalSpy availability(f.manager.get(), &DesktopIconManager::availabilityChanged);
    QVERIFY(f.manager->isAvailable());
    f.manager->checkAvailability();
    f.scheduler.advance(1s);
    QVERIFY(!f.manager->isAvailable());
    QCOMPARE(availability.count(), 1);
    QVERIFY(!f.manager->isDesktopIconsHidden()); // nothing hides the icons here
    QVERIFY(f.notices.isEmpty());                // nobody asked for anything

    // The same answer a second time emits no availabilityChanged.
    f.manager->checkAvailability();
    f.scheduler.advance(1s);
    QCOMPARE(availability.count(), 1);

    // Once the desktop reports the setting with the icons hidden, availability returns and the
    // flag adopts that hidden state.
    f.icons.supported = true;
    f.icons.visible = false;
    f.manager->checkAvailability();
    f.scheduler.advance(1s);
    QVERIFY(f.manager->isAvailable());
    QCOMPARE(availability.count(), 2);
    QVERIFY(f.manager->isDesktopIconsHidden());

    // The change made while the check is pending wins: the flag stays false and the write shows
    // the icons.
    f.manager->checkAvailability();
    f.manager->setDesktopIconsHidden(false); // before the desktop answered
    f.scheduler.advance(10s);
    QVERIFY(!f.manager->isDesktopIconsHidden());
    QVERIFY(f.icons.visible);
}

void TestDesktopIconManager::quickChangesRunSideBySideAndCheckTheFinalFlag()
{
    Fixture f;
    // Both changes start attempts before either runs; each writes the flag as it is when it runs,
    // visibility true both times, and each is verified.
    f.manager->setDesktopIconsHidden(true);
    f.manager->setDesktopIconsHidden(false);
    f.scheduler.advance(10s);
    // Each attempt writes the flag as it is when it runs.
    QCOMPARE(f.icons.writes, (QList<bool>{true, true}));
    QCOMPARE(f.finished(), (QList<Outcome>{Outcome::Verified, Outcome::Verified}));
    QCOMPARE(f.stored(), QVariant(false));
}

void TestDesktopIconManager::syncAdoptsTheDesktopStateWithoutApplying_data()
{
    QTest::addColumn<bool>("flag");
    QTest::addColumn<int>("desktop"); // 0 hidden, 1 shown, 2 unreadable, 3 unsupported
    QTest::addColumn<bool>("expected");
    QTest::addColumn<int>("status");
    QTest::newRow("desktop hides, flag off") << false << 0 << true << int(DesktopIcons::Status::Done);
    QTest::newRow("desktop shows, flag on") << true << 1 << false << int(DesktopIcons::Status::Done);
    QTest::newRow("already equal") << true << 0 << true << int(DesktopIcons::Status::Done);
    QTest::newRow("unreadable counts as shown") << true << 2 << false << int(DesktopIcons::Status::Failed);
    QTest::newRow("unsupported counts as shown") << true << 3 << false << int(DesktopIcons::Status::Unsupported);
}

void TestDesktopIconManager::syncAdoptsTheDesktopStateWithoutApplying()
{
    QFETCH(bool, flag);
    QFETCH(int, desktop);
    QFETCH(bool, expected);
    QFETCH(int, status);
    Fixture f(flag);
    // Column code 0 hides the icons, code 2 makes reads fail and code 3 removes the setting.
    f.icons.visible = desktop != 0;
    f.icons.failReads = desktop == 2;
    f.icons.supported = desktop != 3;
    QSignalSpy changed(f.manager.get(), &DesktopIconManager::isDesktopIconsHiddenChanged);
    std::optional<std::pair<bool, int>> answer;
    // The callback receives the adopted hidden state and the desktop's status; unreadable and
    // unsupported desktops are adopted as shown.
    f.manager->syncWithSystemState([&](bool hidden, DesktopIcons::Status s) { answer = {hidden, int(s)}; });
    f.scheduler.advance(10s);
    QVERIFY(answer);
    QCOMPARE(answer->first, expected);
    QCOMPARE(answer->second, status);
    QCOMPARE(f.manager->isDesktopIconsHidden(), expected);
    // The change signal fires only when the adopted state differs from the loaded flag.
    QCOMPARE(changed.count(), flag == expected ? 0 : 1);
    // Syncing adopts the desktop's state without writing the desktop or the defaults, telling the
    // user, or reporting an apply outcome.
    QVERIFY(f.icons.writes.isEmpty());
    QCOMPARE(f.defaults.writeCount, 0);
    QVERIFY(f.notices.isEmpty());
    QVERIFY(f.finished().isEmpty());
}

void TestDesktopIconManager::pendingStepsDoNotOutliveTheManager()
{
    Fixture f;
    f.manager->setDesktopIconsHidden(true);
    f.scheduler.runPending();
    // The callback fails the test if it is ever called after the manager is gone.
    f.manager->syncWithSystemState([](bool, DesktopIcons::Status) { QFAIL("completion after destruction"); });
    // The spy goes first so it never outlives the manager it watches.
    f.outcomes.reset();
    f.manager.reset();
    // After the manager is destroyed, a full minute of virtual time must leave nothing pending and
    // add no write beyond the first.
    f.scheduler.advance(60s);
    QCOMPARE(f.scheduler.pendingCount(), 0);
    QCOMPARE(f.icons.writes.size(), 1);
}

MURALIS_TEST_MAIN(TestDesktopIconManager)

} // namespace tst_desktopiconmanager

#include "tst_desktopiconmanager.moc"
