#include "app/AppServices.h"

#include "app/DownloadNotices.h"
#include "base/LogCategories.h"
#include "catalog/CacheFolder.h"
#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"
#include "catalog/PexelsAPIService.h"
#include "catalog/PreviewVideos.h"
#include "catalog/ThumbnailCache.h"
#include "catalog/UpdateManager.h"
#include "catalog/UrlPolicy.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "core/QtTranslations.h"
#include "core/SettingsManager.h"
#include "core/SharedInstance.h"
#include "engine/DesktopIconManager.h"
#include "engine/DisplayManager.h"
#include "engine/LibraryStoreWallpaperLibrary.h"
#include "engine/RandomWallpaperChange.h"
#include "engine/VideoPlaybackPolicy.h"
#include "engine/VideoStillPicture.h"
#include "engine/VideoWallpaperBackend.h"
#include "engine/VideoWallpaperManager.h"
#include "engine/WallpaperChangeTimer.h"
#include "engine/WallpaperManager.h"
#include "engine/WallpaperWindow.h"
#include "engine/WindowMonitorManager.h"
#include "engine/WindowReportOffer.h"
#include "platform/Clipboard.h"
#include "platform/CredentialStore.h"
#include "platform/DesktopBackground.h"
#include "platform/DesktopIcons.h"
#include "platform/Displays.h"
#include "platform/FilePanels.h"
#include "platform/LoginItems.h"
#include "platform/MediaProbe.h"
#include "platform/PictureLimits.h"
#include "platform/Places.h"
#include "platform/PowerSource.h"
#include "platform/Scheduler.h"
#include "platform/SystemNotifier.h"
#include "platform/SystemTray.h"
#include "platform/Trash.h"
#include "platform/UrlOpener.h"
#include "platform/UserDefaults.h"
#include "platform/WindowActivation.h"
#include "platform/WindowList.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <optional>

namespace muralis {

void AppPlatform::quitEventLoop()
{
    QCoreApplication::quit();
}

namespace {

// Remembers that the user was told the video wallpaper covers the desktop's icons.
constexpr char kDesktopIconsCoveredToldKey[] = "videoCoversDesktopIconsTold";

// Lets the work handed to worker threads run out before any service ends.
class BackgroundWorkEnd final {
public:
    explicit BackgroundWorkEnd(Scheduler& scheduler) : m_scheduler(scheduler) {}
    ~BackgroundWorkEnd()
    {
        // A picture still decoding ends at its next read instead of holding up the quit.
        PictureLimits::stopDecoding();
        m_scheduler.finishBackgroundWork();
        PictureLimits::resumeDecoding();
    }
    BackgroundWorkEnd(const BackgroundWorkEnd&) = delete;
    BackgroundWorkEnd& operator=(const BackgroundWorkEnd&) = delete;

private:
    Scheduler& m_scheduler;
};

void followReadingDirection(LocalizationManager& localization)
{
    auto apply = [&localization] {
        QGuiApplication::setLayoutDirection(LocalizationManager::layoutDirection(localization.currentLanguage()));
    };
    apply();
    QObject::connect(&localization, &LocalizationManager::currentLanguageChanged, &localization, apply);
}

VideoWallpaperManager::Settings videoSettingsOf(SettingsManager& settings)
{
    VideoWallpaperManager::Settings video;
    video.dynamicWallpaperVolume = [&settings] { return settings.dynamicWallpaperVolume(); };
    video.intelligentWallpaperControl = [&settings] { return settings.intelligentWallpaperControl(); };
    return video;
}

} // namespace

// Every service, owned once, in the order it is built: each one is built over the
// ones above it, and the compiler ends them in reverse order, so a service ends
// before everything it holds a reference to, and while the language that `L()`
// reads is still published.
struct AppServices::Parts {
    Parts(const AppPlatform& p, LocalizationManager* language);

