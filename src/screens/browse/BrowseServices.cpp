#include "screens/browse/BrowseServices.h"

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
