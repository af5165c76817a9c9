/*
 * Hands ContentView three factories, one per notice card and one for the language menu, each
 * building its widget under the parent it is given.
 */
#include "app/NoticeLayers.h"

#include "app/ContentView.h"
#include "app/components/CircularProgressView.h"
#include "app/components/CompactLanguageSwitcher.h"
#include "app/components/DesktopCenterNotification.h"
#include "app/components/GlobalFloatingNotification.h"

namespace muralis {

void installNoticeLayers()
{
    // Each widget is made with `parent` as its Qt parent, so that parent deletes it.
    ContentView::setNoticeLayerFactories(
        [](QWidget* parent) -> QWidget* { return new GlobalFloatingNotification(parent); },
        [](QWidget* parent) -> QWidget* { return new DesktopCenterNotification(parent); });
    ContentView::setLanguageMenuFactory([](QWidget* parent) -> QWidget* { return new CompactLanguageSwitcher(parent); });
}

} // namespace muralis
