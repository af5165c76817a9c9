#pragma once

#include <QAccessible>

class QWidget;

namespace muralis {

// What a screen reader takes a plain widget for, where a painted part of the
// interface is more than a group: a notice card is an alert, a confirmation over
// the page a dialog.
namespace AccessibleRole {

void set(QWidget* widget, QAccessible::Role role);

} // namespace AccessibleRole

} // namespace muralis
