#include "core/NotificationNames.h"
#include "engine/DisplayManager.h"
#include "engine/GStreamerVideoWallpaperBackend.h"
#include "engine/GStreamerWallpaperPlayer.h"
#include "engine/OverlayWallpaperWindow.h"
#include "engine/VideoWallpaperManager.h"
#include "engine/WindowMonitorManager.h"
#include "platform/NotificationCenter.h"
#include "platform/QtDisplays.h"
#include "platform/X11DesktopWindow.h"
#include "platform/X11Support.h"
#include "platform/X11WindowList.h"
#include "platform/fake/FakeDisplays.h"
#include "support/FfmpegClip.h"
#include "support/TestMain.h"
#include "support/X11RootReader.h"

#include <QElapsedTimer>
#include <QScreen>

#include <memory>

using namespace muralis;

namespace {

QList<xcb_atom_t> atomsOf(QWidget* widget, const char* property)
{
    xcb_connection_t* c = x11::connection();
    const auto values = x11::cardinals(c, xcb_window_t(widget->winId()), x11::atom(c, property), XCB_ATOM_ATOM);
    return values ? QList<xcb_atom_t>(values->begin(), values->end()) : QList<xcb_atom_t>{};
}

enum class Colour { red, blue, black, other };

Colour classify(quint32 rgb)
{
    const int r = int(rgb >> 16) & 0xff, g = int(rgb >> 8) & 0xff, b = int(rgb) & 0xff;
    if (r > 180 && g < 70 && b < 70)
        return Colour::red;
    if (b > 180 && r < 70 && g < 70)
        return Colour::blue;
    if (r < 20 && g < 20 && b < 20)
        return Colour::black;
    return Colour::other;
}

// The colours seen at each point over `ms` of watching the screen as another client does.
QList<QSet<Colour>> watch(const QList<QPoint>& points, int ms)
{
    test::X11RootReader reader;
    QList<QSet<Colour>> seen(points.size());
    QElapsedTimer timer;
    timer.start();
    do {
        for (qsizetype i = 0; i < points.size(); ++i)
            seen[i].insert(classify(reader.pixel(reader.screen->root, points[i].x(), points[i].y())));
        QTest::qWait(40);
    } while (timer.elapsed() < ms);
    return seen;
}

// The video wallpaper stack on the real X server, over the given displays.
struct Stack {
    explicit Stack(Displays& displays)
        : backend(desktopWindow)
        , displayManager(displays, Scheduler::shared())
        , monitor(displays, windowList, Scheduler::shared(), center)
        , manager(displayManager, monitor, backend, Scheduler::shared(), center, settings())
    {
    }
    static VideoWallpaperManager::Settings settings()
    {
        VideoWallpaperManager::Settings s;
        s.dynamicWallpaperVolume = [] { return 0.0; };
        s.improvedMenuBarSync = [] { return false; };
        s.intelligentWallpaperControl = [] { return false; };
        return s;
    }
    bool start(const QString& clip)
    {
        std::optional<bool> result;
        manager.startVideoWallpaper(clip, DisplayTarget::all(), [&](bool ok, std::optional<QString>) { result = ok; });
        return QTest::qWaitFor([&] { return result.has_value(); }, 15000) && *result;
    }
    GStreamerWallpaperPlayer* player(int i) { return static_cast<GStreamerWallpaperPlayer*>(manager.players().at(i)); }
    OverlayWallpaperWindow* window(int i)
    {
        return static_cast<OverlayWallpaperWindow*>(manager.wallpaperWindows().at(i));
    }

    X11WindowList windowList;
    X11DesktopWindow desktopWindow;
    GStreamerVideoWallpaperBackend backend;
    NotificationCenter center;
    DisplayManager displayManager;
    WindowMonitorManager monitor;
    VideoWallpaperManager manager;
};

} // namespace

