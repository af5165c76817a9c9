/*
 * Tests DisplayManager against FakeDisplays and FakeScheduler. The constructor reads nothing, so
 * each test sets the fake screens, builds the manager and calls runPending before the list exists.
 * The tests check several behaviours: the order of the list (main screen first, the rest by name
 * with ties kept), the names given to unnamed screens, and the order of the three change signals.
 * They also check how targets resolve to screens, with a warning and a fall back to the main
 * screen. Finally, DisplayInfo and DisplayTarget equality depend on the id alone, and
 * numberForOutputName gives the same number on every run.
 */
#include "engine/DisplayManager.h"
#include "platform/fake/FakeDisplays.h"
#include "platform/fake/FakeScheduler.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

namespace tst_displaymanager {

using namespace muralis;

namespace {

// Rows can leave out the geometry (a 1920x1080 area at the origin) and the built-in flag (false).
Displays::Screen screen(quint32 number, const QString& name, QRect geometry = {0, 0, 1920, 1080}, bool builtIn = false)
{
    return FakeDisplays::screen(number, name, geometry, builtIn);
}

// Keeps the list's order, so a comparison checks the order as well as membership.
QList<quint32> ids(const QList<DisplayInfo>& displays)
{
    QList<quint32> result;
    for (const DisplayInfo& d : displays)
        result.append(d.id);
    return result;
}

// Keeps the list's order, like ids, so a compare checks the names and their order together.
QStringList names(const QList<DisplayInfo>& displays)
{
    QStringList result;
    for (const DisplayInfo& d : displays)
        result.append(d.name);
    return result;
}

} // namespace

class TestDisplayManager : public QObject {
    Q_OBJECT

private slots:
    // Before the first update the list is empty and allTargets holds only the all target. After
    // one run there is one display and two targets, all then specific(that display), and one
    // display still does not count as multiple.
    void emptyUntilTheFirstUpdateRuns()
    {
        FakeDisplays displays;
        displays.setScreens({screen(1, QStringLiteral("A"))});
        FakeScheduler scheduler;
        DisplayManager manager(displays, scheduler);
        QVERIFY(manager.availableDisplays().isEmpty());
        QVERIFY(!manager.hasMultipleDisplays());
        QCOMPARE(manager.allTargets(), QList<DisplayTarget>{DisplayTarget::all()});

        scheduler.runPending();
        QCOMPARE(ids(manager.availableDisplays()), QList<quint32>{1});
        QVERIFY(!manager.hasMultipleDisplays());
        QCOMPARE(
            manager.allTargets(),
            (QList<DisplayTarget>{DisplayTarget::all(), DisplayTarget::specific(manager.availableDisplays().at(0))}));
    }

