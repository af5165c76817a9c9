#include "screens/ScreenPages.h"

#include "app/PageRegistry.h"
#include "screens/browse/WallpapersView.h"
#include "screens/settings/SettingsView.h"

namespace muralis {

void registerScreenPages(PageRegistry& registry)
{
    registry.add(MenuItem::wallpapers, [](PageContext& context, QWidget* parent) { return new WallpapersView(context, parent); });
    registry.add(MenuItem::settings, [](PageContext& c, QWidget* p) { return new SettingsView(c, p); });
}

} // namespace muralis
