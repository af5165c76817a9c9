#include "engine/DisplayManager.h"
#include "engine/VideoWallpaperMemory.h"
#include "platform/fake/FakeDisplays.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeWindowList.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/VideoRig.h"

namespace tst_videowallpapercontrols {

using namespace muralis;
using Status = WallpaperPlayer::Status;

namespace {

constexpr quint32 kLeft = 11;
constexpr quint32 kRight = 22;
constexpr quint32 kThird = 33;

// A video playing on two screens, with the state notices counted.
struct Fixture {
    Fixture()
    {
        displays.setScreens({FakeDisplays::screen(kLeft, QStringLiteral("Left"), {0, 0, 1920, 1080}),
                             FakeDisplays::screen(kRight, QStringLiteral("Right"), {1920, 0, 1280, 1024})});
        video.volume = 30.0;
        QObject::connect(video.manager.get(), &VideoWallpaperManager::stateChanged, [this] { ++stateNotices; });
        scheduler.runPending();
        QVERIFY(file.open());
        file.write("video");
        file.close();
    }
    void play()
    {
        video.backend.initialStatus = Status::ready;
        video.manager->startVideoWallpaper(file.fileName(), DisplayTarget::all(), [](bool, std::optional<QString>) {});
        scheduler.runPending();
        QCOMPARE(video.manager->wallpaperWindows().size(), 2);
        stateNotices = 0;
    }
    // The window monitor says the display is covered (`kPause`) or free (`kResume`).
    void display(bool covered, quint32 id)
    {
        if (covered)
            emit video.monitor.displayCovered(id);
        else
            emit video.monitor.displayFree(id);
    }
    FakeWallpaperPlayer* player(quint32 id) const
    {
        return static_cast<FakeWallpaperPlayer*>(video.manager->displayPlayerMap().value(id));
    }

    FakeDisplays displays;
    FakeScheduler scheduler;
    DisplayManager displayManager{displays, scheduler};
    int stateNotices = 0; // before the manager, which still announces as it goes
    test::VideoRig video{displayManager, scheduler};
    QTemporaryFile file;
};

constexpr bool kPause = true;
constexpr bool kResume = false;

} // namespace

class TestVideoWallpaperControls : public QObject {
    Q_OBJECT

private slots:
    // Each command takes effect in a later turn and posts one notice, playing or not.
    void commandsRunLaterAndAnnounce()
    {
        Fixture f;
        f.video.manager->pauseVideoWallpaper();
        f.video.manager->muteVideoWallpaper();
        f.scheduler.runPending();
        QCOMPARE(f.stateNotices, 2);
        QVERIFY(f.video.manager->isMuted());

        f.play();
        f.video.manager->pauseVideoWallpaper();
        QVERIFY(f.video.manager->isPlaying()); // still the old state
        f.scheduler.runPending();
        QVERIFY(!f.video.manager->isPlaying());
        QVERIFY(!f.player(kLeft)->playing && !f.player(kRight)->playing);
        f.video.manager->resumeVideoWallpaper();
        f.scheduler.runPending();
        QVERIFY(f.video.manager->isPlaying());
        QVERIFY(f.player(kLeft)->playing && f.player(kRight)->playing);
        QCOMPARE(f.stateNotices, 2);
    }

    void muteAndUnmuteUseTheVolumeSetting()
    {
        Fixture f;
        f.play();
        QCOMPARE(f.player(kLeft)->volume(), 0.3f);
        f.video.manager->muteVideoWallpaper();
        f.scheduler.runPending();
        QCOMPARE(f.player(kLeft)->volume(), 0.0f);
        f.video.volume = 80.0;
        f.video.manager->unmuteVideoWallpaper();
        f.scheduler.runPending();
        QVERIFY(!f.video.manager->isMuted());
        QCOMPARE(f.player(kRight)->volume(), 0.8f);
        // A new start is not muted.
        f.video.manager->muteVideoWallpaper();
        f.scheduler.runPending();
        f.play();
        QVERIFY(!f.video.manager->isMuted());
    }

