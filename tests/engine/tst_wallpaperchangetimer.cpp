// The wallpaper change frequency runs the random change on the virtual clock,
// over the program's services. The time of the last automatic change lives in
// the preferences, so a restart of the timer over the same preferences is a
// restart of the program.

#include "app/AppDelegateTestKit.h"
#include "core/SettingsManager.h"
#include "engine/WallpaperChangeTimer.h"
#include "support/TestMain.h"

namespace tst_wallpaperchangetimer {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

namespace {

struct Fixture {
    // `withResults`: the catalogue already shows results (its first search came
    // back); otherwise a change searches for them.
    explicit Fixture(bool withResults = true)
    {
        program.settings().setWallpaperSources({WallpaperSource::online});
        program.settings().setWallpaperChangeMode(WallpaperChangeMode::random);
        if (withResults)
            program.loadResults({1, 2});
        else
            program.serveResults({1, 2});
    }
    // Starts the timer with the frequency already chosen.
    void start(WallpaperChangeFrequency frequency)
    {
        settings().setWallpaperChangeFrequency(frequency);
        start();
    }
    // Starts the timer (again) over the same preferences, as a new start of the program does.
    void start()
    {
        timer.reset();
        timer = std::make_unique<WallpaperChangeTimer>(settings(), program.rig.defaults, program.scheduler,
                                                       program.app().randomWallpaperChange());
        advance(0ms);
    }
    // Moves the virtual clock on, then lets a change that fell due end (the picture
    // comes from the local server in real time, while the virtual clock stands).
    void advance(std::chrono::milliseconds span)
    {
        program.scheduler.advance(span);
        QVERIFY(program.rig.pumpUntil([this] { return !timer || !timer->isChanging(); }));
    }
    void setNetwork(bool up)
    {
        program.app().catalogue().handleReachability(up ? QNetworkInformation::Reachability::Online
                                                        : QNetworkInformation::Reachability::Disconnected);
    }
    // The screen takes no picture (or takes them again).
    void refuseToShow(bool refuse)
    {
        if (refuse)
            program.rig.desktop.refuse(1);
        else
            program.rig.desktop.accept(1);
    }
    void quit() { timer.reset(); }
    SettingsManager& settings() { return program.settings(); }
    int changes() const { return int(program.itemsSet().size()); }
    // The changes asked for, whether or not they found a picture.
    int requests() const { return program.log.count(QStringLiteral("Changing the wallpaper")); }
    QDateTime now() const { return program.scheduler.now(); }
    QVariant storedDate() const { return program.rig.defaults.value(WallpaperChangeTimer::LastChangeDateKey); }

    FakeProgram program{ServicesRig::Options{.changeWallpaperOnSchedule = false}};
    std::unique_ptr<WallpaperChangeTimer> timer;
};

} // namespace

class TestWallpaperChangeTimer : public QObject {
    Q_OBJECT

private slots:
    void intervals_data()
    {
        QTest::addColumn<WallpaperChangeFrequency>("frequency");
        QTest::addColumn<qint64>("minutes");
        QTest::newRow("every 30 minutes") << WallpaperChangeFrequency::every30Minutes << qint64(30);
        QTest::newRow("hourly") << WallpaperChangeFrequency::hourly << qint64(60);
        QTest::newRow("every 2 hours") << WallpaperChangeFrequency::every2Hours << qint64(120);
        QTest::newRow("every 6 hours") << WallpaperChangeFrequency::every6Hours << qint64(360);
        QTest::newRow("daily") << WallpaperChangeFrequency::daily << qint64(1440);
    }
    // With no change made before, counting starts at once: one change at the end of
    // each interval, none before, and each one's time is kept as a date.
    void intervals()
    {
        QFETCH(WallpaperChangeFrequency, frequency);
        QFETCH(qint64, minutes);
        Fixture f;
        f.start(frequency);
        QCOMPARE(f.storedDate(), QVariant(f.now()));
        const auto span = std::chrono::minutes(minutes);
        f.advance(span - 1ms);
        QCOMPARE(f.changes(), 0);
        f.advance(1ms);
        QCOMPARE(f.changes(), 1);
        QCOMPARE(f.storedDate().typeId(), QMetaType::QDateTime);
        QCOMPARE(f.storedDate().toDateTime(), f.now());
        f.advance(span);
        QCOMPARE(f.changes(), 2);
        QVERIFY(f.timer->isRunning());
    }

