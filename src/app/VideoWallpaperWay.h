#pragma once

#include <memory>

namespace muralis {

class Displays;
class GnomeShellWindowList;
class Scheduler;
class VideoWallpaperBackend;
class WaylandConnection;
class WindowList;
class X11VideoDisplay;

// How this desktop shows a video wallpaper, chosen once as it is made: the layer shell
// when the Wayland compositor offers it, else X11 desktop windows on a connection of
// their own when an X server answers (XWayland too, whatever Qt runs on), else no way
// at all (a video request then fails and says what was missing). The log says which
// way was chosen, or which ways were looked for. It owns the connection the wallpaper
// surfaces live on, the backend that draws on it and the list of windows whose
// coverage pauses the video; they end with it, the connection last. Main thread only.
class VideoWallpaperWay final {
public:
    enum class Kind { layerShell, x11DesktopWindows, none };

    // Looks for the way of this desktop; the window lists place windows on `displays`,
    // and the video's delays go through `scheduler`; both must outlive the way.
    VideoWallpaperWay(Displays& displays, Scheduler& scheduler);
    ~VideoWallpaperWay();
    VideoWallpaperWay(const VideoWallpaperWay&) = delete;
    VideoWallpaperWay& operator=(const VideoWallpaperWay&) = delete;

    Kind kind() const { return m_kind; }
    // Whether a video shown this way covers the desktop's icons: on KDE Plasma, whose
    // shell draws its icons and its picture as one, below the video.
    bool hidesDesktopIcons() const { return m_hidesDesktopIcons; }
    VideoWallpaperBackend& backend() const { return *m_backend; }
    // The windows whose coverage pauses the video: on the layer shell what sway shows
    // (under sway), what KWin reports to a script (KWin, which lists no toplevels to
    // others) or the compositor's toplevels, else the X11 window manager's list.
    WindowList& windows() const { return *m_windows; }
    // On GNOME Shell, the window list its extension reports (the same as windows());
    // null elsewhere.
    GnomeShellWindowList* gnomeShell() const { return m_gnomeShell; }

private:
    Kind m_kind = Kind::none;
    bool m_hidesDesktopIcons = false;
    // In the order they are made and the reverse of their end: the surfaces live on
    // the connection, and the window list reads it.
    std::unique_ptr<WaylandConnection> m_wayland;
    std::unique_ptr<X11VideoDisplay> m_x11;
    std::unique_ptr<VideoWallpaperBackend> m_backend;
    std::unique_ptr<WindowList> m_windows;
    GnomeShellWindowList* m_gnomeShell = nullptr;
};

} // namespace muralis
