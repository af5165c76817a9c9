#pragma once

#include "engine/WallpaperManager.h"

namespace muralis {

class GlobalNotificationManager;

// Tells the user how a wallpaper request ended: "wallpaper_set_success" once it is
// set, "wallpaper_downloading_please_wait" while it waits for the item's download,
// the engine's message (else "wallpaper_set_failed") as an error notice on failure,
// and nothing for a request that a newer one replaced. Every page that sets a
// wallpaper reports through this one function.
void reportWallpaperResult(GlobalNotificationManager& notices, const WallpaperManager::Result& result);

} // namespace muralis
