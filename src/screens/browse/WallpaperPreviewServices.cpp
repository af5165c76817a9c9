#include "screens/browse/WallpaperPreviewServices.h"

#include "app/AppServices.h"

namespace muralis {

WallpaperPreviewServices WallpaperPreviewServices::from(AppServices& app)
{
    AppServices* services = &app;
    return WallpaperPreviewServices{
        app.cache(),     app.library(),
        app.downloads(), app.updates(),
        app.displays(),  app.notices(),
        app.scheduler(), app.wallpapers(),
        app.urlOpener(), [services]() -> DisplaySelectionPopover& { return services->displaySelection(); }};
}

} // namespace muralis
