/*
 * Makes an X desktop window over geometry, routes its expose events to the player, and attaches
 * the player's pipeline to it. When no window can be made or the attach fails, m_attached stays
 * false and errorString returns a localized text. close detaches the player before dropping the
 * window, and the destructor runs close.
 */
#include "engine/X11WallpaperWindow.h"

#include "base/LogCategories.h"
#include "core/LocalizationManager.h"
#include "engine/GStreamerWallpaperPlayer.h"
#include "platform/X11VideoDisplay.h"

#include <QDebug>

namespace muralis {

X11WallpaperWindow::X11WallpaperWindow(const Displays::Screen& screen, const QRect& geometry,
                                       GStreamerWallpaperPlayer& player, X11VideoDisplay& display)
    : m_player(&player)
    , m_geometry(geometry)
{
    m_window = display.createDesktopWindow(geometry);
    if (m_window) {
        // A weak pointer, so an expose arriving after the player is destroyed does nothing.
        QPointer<GStreamerWallpaperPlayer> weakPlayer(&player);
        // Another window moved away: the picture goes in again.
        m_window->onExposed([weakPlayer] {
            if (weakPlayer)
                weakPlayer->exposeWindow();
        });
        m_attached = player.attachWindow(*m_window);
    }
    if (!m_attached) {
        qCWarning(lcVideo).noquote() << "the video cannot be shown on" << screen.name << "at" << geometry.x()
                                     << geometry.y() << geometry.width() << geometry.height();
        m_error = L(QStringLiteral("video_wallpaper_display_failed"));
    }
}

X11WallpaperWindow::~X11WallpaperWindow()
{
    close();
}

quint32 X11WallpaperWindow::windowId() const
{
    return m_window ? m_window->id() : 0;
}

bool X11WallpaperWindow::coversDesktopIcons() const
{
    return m_attached && m_window && m_window->standsOverDesktopWindow();
}

void X11WallpaperWindow::close()
{
    // The pipeline stops showing pictures before the window goes away.
    if (m_player && m_attached)
        m_player->detachWindow();
    // A second close finds nothing attached and no window.
    m_attached = false;
    m_window.reset();
}

} // namespace muralis
