#include "engine/DisplayManager.h"
#include "engine/WindowMonitorManager.h"
#include "platform/GnomeShellWindowList.h"
#include "platform/fake/FakeDisplays.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeWindowList.h"
#include "support/PrivateSessionBus.h"
#include "support/TestMain.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>

namespace tst_gnomeshellwindowlist {

using namespace muralis;
using namespace muralis::test;
using Kind = WindowList::Kind;

namespace {

// These display ids appear in the monitor's notices, so a covered left screen reads "pause 11".
constexpr quint32 kLeft = 11;  // 1920 x 1080 at the origin
constexpr quint32 kRight = 22; // 1280 x 1024 to its right

// One window as the extension reports it (the keys and types of its GetWindows
// and WindowsChanged), on the left monitor unless said otherwise.
QVariantMap report(quint64 id, QRect frame, QStringList flags = {}, QString type = QStringLiteral("normal"),
                   QRect monitor = {0, 0, 1920, 1080})
{
    // The id travels as an unsigned 64-bit value. The flags become booleans by their presence,
    // except "elsewhere", which turns on-active-workspace to false.
    return {{QStringLiteral("id"), QVariant::fromValue<qulonglong>(id)},
            {QStringLiteral("x"), frame.x()},
            {QStringLiteral("y"), frame.y()},
            {QStringLiteral("width"), frame.width()},
            {QStringLiteral("height"), frame.height()},
            {QStringLiteral("monitor-x"), monitor.x()},
            {QStringLiteral("monitor-y"), monitor.y()},
            {QStringLiteral("monitor-width"), monitor.width()},
            {QStringLiteral("monitor-height"), monitor.height()},
            {QStringLiteral("fullscreen"), flags.contains(QStringLiteral("fullscreen"))},
            {QStringLiteral("maximized"), flags.contains(QStringLiteral("maximized"))},
            {QStringLiteral("minimized"), flags.contains(QStringLiteral("minimized"))},
            {QStringLiteral("on-active-workspace"), !flags.contains(QStringLiteral("elsewhere"))},
            {QStringLiteral("type"), type}};
}

QVariant asArgument(const QList<QVariantMap>& reports)
{
    // Streaming the list through QDBusArgument makes the message carry an array of
    // string-to-variant dictionaries, the shape the extension sends.
    QDBusArgument argument;
    argument << reports;
    return QVariant::fromValue(argument);
}

// GNOME Shell with the extension, as the program meets it on the session bus: the
// extension's object answers GetWindows with the list it holds and sends
// WindowsChanged when told.
class ShellStandIn final : public QDBusVirtualObject {
public:
    explicit ShellStandIn(QDBusConnection connection) : m_connection(std::move(connection)) {}

    // Without the extension, only the bus name is taken: the program finds the shell, but nothing
    // answers GetWindows at the object path. Returns false if either registration fails.
    bool start(bool withExtension)
    {
        if (withExtension && !m_connection.registerVirtualObject(QLatin1String(GnomeShellWindowList::ObjectPath), this))
            return false;
        return m_connection.registerService(QLatin1String(GnomeShellWindowList::ServiceName));
    }
    // Only the name is released, which is how the tests make the shell go away; the object
    // registration stays on this connection.
    void end() { m_connection.unregisterService(QLatin1String(GnomeShellWindowList::ServiceName)); }

    void change(QList<QVariantMap> reports)
    {
        // The list is replaced before the signal is sent, so a later GetWindows answers with the
        // same windows the signal carried.
        list = std::move(reports);
        QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(GnomeShellWindowList::ObjectPath),
                                                         QLatin1String(GnomeShellWindowList::InterfaceName),
                                                         QStringLiteral("WindowsChanged"));
        signal << asArgument(list);
        m_connection.send(signal);
    }

