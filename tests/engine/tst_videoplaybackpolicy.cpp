// The frame rate and energy saving settings acting on the video wallpaper, with
// every real service over fakes: the frame step the players are given, and the
// pause on battery power in aggressive mode.

#include "core/SettingsManager.h"
#include "engine/VideoPlaybackPolicy.h"
#include "engine/VideoWallpaperManager.h"
#include "engine/WindowMonitorManager.h"
#include "support/ServicesRig.h"
#include "support/TestMain.h"

#include <QTemporaryFile>

namespace tst_videoplaybackpolicy {

using namespace muralis;
using namespace muralis::test;

namespace {

struct Fixture {
    Fixture()
    {
        rig.displays.setScreens({FakeDisplays::screen(1, QStringLiteral("Left"), {0, 0, 1920, 1080}),
                                 FakeDisplays::screen(2, QStringLiteral("Right"), {1920, 0, 1280, 1024})});
        rig.videoBackend.initialStatus = WallpaperPlayer::Status::ready;
        [this] {
            QVERIFY(file.open());
            file.write("video");
            file.close();
        }();
    }
    VideoWallpaperManager& video() { return rig.app().videoWallpapers(); }
    SettingsManager& settings() { return rig.app().settings(); }
    void play()
    {
        video().startVideoWallpaper(file.fileName(), DisplayTarget::all(), [](bool, std::optional<QString>) {});
        rig.scheduler.runPending();
        QCOMPARE(video().players().size(), 2);
    }
    QList<int> steps() const
    {
        QList<int> list;
        for (const auto& player : rig.videoBackend.players)
            if (!player->released)
                list.append(player->frameStep());
        return list;
    }
    QList<bool> playing() const
    {
        QList<bool> list;
        for (const auto& player : rig.videoBackend.players)
            if (!player->released)
                list.append(player->playing);
        return list;
    }

    ServicesRig rig;
    QTemporaryFile file;
};

} // namespace

class TestVideoPlaybackPolicy : public QObject {
    Q_OBJECT

private slots:
    void frameStepTable_data()
    {
        QTest::addColumn<VideoFrameRate>("rate");
        QTest::addColumn<EnergySavingMode>("mode");
        QTest::addColumn<bool>("onBattery");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("paused");
        using R = VideoFrameRate;
        using M = EnergySavingMode;
        QTest::newRow("full, mains") << R::full << M::balanced << false << 1 << false;
        QTest::newRow("half, mains") << R::half << M::aggressive << false << 2 << false;
        QTest::newRow("quarter, mains") << R::quarter << M::disabled << false << 4 << false;
        QTest::newRow("eighth, mains") << R::eighth << M::balanced << false << 8 << false;
        QTest::newRow("disabled on battery changes nothing") << R::half << M::disabled << true << 2 << false;
        QTest::newRow("balanced on battery halves full") << R::full << M::balanced << true << 2 << false;
        QTest::newRow("balanced on battery halves quarter") << R::quarter << M::balanced << true << 8 << false;
        QTest::newRow("balanced on battery: eighth is the floor") << R::eighth << M::balanced << true << 8 << false;
        QTest::newRow("aggressive on battery pauses") << R::full << M::aggressive << true << 1 << true;
    }
    void frameStepTable()
    {
        QFETCH(VideoFrameRate, rate);
        QFETCH(EnergySavingMode, mode);
        QFETCH(bool, onBattery);
        QFETCH(int, step);
        QFETCH(bool, paused);
        QCOMPARE(VideoPlaybackPolicy::frameStep(rate, mode, onBattery), step);
        QCOMPARE(VideoPlaybackPolicy::pausesPlayback(mode, onBattery), paused);

        // The same through the running program: the settings and the power source
        // reach the players, whether they were made before or after.
        Fixture f;
        f.play();
        f.settings().setVideoWallpaperFrameRate(rate);
        f.settings().setEnergySavingMode(mode);
        f.rig.power.setOnBattery(onBattery);
        QCOMPARE(f.steps(), (QList<int>{step, step}));
        QCOMPARE(f.playing(), (QList<bool>{!paused, !paused}));
        QCOMPARE(f.video().isPlaying(), !paused);
        f.play();
        QCOMPARE(f.steps(), (QList<int>{step, step}));
        QCOMPARE(f.playing(), (QList<bool>{!paused, !paused}));
    }

