#pragma once

#include "catalog/WallpaperItem.h"
#include "catalog/WallpaperOrientation.h"
#include "kit/CardGrid.h"
#include "screens/browse/BrowseServices.h"

#include <QList>

namespace muralis {

class WallpaperGridItem;

// The scrolling content of the online page: one card per item in equal columns,
// 16 apart, rows 20 apart, inside padding of 24 left and right and 20 top and
// bottom. Columns are centred; a card never overlaps its neighbour (when the
// smallest card is wider than a column, the grid grows wider than its room).
// With the keyboard it is one list (CardGrid): the menu of a card holds its
// download, set-as-background (on each display) and favourite actions.
class WallpaperGridView final : public CardGrid {
    Q_OBJECT
public:
    static constexpr int PaddingX = 24;
    static constexpr int PaddingY = 20;
    static constexpr int ColumnSpacing = 16;
    static constexpr int RowSpacing = 20;

    WallpaperGridView(const BrowseServices& services, QWidget* parent = nullptr);

    // Replaces the cards; cards of items still listed keep their state.
    void setWallpapers(const QList<WallpaperItem>& items);
    // The room the grid is given and its column rule.
    void setGridValues(WallpaperOrientation orientation, qreal availableWidth, int columnCount);

    QList<WallpaperGridItem*> cards() const { return m_cards; }
    // The items of the cards, in order.
    QList<WallpaperItem> wallpapers() const;
    WallpaperGridItem* card(const QString& id) const;
    int columnCount() const { return m_columnCount; }
    // The size the grid needs for its cards at the current values.
    QSize contentSize() const;

    QList<QWidget*> gridCards() const override;
    int gridColumnCount() const override { return m_columnCount; }

signals:
    void previewRequested(const muralis::WallpaperItem& wallpaper);

protected:
    void changeEvent(QEvent* event) override;
    void activateCard(QWidget* card) override;
    QList<QWidget*> cardActionWidgets(QWidget* card) const override;
    void fillCardMenu(QWidget* card, QMenu& menu) override;
    void showCardFocus(QWidget* card, bool shown) override;
    void recheckPointer(QWidget* card, bool blocked) override;

private:
    void relayout();

    BrowseServices m_services;
    QList<WallpaperGridItem*> m_cards;
    WallpaperOrientation m_orientation = WallpaperOrientation::allOrientations;
    qreal m_availableWidth = 0;
    int m_columnCount = 3;
};

} // namespace muralis
