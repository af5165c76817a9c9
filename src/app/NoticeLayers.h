#pragma once

namespace muralis {

// Puts the notice cards (floating card, centred setting-wallpaper card) and the
// language switcher into every main window content made from now on.
void installNoticeLayers();

} // namespace muralis
