#pragma once

namespace muralis {

// What a library page was showing that a page built anew takes up again: how far
// its grid was scrolled. The page is built anew on every visit, in every new
// language and when the window comes back from the tray; this lives as long as
// the program. The pages with filters keep theirs beside it.
struct LibraryPageState {
    int scrollValue = 0;
};

} // namespace muralis
