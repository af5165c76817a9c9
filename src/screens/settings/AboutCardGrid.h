#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace muralis {

// The about page's card grid: columns of one fixed width filled row by row from
// the leading edge, the grid centred in its room, each card centred in its cell.
// How many columns and how wide comes from the page's width (columnsFor).
class AboutCardGrid final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal SideMargins = 80; // the page's two 40 side margins
    static constexpr qreal ColumnUnit = 620; // one more column per 620 of room
    static constexpr int MinimumColumns = 2;
    static constexpr qreal MaximumColumnWidth = 900;
    static constexpr int Spacing = 20; // between columns and between rows

    struct Columns {
        int count;
        qreal width;
        friend bool operator==(const Columns&, const Columns&) = default;
    };
    // The columns for a page `pageWidth` wide.
    static Columns columnsFor(qreal pageWidth);

    explicit AboutCardGrid(QWidget* parent = nullptr);

    // The cards, in order; the grid takes them over.
    void setCards(const QList<QWidget*>& cards);
    QList<QWidget*> cards() const;
    // Lays the cards out in these columns and takes the height they need.
    void setColumns(const Columns& columns);
    Columns columns() const { return m_columns; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QList<QPointer<QWidget>> m_cards;
    Columns m_columns{MinimumColumns, 0};
    bool m_laying = false;
};

} // namespace muralis
