#pragma once

#include "engine/VideoWallpaperBackend.h"
#include "engine/VideoWallpaperWindow.h"

namespace muralis {

class DesktopWindow;

// Players on Qt Multimedia and desktop windows of the platform.
class QtVideoWallpaperBackend final : public VideoWallpaperBackend {
public:
    // The surface the wallpaper windows use: painting from a video sink costs about a
    // quarter of QVideoWidget's processor time here (see bench/video_wallpaper).
    static constexpr VideoWallpaperWindow::Surface defaultSurface = VideoWallpaperWindow::Surface::videoSink;

    explicit QtVideoWallpaperBackend(DesktopWindow& desktopWindow,
                                     VideoWallpaperWindow::Surface surface = defaultSurface);

    std::shared_ptr<WallpaperPlayer> createPlayer(const QString& filePath) override;
    std::unique_ptr<WallpaperWindow> createWindow(const Displays::Screen& screen, WallpaperPlayer& player,
                                                  WallpaperWindow::Level level) override;

private:
    DesktopWindow& m_desktopWindow;
    VideoWallpaperWindow::Surface m_surface;
};

} // namespace muralis
