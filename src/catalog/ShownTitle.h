#pragma once

#include <QString>

namespace muralis {

// The title the interface shows for a catalogue item or a library record, in the
// interface language: a video is named after its author ("Video by <name>"), a
// photo by its own title, and a photo without one by the word for a wallpaper.
// The stored `alt` stays as the catalogue built it; only the shown text changes.
QString shownTitle(bool isVideo, const QString& alt, const QString& photographer);

template<typename Item>
QString shownTitle(const Item& item)
{
    return shownTitle(item.isVideo, item.alt, item.photographer);
}

} // namespace muralis
