#include "screens/ScreenPages.h"

#include "app/PageRegistry.h"
#include "screens/browse/WallpapersView.h"
#include "screens/settings/AboutView.h"
#include "screens/settings/DonateView.h"

namespace muralis {

void registerScreenPages(PageRegistry& registry)
{
    registry.add(MenuItem::wallpapers, [](PageContext& context, QWidget* parent) { return new WallpapersView(context, parent); });
    registry.add(MenuItem::about, [](PageContext& context, QWidget* parent) { return new AboutView(context, parent); });
    registry.add(MenuItem::donate, [](PageContext& context, QWidget* parent) { return new DonateView(context, parent); });
}

} // namespace muralis
