/*
 * Builds the sidebar as a scroll area holding a column with the logo header and one MenuItemRow
 * per menu item, under a content widget that paints the visible rows' shadows. Row clicks are
 * passed on as menuItemClicked with the row's item, and setSelectedMenuItem then marks only the
 * matching row. On each resize the vertical scroll bar turns on only while the column's minimum
 * height exceeds the scroll area's height.
 */
#include "app/SidebarView.h"

#include "app/LogoHeaderView.h"
#include "app/MenuItemRow.h"
#include "kit/ScrollViewStyling.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace muralis {

namespace {

// The scroll area's content: it draws the rows' shadows beneath them, over its whole
// height, so that the glow of the last row reaches past the column of rows.
class ShadowedContent final : public QWidget {
public:
    ShadowedContent()
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setProperty(MenuItemRow::ShadowPainterProperty, true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // findChildren searches every level below, so rows inside the `rows` container are found;
        // hidden or parentless rows are skipped.
        for (MenuItemRow* row : findChildren<MenuItemRow*>()) {
            if (!row->isVisible() || !row->parentWidget())
                continue;
            painter.save();
            // paintShadow draws in the row's parent's coordinates.
            painter.translate(row->parentWidget()->mapTo(this, QPoint(0, 0)));
            row->paintShadow(painter);
            painter.restore();
        }
    }
};

} // namespace

SidebarView::SidebarView(MenuItem selected, QWidget* parent) : QWidget(parent), m_selected(selected)
{
    setAttribute(Qt::WA_TranslucentBackground);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sidebarScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setAttribute(Qt::WA_TranslucentBackground);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    outer->addWidget(scroll);
    m_scroll = scroll;

    auto* content = new ShadowedContent;
    auto* column = new QVBoxLayout(content);
    // The header keeps ShadowRoom of its own above its card, so it is taken off the margin to
    // leave TopPadding (20) of visible space.
    column->setContentsMargins(0, TopPadding - LogoHeaderView::ShadowRoom, 0, 0);
    column->setSpacing(0);
    column->addWidget(new LogoHeaderView(content));
    // Both the header's shadow room and the first row's MarginY already add space, so both come
    // off to leave a visible gap of Spacing (24).
    column->addSpacing(Spacing - LogoHeaderView::ShadowRoom - MenuItemRow::MarginY);

    auto* rows = new QWidget(content);
    rows->setAttribute(Qt::WA_TranslucentBackground);
    auto* rowLayout = new QVBoxLayout(rows);
    // Each row has MarginX on its sides, so the rows' edges end up RowPaddingX (16) from the
    // sidebar's edges.
    rowLayout->setContentsMargins(RowPaddingX - MenuItemRow::MarginX, 0, RowPaddingX - MenuItemRow::MarginX, 0);
    // Neighbouring rows each add MarginY, one below and one above, so twice that comes off to
    // leave a visible RowSpacing (12).
    rowLayout->setSpacing(RowSpacing - 2 * MenuItemRow::MarginY);
    for (MenuItem item : MenuItems::allCases()) {
        auto* row = new MenuItemRow(item, item == selected, rows);
        row->setObjectName(QStringLiteral("row_") + MenuItems::rawValue(item));
        connect(row, &QAbstractButton::clicked, this, [this, item] { emit menuItemClicked(item); });
        rowLayout->addWidget(row);
        m_rows.append(row);
    }
    column->addWidget(rows);
    // Room for the last row's glow, however short the window.
    column->addSpacing(std::max(BottomSpace, MenuItemRow::ShadowReach));
    // When the sidebar is taller than the column, the stretch keeps the rows at the top.
    column->addStretch(1);
    setClearContent(scroll, content);
}

void SidebarView::setSelectedMenuItem(MenuItem item)
{
    m_selected = item;
    for (MenuItemRow* row : std::as_const(m_rows))
        row->setSelected(row->item() == item);
}

void SidebarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    showScrollBarWhenNeeded();
}

void SidebarView::showScrollBarWhenNeeded()
{
    const QWidget* content = m_scroll->widget();
    const bool needed = content && content->minimumSizeHint().height() > m_scroll->height();
    // Returns when the policy already matches, so a resize that changes nothing does not restyle
    // the scroll area.
    if (needed == (m_scroll->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff))
        return;
    m_scroll->setVerticalScrollBarPolicy(needed ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    if (needed)
        styleScrollView(m_scroll);
}

MenuItemRow* SidebarView::row(MenuItem item) const
{
    // Linear search over the rows; nullptr when no row has `item`.
    for (MenuItemRow* row : m_rows) {
        if (row->item() == item)
            return row;
    }
    return nullptr;
}

} // namespace muralis
