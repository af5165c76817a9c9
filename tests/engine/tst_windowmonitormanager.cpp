/*
 * Tests how WindowMonitorManager judges, per display of a DisplayManager, whether the windows of a
 * FakeWindowList cover it, and when it emits displayCovered and displayFree. Fixture wires two
 * fake screens through a DisplayManager whose display list is only filled once the FakeScheduler
 * runs its pending work. Data-driven slots pin the thresholds: a 90 % covered share, and 95 % for
 * one window to count as full screen. They also pin the clipping of each window to a display and
 * to the work area. The other slots move fake time with FakeScheduler.advance to check the 2 s
 * periodic checks, notices only on change, the desktop's change listener, and displays that appear
 * or vanish.
 */
#include "engine/DisplayManager.h"
#include "engine/WindowMonitorManager.h"
#include "platform/fake/FakeDisplays.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeWindowList.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

namespace tst_windowmonitormanager {

using namespace muralis;
using namespace std::chrono_literals;
using Kind = WindowList::Kind;

namespace {

constexpr quint32 kLeft = 11;  // 1000 x 1000 at the origin
constexpr quint32 kRight = 22; // 500 x 500 to its right
// Ids of the two displays that coverageAcrossDisplaysAndPanels builds itself instead of using
// Fixture's screens.
constexpr quint32 kFirst = 1;
constexpr quint32 kSecond = 2;

// Shorthand so data rows default to an ordinary, non-full-screen window.
WindowList::Window window(QRect geometry, Kind kind = Kind::normal, bool fullScreen = false)
{
    return FakeWindowList::window(geometry, kind, fullScreen);
}

// Records a monitor's covered and free displays as "pause 11", "resume 22", ...
struct NoticeLog {
    // The connections have no context object, so they live as long as the monitor; each test
    // destroys its monitor before the Fixture holding this log, so the captured this never
    // dangles.
    void follow(WindowMonitorManager& monitor)
    {
        QObject::connect(&monitor, &WindowMonitorManager::displayCovered,
                         [this](quint32 id) { entries << QStringLiteral("pause ") + QString::number(id); });
        QObject::connect(&monitor, &WindowMonitorManager::displayFree,
                         [this](quint32 id) { entries << QStringLiteral("resume ") + QString::number(id); });
    }
    // Returns what was logged and empties the list, so each comparison sees only the notices since
    // the previous take.
    QStringList take() { return std::exchange(entries, {}); }
    QStringList entries;
};

struct Fixture {
    // Left is 1000 x 1000 at the origin and Right is 500 x 500 beside it, starting at x 1000, so
    // no window can overlap both vertically offset.
    Fixture()
    {
        setScreens({FakeDisplays::screen(kLeft, QStringLiteral("Left"), {0, 0, 1000, 1000}),
                    FakeDisplays::screen(kRight, QStringLiteral("Right"), {1000, 0, 500, 500})});
    }
    // The system's screens change; the display list follows in the same turn's work.
    void setScreens(const QList<Displays::Screen>& screens)
    {
        displays.setScreens(screens);
        // Without running the pending work the DisplayManager would not yet hold the new screens.
        scheduler.runPending();
    }
    FakeDisplays displays;
    FakeWindowList windows;
    FakeScheduler scheduler;
    // Declared after displays and scheduler because members are built in declaration order and
    // displayManager takes both by reference.
    DisplayManager displayManager{displays, scheduler};
    NoticeLog notices;
};

} // namespace

class TestWindowMonitorManager : public QObject {
    Q_OBJECT

private slots:
    void coverageRules_data()
    {
        QTest::addColumn<QList<WindowList::Window>>("list");
        QTest::addColumn<quint32>("display");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<bool>("covered");
        using L = QList<WindowList::Window>;

        QTest::newRow("no windows") << L{} << kLeft << false << false;
        // 1000 x 900 on 1000 x 1000 is exactly 0.90, covered; 899 rows give 0.899, not covered.
        QTest::newRow("share of exactly 90 % is covered") << L{window({0, 0, 1000, 900})} << kLeft << false << true;
        QTest::newRow("share just under 90 %") << L{window({0, 0, 1000, 899})} << kLeft << false << false;
        QTest::newRow("one window of exactly 95 % is full-screen")
            << L{window({0, 0, 1000, 950})} << kLeft << true << true;
        // 949 rows are not full screen, but 94.9 % is still above the covered share.
        QTest::newRow("one window just under 95 %") << L{window({0, 0, 1000, 949})} << kLeft << false << true;
        // The windows span rows 0–600 and 300–900, so their union is 900 of 1000 rows, 90 %; added
        // up they would make 120 %.
        QTest::newRow("two 60 % windows overlapping in 30 % make 90 %")
            << L{window({0, 0, 1000, 600}), window({0, 300, 1000, 600})} << kLeft << false << true;
        // Three identical 800 x 800 windows give 64 %, not 192 %: only the union of the windows
        // counts.
        QTest::newRow("three windows on one spot never count more than once")
            << L{window({0, 0, 800, 800}), window({0, 0, 800, 800}), window({0, 0, 800, 800})} << kLeft << false
            << false;
        // An 800 x 600 window is only 48 % of the display, yet the window manager's full-screen
        // flag alone makes it full screen and covered.
        QTest::newRow("window manager's full-screen state on a smaller window")
            << L{window({0, 0, 800, 600}, Kind::normal, true)} << kLeft << true << true;
        // The window runs from x 600 to 1600 and y 0 to 400. Its part on Right is 500 x 400 of 500
        // x 500, 80 %, under the covered share.
        QTest::newRow("a large window counts on a smaller display with its part there only")
            << L{window({600, 0, 1000, 400})} << kRight << false << false;
        // On Left its part is 400 x 400 of 1000 x 1000, 16 %.
        QTest::newRow("the same window is not full-screen on the larger display")
            << L{window({600, 0, 1000, 400})} << kLeft << false << false;
        // At 500 px high the window's part on Right is all 500 x 500 of it, 100 %, so it counts as
        // full screen there.
        QTest::newRow("a window filling the smaller display from across both is full-screen there")
            << L{window({600, 0, 1000, 500})} << kRight << true << true;
        // Right edges are exclusive: the window starts at x 1000, where Left ends, so nothing of
        // it lies on Left.
        QTest::newRow("window beside the display") << L{window({1000, 0, 500, 500})} << kLeft << false << false;
        QTest::newRow("desktop windows, ours among them, never count")
            << L{window({0, 0, 1000, 1000}, Kind::desktop)} << kLeft << false << false;
        QTest::newRow("panels never count")
            << L{window({0, 0, 1000, 1000}, Kind::dock, true)} << kLeft << false << false;
        // At 92 % a system UI surface would pass the share for an ordinary window, but it counts
        // only when it fills the display.
        QTest::newRow("shell surfaces count as full-screen only")
            << L{window({0, 0, 1000, 920}, Kind::systemUi)} << kLeft << false << false;
        QTest::newRow("a full-size shell surface is full-screen")
            << L{window({0, 0, 1000, 1000}, Kind::systemUi)} << kLeft << true << true;
    }

