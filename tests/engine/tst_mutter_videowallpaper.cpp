#include <gst/gst.h>

#include "app/VideoWallpaperWay.h"
#include "core/LocalizationManager.h"
#include "core/SharedInstance.h"
#include "engine/VideoWallpaperBackend.h"
#include "engine/X11WallpaperWindow.h"
#include "platform/QtDisplays.h"
#include "platform/QtScheduler.h"
#include "platform/fake/FakeUserDefaults.h"
#include "support/FfmpegClip.h"
#include "support/LogCapture.h"
#include "support/SwayVideoChecks.h"
#include "support/TestMain.h"
#include "support/X11RootReader.h"
#include "support/X11Windows.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>

namespace tst_mutter_videowallpaper {

using namespace muralis;
using namespace muralis::test;

namespace {

// The colours the window showed at its centre and two corners over `ms`, read back
// from the X server (rootless XWayland draws nothing on its root window).
QSet<Colour> watchWindow(quint32 window, int ms, QImage* last = nullptr)
{
    QSet<Colour> seen;
    QElapsedTimer timer;
    timer.start();
    do {
        const QImage shot = windowImage(window);
        if (shot.isNull())
            return {Colour::other};
        for (const QPoint p :
             {QPoint(shot.width() / 2, shot.height() / 2), QPoint(1, 1), QPoint(shot.width() - 2, shot.height() - 2)})
            seen.insert(classify(shot.pixel(p)));
        if (last)
            *last = shot;
        QTest::qWait(60); // the next look, a frame or so later; the main loop runs meanwhile
    } while (timer.elapsed() < ms);
    return seen;
}

constexpr const char* kChildVariable = "MURALIS_TEST_WAY_WITHOUT_X";

// An application's window on XWayland that asks the window manager for full screen,
// as an X11 game or video player does; it goes away with this object.
struct FullScreenXWindow {
    X11RootReader x;
    xcb_window_t id = 0;
    FullScreenXWindow()
    {
        id = xcb_generate_id(x.c);
        const quint32 background = 0x00ff00;
        xcb_create_window(x.c, XCB_COPY_FROM_PARENT, id, x.screen->root, 0, 0, 640, 480, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, x.screen->root_visual, XCB_CW_BACK_PIXEL, &background);
        const xcb_atom_t fullScreen = x.atom("_NET_WM_STATE_FULLSCREEN");
        xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, id, x.atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &fullScreen);
        xcb_map_window(x.c, id);
        xcb_flush(x.c);
    }
    ~FullScreenXWindow()
    {
        xcb_destroy_window(x.c, id);
        xcb_flush(x.c);
    }
};

} // namespace

