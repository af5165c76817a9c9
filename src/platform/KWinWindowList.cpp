/*
 * Keeps a live list of the windows KWin shows by writing a KWin script to a temporary file,
 * loading and running it over the session bus, and receiving its JSON reports on an exported D-Bus
 * slot. start() registers the object, finds KWin's bus owner and writes the script, then chains
 * unloadScript, loadScript and run through pending-call watchers. Each step carries the generation
 * it began in and gives up if a start or stop has bumped m_generation since. report() keeps the
 * latest JSON object and restarts the settle timer, and windows() turns that object into the
 * visible list only when asked. A service watcher restarts the whole chain when KWin registers
 * again.
 */
#include "platform/KWinWindowList.h"

#include "base/LogCategories.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace muralis {
namespace {

// The object path and interfaces of KWin's scripting service; the script itself comes from the
// program's Qt resources.
const QString kScriptingPath = QStringLiteral("/Scripting");
const QString kScriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
const QString kScriptInterface = QStringLiteral("org.kde.kwin.Script");
const QString kScriptResource = QStringLiteral(":/kwin/muralis-windows.js");
// KWin answers these at once; they run while the program starts and ends.
constexpr int kCallTimeoutMs = 2000;

// Missing keys read as 0, so an absent or non-object value gives an empty rectangle, which
// visibleWindows treats as no output.
QRect rectOf(const QJsonValue& value)
{
    const QJsonObject r = value.toObject();
    return QRect(r.value(QStringLiteral("x")).toInt(), r.value(QStringLiteral("y")).toInt(),
                 r.value(QStringLiteral("width")).toInt(), r.value(QStringLiteral("height")).toInt());
}

// A value that is not an array gives an empty list; items that are not strings become empty
// strings.
QStringList stringsOf(const QJsonValue& value)
{
    QStringList out;
    for (const QJsonValue& item : value.toArray())
        out.append(item.toString());
    return out;
}

// Any name not listed, a missing one included, counts as a normal window, the only kind that
// full-screen or maximized widens to the whole screen.
WindowList::Kind kindOf(const QString& name)
{
    if (name == QLatin1String("desktop"))
        return WindowList::Kind::desktop;
    if (name == QLatin1String("dock"))
        return WindowList::Kind::dock;
    if (name == QLatin1String("systemUi"))
        return WindowList::Kind::systemUi;
    return WindowList::Kind::normal;
}

// The screen of KWin's output: by name where KWin tells it (KWin 6), else by place
// (a screen's top left corner is where the desktop puts it, KWin's coordinates).
const Displays::Screen* screenFor(const QString& outputName, const QRect& output,
                                  const QList<Displays::Screen>& screens)
{
    // A name match wins over any place match: when KWin names the output and a screen has that
    // name, the place is not looked at.
    for (const Displays::Screen& screen : screens)
        if (!outputName.isEmpty() && screen.outputName == outputName)
            return &screen;
    // The place is used only when KWin gives no name, so a named output with no screen of that
    // name falls through to the single-screen rule.
    for (const Displays::Screen& screen : screens)
        if (outputName.isEmpty() && screen.geometry.topLeft() == output.topLeft())
            return &screen;
    // One screen is the one output, whatever either calls it.
    return screens.size() == 1 ? &screens.first() : nullptr;
}

// Whether the window is on the desktop shown: by the desktops' ids (KWin 6), else by
// their numbers (KWin 5); a window that tells neither counts as shown.
bool onCurrentDesktop(const QJsonObject& window, const QJsonObject& report)
{
    // A window on all desktops is shown whatever the report says about the current one.
    if (window.value(QStringLiteral("onAllDesktops")).toBool())
        return true;
    const QStringList desktops = stringsOf(window.value(QStringLiteral("desktops")));
    const QString current = report.value(QStringLiteral("desktop")).toString();
    // Both sides must be present; e.g. desktops ["a","b"] with current "b" is shown, with current
    // "c" it is left out.
    if (!desktops.isEmpty() && !current.isEmpty())
        return desktops.contains(current);
    const int number = window.value(QStringLiteral("desktopNumber")).toInt(-1);
    const int currentNumber = report.value(QStringLiteral("desktopNumber")).toInt(-1);
    // The -1 default for a missing key keeps a half-filled report from hiding the window; only
    // positive numbers on both sides are compared.
    if (number > 0 && currentNumber > 0)
        return number == currentNumber;
    return true;
}

// Every scripting call goes to KWin's well-known name; the unique owner found in start() is only
// checked against incoming reports.
QDBusMessage scriptingCall(const QString& method)
{
    return QDBusMessage::createMethodCall(QLatin1String(KWinWindowList::ServiceName), kScriptingPath,
                                          kScriptingInterface, method);
}

} // namespace

