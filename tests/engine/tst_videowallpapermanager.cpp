/*
 * Tests the video wallpaper manager against fake screens, a fake scheduler and a video rig whose
 * backend hands out fake players and windows. Each test builds its own Fixture, starts a video
 * through the manager, then moves each fake player to ready or failed and runs the scheduler so
 * the manager's queued work happens. It then checks the completion results, the count of state
 * notices, the windows, the per-screen maps and the log lines. Time passes only when the fake
 * scheduler is advanced, so load time-outs and retry delays are stepped through explicitly.
 * Players are indexed in the order the backend created them, so a second start's players follow
 * the first start's.
 */
#include "engine/DisplayManager.h"
#include "platform/fake/FakeDisplays.h"
#include "platform/fake/FakeScheduler.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/VideoRig.h"

#include <QSignalSpy>

namespace tst_videowallpapermanager {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;
using Status = WallpaperPlayer::Status;

namespace {

// Screen numbers; tests match them against map keys and against the screen number each window
// record was made for.
constexpr quint32 kLeft = 11;
constexpr quint32 kRight = 22;

// The arguments of one completion callback, appended in the order the manager called it.
struct Result {
    bool success;
    std::optional<QString> message;
};

// Two screens, fakes everywhere, and a record of completions and state notices.
struct Fixture {
    Fixture()
    {
        // The second screen is offset vertically and sized differently, so a geometry check can
        // tell it from the first.
        displays.setScreens({FakeDisplays::screen(kLeft, QStringLiteral("Left"), {0, 0, 1920, 1080}),
                             FakeDisplays::screen(kRight, QStringLiteral("Right"), {1920, 200, 1280, 1024})});
        video.intelligentControl = true;
        // Connected before anything runs, so every stateChanged from the manager is counted from
        // here on.
        QObject::connect(video.manager.get(), &VideoWallpaperManager::stateChanged, [this] { ++stateNotices; });
        // Runs the work scheduled by setting the screens, so each test begins from a settled
        // display manager.
        scheduler.runPending();
        QVERIFY(file.open());
        // The file must exist and hold some bytes; the missing-file test derives a nonexistent
        // path from its name.
        file.write("video");
        file.close();
    }

    // Starts on `target` and lets the scheduled work run; the players are then loading.
    void start(const DisplayTarget& target = DisplayTarget::all(), QString path = {})
    {
        // An empty path means the fixture's temporary file; the callback records every completion
        // in results.
        video.manager->startVideoWallpaper(path.isEmpty() ? file.fileName() : path, target,
                                           [this](bool ok, std::optional<QString> message) {
                                               results.append({ok, std::move(message)});
                                           });
        // The manager's per-screen work is scheduled rather than done in the call; after this run
        // one fake player exists per targeted screen.
        scheduler.runPending();
    }
    void settle(FakeWallpaperPlayer* player, Status status)
    {
        // The manager reacts to the status change through scheduled work, so the run that follows
        // is what makes a window appear or a failure count.
        player->setStatus(status);
        scheduler.runPending();
    }
    // Plays on both screens and forgets the notices and results so far.
    void playOnBothScreens()
    {
        start();
        // Taking the last two players means only this start's players are settled, even when
        // earlier starts left players before them.
        settle(video.backend.player(video.backend.players.size() - 2), Status::ready);
        settle(video.backend.player(video.backend.players.size() - 1), Status::ready);
        QCOMPARE(video.manager->wallpaperWindows().size(), 2);
        results.clear();
        stateNotices = 0;
    }
    // Looks up the display manager's info for a screen number; an unknown number yields a
    // default-constructed DisplayInfo.
    DisplayInfo display(quint32 id)
    {
        for (const DisplayInfo& d : displayManager.availableDisplays())
            if (d.id == id)
                return d;
        return {};
    }

