#pragma once

#include "kit/CardGrid.h"

#include <QList>
#include <QPointer>

namespace muralis {

class LibraryCard;

// The grid of the library pages: three columns of equal width with 16 between
// columns and rows, 20 of padding at the sides and 16 (or as set) above and below. It places
// the cards it is given and tells each one when it comes into view. With the
// keyboard it is one list (CardGrid); a card's menu holds its buttons' actions.
class LibraryGridView final : public CardGrid {
    Q_OBJECT
public:
    static constexpr int Columns = 3;
    static constexpr int ColumnSpacing = 16;
    static constexpr int RowSpacing = 16;
    static constexpr int PaddingX = 20;
    static constexpr int PaddingY = 16;
    static constexpr qreal MinimumColumnWidth = 10;
    // How far beyond the visible area cards are told they appear (a share of its height).
    static constexpr qreal LookAhead = 0.5;

    explicit LibraryGridView(QWidget* parent = nullptr);

    // Shows `cards` in this order; the grid becomes their parent. Cards it showed
    // before and that are not in the list are hidden, not deleted.
    void setCards(const QList<LibraryCard*>& cards);
    const QList<LibraryCard*>& cards() const { return m_cards; }

    // The width of one column (and card) for the grid's width.
    static qreal columnWidth(qreal gridWidth);
    // The height the grid needs for `count` cards at `gridWidth`, with `paddingY`
    // above and below.
    static int contentHeight(int count, qreal gridWidth, int paddingY = PaddingY);
    // The room above the first row and below the last (PaddingY unless set).
    void setPaddingY(int padding);
    int paddingY() const { return m_paddingY; }
    // Cards that lie (partly) within `visible`, given in the grid's coordinates, or
    // just beyond it, are told they appear on screen.
    void revealCards(const QRect& visible);

    QList<QWidget*> gridCards() const override;
    int gridColumnCount() const override { return Columns; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return contentHeight(int(m_cards.size()), width, m_paddingY); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void activateCard(QWidget* card) override;
    QList<QWidget*> cardActionWidgets(QWidget* card) const override;
    void fillCardMenu(QWidget* card, QMenu& menu) override;
    void showCardFocus(QWidget* card, bool shown) override;
    void recheckPointer(QWidget* card, bool blocked) override;

private:
    void relayout();

    QList<LibraryCard*> m_cards;
    QRect m_lastVisible;
    int m_paddingY = PaddingY;
};

} // namespace muralis
