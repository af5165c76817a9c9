#pragma once

#include "app/MenuItem.h"

#include <QWidget>

class QScrollArea;

namespace muralis {

class MenuItemRow;

// The main window's sidebar: the header card and one row per page. A click on a
// row asks for its page; the owner of the selection answers with
// setSelectedMenuItem. It scrolls without a scroll bar, except where the window is
// too short for every row (a small screen): then the bar shows that more lies below.
class SidebarView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int TopPadding = 20;
    static constexpr int Spacing = 24;
    static constexpr int RowSpacing = 12;
    static constexpr int RowPaddingX = 16;
    static constexpr int BottomSpace = 20;

    explicit SidebarView(MenuItem selected, QWidget* parent = nullptr);

    MenuItem selectedMenuItem() const { return m_selected; }
    void setSelectedMenuItem(MenuItem item);

    QList<MenuItemRow*> rows() const { return m_rows; }
    MenuItemRow* row(MenuItem item) const;

signals:
    // A row was clicked (also when its page is already selected).
    void menuItemClicked(MenuItem item);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showScrollBarWhenNeeded();

    QScrollArea* m_scroll = nullptr;
    MenuItem m_selected;
    QList<MenuItemRow*> m_rows;
};

} // namespace muralis
