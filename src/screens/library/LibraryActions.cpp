#include "screens/library/LibraryActions.h"

#include "app/AppServices.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "engine/WallpaperManager.h"

#include <QPointer>

namespace muralis::LibraryActions {

void setAsWallpaper(AppServices& services, const QString& path, QObject* context,
                    std::function<void(bool success)> finished)
{
    GlobalNotificationManager* notices = &services.notices();
    LocalizationManager* localization = &services.localization();
    notices->showSettingWallpaper(localization->localizedString(QStringLiteral("setting_wallpaper_please_wait")));
    const bool guarded = context != nullptr;
    QPointer<QObject> guard(context);
    QPointer<GlobalNotificationManager> shownBy(notices);
    // The engine answers once, on the main thread, in a later turn.
    services.wallpapers().setLocalFileAsWallpaper(
        path, [=, finished = std::move(finished)](const WallpaperManager::Result& result) {
            if (shownBy) {
                shownBy->hideSettingWallpaper();
                switch (result.outcome) {
                case WallpaperManager::Result::Outcome::set:
                case WallpaperManager::Result::Outcome::waitingForDownload:
                    shownBy->showSuccess(localization->localizedString(QStringLiteral("wallpaper_set_success")));
                    break;
                case WallpaperManager::Result::Outcome::cancelled:
                    break;   // the newer request reports for itself
                case WallpaperManager::Result::Outcome::failed:
                    shownBy->showError(result.message && !result.message->isEmpty()
                                           ? *result.message
                                           : localization->localizedString(QStringLiteral("wallpaper_set_failed")));
                    break;
                }
            }
            if (finished && (!guarded || guard))
                finished(result.succeeded());
        });
}

QString sizeText(qint64 width, qint64 height)
{
    return QString::number(width) + QStringLiteral("×") + QString::number(height);
}

} // namespace muralis::LibraryActions
