// The windows KWin reports to our script: the reports themselves, placed over the
// program's screens, and the exchange with a stand-in KWin on a private bus, which
// loads and runs the script as KWin 5.27 does and sends the reports KWin 5.27 sent
// in a recorded session (data/kwin-5.27-window-reports.jsonl: kwin_wayland
// --virtual at 1280x720, one window shown, maximized, full screen, minimized).

#include "engine/DisplayManager.h"
#include "engine/WindowMonitorManager.h"
#include "platform/KWinWindowList.h"
#include "platform/fake/FakeDisplays.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeWindowList.h"
#include "support/PrivateSessionBus.h"
#include "support/TestMain.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace tst_kwinwindowlist {

using namespace muralis;
using namespace Qt::StringLiterals;

namespace {

using Window = WindowList::Window;

QList<QString> recordedReports()
{
    QFile file(QStringLiteral(MURALIS_SOURCE_DIR "/tests/platform/data/kwin-5.27-window-reports.jsonl"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QString> lines;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            lines.append(QString::fromUtf8(line));
    return lines;
}

// One window of a report as KWin 6 sends it: outputs by name, desktops by id.
QJsonObject window(const QString& id, const QString& output, QRect frame)
{
    const QRect outputRect = output == QLatin1String("DP-2") ? QRect(1920, 0, 1280, 720) : QRect(0, 0, 1920, 1080);
    auto rect = [](QRect r) {
        return QJsonObject{{u"x"_s, r.x()}, {u"y"_s, r.y()}, {u"width"_s, r.width()}, {u"height"_s, r.height()}};
    };
    return QJsonObject{{u"id"_s, id},
                       {u"pid"_s, 4242},
                       {u"kind"_s, u"normal"_s},
                       {u"fullScreen"_s, false},
                       {u"maximized"_s, false},
                       {u"minimized"_s, false},
                       {u"hidden"_s, false},
                       {u"onAllDesktops"_s, false},
                       {u"desktops"_s, QJsonArray{u"desk-1"_s}},
                       {u"desktopNumber"_s, -1},
                       {u"activities"_s, QJsonArray{}},
                       {u"stacking"_s, 0},
                       {u"frame"_s, rect(frame)},
                       {u"output"_s, QJsonObject{{u"name"_s, output}, {u"geometry"_s, rect(outputRect)}}}};
}

// Whether the window monitor calls the screen covered with `shown` over it.
bool coveredBy(const QList<Window>& shown, const Displays::Screen& screen)
{
    FakeDisplays displays;
    displays.setScreens({screen});
    FakeWindowList list;
    list.list = shown;
    FakeScheduler scheduler;
    DisplayManager displayManager(displays, scheduler);
    scheduler.runPending();
    const WindowMonitorManager monitor(displayManager, list, scheduler);
    return monitor.isDisplayCovered(screen.number);
}

QJsonObject reportOf(const QList<QJsonObject>& windows)
{
    QJsonArray list;
    for (const QJsonObject& w : windows)
        list.append(w);
    return QJsonObject{
        {u"desktop"_s, u"desk-1"_s}, {u"desktopNumber"_s, -1}, {u"activity"_s, u"work"_s}, {u"windows"_s, list}};
}

QJsonObject with(QJsonObject w, const char* key, const QJsonValue& value)
{
    w.insert(QLatin1String(key), value);
    return w;
}

// HDMI-1 at 1920x1080, and DP-2 beside it: 1280x720 in KWin's coordinates, shown
// at twice the pixels.
QList<Displays::Screen> twoScreens()
{
    Displays::Screen first = FakeDisplays::screen(1, QStringLiteral("HDMI-1"), QRect(0, 0, 1920, 1080));
    Displays::Screen second = FakeDisplays::screen(2, QStringLiteral("DP-2"), QRect(1920, 0, 2560, 1440));
    second.devicePixelRatio = 2.0;
    return {first, second};
}

// KWin's scripting service as KWin 5.27 offers it: a loaded script at /<id>.
class KWinScripting : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kwin.Scripting")
public:
    QString loadedPath;
    QString loadedName;
    QString scriptText;
    QStringList unloaded;
    int nextId = 0;
    QObject* script = nullptr;

public slots:
    Q_SCRIPTABLE int loadScript(const QString& path, const QString& name)
    {
        if (!loadedName.isEmpty() && loadedName == name)
            return -1; // a name is loaded once
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        loadedPath = path;
        loadedName = name;
        scriptText = QString::fromUtf8(file.readAll());
        const int id = nextId++;
        connection().registerObject(QStringLiteral("/") + QString::number(id), script,
                                    QDBusConnection::ExportScriptableSlots);
        return id;
    }
    Q_SCRIPTABLE bool unloadScript(const QString& name)
    {
        unloaded.append(name);
        if (name != loadedName)
            return false;
        loadedName.clear();
        return true;
    }
};

class KWinScript : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kwin.Script")
public:
    int runs = 0;

public slots:
    Q_SCRIPTABLE void run() { ++runs; }
};

// The receiver the script's first line names: `var muralisReceiver = ["..."][0];`.
QString receiverOf(const QString& script)
{
    const QString line = script.section(QLatin1Char('\n'), 0, 0);
    const QString head = QStringLiteral("var muralisReceiver = ");
    if (!line.startsWith(head) || !line.endsWith(QLatin1String("[0];")))
        return {};
    const QJsonDocument name = QJsonDocument::fromJson(line.mid(head.size(), line.size() - head.size() - 4).toUtf8());
    return name.isArray() ? name.array().at(0).toString() : QString();
}

} // namespace

