#include "screens/library/LibraryServices.h"

#include "app/AppServices.h"

namespace muralis {

LibraryServices LibraryServices::from(AppServices& app)
{
    return LibraryServices{app.library(),      app.downloads(), app.cache(),      app.wallpapers(), app.notices(),
                           app.localization(), app.scheduler(), app.mediaProbe(), app.cloudFiles(), app.trash()};
}

} // namespace muralis