    FakeDisplays displays;
    FakeScheduler scheduler;
    // Built from the fakes above it, so they must be declared, and therefore constructed, first.
    DisplayManager displayManager{displays, scheduler};
    // Declared before the manager, which still answers and announces as it goes.
    QList<Result> results;
    int stateNotices = 0;
    // Takes the display manager and scheduler, so it is declared after them; tests reach the
    // manager, backend, monitor, preferences and settings through it.
    test::VideoRig video{displayManager, scheduler};
    QTemporaryFile file;
};

} // namespace

// Every slot builds its own Fixture, so no players, windows or notices carry over between tests.
class TestVideoWallpaperManager : public QObject {
    Q_OBJECT

private slots:
    void bothScreensPlay()
    {
        Fixture f;
        f.start();
        // One player per screen exists as soon as the start's scheduled work has run, before any
        // has loaded.
        QCOMPARE(f.video.backend.players.size(), 2);
        QVERIFY(f.video.manager->wallpaperWindows().isEmpty()); // still loading
        QVERIFY(!f.video.manager->isPlaying());

        // A window appears for a screen only once that screen's player is ready, and a single
        // ready screen already counts as playing.
        f.settle(f.video.backend.player(0), Status::ready);
        QCOMPARE(f.video.manager->wallpaperWindows().size(), 1);
        QVERIFY(f.video.manager->isPlaying());
        QVERIFY(f.results.isEmpty()); // the other screen has not reported yet

        // Created just before the last settle, so it counts only the lines written by the
        // completion.
        const LogCapture log;
        f.settle(f.video.backend.player(1), Status::ready);
        QCOMPARE(log.count(QtInfoMsg, "muralis.engine.video", QStringLiteral("set on 2 of 2 screen(s)")), 1);
        QCOMPARE(f.results.size(), 1);
        QVERIFY(f.results.at(0).success);
        QCOMPARE(f.stateNotices, 3); // the stop that every start runs first, then one per window
        QCOMPARE(f.video.manager->players().size(), 2);
        QVERIFY(f.video.backend.player(0)->playing && f.video.backend.player(1)->playing);
        QCOMPARE(f.video.backend.windows.at(0)->screen.number, kLeft);
        QCOMPARE(f.video.backend.windows.at(1)->screen.number, kRight);
        QCOMPARE(f.video.backend.windows.at(1)->screen.geometry, QRect(1920, 200, 1280, 1024));
        QCOMPARE(f.video.manager->displayPlayerMap().keys(), (QList<quint32>{kLeft, kRight}));
        QCOMPARE(f.video.manager->displayWindowMap().size(), 2);
        QVERIFY(f.video.monitor.isMonitoring());

        f.scheduler.advance(20s); // the time-outs find both screens handled
        QCOMPARE(f.results.size(), 1);
        QCOMPARE(f.video.manager->wallpaperWindows().size(), 2);
    }

    // A screen added while the video plays that it could not come to at once (its
    // output not known yet) gets it a moment later; one that never can is given up
    // after a few tries, with a warning.
    void addedScreenIsTriedAgain()
    {
        Fixture f;
        // Turns on the manager's following of screen changes, so the screens added below are acted
        // on while the video plays.
        f.video.manager->observeScreenConfiguration();
        f.playOnBothScreens();
        constexpr quint32 kThird = 33;
        constexpr quint32 kFourth = 44;
        // New players start ready, so only the window errors decide what happens on the added
        // screens.
        f.video.backend.initialStatus = Status::ready;
        // The backend fails window creation on a screen listed here, giving this text as the
        // reason.
        f.video.backend.windowErrors.insert(kThird, QStringLiteral("not known yet"));
        f.video.backend.windowErrors.insert(kFourth, QStringLiteral("never"));
        QList<Displays::Screen> screens = f.displays.screens();
        screens << FakeDisplays::screen(kThird, QStringLiteral("Third"), {3200, 0, 800, 600})
                << FakeDisplays::screen(kFourth, QStringLiteral("Fourth"), {4000, 0, 800, 600});
        f.displays.setScreens(screens);
        f.scheduler.runPending();
        // Still two: both added screens' windows failed on the first try.
        QCOMPARE(f.video.manager->wallpaperWindows().size(), 2);

        // Lets the next retry on the third screen succeed while the fourth keeps failing.
        f.video.backend.windowErrors.remove(kThird);
        const LogCapture log;
        f.scheduler.advance(VideoWallpaperManager::ExtensionRetryDelay);
        QVERIFY(f.video.manager->displayWindowMap().contains(kThird));
        QVERIFY(!f.video.manager->displayWindowMap().contains(kFourth));
        // One delay more than the retry limit, to show no try happens past it.
        for (int i = 0; i < VideoWallpaperManager::ExtensionRetries + 1; ++i)
            f.scheduler.advance(VideoWallpaperManager::ExtensionRetryDelay);
        // Counts window records created for a screen, failed ones included, so it counts tries.
        const auto triedOn = [&](quint32 display) {
            return std::count_if(f.video.backend.windows.cbegin(), f.video.backend.windows.cend(),
                                 [&](const auto& window) { return window->screen.number == display; });
        };
        // The first try plus each retry; for example a limit of 3 gives 4 records.
        QCOMPARE(triedOn(kFourth), 1 + VideoWallpaperManager::ExtensionRetries);
        // The failed first try, then the retry that worked.
        QCOMPARE(triedOn(kThird), 2);
        QCOMPARE(log.count(QtWarningMsg, "muralis.engine.video", QStringLiteral("could not come to the added screen")),
                 1);
        QVERIFY(f.video.manager->isPlaying());
    }

