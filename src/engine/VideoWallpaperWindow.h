#pragma once

#include "engine/WallpaperWindow.h"
#include "platform/Displays.h"

#include <QPointer>
#include <QWidget>

class QVideoWidget;

namespace muralis {

class DesktopWindow;
class MediaWallpaperPlayer;
class VideoSinkWidget;

// The top-level desktop window of one screen with the video filling it.
class VideoWallpaperWindow final : public WallpaperWindow {
public:
    // What draws the video: Qt's video widget, or our widget painted from a video sink.
    enum class Surface { videoWidget, videoSink };

    VideoWallpaperWindow(const Displays::Screen& screen, MediaWallpaperPlayer& player, Level level, Surface surface,
                         DesktopWindow& desktopWindow);
    ~VideoWallpaperWindow() override;

    Level level() const override { return m_level; }
    void setLevel(Level level) override;
    void close() override;

    QWidget* widget() const { return m_window.data(); }
    VideoSinkWidget* sinkWidget() const { return m_sinkWidget; }

private:
    QPointer<QWidget> m_window;
    VideoSinkWidget* m_sinkWidget = nullptr;
    Level m_level;
    DesktopWindow& m_desktopWindow;
};

} // namespace muralis