    AppPlatform platform;
    GlobalNotificationManager notices;
    // The language service handed in, else one of the services' own.
    std::optional<LocalizationManager> ownLocalization;
    LocalizationManager& localization;
    // The language service is what `L()` reads: published while it lives, so every
    // service built after it finds it, also while it ends.
    SharedInstance<LocalizationManager>::Publication publishedLocalization;
    SettingsManager settings;
    PexelsAPIService catalogue;
    LibraryStore library;
    // The screens, on one road for every service: rebuilt before it tells of a change.
    DisplayManager displays;
    DownloadQueue downloads;
    // The media cache: its folder, the thumbnails and the preview videos in it.
    CacheFolder cacheFolder;
    ThumbnailCache thumbnails;
    PreviewVideos previewVideos;
    // Built before the wallpaper engine: it hears a download's end before the request
    // that waits for it, and so knows whether one did.
    DownloadNotices downloadNotices;
    UpdateManager updates;
    WindowMonitorManager windowMonitor;
    VideoWallpaperManager videoWallpapers;
    LibraryStoreWallpaperLibrary wallpaperLibrary; // what the wallpapers need of the library
    WallpaperManager wallpapers;
    // GNOME's overview and lock screen show a still of the video that plays.
    VideoStillPicture videoStill;
    DesktopIconManager desktopIcons;
    RandomWallpaperChange randomWallpaperChange;
    VideoPlaybackPolicy videoPlayback;
    std::optional<WallpaperChangeTimer> changeTimer;
    std::optional<WindowReportOffer> windowReportOffer;
    // Whether the program's main window is on screen, as the window side tells it.
    std::function<bool()> mainWindowShown;
    // Ends first: no worker runs against a service once the services begin to end.
    BackgroundWorkEnd backgroundWork;

