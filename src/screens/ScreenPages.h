#pragma once

#include "app/DetailView.h"
#include "screens/browse/WallpapersView.h"

namespace muralis {

// How the main window builds each page. Every page registers its view here;
// a page without an entry shows an empty panel.
inline void registerScreenPages()
{
    DetailView::setPageFactory(MenuItem::wallpapers, [](QWidget* parent) { return new WallpapersView(parent); });
}

} // namespace muralis
