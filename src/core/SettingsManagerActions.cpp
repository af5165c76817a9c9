#include "core/SettingsManager.h"

#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "platform/FilePanels.h"
#include "platform/LoginItems.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

// The folder and login-item operations of the settings.

namespace muralis {

namespace {
const QString kEnableLoginItemFailed = QStringLiteral("Cannot turn launch at login on: ");
const QString kDisableLoginItemFailed = QStringLiteral("Cannot turn launch at login off: ");
} // namespace

void SettingsManager::ensureDirectoriesExist()
{
    for (const QString& folder : {downloadFolder(), localWallpaperFolder()}) {
        // Nothing is done where anything, even a file, already stands.
        if (folder.isEmpty() || QFileInfo::exists(folder) || QFileInfo(folder).isSymLink())
            continue;
        if (!QDir().mkpath(folder))
            qCWarning(lcSettings).noquote() << "Cannot create the folder" << quotedFileName(folder);
    }
}

std::optional<QString> SettingsManager::updateLaunchAtLogin()
{
    const bool enable = m_launchAtLogin;
    std::optional<QString> error = m_loginItems.setEnabled(enable);
    if (error)
        qCWarning(lcSettings).noquote() << (enable ? kEnableLoginItemFailed : kDisableLoginItemFailed) + *error;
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
    // Announced in a later turn of the main thread, after this call returned.
    m_scheduler.runOnMain(this, [this] { emit localWallpaperFolderChosen(); });
}

QString SettingsManager::formatByteCount(qint64 bytes)
{
    return localizedDataSize(bytes);
}

} // namespace muralis
