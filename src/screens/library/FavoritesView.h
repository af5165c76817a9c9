#pragma once

#include "catalog/FavoriteItem.h"
#include "catalog/WallpaperItem.h"
#include "screens/library/LibraryCardGrid.h"
#include "screens/library/LibraryPage.h"

#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

class QLabel;

namespace muralis {

class FavoriteItemView;
class GradientAnimationBackground;
class WallpaperPreviewView;

// The favourites page: the library's favourite catalogue items as a grid of cards
// over the drifting gradient, with their count above; an empty state when there
// are none. A click on a card opens the online preview sheet for the item; the
// page follows the library's list at once (a favourite removed in the sheet
// leaves the grid while the sheet stays open). A card is known by the
// favourite's own id, so the cards that stay keep their pictures. Its place in
// the grid is kept in a LibraryPageState that outlives the page.
class FavoritesView final : public LibraryPage {
    Q_OBJECT
public:
    static constexpr int HeaderPaddingY = 16;
    static constexpr int GridPaddingY = 20;

    // With the services of a page context, taking up `state` (how the page registry
    // builds it) or starting afresh.
    FavoritesView(PageContext& context, std::shared_ptr<LibraryPageState> state, QWidget* parent = nullptr);
    explicit FavoritesView(PageContext& context, QWidget* parent = nullptr);
    ~FavoritesView() override;

    // Opens the preview sheet of `favorite` as the catalogue item it was made from;
    // while a sheet is open, another click only raises it.
    void openPreview(const FavoriteItem& favorite);

    Content content() const override;
    // The item whose sheet is open, if any.
    const std::optional<WallpaperItem>& selectedWallpaper() const { return m_selectedWallpaper; }

    // Pieces, for tests.
    QString countText() const;
    QLabel* countLabel() const { return m_countLabel; }
    GradientAnimationBackground* background() const { return m_background; }
    WallpaperPreviewView* previewSheet() const;
    // The cards in the grid, in the library's order.
    QList<FavoriteItemView*> shownCards() const;

private:
    void updateFavorites();

    std::optional<WallpaperItem> m_selectedWallpaper;
    QPointer<WallpaperPreviewView> m_preview;

    using CardGrid = LibraryCardGrid<FavoriteItem, FavoriteItemView>;
    CardGrid* m_cards = nullptr; // by the favourite's id
    GradientAnimationBackground* m_background = nullptr;
    QLabel* m_countLabel = nullptr;
};

} // namespace muralis
