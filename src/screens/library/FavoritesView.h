#pragma once

#include "catalog/FavoriteItem.h"
#include "catalog/WallpaperItem.h"
#include "platform/Scheduler.h"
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
class FavoriteItemView;
class GradientAnimationBackground;
class PageContext;
class WallpaperPreviewView;

// The favourites page: the library's favourite catalogue items as a grid of cards
// over the drifting gradient, with their count above; an empty state when there
// are none. A click on a card opens the online preview sheet for the item; the
// page follows the library's list at once (a favourite removed in the sheet
// leaves the grid while the sheet stays open). A card is known by the
// favourite's own id, so the cards that stay keep their pictures.
class FavoritesView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int HeaderPaddingX = 20;
    static constexpr int HeaderPaddingY = 16;
    // The window keeps its language menu in the page panel's top trailing corner:
    // the count sits below it.
    static constexpr int HeaderPaddingTop = 44;
    static constexpr int GridPaddingY = 20;
    static constexpr Scheduler::Duration ScrollStylingDelay{100};

    FavoritesView(PageContext& context, QWidget* parent = nullptr);
    ~FavoritesView() override;

    // Opens the preview sheet of `favorite` as the catalogue item it was made from;
    // while a sheet is open, another click only raises it.
    void openPreview(const FavoriteItem& favorite);

    // What the page shows now.
    enum class Content { empty, grid };
    Content content() const;
    // The item whose sheet is open, if any.
    const std::optional<WallpaperItem>& selectedWallpaper() const { return m_selectedWallpaper; }

    // Pieces, for tests.
    QString countText() const;
    QLabel* countLabel() const { return m_countLabel; }
    QWidget* emptyState() const { return m_emptyState; }
    QScrollArea* scrollArea() const { return m_cards->scrollArea(); }
    LibraryGridView* gridView() const { return m_cards->gridView(); }
    GradientAnimationBackground* background() const { return m_background; }
    WallpaperPreviewView* previewSheet() const;
    // The cards in the grid, in the library's order.
    QList<FavoriteItemView*> shownCards() const;

private:
    void buildLayout();
    QWidget* buildHeader();
    QWidget* buildEmptyState();
    void updateFavorites();
    void updateCards();
    void updateContent();
    QString text(const char* key) const;

    PageContext& m_context;
    AppServices& m_services;
    std::optional<WallpaperItem> m_selectedWallpaper;
    QPointer<WallpaperPreviewView> m_preview;

    using CardGrid = LibraryCardGrid<FavoriteItem, FavoriteItemView>;
    std::unique_ptr<CardGrid> m_cards;   // by the favourite's id
    GradientAnimationBackground* m_background = nullptr;
    QLabel* m_countLabel = nullptr;
    QStackedLayout* m_contentStack = nullptr;
    QWidget* m_emptyState = nullptr;
};

} // namespace muralis
