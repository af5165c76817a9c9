#include "screens/settings/SettingsServices.h"

#include "app/AppServices.h"

namespace muralis {

SettingsServices SettingsServices::from(AppServices& app)
{
    return SettingsServices{.settings = app.settings(),
                            .scheduler = app.scheduler(),
                            .clipboard = app.clipboard(),
                            .urlOpener = app.urlOpener(),
                            .catalogue = app.catalogue(),
                            .desktopIcons = app.desktopIcons(),
                            .cache = app.cache(),
                            .library = app.library(),
                            .downloads = app.downloads(),
                            .notices = app.notices()};
}

} // namespace muralis
