// The program's instance of the wallpaper engine's request service.
#include "engine/WallpaperManager.h"

#include "core/SharedInstance.h"

namespace muralis {

WallpaperManager& WallpaperManager::shared()
{
    return SharedInstance<WallpaperManager>::get("WallpaperManager");
}

} // namespace muralis