class TestKWinWindowList : public QObject {
    Q_OBJECT

private:
    test::PrivateSessionBus m_bus;

private slots:
    void initTestCase()
    {
        if (test::PrivateSessionBus::daemonPath().isEmpty())
            QSKIP("dbus-daemon is not installed");
        QVERIFY(m_bus.start());
    }

    // What a report places on the screens: the row's windows in KWin's terms, and
    // the rectangles expected in the screens' pixels (frontmost first).
    void placesShownWindows_data()
    {
        QTest::addColumn<QJsonObject>("report");
        QTest::addColumn<QList<QRect>>("expected");
        const QJsonObject small = window(QStringLiteral("a"), QStringLiteral("HDMI-1"), QRect(100, 100, 400, 300));
        const QJsonObject onSecond = window(QStringLiteral("b"), QStringLiteral("DP-2"), QRect(2020, 50, 200, 100));
        const QRect firstScreen(0, 0, 1920, 1080);
        const QRect secondScreen(1920, 0, 2560, 1440);

        QTest::newRow("a window where it is") << reportOf({small}) << QList<QRect>{QRect(100, 100, 400, 300)};
        QTest::newRow("scaled output: KWin's units to the screen's pixels")
            << reportOf({onSecond}) << QList<QRect>{QRect(1920 + 200, 100, 400, 200)};
        QTest::newRow("full screen covers its output alone")
            << reportOf({with(onSecond, "fullScreen", true)}) << QList<QRect>{secondScreen};
        QTest::newRow("maximized covers its output")
            << reportOf({with(small, "maximized", true)}) << QList<QRect>{firstScreen};
        QTest::newRow("minimized") << reportOf({with(with(small, "maximized", true), "minimized", true)})
                                   << QList<QRect>{};
        QTest::newRow("hidden") << reportOf({with(small, "hidden", true)}) << QList<QRect>{};
        QTest::newRow("on another desktop")
            << reportOf({with(with(small, "fullScreen", true), "desktops", QJsonArray{u"desk-2"_s})}) << QList<QRect>{};
        QTest::newRow("on all desktops") << reportOf(
            {with(with(with(small, "fullScreen", true), "desktops", QJsonArray{}), "onAllDesktops", true)})
                                         << QList<QRect>{firstScreen};
        QTest::newRow("on another activity")
            << reportOf({with(with(small, "fullScreen", true), "activities", QJsonArray{u"play"_s})}) << QList<QRect>{};
        QTest::newRow("on every activity")
            << reportOf({with(with(small, "fullScreen", true), "activities", QJsonArray{})})
            << QList<QRect>{firstScreen};
        QTest::newRow("our own wallpaper surface")
            << reportOf({with(with(small, "fullScreen", true), "pid", 99)}) << QList<QRect>{};
        QTest::newRow("output unknown to the program") << reportOf(
            {with(small, "output",
                  QJsonObject{{u"name"_s, u"HDMI-9"_s},
                              {u"geometry"_s,
                               QJsonObject{{u"x"_s, 5000}, {u"y"_s, 0}, {u"width"_s, 800}, {u"height"_s, 600}}}})})
                                                       << QList<QRect>{};
        QTest::newRow("frontmost first") << reportOf({with(small, "stacking", 3), with(onSecond, "stacking", 7)})
                                         << QList<QRect>{QRect(1920 + 200, 100, 400, 200), QRect(100, 100, 400, 300)};
    }
    void placesShownWindows()
    {
        QFETCH(QJsonObject, report);
        QFETCH(QList<QRect>, expected);
        QList<QRect> placed;
        for (const Window& w : KWinWindowList::visibleWindows(report, twoScreens(), 99))
            placed.append(w.geometry);
        QCOMPARE(placed, expected);
    }

