#pragma once

#include "catalog/LocalWallpaperFilter.h"
#include "screens/library/LibraryPageState.h"

namespace muralis {

// What the local wallpapers page was showing: its type filter and its place in the grid.
struct LocalWallpapersPageState : LibraryPageState {
    LocalWallpaperFilter filter = LocalWallpaperFilter::all;
};

} // namespace muralis
