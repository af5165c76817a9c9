/*
 * Keeps the list of windows that a GNOME Shell extension reports over D-Bus, and uses another
 * WindowList while no report arrives. The constructor subscribes to the extension's WindowsChanged
 * signal and to the bus's NameOwnerChanged, then calls refresh(), which asks GetWindows
 * asynchronously. Both the reply and each signal go through take(), which rebuilds m_windows with
 * windowOf() and marks the extension as answering. m_generation numbers each request, so a reply
 * overtaken by a newer signal or a shell change is dropped. findState() and turnOn() query and
 * enable the extension through org.gnome.Shell.Extensions, and write enabled-extensions directly
 * when the running shell does not know it yet.
 */
#include "platform/GnomeShellWindowList.h"

#include "base/LogCategories.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QPointer>
#include <QStandardPaths>

#include <vector>

// GIO's headers name struct members "signals", which Qt's keyword would rewrite.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace muralis {

namespace {

// Unpacks a D-Bus value of signature aa{sv}, an array of string-to-variant maps, into one map per
// window. Any other value or signature gives an empty list, which take() still counts as an answer
// with no windows.
QList<QVariantMap> shellReportsOf(const QVariant& value)
{
    QList<QVariantMap> reports;
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        if (argument.currentSignature() == QLatin1String("aa{sv}"))
            argument >> reports;
    }
    return reports;
}

// Any unknown or missing type string counts as a normal window.
WindowList::Kind shellKindOf(const QString& type)
{
    if (type == QLatin1String("desktop"))
        return WindowList::Kind::desktop;
    if (type == QLatin1String("dock"))
        return WindowList::Kind::dock;
    if (type == QLatin1String("system"))
        return WindowList::Kind::systemUi;
    return WindowList::Kind::normal;
}

// Reads prefix+"x", "y", "width" and "height" as ints; with prefix "monitor-" the keys are
// "monitor-x", "monitor-y" and so on. It gives nothing when any key is missing or not a number, or
// when the size is zero or negative, so a report with width 0 yields no rectangle.
std::optional<QRect> shellRectOf(const QVariantMap& report, const QString& prefix)
{
    const QStringList keys{prefix + QStringLiteral("x"), prefix + QStringLiteral("y"), prefix + QStringLiteral("width"),
                           prefix + QStringLiteral("height")};
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = report.value(keys[i]).toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    return QRect(values[0], values[1], values[2], values[3]);
}

// GNOME Shell's extension states (ExtensionUtils.ExtensionState).
constexpr int kShellExtensionEnabled = 1;
constexpr int kShellExtensionInitialized = 6;

} // namespace

// A failed WindowsChanged subscription is only logged. The first refresh() still runs, so a reply
// to GetWindows can make the extension's list the one given.
GnomeShellWindowList::GnomeShellWindowList(QDBusConnection connection, std::unique_ptr<WindowList> fallback,
                                           QObject* parent)
    : QObject(parent)
    , m_connection(std::move(connection))
    , m_fallback(std::move(fallback))
{
    const QString service = QLatin1String(ServiceName);
    if (!m_connection.connect(service, QLatin1String(ObjectPath), QLatin1String(InterfaceName),
                              QStringLiteral("WindowsChanged"), this, SLOT(onWindowsChanged(QDBusMessage))))
        qCWarning(lcPlatform).noquote() << "Cannot follow the GNOME Shell window list:"
                                        << m_connection.lastError().message();
    // A shell that restarts (or ends) takes the extension's object with it.
    m_connection.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                         QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                         SLOT(onShellOwnerChanged(QString, QString, QString)));
    // A signal comes only on a change, so without this first request the list would wait for the
    // extension's next report.
    refresh();
}

GnomeShellWindowList::~GnomeShellWindowList() = default;

void GnomeShellWindowList::refresh()
{
    // Without a bus connection there is nobody to ask, so the fallback takes over at once.
    if (!m_connection.isConnected()) {
        setAnswers(false);
        return;
    }
    const QDBusMessage call
        = QDBusMessage::createMethodCall(QLatin1String(ServiceName), QLatin1String(ObjectPath),
                                         QLatin1String(InterfaceName), QStringLiteral("GetWindows"));
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    // Each request takes a new generation, and the reply handler keeps its own copy to compare
    // against.
    const quint64 generation = ++m_generation;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        // A mismatch means a later refresh, a WindowsChanged signal or a shell change came first;
        // taking this older answer would overwrite newer windows.
        if (generation != m_generation)
            return;
        const QDBusMessage reply = answered->reply();
        // An error reply, or one without exactly one argument, means the extension's object is not
        // there. The fallback answers from then on, and the listener is told because windows() now
        // reads from elsewhere.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) {
            qCDebug(lcPlatform).noquote() << "The GNOME Shell window list does not answer:" << reply.errorMessage();
            setAnswers(false);
            tellListener();
            return;
        }
        take(reply.arguments().constFirst());
    });
}

