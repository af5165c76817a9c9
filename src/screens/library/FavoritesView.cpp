/*
 * Builds the favourites page on top of LibraryPage: a gradient background that holds the header
 * and content, a count label in the header row, and a card grid keyed by each favourite's id. The
 * constructor connects the library store's favoriteItemsChanged to updateFavorites and then calls
 * it once, so the count, cards, empty caption and content state are right before the page is first
 * shown. A card's click looks its favourite up again by id in the store's current list, so the
 * preview opens on the newest record. openPreview keeps one sheet at a time, through a QPointer
 * that goes null when the sheet is destroyed.
 */
#include "screens/library/FavoritesView.h"

#include "app/GradientAnimationBackground.h"
#include "app/PageContext.h"
#include "app/PageServices.h"
#include "catalog/LibraryStore.h"
#include "core/LocalizationManager.h"
#include "kit/Labels.h"
#include "kit/Palette.h"
#include "kit/ScrollViewStyling.h"
#include "screens/browse/WallpaperPreviewView.h"
#include "screens/library/FavoriteItemView.h"
#include "screens/library/LibraryGridView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>

namespace muralis {

namespace {
constexpr qreal kFavoritesCaptionSize = 11;
} // namespace

// Starts from a new, empty LibraryPageState, so nothing of an earlier page's place in the grid is
// taken up.
FavoritesView::FavoritesView(PageContext& context, QWidget* parent)
    : FavoritesView(context, std::make_shared<LibraryPageState>(), parent)
{}

FavoritesView::FavoritesView(PageContext& context, std::shared_ptr<LibraryPageState> state, QWidget* parent)
    : LibraryPage(context, std::move(state), parent)
{
    setObjectName(QStringLiteral("favoritesView"));
    // The gradient fills the page and holds the header and the content: each of
    // its frames repaints what lies on it.
    m_background = new GradientAnimationBackground(m_services.scheduler(), this);
    m_background->setObjectName(QStringLiteral("favoritesBackground"));
    // The caption key given here is only the starting text; updateFavorites swaps it for
    // "list_unreadable" whenever the store reports the favourites file unreadable.
    buildSkeleton(m_background,
                  {.name = QStringLiteral("favorites"),
                   .headerPaddingBottom = HeaderPaddingY,
                   .emptyState = {.symbol = QStringLiteral("heart"),
                                  .titleKey = QStringLiteral("no_favorites_yet"),
                                  .captionKey = QStringLiteral("favorites_will_show_here")}});
    m_countLabel = makePlainLabel(QString(), Palette::font(kFavoritesCaptionSize), Palette::secondaryLabel(), header());
    m_countLabel->setObjectName(QStringLiteral("favoritesCount"));
    headerRow()->addWidget(m_countLabel, 0, Qt::AlignVCenter);

    // Cards are matched by favourite id, so an update with the same ids reuses the existing cards
    // through refresh rather than making new ones.
    m_cards
        = placeCardGrid<CardGrid>(QStringLiteral("favoritesScroll"),
                                  {.key = [](const FavoriteItem& favorite) { return favorite.id; },
                                   .make =
                                       [this](const FavoriteItem& favorite) {
                                           // Only the id is captured, not the record, so the click
                                           // always acts on whatever record the store holds at
                                           // click time.
                                           const QString id = favorite.id;
                                           return new FavoriteItemView(cardServices(), favorite, [this, id] {
                                               // Linear search of the store's list; if the
                                               // favourite was removed meanwhile, the loop finds
                                               // nothing and the click does nothing.
                                               for (const FavoriteItem& current : m_services.library().favoriteItems())
                                                   if (current.id == id) {
                                                       openPreview(current);
                                                       return;
                                                   }
                                           });
                                       },
                                   .refresh =
                                       [](FavoriteItemView* card, const FavoriteItem& favorite) {
                                           // Hands the newer record to the existing card, which
                                           // keeps its thumbnail state.
                                           card->setFavoriteItem(favorite);
                                           return true;
                                       }},
                                  GridPaddingY);
    m_cards->gridView()->setAccessibleName(L(QStringLiteral("favorites")));
    // Uses the accessible name set on the line above, so the two must stay in this order.
    nameScrollBars(m_cards->scrollArea(), m_cards->gridView()->accessibleName());

    connect(&m_services.library(), &LibraryStore::favoriteItemsChanged, this, &FavoritesView::updateFavorites);
    updateFavorites();
}

FavoritesView::~FavoritesView() = default;

QString FavoritesView::countText() const
{
    // The count is the length of the store's list, passed to the localised "total_items_count"
    // text.
    return L(QStringLiteral("total_items_count"), m_services.library().favoriteItems().size());
}

FavoritesView::Content FavoritesView::content() const
{
    return m_services.library().favoriteItems().isEmpty() ? Content::empty : Content::grid;
}

void FavoritesView::updateFavorites()
{
    m_countLabel->setText(countText());
    // One card per favourite, even if the file lists it twice.
    const QList<FavoriteItem> favorites = m_services.library().favoriteItems();
    // Runs after the count label so both come from the same moment of the store.
    m_cards->update(favorites, favorites);
    // Empty because the file could not be read: the page says so.
    emptyCaption()->setText(L(m_services.library().favoritesUnreadable() ? QStringLiteral("list_unreadable")
                                                                         : QStringLiteral("favorites_will_show_here")));
    // Called after the caption text is set, so a switch to the empty state shows the right
    // caption.
    updateContent();
}

void FavoritesView::openPreview(const FavoriteItem& favorite)
{
    // The QPointer is null once the sheet is deleted; isClosed covers a sheet that has closed but
    // still exists, in which case a new one is opened.
    if (m_preview && !m_preview->isClosed()) {
        m_preview->raise();
        return;
    }
    // A copy of the catalogue item, so selectedWallpaper stays valid even if the favourite leaves
    // the store while the sheet is open.
    m_selectedWallpaper = favorite.wallpaper;
    auto* sheet = new WallpaperPreviewView(*m_selectedWallpaper, WallpaperPreviewServices::from(m_services));
    m_preview = sheet;
    // Only the sheet that is still current clears the selection, so a close signal from a replaced
    // sheet cannot wipe a newer one's item.
    connect(sheet, &WallpaperPreviewView::closed, this, [this, sheet] {
        if (m_preview == sheet)
            m_selectedWallpaper.reset();
    });
    m_context.presentSheet(sheet);
}

WallpaperPreviewView* FavoritesView::previewSheet() const
{
    return m_preview.data();
}

QList<FavoriteItemView*> FavoritesView::shownCards() const
{
    return m_cards->shownCards();
}

} // namespace muralis
