/*
 * Asks whether to delete one downloaded item, naming its kind (video or photo) in the message,
 * with a frosted Cancel and a Delete button. The same text builder runs again on a language
 * change. The deletion it returns hands a copy of the item to the library store.
 */
#include "screens/library/CustomDeleteConfirmationView.h"

#include "catalog/LibraryStore.h"
#include "core/LocalizationManager.h"
#include "screens/library/DeleteDialogButton.h"
#include "screens/library/LibraryServices.h"

namespace muralis {

CustomDeleteConfirmationView::CustomDeleteConfirmationView(const LibraryServices& services, const DownloadedItem& item,
                                                           QWidget* parent)
    : DeleteConfirmationOverlay(services.scheduler, parent)
    , m_library(services.library)
    , m_item(item)
{
    const bool isVideo = item.wallpaper.isVideo;
    // The builder captures only `isVideo`, by value, so it can be called again on a language
    // change without touching the dialog.
    auto texts = [isVideo] {
        QString message = L(QStringLiteral("confirm_delete_item"));
        message.replace(QStringLiteral("{type}"),
                        L(isVideo ? QStringLiteral("type_video") : QStringLiteral("type_photo")));
        return Texts{L(QStringLiteral("confirm_delete")), message, L(QStringLiteral("cancel")),
                     L(QStringLiteral("delete"))};
    };
    const Texts now = texts();
    build(now.title, now.message, new DeleteDialogButton(DeleteDialogButton::frostedCancelLook(), now.cancel),
          new DeleteDialogButton(DeleteDialogButton::deleteLook(), now.remove));
    followLanguage(services.localization, texts);
}

std::function<void()> CustomDeleteConfirmationView::deletion() const
{
    // A pointer to the store and a copy of the item: the closure runs after this dialog has
    // deleted itself.
    LibraryStore* library = &m_library;
    const DownloadedItem item = m_item;
    return [library, item] { library->deleteDownloadedItem(item); };
}

} // namespace muralis
