/*
 * Checks, without a running compositor, how Wayland outputs are paired with the program's screens
 * and how toplevels become covering windows. WaylandConnection::outputFor is tried against tables
 * of names, places and screen counts. WaylandWindowList is built over StandInConnection, whose
 * fields the test fills, and over FakeDisplays; its windows() result is compared with the screen
 * geometries each toplevel should cover. A last test removes the toplevel list and checks that
 * nothing covers and that the log says so only once, however often it is asked.
 */
#include "platform/WaylandConnection.h"
#include "platform/WaylandWindowList.h"
#include "platform/fake/FakeDisplays.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

namespace tst_waylandwindowlist {

using namespace muralis;

namespace {

using Output = WaylandConnection::Output;
using Toplevel = WaylandConnection::Toplevel;

Output output(const QString& name, QRect geometry)
{
    Output o;
    o.name = name;
    o.geometry = geometry;
    // Pixel size equal to the logical size, so every output here has a scale of 1.
    o.pixelSize = geometry.size();
    return o;
}

// A compositor connection whose outputs and toplevels the test sets.
class StandInConnection final : public WaylandConnection {
public:
    // There is no real display behind it: the handle and every created surface are null, so only
    // code that reads lists can use this connection.
    void* displayHandle() const override { return nullptr; }
    bool hasLayerShell() const override { return true; }
    bool hasToplevelList() const override { return toplevelList; }
    QList<Output> outputs() const override { return outputList; }
    QList<Toplevel> toplevels() const override { return toplevelsNow; }
    std::unique_ptr<Surface> createSurface(const QString&, Surface::Layer) override { return nullptr; }
    bool roundtrip() override
    {
        // Counted so the test can check that each windows() call asks the compositor once for its
        // latest state.
        ++roundtrips;
        return true;
    }

    // On by default; cleared to act as a compositor that offers no toplevel list.
    bool toplevelList = true;
    QList<Output> outputList;
    QList<Toplevel> toplevelsNow;
    int roundtrips = 0;
};

// The flags are in the order maximized, fullScreen, minimized: toplevel(4, {"DP-1"}, false, true,
// true) is a minimized full-screen window.
Toplevel toplevel(quint64 id, QStringList outputs, bool maximized, bool fullScreen, bool minimized)
{
    Toplevel t;
    t.id = id;
    t.outputs = std::move(outputs);
    t.maximized = maximized;
    t.fullScreen = fullScreen;
    t.minimized = minimized;
    return t;
}

} // namespace

// The compositor's outputs matched to the program's screens, and its toplevels as
// the covering windows the coverage monitor reads.
class TestWaylandWindowList : public QObject {
    Q_OBJECT

private slots:
    void screensFindTheirOutputs_data()
    {
        QTest::addColumn<QString>("screenName");
        QTest::addColumn<QRect>("screenGeometry");
        QTest::addColumn<int>("screenCount");
        QTest::addColumn<QList<Output>>("outputs");
        // Index into outputs of the expected match, or -1 when none should be found.
        QTest::addColumn<int>("expected");
        const QList<Output> two{output(QStringLiteral("DP-1"), {0, 0, 1920, 1080}),
                                output(QStringLiteral("HDMI-A-1"), {1920, 0, 1280, 1024})};
        QTest::newRow("same name") << "HDMI-A-1" << QRect(0, 0, 10, 10) << 2 << two << 1;
        // XWayland names its screens its own way; the layout is the compositor's.
        QTest::newRow("XWayland name, same place") << "XWAYLAND1" << QRect(1920, 0, 1280, 1024) << 2 << two << 1;
        // With no name, only the place decides: the geometry equals DP-1's, so index 0.
        QTest::newRow("no name, same place") << "" << QRect(0, 0, 1920, 1080) << 2 << two << 0;
        // The name matches nothing and (5000, 0) lies outside both outputs, so -1.
        QTest::newRow("nothing fits") << "XWAYLAND7" << QRect(5000, 0, 800, 600) << 2 << two << -1;
        // A lone screen is expected to take the lone output even though neither its name nor its
        // place matches.
        QTest::newRow("one screen, one output")
            << "screen" << QRect(10, 10, 800, 600) << 1 << QList<Output>{two.first()} << 0;
        QTest::newRow("no outputs") << "DP-1" << QRect(0, 0, 1920, 1080) << 1 << QList<Output>{} << -1;
        // Just added: the connection heard of it, not yet its name or place.
        QTest::newRow("output not described yet")
            << "WL-3" << QRect(0, 0, 640, 360) << 1 << QList<Output>{output({}, {})} << -1;
    }
    void screensFindTheirOutputs()
    {
        QFETCH(QString, screenName);
        QFETCH(QRect, screenGeometry);
        QFETCH(int, screenCount);
        QFETCH(QList<Output>, outputs);
        QFETCH(int, expected);
        const Displays::Screen screen = FakeDisplays::screen(1, screenName, screenGeometry);
        QCOMPARE(WaylandConnection::outputFor(screen, outputs, screenCount), expected);
    }

