#pragma once

#include "screens/library/DownloadFilter.h"
#include "screens/library/LibraryPageState.h"

namespace muralis {

// What the downloads page was showing: its type filter and its place in the grid.
struct DownloadsPageState : LibraryPageState {
    DownloadFilter filter = DownloadFilter::all;
};

} // namespace muralis
