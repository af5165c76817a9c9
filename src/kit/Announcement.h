#pragma once

#include <QString>

class QWidget;

namespace muralis {

// What a screen reader is told without the focus moving there: a page shown
// ("Page 2 of 3"), an item deleted, a notice. Each window has one announcer, an
// alert that takes no room and no input; announcing puts the text into it and
// shows it again, which a screen reader reads at once as an alert.
namespace Announcement {

// Tells `text` as an alert of the window `context` is in.
void announce(QWidget* context, const QString& text);

// The announcer of `window`, made on first use: the alert that carries the texts.
QWidget* announcer(QWidget* window);

} // namespace Announcement

} // namespace muralis
