#pragma once

#include "engine/VideoWallpaperBackend.h"

#include <QHash>

namespace muralis {

class Scheduler;
class WaylandConnection;
class WallpaperPipeline;
class X11VideoDisplay;

// Players on GStreamer pipelines that show the video on the desktop's wallpaper
// surfaces: X11 desktop windows of the program's own X connection (XWayland too), or
// layer-shell surfaces on a Wayland compositor. Players of the same file share one
// pipeline, so the video is decoded once for all the screens that show it. Made with
// neither, it has no way to show a video and says why. The pipelines' delays and
// clock go through the scheduler it is given, which must outlive it.
class GStreamerVideoWallpaperBackend final : public VideoWallpaperBackend {
public:
    // Shows the video in desktop windows on `display`'s X server.
    GStreamerVideoWallpaperBackend(Scheduler& scheduler, X11VideoDisplay& display);
    // Shows the video on layer-shell surfaces of the program's own Wayland connection.
    GStreamerVideoWallpaperBackend(Scheduler& scheduler, WaylandConnection& connection);
    // Shows no video: this desktop offers no way to, for the reason the text of
    // `reasonKey` tells the user.
    explicit GStreamerVideoWallpaperBackend(Scheduler& scheduler,
                                            QString reasonKey = QStringLiteral("video_wallpaper_no_way"));

    QString unavailableReason() const override;
    std::shared_ptr<WallpaperPlayer> createPlayer(const QString& filePath) override;
    std::unique_ptr<WallpaperWindow> createWindow(const Displays::Screen& screen, WallpaperPlayer& player) override;

private:
    Scheduler& m_scheduler;
    X11VideoDisplay* m_x11 = nullptr;
    // Whether Qt's screens are in the X server's own coordinates (Qt runs on it).
    bool m_screensInX11Coordinates = false;
    WaylandConnection* m_wayland = nullptr;
    QString m_reasonKey;
    QHash<QString, std::weak_ptr<WallpaperPipeline>> m_pipelines;
};

} // namespace muralis