// The video wallpaper on GNOME's Wayland desktop: mutter has no layer shell, so the
// video's desktop windows live on the program's own X connection to XWayland, while
// the program itself runs natively on Wayland. Run by mutter-run, inside a headless
// mutter with XWayland.
class TestMutterVideoWallpaper : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("MURALIS_MUTTER"))
            QSKIP("needs a headless mutter with XWayland (mutter-run)");
        if (QGuiApplication::platformName() != QStringLiteral("wayland"))
            QSKIP("needs Qt's Wayland platform");
        QVERIFY(m_dir.isValid());
        gst_init(nullptr, nullptr);
        m_clip = m_dir.filePath(QStringLiteral("red-blue.mp4"));
        if (!test::makeRedBlueClip(m_clip, QStringLiteral("320x240"), kRedBlueSeconds))
            QSKIP("ffmpeg could not make the test clip");
    }

    void cleanup()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The way chosen at start, and the video in a desktop window of the monitor's size
    // on XWayland, its frames read back from the X server.
    void showsTheVideoThroughXWaylandWhileNativeOnWayland()
    {
        if (qEnvironmentVariableIsSet(kChildVariable))
            QSKIP("the child run checks the way without an X server only");
        test::LogCapture log;
        QtDisplays displays;
        QtScheduler scheduler;
        const VideoWallpaperWay way(displays, scheduler);
        QCOMPARE(way.kind(), VideoWallpaperWay::Kind::x11DesktopWindows);
        QCOMPARE(
            log.count(QStringLiteral("video wallpaper: X11 desktop windows on ") + qEnvironmentVariable("DISPLAY")), 1);
        QCOMPARE(log.count(QStringLiteral("offers no layer shell")), 1);

        Stack stack(way.backend(), way.windows(), displays);
        QCOMPARE(stack.start(m_clip), std::nullopt);
        QCOMPARE(stack.manager.wallpaperWindows().size(), 1);
        auto* window = static_cast<X11WallpaperWindow*>(stack.manager.wallpaperWindows().at(0));
        QVERIFY(window->isShowingVideo());
        const quint32 id = window->windowId();
        QVERIFY(id != 0);

        // A desktop window of the monitor's size, matched to XWayland's monitor by place.
        const QScreen* screen = QGuiApplication::primaryScreen();
        QCOMPARE(windowGeometry(id), QRect(screen->geometry().topLeft(), screen->size() * screen->devicePixelRatio()));
        QTRY_VERIFY(isViewable(id));
        QCOMPARE(windowAtoms(id, "_NET_WM_WINDOW_TYPE").value(0), atomNamed("_NET_WM_WINDOW_TYPE_DESKTOP"));
        QVERIFY(windowAtoms(id, "_NET_WM_STATE").contains(atomNamed("_NET_WM_STATE_BELOW")));
        QVERIFY(takesNoInput(id));

        // The X server reads the clip's frames back from it, edge to edge, changing.
        const QSet<Colour> video{Colour::red, Colour::blue};
        QImage shot;
        QTRY_VERIFY_WITH_TIMEOUT(video.contains(watchWindow(id, 0)), 5000);
        // Red and blue take turns every half second: watched until both were seen, or
        // another colour was, for a few seconds at most.
        QSet<Colour> seen;
        QElapsedTimer timer;
        timer.start();
        do
            seen |= watchWindow(id, 0, &shot);
        while (seen != video && video.contains(seen) && timer.elapsed() < 6000);
        shot.save(test::outputFolder() + QStringLiteral("/mutter-video-wallpaper.png"));
        QCOMPARE(seen, video);

        stack.manager.stopVideoWallpaper();
        QTRY_VERIFY(stack.manager.wallpaperWindows().isEmpty());
        QTRY_VERIFY(windowGeometry(id).isEmpty()); // the window is gone
    }

    // The program runs natively on Wayland, yet a full-screen XWayland window pauses
    // the video under it, read over the window list's own X connection; its end
    // resumes the video.
    void fullScreenXWaylandWindowPausesTheVideo()
    {
        if (qEnvironmentVariableIsSet(kChildVariable))
            QSKIP("the child run checks the way without an X server only");
        QtDisplays displays;
        QtScheduler scheduler;
        const VideoWallpaperWay way(displays, scheduler);
        QCOMPARE(way.kind(), VideoWallpaperWay::Kind::x11DesktopWindows);
        QVERIFY(way.windows().windows().has_value()); // readable though Qt is not on X11
        Stack stack(way.backend(), way.windows(), displays);
        stack.intelligentControl = true;
        QCOMPARE(stack.start(m_clip), std::nullopt);
        QVERIFY(stack.monitor.isMonitoring());
        const quint32 display = stack.manager.displayPlayerMap().firstKey();
        QVERIFY(stack.manager.pausedDisplays().isEmpty());

        std::optional<FullScreenXWindow> game(std::in_place);
        QTRY_VERIFY_WITH_TIMEOUT(stack.manager.pausedDisplays().contains(display), 10000);
        // Real time: a frame on its way may still land; nothing tells when the last one did.
        QTest::qWait(300);
        const qint64 paused = stack.rendered(0);
        // Real time: a paused video shows nothing over a second; no event tells that none comes.
        QTest::qWait(1000);
        QCOMPARE(stack.rendered(0), paused);

        game.reset();
        QTRY_VERIFY_WITH_TIMEOUT(stack.manager.pausedDisplays().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(stack.rendered(0) > paused + 10, 5000);
        stack.manager.stopVideoWallpaper();
        QTRY_VERIFY(stack.manager.wallpaperWindows().isEmpty());
    }

    // Without an X server beside the compositor, the request fails and says that the
    // compositor has no layer shell and no X server answers (run in a child of its
    // own, whose environment names no X server).
    void withoutAnXServerTheFailureSaysWhatIsMissing()
    {
        if (!qEnvironmentVariableIsSet(kChildVariable)) {
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.remove(QStringLiteral("DISPLAY"));
            environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        test::ownTestArguments({QStringLiteral("withoutAnXServerTheFailureSaysWhatIsMissing")}));
            QVERIFY(child.waitForFinished(60000));
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
            return;
        }
        FakeUserDefaults defaults;
        LocalizationManager localization{defaults, {QStringLiteral("en-US")}};
        SharedInstance<LocalizationManager>::Publication published{localization};
        test::LogCapture log;
        QtDisplays displays;
        QtScheduler scheduler;
        const VideoWallpaperWay way(displays, scheduler);
        QCOMPARE(way.kind(), VideoWallpaperWay::Kind::none);
        QCOMPARE(way.backend().unavailableReason(), L(QStringLiteral("video_wallpaper_no_way_wayland")));
        QCOMPARE(log.count(QStringLiteral(
                     "offers no layer shell (zwlr_layer_shell_v1)) and for X11 desktop windows (DISPLAY is not set)")),
                 1);

        Stack stack(way.backend(), way.windows(), displays);
        QCOMPARE(stack.start(m_clip), L(QStringLiteral("video_wallpaper_no_way_wayland")));
    }

private:
    QTemporaryDir m_dir;
    QString m_clip;
};

MURALIS_TEST_MAIN(TestMutterVideoWallpaper)

} // namespace tst_mutter_videowallpaper

#include "tst_mutter_videowallpaper.moc"
