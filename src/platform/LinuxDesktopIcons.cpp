/*
 * Shows or hides desktop icons on Linux desktops by driving the desktop's own command-line tools:
 * gsettings, xfconf-query or gnome-extensions. candidates() maps XDG_CURRENT_DESKTOP to the
 * settings that desktop may use, detect() checks which of them is installed, and setting() caches
 * that choice or a final unsupported verdict. readVisible and writeVisible both take the mutex,
 * resolve the setting and then read or write it. A hide of Nemo's layout or XFCE's style first
 * reads the current value, so a later show can put it back.
 */
#include "platform/LinuxDesktopIcons.h"

#include <QMutexLocker>
#include <QRegularExpression>
#include <QStandardPaths>

namespace muralis {

namespace {

const QString gsettingsTool = QStringLiteral("gsettings");
const QString xfconfTool = QStringLiteral("xfconf-query");
const QString extensionsTool = QStringLiteral("gnome-extensions");
const QString xfceChannel = QStringLiteral("xfce4-desktop");
constexpr char xfceStyleProperty[] = "/desktop-icons/style";
// XFCE's desktop-icon styles: 0 draws none, 2 (its default) draws file and launcher icons.
constexpr int xfceStyleNone = 0;
constexpr int xfceStyleFileIcons = 2;
// Nemo's desktop layout: icons on the primary monitor (its default), or nowhere.
const QString nemoLayoutPrimary = QStringLiteral("'true::false'");
const QString nemoLayoutNone = QStringLiteral("'false::false'");
// Both fields are booleans inside single quotes, as gsettings prints a string; anything else
// counts as unexpected output.
const QRegularExpression nemoLayoutPattern(QStringLiteral("^'(true|false)::(true|false)'$"));

DesktopIcons::Result failed(const QString& setting, const QString& detail)
{
    return {DesktopIcons::Status::Failed, true, setting, detail};
}

// Whether `gnome-extensions info` calls the extension enabled: its "Enabled:" line
// (GNOME 45 and later), else its "State:" line.
std::optional<bool> extensionEnabled(const QString& info)
{
    // An "Enabled:" line answers at once; a "State:" line is only remembered, so it counts only
    // when no "Enabled:" line appears, and with neither the result is nullopt.
    std::optional<bool> byState;
    for (const QString& raw : info.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("Enabled:")))
            return line.mid(8).trimmed().compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
        if (line.startsWith(QLatin1String("State:"))) {
            const QString state = line.mid(6).trimmed().toUpper();
            byState = state == QLatin1String("ENABLED") || state == QLatin1String("ACTIVE");
        }
    }
    return byState;
}

} // namespace

QString LinuxDesktopIcons::currentDesktopFromEnvironment()
{
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP");
}

LinuxDesktopIcons::LinuxDesktopIcons(QString currentDesktop) : m_desktop(std::move(currentDesktop))
{}

QString LinuxDesktopIcons::Setting::describe() const
{
    if (kind == Kind::XfceStyle)
        return xfconfTool + QLatin1Char(' ') + xfceChannel + QLatin1Char(' ') + key;
    if (kind == Kind::ShellExtension)
        return extensionsTool + QLatin1Char(' ') + key;
    return gsettingsTool + QLatin1Char(' ') + schema + QLatin1Char(' ') + key;
}

QList<LinuxDesktopIcons::Candidate> LinuxDesktopIcons::candidates() const
{
    // XDG_CURRENT_DESKTOP lists names, most specific first ("ubuntu:GNOME").
    const QStringList names = m_desktop.toLower().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // The first name that matches a known desktop wins: "ubuntu:GNOME" stops at "ubuntu", and
    // "GNOME-Flashback:GNOME" picks the flashback keys.
    for (const QString& name : names) {
        if (name == QLatin1String("gnome-flashback"))
            return {{Kind::GSettingsBoolean, "org.gnome.gnome-flashback.desktop", "show-icons"},
                    {Kind::GSettingsBoolean, "org.gnome.desktop.background", "show-desktop-icons"}};
        if (name == QLatin1String("gnome") || name == QLatin1String("gnome-classic") || name == QLatin1String("ubuntu"))
            // GNOME Shell draws no icons itself; an extension does, and it has no
            // key to hide them all: the extension itself is the switch. Without one
            // the desktop has no icons (its old "show-desktop-icons" key is read by
            // nobody since the file manager stopped drawing the desktop).
            return {{Kind::ShellExtension, "org.gnome.shell.extensions.ding", "ding@rastersoft.com"},
                    {Kind::ShellExtension, "org.gnome.shell.extensions.gtk4-ding", "gtk4-ding@smedius.gitlab.com"},
                    {Kind::ShellExtension, "org.gnome.shell.extensions.desktop-icons", "desktop-icons@csoriano"}};
        if (name == QLatin1String("x-cinnamon") || name == QLatin1String("cinnamon"))
            return {{Kind::NemoLayout, "org.nemo.desktop", "desktop-layout"},
                    {Kind::GSettingsBoolean, "org.nemo.desktop", "show-desktop-icons"}};
        if (name == QLatin1String("mate"))
            return {{Kind::GSettingsBoolean, "org.mate.background", "show-desktop-icons"}};
        // XFCE has one fixed property, so detect() only checks that xfconf-query exists.
        if (name == QLatin1String("xfce"))
            return {{Kind::XfceStyle, "", xfceStyleProperty}};
    }
    // An unknown or unset desktop gives no candidates, which detect() reports as unsupported.
    return {};
}

