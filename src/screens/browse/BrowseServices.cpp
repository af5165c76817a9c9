#include "screens/browse/BrowseServices.h"

#include "app/AppServices.h"
#include "catalog/UrlPolicy.h"
#include "platform/UrlOpener.h"

namespace muralis {

BrowseServices BrowseServices::from(AppServices& app)
{
    return BrowseServices{app.catalogue(),  app.cache(),     app.library(),     app.downloads(),
                          app.updates(),    app.displays(),  app.notices(),     app.scheduler(),
                          app.wallpapers(), app.urlOpener(), app.localization()};
}

void BrowseServices::openUrl(const QUrl& url) const
{
    if (UrlPolicy::isOpenableInBrowser(url))
        urlOpener.open(url);
}

} // namespace muralis
