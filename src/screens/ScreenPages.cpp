#include "screens/ScreenPages.h"

#include "app/AppServices.h"
#include "app/PageContext.h"
#include "app/PageRegistry.h"
#include "screens/browse/WallpapersView.h"
#include "screens/settings/AboutView.h"
#include "screens/settings/DonateView.h"
#include "screens/settings/SettingsView.h"
#include "screens/settings/StatusBarDonateView.h"

namespace muralis {

void registerScreenPages(PageRegistry& registry)
{
    registry.add(MenuItem::wallpapers, [](PageContext& context, QWidget* parent) { return new WallpapersView(context, parent); });
    registry.add(MenuItem::settings, [](PageContext& c, QWidget* p) { return new SettingsView(c, p); });
    registry.add(MenuItem::about, [](PageContext& context, QWidget* parent) { return new AboutView(context, parent); });
    registry.add(MenuItem::donate, [](PageContext& context, QWidget* parent) { return new DonateView(context, parent); });
    registry.setDonationWindowContent([](PageContext& context, QWidget* parent) {
        return new StatusBarDonateView(context.services().localization(), parent);
    });
}

} // namespace muralis
