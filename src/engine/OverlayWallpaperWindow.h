#pragma once

#include "engine/WallpaperWindow.h"
#include "platform/Displays.h"

#include <QPointer>
#include <QWidget>

namespace muralis {

class DesktopWindow;
class GStreamerWallpaperPlayer;

// The desktop-level window of one screen. Qt never paints it: the player's
// pipeline draws the video straight into its native window, filling it.
class OverlayWallpaperWindow final : public WallpaperWindow {
public:
    OverlayWallpaperWindow(const Displays::Screen& screen, GStreamerWallpaperPlayer& player, Level level,
                           DesktopWindow& desktopWindow);
    ~OverlayWallpaperWindow() override;

    Level level() const override { return m_level; }
    void setLevel(Level level) override;
    void close() override;
    QString errorString() const override { return m_error; }

    QWidget* widget() const { return m_window.data(); }
    // Whether the video draws into the window.
    bool isShowingVideo() const { return m_attached; }

private:
    QPointer<QWidget> m_window;
    QPointer<GStreamerWallpaperPlayer> m_player;
    Level m_level;
    bool m_attached = false;
    QString m_error;
};

} // namespace muralis
