#pragma once

#include <functional>

namespace muralis {

class DownloadQueue;
class LibraryStore;
class DisplayManager;
class DisplaySelectionPopover;
class GlobalNotificationManager;
class PageServices;
class PreviewVideos;
class Scheduler;
class ThumbnailCache;
class UpdateManager;
class UrlOpener;
class WallpaperManager;

// The services a catalogue item's preview sheet works with, taken from the program's
// services.
struct WallpaperPreviewServices {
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
    // The display choice, made on first use.
    std::function<DisplaySelectionPopover&()> displaySelection;

    // The services of `app`.
    static WallpaperPreviewServices from(const PageServices& app);
};

} // namespace muralis
