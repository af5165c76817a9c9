/*
 * Gathers references to the online page's services from the program's services, and passes browser
 * openings through the address policy.
 */
#include "screens/browse/BrowseServices.h"

#include "app/PageServices.h"
#include "catalog/UrlPolicy.h"
#include "platform/UrlOpener.h"

namespace muralis {

BrowseServices BrowseServices::from(const PageServices& app)
{
    return BrowseServices{app.catalogue(), app.thumbnails(), app.previewVideos(), app.library(),
                          app.downloads(), app.updates(),    app.displays(),      app.notices(),
                          app.scheduler(), app.wallpapers(), app.urlOpener(),     app.localization()};
}

void BrowseServices::openUrl(const QUrl& url) const
{
    // Addresses the policy refuses are dropped without any notice.
    if (UrlPolicy::isOpenableInBrowser(url))
        urlOpener.open(url);
}

} // namespace muralis