KWinWindowList::KWinWindowList(QDBusConnection bus, Displays& displays, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_displays(displays)
{
    // Single-shot and restarted by each report, so a burst of reports less than SettleMs apart
    // reaches the listener once, SettleMs after the last.
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        // The listener may have been cleared since the timer started, so it is checked again here.
        if (m_changed)
            m_changed();
    });
    // A KWin that starts again has forgotten the script.
    m_watcher
        = new QDBusServiceWatcher(QLatin1String(ServiceName), m_bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        // Without a listener no script is meant to run, so a KWin that comes back then is left
        // alone until the next start.
        if (!m_changed)
            return;
        qCInfo(lcPlatform).noquote() << "KWin came back on the session bus: loading the window script again";
        // stop() bumps the generation and drops the old report, so answers still pending from the
        // old KWin are ignored and windows() is unknown until the new script reports.
        stop();
        start();
    });
}

KWinWindowList::~KWinWindowList()
{
    if (m_loaded) {
        // Waited for, so that KWin hears of it before the connection ends.
        m_bus.call(scriptingCall(QStringLiteral("unloadScript")) << QLatin1String(PluginName), QDBus::Block,
                   kCallTimeoutMs);
        m_loaded = false;
    }
    // m_loaded is false by now, so stop() sends no second unload; it still drops the script file
    // and the report.
    stop();
    // Unregistered only when start() managed to register it.
    if (m_registered)
        m_bus.unregisterObject(QLatin1String(ObjectPath));
}

bool KWinWindowList::offeredOn(const QDBusConnection& bus)
{
    // A disconnected bus, one without a bus interface, or a question that fails all count as not
    // offered.
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(QLatin1String(ServiceName));
    return registered.isValid() && registered.value();
}

