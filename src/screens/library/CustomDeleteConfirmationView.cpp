#include "screens/library/CustomDeleteConfirmationView.h"

#include "catalog/DataManager.h"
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
    QString message = L(QStringLiteral("confirm_delete_item"));
    message.replace(QStringLiteral("{type}"),
                    L(item.isVideo ? QStringLiteral("type_video") : QStringLiteral("type_photo")));
    build(L(QStringLiteral("confirm_delete")), message,
          new DeleteDialogButton(DeleteDialogButton::Kind::cancel, L(QStringLiteral("cancel"))),
          new DeleteDialogButton(DeleteDialogButton::Kind::remove, L(QStringLiteral("delete"))));
}

std::function<void()> CustomDeleteConfirmationView::deletion() const
{
    DataManager* library = &m_library;
    const DownloadedItem item = m_item;
    return [library, item] { library->deleteDownloadedItem(item); };
}

} // namespace muralis
