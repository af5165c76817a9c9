#include "app/AppServices.h"

#include "app/components/DisplaySelectionPopover.h"
#include "catalog/CacheManager.h"
#include "catalog/DataManager.h"
#include "catalog/PexelsAPIService.h"
#include "catalog/UpdateManager.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "core/QtTranslations.h"
#include "core/SettingsManager.h"
#include "core/SharedInstance.h"
#include "engine/DesktopIconManager.h"
#include "engine/DisplayManager.h"
#include "engine/RandomWallpaperChange.h"
#include "engine/VideoPlaybackPolicy.h"
#include "engine/VideoWallpaperBackend.h"
#include "engine/VideoWallpaperManager.h"
#include "engine/WallpaperManager.h"
#include "engine/WindowMonitorManager.h"
#include "platform/ActivationPolicy.h"
#include "platform/Clipboard.h"
#include "platform/CloudFiles.h"
#include "platform/CredentialStore.h"
#include "platform/DesktopBackground.h"
#include "platform/DesktopIcons.h"
#include "platform/Displays.h"
#include "platform/FilePanels.h"
#include "platform/LoginItems.h"
#include "platform/MediaProbe.h"
#include "platform/NotificationCenter.h"
#include "platform/Places.h"
#include "platform/PowerSource.h"
#include "platform/Scheduler.h"
#include "platform/SystemLanguages.h"
#include "platform/SystemNotifier.h"
#include "platform/SystemTray.h"
#include "platform/UrlOpener.h"
#include "platform/UserDefaults.h"
#include "platform/WindowList.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <vector>

namespace muralis {

AppPlatform AppPlatform::production()
{
    return AppPlatform{UserDefaults::standard(),
                       CredentialStore::shared(),
                       NotificationCenter::defaultCenter(),
                       Scheduler::shared(),
                       Displays::shared(),
                       WindowList::shared(),
                       DesktopBackground::shared(),
                       DesktopIcons::shared(),
                       VideoWallpaperBackend::shared(),
                       UrlOpener::shared(),
                       FilePanels::shared(),
                       Clipboard::shared(),
                       LoginItems::shared(),
                       PowerSource::shared(),
                       CloudFiles::shared(),
                       MediaProbe::shared(),
                       SystemTray::shared(),
                       SystemNotifier::shared(),
                       ActivationPolicy::shared(),
                       Places::dataFolder(),
                       AppConfig::shared(),
                       systemPreferredLanguages(),
                       true};
}

void AppPlatform::quitEventLoop()
{
    QCoreApplication::quit();
}

// Every service, referenced; `owned` keeps the ones this object built.
struct AppServices::Parts {
    AppConfig config;
    Scheduler* scheduler = nullptr;
    NotificationCenter* center = nullptr;
    UserDefaults* defaults = nullptr;
    UrlOpener* urlOpener = nullptr;
    FilePanels* filePanels = nullptr;
    Clipboard* clipboard = nullptr;
    LoginItems* loginItems = nullptr;
    PowerSource* powerSource = nullptr;
    CloudFiles* cloudFiles = nullptr;
    MediaProbe* mediaProbe = nullptr;
    SystemTray* tray = nullptr;
    SystemNotifier* notifier = nullptr;
    ActivationPolicy* activationPolicy = nullptr;
    std::function<void()> terminate;
    GlobalNotificationManager* notices = nullptr;
    LocalizationManager* localization = nullptr;
    SettingsManager* settings = nullptr;
    PexelsAPIService* catalogue = nullptr;
    DataManager* library = nullptr;
    CacheManager* cache = nullptr;
    UpdateManager* updates = nullptr;
    DisplayManager* displays = nullptr;
    WindowMonitorManager* windowMonitor = nullptr;
    VideoWallpaperManager* videoWallpapers = nullptr;
    WallpaperManager* wallpapers = nullptr;
    DesktopIconManager* desktopIcons = nullptr;
    VideoPlaybackPolicy* videoPlayback = nullptr;
    RandomWallpaperChange* randomWallpaperChange = nullptr;