    // Panels and the desktop keep their kind: they never cover a display.
    void shellWindowsKeepTheirKind()
    {
        const QJsonObject desktop = with(
            with(window(QStringLiteral("d"), QStringLiteral("HDMI-1"), QRect(0, 0, 1920, 1080)), "kind", u"desktop"_s),
            "maximized", true);
        const QJsonObject panel
            = with(window(QStringLiteral("p"), QStringLiteral("HDMI-1"), QRect(0, 1036, 1920, 44)), "kind", u"dock"_s);
        const QList<Window> shown = KWinWindowList::visibleWindows(reportOf({desktop, panel}), twoScreens(), 99);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0).kind, WindowList::Kind::desktop);
        QCOMPARE(shown.at(1).kind, WindowList::Kind::dock);
        QVERIFY(!coveredBy(shown, twoScreens().first()));
    }

    // KWin 5.27 names no outputs and numbers its desktops: the recorded reports.
    void kwin527ReportsByPlaceAndNumber()
    {
        const QList<QString> reports = recordedReports();
        QCOMPARE(reports.size(), 5);
        const QList<Displays::Screen> screens{
            FakeDisplays::screen(1, QStringLiteral("Virtual-1"), QRect(0, 0, 1280, 720))};
        QList<bool> covered;
        for (const QString& text : reports) {
            const QList<Window> shown
                = KWinWindowList::visibleWindows(QJsonDocument::fromJson(text.toUtf8()).object(), screens, 1);
            covered.append(coveredBy(shown, screens.first()));
        }
        QCOMPARE(covered, (QList<bool>{false, false, true, true, false}));

        // The maximized window on desktop 2 while desktop 1 shows.
        QJsonObject report = QJsonDocument::fromJson(reports.at(2).toUtf8()).object();
        QJsonArray windows = report.value(QStringLiteral("windows")).toArray();
        windows[0] = with(windows.at(0).toObject(), "desktopNumber", 2);
        report.insert(QStringLiteral("windows"), windows);
        QVERIFY(KWinWindowList::visibleWindows(report, screens, 1).isEmpty());
    }

    // The program's bus name reaches the script as a JSON string on its first line;
    // the rest is the script as shipped.
    void scriptNamesTheReceiverAsData()
    {
        const QString name = QStringLiteral(":1.42\"]; evil(); [\"");
        const QString script = KWinWindowList::scriptText(name);
        QCOMPARE(receiverOf(script), name);
        QVERIFY(script.section(QLatin1Char('\n'), 1).contains(QLatin1String("callDBus(muralisReceiver")));
        QCOMPARE(script.section(QLatin1Char('\n'), 1),
                 KWinWindowList::scriptText(QStringLiteral(":1.7")).section(QLatin1Char('\n'), 1));
    }

    // The script itself, run by a JavaScript engine (node, where installed) against a
    // stand-in of KWin 6's scripting: it reports at every change that alters the
    // list, and its reports place the windows as KWin 6 has them.
    void scriptReportsKWin6Windows()
    {
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (node.isEmpty())
            QSKIP("node is not installed");
        QTemporaryDir dir;
        QFile script(dir.filePath(QStringLiteral("windows.js")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(KWinWindowList::scriptText(QStringLiteral(":1.5")).toUtf8());
        script.close();
        QFile plan(dir.filePath(QStringLiteral("plan.json")));
        QVERIFY(plan.open(QIODevice::WriteOnly));
        plan.write("{\"windows\": [{\"id\": \"a\"}], \"steps\": ["
                   "{\"add\": {\"id\": \"b\", \"output\": \"DP-2\", \"maximizeMode\": 3,"
                   " \"frameGeometry\": {\"x\": 1920, \"y\": 0, \"width\": 1280, \"height\": 690}}},"
                   "{\"change\": {\"id\": \"a\", \"set\": {\"fullScreen\": true}}},"
                   "{\"change\": {\"id\": \"a\", \"set\": {\"fullScreen\": true}}},"
                   "{\"desktop\": \"d2\"},"
                   "{\"remove\": \"b\"}]}");
        plan.close();

        QProcess run;
        run.start(node,
                  {QStringLiteral(MURALIS_SOURCE_DIR "/tests/platform/data/kwin-scripting-stub.js"), script.fileName(),
                   plan.fileName()});
        QVERIFY(run.waitForFinished(20000));
        QCOMPARE(QString::fromUtf8(run.readAllStandardError()), QString());
        const QStringList calls = QString::fromUtf8(run.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        const QList<Displays::Screen> screens = twoScreens();
        QList<QList<bool>> covered;
        for (const QString& call : calls) {
            QCOMPARE(call.section(u'\t', 0, 0),
                     QStringLiteral("[\":1.5\",\"/io/github/muralis/KWinWindows\",\"io.github.muralis.KWinWindows\","
                                    "\"report\"]"));
            const QJsonObject report = QJsonDocument::fromJson(call.section(u'\t', 1).toUtf8()).object();
            const QList<Window> shown = KWinWindowList::visibleWindows(report, screens, 1);
            covered.append({coveredBy(shown, screens.at(0)), coveredBy(shown, screens.at(1))});
        }
        // The first report, then one per change; the same state twice is sent once.
        QCOMPARE(covered,
                 (QList<QList<bool>>{{false, false},
                                     {false, true},  // maximized on DP-2
                                     {true, true},   // full screen on HDMI-1
                                     {false, false}, // another desktop shown
                                     {false, false}}));
    }

    // The whole exchange: the list loads and runs its script in KWin, follows what
    // the script reports (so the window monitor pauses and resumes the display),
    // ignores reports from anyone else, and unloads the script when it stops.
    void followsKWinsReports()
    {
        const QList<QString> reports = recordedReports();
        QCOMPARE(reports.size(), 5);
        KWinScripting scripting;
        KWinScript script;
        scripting.script = &script;
        QDBusConnection kwin = m_bus.connect(QStringLiteral("kwin"));
        QVERIFY(kwin.registerObject(QStringLiteral("/Scripting"), &scripting, QDBusConnection::ExportScriptableSlots));
        QVERIFY(kwin.registerService(QLatin1String(KWinWindowList::ServiceName)));
        QDBusConnection client = m_bus.connect(QStringLiteral("client"));
        QVERIFY(KWinWindowList::offeredOn(client));

        FakeDisplays displays;
        displays.setScreens({FakeDisplays::screen(1, QStringLiteral("Virtual-1"), QRect(0, 0, 1280, 720))});
        FakeScheduler scheduler;
        DisplayManager displayManager(displays, scheduler);
        scheduler.runPending();
        auto list = std::make_unique<KWinWindowList>(client, displays);
        WindowMonitorManager monitor(displayManager, *list, scheduler);
        QSignalSpy covered(&monitor, &WindowMonitorManager::displayCovered);
        QSignalSpy free(&monitor, &WindowMonitorManager::displayFree);
        QVERIFY(!list->windows().has_value()); // nothing known before KWin reports

        monitor.startMonitoring();
        QTRY_COMPARE(script.runs, 1);
        QCOMPARE(scripting.loadedName, QLatin1String(KWinWindowList::PluginName));
        QCOMPARE(scripting.unloaded.value(0), QLatin1String(KWinWindowList::PluginName)); // an earlier run's first
        QCOMPARE(receiverOf(scripting.scriptText), client.baseService());
        QVERIFY(QFile::exists(scripting.loadedPath));

        auto send = [&](QDBusConnection& from, const QString& report) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                client.baseService(), QLatin1String(KWinWindowList::ObjectPath),
                QStringLiteral("io.github.muralis.KWinWindows"), QStringLiteral("report"));
            call << report;
            // Answered once the list has taken it in.
            QCOMPARE(from.call(call, QDBus::BlockWithGui).type(), QDBusMessage::ReplyMessage);
        };
        send(kwin, reports.at(0));
        QTRY_VERIFY(list->windows().has_value());
        QVERIFY(list->windows()->isEmpty());
        send(kwin, reports.at(1)); // a small window
        send(kwin, reports.at(2)); // maximized
        QTRY_COMPARE(covered.count(), 1);
        QCOMPARE(covered.first().first().toUInt(), 1u);
        send(kwin, reports.at(4)); // minimized
        QTRY_COMPARE(free.count(), 1);

        // Anyone else on the bus is not KWin.
        QDBusConnection stranger = m_bus.connect(QStringLiteral("stranger"));
        send(stranger, reports.at(3)); // full screen
        QVERIFY(list->windows().has_value() && list->windows()->isEmpty());
        monitor.checkAllDisplays();
        QCOMPARE(covered.count(), 1);

        const QString scriptFile = scripting.loadedPath;
        monitor.stopMonitoring();
        QTRY_COMPARE(scripting.unloaded.size(), 2);
        QCOMPARE(scripting.unloaded.last(), QLatin1String(KWinWindowList::PluginName));
        QVERIFY(!QFile::exists(scriptFile));
        QVERIFY(!list->windows().has_value());

        list.reset();
        QDBusConnection::disconnectFromBus(stranger.name());
        QDBusConnection::disconnectFromBus(client.name());
        kwin.unregisterService(QLatin1String(KWinWindowList::ServiceName));
        QDBusConnection::disconnectFromBus(kwin.name());
    }

    // Without KWin the list stays unknown, so nothing is paused, and says why.
    void withoutKWinNothingIsKnown()
    {
        QDBusConnection client = m_bus.connect(QStringLiteral("alone"));
        QVERIFY(!KWinWindowList::offeredOn(client));
        FakeDisplays displays;
        KWinWindowList list(client, displays);
        list.setChangeListener([] {});
        QVERIFY(!list.windows().has_value());
        list.setChangeListener({});
        QDBusConnection::disconnectFromBus(client.name());
    }
};

MURALIS_TEST_MAIN(TestKWinWindowList)

} // namespace tst_kwinwindowlist

#include "tst_kwinwindowlist.moc"
