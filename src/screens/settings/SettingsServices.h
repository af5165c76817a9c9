#pragma once

namespace muralis {

class AppServices;
class CacheManager;
class Clipboard;
class DownloadQueue;
class LibraryStore;
class DesktopIconManager;
class GlobalNotificationManager;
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
    CacheManager& cache;
    LibraryStore& library;
    DownloadQueue& downloads;
    GlobalNotificationManager& notices;

    // The services of `app`.
    static SettingsServices from(AppServices& app);
};

} // namespace muralis