    // The monitor pauses displays one by one; only the last one makes the video count as paused.
    void perDisplayPauseAndResume()
    {
        Fixture f;
        f.play();
        f.display(kPause, kLeft);
        QVERIFY(f.video.manager->isPlaying());
        QCOMPARE(f.stateNotices, 0);
        f.display(kPause, kLeft); // a duplicate changes nothing
        f.display(kPause, kRight);
        QVERIFY(!f.video.manager->isPlaying());
        QCOMPARE(f.stateNotices, 1);
        f.display(kResume, kRight);
        QVERIFY(f.video.manager->isPlaying());
        QVERIFY(f.player(kRight)->playing && !f.player(kLeft)->playing);
        QCOMPARE(f.video.manager->pausedDisplays(), QSet<quint32>{kLeft});

        // The user's resume leaves the covered display paused.
        f.video.manager->resumeVideoWallpaper();
        f.scheduler.runPending();
        QVERIFY(!f.player(kLeft)->playing);

        // A display without a player is ignored.
        f.display(kResume, 99);
        QVERIFY(!f.player(kLeft)->playing);
    }

    // A display without a player is worth a warning only while a video plays: a
    // video replaced by a still picture stops the monitor, whose resumes then find
    // no player, as expected.
    void missingPlayerWarnsOnlyWhileAVideoPlays()
    {
        const QString warning = QStringLiteral("No video player on display");
        Fixture f;
        f.play();
        test::LogCapture log;
        f.display(kPause, kLeft);
        f.display(kPause, 99);
        QCOMPARE(log.count(warning), 1);
        QCOMPARE(log.lines(warning).first().type, QtWarningMsg);

        f.video.manager->stopVideoWallpaper();
        f.scheduler.runPending();
        QVERIFY(f.video.manager->displayPlayerMap().isEmpty());
        f.display(kResume, kLeft);
        f.display(kPause, kRight);
        QCOMPARE(log.count(warning), 1);
    }

    // The user's pause holds: a display freed by the monitor waits for the user's resume.
    void userPauseOutlastsTheMonitor()
    {
        Fixture f;
        f.play();
        f.display(kPause, kLeft);
        f.video.manager->pauseVideoWallpaper();
        f.scheduler.runPending();
        f.display(kResume, kLeft);
        QVERIFY(!f.video.manager->isPlaying());
        QVERIFY(!f.player(kLeft)->playing && !f.player(kRight)->playing);
        QVERIFY(f.video.manager->pausedDisplays().isEmpty());

        // Turning intelligent control off does not start it either.
        f.display(kPause, kRight);
        f.video.manager->intelligentControlChanged();
        QVERIFY(!f.player(kRight)->playing);

        f.video.manager->resumeVideoWallpaper();
        f.scheduler.runPending();
        QVERIFY(f.video.manager->isPlaying());
        QVERIFY(f.player(kLeft)->playing && f.player(kRight)->playing);
    }

    void intelligentControlOffResumesCoveredDisplays()
    {
        Fixture f;
        f.video.intelligentControl = true;
        f.play();
        QVERIFY(f.video.monitor.isMonitoring());
        f.display(kPause, kLeft);
        f.video.intelligentControl = false;
        f.video.manager->intelligentControlChanged();
        QVERIFY(!f.video.monitor.isMonitoring());
        QVERIFY(f.player(kLeft)->playing);
        QVERIFY(f.video.manager->pausedDisplays().isEmpty());
        // On again while a video plays: the monitor starts.
        f.video.intelligentControl = true;
        f.video.manager->intelligentControlChanged();
        QVERIFY(f.video.monitor.isMonitoring());
    }