void GnomeShellWindowList::onWindowsChanged(const QDBusMessage& message)
{
    // A signal without exactly one argument is ignored and leaves the last list in place.
    if (message.arguments().size() != 1)
        return;
    ++m_generation; // newer than any answer still on its way
    take(message.arguments().constFirst());
}

void GnomeShellWindowList::onShellOwnerChanged(const QString& name, const QString&, const QString& newOwner)
{
    // NameOwnerChanged reports every bus name, and only the shell's own name matters here.
    if (name != QLatin1String(ServiceName))
        return;
    // The old shell's windows go at once, whichever way the ownership changed.
    m_windows.clear();
    if (newOwner.isEmpty()) {
        // An empty new owner means the shell left the bus. Bumping the generation drops any reply
        // still pending from it.
        ++m_generation;
        setAnswers(false);
        tellListener();
        return;
    }
    // A new owner is a restarted shell, so it is asked afresh. Until it answers, m_answers keeps
    // its value, and windows() gives an empty list if the extension had been answering.
    refresh();
}

void GnomeShellWindowList::take(const QVariant& list)
{
    m_windows.clear();
    // Windows that windowOf() rejects are skipped. Any parsed reply, even an empty one, counts as
    // the extension answering.
    for (const QVariantMap& report : shellReportsOf(list))
        if (const std::optional<Window> window = windowOf(report))
            m_windows.append(*window);
    setAnswers(true);
    tellListener();
}

void GnomeShellWindowList::setAnswers(bool answers)
{
    // The switch to the extension is logged only on a change. The fallback message is logged once
    // per stretch of silence, because m_toldNoExtension is cleared whenever the extension answers:
    // answer, silence, answer, silence logs it twice.
    const bool changed = answers != m_answers;
    m_answers = answers;
    if (answers) {
        if (changed)
            qCInfo(lcPlatform).noquote() << "Windows from GNOME Shell's window list extension";
        m_toldNoExtension = false;
    } else if (!std::exchange(m_toldNoExtension, true)) {
        qCInfo(lcPlatform).noquote() << "GNOME Shell's window list extension" << ExtensionUuid
                                     << "does not answer: only windows running through XWayland pause the video "
                                        "wallpaper";
    }
    if (changed)
        emit extensionAnswersChanged(answers);
}

void GnomeShellWindowList::tellListener() const
{
    if (m_listener)
        m_listener();
}

std::optional<QList<WindowList::Window>> GnomeShellWindowList::windows() const
{
    // The order is the extension's list, then the fallback's, then an empty list when there is no
    // fallback.
    if (m_answers)
        return m_windows;
    if (m_fallback)
        return m_fallback->windows();
    return QList<Window>{};
}

void GnomeShellWindowList::setChangeListener(std::function<void()> changed)
{
    // The fallback gets the same listener, so its own changes reach the caller while it stands in.
    m_listener = changed;
    if (m_fallback)
        m_fallback->setChangeListener(std::move(changed));
}

void GnomeShellWindowList::findState(std::function<void(State)> done)
{
    // An answering extension is known to be running, so no call is made.
    if (m_answers) {
        done(State::answering);
        return;
    }
    QDBusMessage call
        = QDBusMessage::createMethodCall(QLatin1String(ServiceName), QLatin1String(ExtensionsPath),
                                         QLatin1String(ExtensionsInterface), QStringLiteral("GetExtensionInfo"));
    call << QString::fromLatin1(ExtensionUuid);
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, done](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        const QDBusPendingReply<QVariantMap> reply = *answered;
        // m_answers is checked again when the reply comes, because the extension may have begun
        // answering while the call was on its way.
        if (m_answers) {
            done(State::answering);
        } else if (reply.isError()) {
            qCInfo(lcPlatform).noquote() << "GNOME Shell does not tell its extensions:" << reply.error().message();
            done(State::noShell);
        } else if (reply.value().isEmpty()) {
            // Installed after the shell started: it finds the extension at the next login.
            done(filesInstalled() ? State::off : State::notInstalled);
        } else {
            // A missing "state" reads as 0, which matches neither accepted state and so counts as
            // off.
            const int state = reply.value().value(QStringLiteral("state")).toInt();
            qCInfo(lcPlatform).noquote() << "GNOME Shell's window list extension is in state" << state;
            // On, yet not answering: the shell found it after it started, and loads it
            // at the next login.
            done(state == kShellExtensionEnabled || state == kShellExtensionInitialized ? State::onAfterLogin
                                                                                        : State::off);
        }
    });
}

