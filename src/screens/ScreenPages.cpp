#include "screens/ScreenPages.h"

#include "app/PageRegistry.h"
#include "screens/browse/WallpapersView.h"

namespace muralis {

void registerScreenPages(PageRegistry& registry)
{
    registry.add(MenuItem::wallpapers, [](PageContext& context, QWidget* parent) { return new WallpapersView(context, parent); });
}

} // namespace muralis
