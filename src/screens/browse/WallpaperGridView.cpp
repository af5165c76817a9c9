/*
 * Keeps an ordered list of wallpaper cards as child widgets and places them in a centred grid of
 * equal columns, sized from the width it is given. setWallpapers reuses the cards whose item is
 * unchanged, builds new ones for the rest and deletes the rest, while setGridValues passes
 * orientation, width and column count to every card. Both end in relayout, which resizes the view
 * to contentSize and moves each card to its cell. The CardGrid overrides cast every card to
 * WallpaperGridItem, which holds because m_cards is their only source.
 */
#include "screens/browse/WallpaperGridView.h"

#include "app/display/DisplayMenu.h"
#include "app/display/WallpaperActionButton.h"
#include "catalog/LibraryStore.h"
#include "core/LocalizationManager.h"
#include "engine/DisplayManager.h"
#include "kit/ActionButton.h"
#include "screens/browse/WallpaperGridItem.h"

#include <QEvent>
#include <QHash>
#include <QMenu>

#include <algorithm>
#include <cmath>

namespace muralis {

WallpaperGridView::WallpaperGridView(const BrowseServices& services, QWidget* parent)
    : CardGrid(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("wallpaperGrid"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(L(QStringLiteral("online_wallpapers")));
}

QList<QWidget*> WallpaperGridView::gridCards() const
{
    return {m_cards.cbegin(), m_cards.cend()};
}

void WallpaperGridView::activateCard(QWidget* card)
{
    static_cast<WallpaperGridItem*>(card)->openPreview();
}

QList<QWidget*> WallpaperGridView::cardActionWidgets(QWidget* card) const
{
    const auto* item = static_cast<const WallpaperGridItem*>(card);
    return {item->downloadButton(), item->setWallpaperButton(), item->favoriteButton()};
}

void WallpaperGridView::fillCardMenu(QWidget* card, QMenu& menu)
{
    // The menu's actions run later, and setWallpapers may delete the card before then, so each
    // action checks the guarded pointer first.
    QPointer<WallpaperGridItem> item = static_cast<WallpaperGridItem*>(card);
    menu.addAction(L(QStringLiteral("download")), this, [item] {
        if (item)
            item->downloadWallpaper();
    });
    const QString setTitle = L(QStringLiteral("set_as_background"));
    // With several displays, the set action becomes a submenu with one row per target; with one
    // display, a single action sets all displays.
    if (m_services.displays.hasMultipleDisplays()) {
        QMenu* targets = menu.addMenu(setTitle);
        for (const DisplayTarget& target : m_services.displays.allTargets()) {
            targets->addAction(DisplayMenu::menuRowTitle(target), this, [item, target] {
                if (item)
                    item->setWallpaperButton()->setWallpaper(target);
            });
        }
    } else {
        menu.addAction(setTitle, this, [item] {
            if (item)
                item->setWallpaperButton()->setWallpaperOnAllDisplays();
        });
    }
    QAction* favorite = menu.addAction(L(QStringLiteral("favorite")), this, [item] {
        if (item)
            item->toggleFavorite();
    });
    favorite->setCheckable(true);
    // The check mark reads the library's favourite state at the moment the menu is filled.
    favorite->setChecked(m_services.library.isFavorite(item->wallpaper()));
}

void WallpaperGridView::showCardFocus(QWidget* card, bool shown)
{
    static_cast<WallpaperGridItem*>(card)->setKeyboardFocus(shown);
}

void WallpaperGridView::recheckPointer(QWidget* card, bool blocked)
{
    static_cast<WallpaperGridItem*>(card)->recheckPointer(blocked);
}

WallpaperGridItem* WallpaperGridView::card(const QString& id) const
{
    // Linear search that returns the first card whose item has this id, or nullptr when none does.
    for (WallpaperGridItem* card : m_cards) {
        if (card->wallpaper().id == id)
            return card;
    }
    return nullptr;
}

QList<WallpaperItem> WallpaperGridView::wallpapers() const
{
    QList<WallpaperItem> items;
    items.reserve(m_cards.size());
    for (const WallpaperGridItem* card : m_cards)
        items.append(card->wallpaper());
    return items;
}

void WallpaperGridView::setWallpapers(const QList<WallpaperItem>& items)
{
    // Computed before m_cards is replaced, because wallpapers() reads the current cards.
    const bool newList = items != wallpapers();
    QHash<QString, WallpaperGridItem*> existing;
    for (WallpaperGridItem* card : std::as_const(m_cards))
        existing.insert(card->wallpaper().id, card);
    QList<WallpaperGridItem*> cards;
    cards.reserve(items.size());
    for (const WallpaperItem& item : items) {
        WallpaperGridItem* card = existing.value(item.id);
        // A card is reused only when its id matches and its item is equal. A changed item with the
        // same id gets a new card, and its old card stays in existing to be removed below. A
        // second item with a repeated id finds no entry after the removal and also gets a new
        // card.
        if (card && card->wallpaper() == item) {
            existing.remove(item.id);
        } else {
            card = new WallpaperGridItem(item, m_orientation, m_availableWidth, m_columnCount, m_services, this);
            connect(card, &WallpaperGridItem::previewRequested, this, &WallpaperGridView::previewRequested);
        }
        cards.append(card);
    }
    for (WallpaperGridItem* stale : std::as_const(existing)) {
        stale->hide();
        // Hidden at once and deleted later, when control returns to the event loop.
        stale->deleteLater();
    }
    m_cards = cards;
    // Positions are set before show, so new cards appear in their cells.
    relayout();
    for (WallpaperGridItem* card : std::as_const(m_cards))
        card->show();
    cardsChanged(newList);
}

void WallpaperGridView::setGridValues(WallpaperOrientation orientation, qreal availableWidth, int columnCount)
{
    // Adding 1 keeps qFuzzyCompare usable near zero; without it, a width of 0 would never compare
    // equal to 0.
    if (orientation == m_orientation && qFuzzyCompare(availableWidth + 1, m_availableWidth + 1)
        && columnCount == m_columnCount)
        return;
    m_orientation = orientation;
    m_availableWidth = availableWidth;
    // Clamped to at least 1, so the divisions in contentSize and relayout never divide by zero;
    // the cards receive the clamped value.
    m_columnCount = std::max(1, columnCount);
    for (WallpaperGridItem* card : std::as_const(m_cards))
        card->setGridValues(orientation, availableWidth, m_columnCount);
    relayout();
}

QSize WallpaperGridView::contentSize() const
{
    const QSizeF card = WallpaperGridItem::cardSize(m_orientation, m_availableWidth, m_columnCount);
    const int columns = m_columnCount;
    // Rounded up: with 7 cards in 3 columns, (7 + 2) / 3 gives 3 rows.
    const int rows = int((m_cards.size() + columns - 1) / columns);
    const qreal width = 2 * PaddingX + columns * card.width() + (columns - 1) * ColumnSpacing;
    // Example: with 3 columns of 200-wide cards, the width is 48 + 600 + 32 = 680; with 3 rows of
    // 150-high cards, the height is 40 + 450 + 40 = 530. An empty grid is 0 high.
    const qreal height = rows == 0 ? 0 : 2 * PaddingY + rows * card.height() + (rows - 1) * RowSpacing;
    // The width never drops below availableWidth, so at 1000 the grid spans 1000, and the columns
    // spread out in relayout.
    return QSize(int(std::ceil(std::max<qreal>(width, m_availableWidth))), int(std::ceil(height)));
}

void WallpaperGridView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        relayout();
}

void WallpaperGridView::relayout()
{
    const QSize content = contentSize();
    resize(content);
    setMinimumSize(content);
    if (m_cards.isEmpty())
        return;
    const QSizeF card = WallpaperGridItem::cardSize(m_orientation, m_availableWidth, m_columnCount);
    const int columns = m_columnCount;
    // Columns share the width left after padding and spacing; a card wider than
    // its column widens the pitch instead of covering the next one.
    const qreal columnWidth
        = std::max<qreal>(card.width(), (content.width() - 2 * PaddingX - (columns - 1) * ColumnSpacing) / columns);
    for (int i = 0; i < m_cards.size(); ++i) {
        const int row = i / columns;
        const int column = i % columns;
        // Example: at width 1000 with 3 columns, columnWidth is (1000 − 48 − 32) / 3 ≈ 306.67, and
        // column 1's centre is 24 + 322.67 + 153.33 = 500.
        const qreal fromStart = PaddingX + column * (columnWidth + ColumnSpacing) + columnWidth / 2.0;
        // Right to left, a row's first card sits at the right.
        const qreal centreX = isRightToLeft() ? content.width() - fromStart : fromStart;
        const qreal top = PaddingY + row * (card.height() + RowSpacing);
        WallpaperGridItem* item = m_cards.at(i);
        // Each card is centred on its column, and its y is shifted up by
        // WallpaperGridItem::MarginY from the row top.
        item->move(int(std::round(centreX - item->width() / 2.0)), int(std::round(top)) - WallpaperGridItem::MarginY);
    }
}

} // namespace muralis