    // No introspection data is offered; handleMessage decides by interface and member alone.
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning false for other calls leaves them to QtDBus to answer.
        if (message.interface() != QLatin1String(GnomeShellWindowList::InterfaceName)
            || message.member() != QLatin1String("GetWindows"))
            return false;
        // Counting GetWindows calls lets a test tell a list that was polled from one that was
        // pushed.
        ++asked;
        QDBusConnection(connection).send(message.createReply(asArgument(list)));
        return true;
    }

    QList<QVariantMap> list;
    int asked = 0;

private:
    QDBusConnection m_connection;
};

// GNOME Shell's org.gnome.Shell.Extensions, as far as the program asks it: the
// extension's info (its state as the shell gives it, a double; nothing when the
// shell does not know it) and turning it on, which starts the stand-in's window list.
class ExtensionsStandIn final : public QDBusVirtualObject {
public:
    ExtensionsStandIn(QDBusConnection connection, ShellStandIn& windows)
        : m_connection(std::move(connection))
        , m_windows(windows)
    {}
    bool start()
    {
        return m_connection.registerVirtualObject(QLatin1String(GnomeShellWindowList::ExtensionsPath), this);
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != QLatin1String(GnomeShellWindowList::ExtensionsInterface))
            return false;
        // Each call is recorded as its member and first argument, for example "GetExtensionInfo "
        // followed by the extension's UUID, which stateAndTurningOn checks.
        asked << message.member() + u' ' + message.arguments().value(0).toString();
        QDBusConnection bus(connection);
        if (message.member() == QLatin1String("GetExtensionInfo")) {
            QVariantMap info;
            // State 0 answers with an empty map. Any other state answers with a name and the state
            // as a double.
            if (state > 0)
                info = {{QStringLiteral("name"), QStringLiteral("Muralis Window List")},
                        {QStringLiteral("state"), double(state)}};
            bus.send(message.createReply(QVariant::fromValue(info)));
            return true;
        }
        if (message.member() == QLatin1String("EnableExtension")) {
            if (refuse) {
                // The error message "refused" is what the program must hand back as the
                // TurnOnResult's error text.
                bus.send(message.createErrorReply(QStringLiteral("org.gnome.Shell.Error"), QStringLiteral("refused")));
                return true;
            }
            state = 1;
            // The window object is registered on the extensions side's connection. In
            // stateAndTurningOn that connection also owns the shell's name, so GetWindows starts
            // answering only from this point.
            m_connection.registerVirtualObject(QLatin1String(GnomeShellWindowList::ObjectPath), &m_windows);
            bus.send(message.createReply(true));
            return true;
        }
        return false;
    }

    int state = 0; // 0: unknown to the shell; 1 enabled, 2 disabled, 6 initialized
    bool refuse = false;
    QStringList asked;

private:
    QDBusConnection m_connection;
    ShellStandIn& m_windows;
};

struct Fixture {
    // Two screens side by side: DP-1 at the origin, and HDMI-1 starting at x 1920.
    Fixture()
    {
        displays.setScreens({FakeDisplays::screen(kLeft, QStringLiteral("DP-1"), {0, 0, 1920, 1080}),
                             FakeDisplays::screen(kRight, QStringLiteral("HDMI-1"), {1920, 0, 1280, 1024})});
    }
    bool start() { return bus.start(); }
    // Connection names are the process's: each test's own.
    const QString prefix
        = QString::fromLatin1(QTest::currentTestFunction()) + QString::fromLatin1(QTest::currentDataTag());

    PrivateSessionBus bus;
    FakeDisplays displays;
    FakeScheduler scheduler;
    // This pointer points into the fallback owned by the list that make returns, so it is valid
    // only while that list exists. Each call to make replaces it.
    FakeWindowList* xwayland = nullptr; // the list beside the extension: XWayland's windows
    std::unique_ptr<GnomeShellWindowList> make()
    {
        auto fallback = std::make_unique<FakeWindowList>();
        xwayland = fallback.get();
        // The program's connection is named apart from the shell's connection, which uses the same
        // prefix with "shell".
        return std::make_unique<GnomeShellWindowList>(bus.connect(prefix + QStringLiteral("program")),
                                                      std::move(fallback));
    }
};

} // namespace