    // mainIndex is the position in screens that setScreens marks as main, and -1 marks none. In
    // the second row, M at index 1 comes first, then A and C by name, giving ids 2, 3, 1.
    void orderAndNames_data()
    {
        QTest::addColumn<QList<Displays::Screen>>("screens");
        QTest::addColumn<int>("mainIndex");
        QTest::addColumn<QList<quint32>>("expectedIds");
        QTest::addColumn<QStringList>("expectedNames");

        QTest::newRow("main first though another name sorts before it")
            << QList{screen(1, QStringLiteral("Zeta")), screen(2, QStringLiteral("Alpha"))} << 0 << QList<quint32>{1, 2}
            << QStringList{QStringLiteral("Zeta"), QStringLiteral("Alpha")};
        QTest::newRow("main in the middle, others by name")
            << QList{screen(1, QStringLiteral("C")), screen(2, QStringLiteral("M")), screen(3, QStringLiteral("A"))}
            << 1 << QList<quint32>{2, 3, 1}
            << QStringList{QStringLiteral("M"), QStringLiteral("A"), QStringLiteral("C")};
        // The sort is stable: ids 7 and 3 share the name "Same", so after main 5 they stay in the
        // given order 7, 3.
        QTest::newRow("equal names keep the system's order")
            << QList{screen(7, QStringLiteral("Same")), screen(3, QStringLiteral("Same")),
                     screen(5, QStringLiteral("Main"))}
            << 2 << QList<quint32>{5, 7, 3}
            << QStringList{QStringLiteral("Main"), QStringLiteral("Same"), QStringLiteral("Same")};
        QTest::newRow("unnamed built-in main screen")
            << QList{screen(1, QStringLiteral(""), {0, 0, 1920, 1080}, true)} << 0 << QList<quint32>{1}
            << QStringList{QStringLiteral("Built-in Display")};
        QTest::newRow("unnamed external main screen") << QList{screen(1, QStringLiteral(""))} << 0 << QList<quint32>{1}
                                                      << QStringList{QStringLiteral("Main Display")};
        // The built-in flag counts only with a nonzero number, so screen 0 gets the external main
        // name.
        QTest::newRow("built-in panel without a display number is not built in")
            << QList{screen(0, QStringLiteral(""), {0, 0, 1920, 1080}, true)} << 0 << QList<quint32>{0}
            << QStringList{QStringLiteral("Main Display")};
        // Names are given before sorting. Unnamed screen 3 at position 2 becomes "External Display
        // 2", which sorts between "Main" (first as main) and "Other", giving ids 1, 3, 2.
        QTest::newRow("unnamed screen at position 2 is numbered 2")
            << QList{screen(1, QStringLiteral("Main")), screen(2, QStringLiteral("Other")),
                     screen(3, QStringLiteral(""))}
            << 0 << QList<quint32>{1, 3, 2}
            << QStringList{QStringLiteral("Main"), QStringLiteral("External Display 2"), QStringLiteral("Other")};
        // With no main screen, each unnamed screen is numbered by its position (0 and 1), and none
        // comes first as main.
        QTest::newRow("no main screen at all")
            << QList{screen(1, QStringLiteral("")), screen(2, QStringLiteral(""))} << -1 << QList<quint32>{1, 2}
            << QStringList{QStringLiteral("External Display 0"), QStringLiteral("External Display 1")};
    }

    void orderAndNames()
    {
        QFETCH(QList<Displays::Screen>, screens);
        QFETCH(int, mainIndex);
        QFETCH(QList<quint32>, expectedIds);
        QFETCH(QStringList, expectedNames);

        FakeDisplays displays;
        displays.setScreens(screens, mainIndex);
        FakeScheduler scheduler;
        DisplayManager manager(displays, scheduler);
        scheduler.runPending();
        QCOMPARE(ids(manager.availableDisplays()), expectedIds);
        QCOMPARE(names(manager.availableDisplays()), expectedNames);
        // isMain holds only for the display whose id equals the number of the screen at mainIndex;
        // with -1, no display is main.
        for (const DisplayInfo& d : manager.availableDisplays())
            QCOMPARE(d.isMain, mainIndex >= 0 && d.id == screens.at(mainIndex).number);
    }

    void rebuildsOnEveryScreenChangeListThenFlag()
    {
        FakeDisplays displays;
        displays.setScreens({screen(1, QStringLiteral("A"))});
        FakeScheduler scheduler;
        DisplayManager manager(displays, scheduler);
        scheduler.runPending();

        QStringList order;
        connect(&manager, &DisplayManager::availableDisplaysChanged, this, [&] { order << QStringLiteral("list"); });
        connect(&manager, &DisplayManager::hasMultipleDisplaysChanged, this, [&] {
            order << (manager.hasMultipleDisplays() ? QStringLiteral("multiple") : QStringLiteral("single"));
        });
        connect(&manager, &DisplayManager::screenConfigurationChanged, this,
                [&] { order << QStringLiteral("screens"); });
        displays.setScreens({screen(1, QStringLiteral("A")), screen(2, QStringLiteral("B"))});
        QVERIFY(order.isEmpty()); // the update runs in a later turn
        scheduler.runPending();
        // The list signal comes first, then the flag, then the screens signal, all in the same
        // runPending.
        QCOMPARE(order, (QStringList{QStringLiteral("list"), QStringLiteral("multiple"), QStringLiteral("screens")}));
        // Two displays plus the all target.
        QCOMPARE(manager.allTargets().size(), 3);

        // An empty screen set brings back the state before the first update.
        displays.setScreens({});
        scheduler.runPending();
        QVERIFY(manager.availableDisplays().isEmpty());
        QVERIFY(!manager.hasMultipleDisplays());
        QCOMPARE(manager.allTargets(), QList<DisplayTarget>{DisplayTarget::all()});
    }

