/*
 * Lays out items in wrapping rows. The static arrangeSubviews does all the placing from a plain
 * list of sizes, and heightForWidth, sizeHint and setGeometry each feed it the size hints of the
 * non-empty items. setGeometry walks the items in the same order and skips the same empty ones, so
 * the n-th frame belongs to the n-th shown item. It then mirrors each frame for right-to-left.
 */
#include "kit/FlowLayout.h"

#include <QGuiApplication>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace muralis {

FlowLayout::Arrangement FlowLayout::arrangeSubviews(const QList<QSizeF>& sizes, qreal availableWidth, qreal spacing)
{
    Arrangement arrangement;
    arrangement.frames.reserve(sizes.size());
    qreal x = 0;
    qreal y = 0;
    qreal rowHeight = 0;
    for (const QSizeF& size : sizes) {
        // The x > 0 test keeps the first item on its row even when it overflows. With width 100,
        // spacing 10 and widths 60 and 50, the first ends with x at 70; 70 + 50 > 100, so the
        // second starts a row at y = 60's height + 10.
        if (x > 0 && x + size.width() > availableWidth) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        arrangement.frames.append(QRectF(QPointF(x, y), size));
        rowHeight = std::max(rowHeight, size.height());
        // Spacing follows every item, but the wrap test adds only the next item's width, so a row
        // may end flush with the edge.
        x += size.width() + spacing;
    }
    // The width reported is the one given, even when an item overflows it, or infinity as sizeHint
    // passes.
    arrangement.size = QSizeF(availableWidth, y + rowHeight);
    return arrangement;
}

QSizeF FlowLayout::sizeThatFits(const QList<QSizeF>& sizes, std::optional<qreal> proposedWidth, qreal spacing)
{
    // With no width given, UnspecifiedWidth (10) is used, so nearly every item ends up on its own
    // row.
    return arrangeSubviews(sizes, proposedWidth.value_or(UnspecifiedWidth), spacing).size;
}

FlowLayout::FlowLayout(QWidget* parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items and deletes them; the widgets they hold stay with their parent.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::setItemSpacing(qreal spacing)
{
    m_spacing = spacing;
    // Invalidating makes the parent ask for sizes again, so the new spacing shows at the next
    // layout pass.
    invalidate();
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

QList<QSizeF> FlowLayout::itemSizes() const
{
    QList<QSizeF> sizes;
    sizes.reserve(m_items.size());
    for (QLayoutItem* item : m_items) {
        // Hidden widgets take no place, as in any Qt layout.
        if (!item->isEmpty())
            sizes.append(QSizeF(item->sizeHint()));
    }
    return sizes;
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    // With margins wider than the width, the inner width is negative and each item gets its own
    // row.
    const qreal inner = width - margins.left() - margins.right();
    return int(std::ceil(arrangeSubviews(itemSizes(), inner, m_spacing).size.height())) + margins.top()
        + margins.bottom();
}

QSize FlowLayout::sizeHint() const
{
    const QList<QSizeF> sizes = itemSizes();
    // With an infinite width everything sits in one row; the width comes from the farthest right
    // edge because the arrangement's own width would be infinite.
    const Arrangement row = arrangeSubviews(sizes, std::numeric_limits<qreal>::infinity(), m_spacing);
    qreal width = 0;
    for (const QRectF& frame : row.frames)
        width = std::max(width, frame.right());
    const QMargins margins = contentsMargins();
    return QSize(int(std::ceil(width)) + margins.left() + margins.right(),
                 int(std::ceil(row.size.height())) + margins.top() + margins.bottom());
}

QSize FlowLayout::minimumSize() const
{
    const QMargins margins = contentsMargins();
    // Only the margins, so the layout may be squeezed to any width and lets wide items overflow.
    return QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const Arrangement arrangement = arrangeSubviews(itemSizes(), inner.width(), m_spacing);
    // In a right-to-left layout each row starts at the right edge.
    const Qt::LayoutDirection direction
        = parentWidget() ? parentWidget()->layoutDirection() : QGuiApplication::layoutDirection();
    int placed = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // `placed` counts only shown items, matching the frames that itemSizes() produced for
        // them.
        const QRectF& frame = arrangement.frames.at(placed++);
        const QRect place(QPoint(inner.x() + qRound(frame.x()), inner.y() + qRound(frame.y())), frame.size().toSize());
        // visualRect mirrors the place within the inner rectangle for right-to-left, so each row
        // starts at the right.
        item->setGeometry(QStyle::visualRect(direction, inner, place));
    }
}

} // namespace muralis
