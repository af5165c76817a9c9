#pragma once

#include "app/MenuItem.h"

#include <QWidget>

#include <functional>

namespace muralis {

// The page area of the main window: builds the view of one page. Each page
// registers how its view is made; a page without one shows an empty panel.
// A DetailView is made anew for every page switch, so a page always starts from
// its initial state.
class DetailView final : public QWidget {
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget*(QWidget* parent)>;

    static void setPageFactory(MenuItem item, PageFactory factory);

    explicit DetailView(MenuItem selectedMenuItem, QWidget* parent = nullptr);

    MenuItem selectedMenuItem() const { return m_item; }
    QWidget* page() const { return m_page; }

private:
    MenuItem m_item;
    QWidget* m_page = nullptr;
};

} // namespace muralis