void GnomeShellWindowList::turnOn(std::function<void(TurnOnResult)> done)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(QLatin1String(ServiceName), QLatin1String(ExtensionsPath),
                                         QLatin1String(ExtensionsInterface), QStringLiteral("EnableExtension"));
    call << QString::fromLatin1(ExtensionUuid);
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, done](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        const QDBusPendingReply<bool> reply = *answered;
        if (reply.isError()) {
            qCWarning(lcPlatform).noquote()
                << "GNOME Shell did not turn on the window list extension:" << reply.error().message();
            done({false, reply.error().message()});
            return;
        }
        // A true reply means the running shell turned the extension on, so its list is requested
        // at once instead of waiting for a signal.
        if (reply.value()) {
            qCInfo(lcPlatform).noquote() << "GNOME Shell turned on the window list extension";
            refresh();
            done({});
            return;
        }
        // The shell does not know it yet: installed after the shell started.
        if (const std::optional<QString> error = enableInSettings()) {
            qCWarning(lcPlatform).noquote() << "Cannot turn on the window list extension:" << *error;
            done({false, error});
            return;
        }
        qCInfo(lcPlatform).noquote() << "The window list extension is turned on from the next login";
        done({true, std::nullopt});
    });
}

// Looks for the extension's metadata.json under every generic data folder, the user's and the
// system's. Finding it in any one of them is enough.
bool GnomeShellWindowList::filesInstalled()
{
    return !QStandardPaths::locate(
                QStandardPaths::GenericDataLocation,
                QStringLiteral("gnome-shell/extensions/%1/metadata.json").arg(QString::fromLatin1(ExtensionUuid)))
                .isEmpty();
}

std::optional<QString> GnomeShellWindowList::enableInSettings()
{
    constexpr char kSchema[] = "org.gnome.shell";
    constexpr char kKey[] = "enabled-extensions";
    // The schema and key are checked before g_settings_new(), because GSettings aborts the process
    // on a schema or key that is not installed.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, kSchema, TRUE) : nullptr;
    if (!schema)
        return QStringLiteral("GNOME Shell's settings are not installed");
    const bool hasKey = g_settings_schema_has_key(schema, kKey);
    g_settings_schema_unref(schema);
    if (!hasKey)
        return QStringLiteral("GNOME Shell's settings have no list of extensions");
    GSettings* settings = g_settings_new(kSchema);
    gchar** current = g_settings_get_strv(settings, kKey);
    QList<QByteArray> list;
    for (gchar** entry = current; entry && *entry; ++entry)
        list.append(QByteArray(*entry));
    g_strfreev(current);
    bool written = true;
    // The UUID is appended only when absent, so a second call writes nothing and reports success.
    if (!list.contains(QByteArray(ExtensionUuid))) {
        list.append(QByteArray(ExtensionUuid));
        // The pointers point into the QByteArrays of `list`, which outlive the
        // g_settings_set_strv() call. The trailing nullptr ends the string array as GLib requires.
        std::vector<const gchar*> values;
        for (const QByteArray& value : std::as_const(list))
            values.push_back(value.constData());
        values.push_back(nullptr);
        written = g_settings_set_strv(settings, kKey, values.data());
        // Flushes the write before returning, so the setting is stored before done() reports it.
        g_settings_sync();
    }
    g_object_unref(settings);
    if (!written)
        return QStringLiteral("GNOME Shell's list of extensions cannot be written");
    return std::nullopt;
}

std::optional<WindowList::Window> GnomeShellWindowList::windowOf(const QVariantMap& report)
{
    // A report without "on-active-workspace" defaults to true and counts. A report without
    // "minimized" reads as not minimized.
    if (report.value(QStringLiteral("minimized")).toBool()
        || !report.value(QStringLiteral("on-active-workspace"), true).toBool())
        return std::nullopt;
    bool idOk = false;
    const quint64 id = report.value(QStringLiteral("id")).toULongLong(&idOk);
    const std::optional<QRect> frame = shellRectOf(report, QString());
    // A window needs a numeric id and a positive-sized frame, or the report is dropped.
    if (!idOk || !frame)
        return std::nullopt;
    Window window;
    window.id = id;
    window.geometry = *frame;
    window.kind = shellKindOf(report.value(QStringLiteral("type")).toString());
    window.fullScreen = report.value(QStringLiteral("fullscreen")).toBool();
    // A maximized window leaves the top bar uncovered, yet hides the wallpaper.
    if (report.value(QStringLiteral("maximized")).toBool())
        if (const std::optional<QRect> monitor = shellRectOf(report, QStringLiteral("monitor-")))
            window.geometry = *monitor;
    return window;
}

} // namespace muralis
