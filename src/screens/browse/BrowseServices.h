#pragma once

#include "catalog/WallpaperItem.h"
#include "engine/DisplayTarget.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace muralis {

class AppServices;
class CacheManager;
class DataManager;
class DisplayManager;
class GlobalNotificationManager;
class PexelsAPIService;
class Scheduler;
class UpdateManager;

// The services the online page and its cards work with. production() gives the
// shared instances; tests fill in their own.
struct BrowseServices {
    using SetWallpaperCompletion = std::function<void(bool success, std::optional<QString> message)>;
    using SetWallpaper = std::function<void(const WallpaperItem&, const DisplayTarget&, SetWallpaperCompletion)>;

    PexelsAPIService* catalogue = nullptr;
    CacheManager* cache = nullptr;
    DataManager* library = nullptr;
    UpdateManager* updates = nullptr;
    DisplayManager* displays = nullptr;
    GlobalNotificationManager* notices = nullptr;
    Scheduler* scheduler = nullptr;
    // Sets an item as the wallpaper of a target; the completion may come on any thread.
    SetWallpaper setWallpaper;
    // Opens an address in the browser (http and https only).
    std::function<void(const QUrl&)> openUrl;

    static BrowseServices production();
    // The services of `app`.
    static BrowseServices from(AppServices& app);
};

} // namespace muralis
