#pragma once

#include <functional>

namespace muralis {

class AppServices;
class CacheFolder;
class Clipboard;
class DownloadQueue;
class DesktopIconManager;
class DisplayManager;
class DisplaySelectionPopover;
class FilePanels;
class GlobalNotificationManager;
class LibraryStore;
class LocalizationManager;
class MediaProbe;
class PexelsAPIService;
class PreviewVideos;
class Scheduler;
class SettingsManager;
class ThumbnailCache;
class Trash;
class UpdateManager;
class UrlOpener;
class WallpaperManager;
struct AppConfig;

// What the pages of the program's windows work with: the services they call, the
// desktop's facilities they use and the display choice of the window they sit in,
// never all of AppServices. Each page takes what it needs from here (or through
// BrowseServices, LibraryServices, SettingsServices, WallpaperPreviewServices). A
// copy refers to the same services; they outlive the pages.
class PageServices final {
public:
    // The display-choice window of the window side, made on first use (main thread).
    using DisplaySelection = std::function<DisplaySelectionPopover&()>;

    // The services of `app`, and the display choice `displaySelection` gives.
    PageServices(AppServices& app, DisplaySelection displaySelection);

    const AppConfig& config() const { return *m_config; }
    Scheduler& scheduler() const { return *m_scheduler; }
    SettingsManager& settings() const { return *m_settings; }
    LocalizationManager& localization() const { return *m_localization; }
    GlobalNotificationManager& notices() const { return *m_notices; }
    PexelsAPIService& catalogue() const { return *m_catalogue; }
    LibraryStore& library() const { return *m_library; }
    DownloadQueue& downloads() const { return *m_downloads; }
    CacheFolder& cacheFolder() const { return *m_cacheFolder; }
    ThumbnailCache& thumbnails() const { return *m_thumbnails; }
    PreviewVideos& previewVideos() const { return *m_previewVideos; }
    UpdateManager& updates() const { return *m_updates; }
    DisplayManager& displays() const { return *m_displays; }
    WallpaperManager& wallpapers() const { return *m_wallpapers; }
    DesktopIconManager& desktopIcons() const { return *m_desktopIcons; }
    UrlOpener& urlOpener() const { return *m_urlOpener; }
    FilePanels& filePanels() const { return *m_filePanels; }
    Clipboard& clipboard() const { return *m_clipboard; }
    Trash& trash() const { return *m_trash; }
    MediaProbe& mediaProbe() const { return *m_mediaProbe; }
    DisplaySelectionPopover& displaySelection() const { return m_displaySelection(); }

private:
    const AppConfig* m_config;
    Scheduler* m_scheduler;
    SettingsManager* m_settings;
    LocalizationManager* m_localization;
    GlobalNotificationManager* m_notices;
    PexelsAPIService* m_catalogue;
    LibraryStore* m_library;
    DownloadQueue* m_downloads;
    CacheFolder* m_cacheFolder;
    ThumbnailCache* m_thumbnails;
    PreviewVideos* m_previewVideos;
    UpdateManager* m_updates;
    DisplayManager* m_displays;
    WallpaperManager* m_wallpapers;
    DesktopIconManager* m_desktopIcons;
    UrlOpener* m_urlOpener;
    FilePanels* m_filePanels;
    Clipboard* m_clipboard;
    Trash* m_trash;
    MediaProbe* m_mediaProbe;
    DisplaySelection m_displaySelection;
};

} // namespace muralis