    // Lets the services follow each other and the settings that act on them.
    void connect();
};

namespace {
LocalizationManager& languageOf(std::optional<LocalizationManager>& own, LocalizationManager* given,
                                const AppPlatform& p)
{
    if (given)
        return *given;
    return own.emplace(p.defaults, p.preferredLanguages);
}
} // namespace

AppServices::Parts::Parts(const AppPlatform& p, LocalizationManager* language)
    : platform(p)
    , notices(p.scheduler)
    , localization(languageOf(ownLocalization, language, p))
    , publishedLocalization(localization)
    , settings(p.defaults, p.credentials, notices, p.scheduler, p.dataFolder, p.loginItems, p.filePanels)
    , catalogue(
          PexelsAPIService::Endpoints::fromConfig(p.config), [this] { return settings.pexelsApiKey(); }, notices,
          p.scheduler, p.watchNetwork)
    , library(p.dataFolder, p.scheduler, notices, p.mediaProbe)
    , displays(p.displays, p.scheduler)
    , downloads(
          library, p.scheduler, [this] { return displays.mainScreen(); }, p.mediaProbe)
    , cacheFolder(
          p.dataFolder, p.scheduler, [this] { return settings.cacheCleanupFrequency(); },
          [this] { return previewVideos.isDownloading(); })
    , thumbnails(cacheFolder, p.scheduler)
    , previewVideos(cacheFolder, p.scheduler)
    , downloadNotices(downloads, previewVideos, notices, localization,
                      [this](const QString& itemId, const QString& resolution) {
                          const auto waiting = wallpapers.pendingSetting(itemId);
                          return waiting && waiting->resolution == resolution;
                      })
    , updates(
          UpdateManager::updateCheckUrlFor(p.config.serviceBase), p.dataFolder, currentAppVersion(p.config),
          p.scheduler, p.defaults, p.urlOpener, [this] { return settings.pexelsApiKey(); },
          [this] { return settings.updateCheckFrequency(); })
    , windowMonitor(displays, p.windows, p.scheduler)
    , videoWallpapers(displays, windowMonitor, p.videoBackend, p.scheduler, videoSettingsOf(settings), p.defaults)
    , wallpaperLibrary(library, downloads)
    , wallpapers(displays, videoWallpapers, p.desktopBackground, p.mediaProbe, wallpaperLibrary, notices, p.scheduler,
                 Places::child(p.dataFolder, QStringLiteral("Wallpapers")))
    , videoStill(videoWallpapers, displays, p.desktopBackground, p.mediaProbe, p.defaults, p.scheduler,
                 Places::child(Places::cacheFolder(), QStringLiteral("VideoStills")))
    , desktopIcons(p.desktopIcons, p.defaults, p.scheduler,
                   [this, &notifier = p.notifier](const QString& textKey) {
                       // The tray's switch works with the window closed: the desktop's own
                       // notifications reach the user then.
                       if (mainWindowShown && mainWindowShown())
                           notices.showError(L(textKey));
                       else
                           notifier.post(L(QStringLiteral("app_name")), L(textKey));
                   })
    , randomWallpaperChange(
          settings, catalogue, wallpapers, notices, p.notifier, p.scheduler,
          p.randomIndex ? p.randomIndex : RandomWallpaperChange::RandomIndex(&RandomWallpaperChange::systemRandomIndex))
    , videoPlayback(settings, p.powerSource, videoWallpapers)
    , backgroundWork(p.scheduler)
{
    connect();
    // Without a window side to ask (a tool), failures are told as notices.
    randomWallpaperChange.setWindowShown([this] { return !mainWindowShown || mainWindowShown(); });
    // The wallpaper change frequency runs the random change, as the status menu does.
    if (p.changeWallpaperOnSchedule)
        changeTimer.emplace(settings, p.defaults, p.scheduler, randomWallpaperChange);
}

void AppServices::Parts::connect()
{
    // Every window is laid out in the reading direction of the interface language.
    followReadingDirection(localization);
    // Qt's own dialogs speak the interface language too; the translations go with the language service.
    new QtTranslations(localization, QtTranslations::defaultFolder(), &localization);
    catalogue.setApiKeyPending(!settings.isApiKeyLoaded());
    QObject::connect(&settings, &SettingsManager::apiKeyLoadFinished, &catalogue,
                     [this] { catalogue.setApiKeyPending(false); });
    // Screens without a name of their own are named in the interface language.
    QObject::connect(&localization, &LocalizationManager::currentLanguageChanged, &displays,
                     &DisplayManager::refreshDisplays);
    // A new cleanup frequency sweeps the media cache with its age at once.
    QObject::connect(&settings, &SettingsManager::cacheCleanupFrequencyChanged, &cacheFolder,
                     [this] { cacheFolder.sweepExpiredFiles(); });
    // After each save the window monitor follows the intelligent control switch.
    QObject::connect(&settings, &SettingsManager::settingsSaved, &videoWallpapers,
                     &VideoWallpaperManager::intelligentControlChanged);
    // A video over a desktop that draws its icons with its picture (Plasma, or an X11
    // desktop window such as xfdesktop's) hides them: said once, ever.
    QObject::connect(&videoWallpapers, &VideoWallpaperManager::stateChanged, &videoWallpapers, [this] {
        const QString said = QString::fromLatin1(kDesktopIconsCoveredToldKey);
        if (!videoWallpapers.isPlaying() || platform.defaults.boolean(said, false))
            return;
        const QList<WallpaperWindow*> windows = videoWallpapers.wallpaperWindows();
        if (!platform.videoHidesDesktopIcons
            && std::none_of(windows.cbegin(), windows.cend(),
                            [](const WallpaperWindow* w) { return w->coversDesktopIcons(); }))
            return;
        platform.defaults.setValue(said, true);
        const QString text = L(QStringLiteral("video_wallpaper_covers_desktop_icons"));
        qCInfo(lcApp).noquote() << "Telling once that the video wallpaper covers the desktop icons";
        if (mainWindowShown && mainWindowShown())
            notices.showSuccess(text);
        else
            platform.notifier.post(L(QStringLiteral("app_name")), text);
    });
    // Where only the program's shell extension can tell where windows are, the first
    // video that should pause under them asks for it, or says why it cannot.
    if (platform.windowReports) {
        windowReportOffer.emplace(*platform.windowReports, platform.notifier, platform.defaults);
        QObject::connect(&videoWallpapers, &VideoWallpaperManager::stateChanged, &*windowReportOffer, [this] {
            if (videoWallpapers.isPlaying() && settings.intelligentWallpaperControl())
                windowReportOffer->videoWallpaperStarted();
        });
    }
}

AppServices::AppServices(const AppPlatform& platform) : AppServices(platform, nullptr)
{}

AppServices::AppServices(const AppPlatform& platform, LocalizationManager& language) : AppServices(platform, &language)
{}

AppServices::AppServices(const AppPlatform& platform, LocalizationManager* language)
    : d(std::make_unique<Parts>(platform, language))
{
    // Local addresses are fetched only where the configuration points the catalogue
    // or the web service (the stand-in catalogue).
    const AppConfig& config = platform.config;
    UrlPolicy::allowLocalOrigins({QUrl(config.photoBase), QUrl(config.videoBase), QUrl(config.serviceBase)});
}

AppServices::~AppServices() = default;

const AppConfig& AppServices::config() const
{
    return d->platform.config;
}
Scheduler& AppServices::scheduler() const
{
    return d->platform.scheduler;
}
UserDefaults& AppServices::defaults() const
{
    return d->platform.defaults;
}
UrlOpener& AppServices::urlOpener() const
{
    return d->platform.urlOpener;
}
FilePanels& AppServices::filePanels() const
{
    return d->platform.filePanels;
}
Clipboard& AppServices::clipboard() const
{
    return d->platform.clipboard;
}
LoginItems& AppServices::loginItems() const
{
    return d->platform.loginItems;
}
PowerSource& AppServices::powerSource() const
{
    return d->platform.powerSource;
}
Trash& AppServices::trash() const
{
    return d->platform.trash;
}
MediaProbe& AppServices::mediaProbe() const
{
    return d->platform.mediaProbe;
}
SystemTray& AppServices::tray() const
{
    return d->platform.tray;
}
SystemNotifier& AppServices::notifier() const
{
    return d->platform.notifier;
}
WindowActivation& AppServices::windowActivation() const
{
    return d->platform.windowActivation;
}
void AppServices::terminate() const
{
    d->platform.terminate();
}
SettingsManager& AppServices::settings() const
{
    return d->settings;
}
LocalizationManager& AppServices::localization() const
{
    return d->localization;
}
GlobalNotificationManager& AppServices::notices() const
{
    return d->notices;
}
PexelsAPIService& AppServices::catalogue() const
{
    return d->catalogue;
}
LibraryStore& AppServices::library() const
{
    return d->library;
}
DownloadQueue& AppServices::downloads() const
{
    return d->downloads;
}
CacheFolder& AppServices::cacheFolder() const
{
    return d->cacheFolder;
}
ThumbnailCache& AppServices::thumbnails() const
{
    return d->thumbnails;
}
PreviewVideos& AppServices::previewVideos() const
{
    return d->previewVideos;
}
UpdateManager& AppServices::updates() const
{
    return d->updates;
}
DisplayManager& AppServices::displays() const
{
    return d->displays;
}
WindowMonitorManager& AppServices::windowMonitor() const
{
    return d->windowMonitor;
}
VideoWallpaperManager& AppServices::videoWallpapers() const
{
    return d->videoWallpapers;
}
WallpaperManager& AppServices::wallpapers() const
{
    return d->wallpapers;
}
DesktopIconManager& AppServices::desktopIcons() const
{
    return d->desktopIcons;
}
VideoPlaybackPolicy& AppServices::videoPlayback() const
{
    return d->videoPlayback;
}
RandomWallpaperChange& AppServices::randomWallpaperChange() const
{
    return d->randomWallpaperChange;
}

void AppServices::followMainWindow(std::function<bool()> shown)
{
    d->mainWindowShown = std::move(shown);
}

const QString& AppServices::dataFolder() const
{
    return d->platform.dataFolder;
}

} // namespace muralis
