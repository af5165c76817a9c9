/*
 * Gathers references to the services the library cards use from a PageServices. The popover getter
 * captures a copy of app, so the popover is fetched from it on every call rather than once here.
 */
#include "screens/library/LibraryServices.h"

#include "app/PageServices.h"

namespace muralis {

LibraryServices LibraryServices::from(const PageServices& app)
{
    return LibraryServices{app.library(),
                           app.downloads(),
                           app.thumbnails(),
                           app.wallpapers(),
                           app.notices(),
                           app.localization(),
                           app.scheduler(),
                           app.mediaProbe(),
                           app.trash(),
                           app.displays(),
                           [app]() -> DisplaySelectionPopover& { return app.displaySelection(); }};
}

} // namespace muralis
