/*
 * Places cards in a grid. columnsFor turns the page width into a column count and width, and
 * setColumns stores them and lays the cards out. Layout also runs on resize, on layout requests
 * and on a change of direction. m_laying stops relayout from re-entering while it resizes cards
 * and the grid itself.
 */
#include "screens/settings/AboutCardGrid.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

namespace muralis {

AboutCardGrid::Columns AboutCardGrid::columnsFor(qreal pageWidth)
{
    // For a width of 1400: room is 1320, trunc(1320 / 620) gives 2 columns, and each is (1320 −
    // 20) / 2 = 650 wide. For 2000: 3 columns of (1920 − 40) / 3 ≈ 626.7. For 80: room is 0, and
    // the width of −10 is clamped to 0.
    const qreal room = pageWidth - SideMargins;
    const int count = std::max(MinimumColumns, int(std::trunc(room / ColumnUnit)));
    const qreal width = std::min((room - (count - 1) * Spacing) / count, MaximumColumnWidth);
    return {count, std::max<qreal>(0, width)};
}

AboutCardGrid::AboutCardGrid(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AboutCardGrid::setCards(const QList<QWidget*>& cards)
{
    // Cards already destroyed elsewhere hold null, and deleting null does nothing.
    for (const QPointer<QWidget>& card : std::as_const(m_cards))
        delete card.data();
    m_cards.clear();
    for (QWidget* card : cards) {
        card->setParent(this);
        card->show();
        m_cards.append(card);
    }
    relayout();
}

QList<QWidget*> AboutCardGrid::cards() const
{
    QList<QWidget*> cards;
    for (const QPointer<QWidget>& card : m_cards)
        if (card)
            cards.append(card);
    return cards;
}

void AboutCardGrid::setColumns(const Columns& columns)
{
    m_columns = columns;
    relayout();
}

void AboutCardGrid::relayout()
{
    if (m_laying)
        return;
    m_laying = true;
    const QList<QWidget*> shown = cards();
    // At least one column, so the row loop always steps forward.
    const int count = std::max(1, m_columns.count);
    // Rounded down, so 626.7 becomes 626.
    const int columnWidth = int(std::floor(m_columns.width));
    const int gridWidth = count * columnWidth + (count - 1) * Spacing;
    // The grid is centred; when it is wider than the widget, it starts at 0.
    const int left = std::max(0, (width() - gridWidth) / 2);

    int y = 0;
    for (int start = 0; start < shown.size(); start += count) {
        const int end = std::min<int>(int(shown.size()), start + count);
        QList<int> heights;
        int rowHeight = 0;
        for (int i = start; i < end; ++i) {
            QWidget* card = shown.at(i);
            // Each card is measured at the column width when it supports height-for-width,
            // otherwise by its size hint, and never below its minimum hint.
            const int h = card->hasHeightForWidth() ? card->heightForWidth(columnWidth) : card->sizeHint().height();
            const int height = std::max(h, card->minimumSizeHint().height());
            heights.append(height);
            rowHeight = std::max(rowHeight, height);
        }
        for (int i = start; i < end; ++i) {
            const int column = i - start;
            const int height = heights.at(column);
            const int fromStart = left + column * (columnWidth + Spacing);
            // Right to left, a row's first card sits at the right.
            const int x = isRightToLeft() ? width() - fromStart - columnWidth : fromStart;
            // Each card is centred vertically in its row, which is as tall as its tallest card.
            shown.at(i)->setGeometry(x, y + (rowHeight - height) / 2, columnWidth, height);
        }
        y += rowHeight + Spacing;
    }
    // Removes the spacing added after the last row; with no cards the height is 0.
    setFixedHeight(std::max(0, y - Spacing));
    m_laying = false;
}

bool AboutCardGrid::event(QEvent* event)
{
    // A card's content changed its size (a block appeared, new notes arrived).
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::LayoutDirectionChange)
        relayout();
    return QWidget::event(event);
}

void AboutCardGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

} // namespace muralis
