#include "screens/library/LibraryActions.h"

#include "app/AppServices.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "engine/WallpaperManager.h"
#include "platform/Scheduler.h"

#include <QPointer>

namespace muralis::LibraryActions {

void setAsWallpaper(AppServices& services, const QString& path, QObject* context,
                    std::function<void(bool success)> finished)
{
    GlobalNotificationManager* notices = &services.notices();
    LocalizationManager* localization = &services.localization();
    Scheduler* scheduler = &services.scheduler();
    notices->showSettingWallpaper(localization->localizedString(QStringLiteral("setting_wallpaper_please_wait")));
    const bool guarded = context != nullptr;
    QPointer<QObject> guard(context);
    services.wallpapers().setLocalFileAsWallpaper(
        path, [=, finished = std::move(finished)](bool success, std::optional<QString> message) {
            // The engine may answer on any thread, even before this call returns.
            scheduler->runOnMain(notices, [=] {
                notices->hideSettingWallpaper();
                if (success) {
                    notices->showSuccess(localization->localizedString(QStringLiteral("wallpaper_set_success")));
                } else if (!(message && *message == localization->localizedString(QStringLiteral("cancelled")))) {
                    notices->showError(message && !message->isEmpty()
                                           ? *message
                                           : localization->localizedString(QStringLiteral("wallpaper_set_failed")));
                }
                if (finished && (!guarded || guard))
                    finished(success);
            });
        });
}

QString sizeText(qint64 width, qint64 height)
{
    return QString::number(width) + QStringLiteral("×") + QString::number(height);
}

} // namespace muralis::LibraryActions