// The windows GNOME Shell shows, as its extension reports them over the session
// bus, decide which displays are covered; without the extension, XWayland's list
// stands in.
class TestGnomeShellWindowList : public QObject {
    Q_OBJECT

private slots:
    void reportsBecomeWindows_data()
    {
        QTest::addColumn<QVariantMap>("report");
        QTest::addColumn<bool>("counts");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("fullScreen");
        const QRect frame(100, 50, 800, 600);
        QTest::newRow("plain window: its frame") << report(1, frame) << true << frame << int(Kind::normal) << false;
        // A maximized window's reported frame leaves out the top bar, so its geometry is expected
        // to be the monitor's rectangle: 0,32 1920x1048 becomes 0,0 1920x1080.
        QTest::newRow("maximized: the whole monitor, top bar too")
            << report(2, {0, 32, 1920, 1048}, {QStringLiteral("maximized")}) << true << QRect(0, 0, 1920, 1080)
            << int(Kind::normal) << false;
        QTest::newRow("full screen") << report(3, {1920, 0, 1280, 1024}, {QStringLiteral("fullscreen")}) << true
                                     << QRect(1920, 0, 1280, 1024) << int(Kind::normal) << true;
        // Minimized wins over maximized, and another workspace wins over full screen: neither
        // report yields a window.
        QTest::newRow("minimized: none") << report(4, frame, {QStringLiteral("maximized"), QStringLiteral("minimized")})
                                         << false << QRect() << 0 << false;
        QTest::newRow("another workspace: none")
            << report(5, frame, {QStringLiteral("fullscreen"), QStringLiteral("elsewhere")}) << false << QRect() << 0
            << false;
        QTest::newRow("our video's desktop window") << report(6, {0, 0, 1920, 1080}, {}, QStringLiteral("desktop"))
                                                    << true << QRect(0, 0, 1920, 1080) << int(Kind::desktop) << false;
        QTest::newRow("a notification") << report(7, frame, {}, QStringLiteral("system")) << true << frame
                                        << int(Kind::systemUi) << false;
        QVariantMap noSize = report(8, frame);
        // A report missing a single key, here width, gives no window rather than one with a
        // default size.
        noSize.remove(QStringLiteral("width"));
        QTest::newRow("malformed: no width") << noSize << false << QRect() << 0 << false;
    }
    void reportsBecomeWindows()
    {
        QFETCH(QVariantMap, report);
        QFETCH(bool, counts);
        QFETCH(QRect, geometry);
        QFETCH(int, kind);
        QFETCH(bool, fullScreen);
        // windowOf is called on its own, with no bus and no instance.
        const std::optional<WindowList::Window> window = GnomeShellWindowList::windowOf(report);
        QCOMPARE(window.has_value(), counts);
        if (!counts)
            return;
        QCOMPARE(window->geometry, geometry);
        QCOMPARE(int(window->kind), kind);
        QCOMPARE(window->fullScreen, fullScreen);
    }

