#pragma once

#include "catalog/WallpaperItem.h"
#include "engine/DisplayTarget.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace muralis {

class DownloadQueue;
class LibraryStore;
class DisplayManager;
class GlobalNotificationManager;
class LocalizationManager;
class PageServices;
class PexelsAPIService;
class PreviewVideos;
class Scheduler;
class ThumbnailCache;
class UpdateManager;
class UrlOpener;
class WallpaperManager;

// The services the online page and its cards work with, taken from the program's
// services.
struct BrowseServices {
    using SetWallpaperCompletion = std::function<void(bool success, std::optional<QString> message)>;

    PexelsAPIService& catalogue;
    ThumbnailCache& thumbnails;
    PreviewVideos& previewVideos;
    LibraryStore& library;
    DownloadQueue& downloads;
    UpdateManager& updates;
    DisplayManager& displays;
    GlobalNotificationManager& notices;
    Scheduler& scheduler;
    WallpaperManager& wallpapers;
    UrlOpener& urlOpener;
    LocalizationManager& localization;

    // The services of `app`.
    static BrowseServices from(const PageServices& app);

    // Opens an address in the browser (http and https only).
    void openUrl(const QUrl& url) const;
};

} // namespace muralis
