#include "engine/WallpaperResultNotice.h"

#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"

namespace muralis {

void reportWallpaperResult(GlobalNotificationManager& notices, const WallpaperManager::Result& result)
{
    using Outcome = WallpaperManager::Result::Outcome;
    switch (result.outcome) {
    case Outcome::set:
        notices.showSuccess(L(QStringLiteral("wallpaper_set_success")));
        return;
    case Outcome::waitingForDownload:
        // Not set yet: the item's download is still running.
        notices.showSuccess(L(QStringLiteral("wallpaper_downloading_please_wait")));
        return;
    case Outcome::cancelled:
        // A request that a newer one replaced is no failure to report.
        return;
    case Outcome::failed:
        notices.showError(result.message && !result.message->isEmpty() ? *result.message
                                                                       : L(QStringLiteral("wallpaper_set_failed")));
        return;
    }
}

} // namespace muralis
