#pragma once

#include <QAccessible>
#include <QMargins>

#include <functional>

class QAbstractButton;
class QWidget;

namespace muralis {

// What a screen reader takes a plain widget for, where a painted part of the
// interface is more than a group: a notice card is a status bar, a confirmation
// over the page a dialog.
namespace AccessibleRole {

void set(QWidget* widget, QAccessible::Role role);
// The widget paints room around what it stands for (shadows, a ring): a screen
// reader or magnifier is told only the inner part's place. Call before set().
void setInset(QWidget* widget, const QMargins& inset);

// A button of ours as a screen reader should take it: `role` (a radio button for
// one of a group of which one is always chosen, a check box, a button), its
// checked state when it is checkable, and each action it offers (Press, Toggle)
// doing what a click does, so that the button's own reaction to the click runs.
void setButton(QAbstractButton* button, QAccessible::Role role);

// The button is the chosen one of a set it stands in (the page shown, the current
// page of results): a screen reader hears it selected. For a button of setButton().
void setSelected(QAbstractButton* button, bool selected);
// Whether setSelected() marked the widget the chosen one.
bool isSelected(const QWidget* widget);

// The button opens a menu: a screen reader hears that it has one and whether it is
// open, and its ShowMenu action runs `open` (a button of ours made with
// setButton()). Tell it the menu opened or closed with setMenuOpen().
void setMenu(QAbstractButton* button, std::function<void()> open);
// The button has no menu (any more).
void clearMenu(QAbstractButton* button);
void setMenuOpen(QAbstractButton* button, bool open);
// Whether setMenu() gave the button a menu: its keys open that instead of clicking.
bool hasMenu(const QAbstractButton* button);

} // namespace AccessibleRole

} // namespace muralis
