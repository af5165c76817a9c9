/*
 * Decides whether to ask Qt for the portal platform theme by scanning the XDG data folders. The
 * portal's D-Bus service file must exist, and some *.portal back-end description must offer the
 * FileChooser interface for the current desktop, or be the GTK back end. platformTheme runs this
 * scan after checking the user's choice, the platform and the plugin, and dataFolders supplies the
 * folders in XDG order.
 */
#include "platform/DesktopFileChooser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace muralis::DesktopFileChooser {

namespace {
const QString kPortalService = QStringLiteral("dbus-1/services/org.freedesktop.portal.Desktop.service");
const QString kBackEnds = QStringLiteral("xdg-desktop-portal/portals");
const QString kFileChooser = QStringLiteral("org.freedesktop.impl.portal.FileChooser");
const QString kGtkBackEnd = QStringLiteral("org.freedesktop.impl.portal.desktop.gtk");
const QString kThemePlugin = QStringLiteral("platformthemes/libqxdgdesktopportal.so");
// Larger back-end files are skipped unread, as if they described nothing.
constexpr qint64 kLargestBackEndFile = 64 * 1024;

// One back end's description ("<name>.portal"): its D-Bus name, the interfaces it
// offers and the desktops it is for.
struct BackEnd {
    QString name;
    QStringList interfaces;
    QStringList desktops;
};

BackEnd readBackEnd(const QString& path)
{
    BackEnd backEnd;
    QFile file(path);
    // A missing, oversized or unreadable file yields an empty BackEnd, which offers no interface
    // and so never matches.
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() > kLargestBackEndFile || !file.open(QIODevice::ReadOnly))
        return backEnd;
    bool inPortal = false;
    // UseIn=gnome;;kde; gives gnome and kde, with empty entries dropped.
    const auto list = [](const QString& value) { return value.split(u';', Qt::SkipEmptyParts); };
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // Any section header switches sections; only keys under [portal] count, and a repeated key
        // overwrites the earlier value.
        if (line.startsWith(u'[')) {
            inPortal = line == u"[portal]";
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inPortal || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == u"DBusName")
            backEnd.name = value;
        else if (key == u"Interfaces")
            backEnd.interfaces = list(value);
        else if (key == u"UseIn")
            backEnd.desktops = list(value);
    }
    return backEnd;
}
} // namespace

bool portalOffersFileChooser(const QStringList& dataFolders, const QString& currentDesktop)
{
    // The service file may lie in any of the data folders, not only one that holds back ends.
    const bool serviceInstalled = std::any_of(dataFolders.cbegin(), dataFolders.cend(), [](const QString& folder) {
        return QFileInfo(QDir(folder).filePath(kPortalService)).isFile();
    });
    if (!serviceInstalled)
        return false;
    // XDG_CURRENT_DESKTOP ubuntu:GNOME tries ubuntu, then GNOME, each matched against a back end's
    // UseIn without regard to case.
    const QStringList desktops = currentDesktop.split(u':', Qt::SkipEmptyParts);
    for (const QString& folder : dataFolders) {
        const QDir backEnds(QDir(folder).filePath(kBackEnds));
        for (const QString& entry : backEnds.entryList({QStringLiteral("*.portal")}, QDir::Files, QDir::Name)) {
            const BackEnd backEnd = readBackEnd(backEnds.filePath(entry));
            if (!backEnd.interfaces.contains(kFileChooser))
                continue;
            // The GTK back end counts for any desktop, whatever its UseIn lists.
            if (backEnd.name == kGtkBackEnd)
                return true;
            for (const QString& desktop : desktops)
                if (backEnd.desktops.contains(desktop, Qt::CaseInsensitive))
                    return true;
        }
    }
    return false;
}

QByteArray platformTheme(const QByteArray& chosenTheme, const QByteArray& platform, const QString& pluginsFolder,
                         const QStringList& dataFolders, const QString& currentDesktop)
{
    // An empty result leaves Qt's choice. The folder scan runs only after the user's choice, the
    // platform and the plugin have all passed.
    if (!chosenTheme.isEmpty() || platform == "offscreen" || platform == "minimal")
        return {};
    if (!QFileInfo(QDir(pluginsFolder).filePath(kThemePlugin)).isFile())
        return {};
    if (!portalOffersFileChooser(dataFolders, currentDesktop))
        return {};
    return QByteArrayLiteral("xdgdesktopportal");
}

QStringList dataFolders()
{
    QStringList folders;
    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    // With neither variable set, the list is ~/.local/share, /usr/local/share, /usr/share.
    folders << (home.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : home);
    const QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    folders
        << (system.isEmpty() ? QStringLiteral("/usr/local/share:/usr/share") : system).split(u':', Qt::SkipEmptyParts);
    return folders;
}

} // namespace muralis::DesktopFileChooser