    // The exchange with the shell: the list asked at start, every change pushed,
    // the displays it covers paused and freed as windows come and go; the shell's
    // end hands back to XWayland's list.
    void shellsReportsCoverDisplays()
    {
        Fixture f;
        QVERIFY(f.start());
        ShellStandIn shell(f.bus.connect(f.prefix + QStringLiteral("shell")));
        shell.list = {report(1, {100, 100, 400, 300})};
        QVERIFY(shell.start(true));
        auto list = f.make();
        // GetWindows is answered asynchronously, so the test waits for the list to say the
        // extension answers; exactly one call has been made by then.
        QTRY_VERIFY(list->extensionAnswers());
        QCOMPARE(shell.asked, 1);
        QCOMPARE(list->windows()->size(), 1);

        int told = 0;
        DisplayManager displayManager(f.displays, f.scheduler);
        // Runs the fake scheduler's pending work once the DisplayManager exists and before the
        // monitor is built on it.
        f.scheduler.runPending();
        WindowMonitorManager monitor(displayManager, *list, f.scheduler);
        QStringList notices;
        connect(&monitor, &WindowMonitorManager::displayCovered,
                [&](quint32 id) { notices << QStringLiteral("pause ") + QString::number(id); });
        connect(&monitor, &WindowMonitorManager::displayFree,
                [&](quint32 id) { notices << QStringLiteral("resume ") + QString::number(id); });
        monitor.startMonitoring();
        // The starting window is 400x300 on a 1920x1080 screen, so starting to monitor covers
        // nothing and sends no notice.
        QVERIFY(notices.isEmpty());
        // The monitor listens; the test counts the changes beside it.
        QObject::connect(list.get(), &GnomeShellWindowList::extensionAnswersChanged, [&] { ++told; });

        // A native window maximized on the left, a game full screen on the right.
        shell.change({report(2, {0, 32, 1920, 1048}, {QStringLiteral("maximized")}),
                      report(3, {1920, 0, 1280, 1024}, {QStringLiteral("fullscreen")}, QStringLiteral("normal"),
                             {1920, 0, 1280, 1024})});
        // The maximized window's monitor-sized geometry covers display 11. The full-screen window
        // on the right monitor covers display 22, and the notices are expected left first.
        QTRY_COMPARE(notices, (QStringList{QStringLiteral("pause 11"), QStringLiteral("pause 22")}));
        notices.clear();
        // The maximized one minimized, the game moved to another workspace.
        shell.change({report(2, {0, 32, 1920, 1048}, {QStringLiteral("maximized"), QStringLiteral("minimized")}),
                      report(3, {1920, 0, 1280, 1024}, {QStringLiteral("fullscreen"), QStringLiteral("elsewhere")},
                             QStringLiteral("normal"), {1920, 0, 1280, 1024})});
        QTRY_COMPARE(notices, (QStringList{QStringLiteral("resume 11"), QStringLiteral("resume 22")}));
        // Both changes arrived as signals; the count still shows only the one GetWindows call made
        // at start.
        QCOMPARE(shell.asked, 1); // pushed, never polled

        // The shell ends: XWayland's windows count again.
        notices.clear();
        // The XWayland list is filled before the shell leaves. After the hand-back, only the right
        // display is covered and the left stays free, so the only notice is "pause 22".
        f.xwayland->list = {FakeWindowList::window({1920, 0, 1280, 1024}, Kind::normal, true)};
        shell.end();
        QTRY_VERIFY(!list->extensionAnswers());
        QTRY_COMPARE(notices, QStringList{QStringLiteral("pause 22")});
        // The counter was connected after the list already answered, so the single change it sees
        // is the switch to not answering.
        QCOMPARE(told, 1);
        monitor.stopMonitoring();
    }

