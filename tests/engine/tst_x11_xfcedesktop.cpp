#include <gst/gst.h>

#include "engine/DisplayManager.h"
#include "engine/GStreamerVideoWallpaperBackend.h"
#include "engine/VideoWallpaperManager.h"
#include "engine/WindowMonitorManager.h"
#include "engine/X11WallpaperWindow.h"
#include "platform/QtDisplays.h"
#include "platform/QtScheduler.h"
#include "platform/X11VideoDisplay.h"
#include "platform/X11WindowList.h"
#include "platform/fake/FakeUserDefaults.h"
#include "support/FfmpegClip.h"
#include "support/PrivateSessionBus.h"
#include "support/TestMain.h"
#include "support/VideoPixels.h"
#include "support/X11RootReader.h"
#include "support/X11Stacking.h"
#include "support/X11Windows.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace tst_x11_xfcedesktop {

// A window manager under load (eight tests at once) may take seconds to frame and stack.
constexpr int kWindowManagerMs = 20000;

using namespace muralis;
using test::cardinalsOf;
using test::classify;
using test::Colour;
using test::MaximizedWindow;
using test::topLevelOf;
using test::topLevels;
using test::windowTakingClicksAt;
using test::X11RootReader;

namespace {

// xfdesktop's desktop window, once the window manager lists it and it shows; 0 before.
quint32 xfdesktopWindow()
{
    X11RootReader x;
    for (const quint32 client : cardinalsOf(x, x.screen->root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW)) {
        const QList<quint32> type = cardinalsOf(x, client, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM);
        if (type.contains(x.atom("_NET_WM_WINDOW_TYPE_DESKTOP")) && test::isViewable(client)
            && test::windowGeometry(client).width() >= 1000)
            return client;
    }
    return 0;
}

// Whether `window` is a top-level window directly above xfdesktop's (framed) window.
bool isDirectlyAboveTheDesktop(quint32 window)
{
    const QList<quint32> order = topLevels();
    const qsizetype desktop = order.indexOf(topLevelOf(xfdesktopWindow()));
    return desktop >= 0 && order.indexOf(window) == desktop + 1;
}

// The colours seen at `point` of the screen over `ms`.
QSet<Colour> watch(const QPoint& point, int ms)
{
    X11RootReader reader;
    QSet<Colour> seen;
    QElapsedTimer timer;
    timer.start();
    do {
        seen.insert(classify(reader.pixel(reader.screen->root, point.x(), point.y())));
        if (seen.contains(Colour::red) && seen.contains(Colour::blue))
            break;
        QTest::qWait(40); // the next look, a frame later; the main loop runs meanwhile
    } while (timer.elapsed() < ms);
    return seen;
}

// A panel as a dock along the bottom, taking `height` pixels off the room of windows.
struct Panel {
    X11RootReader x;
    xcb_window_t id = 0;
    explicit Panel(int height)
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        id = xcb_generate_id(x.c);
        xcb_create_window(x.c, XCB_COPY_FROM_PARENT, id, x.screen->root, 0, qint16(screen.height() - height),
                          quint16(screen.width()), quint16(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          x.screen->root_visual, 0, nullptr);
        const xcb_atom_t dock = x.atom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, id, x.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
        const std::array<quint32, 12> strut{0, 0, 0, quint32(height), 0, 0, 0, 0, 0, 0, 0, quint32(screen.width() - 1)};
        xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, id, x.atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12,
                            strut.data());
        xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, id, x.atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4,
                            strut.data());
        xcb_map_window(x.c, id);
        xcb_flush(x.c);
    }
    QRect workArea() const
    {
        const QList<quint32> area = cardinalsOf(x, x.screen->root, "_NET_WORKAREA", XCB_ATOM_CARDINAL);
        return area.size() >= 4 ? QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3])) : QRect();
    }
};

