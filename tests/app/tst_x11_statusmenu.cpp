// The status menu against the real program on a real X server: the video items
// follow a real video wallpaper (the bundled clip), and without a tray host the
// desktop reports no tray, so closing the main window ends the program.

#include "app/AppDelegateTestKit.h"
#include "engine/GStreamerVideoWallpaperBackend.h"
#include "engine/VideoWallpaperManager.h"
#include "platform/QtScheduler.h"
#include "platform/X11VideoDisplay.h"
#include "platform/widgets/QtSystemTray.h"
#include "support/MediaFixtures.h"
#include "support/TestMain.h"

#include <QTemporaryDir>

namespace tst_x11_statusmenu {

using namespace muralis;
using namespace muralis::test;

class TestX11StatusMenu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
    }

    void videoItemsFollowARealVideoWallpaper()
    {
        QTemporaryDir folder;
        const QString clip = folder.filePath(QStringLiteral("wallpaper.mp4"));
        if (!MediaFixtures::hasFfmpeg())
            QSKIP("needs ffmpeg to make a clip");
        QVERIFY(MediaFixtures::testClip(clip));

        // The real player backend and desktop windows behind the program's services.
        const std::unique_ptr<X11VideoDisplay> display = X11VideoDisplay::open();
        QVERIFY(display);
        QtScheduler pipelineScheduler;
        GStreamerVideoWallpaperBackend backend(pipelineScheduler, *display);
        FakeProgram program(ServicesRig::Options{.videoBackend = &backend});
        auto delegate = program.makeDelegate();
        delegate->start();
        QVERIFY(!menuAction(delegate->trayMenu(), QStringLiteral("togglePlayPause")));

        VideoWallpaperManager& video = program.app().videoWallpapers();
        std::optional<bool> started;
        video.startVideoWallpaper(clip, DisplayTarget::all(),
                                  [&](bool success, std::optional<QString>) { started = success; });
        QVERIFY(program.rig.pumpUntil([&] { return started.has_value(); }, 15000));
        QVERIFY(*started);
        QVERIFY(
            program.rig.pumpUntil([&] { return menuAction(delegate->trayMenu(), QStringLiteral("togglePlayPause")); }));
        QCOMPARE(menuAction(delegate->trayMenu(), QStringLiteral("togglePlayPause"))->text(),
                 L(QStringLiteral("pause_wallpaper")));
        QCOMPARE(menuAction(delegate->trayMenu(), QStringLiteral("toggleMute"))->text(),
                 L(video.isMuted() ? QStringLiteral("unmute_wallpaper") : QStringLiteral("mute_wallpaper")));

        video.stopVideoWallpaper();
        QVERIFY(program.rig.pumpUntil(
            [&] { return !menuAction(delegate->trayMenu(), QStringLiteral("togglePlayPause")); }));
    }

    void bareXServerHasNoTraySoClosingQuits()
    {
        QtSystemTray tray;
        QVERIFY(!tray.isAvailable()); // nothing owns the tray selection on a bare server

        FakeProgram program(ServicesRig::Options{.tray = &tray});
        QWidget* window = program.addMainWindow(true);
        AppDelegate delegate({}, program.app(), program.scene);
        delegate.start();
        program.scheduler.runPending();
        window->close();
        program.scheduler.advance(AppDelegate::BackgroundSwitchDelay);
        QCOMPARE(program.terminations.size(), 1);
    }
};

MURALIS_TEST_MAIN(TestX11StatusMenu)

} // namespace tst_x11_statusmenu

#include "tst_x11_statusmenu.moc"
