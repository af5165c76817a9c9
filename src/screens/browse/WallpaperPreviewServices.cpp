/*
 * Builds the preview sheet's service bundle from the page services, binding each reference to the
 * object its matching PageServices accessor returns.
 */
#include "screens/browse/WallpaperPreviewServices.h"

#include "app/PageServices.h"

namespace muralis {

WallpaperPreviewServices WallpaperPreviewServices::from(const PageServices& app)
{
    // The display choice is wrapped in a lambda holding a copy of app, so the popover is fetched
    // only when called, not when the bundle is built.
    return WallpaperPreviewServices{app.thumbnails(),
                                    app.previewVideos(),
                                    app.library(),
                                    app.downloads(),
                                    app.updates(),
                                    app.displays(),
                                    app.notices(),
                                    app.scheduler(),
                                    app.wallpapers(),
                                    app.urlOpener(),
                                    [app]() -> DisplaySelectionPopover& { return app.displaySelection(); }};
}

} // namespace muralis