// The video wallpaper stack on the X server, over Qt's screens.
struct Stack {
    Stack()
        : display(X11VideoDisplay::open())
        , backend(scheduler, *display)
        , displayManager(displays, scheduler)
        , monitor(displayManager, windowList, scheduler)
        , manager(displayManager, monitor, backend, scheduler, settings(), preferences)
    {}
    static VideoWallpaperManager::Settings settings()
    {
        VideoWallpaperManager::Settings s;
        s.dynamicWallpaperVolume = [] { return 0.0; };
        s.intelligentWallpaperControl = [] { return false; };
        return s;
    }
    std::optional<QString> start(const QString& clip)
    {
        std::optional<bool> result;
        std::optional<QString> message;
        manager.startVideoWallpaper(clip, DisplayTarget::all(), [&](bool ok, std::optional<QString> why) {
            result = ok;
            message = why;
        });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 15000))
            return QStringLiteral("no answer");
        return *result ? std::nullopt : std::optional<QString>(message.value_or(QStringLiteral("failed")));
    }
    X11WallpaperWindow* window() { return static_cast<X11WallpaperWindow*>(manager.wallpaperWindows().value(0)); }

    QtDisplays displays;
    X11WindowList windowList;
    std::unique_ptr<X11VideoDisplay> display;
    GStreamerVideoWallpaperBackend backend;
    QtScheduler scheduler;
    FakeUserDefaults preferences;
    DisplayManager displayManager;
    WindowMonitorManager monitor;
    VideoWallpaperManager manager;
};

} // namespace