    void coverageRules()
    {
        QFETCH(QList<WindowList::Window>, list);
        QFETCH(quint32, display);
        QFETCH(bool, fullScreen);
        QFETCH(bool, covered);
        Fixture f;
        f.windows.list = list;
        WindowMonitorManager monitor(f.displayManager, f.windows, f.scheduler);
        f.notices.follow(monitor);
        QCOMPARE(monitor.hasFullScreenWindow(display), fullScreen);
        QCOMPARE(monitor.isDisplayCovered(display), covered);
        // Holds for every row, overlapping windows included, since the union is clipped to the
        // display.
        QVERIFY(monitor.windowCoverageRatio(display) <= 1.0);
    }

    // Displays of different sizes side by side (1920 x 1080 beside 2560 x 1440) and a
    // work area less a panel of 300 px along the bottom of the first: each window
    // counts with its part on each display, against the room windows have there.
    void coverageAcrossDisplaysAndPanels_data()
    {
        QTest::addColumn<QList<WindowList::Window>>("list");
        QTest::addColumn<bool>("withPanel");
        QTest::addColumn<quint32>("display");
        QTest::addColumn<bool>("covered");
        QTest::addColumn<int>("percent");
        using L = QList<WindowList::Window>;
        const QRect onFirst(0, 0, 1920, 780); // the first display's room above the panel

        // The window spans x 1000–2920: on the first display 920 x 1080 of 1920 x 1080 is 47.9 %;
        // on the second 1000 x 1080 of 2560 x 1440 is 29.3 %.
        QTest::newRow("a window straddling both covers 47 % of the first")
            << L{window({1000, 0, 1920, 1080})} << false << kFirst << false << 47;
        QTest::newRow("and 29 % of the second") << L{window({1000, 0, 1920, 1080})} << false << kSecond << false << 29;
        QTest::newRow("a maximized window under a large panel covers its display")
            << L{FakeWindowList::window(onFirst, Kind::normal, false, true)} << true << kFirst << true << 100;
        QTest::newRow("the same window not maximized fills the room there all the same")
            << L{window(onFirst)} << true << kFirst << true << 100;
        // With no work area the room is the whole display: 780 of 1080 rows is 72.2 %.
        QTest::newRow("without the work area it is 72 % of the display")
            << L{window(onFirst)} << false << kFirst << false << 72;
        // The window's middle, x 3190, lies on the second display. On the first only its 20 px
        // sliver counts: 20 of 1920 columns is 1.04 %.
        QTest::newRow("a maximized window covers only the display holding its middle")
            << L{FakeWindowList::window({1900, 0, 2580, 1440}, Kind::normal, false, true)} << true << kFirst << false
            << 1;
        // The work area cuts the second display's room to 2560 x 780 as well, and the window fills
        // all of it.
        QTest::newRow("a maximized window on the second display")
            << L{FakeWindowList::window({1900, 0, 2580, 1440}, Kind::normal, false, true)} << true << kSecond << true
            << 100;
        // The window's middle lies on the second display, which it covers although its share there
        // is 1200 x 780 of 2560 x 780 room, 46.9 %.
        QTest::newRow("a smaller maximized window counts where it is")
            << L{FakeWindowList::window({1920, 0, 1200, 800}, Kind::normal, false, true)} << true << kSecond << true
            << 46;
    }