std::optional<LinuxDesktopIcons::Setting> LinuxDesktopIcons::setting(Result& failure)
{
    // Detection runs once unless a tool failed: an unsupported verdict and a found setting are
    // both cached for the object's life, while a tool failure leaves m_detected false so the next
    // call runs the tools again.
    if (!m_detected) {
        Result detection;
        m_setting = detect(detection);
        if (detection.status == Status::Unsupported) {
            m_detected = true;
            m_unsupported = detection;
        } else if (m_setting) {
            m_detected = true;
        } else {
            failure = detection; // a tool failed: try again next time
            return std::nullopt;
        }
    }
    // The cached unsupported verdict is handed out on every later call.
    if (!m_setting)
        failure = m_unsupported;
    return m_setting;
}

std::optional<LinuxDesktopIcons::Setting> LinuxDesktopIcons::detect(Result& failure)
{
    const QList<Candidate> list = candidates();
    if (list.isEmpty()) {
        failure = {Status::Unsupported,
                   true,
                   {},
                   QStringLiteral("no desktop-icon setting on this desktop (XDG_CURRENT_DESKTOP=%1)").arg(m_desktop)};
        return std::nullopt;
    }
    if (list.first().kind == Kind::XfceStyle) {
        if (QStandardPaths::findExecutable(xfconfTool).isEmpty()) {
            failure = {Status::Unsupported, true, {}, xfconfTool + QStringLiteral(" not found")};
            return std::nullopt;
        }
        return Setting{Kind::XfceStyle, {}, QString::fromLatin1(xfceStyleProperty)};
    }

    if (QStandardPaths::findExecutable(gsettingsTool).isEmpty()) {
        failure = {Status::Unsupported, true, {}, gsettingsTool + QStringLiteral(" not found")};
        return std::nullopt;
    }
    const ExternalTool::Result schemas = ExternalTool::run(gsettingsTool, {QStringLiteral("list-schemas")});
    // A gsettings with no schemas says so on its error output; that verdict is final, unlike a
    // failing tool.
    if (schemas.started && !schemas.timedOut && schemas.err.contains(QLatin1String("No schemas installed"))) {
        failure = {Status::Unsupported, true, {}, QStringLiteral("no gsettings schemas installed")};
        return std::nullopt;
    }
    // Any other failure to list schemas is a tool failure, so setting() will detect again next
    // time.
    if (!schemas.ok()) {
        failure = failed({}, QStringLiteral("gsettings list-schemas: ") + schemas.reason());
        return std::nullopt;
    }
    const QStringList installed = schemas.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Candidates are tried in order and the first usable one wins; e.g. on GNOME an installed
    // schema whose extension the shell does not know moves on to the next.
    for (const Candidate& c : list) {
        const QString schema = QString::fromLatin1(c.schema);
        if (!installed.contains(schema))
            continue;
        if (c.kind == Kind::ShellExtension) {
            // Its schema may outlive the extension: use it only when the shell knows it.
            const QString uuid = QString::fromLatin1(c.key);
            const ExternalTool::Result info = ExternalTool::run(extensionsTool, {QStringLiteral("info"), uuid});
            // Enabled and disabled both count: the extension is there, and toggling it is the
            // switch.
            if (info.ok() && extensionEnabled(info.out).has_value())
                return Setting{c.kind, schema, uuid};
            continue;
        }
        const ExternalTool::Result keys = ExternalTool::run(gsettingsTool, {QStringLiteral("list-keys"), schema});
        // A failing list-keys ends detection as a tool failure rather than skipping to the next
        // candidate.
        if (!keys.ok()) {
            failure = failed({}, QStringLiteral("gsettings list-keys %1: %2").arg(schema, keys.reason()));
            return std::nullopt;
        }
        // The key must be among the schema's keys; otherwise the next candidate is tried.
        if (keys.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).contains(QString::fromLatin1(c.key)))
            return Setting{c.kind, schema, QString::fromLatin1(c.key)};
    }
    failure = {Status::Unsupported,
               true,
               {},
               QStringLiteral("no desktop-icon setting installed for XDG_CURRENT_DESKTOP=%1").arg(m_desktop)};
    return std::nullopt;
}

DesktopIcons::Result LinuxDesktopIcons::readVisible()
{
    // One lock covers detection and the tool calls, so calls from different threads run one at a
    // time over the cache and the remembered Nemo and XFCE values.
    QMutexLocker lock(&m_mutex);
    Result failure;
    const std::optional<Setting> s = setting(failure);
    if (!s)
        return failure;
    return read(*s);
}

