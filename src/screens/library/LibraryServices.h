#pragma once

#include <functional>

namespace muralis {

class DisplayManager;
class DisplaySelectionPopover;
class DownloadQueue;
class LibraryStore;
class GlobalNotificationManager;
class LocalizationManager;
class MediaProbe;
class PageServices;
class Scheduler;
class ThumbnailCache;
class Trash;
class WallpaperManager;

// The services the library cards and their actions work with, taken from the
// program's services.
struct LibraryServices {
    LibraryStore& library;
    DownloadQueue& downloads;
    ThumbnailCache& thumbnails;
    WallpaperManager& wallpapers;
    GlobalNotificationManager& notices;
    LocalizationManager& localization;
    Scheduler& scheduler;
    MediaProbe& mediaProbe;
    Trash& trash;
    DisplayManager& displays;
    // The window that asks on which display a file goes, when several are attached.
    std::function<DisplaySelectionPopover&()> displaySelection;

    // The services of `app`.
    static LibraryServices from(const PageServices& app);
};

} // namespace muralis
