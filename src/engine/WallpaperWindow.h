#pragma once

#include <QString>

namespace muralis {

// The window that shows one player on one screen, filling it (the video keeps its
// proportions and is cropped where they differ), behind every application window.
class WallpaperWindow {
public:
    virtual ~WallpaperWindow() = default;

    virtual void close() = 0;
    // Why the window shows no video (a text for the user); empty while it shows it.
    virtual QString errorString() const { return {}; }
    // Whether the window stays on its screen when the screen moves in the desktop's
    // layout (a surface bound to its output does); a window placed at coordinates
    // does not.
    virtual bool followsScreenPosition() const { return false; }
    // Whether the video hides the desktop's icons: it sits above a desktop that draws
    // them in the same window as its picture.
    virtual bool coversDesktopIcons() const { return false; }
};

} // namespace muralis
