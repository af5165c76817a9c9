#include "screens/library/CustomLocalDeleteConfirmationView.h"

#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "core/NotificationNames.h"
#include "platform/NotificationCenter.h"
#include "platform/QuotedFileName.h"
#include "platform/Trash.h"
#include "screens/library/DeleteDialogButton.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace muralis {

namespace {

// Why the entry of `item` cannot be deleted at all; nothing when it can.
std::optional<QString> problemWith(const LocalWallpaperItem& item)
{
    const QFileInfo file(item.imagePath);
    if (item.imagePath.isEmpty() || (!file.exists() && !file.isSymLink()))
        return L(QStringLiteral("file_not_exist"));
    if (!file.isSymLink() && !file.isFile()) // a folder, a device, a pipe: never deleted
        return L(QStringLiteral("not_a_regular_file"));
    return std::nullopt;
}

void reportFailure(const LocalWallpaperItem& item, const QString& failure, GlobalNotificationManager& notices)
{
    qInfo().noquote() << QStringLiteral("Failed to delete wallpaper: ") + failure;
    notices.showError(labelledValue(L(QStringLiteral("file_error")), item.name) + QStringLiteral(" (")
                      + isolatedValue(failure) + QStringLiteral(")"));
}

QString withFileName(QString text, const LocalWallpaperItem& item)
{
    return text.replace(QStringLiteral("{name}"), isolatedValue(QFileInfo(item.imagePath).fileName()));
}

} // namespace

CustomLocalDeleteConfirmationView::CustomLocalDeleteConfirmationView(const LibraryServices& services,
                                                                     const LocalWallpaperItem& item, QWidget* parent,
                                                                     Mode mode)
    : DeleteConfirmationOverlay(services.scheduler, parent)
    , m_services(services)
    , m_item(item)
    , m_mode(mode)
{
    auto texts = [item, mode] {
        if (mode == Mode::forGood)
            return Texts{L(QStringLiteral("confirm_delete_for_good")),
                         withFileName(L(QStringLiteral("no_trash_delete_for_good_message")), item),
                         L(QStringLiteral("cancel")), L(QStringLiteral("delete"))};
        return Texts{L(QStringLiteral("confirm_delete")),
                     withFileName(L(QStringLiteral("confirm_trash_wallpaper_message")), item),
                     L(QStringLiteral("cancel")), L(QStringLiteral("delete"))};
    };
    const Texts now = texts();
    build(now.title, now.message, new DeleteDialogButton(DeleteDialogButton::plainCancelLook(), now.cancel),
          new DeleteDialogButton(DeleteDialogButton::deleteLook(), now.remove));
    followLanguage(services.center, texts);
}

std::function<void()> CustomLocalDeleteConfirmationView::deletion() const
{
    const LibraryServices services = m_services;
    const LocalWallpaperItem item = m_item;
    if (m_mode == Mode::forGood)
        return [item, services] { deleteWallpaperFile(item, services.center, services.notices); };
    // The page this dialog covers now (a language change may have moved it).
    const QPointer<QWidget> page = parentWidget();
    return [item, services, page] { moveWallpaperToTrash(item, services, page); };
}

bool CustomLocalDeleteConfirmationView::moveWallpaperToTrash(const LocalWallpaperItem& item,
                                                             const LibraryServices& services, QWidget* page)
{
    if (const std::optional<QString> problem = problemWith(item)) {
        reportFailure(item, *problem, services.notices);
        return false;
    }
    if (const std::optional<TrashRefusal> refusal = services.trash.moveToTrash(item.imagePath)) {
        qInfo().noquote() << QStringLiteral("Cannot move wallpaper to the Trash: ") + quotedFileName(item.name)
                + QStringLiteral(", ") + refusal->reason;
        // Only a drive without a Trash is offered deleting for good; a Trash that
        // cannot be written (or a file that cannot be moved) is told as it is.
        if (!page || !refusal->noTrashOnDrive) {
            reportFailure(item, refusal->reason, services.notices);
            return false;
        }
        auto* again = new CustomLocalDeleteConfirmationView(services, item, page, Mode::forGood);
        again->show();
        return false;
    }
    qInfo().noquote() << QStringLiteral("Moved wallpaper to the Trash: ") + quotedFileName(item.name);
    services.center.post(NotificationNames::localWallpaperDeleted, QVariant::fromValue(item));
    return true;
}

bool CustomLocalDeleteConfirmationView::deleteWallpaperFile(const LocalWallpaperItem& item, NotificationCenter& center,
                                                            GlobalNotificationManager& notices)
{
    std::optional<QString> failure = problemWith(item);
    if (!failure) {
        // A link is removed itself; what it points to stays.
        QFile entry(item.imagePath);
        if (!entry.remove())
            failure = entry.errorString();
    }
    if (failure) {
        reportFailure(item, *failure, notices);
        return false;
    }
    qInfo().noquote() << QStringLiteral("Successfully deleted wallpaper: ") + quotedFileName(item.name);
    center.post(NotificationNames::localWallpaperDeleted, QVariant::fromValue(item));
    return true;
}

} // namespace muralis