    void oneScreenFails()
    {
        Fixture f;
        f.start();
        // Set before the failure, so the manager has a reason to log for this screen.
        f.video.backend.player(1)->error = QStringLiteral("bad data");
        const LogCapture log;
        f.settle(f.video.backend.player(1), Status::failed);
        f.settle(f.video.backend.player(0), Status::ready);
        QCOMPARE(log.count(QtInfoMsg, "muralis.engine.video", QStringLiteral("set on 1 of 2 screen(s)")), 1);
        QCOMPARE(log.count(QtWarningMsg, "muralis.engine.video", QStringLiteral("failed on screen 2")), 1);
        QCOMPARE(f.results.size(), 1);
        QVERIFY(f.results.at(0).success);
        QCOMPARE(f.video.manager->wallpaperWindows().size(), 1);
        QCOMPARE(f.video.manager->displayPlayerMap().keys(), QList<quint32>{kLeft});
        // The failed screen's player is let go while the other keeps playing.
        QVERIFY(f.video.backend.player(1)->released);
        QVERIFY(f.video.monitor.isMonitoring());
    }

    void everyScreenFailsAndTheOldVideoIsGone()
    {
        Fixture f;
        f.playOnBothScreens();
        // Stopped by hand, so the final check shows the failing start did not turn monitoring back
        // on.
        f.video.monitor.stopMonitoring();
        f.start();
        // The new start closes the old windows before its players load, which is why nothing is
        // left when every screen fails.
        QVERIFY(f.video.backend.windows.at(0)->closed && f.video.backend.windows.at(1)->closed);
        // Players 2 and 3 belong to the second start.
        f.settle(f.video.backend.player(2), Status::failed);
        f.settle(f.video.backend.player(3), Status::failed);
        QCOMPARE(f.results.size(), 1);
        QVERIFY(!f.results.at(0).success);
        // Neither player had an error text set, so the message carries the manager's fallback
        // wording.
        QCOMPARE(f.results.at(0).message, QStringLiteral("Cannot load the video: Unknown error"));
        QVERIFY(f.video.manager->wallpaperWindows().isEmpty());
        QVERIFY(!f.video.manager->isPlaying());
        QVERIFY(!f.video.monitor.isMonitoring());
    }

    // A window that cannot show the video fails its screen, with its reason for the
    // user; the start succeeds only where a screen really shows it.
    void windowsThatShowNothingFailTheirScreens_data()
    {
        // Rows give the screens whose windows fail, whether the start should succeed, and how many
        // windows should remain.
        QTest::addColumn<QList<quint32>>("failing");
        QTest::addColumn<bool>("success");
        QTest::addColumn<int>("windows");
        QTest::newRow("one of two") << QList<quint32>{kRight} << true << 1;
        QTest::newRow("both") << QList<quint32>{kLeft, kRight} << false << 0;
    }
    void windowsThatShowNothingFailTheirScreens()
    {
        QFETCH(QList<quint32>, failing);
        QFETCH(bool, success);
        QFETCH(int, windows);
        Fixture f;
        for (quint32 id : failing)
            f.video.backend.windowErrors.insert(id, QStringLiteral("cannot draw here"));
        f.start();
        f.settle(f.video.backend.player(0), Status::ready);
        f.settle(f.video.backend.player(1), Status::ready);
        QCOMPARE(f.results.size(), 1);
        QCOMPARE(f.results.at(0).success, success);
        if (!success)
            QCOMPARE(f.results.at(0).message, QStringLiteral("cannot draw here"));
        // The window's reason is kept only when the whole start fails; with one screen still
        // showing, it stays empty.
        QCOMPARE(f.video.manager->lastDisplayProblem(), success ? QString() : QStringLiteral("cannot draw here"));
        QCOMPARE(f.video.manager->wallpaperWindows().size(), windows);
        for (const auto& record : std::as_const(f.video.backend.windows))
            QCOMPARE(record->closed, !record->error.isEmpty());
        QCOMPARE(f.video.manager->isPlaying(), success);
    }

