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

} // namespace Announcement

} // namespace muralis
