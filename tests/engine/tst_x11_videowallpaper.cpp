#include "engine/DisplayManager.h"
#include "engine/QtVideoWallpaperBackend.h"
#include "engine/VideoSinkWidget.h"
#include "engine/VideoWallpaperManager.h"
#include "engine/WindowMonitorManager.h"
#include "platform/NotificationCenter.h"
#include "platform/QtDisplays.h"
#include "platform/X11DesktopWindow.h"
#include "platform/X11Support.h"
#include "platform/X11WindowList.h"
#include "support/TestMain.h"

#include <QProcess>
#include <QScreen>

using namespace muralis;

namespace {

QList<xcb_atom_t> atomsOf(QWidget* widget, const char* property)
{
    xcb_connection_t* c = x11::connection();
    const auto values = x11::cardinals(c, xcb_window_t(widget->winId()), x11::atom(c, property), XCB_ATOM_ATOM);
    return values ? QList<xcb_atom_t>(values->begin(), values->end()) : QList<xcb_atom_t>{};
}

} // namespace

// A real video wallpaper on a real X server: desktop-level window, looping
// playback, and the window list that the coverage monitor reads.
class TestX11VideoWallpaper : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != "xcb")
            QSKIP("needs an X server");
        QVERIFY(m_dir.isValid());
        m_clip = m_dir.filePath("clip.mp4");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1",
                                "-pix_fmt", "yuv420p", "-c:v", "libx264", m_clip});
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
            QSKIP("ffmpeg could not make the test clip");
    }

    void playsLoopingInADesktopWindow()
    {
        QtDisplays displays;
        X11WindowList windowList;
        X11DesktopWindow desktopWindow;
        QtVideoWallpaperBackend backend(desktopWindow);
        NotificationCenter center;
        DisplayManager displayManager(displays, Scheduler::shared());
        WindowMonitorManager monitor(displays, windowList, Scheduler::shared(), center);
        VideoWallpaperManager::Settings settings;
        settings.dynamicWallpaperVolume = [] { return 0.0; };
        settings.improvedMenuBarSync = [] { return false; };
        settings.intelligentWallpaperControl = [] { return false; };
        VideoWallpaperManager manager(displayManager, monitor, backend, Scheduler::shared(), center, settings);

        std::optional<bool> result;
        manager.startVideoWallpaper(m_clip, DisplayTarget::all(), [&](bool ok, std::optional<QString>) { result = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 15000);
        QVERIFY(*result);
        QCOMPARE(manager.wallpaperWindows().size(), QGuiApplication::screens().size());

        auto* window = static_cast<VideoWallpaperWindow*>(manager.wallpaperWindows().at(0));
        QWidget* widget = window->widget();
        QVERIFY(widget->isVisible());
        QCOMPARE(widget->geometry(), QGuiApplication::screens().at(0)->geometry());
        xcb_connection_t* c = x11::connection();
        QCOMPARE(atomsOf(widget, "_NET_WM_WINDOW_TYPE").value(0), x11::atom(c, "_NET_WM_WINDOW_TYPE_DESKTOP"));
        const QList<xcb_atom_t> state = atomsOf(widget, "_NET_WM_STATE");
        for (const char* name : {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                                 "_NET_WM_STATE_SKIP_PAGER"})
            QVERIFY2(state.contains(x11::atom(c, name)), name);
        QVERIFY(widget->windowFlags().testFlag(Qt::WindowTransparentForInput));

        int loops = 0;
        connect(manager.players().at(0), &WallpaperPlayer::playedToEnd, this, [&] { ++loops; });
        // Frames keep reaching the screen through the loop (how many depends on the machine's load).
        QTRY_VERIFY_WITH_TIMEOUT(loops >= 1, 10000);
        const int paintedByFirstLoop = window->sinkWidget()->paintedFrames();
        QVERIFY(paintedByFirstLoop > 0);
        QTRY_VERIFY_WITH_TIMEOUT(loops >= 2, 10000);
        QVERIFY(manager.players().at(0)->isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(window->sinkWidget()->paintedFrames() > paintedByFirstLoop, 5000);
        QGuiApplication::primaryScreen()->grabWindow(0).save(test::outputFolder() + "/x11-video-wallpaper.png");

        // The coverage monitor sees our wallpaper and skips it; an ordinary window covers the display.
        const quint32 id = VideoWallpaperManager::displayID(displays.screens().at(0));
        const auto listed = windowList.windows();
        QVERIFY(listed.has_value());
        const auto ours = std::find_if(listed->begin(), listed->end(),
                                       [&](const WindowList::Window& w) { return w.id == widget->winId(); });
        QVERIFY(ours != listed->end());
        QCOMPARE(ours->kind, WindowList::Kind::desktop);
        QVERIFY(!monitor.isDisplayCovered(id));

        QWidget cover;
        cover.setGeometry(QGuiApplication::primaryScreen()->geometry());
        cover.show();
        QTRY_VERIFY(monitor.hasFullScreenWindow(id));
        QVERIFY(monitor.isDisplayCovered(id));
        cover.hide();
        QTRY_VERIFY(!monitor.isDisplayCovered(id));

        manager.stopVideoWallpaper();
        QTRY_VERIFY(manager.wallpaperWindows().isEmpty());
        QVERIFY(!manager.isPlaying());
    }

private:
    QTemporaryDir m_dir;
    QString m_clip;
};

MURALIS_TEST_MAIN(TestX11VideoWallpaper)
#include "tst_x11_videowallpaper.moc"