    // Screens that change keep the video: the displays that stay play on with their
    // own windows and players, an added one gets the video as it plays now (paused by
    // the person, muted), one that went away ends its window only.
    void screensThatStayKeepTheirVideo()
    {
        Fixture f;
        f.video.manager->observeScreenConfiguration();
        f.video.manager->observeScreenConfiguration();
        f.scheduler.runPending();
        f.play();
        f.video.manager->muteVideoWallpaper();
        f.scheduler.runPending();
        FakeWallpaperPlayer* left = f.player(kLeft);
        FakeWallpaperPlayer* right = f.player(kRight);
        const int leftPlays = left->playCount;

        f.displays.setScreens(f.displays.screens()
                              << FakeDisplays::screen(kThird, QStringLiteral("Third"), {3200, 0, 1920, 1080}));
        f.scheduler.runPending();
        QCOMPARE(f.video.manager->wallpaperWindows().size(), 3);
        QCOMPARE(f.player(kLeft), left);
        QCOMPARE(f.player(kRight), right);
        QVERIFY(left->playing && right->playing);
        QCOMPARE(left->playCount, leftPlays); // never stopped or started again
        QVERIFY(!f.video.backend.windows.at(0)->closed && !f.video.backend.windows.at(1)->closed);
        QCOMPARE(f.video.backend.windows.at(2)->screen.number, kThird);
        QVERIFY(f.player(kThird)->playing);
        QCOMPARE(f.player(kThird)->volume(), 0.0f);
        QVERIFY(f.video.manager->isMuted() && f.video.manager->isPlaying());

        // The right display goes, while the window monitor held it paused.
        f.display(kPause, kRight);
        f.displays.setScreens({FakeDisplays::screen(kLeft, QStringLiteral("Left"), {0, 0, 1920, 1080}),
                               FakeDisplays::screen(kThird, QStringLiteral("Third"), {3200, 0, 1920, 1080})});
        f.scheduler.runPending();
        QCOMPARE(f.video.manager->wallpaperWindows().size(), 2);
        QVERIFY(f.video.backend.windows.at(1)->closed);
        QVERIFY(right == f.video.backend.player(1) && right->released);
        QVERIFY(!f.video.manager->displayPlayerMap().contains(kRight));
        QVERIFY(f.video.manager->pausedDisplays().isEmpty());
        QVERIFY(left->playing && f.player(kThird)->playing);
        QVERIFY(!f.video.backend.windows.at(0)->closed && !f.video.backend.windows.at(2)->closed);
        QCOMPARE(f.video.backend.windows.size(), 3);

        // Paused by the person: a display that comes back waits paused too.
        f.video.manager->pauseVideoWallpaper();
        f.scheduler.runPending();
        f.displays.setScreens(f.displays.screens()
                              << FakeDisplays::screen(kRight, QStringLiteral("Right"), {3840, 0, 1280, 1024}));
        f.scheduler.runPending();
        QVERIFY(f.player(kRight) && !f.player(kRight)->playing);
        QVERIFY(!f.video.manager->isPlaying());
        f.video.manager->resumeVideoWallpaper();
        f.scheduler.runPending();
        QVERIFY(f.player(kLeft)->playing && f.player(kRight)->playing && f.player(kThird)->playing);

        // Whatever the screens did, the video is remembered as the person left it.
        const auto remembered = f.video.manager->rememberedVideoWallpaper();
        QVERIFY(remembered && !remembered->display && remembered->muted && !remembered->paused);
    }

    // A window placed at coordinates is made again where its screen moved or changed
    // size, with the same player; one that its output carries along stays unless the
    // size changed.
    void changedScreenGetsAWindowThatFits_data()
    {
        QTest::addColumn<bool>("followsPosition");
        QTest::addColumn<QRect>("rightNow");
        QTest::addColumn<bool>("madeAgain");
        const QRect moved(0, 1080, 1280, 1024);
        const QRect resized(1920, 0, 1920, 1080);
        QTest::newRow("moved, placed window") << false << moved << true;
        QTest::newRow("moved, window on its output") << true << moved << false;
        QTest::newRow("resized, window on its output") << true << resized << true;
        QTest::newRow("unchanged") << false << QRect(1920, 0, 1280, 1024) << false;
    }
    void changedScreenGetsAWindowThatFits()
    {
        QFETCH(bool, followsPosition);
        QFETCH(QRect, rightNow);
        QFETCH(bool, madeAgain);
        Fixture f;
        f.video.backend.windowsFollowPosition = followsPosition;
        f.video.manager->observeScreenConfiguration();
        f.play();
        FakeWallpaperPlayer* right = f.player(kRight);
        f.displays.setScreens({FakeDisplays::screen(kLeft, QStringLiteral("Left"), {0, 0, 1920, 1080}),
                               FakeDisplays::screen(kRight, QStringLiteral("Right"), rightNow)});
        f.scheduler.runPending();
        QCOMPARE(f.video.backend.windows.size(), madeAgain ? 3 : 2);
        QCOMPARE(f.video.backend.windows.at(1)->closed, madeAgain);
        if (madeAgain) {
            QCOMPARE(f.video.backend.windows.at(2)->screen.geometry, rightNow);
            QCOMPARE(f.video.backend.windows.at(2)->player, right);
        }
        QCOMPARE(f.player(kRight), right);
        QVERIFY(right->playing && !right->released);
        QCOMPARE(f.video.manager->wallpaperWindows().size(), 2);
        QVERIFY(!f.video.backend.windows.at(0)->closed);
    }