    void coverageAcrossDisplaysAndPanels()
    {
        QFETCH(QList<WindowList::Window>, list);
        QFETCH(bool, withPanel);
        QFETCH(quint32, display);
        QFETCH(bool, covered);
        QFETCH(int, percent);
        FakeDisplays displays;
        displays.setScreens({FakeDisplays::screen(kFirst, QStringLiteral("DUMMY0"), {0, 0, 1920, 1080}),
                             FakeDisplays::screen(kSecond, QStringLiteral("DUMMY1"), {1920, 0, 2560, 1440})});
        FakeWindowList windows;
        windows.list = list;
        // _NET_WORKAREA spans both displays: the panel takes 300 px off the bottom of all.
        if (withPanel)
            windows.area = QRect(0, 0, 1920 + 2560, 780);
        FakeScheduler scheduler;
        DisplayManager displayManager(displays, scheduler);
        scheduler.runPending();
        WindowMonitorManager monitor(displayManager, windows, scheduler);
        QCOMPARE(monitor.isDisplayCovered(display), covered);
        // The ratio is truncated to whole percent, so 47.9 % reads 47.
        QCOMPARE(qint64(std::trunc(monitor.windowCoverageRatio(display) * 100)), percent);
    }

    void unreadableWindowListCoversNothing()
    {
        Fixture f;
        f.windows.list = {window({0, 0, 1000, 1000})};
        // A display-filling window is listed, yet an unreadable list must yield a zero ratio and
        // no pause, even once monitoring starts.
        f.windows.unavailable = true;
        WindowMonitorManager monitor(f.displayManager, f.windows, f.scheduler);
        f.notices.follow(monitor);
        QCOMPARE(monitor.windowCoverageRatio(kLeft), 0.0);
        QVERIFY(!monitor.isDisplayCovered(kLeft));
        monitor.startMonitoring();
        QVERIFY(f.notices.entries.isEmpty());
    }