    void coveringToplevelsCoverTheirScreens_data()
    {
        QTest::addColumn<Toplevel>("window");
        // The screen geometries the window is expected to cover, one per output it is on, in
        // output order; empty means it covers nothing.
        QTest::addColumn<QList<QRect>>("covered");
        QTest::addColumn<bool>("fullScreen");
        const QRect left(0, 0, 1920, 1080), right(1920, 0, 1280, 1024);
        QTest::newRow("full screen on one")
            << toplevel(1, {QStringLiteral("DP-1")}, false, true, false) << QList<QRect>{left} << true;
        QTest::newRow("maximized on one")
            << toplevel(2, {QStringLiteral("HDMI-A-1")}, true, false, false) << QList<QRect>{right} << false;
        QTest::newRow("maximized across both")
            << toplevel(3, {QStringLiteral("DP-1"), QStringLiteral("HDMI-A-1")}, true, false, false)
            << QList<QRect>{left, right} << false;
        QTest::newRow("minimized full screen")
            << toplevel(4, {QStringLiteral("DP-1")}, false, true, true) << QList<QRect>{} << false;
        // Neither maximized nor full screen, so it covers nothing.
        QTest::newRow("plain window") << toplevel(5, {QStringLiteral("DP-1")}, false, false, false) << QList<QRect>{}
                                      << false;
        // Full screen and maximized, but DP-9 matches no screen, so nothing is covered.
        QTest::newRow("on an unknown output")
            << toplevel(6, {QStringLiteral("DP-9")}, true, true, false) << QList<QRect>{} << false;
    }
    void coveringToplevelsCoverTheirScreens()
    {
        QFETCH(Toplevel, window);
        QFETCH(QList<QRect>, covered);
        QFETCH(bool, fullScreen);
        StandInConnection connection;
        connection.outputList = {output(QStringLiteral("DP-1"), {0, 0, 1920, 1080}),
                                 output(QStringLiteral("HDMI-A-1"), {1920, 0, 1280, 1024})};
        connection.toplevelsNow = {window};
        FakeDisplays displays;
        displays.setScreens({FakeDisplays::screen(1, QStringLiteral("DP-1"), {0, 0, 1920, 1080}),
                             FakeDisplays::screen(2, QStringLiteral("HDMI-A-1"), {1920, 0, 1280, 1024})});
        WaylandWindowList list(connection, displays);
        const auto windows = list.windows();
        QVERIFY(windows.has_value());
        QList<QRect> seen;
        for (const WindowList::Window& w : *windows) {
            // Each window's geometry is a whole screen's geometry; the toplevel itself carries no
            // size here.
            seen.append(w.geometry);
            QCOMPARE(w.fullScreen, fullScreen);
            QCOMPARE(w.id, window.id);
            QCOMPARE(w.kind, WindowList::Kind::normal);
        }
        QCOMPARE(seen, covered);
        QCOMPARE(connection.roundtrips, 1); // the list is the compositor's latest
    }

    void withoutAToplevelListNothingCoversAndTheLogSaysSoOnce()
    {
        StandInConnection connection;
        connection.toplevelList = false;
        connection.outputList = {output(QStringLiteral("DP-1"), {0, 0, 1920, 1080})};
        connection.toplevelsNow = {toplevel(1, {QStringLiteral("DP-1")}, false, true, false)};
        FakeDisplays displays;
        displays.setScreens({FakeDisplays::screen(1, QStringLiteral("DP-1"), {0, 0, 1920, 1080})});
        WaylandWindowList list(connection, displays);
        // Created after the list is built, so the single note it counts comes from the windows()
        // calls below.
        test::LogCapture log;
        for (int i = 0; i < 3; ++i) {
            const auto windows = list.windows();
            QVERIFY(windows.has_value());
            // An empty list, not nullopt: without the protocol the answer is that nothing covers,
            // rather than an error.
            QVERIFY(windows->isEmpty());
        }
        QCOMPARE(log.count(QStringLiteral("offers no list of toplevel windows")), 1);
    }
};

MURALIS_TEST_MAIN(TestWaylandWindowList)

} // namespace tst_waylandwindowlist

#include "tst_waylandwindowlist.moc"
