#pragma once

#include "catalog/DownloadedItem.h"
#include "screens/library/DeleteConfirmationOverlay.h"

namespace muralis {

class LibraryStore;
struct LibraryServices;

// Confirms deleting one downloaded item. On Delete it hands the item to the
// download store, which removes the record and its files.
class CustomDeleteConfirmationView final : public DeleteConfirmationOverlay {
    Q_OBJECT
public:
    CustomDeleteConfirmationView(const LibraryServices& services, const DownloadedItem& item, QWidget* parent);

    const DownloadedItem& item() const { return m_item; }

protected:
    std::function<void()> deletion() const override;

private:
    LibraryStore& m_library;
    DownloadedItem m_item;
};

} // namespace muralis
