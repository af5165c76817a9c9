#include "screens/browse/BrowseServices.h"

#include "app/AppServices.h"
#include "catalog/CacheManager.h"
#include "catalog/DataManager.h"
#include "catalog/PexelsAPIService.h"
#include "catalog/UpdateManager.h"
#include "catalog/UrlPolicy.h"
#include "core/GlobalNotificationManager.h"
#include "engine/DisplayManager.h"
#include "engine/WallpaperManager.h"
#include "platform/Scheduler.h"
#include "platform/UrlOpener.h"

namespace muralis {

BrowseServices BrowseServices::from(AppServices& app)
{
    BrowseServices services;
    services.catalogue = &app.catalogue();
    services.cache = &app.cache();
    services.library = &app.library();
    services.updates = &app.updates();
    services.displays = &app.displays();
    services.notices = &app.notices();
    services.scheduler = &app.scheduler();
    WallpaperManager* engine = &app.wallpapers();
    services.setWallpaper = [engine](const WallpaperItem& item, const DisplayTarget& target, SetWallpaperCompletion done) {
        engine->setWallpaper(item, target, std::move(done));
    };
    UrlOpener* opener = &app.urlOpener();
    services.openUrl = [opener](const QUrl& url) {
        if (UrlPolicy::isOpenableInBrowser(url))
            opener->open(url);
    };
    return services;
}

BrowseServices BrowseServices::production()
{
    BrowseServices services;
    services.catalogue = &PexelsAPIService::shared();
    services.cache = &CacheManager::shared();
    services.library = &DataManager::shared();
    services.updates = &UpdateManager::shared();
    services.displays = &DisplayManager::shared();
    services.notices = &GlobalNotificationManager::shared();
    services.scheduler = &Scheduler::shared();
    services.setWallpaper = [](const WallpaperItem& item, const DisplayTarget& target, SetWallpaperCompletion done) {
        WallpaperManager::shared().setWallpaper(item, target, std::move(done));
    };
    services.openUrl = [](const QUrl& url) {
        if (UrlPolicy::isOpenableInBrowser(url))
            UrlOpener::shared().open(url);
    };
    return services;
}

} // namespace muralis
