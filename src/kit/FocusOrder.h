#pragma once

#include <QList>

class QWidget;

namespace muralis {

// Tab and Shift+Tab in reading order. Qt's own focus chain follows the order in
// which widgets were made, and ours are made late and in pieces (pages built
// anew, cards arriving with results, page buttons remade on every page). Here the
// order is the structure's: the widgets of a layout in the layout's order (which
// a right-to-left layout mirrors on screen), then the other children as they
// stand; a widget comes before what lies inside it. A window's root hands its
// focusNextPrevChild() to this.
namespace FocusOrder {

// The controls of `root` that Tab visits, in order: shown, enabled, taking the
// focus by Tab, and not standing in for another (a focus proxy's owner).
QList<QWidget*> tabStops(QWidget* root);

// Moves the focus from the focused widget to the next (or previous) tab stop of
// `root`, going round at the ends, and scrolls it into view. False when `root`
// has no tab stop.
bool focusNextPrevChild(QWidget* root, bool next);

// Puts the focus near `gone` (a control, or a part of the window, that is hidden or
// empty now): on the first stop of Tab in the nearest shown part of the window
// around it, outside it. False when the window has no stop.
bool focusNear(QWidget* gone);

// When `sheet` (a window over another) hides, the keyboard goes back to the control
// that had it when this was called, in its window (or near it, when it is gone
// from view meanwhile).
void returnFocusWhenHidden(QWidget* sheet);

// A part of the window that keeps the focus inside it while it shows (an overlay
// with a dimmed backdrop): Tab goes round its own controls only.
void setFocusScope(QWidget* scope, bool isScope = true);

} // namespace FocusOrder

} // namespace muralis