    // A video for one display ends, is forgotten and is announced when that display
    // goes; other displays coming and going leave it alone.
    void oneDisplaysVideoEndsWithItsDisplay()
    {
        Fixture f;
        f.video.manager->observeScreenConfiguration();
        f.video.backend.initialStatus = Status::ready;
        f.scheduler.runPending();
        QList<QStringList> gone;
        QObject::connect(f.video.manager.get(), &VideoWallpaperManager::playingDisplayWentAway,
                         [&](const QString& file, const QString& display) {
                             gone.append({file, display});
                         });
        const DisplayTarget right = f.displayManager.allTargets().at(2);
        QCOMPARE(right.display().id, kRight);
        f.video.manager->startVideoWallpaper(f.file.fileName(), right, [](bool, std::optional<QString>) {});
        f.scheduler.runPending();
        QCOMPARE(f.video.manager->wallpaperWindows().size(), 1);

        f.displays.setScreens({FakeDisplays::screen(kRight, QStringLiteral("Right"), {1920, 0, 1280, 1024}),
                               FakeDisplays::screen(kThird, QStringLiteral("Third"), {})});
        f.scheduler.runPending();
        QCOMPARE(f.video.manager->wallpaperWindows().size(), 1);
        QCOMPARE(f.video.backend.windows.size(), 1);
        QVERIFY(gone.isEmpty());

        f.displays.setScreens({FakeDisplays::screen(kLeft, QStringLiteral("Left"), {0, 0, 1920, 1080})});
        f.scheduler.runPending();
        QVERIFY(f.video.manager->wallpaperWindows().isEmpty());
        QVERIFY(f.video.backend.windows.at(0)->closed);
        QVERIFY(!f.video.manager->isPlaying());
        QCOMPARE(f.video.manager->rememberedVideoWallpaper(), std::nullopt);
        QCOMPARE(gone, (QList<QStringList>{{f.file.fileName(), QStringLiteral("Right")}}));
        // It does not come back with its display.
        f.displays.setScreens({FakeDisplays::screen(kRight, QStringLiteral("Right"), {1920, 0, 1280, 1024})});
        f.scheduler.runPending();
        QVERIFY(f.video.manager->wallpaperWindows().isEmpty());
    }

    // With every screen gone (a laptop's lid closed), the video for every display shows
    // nowhere but is not forgotten: it comes back with the screens. A display the
    // window monitor still finds covered gets it paused.
    void everyScreenGoneAndBack()
    {
        Fixture f;
        f.video.intelligentControl = true;
        f.video.manager->observeScreenConfiguration();
        f.play();
        QVERIFY(f.video.monitor.isMonitoring());
        f.video.windowList.list = {FakeWindowList::window({1920, 0, 1280, 1024}, WindowList::Kind::normal, true)};
        f.scheduler.advance(WindowMonitorManager::MonitoringInterval);
        QCOMPARE(f.video.manager->pausedDisplays(), QSet<quint32>{kRight});
        const QList<Displays::Screen> screens = f.displays.screens();

        f.displays.setScreens({});
        f.scheduler.runPending();
        QVERIFY(f.video.manager->wallpaperWindows().isEmpty());
        QVERIFY(!f.video.manager->isPlaying());
        QVERIFY(f.video.manager->rememberedVideoWallpaper());

        f.displays.setScreens(screens);
        f.scheduler.runPending();
        QCOMPARE(f.video.manager->wallpaperWindows().size(), 2);
        QVERIFY(f.player(kLeft)->playing);
        QVERIFY(!f.player(kRight)->playing);
        QVERIFY(f.video.manager->isPlaying());
        f.video.windowList.list.clear();
        f.scheduler.advance(WindowMonitorManager::MonitoringInterval);
        QVERIFY(f.player(kRight)->playing);
        QVERIFY(f.video.manager->pausedDisplays().isEmpty());
    }

