#pragma once

#include <functional>

namespace muralis {

class AppServices;
class CacheManager;
class DownloadQueue;
class LibraryStore;
class DisplayManager;
class DisplaySelectionPopover;
class GlobalNotificationManager;
class Scheduler;
class UpdateManager;
class UrlOpener;
class WallpaperManager;

// The services a catalogue item's preview sheet works with, taken from the program's
// services.
struct WallpaperPreviewServices {
    CacheManager& cache;
    LibraryStore& library;
    DownloadQueue& downloads;
    UpdateManager& updates;
    DisplayManager& displays;
    GlobalNotificationManager& notices;
    Scheduler& scheduler;
    WallpaperManager& wallpapers;
    UrlOpener& urlOpener;
    // The display choice, made on first use.
    std::function<DisplaySelectionPopover&()> displaySelection;

    // The services of `app`.
    static WallpaperPreviewServices from(AppServices& app);
};

} // namespace muralis