    void offDoesNothing_data()
    {
        QTest::addColumn<WallpaperChangeFrequency>("frequency");
        QTest::addColumn<WallpaperChangeMode>("mode");
        QTest::addColumn<bool>("withSource");
        QTest::newRow("manual frequency") << WallpaperChangeFrequency::manual << WallpaperChangeMode::random << true;
        QTest::newRow("manual mode") << WallpaperChangeFrequency::every30Minutes << WallpaperChangeMode::manual << true;
        QTest::newRow("no source") << WallpaperChangeFrequency::every30Minutes << WallpaperChangeMode::random << false;
    }
    // Not even the status menu's tip or its "choose a source" notification.
    void offDoesNothing()
    {
        QFETCH(WallpaperChangeFrequency, frequency);
        QFETCH(WallpaperChangeMode, mode);
        QFETCH(bool, withSource);
        Fixture f;
        f.settings().setWallpaperChangeMode(mode);
        if (!withSource)
            f.settings().setWallpaperSources({});
        f.start(frequency);
        QVERIFY(!f.timer->isRunning());
        f.advance(48h);
        QCOMPARE(f.changes(), 0);
        QVERIFY(f.program.notifier.messages.isEmpty());
        QVERIFY(!f.program.rig.defaults.contains(WallpaperChangeTimer::LastChangeDateKey));
    }

    void startingWithAStoredTime_data()
    {
        QTest::addColumn<QVariant>("lastChange"); // minutes before the start, as stored
        QTest::addColumn<qint64>("firstChange");  // minutes after the start
        QTest::newRow("none stored") << QVariant() << qint64(60);
        QTest::newRow("not a date") << QVariant(QStringLiteral("yesterday")) << qint64(60);
        QTest::newRow("20 minutes ago") << QVariant(20) << qint64(40);
        QTest::newRow("exactly one interval ago") << QVariant(60) << qint64(0);
        QTest::newRow("many intervals missed") << QVariant(5 * 24 * 60 + 30) << qint64(0);
        QTest::newRow("in the future (clock set back)") << QVariant(-3 * 24 * 60) << qint64(60);
    }
    // Hourly: the first change is due an hour after the stored one, at once when that
    // has passed; then one change per hour, never one per missed interval.
    void startingWithAStoredTime()
    {
        QFETCH(QVariant, lastChange);
        QFETCH(qint64, firstChange);
        Fixture f;
        f.settings().setWallpaperChangeFrequency(WallpaperChangeFrequency::hourly);
        if (lastChange.typeId() == QMetaType::Int)
            f.program.rig.defaults.setValue(WallpaperChangeTimer::LastChangeDateKey,
                                            f.now().addSecs(-60 * qint64(lastChange.toInt())));
        else if (lastChange.isValid())
            f.program.rig.defaults.setValue(WallpaperChangeTimer::LastChangeDateKey, lastChange);
        const QDateTime started = f.now();
        f.start();
        if (firstChange > 0) {
            f.advance(std::chrono::minutes(firstChange) - 1ms);
            QCOMPARE(f.changes(), 0);
            f.advance(1ms);
        }
        QCOMPARE(f.changes(), 1);
        QCOMPARE(f.storedDate().toDateTime(), started.addSecs(60 * firstChange));
        f.advance(59min);
        QCOMPARE(f.changes(), 1);
        f.advance(1min);
        QCOMPARE(f.changes(), 2);
    }

    // Daily with runs shorter than a day: the day counts from the last change, not
    // from each start, so the change still comes.
    void shortRunsStillChangeDaily()
    {
        Fixture f;
        f.start(WallpaperChangeFrequency::daily);
        f.advance(10h);
        f.quit();
        f.advance(5h); // the program is not running
        f.start();
        f.advance(8h + 59min);
        QCOMPARE(f.changes(), 0);
        f.quit();
        f.advance(2h); // the change fell due meanwhile
        f.start();
        QCOMPARE(f.changes(), 1);
        f.advance(24h - 1min);
        QCOMPARE(f.changes(), 1);
        f.advance(1min);
        QCOMPARE(f.changes(), 2);
    }

