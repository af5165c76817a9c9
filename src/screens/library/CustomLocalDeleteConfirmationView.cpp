/*
 * Confirms and carries out removing one file of the local wallpaper folder. The first question
 * moves it to the Trash; the second deletes it for good with `unlink`. Both paths first check the
 * entry with `problemWith`. Any failure goes through `reportFailure`, which writes a log line and
 * shows an error notice. On success the record is removed by path from the model that is a direct
 * child of the covered page. When the Trash refuses because the drive has none and the page still
 * exists, a `forGood` dialog opens over that page instead.
 */
#include "screens/library/CustomLocalDeleteConfirmationView.h"

#include "base/FileNames.h"
#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "catalog/LocalWallpapersModel.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "platform/Trash.h"
#include "screens/library/DeleteDialogButton.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace muralis {

namespace {

// Why the entry of `item` cannot be deleted at all; nothing when it can.
std::optional<QString> problemWith(const LocalWallpaperItem& item)
{
    // By the name's own bytes, which need not be valid UTF-8.
    const bool link = FileNames::isLink(item.imagePath);
    const FileNames::Kind kind = FileNames::kindOf(item.imagePath);
    // A link whose kind reads as missing still passes, since the link itself can be removed.
    if (kind == FileNames::Kind::missing && !link)
        return L(QStringLiteral("file_not_exist"));
    // Links pass here whatever they point at.
    if (!link && kind != FileNames::Kind::regularFile) // a folder, a device, a pipe: never deleted
        return L(QStringLiteral("not_a_regular_file"));
    return std::nullopt;
}

void reportFailure(const LocalWallpaperItem& item, const QString& failure, GlobalNotificationManager& notices)
{
    qCWarning(lcScreens).noquote() << QStringLiteral("Failed to delete wallpaper: ") + failure;
    // The notice joins the `file_error` label with the item's name and puts the failure reason in
    // parentheses.
    notices.showError(labelledValue(L(QStringLiteral("file_error")), item.name) + QStringLiteral(" (")
                      + isolatedValue(failure) + QStringLiteral(")"));
}

QString withFileName(QString text, const LocalWallpaperItem& item)
{
    // The name shown comes from the file name of the path, not from `item.name`.
    return text.replace(QStringLiteral("{name}"),
                        isolatedValue(FileNames::displayName(QFileInfo(item.imagePath).fileName())));
}

} // namespace

LocalWallpapersModel* CustomLocalDeleteConfirmationView::modelOf(QWidget* page)
{
    // Only direct children are searched, so a model nested deeper in the page is not found. A null
    // page gives null.
    return page ? page->findChild<LocalWallpapersModel*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

CustomLocalDeleteConfirmationView::CustomLocalDeleteConfirmationView(const LibraryServices& services,
                                                                     const LocalWallpaperItem& item, QWidget* parent,
                                                                     Mode mode)
    : DeleteConfirmationOverlay(services.scheduler, parent)
    , m_services(services)
    , m_item(item)
    , m_mode(mode)
{
    // Captures the item and mode by value so the texts can be rebuilt on a language change.
    auto texts = [item, mode] {
        if (mode == Mode::forGood)
            return Texts{L(QStringLiteral("confirm_delete_for_good")),
                         withFileName(L(QStringLiteral("no_trash_delete_for_good_message")), item),
                         L(QStringLiteral("cancel")), L(QStringLiteral("delete"))};
        return Texts{L(QStringLiteral("confirm_delete")),
                     withFileName(L(QStringLiteral("confirm_trash_wallpaper_message")), item),
                     L(QStringLiteral("cancel")), L(QStringLiteral("move_to_trash"))};
    };
    const Texts now = texts();
    build(now.title, now.message, new DeleteDialogButton(DeleteDialogButton::plainCancelLook(), now.cancel),
          new DeleteDialogButton(DeleteDialogButton::deleteLook(), now.remove));
    followLanguage(services.localization, texts);
}

std::function<void()> CustomLocalDeleteConfirmationView::deletion() const
{
    // Copies, because the closure runs after the dialog is gone. The page is held as a `QPointer`:
    // if the page is deleted first, no model is told, and a refused Trash is reported rather than
    // asked about again.
    const LibraryServices services = m_services;
    const LocalWallpaperItem item = m_item;
    // The page this dialog covers now (a language change may have moved it).
    const QPointer<QWidget> page = parentWidget();
    if (m_mode == Mode::forGood)
        return [item, services, page] { deleteWallpaperFile(item, modelOf(page), services.notices); };
    return [item, services, page] { moveWallpaperToTrash(item, services, page); };
}

bool CustomLocalDeleteConfirmationView::moveWallpaperToTrash(const LocalWallpaperItem& item,
                                                             const LibraryServices& services, QWidget* page)
{
    // Nothing is sent to the Trash when the entry is missing or not a regular file or link.
    if (const std::optional<QString> problem = problemWith(item)) {
        reportFailure(item, *problem, services.notices);
        return false;
    }
    // An empty result means the file was moved. A refusal carries the reason and whether the drive
    // simply has no Trash.
    if (const std::optional<TrashRefusal> refusal = services.trash.moveToTrash(item.imagePath)) {
        qCWarning(lcScreens).noquote() << QStringLiteral("Cannot move wallpaper to the Trash: ")
                + quotedFileName(item.name) + QStringLiteral(", ") + refusal->reason;
        // Only a drive without a Trash is offered deleting for good; a Trash that
        // cannot be written (or a file that cannot be moved) is told as it is.
        if (!page || !refusal->noTrashOnDrive) {
            reportFailure(item, refusal->reason, services.notices);
            return false;
        }
        // The file still exists, so this returns false. The new dialog covers the same page and
        // owns the second question.
        auto* again = new CustomLocalDeleteConfirmationView(services, item, page, Mode::forGood);
        again->show();
        return false;
    }
    qCInfo(lcScreens).noquote() << QStringLiteral("Moved wallpaper to the Trash: ") + quotedFileName(item.name);
    // By its path: a scan since the dialog opened may have renumbered the records.
    if (LocalWallpapersModel* model = modelOf(page))
        model->removeWallpaper(item.imagePath);
    return true;
}

bool CustomLocalDeleteConfirmationView::deleteWallpaperFile(const LocalWallpaperItem& item, LocalWallpapersModel* model,
                                                            GlobalNotificationManager& notices)
{
    // `failure` holds either the check's reason or, after a failed `unlink`, the system's error
    // text from `errno`, so one report path serves both cases.
    std::optional<QString> failure = problemWith(item);
    if (!failure) {
        // A link is removed itself; what it points to stays.
        if (::unlink(FileNames::encodeName(item.imagePath).constData()) != 0)
            failure = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (failure) {
        reportFailure(item, *failure, notices);
        return false;
    }
    qCInfo(lcScreens).noquote() << QStringLiteral("Successfully deleted wallpaper: ") + quotedFileName(item.name);
    // A null model is allowed: the file is removed and no record is dropped.
    if (model)
        model->removeWallpaper(item.imagePath);
    return true;
}

} // namespace muralis
