#pragma once

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace muralis {

// A wrapping layout: children go left to right in rows, each at its own ideal
// size, and a child that would end beyond the available width starts a new row.
// Rows are top-aligned, as tall as their tallest child and 10 apart; a gap of 10
// follows every child (children that draw a margin of their own around what they
// show take a smaller spacing, so the visible gap stays 10). The first child of a row always stays in it, even when it
// is wider than the row (it then overflows the right edge).
class FlowLayout final : public QLayout {
    Q_OBJECT
public:
    static constexpr qreal DefaultSpacing = 10;
    // The width used when the caller proposes none.
    static constexpr qreal UnspecifiedWidth = 10;

    struct Arrangement {
        QList<QRectF> frames; // one per child, in child order, relative to the top-left corner
        QSizeF size;          // the available width and the height of all rows
    };

    // Places children of the given ideal sizes in rows of `availableWidth`, `spacing`
    // apart in both directions.
    static Arrangement arrangeSubviews(const QList<QSizeF>& sizes, qreal availableWidth,
                                       qreal spacing = DefaultSpacing);
    // The size for a proposed width (none: UnspecifiedWidth): that width and the rows' height.
    static QSizeF sizeThatFits(const QList<QSizeF>& sizes, std::optional<qreal> proposedWidth,
                               qreal spacing = DefaultSpacing);

    explicit FlowLayout(QWidget* parent = nullptr);
    ~FlowLayout() override;

    void setItemSpacing(qreal spacing);
    qreal itemSpacing() const { return m_spacing; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Qt asks for a preferred size without a width: that is the size of one row
    // holding every child, so the layout never asks for a needlessly tall window.
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QSizeF> itemSizes() const;

    QList<QLayoutItem*> m_items;
    qreal m_spacing = DefaultSpacing;
};

} // namespace muralis