    void noWayToShowAVideoFailsAtOnce()
    {
        Fixture f;
        // The backend reports that it has no way to show a video, so the start fails inside the
        // call itself.
        f.video.backend.unavailable = QStringLiteral("no way here");
        f.start();
        QCOMPARE(f.results.size(), 1);
        QVERIFY(!f.results.at(0).success);
        QCOMPARE(f.results.at(0).message, QStringLiteral("no way here"));
        QCOMPARE(f.video.manager->lastDisplayProblem(), QStringLiteral("no way here"));
        QVERIFY(f.video.backend.players.isEmpty()); // nothing decoded for nothing to show
        QVERIFY(f.video.backend.windows.isEmpty());
    }

    void missingFileFailsAtOnceAndKeepsTheVideo()
    {
        Fixture f;
        f.playOnBothScreens();
        // The path does not exist; the check happens before the stop that a start runs, so the old
        // video keeps playing.
        f.start(DisplayTarget::all(), f.file.fileName() + QStringLiteral(".gone"));
        QCOMPARE(f.results.size(), 1);
        QVERIFY(!f.results.at(0).success);
        QCOMPARE(f.results.at(0).message, QStringLiteral("The video file does not exist"));
        QCOMPARE(f.video.manager->wallpaperWindows().size(), 2);
        QCOMPARE(f.video.backend.players.size(), 2);
        QCOMPARE(f.stateNotices, 0); // no stop ran
    }

    void targetWithoutScreensStopsTheVideo()
    {
        Fixture f;
        f.playOnBothScreens();
        // Leaves a single screen with an empty geometry, so starting on all screens finds nowhere
        // to show the video.
        f.displays.setScreens({FakeDisplays::screen(kLeft, QStringLiteral("Left"), {0, 0, 0, 0})}, 0);
        f.start();
        QCOMPARE(f.results.size(), 1);
        QCOMPARE(f.results.at(0).message, QStringLiteral("No screen to show the video on"));
        QVERIFY(f.video.manager->wallpaperWindows().isEmpty());
    }

    void specificTargetReplacesEveryWindow()
    {
        Fixture f;
        f.playOnBothScreens();
        // Only the right screen is targeted, so one new player is added after the two already
        // playing.
        f.start(DisplayTarget::specific(f.display(kRight)));
        QCOMPARE(f.video.backend.players.size(), 3);
        f.settle(f.video.backend.player(2), Status::ready);
        // The old windows on both screens go away once the new screen is ready, not only the one
        // being replaced.
        QVERIFY(f.video.backend.windows.at(0)->destroyed && f.video.backend.windows.at(1)->destroyed);
        QCOMPARE(f.video.manager->displayPlayerMap().keys(), QList<quint32>{kRight});
        QCOMPARE(f.video.manager->wallpaperWindows().size(), 1);
        QCOMPARE(f.stateNotices, 2); // the stop, then the new window
    }

    void loadTimeout_data()
    {
        // A negative time means the player never turns ready.
        QTest::addColumn<int>("readyAtMs");
        QTest::addColumn<bool>("plays");
        QTest::newRow("ready at 9.9 s") << 9900 << true;
        QTest::newRow("still loading at 10 s") << -1 << false;
        QTest::newRow("ready after the time-out") << 10500 << false;
    }

