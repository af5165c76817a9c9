#pragma once

namespace muralis {

class CacheFolder;
class Clipboard;
class DownloadQueue;
class LibraryStore;
class DesktopIconManager;
class GlobalNotificationManager;
class PageServices;
class PexelsAPIService;
class Scheduler;
class SettingsManager;
class UrlOpener;

// The services the settings page and its rows work with, taken from the program's
// services.
struct SettingsServices {
    SettingsManager& settings;
    Scheduler& scheduler;
    Clipboard& clipboard;
    UrlOpener& urlOpener;
    PexelsAPIService& catalogue;
    DesktopIconManager& desktopIcons;
    CacheFolder& cacheFolder;
    LibraryStore& library;
    DownloadQueue& downloads;
    GlobalNotificationManager& notices;

    // The services of `app`.
    static SettingsServices from(const PageServices& app);
};

} // namespace muralis