// A real video wallpaper on a real X server: the video's own pixels in a
// desktop-level window, looping, one decoder for several screens, and the window
// list that the coverage monitor reads.
class TestX11VideoWallpaper : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != "xcb")
            QSKIP("needs an X server");
        QVERIFY(m_dir.isValid());
        // 4:3 pictures, red and blue by turns every half second, on a 16:9 screen.
        m_clip = m_dir.filePath("red-blue.mp4");
        if (!test::makeRedBlueClip(m_clip, "320x240", 2.0))
            QSKIP("ffmpeg could not make the test clip");
    }

    void showsTheVideoFillingADesktopWindow()
    {
        QtDisplays displays;
        Stack stack(displays);
        QVERIFY(stack.start(m_clip));
        QCOMPARE(stack.manager.wallpaperWindows().size(), QGuiApplication::screens().size());

        OverlayWallpaperWindow* window = stack.window(0);
        QVERIFY(window->isShowingVideo());
        QWidget* widget = window->widget();
        QVERIFY(widget->isVisible());
        const QRect screen = QGuiApplication::screens().at(0)->geometry();
        QCOMPARE(widget->geometry(), screen);
        xcb_connection_t* c = x11::connection();
        QCOMPARE(atomsOf(widget, "_NET_WM_WINDOW_TYPE").value(0), x11::atom(c, "_NET_WM_WINDOW_TYPE_DESKTOP"));
        const QList<xcb_atom_t> state = atomsOf(widget, "_NET_WM_STATE");
        for (const char* name : {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                                 "_NET_WM_STATE_SKIP_PAGER"})
            QVERIFY2(state.contains(x11::atom(c, name)), name);
        QVERIFY(widget->windowFlags().testFlag(Qt::WindowTransparentForInput));

        // The video's colours reach the screen and change, edge to edge: the 4:3 picture
        // is cropped to fill the 16:9 screen, with no black bars.
        const QList<QPoint> points{screen.center(), screen.topLeft() + QPoint(2, 2),
                                   screen.bottomRight() - QPoint(2, 2)};
        QTRY_VERIFY_WITH_TIMEOUT(!watch(points, 0).value(0).contains(Colour::black), 5000); // the first frame
        const QList<QSet<Colour>> seen = watch(points, 4000);
        QGuiApplication::primaryScreen()->grabWindow(0).save(test::outputFolder() + "/x11-video-wallpaper.png");
        for (const QSet<Colour>& colours : seen) {
            QVERIFY(colours.contains(Colour::red));
            QVERIFY(colours.contains(Colour::blue));
            QVERIFY(!colours.contains(Colour::black));
        }

        // It loops, on and on, and nothing of it goes through Qt's painting.
        GStreamerWallpaperPlayer* player = stack.player(0);
        QTRY_VERIFY_WITH_TIMEOUT(player->pipeline()->passes() >= 2, 10000);
        QVERIFY(player->isPlaying());
        QVERIFY(player->frameStats().rendered > 0);

        // The coverage monitor sees our wallpaper and skips it; an ordinary window covers the display.
        const quint32 id = VideoWallpaperManager::displayID(displays.screens().at(0));
        const auto listed = stack.windowList.windows();
        QVERIFY(listed.has_value());
        const auto ours = std::find_if(listed->begin(), listed->end(),
                                       [&](const WindowList::Window& w) { return w.id == widget->winId(); });
        QVERIFY(ours != listed->end());
        QCOMPARE(ours->kind, WindowList::Kind::desktop);
        QVERIFY(!stack.monitor.isDisplayCovered(id));

        QWidget cover;
        cover.setGeometry(screen);
        cover.show();
        QTRY_VERIFY(stack.monitor.hasFullScreenWindow(id));
        QVERIFY(stack.monitor.isDisplayCovered(id));
        cover.hide();
        QTRY_VERIFY(!stack.monitor.isDisplayCovered(id));

        stack.manager.stopVideoWallpaper();
        QTRY_VERIFY(stack.manager.wallpaperWindows().isEmpty());
        QVERIFY(!stack.manager.isPlaying());
    }

    void twoScreensShareOneDecoderAndPauseApart()
    {
        const QRect root = QGuiApplication::primaryScreen()->geometry();
        const QRect left(0, 0, root.width() / 2, root.height());
        const QRect right(root.width() / 2, 0, root.width() / 2, root.height());
        FakeDisplays displays;
        displays.setScreens({FakeDisplays::screen(11, "LEFT", left), FakeDisplays::screen(22, "RIGHT", right)});
        Stack stack(displays);
        QVERIFY(stack.start(m_clip));
        QCOMPARE(stack.manager.wallpaperWindows().size(), 2);
        QCOMPARE(stack.player(0)->pipeline(), stack.player(1)->pipeline());

        const QList<QPoint> points{left.center(), right.center()};
        QList<QSet<Colour>> seen = watch(points, 3000);
        QVERIFY(seen[0].contains(Colour::red) && seen[0].contains(Colour::blue));
        QVERIFY(seen[1].contains(Colour::red) && seen[1].contains(Colour::blue));

        // The window monitor pauses the right screen: it keeps its last frame while the left one plays on.
        stack.center.post(NotificationNames::wallpaperShouldPauseForDisplay, {},
                          {{UserInfoKeys::displayID, QVariant::fromValue(quint32(22))}});
        QTRY_VERIFY(stack.manager.pausedDisplays().contains(22));
        QTest::qWait(300); // a frame on its way may still land
        seen = watch(points, 3000);
        QVERIFY(seen[0].contains(Colour::red) && seen[0].contains(Colour::blue));
        QCOMPARE(seen[1].size(), 1);
        QVERIFY(!seen[1].contains(Colour::black));
        QVERIFY(stack.player(0)->pipeline()->isRunning());

        // Both paused: nothing is decoded any more, and a window that passes over the
        // wallpaper leaves the paused picture behind, not a hole.
        stack.manager.pauseVideoWallpaper();
        QTRY_VERIFY(!stack.player(0)->pipeline()->isRunning());
        const Colour held = *seen[1].cbegin();
        QWidget cover;
        cover.setGeometry(right.adjusted(100, 100, -100, -100));
        cover.show();
        QTRY_VERIFY(watch({right.center()}, 0).value(0) != QSet<Colour>{held});
        cover.hide();
        QTRY_COMPARE(watch({right.center()}, 0).value(0), QSet<Colour>{held});
        stack.manager.stopVideoWallpaper();
        QTRY_VERIFY(stack.manager.wallpaperWindows().isEmpty());
    }

    void aFrameStepDrawsOnlyEveryNthFrame()
    {
        QtDisplays displays;
        Stack stack(displays);
        QVERIFY(stack.start(m_clip));
        GStreamerWallpaperPlayer* player = stack.player(0);
        player->setFrameStep(4);
        QTest::qWait(300);
        const qint64 before = player->frameStats().rendered;
        QElapsedTimer timer;
        timer.start();
        QTest::qWait(3000);
        const qint64 drawn = player->frameStats().rendered - before;
        const double everyFrame = timer.elapsed() / 1000.0 * 25;
        QVERIFY2(drawn > 0, "the video still plays");
        QVERIFY2(drawn <= everyFrame / 4 + 3, qPrintable(QString::number(drawn)));
        stack.manager.stopVideoWallpaper();
        QTRY_VERIFY(stack.manager.wallpaperWindows().isEmpty());
    }

private:
    QTemporaryDir m_dir;
    QString m_clip;
};

MURALIS_TEST_MAIN(TestX11VideoWallpaper)
#include "tst_x11_videowallpaper.moc"
