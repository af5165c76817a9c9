#pragma once

#include "app/MenuItem.h"
#include "app/PageRoutes.h"
#include "app/PageServices.h"

#include <memory>

class QWidget;

namespace muralis {

// What a page of the main window is given: the services pages use, and the ways it
// reaches the window around it. Tests give pages their own context.
class PageContext {
public:
    virtual ~PageContext() = default;

    virtual const PageServices& services() = 0;
    // Switches the main window to another page.
    virtual void showPage(MenuItem item) = 0;
    // Shows `sheet` as a window-modal dialog over the main window; the sheet is
    // deleted when it closes.
    virtual void presentSheet(QWidget* sheet) = 0;
    // The window the page lives in (the parent for sheets and overlays).
    virtual QWidget* window() = 0;
    // The requests between the pages of this context (a copy of the context shares them).
    PageRoutes& routes() const { return *m_routes; }

private:
    std::shared_ptr<PageRoutes> m_routes = std::make_shared<PageRoutes>();
};

} // namespace muralis
