/*
 * Builds a PageServices by keeping the address of each service AppServices returns, so every copy
 * points at the same services; only the display choice callback is stored by value.
 */
#include "app/PageServices.h"

#include "app/AppServices.h"

namespace muralis {

// Each AppServices accessor is called once here and never again, so those services must stay put
// for as long as any PageServices lives.
PageServices::PageServices(AppServices& app, DisplaySelection displaySelection)
    : m_config(&app.config())
    , m_scheduler(&app.scheduler())
    , m_settings(&app.settings())
    , m_localization(&app.localization())
    , m_notices(&app.notices())
    , m_catalogue(&app.catalogue())
    , m_library(&app.library())
    , m_downloads(&app.downloads())
    , m_cacheFolder(&app.cacheFolder())
    , m_thumbnails(&app.thumbnails())
    , m_previewVideos(&app.previewVideos())
    , m_updates(&app.updates())
    , m_displays(&app.displays())
    , m_wallpapers(&app.wallpapers())
    , m_desktopIcons(&app.desktopIcons())
    , m_urlOpener(&app.urlOpener())
    , m_filePanels(&app.filePanels())
    , m_clipboard(&app.clipboard())
    , m_trash(&app.trash())
    , m_mediaProbe(&app.mediaProbe())
    , m_displaySelection(std::move(displaySelection))
{}

} // namespace muralis