DesktopIcons::Result LinuxDesktopIcons::writeVisible(bool visible)
{
    QMutexLocker lock(&m_mutex);
    Result failure;
    const std::optional<Setting> s = setting(failure);
    if (!s)
        return failure;
    return write(*s, visible);
}

DesktopIcons::Result LinuxDesktopIcons::read(const Setting& s)
{
    const QString name = s.describe();
    if (s.kind == Kind::XfceStyle) {
        const ExternalTool::Result r
            = ExternalTool::run(xfconfTool, {QStringLiteral("-c"), xfceChannel, QStringLiteral("-p"), s.key});
        // A property never set means XFCE's default: file and launcher icons.
        if (r.started && !r.timedOut && r.exitCode != 0 && r.err.contains(QLatin1String("does not exist")))
            return {Status::Done, true, name, QStringLiteral("not set")};
        if (!r.ok())
            return failed(name, r.reason());
        bool isNumber = false;
        // Any style other than 0 counts as visible, so 1 and 2 are both shown.
        const int style = r.out.trimmed().toInt(&isNumber);
        if (!isNumber)
            return failed(name, QStringLiteral("unexpected output '%1'").arg(r.out.trimmed()));
        return {Status::Done, style != xfceStyleNone, name, r.out.trimmed()};
    }

    if (s.kind == Kind::ShellExtension) {
        const ExternalTool::Result r = ExternalTool::run(extensionsTool, {QStringLiteral("info"), s.key});
        if (!r.ok())
            return failed(name, r.reason());
        const std::optional<bool> enabled = extensionEnabled(r.out);
        if (!enabled)
            return failed(name, QStringLiteral("no state in '%1'").arg(r.out.trimmed()));
        return {Status::Done, *enabled, name, *enabled ? QStringLiteral("enabled") : QStringLiteral("disabled")};
    }

    const ExternalTool::Result r = ExternalTool::run(gsettingsTool, {QStringLiteral("get"), s.schema, s.key});
    if (!r.ok())
        return failed(name, r.reason());
    const QString text = r.out.trimmed();
    if (s.kind == Kind::NemoLayout) {
        if (!nemoLayoutPattern.match(text).hasMatch())
            return failed(name, QStringLiteral("unexpected output '%1'").arg(text));
        // Shown unless exactly the no-icons value; e.g. 'true::false' and 'false::true' both count
        // as shown.
        return {Status::Done, text != nemoLayoutNone, name, text};
    }
    // gsettings prints booleans as bare true or false.
    if (text == QLatin1String("true"))
        return {Status::Done, true, name, text};
    if (text == QLatin1String("false"))
        return {Status::Done, false, name, text};
    return failed(name, QStringLiteral("unexpected output '%1'").arg(text));
}

DesktopIcons::Result LinuxDesktopIcons::write(const Setting& s, bool visible)
{
    const QString name = s.describe();
    QString value;
    switch (s.kind) {
    case Kind::GSettingsBoolean:
        value = visible ? QStringLiteral("true") : QStringLiteral("false");
        break;
    case Kind::ShellExtension:
        value = visible ? QStringLiteral("enable") : QStringLiteral("disable");
        break;
    case Kind::NemoLayout:
    case Kind::XfceStyle: {
        // These settings say more than shown or hidden: keep what a hide replaces.
        const Result current = read(s);
        if (!visible) {
            // Only a value that shows icons is remembered, so hiding twice keeps the first value
            // rather than the no-icons one.
            if (current.done() && current.visible) {
                if (s.kind == Kind::NemoLayout)
                    m_previousNemoLayout = current.detail;
                else
                    m_previousXfceStyle = current.detail.toInt();
            }
            value = s.kind == Kind::NemoLayout ? nemoLayoutNone : QString::number(xfceStyleNone);
        } else if (current.done() && current.visible) {
            return {Status::Done, true, name, QStringLiteral("already shown")};
        } else if (s.kind == Kind::NemoLayout) {
            // With nothing remembered, e.g. when no hide has run, the layout falls back to icons
            // on the primary monitor and XFCE to style 2.
            value = m_previousNemoLayout.isEmpty() ? nemoLayoutPrimary : m_previousNemoLayout;
        } else {
            value = QString::number(m_previousXfceStyle != xfceStyleNone ? m_previousXfceStyle : xfceStyleFileIcons);
        }
        break;
    }
    }

    ExternalTool::Result r;
    // -n creates the property when it was never set, with -t int as its type.
    if (s.kind == Kind::XfceStyle)
        r = ExternalTool::run(xfconfTool,
                              {QStringLiteral("-c"), xfceChannel, QStringLiteral("-p"), s.key, QStringLiteral("-n"),
                               QStringLiteral("-t"), QStringLiteral("int"), QStringLiteral("-s"), value});
    else if (s.kind == Kind::ShellExtension)
        r = ExternalTool::run(extensionsTool, {value, s.key});
    else
        r = ExternalTool::run(gsettingsTool, {QStringLiteral("set"), s.schema, s.key, value});
    if (!r.ok())
        return failed(name, r.reason());
    // On success the detail is the value written, e.g. 'false::false' or enable.
    return {Status::Done, visible, name, value};
}

} // namespace muralis
