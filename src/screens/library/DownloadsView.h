#pragma once

#include "catalog/DownloadedItem.h"
#include "platform/Scheduler.h"
#include "screens/library/DeleteConfirmationFlow.h"
#include "screens/library/DownloadFilter.h"
#include "screens/library/LibraryCardGrid.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QStackedLayout;

namespace muralis {

class AppServices;
class CustomDeleteConfirmationView;
class DownloadedItemPreviewView;
class DownloadedItemView;
class FilterChip;
class PageContext;
class SymbolView;

// The downloads page: the library store's downloaded items as a grid of cards,
// narrowed by type (all, photos, videos), with a preview sheet per item and a
// confirmation before an item is deleted. It follows the store: a finished or
// deleted download adds, refreshes or removes its own card, the others keep theirs.
class DownloadsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int HeaderPaddingX = 20;
    static constexpr int HeaderPaddingY = 16;
    // The window keeps its language menu in the page panel's top trailing corner:
    // the chips sit below it.
    static constexpr int HeaderPaddingTop = 44;
    static constexpr int ChipSpacing = 12;
    static constexpr Scheduler::Duration ScrollStylingDelay{100};

    DownloadsView(PageContext& context, QWidget* parent = nullptr);
    ~DownloadsView() override;

    enum class Content { empty, grid };
    Content content() const;
    DownloadFilter selectedFilter() const { return m_selectedFilter; }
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
    QList<FilterChip*> chips() const { return m_chips; }
    QWidget* emptyState() const { return m_emptyState; }
    SymbolView* emptySymbol() const { return m_emptySymbol; }
    QLabel* emptyTitle() const { return m_emptyTitle; }
    QLabel* emptySubtitle() const { return m_emptySubtitle; }
    QScrollArea* scrollArea() const { return m_cards->scrollArea(); }
    LibraryGridView* gridView() const { return m_cards->gridView(); }
    CustomDeleteConfirmationView* deleteConfirmation() const;
    DownloadedItemPreviewView* previewSheet() const;
    // The card of the record with `recordId`, if any.
    DownloadedItemView* card(const QString& recordId) const { return m_cards->card(recordId); }
    // The cards in the grid, in order.
    QList<DownloadedItemView*> shownCards() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildEmptyState();
    void updateCards();
    void updateContent();
    void updateEmptyState();
    void scheduleScrollViewStyling();
    std::optional<DownloadedItem> record(const QString& recordId) const;
    QString text(const QString& key) const;

    PageContext& m_context;
    AppServices& m_services;
    DownloadFilter m_selectedFilter = DownloadFilter::all;
    std::optional<DownloadedItem> m_selectedItem;
    DeleteConfirmationFlow<CustomDeleteConfirmationView, DownloadedItem> m_deletion;
    bool m_gridOnScreen = false;

    using CardGrid = LibraryCardGrid<DownloadedItem, DownloadedItemView>;
    std::unique_ptr<CardGrid> m_cards;   // every record's card, by record id
    QList<FilterChip*> m_chips;
    QStackedLayout* m_contentStack = nullptr;
    QWidget* m_emptyState = nullptr;
    SymbolView* m_emptySymbol = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptySubtitle = nullptr;
    QPointer<DownloadedItemPreviewView> m_preview;
};

} // namespace muralis
