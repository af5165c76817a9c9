#include "core/NotificationNames.h"
#include "engine/DisplayManager.h"
#include "engine/VideoWallpaperManager.h"
#include "engine/WindowMonitorManager.h"
#include "platform/NotificationCenter.h"
#include "platform/fake/FakeDisplays.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeWindowList.h"
#include "support/FakeVideoWallpaperBackend.h"
#include "support/TestMain.h"

using namespace muralis;
using Status = WallpaperPlayer::Status;

namespace {

constexpr quint32 kLeft = 11;
constexpr quint32 kRight = 22;

// A video playing on two screens, with the state notices counted.
struct Fixture {
    Fixture()
    {
        displays.setScreens({FakeDisplays::screen(kLeft, "Left", {0, 0, 1920, 1080}),
                             FakeDisplays::screen(kRight, "Right", {1920, 0, 1280, 1024})});
        VideoWallpaperManager::Settings settings;
        settings.dynamicWallpaperVolume = [this] { return volume; };
        settings.improvedMenuBarSync = [] { return false; };
        settings.intelligentWallpaperControl = [this] { return intelligentControl; };
        manager = std::make_unique<VideoWallpaperManager>(displayManager, monitor, backend, scheduler, center,
                                                          std::move(settings));
        center.addObserver(NotificationNames::videoWallpaperStateChanged, nullptr,
                           [this](const Notification&) { ++stateNotices; });
        scheduler.runPending();
        QVERIFY(file.open());
        file.write("video");
        file.close();
    }
    void play()
    {
        backend.initialStatus = Status::readyToPlay;
        manager->startVideoWallpaper(file.fileName(), DisplayTarget::all(), [](bool, std::optional<QString>) {});
        scheduler.runPending();
        QCOMPARE(manager->wallpaperWindows().size(), 2);
        stateNotices = 0;
    }
    void display(const QString& name, quint32 id)
    {
        center.post(name, {}, {{UserInfoKeys::displayID, QVariant::fromValue(id)}});
    }
    FakeWallpaperPlayer* player(quint32 id) const
    {
        return static_cast<FakeWallpaperPlayer*>(manager->displayPlayerMap().value(id));
    }

    FakeDisplays displays;
    FakeScheduler scheduler;
    FakeWindowList windowList;
    NotificationCenter center;
    DisplayManager displayManager{displays, scheduler};
    WindowMonitorManager monitor{displays, windowList, scheduler, center};
    FakeVideoWallpaperBackend backend;
    double volume = 30.0;
    bool intelligentControl = false;
    std::unique_ptr<VideoWallpaperManager> manager;
    QTemporaryFile file;
    int stateNotices = 0;
};

const QString kPause = NotificationNames::wallpaperShouldPauseForDisplay;
const QString kResume = NotificationNames::wallpaperShouldResumeForDisplay;

} // namespace

class TestVideoWallpaperControls : public QObject {
    Q_OBJECT

private slots:
    // Each command takes effect in a later turn and posts one notice, playing or not.
    void commandsRunLaterAndAnnounce()
    {
        Fixture f;
        f.manager->pauseVideoWallpaper();
        f.manager->muteVideoWallpaper();
        f.scheduler.runPending();
        QCOMPARE(f.stateNotices, 2);
        QVERIFY(f.manager->isMuted());

        f.play();
        f.manager->pauseVideoWallpaper();
        QVERIFY(f.manager->isPlaying()); // still the old state
        f.scheduler.runPending();
        QVERIFY(!f.manager->isPlaying());
        QVERIFY(!f.player(kLeft)->playing && !f.player(kRight)->playing);
        f.manager->resumeVideoWallpaper();
        f.scheduler.runPending();
        QVERIFY(f.manager->isPlaying());
        QVERIFY(f.player(kLeft)->playing && f.player(kRight)->playing);
        QCOMPARE(f.stateNotices, 2);
    }

    void muteAndUnmuteUseTheVolumeSetting()
    {
        Fixture f;
        f.play();
        QCOMPARE(f.player(kLeft)->volume(), 0.3f);
        f.manager->muteVideoWallpaper();
        f.scheduler.runPending();
        QCOMPARE(f.player(kLeft)->volume(), 0.0f);
        f.volume = 80.0;
        f.manager->unmuteVideoWallpaper();
        f.scheduler.runPending();
        QVERIFY(!f.manager->isMuted());
        QCOMPARE(f.player(kRight)->volume(), 0.8f);
        // A new start is not muted.
        f.manager->muteVideoWallpaper();
        f.scheduler.runPending();
        f.play();
        QVERIFY(!f.manager->isMuted());
    }

