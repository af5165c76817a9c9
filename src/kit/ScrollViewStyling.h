#pragma once

class QAbstractScrollArea;
class QScrollArea;
class QString;
class QWidget;

namespace muralis {

// Gives every scrolling panel of the active window the same scroller look: a
// slim rounded vertical scroll bar on a clear track that never hides, and no
// horizontal one. Panels whose vertical bar is off on purpose are left alone. Pages run it once, shortly after they come on screen. Without
// an active window it does nothing.
void styleKeyWindowScrollViews();

// The same look for one scroll area.
void styleScrollView(QAbstractScrollArea* area);

// A frameless scroll area in that look, named `objectName`, that sizes the widget
// it is given to its width and lets what lies behind it show through, and whose
// content stays clear of the window's floating notice (ClearScrollArea). Give it
// its content with setClearContent().
QScrollArea* makeClearScrollArea(const QString& objectName, QWidget* parent);

// Makes `content` the widget of `area`, keeping it clear. QScrollArea::setWidget()
// turns the widget's background filling on, and a widget that fills its background
// counts as opaque: Qt would then never paint what lies beneath it (the panel, the
// gradient), which keeps whatever the window held there before.
void setClearContent(QScrollArea* area, QWidget* content);

// Names the area's scroll bars by what they scroll (a page's title), for a screen reader.
void nameScrollBars(QAbstractScrollArea* area, const QString& what);

// The walk behind it: styles every scroll area below `view` (never `view`
// itself) and does not enter a styled scroll area.
void styleScrollViewsRecursively(QWidget* view);

} // namespace muralis
