#pragma once

#include "engine/VideoWallpaperBackend.h"

#include <QHash>

namespace muralis {

class DesktopWindow;
class WallpaperPipeline;

// Players on GStreamer pipelines that draw into desktop windows of the platform.
// Players of the same file share one pipeline, so the video is decoded once for
// all the screens that show it.
class GStreamerVideoWallpaperBackend final : public VideoWallpaperBackend {
public:
    explicit GStreamerVideoWallpaperBackend(DesktopWindow& desktopWindow);

    std::shared_ptr<WallpaperPlayer> createPlayer(const QString& filePath) override;
    std::unique_ptr<WallpaperWindow> createWindow(const Displays::Screen& screen, WallpaperPlayer& player,
                                                  WallpaperWindow::Level level) override;

private:
    DesktopWindow& m_desktopWindow;
    QHash<QString, std::weak_ptr<WallpaperPipeline>> m_pipelines;
};

} // namespace muralis
