/*
 * Decides at construction whether the desktop asks for less animation, then keeps that answer
 * current and signals each change. The constructor picks KDE or a desktop that uses GNOME's
 * settings from the colon-separated desktop list. For KDE it reads kdeglobals and then watches
 * both the file and its folder. For GNOME it starts a long-running "gsettings monitor" before a
 * single "gsettings get". Every later reading goes through setReduces, which drops repeats and
 * emits reducesMotionChanged only on a real change; any other desktop leaves the value false and
 * follows nothing.
 */
#include "platform/DesktopMotionPreference.h"

#include "base/LogCategories.h"
#include "platform/ExternalTool.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>

namespace muralis {

namespace {

// Bounds the single blocking gsettings get; a time-out leaves animations counted as on.
constexpr std::chrono::milliseconds kGsettingsTimeout{2000};

bool namesDesktop(const QString& desktops, QLatin1String name)
{
    // Each entry must match whole, ignoring case: "ubuntu:GNOME" names GNOME, "GNOME-Flashback"
    // does not, and empty entries from "::" are dropped.
    const QStringList names = desktops.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return std::any_of(names.cbegin(), names.cend(),
                       [name](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
}

} // namespace

DesktopMotionPreference::Sources DesktopMotionPreference::Sources::ofThisSession()
{
    Sources sources;
    sources.desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    sources.configFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return sources;
}

DesktopMotionPreference::DesktopMotionPreference(const Sources& sources)
{
    // KDE is tested first, so a list naming both KDE and GNOME follows kdeglobals.
    if (namesDesktop(sources.desktop, QLatin1String("KDE"))) {
        const QString path = QDir(sources.configFolder).filePath(QStringLiteral("kdeglobals"));
        m_reduces = kdeAnimationsOff(path);
        followKde(path);
    } else if (namesDesktop(sources.desktop, QLatin1String("GNOME"))
               || namesDesktop(sources.desktop, QLatin1String("Unity"))
               || namesDesktop(sources.desktop, QLatin1String("Budgie"))) {
        // Followed before it is read: a change in between is not lost.
        followGnome(sources.gsettings);
        m_reduces = gnomeAnimationsOff(sources.gsettings);
    }
    if (m_reduces)
        qCInfo(lcPlatform).noquote() << "The desktop asks for less animation: the window's background stands still";
}

DesktopMotionPreference::~DesktopMotionPreference()
{
    // Only the GNOME branch creates the monitor. Disconnecting first keeps the kill from running
    // the finished handler on a half-destroyed object; then the child gets up to a second to exit.
    if (m_monitor) {
        m_monitor->disconnect(this);
        m_monitor->kill();
        m_monitor->waitForFinished(1000);
    }
}

void DesktopMotionPreference::setReduces(bool reduces)
{
    // Unchanged readings, such as a rewrite of kdeglobals that keeps the factor, emit nothing.
    if (reduces == m_reduces)
        return;
    m_reduces = reduces;
    qCInfo(lcPlatform).noquote() << (reduces ? "The desktop now asks for less animation"
                                             : "The desktop allows animation again");
    emit reducesMotionChanged();
}

void DesktopMotionPreference::followKde(const QString& path)
{
    // KDE writes a new file in place of the old one: the folder tells of that, and
    // of a kdeglobals that comes later.
    m_watcher = new QFileSystemWatcher(this);
    m_watcher->addPath(QFileInfo(path).absolutePath());
    if (QFileInfo::exists(path))
        m_watcher->addPath(path);
    const auto reread = [this, path] {
        // A replaced file drops out of the watcher, so it is added again once the new one exists;
        // the contains check keeps it from being added twice.
        if (QFileInfo::exists(path) && !m_watcher->files().contains(path))
            m_watcher->addPath(path);
        setReduces(kdeAnimationsOff(path));
    };
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, reread);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, reread);
}

void DesktopMotionPreference::followGnome(const QString& gsettings)
{
    m_monitor = new QProcess(this);
    m_monitor->setProcessChannelMode(QProcess::SeparateChannels);
    m_monitor->setStandardInputFile(QProcess::nullDevice());
    connect(m_monitor, &QProcess::readyReadStandardOutput, this, [this] {
        // Only whole lines are parsed; a partial line waits in the buffer for a later readyRead.
        while (m_monitor->canReadLine())
            if (const std::optional<bool> off = gnomeMonitorLine(m_monitor->readLine()))
                setReduces(*off);
    });
    connect(m_monitor, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            qCInfo(lcPlatform).noquote() << "Cannot follow the desktop's animation setting: gsettings did not start";
    });
    connect(m_monitor, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        qCInfo(lcPlatform).noquote() << QStringLiteral("No longer following the desktop's animation setting: "
                                                       "gsettings monitor ended (%1)")
                                            .arg(status == QProcess::CrashExit
                                                     ? QStringLiteral("crashed")
                                                     : QStringLiteral("exit code %1").arg(code));
    });
    m_monitor->start(gsettings,
                     {QStringLiteral("monitor"), QStringLiteral("org.gnome.desktop.interface"),
                      QStringLiteral("enable-animations")});
}

std::optional<bool> DesktopMotionPreference::gnomeMonitorLine(const QByteArray& line)
{
    // Example: "enable-animations: false\n" leaves the value "false" and gives true (reduce);
    // values are compared exactly, so any other value or key gives none.
    const QByteArray text = line.trimmed();
    const QByteArray key("enable-animations:");
    if (!text.startsWith(key))
        return std::nullopt;
    const QByteArray value = text.mid(key.size()).trimmed();
    if (value == "false")
        return true;
    if (value == "true")
        return false;
    return std::nullopt;
}

bool DesktopMotionPreference::kdeAnimationsOff(const QString& path)
{
    // Read as KDE writes it, line by line: QSettings would take its "[$e]" marks
    // and escapes for its own.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool inKde = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header ends the [KDE] section, so the same key under another group
            // is ignored.
            inKde = line == QLatin1String("[KDE]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inKde || equals < 0 || line.left(equals).trimmed() != QLatin1String("AnimationDurationFactor"))
            continue;
        bool ok = false;
        const double factor = line.mid(equals + 1).trimmed().toDouble(&ok);
        // The first matching key decides: "AnimationDurationFactor=0" gives true, "=0.5" gives
        // false, and an unparsable value gives false without reading on.
        return ok && factor <= 0.0;
    }
    return false;
}

bool DesktopMotionPreference::gnomeAnimationsOff(const QString& gsettings)
{
    const ExternalTool::Result result = ExternalTool::run(
        gsettings,
        {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations")},
        kGsettingsTimeout);
    if (!result.ok()) {
        qCInfo(lcPlatform).noquote() << QStringLiteral("Cannot read the desktop's animation setting: ")
                + result.failure(QStringLiteral("gsettings"));
        return false;
    }
    // Any output other than "false", including an empty one, counts as animations on.
    return result.out.trimmed() == QLatin1String("false");
}

} // namespace muralis
