#pragma once

#include "engine/WallpaperWindow.h"
#include "platform/Displays.h"

#include <QPointer>
#include <QRect>

#include <memory>

namespace muralis {

class GStreamerWallpaperPlayer;
class X11DesktopWindow;
class X11VideoDisplay;

// The wallpaper of one screen on an X server (XWayland too): a desktop window of the
// program's own X connection over `geometry` (the X server's coordinates), into which
// the player's pipeline puts the video's pictures straight from shared memory.
class X11WallpaperWindow final : public WallpaperWindow {
public:
    X11WallpaperWindow(const Displays::Screen& screen, const QRect& geometry, GStreamerWallpaperPlayer& player,
                       X11VideoDisplay& display);
    ~X11WallpaperWindow() override;

    void close() override;
    QString errorString() const override { return m_error; }
    bool coversDesktopIcons() const override;

    // The X window; 0 once closed or when none could be made.
    quint32 windowId() const;
    // Its area in the X server's coordinates.
    QRect geometry() const { return m_geometry; }
    // Whether the video shows in the window.
    bool isShowingVideo() const { return m_attached; }

private:
    QPointer<GStreamerWallpaperPlayer> m_player;
    std::unique_ptr<X11DesktopWindow> m_window;
    QRect m_geometry;
    bool m_attached = false;
    QString m_error;
};

} // namespace muralis
