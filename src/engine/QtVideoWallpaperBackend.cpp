/*
 * Provides the shared video wallpaper backend, which makes MediaWallpaperPlayer players and
 * VideoWallpaperWindow windows tied to the platform desktop window and one drawing surface.
 * Players are shared and freed with deleteLater. A window must be given a player made by
 * createPlayer, since it takes that player as a MediaWallpaperPlayer.
 */
#include "engine/QtVideoWallpaperBackend.h"

#include "engine/MediaWallpaperPlayer.h"
#include "platform/DesktopWindow.h"

namespace muralis {

VideoWallpaperBackend& VideoWallpaperBackend::shared()
{
    // Built on the first call and kept until the program exits, always with the default surface.
    static QtVideoWallpaperBackend backend(DesktopWindow::shared());
    return backend;
}

QtVideoWallpaperBackend::QtVideoWallpaperBackend(DesktopWindow& desktopWindow, VideoWallpaperWindow::Surface surface)
    : m_desktopWindow(desktopWindow), m_surface(surface)
{
}

std::shared_ptr<WallpaperPlayer> QtVideoWallpaperBackend::createPlayer(const QString& filePath)
{
    // Deleted in a later turn: a player may still be inside one of its own signals.
    return std::shared_ptr<WallpaperPlayer>(new MediaWallpaperPlayer(filePath),
                                            [](WallpaperPlayer* p) { p->deleteLater(); });
}

std::unique_ptr<WallpaperWindow> QtVideoWallpaperBackend::createWindow(const Displays::Screen& screen,
                                                                       WallpaperPlayer& player,
                                                                       WallpaperWindow::Level level)
{
    // The cast is not checked: the player must have come from createPlayer.
    auto& media = static_cast<MediaWallpaperPlayer&>(player);
    return std::make_unique<VideoWallpaperWindow>(screen, media, level, m_surface, m_desktopWindow);
}

} // namespace muralis
