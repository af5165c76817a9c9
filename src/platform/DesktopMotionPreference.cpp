#include "platform/DesktopMotionPreference.h"

#include "base/LogCategories.h"
#include "platform/ExternalTool.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>

namespace muralis {

namespace {

constexpr std::chrono::milliseconds kGsettingsTimeout{2000};

bool namesDesktop(const QString& desktops, QLatin1String name)
{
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
    if (namesDesktop(sources.desktop, QLatin1String("KDE")))
        m_reduces = kdeAnimationsOff(QDir(sources.configFolder).filePath(QStringLiteral("kdeglobals")));
    else if (namesDesktop(sources.desktop, QLatin1String("GNOME"))
             || namesDesktop(sources.desktop, QLatin1String("Unity"))
             || namesDesktop(sources.desktop, QLatin1String("Budgie")))
        m_reduces = gnomeAnimationsOff(sources.gsettings);
    if (m_reduces)
        qCInfo(lcPlatform).noquote() << "The desktop asks for less animation: the window's background stands still";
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
            inKde = line == QLatin1String("[KDE]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inKde || equals < 0 || line.left(equals).trimmed() != QLatin1String("AnimationDurationFactor"))
            continue;
        bool ok = false;
        const double factor = line.mid(equals + 1).trimmed().toDouble(&ok);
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
    return result.out.trimmed() == QLatin1String("false");
}

} // namespace muralis