    // The extension's state as the shell tells it, and turning it on with the
    // person's consent: the shell's answer, then its list.
    void stateAndTurningOn_data()
    {
        QTest::addColumn<int>("shellState");
        QTest::addColumn<int>("found");
        // Shell state 2 (disabled) is expected as off, 1 (enabled) as found after login, and 0 (an
        // empty info map) as not installed.
        QTest::newRow("off") << 2 << int(WindowReportExtension::State::off);
        QTest::newRow("on, found after the shell started") << 1 << int(WindowReportExtension::State::onAfterLogin);
        QTest::newRow("unknown to the shell") << 0 << int(WindowReportExtension::State::notInstalled);
    }
    void stateAndTurningOn()
    {
        QFETCH(int, shellState);
        QFETCH(int, found);
        Fixture f;
        QVERIFY(f.start());
        const QDBusConnection shellSide = f.bus.connect(f.prefix + QStringLiteral("shell"));
        ShellStandIn windows(shellSide);
        windows.list = {report(5, {0, 32, 1920, 1048}, {QStringLiteral("maximized")})};
        ExtensionsStandIn extensions(shellSide, windows);
        extensions.state = shellState;
        // Only the name is taken, so the window object exists only after EnableExtension registers
        // it.
        QVERIFY(windows.start(false));
        QVERIFY(extensions.start());
        auto list = f.make();

        std::optional<WindowReportExtension::State> state;
        list->findState([&](WindowReportExtension::State s) { state = s; });
        QTRY_VERIFY(state);
        QCOMPARE(int(*state), found);
        QCOMPARE(extensions.asked.constFirst(),
                 QStringLiteral("GetExtensionInfo ") + QLatin1String(GnomeShellWindowList::ExtensionUuid));
        // Only the "off" row goes on to turn the extension on.
        if (shellState != 2)
            return;

        extensions.refuse = true;
        std::optional<WindowReportExtension::TurnOnResult> refused;
        list->turnOn([&](WindowReportExtension::TurnOnResult r) { refused = r; });
        QTRY_VERIFY(refused);
        QCOMPARE(refused->error, std::optional<QString>(QStringLiteral("refused")));
        // A refused turn-on leaves the list not answering, with XWayland's list still in use.
        QVERIFY(!list->extensionAnswers());

        extensions.refuse = false;
        std::optional<WindowReportExtension::TurnOnResult> turnedOn;
        list->turnOn([&](WindowReportExtension::TurnOnResult r) { turnedOn = r; });
        QTRY_VERIFY(turnedOn);
        QVERIFY(!turnedOn->error);
        QVERIFY(!turnedOn->afterLogin);
        QTRY_VERIFY(list->extensionAnswers());
        // The maximized report at 0,32 1920x1048 reads as the whole left monitor.
        QCOMPARE(list->windows()->constFirst().geometry, QRect(0, 0, 1920, 1080));
        std::optional<WindowReportExtension::State> now;
        list->findState([&](WindowReportExtension::State s) { now = s; });
        // The shell now reports state 1, which gave onAfterLogin before turning on; because the
        // extension answers, the state is now answering.
        QCOMPARE(now, std::optional(WindowReportExtension::State::answering));
    }

    // A shell without the extension (not installed, or turned off): XWayland's list,
    // said once in the log; the extension turned on later is asked for again.
    void withoutTheExtensionXWaylandsListStandsIn()
    {
        Fixture f;
        QVERIFY(f.start());
        ShellStandIn shell(f.bus.connect(f.prefix + QStringLiteral("shell")));
        QVERIFY(shell.start(false));
        // The info line must be logged, and ignoreMessage keeps it out of the test output.
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression(QStringLiteral("does not answer: only windows running "
                                                               "through XWayland")));
        auto list = f.make();
        f.xwayland->list = {FakeWindowList::window({0, 0, 1920, 1080}, Kind::normal, true)};
        // The test checks for something that must not happen, so QTRY cannot be used; it waits a
        // fixed time for the shell's error reply to arrive.
        QTest::qWait(200); // the shell's refusal, over the real bus
        QVERIFY(!list->extensionAnswers());
        QCOMPARE(list->windows()->size(), 1);
        QCOMPARE(list->windows()->constFirst().geometry, QRect(0, 0, 1920, 1080));

        // A new connection with the same name takes the shell's name after the old one releases
        // it. The list picks up the extension without the test calling anything on it.
        ShellStandIn turnedOn(f.bus.connect(f.prefix + QStringLiteral("shell")));
        turnedOn.list = {report(9, {0, 0, 10, 10})};
        shell.end();
        QVERIFY(turnedOn.start(true));
        QTRY_VERIFY(list->extensionAnswers());
        QCOMPARE(list->windows()->constFirst().id, 9u);
    }
};

MURALIS_TEST_MAIN(TestGnomeShellWindowList)

} // namespace tst_gnomeshellwindowlist

#include "tst_gnomeshellwindowlist.moc"
