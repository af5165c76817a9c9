// The wallpaper change frequency runs the random change on the virtual clock,
// over the program's services.

#include "app/WallpaperChangeTimer.h"
#include "core/SettingsManager.h"
#include "support/TestMain.h"
#include "app/AppDelegateTestKit.h"


using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

// Each test builds a Fixture, picks a frequency, then moves the fake scheduler's clock and counts
// the wallpapers set. The Fixture's program has online sources, random mode and two loaded
// results, so each tick that the app's random change carries out sets exactly one item. The timer
// reads the frequency from the settings when it is made. Later choices go through the same
// settings while the timer exists, and the tests expect them to take effect at once. The macro
// lets QFETCH carry the frequency through a data column.
Q_DECLARE_METATYPE(muralis::WallpaperChangeFrequency)

namespace {

struct Fixture {
    Fixture()
    {
        program.settings().setWallpaperSources({WallpaperSource::online});
        program.settings().setWallpaperChangeMode(WallpaperChangeMode::random);
        // Two results give the random change something to pick from; the first change is expected
        // to set catalogue wallpaper 0.
        program.loadResults({1, 2});
    }
    // Starts the timer with the frequency already chosen.
    void start(WallpaperChangeFrequency frequency)
    {
        settings().setWallpaperChangeFrequency(frequency);
        timer = std::make_unique<WallpaperChangeTimer>(settings(), program.scheduler,
                                                       program.app().randomWallpaperChange());
    }
    SettingsManager& settings() { return program.settings(); }
    // One item set per change, so this is the number of changes so far.
    int changes() const { return int(program.itemsSet().size()); }

    FakeProgram program;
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
    // One change at the end of each interval, none before.
    void intervals()
    {
        QFETCH(WallpaperChangeFrequency, frequency);
        QFETCH(qint64, minutes);
        Fixture f;
        f.start(frequency);
        // For hourly: at 59:59.999 nothing has changed, at 60:00 one change, at 120:00 two, so the
        // timer keeps running after it fires.
        const auto span = std::chrono::minutes(minutes);
        f.program.scheduler.advance(span - 1ms);
        QCOMPARE(f.changes(), 0);
        f.program.scheduler.advance(1ms);
        QCOMPARE(f.changes(), 1);
        f.program.scheduler.advance(span);
        QCOMPARE(f.changes(), 2);
        QVERIFY(f.timer->isRunning());
    }

    void manualNeverChanges()
    {
        Fixture f;
        f.start(WallpaperChangeFrequency::manual);
        QVERIFY(!f.timer->isRunning());
        // Two days of clock time with manual: no tick, so neither a change nor a notice.
        f.program.scheduler.advance(48h);
        QCOMPARE(f.changes(), 0);
        QVERIFY(f.program.notifier.messages.isEmpty());
    }

    // Choosing a frequency in the running program: the next tick changes the
    // wallpaper; another choice starts the interval again; manual stops it.
    void aNewFrequencyRestartsTheInterval()
    {
        Fixture f;
        f.start(WallpaperChangeFrequency::manual);
        f.program.scheduler.advance(10min);
        // The interval counts from this choice at 10 min, so the first change comes at 40 min, not
        // at 30.
        f.settings().setWallpaperChangeFrequency(WallpaperChangeFrequency::every30Minutes);
        f.program.scheduler.advance(30min);
        QCOMPARE(f.changes(), 1);
        QCOMPARE(f.program.itemsSet().first(), f.program.app().catalogue().wallpapers().at(0).id);

        f.program.scheduler.advance(20min);
        // Chosen 20 min into the 30-min interval: no change at 70 min, and the hourly interval
        // ends at 120 min.
        f.settings().setWallpaperChangeFrequency(WallpaperChangeFrequency::hourly);
        f.program.scheduler.advance(59min);
        QCOMPARE(f.changes(), 1);
        f.program.scheduler.advance(1min);
        QCOMPARE(f.changes(), 2);

        // Back to manual stops the timer: a whole day passes with the count still at 2.
        f.settings().setWallpaperChangeFrequency(WallpaperChangeFrequency::manual);
        f.program.scheduler.advance(24h);
        QCOMPARE(f.changes(), 2);
    }

    // The change is the status menu's: it follows the change mode and sources.
    void followsTheChangeModeAndSources()
    {
        Fixture f;
        f.settings().setWallpaperChangeMode(WallpaperChangeMode::manual);
        f.start(WallpaperChangeFrequency::every30Minutes);
        f.program.scheduler.advance(30min);
        // The tick still fires in manual mode, but the change it runs sets nothing and posts the
        // manual-mode tip instead.
        QCOMPARE(f.changes(), 0);
        QCOMPARE(f.program.notifier.bodies(), QStringList{L(QStringLiteral("manual_mode_tip"))});

        f.settings().setWallpaperChangeMode(WallpaperChangeMode::random);
        // With no sources, the next tick again sets nothing but posts a second notice.
        f.settings().setWallpaperSources({});
        f.program.scheduler.advance(30min);
        QCOMPARE(f.changes(), 0);
        QCOMPARE(f.program.notifier.bodies().size(), 2);

        f.settings().setWallpaperSources({WallpaperSource::online});
        f.program.scheduler.advance(30min);
        QCOMPARE(f.changes(), 1);
    }
};

MURALIS_TEST_MAIN(TestWallpaperChangeTimer)
#include "tst_wallpaperchangetimer.moc"