    // Choosing another frequency in the running program: the next change is due one
    // new interval after the last change; manual stops it.
    void aNewFrequencyCountsFromTheLastChange()
    {
        Fixture f;
        f.start(WallpaperChangeFrequency::manual);
        f.advance(10min);
        f.settings().setWallpaperChangeFrequency(WallpaperChangeFrequency::every30Minutes);
        f.advance(30min);
        QCOMPARE(f.changes(), 1); // at 40 minutes
        QCOMPARE(f.program.itemsSet().first(), f.program.app().catalogue().wallpapers().at(0).id);

        f.advance(20min);
        f.settings().setWallpaperChangeFrequency(WallpaperChangeFrequency::hourly);
        f.advance(39min);
        QCOMPARE(f.changes(), 1);
        f.advance(1min); // an hour after the last change
        QCOMPARE(f.changes(), 2);

        // A shorter interval that has already passed: at once.
        f.advance(45min);
        f.settings().setWallpaperChangeFrequency(WallpaperChangeFrequency::every30Minutes);
        f.advance(0ms);
        QCOMPARE(f.changes(), 3);

        f.settings().setWallpaperChangeFrequency(WallpaperChangeFrequency::manual);
        QVERIFY(!f.timer->isRunning());
        f.advance(24h);
        QCOMPARE(f.changes(), 3);
    }

    // The change mode and the sources turn the changes off and on while it runs; the
    // change itself is the status menu's.
    void followsTheChangeModeAndSources()
    {
        Fixture f;
        f.settings().setWallpaperChangeMode(WallpaperChangeMode::manual);
        f.start(WallpaperChangeFrequency::every30Minutes);
        f.advance(30min);
        QCOMPARE(f.changes(), 0);

        f.settings().setWallpaperChangeMode(WallpaperChangeMode::random);
        QVERIFY(f.timer->isRunning());
        f.advance(30min);
        QCOMPARE(f.changes(), 1);

        f.settings().setWallpaperSources({});
        QVERIFY(!f.timer->isRunning());
        f.advance(2h);
        QCOMPARE(f.changes(), 1);

        // Overdue when the source comes back: one change at once.
        f.settings().setWallpaperSources({WallpaperSource::online});
        f.advance(0ms);
        QCOMPARE(f.changes(), 2);
        QVERIFY(f.program.notifier.messages.isEmpty());
    }

    void aFailedChangeIsTriedAgainSoon_data()
    {
        QTest::addColumn<WallpaperChangeFrequency>("frequency");
        QTest::addColumn<QList<int>>("attempts"); // minutes after the start, all failing
        QTest::addColumn<int>("nextTry");         // minutes after the start
        QTest::newRow("daily") << WallpaperChangeFrequency::daily << QList<int>{0, 2, 6, 14, 30, 62, 126} << 254;
        QTest::newRow("every 30 minutes: the wait stops growing at the interval")
            << WallpaperChangeFrequency::every30Minutes << QList<int>{0, 2, 6, 14, 30, 60, 90} << 120;
    }
    // Overdue at start while the screen takes no picture (as before the session is
    // up): tried again after a few minutes, then after twice as long each time; the
    // last change stays the one that set a wallpaper. The first change that works
    // starts the interval.
    void aFailedChangeIsTriedAgainSoon()
    {
        QFETCH(WallpaperChangeFrequency, frequency);
        QFETCH(QList<int>, attempts);
        QFETCH(int, nextTry);
        Fixture f;
        const QDateTime lastSet = f.now().addDays(-3);
        f.program.rig.defaults.setValue(WallpaperChangeTimer::LastChangeDateKey, lastSet);
        f.refuseToShow(true);
        f.start(frequency);
        int elapsed = 0;
        for (int i = 0; i < attempts.size(); ++i) {
            const int wait = attempts.at(i) - elapsed;
            if (wait > 0) {
                f.advance(std::chrono::minutes(wait) - 1ms);
                QCOMPARE(f.changes(), i);
                f.advance(1ms);
            }
            QCOMPARE(f.changes(), i + 1);
            elapsed = attempts.at(i);
        }
        QCOMPARE(f.storedDate().toDateTime(), lastSet);
        // No window shows: the failure is told on the desktop.
        QVERIFY(!f.program.rig.notifier.bodies().isEmpty());

        // The next try works; the interval counts from it.
        f.refuseToShow(false);
        f.advance(std::chrono::minutes(nextTry - elapsed));
        QCOMPARE(f.changes(), attempts.size() + 1);
        QCOMPARE(f.storedDate().toDateTime(), f.now());
        const auto span = *WallpaperChangeTimer::interval(frequency);
        f.advance(span - 1ms);
        QCOMPARE(f.changes(), attempts.size() + 1);
        f.advance(1ms);
        QCOMPARE(f.changes(), attempts.size() + 2);
    }

