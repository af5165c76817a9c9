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
    // The pages are built anew on every visit and in every language; what the online
    // page showed lives on here, with the registry, for the program's life.
    registry.add(MenuItem::wallpapers,
                 [state = std::make_shared<WallpapersPageState>()](PageContext& context, QWidget* parent) {
                     return new WallpapersView(context, state, parent);
                 });
    registry.add(MenuItem::settings, [](PageContext& c, QWidget* p) {
        return new SettingsView(SettingsServices::from(c.services()), c, p);
    });
    // So are the library pages': their filters and their places in the grid.
    registry.add(MenuItem::downloads,
                 [state = std::make_shared<DownloadsPageState>()](PageContext& context, QWidget* parent) {
                     return new DownloadsView(context, state, parent);
                 });
    registry.add(MenuItem::local,
                 [state = std::make_shared<LocalWallpapersPageState>()](PageContext& context, QWidget* parent) {
                     return new LocalWallpapersView(context, state, parent);
                 });
    registry.add(MenuItem::favorites,
                 [state = std::make_shared<LibraryPageState>()](PageContext& context, QWidget* parent) {
                     return new FavoritesView(context, state, parent);
                 });
    registry.add(MenuItem::about, [](PageContext& context, QWidget* parent) { return new AboutView(context, parent); });
    registry.add(MenuItem::donate,
                 [](PageContext& context, QWidget* parent) { return new DonateView(context, parent); });
    registry.setDonationWindowContent([](PageContext&, QWidget* parent) { return new StatusBarDonateView(parent); });
}

} // namespace muralis