    // Whoever hears of a change reads the list and the flag as they are after it, in
    // every signal (a display menu rebuilt on the list asks for the flag, the wallpaper
    // follows the screens from the list).
    void listenersReadTheNewStateInsideEachSignal()
    {
        FakeDisplays displays;
        displays.setScreens({screen(1, QStringLiteral("A"))});
        FakeScheduler scheduler;
        DisplayManager manager(displays, scheduler);
        scheduler.runPending();

        QStringList seen;
        // Records the signal's name, the ids in list order, and "+" or "-" for the multiple flag,
        // all read inside the handler.
        const auto read = [&](const QString& signal) {
            QStringList shown;
            for (quint32 id : ids(manager.availableDisplays()))
                shown << QString::number(id);
            seen << signal + u' ' + shown.join(u',') + (manager.hasMultipleDisplays() ? u"+" : u"-");
        };
        connect(&manager, &DisplayManager::availableDisplaysChanged, this, [&] { read(QStringLiteral("list")); });
        connect(&manager, &DisplayManager::hasMultipleDisplaysChanged, this, [&] { read(QStringLiteral("flag")); });
        connect(&manager, &DisplayManager::screenConfigurationChanged, this, [&] { read(QStringLiteral("screens")); });

        displays.setScreens({screen(1, QStringLiteral("A")), screen(2, QStringLiteral("B"))});
        scheduler.runPending();
        QCOMPARE(
            seen,
            (QStringList{QStringLiteral("list 1,2+"), QStringLiteral("flag 1,2+"), QStringLiteral("screens 1,2+")}));

        seen.clear();
        // Going from two displays to one: every signal already sees the single display and the
        // cleared flag.
        displays.setScreens({screen(2, QStringLiteral("B"))});
        scheduler.runPending();
        QCOMPARE(seen,
                 (QStringList{QStringLiteral("list 2-"), QStringLiteral("flag 2-"), QStringLiteral("screens 2-")}));
    }

