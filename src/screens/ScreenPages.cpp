#include "screens/ScreenPages.h"

#include "app/PageContext.h"
#include "app/PageRegistry.h"
#include "app/PageServices.h"
#include "screens/browse/WallpapersView.h"
#include "screens/library/DownloadsView.h"
#include "screens/library/FavoritesView.h"
#include "screens/library/LocalWallpapersView.h"
#include "screens/settings/AboutView.h"
#include "screens/settings/DonateView.h"
#include "screens/settings/SettingsView.h"
#include "screens/settings/StatusBarDonateView.h"

#include <memory>

namespace muralis {

void registerScreenPages(PageRegistry& registry)
{
    // The online page is built anew on every visit and in every language; what it
    // showed lives on here, with the registry, for the program's life.
    registry.add(MenuItem::wallpapers,
                 [state = std::make_shared<WallpapersPageState>()](PageContext& context, QWidget* parent) {
                     return new WallpapersView(context, state, parent);
                 });
    registry.add(MenuItem::settings, [](PageContext& c, QWidget* p) {
        return new SettingsView(SettingsServices::from(c.services()), c, p);
    });
    registry.add(MenuItem::downloads, [](PageContext& c, QWidget* p) { return new DownloadsView(c, p); });
    registry.add(MenuItem::local,
                 [](PageContext& context, QWidget* parent) { return new LocalWallpapersView(context, parent); });
    registry.add(MenuItem::favorites, [](PageContext& c, QWidget* p) { return new FavoritesView(c, p); });
    registry.add(MenuItem::about, [](PageContext& context, QWidget* parent) { return new AboutView(context, parent); });
    registry.add(MenuItem::donate,
                 [](PageContext& context, QWidget* parent) { return new DonateView(context, parent); });
    registry.setDonationWindowContent([](PageContext&, QWidget* parent) { return new StatusBarDonateView(parent); });
}

} // namespace muralis
