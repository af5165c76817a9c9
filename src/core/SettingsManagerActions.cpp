#include "core/SettingsManager.h"

#include <QDebug>

// The folder, login-item and cache operations of the settings.

namespace muralis {

namespace {
void notAvailable(const char* operation)
{
    qInfo().noquote() << "[SettingsManager]" << operation << "not available yet";
}
} // namespace

void SettingsManager::ensureDirectoriesExist()
{
    notAvailable("ensureDirectoriesExist");
}

void SettingsManager::updateLaunchAtLogin()
{
    notAvailable("updateLaunchAtLogin");
}

void SettingsManager::chooseDownloadPath()
{
    notAvailable("chooseDownloadPath");
}

void SettingsManager::chooseLocalWallpaperPath()
{
    notAvailable("chooseLocalWallpaperPath");
}

QString SettingsManager::calculateCacheSize()
{
    notAvailable("calculateCacheSize");
    return {};
}

void SettingsManager::clearCache()
{
    notAvailable("clearCache");
}

} // namespace muralis
