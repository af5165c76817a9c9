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

namespace tst_x11_kwindesktop {

// A window manager under load (eight tests at once) may take seconds to frame and stack.
constexpr int kWindowManagerMs = 20000;

using namespace muralis;
using test::classify;
using test::Colour;
using test::MaximizedWindow;
using test::topLevelOf;
using test::topLevels;
using test::windowTakingClicksAt;
using test::X11RootReader;

namespace {

// A desktop window of another program over the whole screen, as plasmashell shows
// one on X11 (its picture and icons in one window), painted grey.
struct StandInDesktop {
    X11RootReader x;
    xcb_window_t id = 0;
    StandInDesktop()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        id = xcb_generate_id(x.c);
        const quint32 background = 0x808080;
        xcb_create_window(x.c, XCB_COPY_FROM_PARENT, id, x.screen->root, 0, 0, quint16(screen.width()),
                          quint16(screen.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, x.screen->root_visual,
                          XCB_CW_BACK_PIXEL, &background);
        const xcb_atom_t desktop = x.atom("_NET_WM_WINDOW_TYPE_DESKTOP");
        xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, id, x.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                            &desktop);
        xcb_map_window(x.c, id);
        xcb_flush(x.c);
    }
    // The window manager asked to make it the active window, as a click on the desktop does.
    void activate()
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = x.atom("_NET_ACTIVE_WINDOW");
        message.data.data32[0] = 2; // from a pager: obeyed at once
        xcb_send_event(x.c, 0, x.screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(x.c);
    }
    bool isManaged() const
    {
        return test::cardinalsOf(x, x.screen->root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW).contains(id)
            && test::isViewable(id);
    }
};

bool isDirectlyAbove(quint32 window, quint32 below)
{
    const QList<quint32> order = topLevels();
    const qsizetype at = order.indexOf(topLevelOf(below));
    return at >= 0 && order.indexOf(window) == at + 1;
}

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
    bool start(const QString& clip)
    {
        std::optional<bool> result;
        manager.startVideoWallpaper(clip, DisplayTarget::all(), [&](bool ok, std::optional<QString>) { result = ok; });
        return QTest::qWaitFor([&] { return result.has_value(); }, 15000) && *result;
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

// The video wallpaper under KWin on X11 beside a desktop window of another program,
// as Plasma's shell shows one: the video is seen above that window and below every
// other, out of KWin's hands, stays there when KWin restacks, and lets the desktop
// take the clicks.
class TestX11KWinDesktop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
        if (QStandardPaths::findExecutable(QStringLiteral("kwin_x11")).isEmpty())
            QSKIP("needs kwin_x11");
        if (test::PrivateSessionBus::daemonPath().isEmpty())
            QSKIP("needs dbus-daemon, for KWin");
        QVERIFY(m_dir.isValid());
        m_clip = m_dir.filePath(QStringLiteral("red-blue.mp4"));
        if (!test::makeRedBlueClip(m_clip, QStringLiteral("320x240"), 2.0))
            QSKIP("ffmpeg could not make the test clip");
        // KWin's settings go to a home of the test's own.
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
            const QString folder = m_dir.filePath(QString::fromLatin1(variable));
            QDir().mkpath(folder);
            qputenv(variable, folder.toUtf8());
        }
        QVERIFY(m_bus.start());
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
        // Without compositing: the screen's pixels are the windows' own.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KWIN_COMPOSE"), QStringLiteral("N"));
        m_kwin.setProcessEnvironment(environment);
        m_kwin.start(QStringLiteral("kwin_x11"), {QStringLiteral("--replace")});
        QVERIFY(m_kwin.waitForStarted());
        X11RootReader x;
        QTRY_VERIFY_WITH_TIMEOUT(
            !test::cardinalsOf(x, x.screen->root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).isEmpty(),
            kWindowManagerMs);
    }
    void cleanupTestCase()
    {
        m_kwin.terminate();
        m_kwin.waitForFinished(5000);
    }

    void videoSitsAboveTheDesktopWindow_data()
    {
        QTest::addColumn<bool>("desktopFirst");
        QTest::newRow("the desktop window is there before the video") << true;
        QTest::newRow("the desktop window comes after the video") << false;
    }
    void videoSitsAboveTheDesktopWindow()
    {
        QFETCH(bool, desktopFirst);
        std::unique_ptr<StandInDesktop> desktop;
        if (desktopFirst) {
            desktop = std::make_unique<StandInDesktop>();
            QTRY_VERIFY_WITH_TIMEOUT(desktop->isManaged(), kWindowManagerMs);
        }
        Stack stack;
        QVERIFY(stack.display);
        QVERIFY(stack.start(m_clip));
        if (!desktopFirst) {
            desktop = std::make_unique<StandInDesktop>();
            QTRY_VERIFY_WITH_TIMEOUT(desktop->isManaged(), kWindowManagerMs);
        }
        const quint32 id = stack.window()->windowId();
        QTRY_VERIFY_WITH_TIMEOUT(isDirectlyAbove(id, desktop->id), kWindowManagerMs);
        QVERIFY(stack.window()->coversDesktopIcons());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QSet<Colour> seen = watch(screen.center(), 4000);
        QVERIFY(seen.contains(Colour::red) && seen.contains(Colour::blue));
        QCOMPARE(windowTakingClicksAt(screen.center()), desktop->id);

        // A click on the desktop makes KWin raise it in its layer: the video follows.
        desktop->activate();
        // Real time: KWin, another process, raises the desktop first; nothing tells when it did.
        QTest::qWait(200);
        QTRY_VERIFY_WITH_TIMEOUT(isDirectlyAbove(id, desktop->id), kWindowManagerMs);
        // An application's window comes above the video and takes the clicks.
        MaximizedWindow application;
        // Framed and shown first: until then it is a top-level window of its own.
        QTRY_VERIFY_WITH_TIMEOUT(test::isViewable(application.id), kWindowManagerMs);
        QTRY_VERIFY_WITH_TIMEOUT(topLevels().indexOf(topLevelOf(application.id)) > topLevels().indexOf(id),
                                 kWindowManagerMs);
        QTRY_COMPARE_WITH_TIMEOUT(windowTakingClicksAt(screen.center()), application.id, kWindowManagerMs);
        QTRY_VERIFY_WITH_TIMEOUT(isDirectlyAbove(id, desktop->id), kWindowManagerMs);

        stack.manager.stopVideoWallpaper();
        QTRY_VERIFY_WITH_TIMEOUT(stack.manager.wallpaperWindows().isEmpty(), kWindowManagerMs);
    }

private:
    QTemporaryDir m_dir;
    QString m_clip;
    test::PrivateSessionBus m_bus;
    QProcess m_kwin;
};

MURALIS_TEST_MAIN(TestX11KWinDesktop)

} // namespace tst_x11_kwindesktop

#include "tst_x11_kwindesktop.moc"
