#include <gst/gst.h>

#include "engine/DisplayManager.h"
#include "engine/GStreamerVideoWallpaperBackend.h"
#include "engine/GStreamerWallpaperPlayer.h"
#include "engine/VideoWallpaperManager.h"
#include "engine/WindowMonitorManager.h"
#include "engine/X11WallpaperWindow.h"
#include "platform/QtDisplays.h"
#include "platform/QtScheduler.h"
#include "platform/X11Support.h"
#include "platform/X11VideoDisplay.h"
#include "platform/X11WindowList.h"
#include "platform/fake/FakeDisplays.h"
#include "platform/fake/FakeUserDefaults.h"
#include "support/FfmpegClip.h"
#include "support/TestMain.h"
#include "support/VideoPixels.h"
#include "support/X11RootReader.h"
#include "support/X11Windows.h"

#include <QElapsedTimer>
#include <QScreen>

#include <algorithm>
#include <functional>
#include <memory>

namespace tst_x11_videowallpaper {

using namespace muralis;
using test::classify;
using test::Colour;

namespace {

constexpr double kRedBlueSeconds = 2.0;

// The colours seen at each point over `ms` of watching the screen as another client
// does, or until `enough` says that what was seen settles the question.
QList<QSet<Colour>> watch(const QList<QPoint>& points, int ms,
                          const std::function<bool(const QList<QSet<Colour>>&)>& enough = {})
{
    test::X11RootReader reader;
    QList<QSet<Colour>> seen(points.size());
    QElapsedTimer timer;
    timer.start();
    do {
        for (qsizetype i = 0; i < points.size(); ++i)
            seen[i].insert(classify(reader.pixel(reader.screen->root, points[i].x(), points[i].y())));
        if (enough && enough(seen))
            break;
        QTest::qWait(40); // the next look, a frame later; the main loop runs meanwhile
    } while (timer.elapsed() < ms);
    return seen;
}

// As watch(), ended as soon as every point has shown both of the clip's colours.
QList<QSet<Colour>> watchUntilRedAndBlue(const QList<QPoint>& points, int ms)
{
    return watch(points, ms, [](const QList<QSet<Colour>>& seen) {
        return std::all_of(seen.cbegin(), seen.cend(), [](const QSet<Colour>& colours) {
            return colours.contains(Colour::red) && colours.contains(Colour::blue);
        });
    });
}

bool isPicture(const QPoint& point)
{
    const QSet<Colour> seen = watch({point}, 0).value(0);
    return seen == QSet<Colour>{Colour::red} || seen == QSet<Colour>{Colour::blue};
}

// The display list of `screens`, numbered from 1 and named S0, S1, ...
QList<Displays::Screen> numberedScreens(const QList<QRect>& screens)
{
    QList<Displays::Screen> list;
    for (qsizetype i = 0; i < screens.size(); ++i)
        list.append(FakeDisplays::screen(quint32(i + 1), QStringLiteral("S%1").arg(i), screens[i]));
    return list;
}

// Screens side by side over the root window, as wide as the given parts of its width.
QList<QRect> sideBySide(const QList<int>& parts)
{
    const QRect root = QGuiApplication::primaryScreen()->geometry();
    int total = 0;
    for (int part : parts)
        total += part;
    QList<QRect> screens;
    int left = 0;
    for (int part : parts) {
        const int width = root.width() * part / total;
        screens.append(QRect(left, 0, width, root.height()));
        left += width;
    }
    return screens;
}

// The video wallpaper stack on the real X server, over the given displays.
struct Stack {
    explicit Stack(Displays& displays)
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
    GStreamerWallpaperPlayer* player(int i) { return static_cast<GStreamerWallpaperPlayer*>(manager.players().at(i)); }
    X11WallpaperWindow* window(int i) { return static_cast<X11WallpaperWindow*>(manager.wallpaperWindows().at(i)); }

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

// A real video wallpaper on a real X server: the video's own pixels in a
// desktop-level window, looping, one decoder for several screens, and the window
// list that the coverage monitor reads.
class TestX11VideoWallpaper : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            QSKIP("needs an X server");
        QVERIFY(m_dir.isValid());
        // 4:3 pictures, red and blue by turns every half second, on a 16:9 screen.
        m_clip = m_dir.filePath(QStringLiteral("red-blue.mp4"));
        if (!test::makeRedBlueClip(m_clip, QStringLiteral("320x240"), kRedBlueSeconds))
            QSKIP("ffmpeg could not make the test clip");
    }