    // The monitor pauses displays one by one; only the last one makes the video count as paused.
    void perDisplayPauseAndResume()
    {
        Fixture f;
        f.play();
        f.display(kPause, kLeft);
        QVERIFY(f.manager->isPlaying());
        QCOMPARE(f.stateNotices, 0);
        f.display(kPause, kLeft); // a duplicate changes nothing
        f.display(kPause, kRight);
        QVERIFY(!f.manager->isPlaying());
        QCOMPARE(f.stateNotices, 1);
        f.display(kResume, kRight);
        QVERIFY(f.manager->isPlaying());
        QVERIFY(f.player(kRight)->playing && !f.player(kLeft)->playing);
        QCOMPARE(f.manager->pausedDisplays(), QSet<quint32>{kLeft});

        // The user's resume leaves the covered display paused.
        f.manager->resumeVideoWallpaper();
        f.scheduler.runPending();
        QVERIFY(!f.player(kLeft)->playing);

        // Unusable notices are ignored.
        f.center.post(kResume, {}, {{UserInfoKeys::displayID, QStringLiteral("11")}});
        f.center.post(kResume, {}, {{UserInfoKeys::displayID, -1}});
        f.center.post(kResume, {}, {});
        f.display(kResume, 99);
        QVERIFY(!f.player(kLeft)->playing);
    }

    // The user's pause holds: a display freed by the monitor waits for the user's resume.
    void userPauseOutlastsTheMonitor()
    {
        Fixture f;
        f.play();
        f.display(kPause, kLeft);
        f.manager->pauseVideoWallpaper();
        f.scheduler.runPending();
        f.display(kResume, kLeft);
        QVERIFY(!f.manager->isPlaying());
        QVERIFY(!f.player(kLeft)->playing && !f.player(kRight)->playing);
        QVERIFY(f.manager->pausedDisplays().isEmpty());

        // Turning intelligent control off does not start it either.
        f.display(kPause, kRight);
        f.center.post(NotificationNames::intelligentWallpaperControlChanged);
        QVERIFY(!f.player(kRight)->playing);

        f.manager->resumeVideoWallpaper();
        f.scheduler.runPending();
        QVERIFY(f.manager->isPlaying());
        QVERIFY(f.player(kLeft)->playing && f.player(kRight)->playing);
    }

    void intelligentControlOffResumesCoveredDisplays()
    {
        Fixture f;
        f.intelligentControl = true;
        f.play();
        QVERIFY(f.monitor.isMonitoring());
        f.display(kPause, kLeft);
        f.intelligentControl = false;
        f.center.post(NotificationNames::intelligentWallpaperControlChanged);
        QVERIFY(!f.monitor.isMonitoring());
        QVERIFY(f.player(kLeft)->playing);
        QVERIFY(f.manager->pausedDisplays().isEmpty());
        // On again while a video plays: the monitor starts.
        f.intelligentControl = true;
        f.center.post(NotificationNames::intelligentWallpaperControlChanged);
        QVERIFY(f.monitor.isMonitoring());
    }

    void menuBarSyncMovesEveryWindow()
    {
        Fixture f;
        f.play();
        f.center.post(NotificationNames::improvedMenuBarSyncChanged, {}, {{UserInfoKeys::enabled, true}});
        QCOMPARE(f.backend.windows.at(0)->level, WallpaperWindow::Level::aboveDesktop);
        QCOMPARE(f.backend.windows.at(1)->level, WallpaperWindow::Level::aboveDesktop);
        f.center.post(NotificationNames::improvedMenuBarSyncChanged, {}, {{UserInfoKeys::enabled, QStringLiteral("no")}});
        QCOMPARE(f.backend.windows.at(0)->level, WallpaperWindow::Level::aboveDesktop);
        f.center.post(NotificationNames::improvedMenuBarSyncChanged, {}, {{UserInfoKeys::enabled, false}});
        QCOMPARE(f.backend.windows.at(1)->level, WallpaperWindow::Level::desktop);
    }

    // A display added while a video plays ends the video wallpaper.
    void screenChangeEndsTheVideo()
    {
        Fixture f;
        f.manager->observeScreenConfiguration();
        f.manager->observeScreenConfiguration();
        f.scheduler.runPending();
        f.play();
        f.manager->muteVideoWallpaper();
        f.scheduler.runPending();
        f.displays.setScreens({FakeDisplays::screen(kLeft, "Left", {0, 0, 1920, 1080})});
        f.scheduler.runPending();
        QVERIFY(f.manager->wallpaperWindows().isEmpty());
        QVERIFY(!f.manager->isPlaying());
        QVERIFY(!f.manager->isMuted());
        QVERIFY(f.backend.windows.at(0)->closed && f.backend.windows.at(1)->closed);
    }
};

MURALIS_TEST_MAIN(TestVideoWallpaperControls)
#include "tst_videowallpapercontrols.moc"