    void theOverdueChangeAtStartWaitsForTheCatalogue_data()
    {
        QTest::addColumn<bool>("networkUp");     // at start
        QTest::addColumn<int>("networkAfter");   // seconds after the start; 0: never
        QTest::addColumn<int>("expectedChange"); // seconds after the start
        QTest::newRow("network up at start") << true << 0 << 0;
        QTest::newRow("network up 20 s later") << false << 20 << 20;
        QTest::newRow("no network: after the longest wait")
            << false << 0 << int(WallpaperChangeTimer::StartupWait.count() / 1000);
    }
    // Started at log-in with a change overdue and no results shown yet.
    void theOverdueChangeAtStartWaitsForTheCatalogue()
    {
        QFETCH(bool, networkUp);
        QFETCH(int, networkAfter);
        QFETCH(int, expectedChange);
        Fixture f(false);
        f.program.rig.defaults.setValue(WallpaperChangeTimer::LastChangeDateKey, f.now().addDays(-2));
        f.setNetwork(networkUp);
        f.start(WallpaperChangeFrequency::daily);
        if (networkAfter > 0) {
            f.advance(std::chrono::seconds(networkAfter));
            QCOMPARE(f.requests(), 0);
            f.setNetwork(true);
            f.advance(0ms);
        } else if (expectedChange > 0) {
            f.advance(std::chrono::seconds(expectedChange) - 1ms);
            QCOMPARE(f.requests(), 0);
            f.advance(1ms);
        }
        const bool online = f.program.app().catalogue().isNetworkAvailable();
        // Without a network the change finds no picture, and is tried again later.
        QCOMPARE(f.requests(), 1);
        QCOMPARE(f.changes(), online ? 1 : 0);
        if (online)
            QCOMPARE(f.storedDate().toDateTime(), f.now());
    }

    void clockSetWhileRunning_data()
    {
        QTest::addColumn<int>("shift");          // minutes, at 30 minutes after the start
        QTest::addColumn<int>("expectedChange"); // minutes after the start (real time)
        QTest::newRow("set back 10 minutes") << -10 << 60;
        QTest::newRow("set back 3 days") << -3 * 24 * 60 << 60;
        QTest::newRow("set forward 2 hours: at the next look") << 120 << 40;
    }
    // Hourly: the clock set back while the program runs does not hold the change
    // back; set forward, the change falls due.
    void clockSetWhileRunning()
    {
        QFETCH(int, shift);
        QFETCH(int, expectedChange);
        Fixture f;
        f.start(WallpaperChangeFrequency::hourly);
        f.advance(30min);
        f.program.scheduler.moveWallClock(std::chrono::minutes(shift));
        f.advance(std::chrono::minutes(expectedChange - 30) - 1ms);
        QCOMPARE(f.changes(), 0);
        f.advance(1ms);
        QCOMPARE(f.changes(), 1);
        QCOMPARE(f.storedDate().toDateTime(), f.now());
        f.advance(59min);
        QCOMPARE(f.changes(), 1);
        f.advance(1min);
        QCOMPARE(f.changes(), 2);
    }
};

MURALIS_TEST_MAIN(TestWallpaperChangeTimer)

} // namespace tst_wallpaperchangetimer

#include "tst_wallpaperchangetimer.moc"