    void showsTheVideoFillingADesktopWindow()
    {
        QtDisplays displays;
        Stack stack(displays);
        QVERIFY(stack.start(m_clip));
        QCOMPARE(stack.manager.wallpaperWindows().size(), QGuiApplication::screens().size());

        X11WallpaperWindow* window = stack.window(0);
        QVERIFY(window->isShowingVideo());
        const quint32 id = window->windowId();
        const QRect screen = QGuiApplication::screens().at(0)->geometry();
        QCOMPARE(test::windowGeometry(id), screen);
        QVERIFY(test::isViewable(id));
        QCOMPARE(test::windowAtoms(id, "_NET_WM_WINDOW_TYPE").value(0), test::atomNamed("_NET_WM_WINDOW_TYPE_DESKTOP"));
        const QList<xcb_atom_t> state = test::windowAtoms(id, "_NET_WM_STATE");
        for (const char* name :
             {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
            QVERIFY2(state.contains(test::atomNamed(name)), name);
        QVERIFY2(test::takesNoInput(id), "clicks go through it");

        // The video's colours reach the screen and change, edge to edge: the 4:3 picture
        // is cropped to fill the 16:9 screen, with no black bars.
        const QList<QPoint> points{screen.center(), screen.topLeft() + QPoint(2, 2),
                                   screen.bottomRight() - QPoint(2, 2)};
        QTRY_VERIFY_WITH_TIMEOUT(!watch(points, 0).value(0).contains(Colour::black), 5000); // the first frame
        const QList<QSet<Colour>> seen = watch(points, 4000);
        QGuiApplication::primaryScreen()->grabWindow(0).save(test::outputFolder()
                                                             + QStringLiteral("/x11-video-wallpaper.png"));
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
        const quint32 displayId = VideoWallpaperManager::displayID(displays.screens().at(0));
        const auto listed = stack.windowList.windows();
        QVERIFY(listed.has_value());
        const auto ours
            = std::find_if(listed->begin(), listed->end(), [&](const WindowList::Window& w) { return w.id == id; });
        QVERIFY(ours != listed->end());
        QCOMPARE(ours->kind, WindowList::Kind::desktop);
        QVERIFY(!stack.monitor.isDisplayCovered(displayId));

        QWidget cover;
        cover.setGeometry(screen);
        cover.show();
        QTRY_VERIFY(stack.monitor.hasFullScreenWindow(displayId));
        QVERIFY(stack.monitor.isDisplayCovered(displayId));
        cover.hide();
        QTRY_VERIFY(!stack.monitor.isDisplayCovered(displayId));

        stack.manager.stopVideoWallpaper();
        QTRY_VERIFY(stack.manager.wallpaperWindows().isEmpty());
        QVERIFY(!stack.manager.isPlaying());
    }

    // Screens of one size share the conversion as well as the decoder; each window
    // still pauses on its own, the first one (whose images the conversion writes
    // into) as well as the other.
    void twoScreensShareOneDecoderAndPauseApart_data()
    {
        QTest::addColumn<int>("paused");
        QTest::newRow("the first window pauses") << 0;
        QTest::newRow("the second window pauses") << 1;
    }
    void twoScreensShareOneDecoderAndPauseApart()
    {
        QFETCH(int, paused);
        const int playing = 1 - paused;
        const QList<QRect> screens = sideBySide({1, 1});
        FakeDisplays displays;
        displays.setScreens({FakeDisplays::screen(11, QStringLiteral("LEFT"), screens[0]),
                             FakeDisplays::screen(22, QStringLiteral("RIGHT"), screens[1])});
        Stack stack(displays);
        QVERIFY(stack.start(m_clip));
        QCOMPARE(stack.manager.wallpaperWindows().size(), 2);
        QCOMPARE(stack.player(0)->pipeline(), stack.player(1)->pipeline());
        QCOMPARE(stack.player(0)->pipeline()->conversionCount(), 1);

        const QList<QPoint> points{screens[0].center(), screens[1].center()};
        QList<QSet<Colour>> seen = watchUntilRedAndBlue(points, 3000);
        QVERIFY(seen[0].contains(Colour::red) && seen[0].contains(Colour::blue));
        QVERIFY(seen[1].contains(Colour::red) && seen[1].contains(Colour::blue));

        // The window monitor pauses one screen: it keeps its last frame while the other plays on.
        const quint32 pausedID = paused == 0 ? 11 : 22;
        emit stack.monitor.displayCovered(pausedID);
        QTRY_VERIFY(stack.manager.pausedDisplays().contains(pausedID));
        // Real time: a frame on its way may still land; nothing tells when the last one did.
        QTest::qWait(300);
        seen = watch(points, 3000);
        QVERIFY(seen[playing].contains(Colour::red) && seen[playing].contains(Colour::blue));
        QCOMPARE(seen[paused].size(), 1);
        QVERIFY(!seen[paused].contains(Colour::black));
        QVERIFY(stack.player(0)->pipeline()->isRunning());

        // Both paused: nothing is decoded any more, and a window that passes over the
        // wallpaper leaves the paused picture behind, not a hole.
        stack.manager.pauseVideoWallpaper();
        QTRY_VERIFY(!stack.player(0)->pipeline()->isRunning());
        const Colour held = *seen[paused].cbegin();
        QWidget cover;
        cover.setGeometry(screens[paused].adjusted(100, 100, -100, -100));
        cover.show();
        QTRY_VERIFY(watch({points[paused]}, 0).value(0) != QSet<Colour>{held});
        cover.hide();
        QTRY_COMPARE(watch({points[paused]}, 0).value(0), QSet<Colour>{held});
        stack.manager.stopVideoWallpaper();
        QTRY_VERIFY(stack.manager.wallpaperWindows().isEmpty());
    }

    // The frames are converted once per size of screen, and every screen shows the
    // video, also after one of the screens sharing a conversion closed its window.
    void screensOfOneSizeShareTheConversion_data()
    {
        QTest::addColumn<QList<int>>("widths"); // parts of the root window's width, side by side
        QTest::addColumn<int>("conversions");
        QTest::addColumn<int>("afterTheFirstCloses");
        QTest::newRow("two of one size") << QList<int>{1, 1} << 1 << 1;
        QTest::newRow("two of different sizes") << QList<int>{2, 1} << 2 << 1;
        QTest::newRow("two of one size beside a larger one") << QList<int>{1, 1, 2} << 2 << 2;
        QTest::newRow("three of one size") << QList<int>{1, 1, 1} << 1 << 1;
    }
    void screensOfOneSizeShareTheConversion()
    {
        QFETCH(QList<int>, widths);
        QFETCH(int, conversions);
        QFETCH(int, afterTheFirstCloses);
        const QList<QRect> screens = sideBySide(widths);
        FakeDisplays displays;
        displays.setScreens(numberedScreens(screens));
        Stack stack(displays);
        QVERIFY(stack.start(m_clip));
        QCOMPARE(stack.manager.wallpaperWindows().size(), screens.size());
        WallpaperPipeline* pipeline = stack.player(0)->pipeline();
        QCOMPARE(pipeline->conversionCount(), conversions);

        QList<QPoint> points;
        for (const QRect& screen : screens)
            points.append(screen.center());
        QList<QSet<Colour>> seen = watchUntilRedAndBlue(points, 3000);
        for (qsizetype i = 0; i < seen.size(); ++i)
            QVERIFY2(seen[i].contains(Colour::red) && seen[i].contains(Colour::blue), qPrintable(QString::number(i)));
        for (int i = 0; i < screens.size(); ++i)
            QVERIFY(stack.player(i)->frameStats().rendered > 0);

        // The others play on when the first screen's window goes.
        const qint64 before = stack.player(1)->frameStats().rendered;
        stack.manager.wallpaperWindows().at(0)->close();
        QCOMPARE(pipeline->conversionCount(), afterTheFirstCloses);
        seen = watchUntilRedAndBlue(points.mid(1), 3000);
        for (qsizetype i = 0; i < seen.size(); ++i)
            QVERIFY2(seen[i].contains(Colour::red) && seen[i].contains(Colour::blue), qPrintable(QString::number(i)));
        QVERIFY2(stack.player(1)->frameStats().rendered > before, "its frame count goes on");
        stack.manager.stopVideoWallpaper();
        QTRY_VERIFY(stack.manager.wallpaperWindows().isEmpty());
    }

    // While everything is paused, a screen of the same size comes or goes: the branch
    // they share is built again, and the screen that stays still has its picture to
    // draw when a window passing over it uncovers it.
    void aPausedScreenKeepsItsPictureWhenItsBranchIsBuiltAgain_data()
    {
        QTest::addColumn<bool>("comes");
        QTest::newRow("a screen of the same size goes") << false;
        QTest::newRow("a screen of the same size comes") << true;
    }
    void aPausedScreenKeepsItsPictureWhenItsBranchIsBuiltAgain()
    {
        QFETCH(bool, comes);
        const QList<QRect> screens = sideBySide({1, 1});
        const Displays::Screen left = FakeDisplays::screen(11, QStringLiteral("LEFT"), screens[0]);
        const Displays::Screen right = FakeDisplays::screen(22, QStringLiteral("RIGHT"), screens[1]);
        FakeDisplays displays;
        displays.setScreens(comes ? QList<Displays::Screen>{left} : QList<Displays::Screen>{left, right});
        Stack stack(displays);
        QVERIFY(stack.start(m_clip));
        WallpaperPipeline* pipeline = stack.player(0)->pipeline();
        QTRY_VERIFY_WITH_TIMEOUT(isPicture(screens[0].center()), 5000);
        stack.manager.pauseVideoWallpaper();
        QTRY_VERIFY(!pipeline->isRunning());
        // Real time: a frame on its way may still land; nothing tells when the last one did.
        QTest::qWait(300);

        std::shared_ptr<WallpaperPlayer> player;
        std::unique_ptr<WallpaperWindow> joined;
        if (comes) {
            player = stack.backend.createPlayer(m_clip);
            QTRY_COMPARE(player->status(), WallpaperPlayer::Status::ready);
            joined = stack.backend.createWindow(right, *player);
            QVERIFY(static_cast<X11WallpaperWindow*>(joined.get())->isShowingVideo());
        } else {
            stack.manager.wallpaperWindows().at(1)->close();
        }
        QCOMPARE(pipeline->conversionCount(), 1);
        QVERIFY(!pipeline->isRunning());
        // Real time: the X server takes the windows' changes and tells their exposures;
        // nothing tells when the last has come.
        QTest::qWait(300);

        QWidget cover;
        cover.setGeometry(screens[0].adjusted(100, 100, -100, -100));
        cover.show();
        QTRY_VERIFY(!isPicture(screens[0].center()));
        cover.hide();
        QTRY_VERIFY_WITH_TIMEOUT(isPicture(screens[0].center()), 3000);
        if (comes)
            QTRY_VERIFY_WITH_TIMEOUT(isPicture(screens[1].center()), 3000);
        QVERIFY(!pipeline->isRunning());
        joined.reset();
        stack.manager.stopVideoWallpaper();
        QTRY_VERIFY(stack.manager.wallpaperWindows().isEmpty());
    }

    // With every window closed, the player plays on at the clip's own pace: the sink
    // keeps to the clock with no surface to show frames on.
    void playbackKeepsToTheClockWithNoWindowLeft()
    {
        const QList<QRect> screens = sideBySide({1, 1});
        FakeDisplays displays;
        displays.setScreens(numberedScreens(screens));
        Stack stack(displays);
        QVERIFY(stack.start(m_clip));
        WallpaperPipeline* pipeline = stack.player(0)->pipeline();
        for (WallpaperWindow* window : stack.manager.wallpaperWindows())
            window->close();
        QCOMPARE(pipeline->conversionCount(), 0);
        QVERIFY(pipeline->isRunning());
        const qint64 before = pipeline->passes();
        QElapsedTimer timer;
        timer.start();
        QTest::qWait(4000); // real time: the pace is measured against the clock
        const double clipPasses = timer.elapsed() / 1000.0 / kRedBlueSeconds;
        const qint64 passes = pipeline->passes() - before;
        QVERIFY2(passes >= 1, "the video still plays");
        QVERIFY2(passes <= clipPasses + 1, qPrintable(QString::number(passes)));
        stack.manager.stopVideoWallpaper();
        QTRY_VERIFY(stack.manager.wallpaperWindows().isEmpty());
    }

    void aFrameStepDrawsOnlyEveryNthFrame_data()
    {
        QTest::addColumn<int>("screenCount");
        QTest::newRow("one screen") << 1;
        QTest::newRow("two screens sharing the conversion") << 2;
    }
    void aFrameStepDrawsOnlyEveryNthFrame()
    {
        QFETCH(int, screenCount);
        const QList<QRect> screens = sideBySide(QList<int>(screenCount, 1));
        FakeDisplays displays;
        displays.setScreens(numberedScreens(screens));
        Stack stack(displays);
        QVERIFY(stack.start(m_clip));
        stack.manager.setFrameStep(4);
        // Real time: frames already on their way at the old step land first; nothing tells
        // when the last one did.
        QTest::qWait(300);
        QList<qint64> before;
        for (int i = 0; i < screenCount; ++i)
            before.append(stack.player(i)->frameStats().rendered);
        QElapsedTimer timer;
        timer.start();
        QTest::qWait(3000); // real time: the pace is measured against the clock
        const double everyFrame = timer.elapsed() / 1000.0 * 25;
        for (int i = 0; i < screenCount; ++i) {
            const qint64 drawn = stack.player(i)->frameStats().rendered - before[i];
            QVERIFY2(drawn > 0, "the video still plays");
            QVERIFY2(drawn <= everyFrame / 4 + 3, qPrintable(QString::number(drawn)));
        }
        stack.manager.stopVideoWallpaper();
        QTRY_VERIFY(stack.manager.wallpaperWindows().isEmpty());
    }

private:
    QTemporaryDir m_dir;
    QString m_clip;
};

MURALIS_TEST_MAIN(TestX11VideoWallpaper)

} // namespace tst_x11_videowallpaper

#include "tst_x11_videowallpaper.moc"
