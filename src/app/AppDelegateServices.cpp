// The delegate's view of the program's shared services.

#include "app/AppDelegate.h"

#include "app/MainWindow.h"
#include "catalog/PexelsAPIService.h"
#include "core/GlobalNotificationManager.h"
#include "core/SettingsManager.h"
#include "engine/DesktopIconManager.h"
#include "engine/VideoWallpaperManager.h"
#include "engine/WallpaperManager.h"
#include "engine/WindowMonitorManager.h"

#include <QApplication>
#include <QDebug>

#include <memory>

namespace muralis {

namespace {

// Runs `finished` once, when the catalogue's newest search has ended (at once when
// it could not even start: no network, no key).
void searchCatalogue(const QString& query, qint64 perPage, std::function<void()> finished)
{
    // The catalogue is one shared object, so its searchFinished signal is not tied to this search;
    // the handler below takes the first finish that comes after this call and then detaches
    // itself.
    PexelsAPIService& catalogue = PexelsAPIService::shared();
    // Held in a shared pointer so the handler can disconnect itself: the lambda copies the pointer
    // before the connection is stored in it and reads it only when it runs.
    auto connection = std::make_shared<QMetaObject::Connection>();
    // Shared between the handler and the check after the search call; swapping it with nullptr
    // before calling means `finished` runs once, whichever path gets there first.
    auto done = std::make_shared<std::function<void()>>(std::move(finished));
    *connection = QObject::connect(&catalogue, &PexelsAPIService::searchFinished, &catalogue, [connection, done] {
        QObject::disconnect(*connection);
        if (*done)
            std::exchange(*done, nullptr)();
    });
    // Asks for the first page of `perPage` results over all categories, orientations and types.
    catalogue.searchWallpapers(query, WallpaperCategory::all, WallpaperOrientation::allOrientations, WallpaperType::allTypes, 1,
                               perPage);
    // Neither loading nor waiting for a key right after the call means the search ended at once or
    // never began, so no later signal is counted on and the callback runs here.
    if (!catalogue.isLoading() && !catalogue.isWaitingForApiKey()) {
        QObject::disconnect(*connection);
        if (*done)
            std::exchange(*done, nullptr)();
    }
}

} // namespace

// Each service is a lambda that looks up its shared manager when it is called, not when the set is
// built.
AppDelegate::Services AppDelegate::productionServices()
{
    Services services;

    // Running needs at least one player and at least one wallpaper window; either list empty
    // counts as stopped.
    services.videoWallpapersRunning = [] {
        const VideoWallpaperManager& video = VideoWallpaperManager::shared();
        return !video.players().isEmpty() && !video.wallpaperWindows().isEmpty();
    };
    services.isVideoPlaying = [] { return VideoWallpaperManager::shared().isPlaying(); };
    services.isVideoMuted = [] { return VideoWallpaperManager::shared().isMuted(); };
    services.pauseVideoWallpaper = [] { VideoWallpaperManager::shared().pauseVideoWallpaper(); };
    services.resumeVideoWallpaper = [] { VideoWallpaperManager::shared().resumeVideoWallpaper(); };
    services.muteVideoWallpaper = [] { VideoWallpaperManager::shared().muteVideoWallpaper(); };
    services.unmuteVideoWallpaper = [] { VideoWallpaperManager::shared().unmuteVideoWallpaper(); };

    services.startMonitoring = [] { WindowMonitorManager::shared().startMonitoring(); };
    services.stopMonitoring = [] { WindowMonitorManager::shared().stopMonitoring(); };

    services.isDesktopIconsHidden = [] { return DesktopIconManager::shared().isDesktopIconsHidden(); };
    services.toggleDesktopIcons = [] { DesktopIconManager::shared().toggleDesktopIcons(); };

    services.intelligentWallpaperControl = [] { return SettingsManager::shared().intelligentWallpaperControl(); };
    services.wallpaperSources = [] { return SettingsManager::shared().wallpaperSources(); };
    services.wallpaperChangeMode = [] { return SettingsManager::shared().wallpaperChangeMode(); };
    services.localWallpaperPath = [] { return SettingsManager::shared().localWallpaperPath(); };

    services.onlineWallpapers = [] { return PexelsAPIService::shared().wallpapers(); };
    services.searchWallpapers = searchCatalogue;

    services.setWallpaper = [](const WallpaperItem& item, Completion completion) {
        WallpaperManager::shared().setWallpaper(item, DisplayTarget::all(), std::move(completion));
    };
    services.setLocalFileAsWallpaper = [](const QUrl& file, Completion completion) {
        // Only the local path goes on; a URL that is not a local file gives an empty path.
        WallpaperManager::shared().setLocalFileAsWallpaper(file.toLocalFile(), std::move(completion));
    };

    services.showSuccess = [](const QString& text) { GlobalNotificationManager::shared().showSuccess(text); };
    services.showError = [](const QString& text) { GlobalNotificationManager::shared().showError(text); };

    // The window is made without a parent.
    services.makeMainWindow = [](MenuItem page) -> QWidget* { return new MainWindow(false, page); };
    // Acts only on a MainWindow; any other widget, or null, is ignored.
    services.showPage = [](QWidget* window, MenuItem page) {
        if (auto* main = qobject_cast<MainWindow*>(window))
            main->showPage(page);
    };
    // Ends the application's event loop.
    services.terminate = [] { QApplication::quit(); };
    return services;
}

} // namespace muralis
