#pragma once

#include "app/MenuItem.h"

#include <QWidget>

namespace muralis {

class PageContext;
class PageRegistry;

// The page area of the main window: builds the view of one page from the window's
// page registry, handing it the window's page context. A page without an entry
// shows an empty panel. A DetailView is made anew for every page switch, so a page
// always starts from its initial state.
class DetailView final : public QWidget {
    Q_OBJECT
public:
    DetailView(MenuItem selectedMenuItem, const PageRegistry& pages, PageContext& context, QWidget* parent = nullptr);

    MenuItem selectedMenuItem() const { return m_item; }
    QWidget* page() const { return m_page; }

private:
    MenuItem m_item;
    QWidget* m_page = nullptr;
};

} // namespace muralis