    // What plays is remembered with the user's own pause and mute (not the window
    // monitor's or energy saving's); a failed start changes nothing; the user's stop
    // forgets it.
    void theUsersVideoIsRemembered()
    {
        Fixture f;
        using Memory = std::optional<RememberedVideoWallpaper>;
        const QString path = f.file.fileName();
        f.play();
        QCOMPARE(f.video.manager->rememberedVideoWallpaper(), Memory({std::nullopt, path, false, false}));

        f.video.manager->pauseVideoWallpaper();
        f.video.manager->muteVideoWallpaper();
        f.scheduler.runPending();
        QCOMPARE(f.video.manager->rememberedVideoWallpaper(), Memory({std::nullopt, path, true, true}));
        f.video.manager->resumeVideoWallpaper();
        f.display(kPause, kLeft);
        f.display(kPause, kRight);
        f.video.manager->setPausedForPower(true);
        f.scheduler.runPending();
        QCOMPARE(f.video.manager->rememberedVideoWallpaper(), Memory({std::nullopt, path, false, true}));
        f.video.manager->setPausedForPower(false);
        f.video.manager->unmuteVideoWallpaper();
        f.scheduler.runPending();
        QCOMPARE(f.video.manager->rememberedVideoWallpaper(), Memory({std::nullopt, path, false, false}));

        // One display: its number is remembered.
        const DisplayTarget right = f.displayManager.allTargets().at(2);
        QCOMPARE(right.display().id, kRight);
        f.video.manager->startVideoWallpaper(path, right, [](bool, std::optional<QString>) {});
        f.scheduler.runPending();
        QCOMPARE(f.video.manager->rememberedVideoWallpaper(), Memory({kRight, path, false, false}));

        f.video.manager->startVideoWallpaper(QStringLiteral("/nonexistent/clip.mp4"), DisplayTarget::all(),
                                             [](bool, std::optional<QString>) {});
        f.video.backend.initialStatus = Status::failed;
        f.video.manager->startVideoWallpaper(path, DisplayTarget::all(), [](bool, std::optional<QString>) {});
        f.scheduler.runPending();
        QVERIFY(f.video.manager->wallpaperWindows().isEmpty());
        QCOMPARE(f.video.manager->rememberedVideoWallpaper(), Memory({kRight, path, false, false}));

        f.video.manager->stopVideoWallpaper();
        f.scheduler.runPending();
        QCOMPARE(f.video.manager->rememberedVideoWallpaper(), std::nullopt);
        QVERIFY(!f.video.preferences.contains(VideoWallpaperMemory::PreferenceKey));
    }

    // The entry reads back as written, and anything else in its place reads as nothing.
    void rememberedEntryReadsBack_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("readable");
        const RememberedVideoWallpaper video{4242, QStringLiteral("/home/me/Videos/sea dawn.mp4"), true, false};
        QTest::newRow("as written") << QVariant(VideoWallpaperMemory::encode(video)) << true;
        QTest::newRow("not JSON") << QVariant(QStringLiteral("{\"all\":")) << false;
        QTest::newRow("no file") << QVariant(QStringLiteral("{\"all\":{\"paused\":true}}")) << false;
        QTest::newRow("not a display number") << QVariant(QStringLiteral("{\"left\":{\"file\":\"/a.mp4\"}}")) << false;
        QTest::newRow("another type") << QVariant(qint64(7)) << false;
    }
    void rememberedEntryReadsBack()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, readable);
        FakeUserDefaults defaults;
        defaults.setValue(VideoWallpaperMemory::PreferenceKey, stored);
        const VideoWallpaperMemory memory(defaults);
        QCOMPARE(memory.remembered().has_value(), readable);
        if (readable)
            QCOMPARE(VideoWallpaperMemory::encode(*memory.remembered()), stored.toString());
    }
};

MURALIS_TEST_MAIN(TestVideoWallpaperControls)

} // namespace tst_videowallpapercontrols

#include "tst_videowallpapercontrols.moc"
