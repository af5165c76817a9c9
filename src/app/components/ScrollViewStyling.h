#pragma once

class QAbstractScrollArea;
class QWidget;

namespace muralis {

// Gives every scrolling panel of the active window the same scroller look: a
// slim rounded vertical scroll bar on a clear track that never hides, and no
// horizontal one. Panels whose vertical bar is off on purpose are left alone. Pages run it once, shortly after they come on screen. Without
// an active window it does nothing.
void styleKeyWindowScrollViews();

// The same look for one scroll area.
void styleScrollView(QAbstractScrollArea* area);

// The walk behind it: styles every scroll area below `view` (never `view`
// itself) and does not enter a styled scroll area.
void styleScrollViewsRecursively(QWidget* view);

} // namespace muralis
