#pragma once

namespace muralis {

class VideoWallpaperBackend;
class WindowList;

// How this desktop shows a video wallpaper, chosen once at start: the layer shell
// when the Wayland compositor offers it, else X11 desktop windows on a connection of
// their own when an X server answers (XWayland too, whatever Qt runs on), else no way
// at all (a video request then fails and says what was missing). The log says which
// way was chosen, or which ways were looked for.
struct VideoWallpaperWay {
    enum class Kind { layerShell, x11DesktopWindows, none };

    Kind kind = Kind::none;
    VideoWallpaperBackend& backend;
    // The windows whose coverage pauses the video: on the layer shell what sway shows
    // (under sway) or the compositor's toplevels, else the X11 window manager's list.
    WindowList& windows;

    // The way of this desktop, found on the first call; the same afterwards.
    static VideoWallpaperWay production();
};

} // namespace muralis
