#include "app/SidebarView.h"

#include "app/LogoHeaderView.h"
#include "app/MenuItemRow.h"
#include "kit/ScrollViewStyling.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace muralis {

namespace {

// The column of rows; it draws the rows' shadows beneath them.
class RowColumn final : public QWidget {
public:
    explicit RowColumn(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        for (QObject* child : children()) {
            if (auto* row = qobject_cast<MenuItemRow*>(child); row && row->isVisible())
                row->paintShadow(painter);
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

    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, TopPadding - LogoHeaderView::ShadowRoom, 0, 0);
    column->setSpacing(0);
    column->addWidget(new LogoHeaderView(content));
    column->addSpacing(Spacing - LogoHeaderView::ShadowRoom - MenuItemRow::MarginY);

    auto* rows = new RowColumn(content);
    auto* rowLayout = new QVBoxLayout(rows);
    rowLayout->setContentsMargins(RowPaddingX - MenuItemRow::MarginX, 0, RowPaddingX - MenuItemRow::MarginX, 0);
    rowLayout->setSpacing(RowSpacing - 2 * MenuItemRow::MarginY);
    for (MenuItem item : MenuItems::allCases()) {
        auto* row = new MenuItemRow(item, item == selected, rows);
        row->setObjectName(QStringLiteral("row_") + MenuItems::rawValue(item));
        connect(row, &QAbstractButton::clicked, this, [this, item] { emit menuItemClicked(item); });
        rowLayout->addWidget(row);
        m_rows.append(row);
    }
    column->addWidget(rows);
    column->addSpacing(BottomSpace);
    column->addStretch(1);
    setClearContent(scroll, content);
}

void SidebarView::setSelectedMenuItem(MenuItem item)
{
    m_selected = item;
    for (MenuItemRow* row : std::as_const(m_rows))
        row->setSelected(row->item() == item);
}

MenuItemRow* SidebarView::row(MenuItem item) const
{
    for (MenuItemRow* row : m_rows) {
        if (row->item() == item)
            return row;
    }
    return nullptr;
}

} // namespace muralis
