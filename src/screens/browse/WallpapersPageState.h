#pragma once

#include "catalog/WallpaperCategory.h"
#include "catalog/WallpaperOrientation.h"
#include "catalog/WallpaperType.h"

#include <QString>

namespace muralis {

// What the online page was showing: its search text, its three filters, the page
// of results and how far the grid was scrolled. The page is built anew on every
// visit, in every new language and when the window comes back from the tray; it
// takes these up again from here, which lives as long as the program.
struct WallpapersPageState {
    QString searchText;
    WallpaperCategory category = WallpaperCategory::all;
    WallpaperOrientation orientation = WallpaperOrientation::allOrientations;
    WallpaperType type = WallpaperType::allTypes;
    qint64 page = 1;
    int scrollValue = 0;
};

} // namespace muralis