    void loadTimeout()
    {
        QFETCH(int, readyAtMs);
        QFETCH(bool, plays);
        Fixture f;
        f.start(DisplayTarget::specific(f.display(kLeft)));
        // Ready before the 10 s mark: the player settles early, then time runs on past the
        // time-out.
        if (readyAtMs >= 0 && readyAtMs < 10000) {
            f.scheduler.advance(std::chrono::milliseconds(readyAtMs));
            f.settle(f.video.backend.player(0), Status::ready);
        }
        f.scheduler.advance(10s);
        // The exact value is not used here; the player turns ready just after 10 s have passed,
        // which is already too late.
        if (readyAtMs >= 10000)
            f.settle(f.video.backend.player(0), Status::ready);
        // Runs well past any time-out, so a second, late completion would show up.
        f.scheduler.advance(20s);
        QCOMPARE(f.results.size(), 1);
        QCOMPARE(f.results.at(0).success, plays);
        QCOMPARE(f.video.manager->wallpaperWindows().size(), plays ? 1 : 0);
        if (!plays)
            QCOMPARE(f.results.at(0).message, QStringLiteral("The video did not load in time"));
    }

    void stopWhileLoadingDropsTheLateResult()
    {
        Fixture f;
        f.start();
        f.settle(f.video.backend.player(0), Status::ready); // one screen plays, the other loads
        // The stop is queued, so it is run only by the scheduler below.
        f.video.manager->stopVideoWallpaper();
        QCOMPARE(f.video.manager->wallpaperWindows().size(), 1); // the stop runs in a later turn
        f.scheduler.runPending();
        QCOMPARE(f.results.size(), 1);
        // The pending start completes as failed because the stop overtook it, even though one
        // screen had already played.
        QVERIFY(!f.results.at(0).success); // overtaken: nothing plays
        QVERIFY(f.video.backend.player(1)->released);

        // The overtaken start's last player turning ready must change nothing.
        f.settle(f.video.backend.player(1), Status::ready);
        f.scheduler.advance(20s);
        QCOMPARE(f.results.size(), 1);
        QVERIFY(f.video.manager->wallpaperWindows().isEmpty());
        QVERIFY(!f.video.manager->isPlaying());
        QVERIFY(!f.video.monitor.isMonitoring());
    }

    void newStartEndsTheLoadingOne()
    {
        Fixture f;
        f.start();
        // A second start before any player settles ends the first at once with a failure.
        f.start(DisplayTarget::specific(f.display(kLeft)));
        QCOMPARE(f.results.size(), 1);
        QVERIFY(!f.results.at(0).success);
        // Readiness of a player from the ended start makes no window, which the single window
        // record below confirms.
        f.settle(f.video.backend.player(0), Status::ready); // a player of the first start
        f.settle(f.video.backend.player(2), Status::ready);
        QCOMPARE(f.results.size(), 2);
        QVERIFY(f.results.at(1).success);
        QCOMPARE(f.video.manager->wallpaperWindows().size(), 1);
        QCOMPARE(f.video.backend.windows.size(), 1);
    }

    void readyOrFailedBeforeTheWatchActsAtOnce()
    {
        Fixture f;
        // Players are created already failed, so the manager settles the start without any settle
        // call.
        f.video.backend.initialStatus = Status::failed;
        f.start(DisplayTarget::specific(f.display(kLeft)));
        QCOMPARE(f.results.size(), 1);
        QVERIFY(!f.results.at(0).success);

        f.video.backend.initialStatus = Status::ready;
        f.start(DisplayTarget::specific(f.display(kLeft)));
        QCOMPARE(f.results.size(), 2);
        QVERIFY(f.results.at(1).success);
    }

    void managerGoneWhileLoadingCompletesOnce()
    {
        Fixture f;
        f.start();
        // Destroying the manager mid-load completes the pending start once, as a failure.
        f.video.manager.reset();
        QCOMPARE(f.results.size(), 1);
        QVERIFY(!f.results.at(0).success);
        // Later time-outs must not complete it again.
        f.scheduler.advance(20s);
        QCOMPARE(f.results.size(), 1);

        Fixture g; // gone before its screens' turn came
        // The callback captures g by reference; it outlives the manager reset below.
        g.video.manager->startVideoWallpaper(g.file.fileName(), DisplayTarget::all(),
                                             [&](bool ok, std::optional<QString>) {
                                                 g.results.append(Result{ok, std::nullopt});
                                             });
        g.video.manager.reset();
        // The manager is already gone when its scheduled per-screen work would have run, and the
        // start still completes exactly once.
        g.scheduler.runPending();
        QCOMPARE(g.results.size(), 1);
        QVERIFY(!g.results.at(0).success);
    }

