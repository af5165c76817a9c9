#pragma once

#include "catalog/DownloadedItem.h"
#include "screens/library/DeleteConfirmationFlow.h"
#include "screens/library/DownloadFilter.h"
#include "screens/library/DownloadsPageState.h"
#include "screens/library/LibraryCardGrid.h"
#include "screens/library/LibraryPage.h"

#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

namespace muralis {

class CustomDeleteConfirmationView;
class DownloadedItemPreviewView;
class DownloadedItemView;

// The downloads page: the library store's downloaded items as a grid of cards,
// narrowed by type (all, photos, videos), with a preview sheet per item and a
// confirmation before an item is deleted. It follows the store: a finished or
// deleted download adds, refreshes or removes its own card, the others keep theirs.
// Its filter and its place in the grid are kept in a DownloadsPageState that
// outlives the page: a page built anew, after a visit elsewhere or in a new
// language, shows them again.
class DownloadsView final : public LibraryPage {
    Q_OBJECT
public:
    static constexpr int HeaderPaddingY = 16;

    // With the services of a page context, taking up `state` (how the page registry
    // builds it) or starting afresh.
    DownloadsView(PageContext& context, std::shared_ptr<DownloadsPageState> state, QWidget* parent = nullptr);
    explicit DownloadsView(PageContext& context, QWidget* parent = nullptr);
    ~DownloadsView() override;

    Content content() const override;
    DownloadFilter selectedFilter() const { return m_state->filter; }
    void setSelectedFilter(DownloadFilter filter);
    // The store's records that the selected filter keeps, in the store's order.
    QList<DownloadedItem> filteredItems() const;

    // The cards' actions.
    void openPreview(const QString& recordId);
    void askToDelete(const QString& recordId);

    // State the page keeps, for tests.
    std::optional<DownloadedItem> selectedItem() const { return m_selectedItem; }
    std::optional<DownloadedItem> itemToDelete() const { return m_deletion.record(); }
    bool showDeleteConfirmation() const { return m_deletion.isShown(); }

    // Pieces, for tests.
    CustomDeleteConfirmationView* deleteConfirmation() const;
    DownloadedItemPreviewView* previewSheet() const;
    // The card of the record with `recordId`, if any.
    DownloadedItemView* card(const QString& recordId) const { return m_cards->card(recordId); }
    // The cards in the grid, in order.
    QList<DownloadedItemView*> shownCards() const;

private:
    void updateCards();
    void updateEmptyState();
    std::optional<DownloadedItem> record(const QString& recordId) const;

    std::shared_ptr<DownloadsPageState> m_state;
    std::optional<DownloadedItem> m_selectedItem;
    DeleteConfirmationFlow<CustomDeleteConfirmationView, DownloadedItem> m_deletion;

    using CardGrid = LibraryCardGrid<DownloadedItem, DownloadedItemView>;
    CardGrid* m_cards = nullptr; // every record's card, by record id
    QPointer<DownloadedItemPreviewView> m_preview;
};

} // namespace muralis
