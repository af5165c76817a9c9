#pragma once

#include "engine/VideoWallpaperBackend.h"

#include <QHash>

namespace muralis {

class DesktopWindow;
class WaylandConnection;
class WallpaperPipeline;

// Players on GStreamer pipelines that draw into the desktop's wallpaper surfaces:
// X11 desktop windows, or layer-shell surfaces on a Wayland compositor. Players of
// the same file share one pipeline, so the video is decoded once for all the
// screens that show it. Made with neither, it has no way to show a video and says
// so.
class GStreamerVideoWallpaperBackend final : public VideoWallpaperBackend {
public:
    // Draws into X11 desktop windows.
    explicit GStreamerVideoWallpaperBackend(DesktopWindow& desktopWindow);
    // Draws into layer-shell surfaces of the program's own Wayland connection.
    explicit GStreamerVideoWallpaperBackend(WaylandConnection& connection);
    // Shows no video: this desktop offers no way to.
    GStreamerVideoWallpaperBackend();

    QString unavailableReason() const override;
    std::shared_ptr<WallpaperPlayer> createPlayer(const QString& filePath) override;
    std::unique_ptr<WallpaperWindow> createWindow(const Displays::Screen& screen, WallpaperPlayer& player,
                                                  WallpaperWindow::Level level) override;

private:
    DesktopWindow* m_desktopWindow = nullptr;
    WaylandConnection* m_wayland = nullptr;
    QHash<QString, std::weak_ptr<WallpaperPipeline>> m_pipelines;
};

} // namespace muralis