    void screensOfTargets()
    {
        FakeDisplays displays;
        // Screen 2 has no area; screen 3 sits to the right of screen 1.
        displays.setScreens({screen(1, QStringLiteral("Main")), screen(2, QStringLiteral("Empty"), {1920, 0, 0, 0}),
                             screen(3, QStringLiteral("Right"), {1920, 0, 1280, 1024})});
        FakeScheduler scheduler;
        DisplayManager manager(displays, scheduler);
        scheduler.runPending();
        QCOMPARE(manager.availableDisplays().size(), 3); // listed, though it has no area

        auto numbers = [](const QList<Displays::Screen>& screens) {
            QList<quint32> result;
            for (const auto& s : screens)
                result.append(s.number);
            return result;
        };
        // The all target leaves out the screen without an area, although the list still shows it.
        QCOMPARE(numbers(manager.screens(DisplayTarget::all())), (QList<quint32>{1, 3}));

        // A target is looked up by id only, so name and isMain can stay default.
        DisplayInfo right;
        right.id = 3;
        QCOMPARE(numbers(manager.screens(DisplayTarget::specific(right))), QList<quint32>{3});

        // A display without area, or one that is gone, falls back to the main screen with a warning each time.
        DisplayInfo empty;
        empty.id = 2;
        DisplayInfo gone;
        gone.id = 99;
        // Counts warnings of the "muralis.engine" category whose text holds the fallback phrase.
        const test::LogCapture log;
        const auto fallbacks
            = [&log] { return log.count(QtWarningMsg, "muralis.engine", QStringLiteral("using the main display")); };
        // Each call warns again, so the count grows by exactly one per lookup.
        for (const DisplayInfo& target : {empty, gone}) {
            const int before = fallbacks();
            QCOMPARE(numbers(manager.screens(DisplayTarget::specific(target))), QList<quint32>{1});
            QCOMPARE(fallbacks(), before + 1);
        }

        // setScreens runs here without runPending, yet screens() follows the new set. With the
        // main screen now having no area, the gone target finds nothing but still warns, which is
        // the third warning after the two in the loop.
        displays.setScreens({screen(1, QStringLiteral("Main"), {0, 0, 0, 0})}, 0);
        QVERIFY(manager.screens(DisplayTarget::specific(gone)).isEmpty());
        QCOMPARE(fallbacks(), 3);
        QVERIFY(manager.screens(DisplayTarget::all()).isEmpty());

        // The main screen, the one answer for every service: none without an area or a screen.
        QVERIFY(!manager.mainScreen());
        // The second argument makes Wide (index 1) the main screen, although Left comes first.
        displays.setScreens({screen(1, QStringLiteral("Left"), {0, 0, 800, 600}),
                             screen(2, QStringLiteral("Wide"), {800, 0, 2560, 1440})},
                            1);
        QCOMPARE(manager.mainScreen().value().geometry.size(), QSize(2560, 1440));
        // With no screens and no main, mainScreen is empty again.
        displays.setScreens({}, -1);
        QVERIFY(!manager.mainScreen());
    }

    void equalityAndHashFollowTheNumberAlone()
    {
        DisplayInfo a;
        a.name = QStringLiteral("one");
        DisplayInfo b;
        b.name = QStringLiteral("two");
        b.isMain = true;
        // Both ids are default: names and isMain differ, yet equality and hash match.
        QCOMPARE(a, b); // both without a display number
        QCOMPARE(qHash(a), qHash(b));
        QCOMPARE(DisplayTarget::specific(a), DisplayTarget::specific(b));
        QCOMPARE(qHash(DisplayTarget::specific(a)), qHash(DisplayTarget::specific(b)));

        b.id = 5;
        QVERIFY(a != b);
        QVERIFY(DisplayTarget::specific(a) != DisplayTarget::specific(b));
        QCOMPARE(DisplayTarget::all(), DisplayTarget::all());
        QVERIFY(DisplayTarget::all() != DisplayTarget::specific(a));
        // The all target and the target of an id-less display differ in equality and hash, so a
        // set keeps them apart.
        QVERIFY(qHash(DisplayTarget::all()) != qHash(DisplayTarget::specific(a)));
        // The repeated specific(a) collapses, which leaves all, a and b.
        QCOMPARE(QSet<DisplayTarget>({DisplayTarget::all(), DisplayTarget::specific(a), DisplayTarget::specific(b),
                                      DisplayTarget::specific(a)})
                     .size(),
                 3);
    }

    void displayNumberIsStablePerOutputName()
    {
        // The same output name always yields the same number, and different names yield different
        // numbers.
        QCOMPARE(Displays::numberForOutputName(QStringLiteral("HDMI-1")),
                 Displays::numberForOutputName(QStringLiteral("HDMI-1")));
        QVERIFY(Displays::numberForOutputName(QStringLiteral("HDMI-1"))
                != Displays::numberForOutputName(QStringLiteral("HDMI-2")));
        QVERIFY(Displays::numberForOutputName(QStringLiteral("eDP-1")) != 0);
        // An empty name gives 0, the number the order test treats as "no display number".
        QCOMPARE(Displays::numberForOutputName(QStringLiteral("")), 0u);
        // Fixed across runs and builds: a number stored today finds the same output tomorrow.
        QCOMPARE(Displays::numberForOutputName(QStringLiteral("HDMI-1")), 494947269u);
    }
};

MURALIS_TEST_MAIN(TestDisplayManager)

} // namespace tst_displaymanager

#include "tst_displaymanager.moc"