    // Destroyed in reverse order of construction.
    std::unique_ptr<GlobalNotificationManager> ownNotices;
    std::unique_ptr<LocalizationManager> ownLocalization;
    std::unique_ptr<SettingsManager> ownSettings;
    std::unique_ptr<PexelsAPIService> ownCatalogue;
    std::unique_ptr<DataManager> ownLibrary;
    std::unique_ptr<CacheManager> ownCache;
    std::unique_ptr<UpdateManager> ownUpdates;
    std::unique_ptr<DisplayManager> ownDisplays;
    std::unique_ptr<WindowMonitorManager> ownWindowMonitor;
    std::unique_ptr<VideoWallpaperManager> ownVideoWallpapers;
    std::unique_ptr<WallpaperManager> ownWallpapers;
    std::unique_ptr<DesktopIconManager> ownDesktopIcons;
    std::unique_ptr<RandomWallpaperChange> ownRandomWallpaperChange;
    // Made on first use over the services above.
    std::unique_ptr<DisplaySelectionPopover> displaySelection;

    // While these live, the services above are their classes' shared() instances.
    std::vector<std::shared_ptr<void>> publications;
    std::unique_ptr<VideoPlaybackPolicy> ownVideoPlayback;
};

namespace {

template<typename Service>
std::shared_ptr<void> publication(Service& service)
{
    return std::make_shared<typename SharedInstance<Service>::Publication>(service);
}

void followReadingDirection(LocalizationManager& localization)
{
    auto apply = [&localization] {
        QGuiApplication::setLayoutDirection(LocalizationManager::layoutDirection(localization.currentLanguage()));
    };
    apply();
    QObject::connect(&localization, &LocalizationManager::currentLanguageChanged, &localization, apply);
}

} // namespace

AppServices::AppServices(const AppPlatform& p) : d(std::make_unique<Parts>())
{
    d->config = p.config;
    d->scheduler = &p.scheduler;
    d->center = &p.center;
    d->defaults = &p.defaults;
    d->urlOpener = &p.urlOpener;
    d->filePanels = &p.filePanels;
    d->loginItems = &p.loginItems;
    d->powerSource = &p.powerSource;
    d->clipboard = &p.clipboard;
    d->cloudFiles = &p.cloudFiles;
    d->mediaProbe = &p.mediaProbe;
    d->tray = &p.tray;
    d->notifier = &p.notifier;
    d->activationPolicy = &p.activationPolicy;
    d->terminate = p.terminate;

    d->ownNotices = std::make_unique<GlobalNotificationManager>(p.scheduler, p.center);
    d->notices = d->ownNotices.get();
    d->ownLocalization = std::make_unique<LocalizationManager>(p.defaults, p.center, p.preferredLanguages);
    d->localization = d->ownLocalization.get();
    // Every window is laid out in the reading direction of the interface language.
    followReadingDirection(*d->localization);
    // Qt's own dialogs speak the interface language too; the translations go with the language service.
    new QtTranslations(*d->localization, QtTranslations::defaultFolder(), d->localization);
    d->ownSettings = std::make_unique<SettingsManager>(p.defaults, p.credentials, p.center, *d->notices, p.dataFolder,
                                                       p.loginItems, p.filePanels);
    d->settings = d->ownSettings.get();

    SettingsManager& settings = *d->settings;
    d->ownCatalogue = std::make_unique<PexelsAPIService>(
        PexelsAPIService::Endpoints::fromConfig(p.config), [&settings] { return settings.pexelsApiKey(); }, *d->notices,
        p.scheduler, p.watchNetwork);
    d->catalogue = d->ownCatalogue.get();
    d->catalogue->setApiKeyPending(!settings.isApiKeyLoaded());
    QObject::connect(&settings, &SettingsManager::apiKeyLoadFinished, d->catalogue,
                     [catalogue = d->catalogue] { catalogue->setApiKeyPending(false); });

    d->ownLibrary = std::make_unique<DataManager>(p.dataFolder, p.scheduler, p.center, *d->notices, p.displays);
    d->library = d->ownLibrary.get();
    d->ownCache = std::make_unique<CacheManager>(p.dataFolder, p.scheduler, p.center, *d->notices,
                                                 [&settings] { return settings.cacheCleanupFrequency(); });
    d->cache = d->ownCache.get();
    d->ownUpdates = std::make_unique<UpdateManager>(
        UpdateManager::updateCheckUrlFor(p.config.serviceBase), p.dataFolder, currentAppVersion(p.config), p.scheduler,
        p.defaults, p.urlOpener, [&settings] { return settings.pexelsApiKey(); },
        [&settings] { return settings.updateCheckFrequency(); });
    d->updates = d->ownUpdates.get();

    d->ownDisplays = std::make_unique<DisplayManager>(p.displays, p.scheduler);
    d->displays = d->ownDisplays.get();
    // Screens without a name of their own are named in the interface language.
    QObject::connect(d->localization, &LocalizationManager::currentLanguageChanged, d->displays,
                     &DisplayManager::refreshDisplays);
    d->ownWindowMonitor = std::make_unique<WindowMonitorManager>(p.displays, p.windows, p.scheduler, p.center);
    d->windowMonitor = d->ownWindowMonitor.get();
    VideoWallpaperManager::Settings videoSettings;
    videoSettings.dynamicWallpaperVolume = [&settings] { return settings.dynamicWallpaperVolume(); };
    videoSettings.improvedMenuBarSync = [&settings] { return settings.improvedMenuBarSync(); };
    videoSettings.intelligentWallpaperControl = [&settings] { return settings.intelligentWallpaperControl(); };
    d->ownVideoWallpapers = std::make_unique<VideoWallpaperManager>(*d->displays, *d->windowMonitor, p.videoBackend,
                                                                    p.scheduler, p.center, std::move(videoSettings));
    d->videoWallpapers = d->ownVideoWallpapers.get();
    d->ownWallpapers = std::make_unique<WallpaperManager>(
        *d->displays, *d->videoWallpapers, p.desktopBackground, WallpaperManager::libraryFor(*d->library), *d->notices,
        p.scheduler, p.center, Places::child(p.dataFolder, QStringLiteral("Wallpapers")));
    d->wallpapers = d->ownWallpapers.get();
    d->library->setPendingWallpaperQuery(
        [wallpapers = d->wallpapers](const QString& itemId) { return wallpapers->hasPendingSetting(itemId); });
    GlobalNotificationManager& notices = *d->notices;
    d->ownDesktopIcons = std::make_unique<DesktopIconManager>(
        p.desktopIcons, p.defaults, p.scheduler, [&notices](const QString& textKey) { notices.showError(L(textKey)); });
    d->desktopIcons = d->ownDesktopIcons.get();
    d->ownRandomWallpaperChange = std::make_unique<RandomWallpaperChange>(
        settings, *d->catalogue, *d->wallpapers, *d->notices, p.notifier, p.scheduler,
        p.randomIndex ? p.randomIndex : RandomWallpaperChange::RandomIndex(&RandomWallpaperChange::systemRandomIndex));
    d->randomWallpaperChange = d->ownRandomWallpaperChange.get();
    d->ownVideoPlayback = std::make_unique<VideoPlaybackPolicy>(settings, p.powerSource, *d->videoWallpapers);
    d->videoPlayback = d->ownVideoPlayback.get();
    connectSettings();

    publishShared();
}

void AppServices::connectSettings()
{
    // A new cleanup frequency sweeps the media cache with its age at once.
    QObject::connect(d->settings, &SettingsManager::cacheCleanupFrequencyChanged, d->cache,
                     [cache = d->cache] { cache->sweepExpiredFiles(); });
}

AppServices::~AppServices()
{
    if (!d)
        return;
    d->publications.clear();
    // Later services hold references to earlier ones: end them first.
    d->displaySelection.reset();
    d->ownVideoPlayback.reset();
    d->ownRandomWallpaperChange.reset();
    d->ownDesktopIcons.reset();
    d->ownWallpapers.reset();
    d->ownVideoWallpapers.reset();
    d->ownWindowMonitor.reset();
    d->ownDisplays.reset();
    d->ownUpdates.reset();
    d->ownCache.reset();
    d->ownLibrary.reset();
    d->ownCatalogue.reset();
    d->ownSettings.reset();
    d->ownLocalization.reset();
    d->ownNotices.reset();
}

void AppServices::publishShared()
{
    d->publications = {publication(*d->notices),         publication(*d->localization), publication(*d->settings),
                       publication(*d->catalogue),       publication(*d->library),      publication(*d->cache),
                       publication(*d->updates),         publication(*d->displays),     publication(*d->windowMonitor),
                       publication(*d->videoWallpapers), publication(*d->wallpapers),   publication(*d->desktopIcons)};
}

const AppConfig& AppServices::config() const
{
    return d->config;
}
Scheduler& AppServices::scheduler() const
{
    return *d->scheduler;
}
NotificationCenter& AppServices::center() const
{
    return *d->center;
}
UserDefaults& AppServices::defaults() const
{
    return *d->defaults;
}
UrlOpener& AppServices::urlOpener() const
{
    return *d->urlOpener;
}
FilePanels& AppServices::filePanels() const
{
    return *d->filePanels;
}
Clipboard& AppServices::clipboard() const
{
    return *d->clipboard;
}
LoginItems& AppServices::loginItems() const
{
    return *d->loginItems;
}
PowerSource& AppServices::powerSource() const
{
    return *d->powerSource;
}
CloudFiles& AppServices::cloudFiles() const
{
    return *d->cloudFiles;
}
MediaProbe& AppServices::mediaProbe() const
{
    return *d->mediaProbe;
}
SystemTray& AppServices::tray() const
{
    return *d->tray;
}
SystemNotifier& AppServices::notifier() const
{
    return *d->notifier;
}
ActivationPolicy& AppServices::activationPolicy() const
{
    return *d->activationPolicy;
}
void AppServices::terminate() const
{
    d->terminate();
}
SettingsManager& AppServices::settings() const
{
    return *d->settings;
}
LocalizationManager& AppServices::localization() const
{
    return *d->localization;
}
GlobalNotificationManager& AppServices::notices() const
{
    return *d->notices;
}
PexelsAPIService& AppServices::catalogue() const
{
    return *d->catalogue;
}
DataManager& AppServices::library() const
{
    return *d->library;
}
CacheManager& AppServices::cache() const
{
    return *d->cache;
}
UpdateManager& AppServices::updates() const
{
    return *d->updates;
}
DisplayManager& AppServices::displays() const
{
    return *d->displays;
}
WindowMonitorManager& AppServices::windowMonitor() const
{
    return *d->windowMonitor;
}
VideoWallpaperManager& AppServices::videoWallpapers() const
{
    return *d->videoWallpapers;
}
WallpaperManager& AppServices::wallpapers() const
{
    return *d->wallpapers;
}
DesktopIconManager& AppServices::desktopIcons() const
{
    return *d->desktopIcons;
}
VideoPlaybackPolicy& AppServices::videoPlayback() const
{
    return *d->videoPlayback;
}
RandomWallpaperChange& AppServices::randomWallpaperChange() const
{
    return *d->randomWallpaperChange;
}

DisplaySelectionPopover& AppServices::displaySelection() const
{
    if (!d->displaySelection)
        d->displaySelection = std::make_unique<DisplaySelectionPopover>(*d->displays, *d->wallpapers, *d->library,
                                                                        *d->notices, *d->center);
    return *d->displaySelection;
}

} // namespace muralis
