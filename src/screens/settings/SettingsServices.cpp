/*
 * Copies each service reference out of PageServices into the flat SettingsServices struct that the
 * settings page and its rows are built from.
 */
#include "screens/settings/SettingsServices.h"

#include "app/PageServices.h"

namespace muralis {

SettingsServices SettingsServices::from(const PageServices& app)
{
    // Designated initialisers must follow the order in which the members are declared.
    return SettingsServices{.settings = app.settings(),
                            .scheduler = app.scheduler(),
                            .clipboard = app.clipboard(),
                            .urlOpener = app.urlOpener(),
                            .catalogue = app.catalogue(),
                            .desktopIcons = app.desktopIcons(),
                            .cacheFolder = app.cacheFolder(),
                            .library = app.library(),
                            .downloads = app.downloads(),
                            .notices = app.notices()};
}

} // namespace muralis
