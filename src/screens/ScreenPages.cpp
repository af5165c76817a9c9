#include "screens/ScreenPages.h"

#include "app/PageRegistry.h"
#include "screens/browse/WallpapersView.h"
#include "screens/library/LocalWallpapersView.h"

namespace muralis {

void registerScreenPages(PageRegistry& registry)
{
    registry.add(MenuItem::wallpapers, [](PageContext& context, QWidget* parent) { return new WallpapersView(context, parent); });
    registry.add(MenuItem::local, [](PageContext& context, QWidget* parent) { return new LocalWallpapersView(context, parent); });
}

} // namespace muralis
