/*
 * Builds the program's paths from Qt's writable standard locations: a fixed sub-folder under the
 * generic data, config and cache places, and the autostart folder beside it in the config place.
 * The paths are only computed; no folder is created here. child joins a relative name to a folder
 * and refuses any result that leaves it.
 */
#include "platform/Places.h"

#include <QDir>
#include <QStandardPaths>

namespace muralis::Places {

namespace {
constexpr auto kAppFolderName = "muralis";

QString writable(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location);
}
} // namespace

QString dataFolder()
{
    return QDir(writable(QStandardPaths::GenericDataLocation)).filePath(QString::fromLatin1(kAppFolderName));
}

QString configFolder()
{
    return QDir(writable(QStandardPaths::GenericConfigLocation)).filePath(QString::fromLatin1(kAppFolderName));
}

QString cacheFolder()
{
    return QDir(writable(QStandardPaths::GenericCacheLocation)).filePath(QString::fromLatin1(kAppFolderName));
}

QString preferencesFile()
{
    return QDir(configFolder()).filePath(QStringLiteral("preferences.json"));
}

QString autostartFolder()
{
    return QDir(writable(QStandardPaths::GenericConfigLocation)).filePath(QStringLiteral("autostart"));
}

QString homeFolder()
{
    return QDir::homePath();
}

QStringList standardUserFolders()
{
    QStringList folders;
    for (auto location :
         {QStandardPaths::DocumentsLocation, QStandardPaths::PicturesLocation, QStandardPaths::DesktopLocation,
          QStandardPaths::DownloadLocation, QStandardPaths::MoviesLocation, QStandardPaths::MusicLocation}) {
        const QString path = writable(location);
        // Places Qt cannot tell are left out; cleanPath and removeDuplicates leave one entry where
        // several locations point at the same folder.
        if (!path.isEmpty())
            folders << QDir::cleanPath(path);
    }
    folders.removeDuplicates();
    return folders;
}

QString child(const QString& folder, const QString& name)
{
    const QString base = QDir::cleanPath(folder);
    const QString joined = QDir::cleanPath(base + u'/' + name);
    // cleanPath resolves ".." before the test: folder /a with name ../b gives /b, which lacks the
    // /a/ prefix and yields an empty string; an empty name gives /a itself, also refused.
    if (!joined.startsWith(base + u'/'))
        return {};
    return joined;
}

} // namespace muralis::Places
