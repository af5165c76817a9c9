#pragma once

#include <QString>

class QWidget;

namespace muralis {

// What a screen reader is told without the focus moving there: a page shown
// ("Page 2 of 3"), an item deleted, a notice. Each text is shown on an alert of
// its own that takes no room and no input, which a screen reader reads at once.
namespace Announcement {

// Tells `text` as an alert of the window `context` is in.
void announce(QWidget* context, const QString& text);

// Tells `text` in the window the person is in: the active one, else the one of the
// program's windows shown last; nothing while no window of the program shows (the
// program is in the tray). For an outcome that belongs to no window of its own (a
// download ended, a check answered).
void announceWhereThePersonIs(const QString& text);

// The window the person is in, as announceWhereThePersonIs() finds it; null when none shows.
QWidget* windowOfThePerson();

} // namespace Announcement

} // namespace muralis
