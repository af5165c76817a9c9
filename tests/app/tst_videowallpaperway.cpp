#include "app/LinuxPlatform.h"
#include "app/VideoWallpaperWay.h"
#include "core/LocalizationManager.h"
#include "core/SharedInstance.h"
#include "engine/VideoWallpaperBackend.h"
#include "platform/QtDisplays.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeUserDefaults.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

namespace tst_videowallpaperway {

using namespace muralis;

// With neither a Wayland compositor nor an X server, the way chosen at start is none:
// a video request fails with the notice, and the log says which ways were looked for.
// The program's facilities make their own way and hand its backend and window list
// to the services.
// (The layer shell's way is chosen under a headless sway: tst_sway_videowallpaper;
// X11 desktop windows through XWayland under a headless mutter: tst_mutter_videowallpaper.)
class TestVideoWallpaperWay : public QObject {
    Q_OBJECT

private slots:
    void noCompositorAndNoXServerIsNoWay()
    {
        qunsetenv("WAYLAND_DISPLAY");
        qunsetenv("WAYLAND_SOCKET");
        qunsetenv("DISPLAY");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        FakeUserDefaults defaults;
        LocalizationManager localization{defaults, {QStringLiteral("en-US")}};
        SharedInstance<LocalizationManager>::Publication published{localization};

        test::LogCapture log;
        QtDisplays displays;
        {
            FakeScheduler scheduler;
            const VideoWallpaperWay way(displays, scheduler);
            QCOMPARE(way.kind(), VideoWallpaperWay::Kind::none);
            QCOMPARE(way.backend().unavailableReason(), L(QStringLiteral("video_wallpaper_no_way")));
            QCOMPARE(log.count(QStringLiteral("no way to show a video")), 1);
            QCOMPARE(log.count(QStringLiteral(
                         "Looked for the layer shell of a Wayland compositor (WAYLAND_DISPLAY is not set)")),
                     1);
            QCOMPARE(log.count(QStringLiteral("X11 desktop windows (DISPLAY is not set)")), 1);
        }
        // The program's facilities own the way: it ends with them, and they make one
        // of their own, not one left over from before.
        {
            FakeUserDefaults preferences;
            const LinuxPlatform platform(preferences);
            QCOMPARE(platform.videoWay().kind(), VideoWallpaperWay::Kind::none);
            QCOMPARE(&platform.appPlatform().videoBackend, &platform.videoWay().backend());
            QCOMPARE(&platform.appPlatform().windows, &platform.videoWay().windows());
            QCOMPARE(log.count(QStringLiteral("no way to show a video")), 2);
        }
    }
};

MURALIS_TEST_MAIN(TestVideoWallpaperWay)

} // namespace tst_videowallpaperway

#include "tst_videowallpaperway.moc"