    // Notices and log lines come with a change of a display's state, never with a
    // check that finds it as it was.
    void noticesFollowChangesOnly()
    {
        Fixture f;
        test::LogCapture log;
        WindowMonitorManager monitor(f.displayManager, f.windows, f.scheduler);
        f.notices.follow(monitor);
        // Before any check, every known display is reported with its wallpaper showing (true).
        QCOMPARE(monitor.displayWallpaperStates(), (QMap<quint32, bool>{{kLeft, true}, {kRight, true}}));

        f.windows.list = {window({0, 0, 1000, 1000})};
        // The first check runs within startMonitoring itself, so its notice is there before any
        // time passes.
        monitor.startMonitoring();
        monitor.startMonitoring(); // a second start changes nothing
        QVERIFY(monitor.isMonitoring());
        QCOMPARE(f.notices.take(), QStringList{QStringLiteral("pause 11")}); // checked at once
        QCOMPARE(f.windows.reads, 1); // one read of the window list serves both displays

        f.scheduler.advance(10s); // five more checks while it stays covered
        QVERIFY(f.notices.take().isEmpty());
        // Ten seconds at one check each 2 s makes five more checks, each reading the window list
        // once: 1 + 5 = 6.
        QCOMPARE(f.windows.reads, 6);
        QCOMPARE(monitor.displayWallpaperStates().value(kLeft), false);
        const auto lines = [&log](const char* phrase) {
            return log.count(QtInfoMsg, "muralis.engine", QString::fromLatin1(phrase));
        };
        QCOMPARE(lines("Display 11"), 1); // once, not at every check
        QCOMPARE(lines("Full screen"), 1);

        f.windows.list.clear();
        f.scheduler.advance(1999ms);
        QVERIFY(f.notices.entries.isEmpty()); // the next check is 2.0 s after the last
        // The interval is counted from the last check, so the free state shows exactly at 2000 ms
        // and not at 1999.
        f.scheduler.advance(1ms);
        QCOMPARE(f.notices.take(), QStringList{QStringLiteral("resume 11")});
        f.scheduler.advance(10s);
        QCOMPARE(lines("Display 11"), 2);
        QCOMPARE(lines("no longer covered"), 1);

        // Windows over most of a display: the share is logged once, with the pause.
        f.windows.list = {window({1000, 0, 500, 250}), window({1000, 250, 480, 250})};
        f.scheduler.advance(6s);
        QCOMPARE(f.notices.take(), QStringList{QStringLiteral("pause 22")});
        QCOMPARE(lines("Display 22"), 1);
        QCOMPARE(lines("coverage detected (98%)"), 1);

        // Stopping resumes every display it knows, paused or not.
        monitor.stopMonitoring();
        QVERIFY(!monitor.isMonitoring());
        // Display 11 was already free, yet the stop resumes it too, in display order.
        QCOMPARE(f.notices.take(), (QStringList{QStringLiteral("resume 11"), QStringLiteral("resume 22")}));
        const int reads = f.windows.reads;
        f.scheduler.advance(10s);
        QCOMPARE(f.windows.reads, reads); // no more checks
        // Stopping also cancels the scheduled check rather than leaving it to run idle.
        QCOMPARE(f.scheduler.pendingCount(), 0);

        monitor.stopMonitoring(); // while idle: nothing
        QVERIFY(f.notices.entries.isEmpty());
    }