    void volumeComesFromTheSettings_data()
    {
        QTest::addColumn<double>("volume");
        QTest::addColumn<float>("playerVolume");
        QTest::newRow("default volume is silent") << 0.0 << 0.0f;
        // The settings value runs from 0 to 100 and the player takes 0 to 1: 50 becomes 0.5.
        QTest::newRow("half volume") << 50.0 << 0.5f;
    }

    void volumeComesFromTheSettings()
    {
        QFETCH(double, volume);
        QFETCH(float, playerVolume);
        Fixture f;
        f.video.volume = volume;
        f.playOnBothScreens();
        QCOMPARE(f.video.backend.player(0)->volume(), playerVolume);
        // A silent volume is not the same as muted.
        QVERIFY(!f.video.manager->isMuted());
    }

    void monitorStaysOffWithoutIntelligentControl()
    {
        Fixture f;
        // Overrides the fixture's default before the video starts, so monitoring is never switched
        // on.
        f.video.intelligentControl = false;
        f.playOnBothScreens();
        QVERIFY(!f.video.monitor.isMonitoring());
    }

    // The file was emptied or cut short while it played: the video stops on every
    // screen, is forgotten as a gone file is, and the program is told once to say why.
    void aFileThatRanOutStopsTheVideoAndIsForgotten()
    {
        Fixture f;
        f.playOnBothScreens();
        QVERIFY(f.video.manager->rememberedVideoWallpaper());
        // Counts the manager's announcements that the playing file ran out.
        QSignalSpy ranOut(f.video.manager.get(), &VideoWallpaperManager::playingFileRanOut);
        f.video.backend.player(0)->runOutOfFrames();
        f.video.backend.player(1)->runOutOfFrames(); // the other screen's player shares the file
        f.scheduler.runPending();
        // Both players ran out of the same file, yet only one announcement is made.
        QCOMPARE(ranOut.size(), 1);
        QCOMPARE(ranOut.at(0).at(0).toString(), f.file.fileName());
        QVERIFY(f.video.manager->wallpaperWindows().isEmpty());
        QVERIFY(!f.video.manager->isPlaying());
        QVERIFY(f.video.backend.player(0)->released && f.video.backend.player(1)->released);
        QVERIFY(!f.video.manager->rememberedVideoWallpaper());
        // Forgetting the video also removes it from the stored preferences.
        QVERIFY(!f.video.preferences.contains(VideoWallpaperMemory::PreferenceKey));

        // A player of a video that was replaced since tells nothing.
        f.playOnBothScreens();
        // Player 0 is from the first round and was released; the current video's players are 2 and
        // 3.
        f.video.backend.player(0)->runOutOfFrames();
        f.scheduler.runPending();
        QCOMPARE(ranOut.size(), 1);
        QCOMPARE(f.video.manager->wallpaperWindows().size(), 2);
    }

    void stopWithNothingPlayingStillAnnounces()
    {
        Fixture f;
        f.video.manager->stopVideoWallpaper();
        f.scheduler.runPending();
        // The stop is queued, so it announces only after the scheduler runs, and it announces even
        // with nothing playing.
        QCOMPARE(f.stateNotices, 1);
        QVERIFY(!f.video.manager->isPlaying());
    }

    void screensSharingNumberZeroShareOneMapEntry()
    {
        Fixture f;
        // Both screens report number 0, so anything keyed by screen number sees one key.
        f.displays.setScreens({FakeDisplays::screen(0, QStringLiteral("A"), {0, 0, 800, 600}),
                               FakeDisplays::screen(0, QStringLiteral("B"), {800, 0, 800, 600})});
        f.playOnBothScreens();
        QCOMPARE(f.video.manager->players().size(), 2);
        // Both players exist, but the second screen's entry replaced the first, as the next check
        // shows.
        QCOMPARE(f.video.manager->displayPlayerMap().size(), 1);
        QCOMPARE(f.video.manager->displayPlayerMap().value(0), f.video.backend.player(1));
    }
};

MURALIS_TEST_MAIN(TestVideoWallpaperManager)

} // namespace tst_videowallpapermanager

#include "tst_videowallpapermanager.moc"