QString KWinWindowList::scriptText(const QString& receiver)
{
    // A missing resource gives an empty text, which start() takes as a failure.
    QFile file(kScriptResource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The name as a JSON string is a script string: nothing in it can end it.
    const QByteArray name = QJsonDocument(QJsonArray{receiver}).toJson(QJsonDocument::Compact);
    // E.g. receiver ":1.42" puts the line var muralisReceiver = [":1.42"][0]; ahead of the
    // script's own text.
    return QStringLiteral("var muralisReceiver = ") + QString::fromUtf8(name) + QStringLiteral("[0];\n")
        + QString::fromUtf8(file.readAll());
}

std::optional<QList<WindowList::Window>> KWinWindowList::windows() const
{
    // Unknown until the current script has sent one report, and again after every stop.
    if (!m_report)
        return std::nullopt;
    // Worked out anew on each call from the last report and the screens as they are now, so a
    // screen change applies without waiting for a report.
    return visibleWindows(*m_report, m_displays.screens(), QCoreApplication::applicationPid());
}

void KWinWindowList::setChangeListener(std::function<void()> changed)
{
    // Only going from no listener to one, or back, starts or stops the script; swapping one
    // listener for another keeps the script running.
    const bool wasListening = bool(m_changed);
    m_changed = std::move(changed);
    if (m_changed && !wasListening)
        start();
    else if (!m_changed && wasListening)
        stop();
}

QList<WindowList::Window> KWinWindowList::visibleWindows(const QJsonObject& report,
                                                         const QList<Displays::Screen>& screens, qint64 ownPid)
{
    const QString activity = report.value(QStringLiteral("activity")).toString();
    struct Shown {
        int stacking = 0;
        Window window;
    };
    QList<Shown> shown;
    // A report without "windows" gives an empty list, which differs from the unknown list before
    // any report.
    for (const QJsonValue& value : report.value(QStringLiteral("windows")).toArray()) {
        const QJsonObject w = value.toObject();
        if (w.value(QStringLiteral("minimized")).toBool() || w.value(QStringLiteral("hidden")).toBool())
            continue;
        // Our own wallpaper surfaces are windows to KWin too.
        if (ownPid != 0 && qint64(w.value(QStringLiteral("pid")).toDouble()) == ownPid)
            continue;
        if (!onCurrentDesktop(w, report))
            continue;
        const QStringList activities = stringsOf(w.value(QStringLiteral("activities")));
        // An empty list of activities, or a report without a current activity, keeps the window.
        if (!activities.isEmpty() && !activity.isEmpty() && !activities.contains(activity))
            continue;
        const QJsonObject output = w.value(QStringLiteral("output")).toObject();
        const QRect outputRect = rectOf(output.value(QStringLiteral("geometry")));
        const Displays::Screen* screen
            = screenFor(output.value(QStringLiteral("name")).toString(), outputRect, screens);
        // A window whose output matches no screen here, or has no size, is left out rather than
        // guessed.
        if (!screen || outputRect.isEmpty())
            continue;

        Window window;
        // A hash of KWin's id string, so one window keeps the same id from report to report within
        // this process.
        window.id = quint64(qHash(w.value(QStringLiteral("id")).toString()));
        window.kind = kindOf(w.value(QStringLiteral("kind")).toString());
        window.fullScreen = w.value(QStringLiteral("fullScreen")).toBool();
        const bool maximized = w.value(QStringLiteral("maximized")).toBool();
        // Only normal windows widen: a full-screen dock or desktop window keeps its frame, mapped
        // onto the screen.
        if (window.kind == Kind::normal && (window.fullScreen || maximized))
            window.geometry = screen->geometry;
        else
            window.geometry
                = WindowList::onScreen(rectOf(w.value(QStringLiteral("frame"))), outputRect, screen->geometry);
        if (window.geometry.isEmpty())
            continue;
        shown.append({w.value(QStringLiteral("stacking")).toInt(), window});
    }
    // A higher stacking value is nearer the front, so the list runs frontmost first; the stable
    // sort keeps report order among equal values.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Shown& a, const Shown& b) { return a.stacking > b.stacking; });
    QList<Window> list;
    for (const Shown& s : std::as_const(shown))
        list.append(s.window);
    return list;
}

void KWinWindowList::report(const QString& windows)
{
    // The sender must be the unique name that owned KWin's service when start() ran; stop() clears
    // that owner, so every report is refused until the next start.
    if (!calledFromDBus() || m_kwinOwner.isEmpty() || message().service() != m_kwinOwner) {
        qCDebug(lcPlatform).noquote() << "a window report not from KWin was ignored";
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(windows.toUtf8(), &error);
    // Both a parse error and valid JSON that is not an object end here, and the previous report is
    // kept.
    if (!document.isObject()) {
        qCWarning(lcPlatform).noquote() << "KWin's window script sent a report that is no JSON object:"
                                        << error.errorString();
        return;
    }
    if (!m_report)
        qCInfo(lcPlatform).noquote() << "KWin's window script reports the windows";
    // Each report replaces the whole previous one; nothing is merged.
    m_report = document.object();
    m_settle.start();
}

void KWinWindowList::start()
{
    // Taken before anything can fail, so answers to any earlier start are dropped even when this
    // one gives up early.
    const quint64 generation = ++m_generation;
    // Registration survives stop() and start() and is undone only in the destructor.
    if (!m_registered) {
        m_registered = m_bus.registerObject(QLatin1String(ObjectPath), this, QDBusConnection::ExportScriptableSlots);
        if (!m_registered) {
            failed(QStringLiteral("cannot register ") + QLatin1String(ObjectPath) + QStringLiteral(" on the bus"));
            return;
        }
    }
    const QDBusReply<QString> owner
        = m_bus.interface() ? m_bus.interface()->serviceOwner(QLatin1String(ServiceName)) : QDBusReply<QString>();
    m_kwinOwner = owner.isValid() ? owner.value() : QString();
    if (m_kwinOwner.isEmpty()) {
        failed(QStringLiteral("KWin is not on the session bus"));
        return;
    }
    // The script is told this connection's unique name, so its reports come back to this object.
    const QString text = scriptText(m_bus.baseService());
    // The file must stay on disk until KWin has read it in loadScript, so it is kept until stop();
    // the XXXXXX gives each start its own name.
    m_scriptFile = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/muralis-windows-XXXXXX.js"));
    if (text.isEmpty() || !m_scriptFile->open() || m_scriptFile->write(text.toUtf8()) < 0 || !m_scriptFile->flush()) {
        failed(QStringLiteral("cannot write the script file: ") + m_scriptFile->errorString());
        m_scriptFile.reset();
        return;
    }
    // Closed but not deleted: QTemporaryFile removes the file only when the object is destroyed.
    m_scriptFile->close();
    // A script an earlier run left in KWin goes first: a name is loaded once.
    auto* unloading = new QDBusPendingCallWatcher(
        m_bus.asyncCall(scriptingCall(QStringLiteral("unloadScript")) << QLatin1String(PluginName), kCallTimeoutMs),
        this);
    // Loading follows whatever the unload answered, an error included.
    connect(unloading, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        load(generation);
    });
}

void KWinWindowList::load(quint64 generation)
{
    // A stop or restart since start() ends the chain here.
    if (generation != m_generation || !m_scriptFile)
        return;
    auto* loading
        = new QDBusPendingCallWatcher(m_bus.asyncCall(scriptingCall(QStringLiteral("loadScript"))
                                                          << m_scriptFile->fileName() << QLatin1String(PluginName),
                                                      kCallTimeoutMs),
                                      this);
    connect(loading, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<int> id = *w;
        if (generation != m_generation)
            return;
        if (id.isError()) {
            failed(QStringLiteral("loadScript: ") + id.error().message());
            return;
        }
        if (id.value() < 0) {
            failed(QStringLiteral("KWin refused to load the script"));
            return;
        }
        // From here stop() and the destructor unload the script by its plugin name.
        m_loaded = true;
        // The newer object path is tried first; run() falls back to the older one itself.
        run(generation, id.value(), true);
    });
}

