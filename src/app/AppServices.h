#pragma once

#include "base/AppConfig.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace muralis {

class CacheFolder;
class Clipboard;
class CredentialStore;
class DownloadQueue;
class LibraryStore;
class DesktopBackground;
class DesktopIconManager;
class DesktopIcons;
class Displays;
class DisplayManager;
class FilePanels;
class GlobalNotificationManager;
class LocalizationManager;
class LoginItems;
class MediaProbe;
class PexelsAPIService;
class PowerSource;
class PreviewVideos;
class RandomWallpaperChange;
class Scheduler;
class SettingsManager;
class SystemNotifier;
class SystemTray;
class ThumbnailCache;
class Trash;
class UpdateManager;
class UrlOpener;
class UserDefaults;
class VideoPlaybackPolicy;
class VideoWallpaperBackend;
class VideoWallpaperManager;
class WallpaperManager;
class WindowActivation;
class WindowList;
class WindowMonitorManager;
class WindowReportExtension;

// What the services are built on: the platform's facilities, the program's data
// folder and its configuration. The production program passes the real ones
// (LinuxPlatform::appPlatform()); tests pass fakes, a temporary folder and a local
// server's addresses.
struct AppPlatform {
    UserDefaults& defaults;
    CredentialStore& credentials;
    Scheduler& scheduler;
    Displays& displays;
    WindowList& windows;
    DesktopBackground& desktopBackground;
    DesktopIcons& desktopIcons;
    VideoWallpaperBackend& videoBackend;
    UrlOpener& urlOpener;
    FilePanels& filePanels;
    Clipboard& clipboard;
    LoginItems& loginItems;
    PowerSource& powerSource;
    Trash& trash;
    MediaProbe& mediaProbe;
    SystemTray& tray;
    SystemNotifier& notifier;
    WindowActivation& windowActivation;
    QString dataFolder;
    AppConfig config;
    QStringList preferredLanguages{QStringLiteral("en-US")};
    bool watchNetwork = true; // follow the system's network reachability
    // The wallpaper change frequency runs the random change (a test of that
    // schedule builds its own).
    bool changeWallpaperOnSchedule = true;
    // The video wallpaper covers the desktop's icons (Plasma draws them with its own
    // picture, under the video): the user hears it once, when a video first plays.
    bool videoHidesDesktopIcons = false;
    // Ends the program.
    std::function<void()> terminate = &AppPlatform::quitEventLoop;
    // A uniform random index below `count` (count > 0); empty: the system's random source.
    std::function<int(int count)> randomIndex = {};
    // The shell extension that reports windows where the desktop lists them to nobody
    // else (GNOME Shell); null where none is needed.
    WindowReportExtension* windowReports = nullptr;

    static void quitEventLoop();
};

// The program's services, each built once, in dependency order, from one platform:
// the one place where services are made. The application object and delegate
// receive this and take the references they need (pages get PageServices from
// their context); nothing here is optional, and nothing here is a widget.
// While an AppServices lives, its language service is the one `L()` reads (the one
// published before comes back when it ends); no other service is reachable but
// through it. As it ends, the work handed to worker threads runs out first; then
// each service ends before the ones it was built over.
class AppServices final {
public:
    // Builds every service over the facilities of `platform`, which must outlive
    // the services, with a language service of its own over the platform's preferences.
    explicit AppServices(const AppPlatform& platform);
    // The same, speaking through `language`, the program's one language service, built
    // before the services over the same preferences (a start speaks before it knows
    // it is the running copy); it must outlive the services.
    AppServices(const AppPlatform& platform, LocalizationManager& language);
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    const AppConfig& config() const;
    // The program's data folder.
    const QString& dataFolder() const;
    Scheduler& scheduler() const;
    UserDefaults& defaults() const;
    UrlOpener& urlOpener() const;
    FilePanels& filePanels() const;
    Clipboard& clipboard() const;
    LoginItems& loginItems() const;
    PowerSource& powerSource() const;
    Trash& trash() const;
    MediaProbe& mediaProbe() const;
    SystemTray& tray() const;
    SystemNotifier& notifier() const;
    WindowActivation& windowActivation() const;
    // Ends the program.
    void terminate() const;

    SettingsManager& settings() const;
    LocalizationManager& localization() const;
    GlobalNotificationManager& notices() const;

    PexelsAPIService& catalogue() const;
    LibraryStore& library() const;
    DownloadQueue& downloads() const;
    CacheFolder& cacheFolder() const;
    ThumbnailCache& thumbnails() const;
    PreviewVideos& previewVideos() const;
    UpdateManager& updates() const;

    DisplayManager& displays() const;
    WindowMonitorManager& windowMonitor() const;
    VideoWallpaperManager& videoWallpapers() const;
    WallpaperManager& wallpapers() const;
    DesktopIconManager& desktopIcons() const;
    VideoPlaybackPolicy& videoPlayback() const;
    RandomWallpaperChange& randomWallpaperChange() const;

    // How to tell whether the program's main window is on screen, from its owner (empty:
    // it is not): a failure of the desktop icons' switch is told in the window then,
    // else as a desktop notification.
    void followMainWindow(std::function<bool()> shown);

private:
    AppServices(const AppPlatform& platform, LocalizationManager* language);

    struct Parts;
    std::unique_ptr<Parts> d;
};

} // namespace muralis
