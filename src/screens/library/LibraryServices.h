#pragma once

namespace muralis {

class AppServices;
class CacheManager;
class CloudFiles;
class DownloadQueue;
class LibraryStore;
class GlobalNotificationManager;
class LocalizationManager;
class MediaProbe;
class Scheduler;
class Trash;
class WallpaperManager;

// The services the library cards and their actions work with, taken from the
// program's services.
struct LibraryServices {
    LibraryStore& library;
    DownloadQueue& downloads;
    CacheManager& cache;
    WallpaperManager& wallpapers;
    GlobalNotificationManager& notices;
    LocalizationManager& localization;
    Scheduler& scheduler;
    MediaProbe& mediaProbe;
    CloudFiles& cloudFiles;
    Trash& trash;

    // The services of `app`.
    static LibraryServices from(AppServices& app);
};

} // namespace muralis
