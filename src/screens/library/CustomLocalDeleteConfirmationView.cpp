#include "screens/library/CustomLocalDeleteConfirmationView.h"

#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "core/NotificationNames.h"
#include "platform/NotificationCenter.h"
#include "screens/library/DeleteDialogButton.h"
#include "screens/library/LibraryServices.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace muralis {

CustomLocalDeleteConfirmationView::CustomLocalDeleteConfirmationView(const LibraryServices& services,
                                                                     const LocalWallpaperItem& item, QWidget* parent)
    : DeleteConfirmationOverlay(services.scheduler, parent)
    , m_center(services.center)
    , m_notices(services.notices)
    , m_item(item)
{
    const bool isVideo = item.isVideo;
    auto texts = [isVideo] {
        QString message = L(QStringLiteral("confirm_delete_wallpaper_message"));
        message.replace(QStringLiteral("{type}"), L(isVideo ? QStringLiteral("video") : QStringLiteral("image")));
        return Texts{L(QStringLiteral("confirm_delete")), message, L(QStringLiteral("cancel")),
                     L(QStringLiteral("delete"))};
    };
    const Texts now = texts();
    build(now.title, now.message, new DeleteDialogButton(DeleteDialogButton::plainCancelLook(), now.cancel),
          new DeleteDialogButton(DeleteDialogButton::deleteLook(), now.remove));
    followLanguage(services.center, texts);
}

std::function<void()> CustomLocalDeleteConfirmationView::deletion() const
{
    NotificationCenter* center = &m_center;
    GlobalNotificationManager* notices = &m_notices;
    const LocalWallpaperItem item = m_item;
    return [item, center, notices] { deleteWallpaperFile(item, *center, *notices); };
}

bool CustomLocalDeleteConfirmationView::deleteWallpaperFile(const LocalWallpaperItem& item, NotificationCenter& center,
                                                            GlobalNotificationManager& notices)
{
    const QFileInfo file(item.imagePath);
    QString failure;
    if (item.imagePath.isEmpty() || (!file.exists() && !file.isSymLink()))
        failure = L(QStringLiteral("file_not_exist"));
    else if (!file.isSymLink() && !file.isFile()) // a folder, a device, a pipe: never deleted
        failure = L(QStringLiteral("not_a_regular_file"));
    if (failure.isEmpty()) {
        // A link is removed itself; what it points to stays.
        QFile entry(item.imagePath);
        if (!entry.remove())
            failure = entry.errorString();
    }
    if (!failure.isEmpty()) {
        qInfo().noquote() << QStringLiteral("Failed to delete wallpaper: ") + failure;
        notices.showError(labelledValue(L(QStringLiteral("file_error")), item.name) + QStringLiteral(" (")
                          + isolatedValue(failure) + QStringLiteral(")"));
        return false;
    }
    qInfo().noquote() << QStringLiteral("Successfully deleted wallpaper: ") + item.name;
    center.post(NotificationNames::localWallpaperDeleted, QVariant::fromValue(item));
    return true;
}

} // namespace muralis
