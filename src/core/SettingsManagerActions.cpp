#include "core/SettingsManager.h"

#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "core/NotificationNames.h"
#include "platform/FilePanels.h"
#include "platform/LoginItems.h"
#include "platform/NotificationCenter.h"
#include "platform/Places.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

// The folder, login-item and cache operations of the settings.

namespace muralis {

namespace {
const QString kLogPrefix = QStringLiteral("[SettingsManager]");
const QString kThumbnailsFolderName = QStringLiteral("Thumbnails");
const QString kEnableLoginItemFailed = QStringLiteral("启用开机自启动失败: ");
const QString kDisableLoginItemFailed = QStringLiteral("禁用开机自启动失败: ");
constexpr qint64 kUnitStep = 1024;
// The folders of the library and the caches inside the program's data folder.
const QStringList kLibraryFolderNames{QStringLiteral("WallpaperDownloads"), QStringLiteral("WallpaperCache"),
                                      QStringLiteral("UpdateCache")};

// The names this program gives what it may have put into the download folder:
// its downloads ("photo_<digits>_<resolution key>.jpg", "video_<digits>_<resolution
// key>.mp4") and, in "Thumbnails", its thumbnails ("thumb_<item id>.jpg"). Whole
// names only: a line break after them does not match either.
const QString kDownloadNamePattern
    = QStringLiteral("photo_[0-9]+_(original|large3x|large2x|large|medium|small)\\.jpg"
                     "|video_[0-9]+_(original|large3x|large2x|large|medium|small)\\.mp4");
const QString kThumbnailNamePattern = QStringLiteral("thumb_(photo|video)_[0-9]+\\.jpg");

// A plain folder, not a link to one.
bool isRealFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

// The regular files directly inside `folder` whose names match `name`; links,
// folders and anything else are left out. A path that is not set gives nothing (an
// empty QDir would be the working folder).
QFileInfoList filesNamed(const QString& folder, const QString& pattern)
{
    QFileInfoList found;
    if (folder.isEmpty())
        return found;
    // Made here: the cache is measured and cleared on worker threads.
    const QRegularExpression name(QRegularExpression::anchoredPattern(pattern));
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries)
        if (entry.isFile() && !entry.isSymLink() && name.match(entry.fileName()).hasMatch())
            found << entry;
    return found;
}

// The files of the cache: the program's downloads in the download folder and its
// thumbnails in the download folder's own "Thumbnails" folder (never reached
// through a link).
QFileInfoList cacheFiles(const QString& folder)
{
    QFileInfoList files = filesNamed(folder, kDownloadNamePattern);
    if (!folder.isEmpty()) {
        const QString thumbnails = QDir(folder).filePath(kThumbnailsFolderName);
        if (isRealFolder(thumbnails))
            files << filesNamed(thumbnails, kThumbnailNamePattern);
    }
    return files;
}

// The path with links resolved where it exists.
QString resolved(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

bool holds(const QString& folder, const QString& path)
{
    if (folder == path)
        return true;
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    return path.startsWith(prefix);
}
} // namespace

void SettingsManager::ensureDirectoriesExist()
{
    for (const QString& folder : {downloadFolder(), localWallpaperFolder()}) {
        // Nothing is done where anything, even a file, already stands.
        if (folder.isEmpty() || QFileInfo::exists(folder) || QFileInfo(folder).isSymLink())
            continue;
        if (!QDir().mkpath(folder))
            qInfo().noquote() << kLogPrefix << "Cannot create the folder" << folder;
    }
}

std::optional<QString> SettingsManager::updateLaunchAtLogin()
{
    const bool enable = m_launchAtLogin;
    std::optional<QString> error = m_loginItems.setEnabled(enable);
    if (error)
        qInfo().noquote() << (enable ? kEnableLoginItemFailed : kDisableLoginItemFailed) + *error;
    return error;
}

bool SettingsManager::changeLaunchAtLogin(bool enabled)
{
    if (enabled == m_launchAtLogin)
        return true;
    setLaunchAtLogin(enabled);
    saveSettings();
    return m_launchAtLogin == enabled;
}

void SettingsManager::adoptLoginItemState()
{
    // Only the setting is written: the login item is not asked again.
    const bool actual = m_loginItems.isEnabled();
    m_defaults.setValue(LaunchAtLoginKey, actual);
    // An entry that is there but cannot be rewritten still starts the program: the
    // setting already says so, and telling it again at every save helps nobody.
    if (actual == m_launchAtLogin)
        return;
    setLaunchAtLogin(actual);
    m_notices.showError(L(QStringLiteral("launch_at_login_failed")));
}

bool SettingsManager::chooseFolder(QUrl (SettingsManager::*current)() const,
                                   void (SettingsManager::*assign)(const QUrl&))
{
    const std::optional<QString> chosen
        = m_filePanels.chooseFolder((this->*current)().toLocalFile(), L(QStringLiteral("select")));
    if (!chosen || chosen->isEmpty())
        return false;
    const QUrl url = QUrl::fromLocalFile(QDir::cleanPath(*chosen));
    if (url == (this->*current)()) {
        // The folder already set: nothing to save or announce, but it is made again if it went.
        ensureDirectoriesExist();
        return false;
    }
    (this->*assign)(url);
    saveSettings();
    ensureDirectoriesExist();
    return true;
}

void SettingsManager::chooseDownloadPath()
{
    chooseFolder(&SettingsManager::downloadPath, &SettingsManager::setDownloadPath);
}

void SettingsManager::chooseLocalWallpaperPath()
{
    if (!chooseFolder(&SettingsManager::localWallpaperPath, &SettingsManager::setLocalWallpaperPath))
        return;
    // Posted in a later turn of the main thread, after this call returned.
    QMetaObject::invokeMethod(
        this, [this] { m_center.post(NotificationNames::localWallpaperPathChanged); }, Qt::QueuedConnection);
}

qint64 SettingsManager::cacheBytes(const QString& folder)
{
    qint64 total = 0;
    for (const QFileInfo& file : cacheFiles(folder))
        total += file.size();
    return total;
}

void SettingsManager::calculateCacheSize(Scheduler& scheduler, QObject* context, std::function<void(QString)> done)
{
    const QString folder = downloadFolder();
    scheduler.runInBackground(
        context, [folder] { return formatByteCount(cacheBytes(folder)); },
        [done = std::move(done)](QString text) { done(std::move(text)); });
}

bool SettingsManager::mayClearCacheFolder(const QString& folder) const
{
    const QString target = resolved(folder);
    QStringList personal{QDir::rootPath(), Places::homeFolder()};
    personal << Places::standardUserFolders();
    for (const QString& place : personal)
        if (target == resolved(place))
            return false;
    // Nor the folder of the program's own files, nor any folder around it, nor the
    // library's own folders or anything inside them: their files are still listed.
    if (!m_documentsFolder.isEmpty()) {
        const QString own = resolved(m_documentsFolder);
        if (holds(target, own))
            return false;
        for (const QString& library : kLibraryFolderNames)
            if (holds(resolved(QDir(m_documentsFolder).filePath(library)), target))
                return false;
    }
    return true;
}

bool SettingsManager::refuseClearing(const QString& folder)
{
    if (mayClearCacheFolder(folder))
        return false;
    qInfo().noquote() << kLogPrefix << "Refusing to clear the cache in" << folder;
    m_notices.showError(L(QStringLiteral("cache_clear_refused")));
    return true;
}

void SettingsManager::clearCacheFolder(const QString& folder)
{
    for (const QFileInfo& file : cacheFiles(folder))
        QFile::remove(file.absoluteFilePath());
}

bool SettingsManager::clearCache(Scheduler& scheduler, QObject* context, std::function<void()> done)
{
    const QString folder = downloadFolder();
    if (folder.isEmpty() || refuseClearing(folder))
        return false;
    qInfo().noquote() << kLogPrefix << "Clearing the cache in" << folder;
    scheduler.runInBackground(
        context, [folder] { clearCacheFolder(folder); }, std::move(done));
    return true;
}

QString SettingsManager::formatByteCount(qint64 bytes)
{
    if (bytes < kUnitStep)
        return QString::number(bytes) + QStringLiteral(" B");
    static const char* const units[] = {"KB", "MB", "GB"};
    double value = double(bytes) / kUnitStep;
    int unit = 0;
    while (value >= kUnitStep && unit < 2) {
        value /= kUnitStep;
        ++unit;
    }
    // QString::number ignores the locale: always a point before the tenth.
    return QString::number(value, 'f', 1) + u' ' + QLatin1String(units[unit]);
}

} // namespace muralis