// The video wallpaper on XFCE: xfwm4 and xfdesktop, which draws the desktop's
// picture and icons in a desktop window of its own. The video is seen above that
// window and below every other, the desktop still takes the clicks, and a maximized
// window under a large panel pauses it.
class TestX11XfceDesktop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
        for (const char* tool : {"xfwm4", "xfdesktop"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("needs %1 (XFCE)").arg(QString::fromLatin1(tool))));
        if (test::PrivateSessionBus::daemonPath().isEmpty())
            QSKIP("needs dbus-daemon, for xfconf");
        QVERIFY(m_dir.isValid());
        m_clip = m_dir.filePath(QStringLiteral("red-blue.mp4"));
        if (!test::makeRedBlueClip(m_clip, QStringLiteral("320x240"), 2.0))
            QSKIP("ffmpeg could not make the test clip");
        // XFCE's settings (xfconfd, started by the bus) go to a home of the test's own.
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            const QString folder = m_dir.filePath(QString::fromLatin1(variable));
            QDir().mkpath(folder);
            qputenv(variable, folder.toUtf8());
        }
        QVERIFY(m_bus.start());
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
        // Without its compositor: the screen's pixels are the windows' own.
        m_wm.start(QStringLiteral("xfwm4"), {QStringLiteral("--compositor=off")});
        QVERIFY(m_wm.waitForStarted());
        X11RootReader x;
        QTRY_VERIFY_WITH_TIMEOUT(!cardinalsOf(x, x.screen->root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).isEmpty(),
                                 kWindowManagerMs);
    }
    void cleanupTestCase()
    {
        stopDesktop();
        m_wm.terminate();
        m_wm.waitForFinished(5000);
    }

    void videoSitsAboveTheDesktopWindowAndLetsClicksThrough_data()
    {
        QTest::addColumn<bool>("desktopFirst");
        QTest::newRow("xfdesktop runs before the video") << true;
        QTest::newRow("xfdesktop comes after the video, as at login") << false;
    }
    void videoSitsAboveTheDesktopWindowAndLetsClicksThrough()
    {
        QFETCH(bool, desktopFirst);
        if (desktopFirst)
            QVERIFY(startDesktop());
        Stack stack;
        QVERIFY(stack.display);
        QCOMPARE(stack.start(m_clip), std::nullopt);
        if (!desktopFirst)
            QVERIFY(startDesktop());
        X11WallpaperWindow* window = stack.window();
        QVERIFY(window && window->isShowingVideo());
        const quint32 id = window->windowId();

        // Not framed, directly above xfdesktop's window.
        QTRY_VERIFY_WITH_TIMEOUT(isDirectlyAboveTheDesktop(id), kWindowManagerMs);
        QVERIFY(test::isViewable(id));
        QVERIFY(test::takesNoInput(id));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(test::windowGeometry(id), screen);

        // The video is what the screen shows, over the desktop's icons (top left) too.
        for (const QPoint point : {screen.center(), QPoint(40, 40), screen.bottomRight() - QPoint(5, 5)}) {
            const QSet<Colour> seen = watch(point, 4000);
            QVERIFY2(seen.contains(Colour::red) && seen.contains(Colour::blue),
                     qPrintable(QStringLiteral("at %1,%2").arg(point.x()).arg(point.y())));
        }
        QGuiApplication::primaryScreen()->grabWindow(0).save(test::outputFolder()
                                                             + QStringLiteral("/xfce-video-wallpaper.png"));
        // A click on the desktop reaches xfdesktop's window, not the video's.
        QCOMPARE(windowTakingClicksAt(screen.center()), xfdesktopWindow());

        // An application's window still comes above the video.
        MaximizedWindow application;
        // Framed and shown first: until then it is a top-level window of its own.
        QTRY_VERIFY_WITH_TIMEOUT(test::isViewable(application.id), kWindowManagerMs);
        QTRY_VERIFY_WITH_TIMEOUT(topLevels().indexOf(topLevelOf(application.id)) > topLevels().indexOf(id),
                                 kWindowManagerMs);
        QTRY_COMPARE_WITH_TIMEOUT(windowTakingClicksAt(screen.center()), application.id, kWindowManagerMs);
        // xfdesktop restarted (its window goes and comes): the video goes back above it.
        stopDesktop();
        QVERIFY(startDesktop());
        QTRY_VERIFY_WITH_TIMEOUT(isDirectlyAboveTheDesktop(id), kWindowManagerMs);
        QVERIFY(topLevels().indexOf(topLevelOf(application.id)) > topLevels().indexOf(id));

        stack.manager.stopVideoWallpaper();
        QTRY_VERIFY_WITH_TIMEOUT(stack.manager.wallpaperWindows().isEmpty(), kWindowManagerMs);
        stopDesktop();
    }

    void maximizedWindowUnderALargePanelPausesTheVideo()
    {
        QVERIFY(startDesktop());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        Panel panel(300);
        QTRY_VERIFY_WITH_TIMEOUT(panel.workArea().height() == screen.height() - 300, kWindowManagerMs);
        Stack stack;
        QCOMPARE(stack.start(m_clip), std::nullopt);
        const quint32 displayId = VideoWallpaperManager::displayID(stack.displays.screens().at(0));
        QVERIFY(!stack.monitor.isDisplayCovered(displayId));

        // It fills the room above the panel: less than 70 % of the screen.
        MaximizedWindow application;
        QTRY_VERIFY_WITH_TIMEOUT(test::windowGeometry(application.id).width() == screen.width(), kWindowManagerMs);
        QTRY_VERIFY_WITH_TIMEOUT(stack.monitor.isDisplayCovered(displayId), kWindowManagerMs);
        stack.monitor.checkAllDisplays();
        QTRY_VERIFY_WITH_TIMEOUT(stack.manager.pausedDisplays().contains(displayId), kWindowManagerMs);

        stack.manager.stopVideoWallpaper();
        QTRY_VERIFY_WITH_TIMEOUT(stack.manager.wallpaperWindows().isEmpty(), kWindowManagerMs);
        stopDesktop();
    }

private:
    bool startDesktop()
    {
        m_desktop.start(QStringLiteral("xfdesktop"), {});
        if (!m_desktop.waitForStarted())
            return false;
        return QTest::qWaitFor([] { return xfdesktopWindow() != 0; }, 20000);
    }
    void stopDesktop()
    {
        if (m_desktop.state() == QProcess::NotRunning)
            return;
        m_desktop.terminate();
        m_desktop.waitForFinished(5000);
        QVERIFY(QTest::qWaitFor([] { return xfdesktopWindow() == 0; }, 5000));
    }

    QTemporaryDir m_dir;
    QString m_clip;
    test::PrivateSessionBus m_bus;
    QProcess m_wm;
    QProcess m_desktop;
};

MURALIS_TEST_MAIN(TestX11XfceDesktop)

} // namespace tst_x11_xfcedesktop

#include "tst_x11_xfcedesktop.moc"