void KWinWindowList::run(quint64 generation, int id, bool newPath)
{
    // KWin 5.27 and later name a script /Scripting/Script<id>; earlier ones /<id>.
    const QString path = newPath ? QStringLiteral("/Scripting/Script") + QString::number(id)
                                 : QStringLiteral("/") + QString::number(id);
    auto* running = new QDBusPendingCallWatcher(
        m_bus.asyncCall(
            QDBusMessage::createMethodCall(QLatin1String(ServiceName), path, kScriptInterface, QStringLiteral("run")),
            kCallTimeoutMs),
        this);
    connect(running, &QDBusPendingCallWatcher::finished, this,
            [this, generation, id, newPath](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                if (generation != m_generation)
                    return;
                const QDBusPendingReply<> reply = *w;
                if (!reply.isError()) {
                    qCInfo(lcPlatform).noquote() << "covered outputs: KWin runs our window script" << id;
                    return;
                }
                const QDBusError::ErrorType type = reply.error().type();
                // Only an unknown object or method means the older path layout; run is then tried
                // once at /<id>, with newPath false so it cannot loop.
                if (newPath && (type == QDBusError::UnknownObject || type == QDBusError::UnknownMethod)) {
                    run(generation, id, false);
                    return;
                }
                // Any other error, or either error on the older path, ends the chain; the loaded
                // script is unloaded at the next stop.
                failed(QStringLiteral("run: ") + reply.error().message());
            });
}

void KWinWindowList::stop()
{
    // Bumped first so that watchers still in flight drop their answers.
    ++m_generation;
    m_settle.stop();
    if (m_loaded) {
        // Not waited for, unlike in the destructor, so a restart does not block the main thread.
        m_bus.asyncCall(scriptingCall(QStringLiteral("unloadScript")) << QLatin1String(PluginName), kCallTimeoutMs);
        m_loaded = false;
    }
    // Destroying the temporary file removes it from disk.
    m_scriptFile.reset();
    m_report.reset();
    m_kwinOwner.clear();
}

void KWinWindowList::failed(const QString& why)
{
    // Only logged: nothing retries, so the list stays unknown until KWin registers again or a
    // listener is set anew.
    qCWarning(lcPlatform).noquote() << QStringLiteral("The windows KWin shows cannot be read (") + why
            + QStringLiteral("): the video plays on under every window");
}

} // namespace muralis