    // Where the desktop tells of changes to its windows (sway's events), a change
    // counts at once, not at the next check; after the stop, or once the monitor is
    // gone, the desktop no longer calls it.
    void changesTheDesktopTellsCountAtOnce()
    {
        Fixture f;
        {
            WindowMonitorManager monitor(f.displayManager, f.windows, f.scheduler);
            f.notices.follow(monitor);
            // The monitor registers with the desktop only while monitoring, not on construction.
            QVERIFY(!f.windows.listener);
            monitor.startMonitoring();
            QVERIFY(f.windows.listener);
            f.windows.list = {window({0, 0, 1000, 1000}, Kind::normal, true)};
            // announceChange runs a check at once, with no scheduler advance in between.
            f.windows.announceChange();
            QCOMPARE(f.notices.take(), QStringList{QStringLiteral("pause 11")});
            f.windows.list.clear();
            f.windows.announceChange();
            QCOMPARE(f.notices.take(), QStringList{QStringLiteral("resume 11")});
            monitor.stopMonitoring();
            QVERIFY(!f.windows.listener);
            // Restarted and left running, so the destructor at the end of the scope must
            // unregister it.
            monitor.startMonitoring();
        }
        QVERIFY(!f.windows.listener);
    }

    void displaysAttachedLaterEnterOnlyWhenCovered()
    {
        Fixture f;
        WindowMonitorManager monitor(f.displayManager, f.windows, f.scheduler);
        f.notices.follow(monitor);
        auto screens = f.displays.screens();
        // Both screens arrive after the monitor exists; the window added next fills 44 exactly and
        // misses 33.
        screens.append(FakeDisplays::screen(33, QStringLiteral("Late"), {0, 1000, 800, 600}));
        screens.append(FakeDisplays::screen(44, QStringLiteral("Later"), {800, 1000, 800, 600}));
        f.setScreens(screens);

        f.windows.list = {window({800, 1000, 800, 600})};
        monitor.startMonitoring();
        QCOMPARE(f.notices.take(), QStringList{QStringLiteral("pause 44")});
        // A display added later appears in the states only once it has been covered, so 33 is
        // absent.
        QVERIFY(!monitor.displayWallpaperStates().contains(33));
        monitor.stopMonitoring();
        // The stop resumes every display the monitor knows, 44 among them, but not 33, which it
        // never entered.
        QCOMPARE(f.notices.take(),
                 (QStringList{QStringLiteral("resume 11"), QStringLiteral("resume 22"), QStringLiteral("resume 44")}));
    }

    // The monitor reads the screens from the display list: one that hears of a change
    // of the screens finds the new ones in it already, and a display that went is
    // never checked again.
    void listenersOfAScreenChangeCheckTheNewScreens()
    {
        Fixture f;
        WindowMonitorManager monitor(f.displayManager, f.windows, f.scheduler);
        f.notices.follow(monitor);
        f.windows.list = {window({0, 1000, 800, 600})};
        // setScreens runs the pending work, DisplayManager emits screenConfigurationChanged, and
        // this check must already find screen 33 in the list.
        QObject::connect(&f.displayManager, &DisplayManager::screenConfigurationChanged, &monitor,
                         [&monitor] { monitor.checkAllDisplays(); });
        QVERIFY(!monitor.isDisplayCovered(33));

        f.setScreens({FakeDisplays::screen(kLeft, QStringLiteral("Left"), {0, 0, 1000, 1000}),
                      FakeDisplays::screen(33, QStringLiteral("Late"), {0, 1000, 800, 600})});
        QCOMPARE(f.notices.take(), QStringList{QStringLiteral("pause 33")});
        QVERIFY(monitor.isDisplayCovered(33));

        // Gone: the next check knows nothing of it.
        f.setScreens({FakeDisplays::screen(kLeft, QStringLiteral("Left"), {0, 0, 1000, 1000})});
        QVERIFY(!monitor.isDisplayCovered(33));
        QCOMPARE(monitor.windowCoverageRatio(33), 0.0);
        QVERIFY(f.notices.take().isEmpty());
    }
};

MURALIS_TEST_MAIN(TestWindowMonitorManager)

} // namespace tst_windowmonitormanager

#include "tst_windowmonitormanager.moc"