    void frameRateFollowsTheSettingLive()
    {
        Fixture f;
        f.play();
        QCOMPARE(f.steps(), (QList<int>{1, 1}));
        f.settings().setVideoWallpaperFrameRate(VideoFrameRate::quarter);
        QCOMPARE(f.steps(), (QList<int>{4, 4}));
        QCOMPARE(f.video().frameStep(), 4);
        // Balanced on battery halves it again; mains gives the chosen rate back.
        f.rig.power.setOnBattery(true);
        QCOMPARE(f.steps(), (QList<int>{8, 8}));
        f.rig.power.setOnBattery(false);
        QCOMPARE(f.steps(), (QList<int>{4, 4}));
        QCOMPARE(f.playing(), (QList<bool>{true, true}));
    }

    void aggressivePausesUntilMainsReturns()
    {
        Fixture f;
        f.settings().setEnergySavingMode(EnergySavingMode::aggressive);
        f.play();
        int notices = 0;
        QObject::connect(&f.video(), &VideoWallpaperManager::stateChanged, [&notices] { ++notices; });
        f.rig.power.setOnBattery(true);
        QCOMPARE(f.playing(), (QList<bool>{false, false}));
        QVERIFY(!f.video().isPlaying());
        QCOMPARE(notices, 1);
        // The window monitor freeing a display does not end the hold.
        WindowMonitorManager& monitor = f.rig.app().windowMonitor();
        emit monitor.displayCovered(1);
        emit monitor.displayFree(1);
        QCOMPARE(f.playing(), (QList<bool>{false, false}));
        // A display the monitor still holds stays paused when mains power returns.
        emit monitor.displayCovered(2);
        f.rig.power.setOnBattery(false);
        QCOMPARE(f.playing(), (QList<bool>{true, false}));
        QVERIFY(f.video().isPlaying());
        QCOMPARE(notices, 2);
        // Switching energy saving off on battery lets it play too.
        f.rig.power.setOnBattery(true);
        QCOMPARE(f.playing(), (QList<bool>{false, false}));
        f.settings().setEnergySavingMode(EnergySavingMode::disabled);
        QCOMPARE(f.playing(), (QList<bool>{true, false}));
    }

    void volumeReachesThePlayingVideo()
    {
        Fixture f;
        f.play();
        f.settings().setDynamicWallpaperVolume(40);
        for (const auto& player : f.rig.videoBackend.players)
            QCOMPARE(player->volume(), 0.4f);
        // Muted stays muted; unmuting plays at the latest volume.
        f.video().muteVideoWallpaper();
        f.rig.scheduler.runPending();
        f.settings().setDynamicWallpaperVolume(70);
        QCOMPARE(f.rig.videoBackend.player(0)->volume(), 0.0f);
        f.video().unmuteVideoWallpaper();
        f.rig.scheduler.runPending();
        QCOMPARE(f.rig.videoBackend.player(0)->volume(), 0.7f);
    }

    void theUsersPauseAndResumeWin()
    {
        Fixture f;
        f.settings().setEnergySavingMode(EnergySavingMode::aggressive);
        f.play();
        // Paused by the user, then on battery and back: the user's pause holds.
        f.video().pauseVideoWallpaper();
        f.rig.scheduler.runPending();
        f.rig.power.setOnBattery(true);
        f.rig.power.setOnBattery(false);
        QCOMPARE(f.playing(), (QList<bool>{false, false}));
        QVERIFY(!f.video().isPlaying());

        // On battery, the user's resume plays, and another setting does not pause it again.
        f.rig.power.setOnBattery(true);
        f.video().resumeVideoWallpaper();
        f.rig.scheduler.runPending();
        QCOMPARE(f.playing(), (QList<bool>{true, true}));
        f.settings().setVideoWallpaperFrameRate(VideoFrameRate::half);
        QCOMPARE(f.playing(), (QList<bool>{true, true}));
        // The next time the computer goes on battery, energy saving acts again.
        f.rig.power.setOnBattery(false);
        f.rig.power.setOnBattery(true);
        QCOMPARE(f.playing(), (QList<bool>{false, false}));
    }
};

MURALIS_TEST_MAIN(TestVideoPlaybackPolicy)

} // namespace tst_videoplaybackpolicy

#include "tst_videoplaybackpolicy.moc"
