#pragma once

#include <QString>

namespace muralis {

// The window that shows one player on one screen, filling it (the video keeps its
// proportions and is cropped where they differ), at desktop level.
class WallpaperWindow {
public:
    // `aboveDesktop` is one step above the desktop's own level (used while the
    // improved menu-bar sync setting is on).
    enum class Level { desktop, aboveDesktop };

    virtual ~WallpaperWindow() = default;

    virtual Level level() const = 0;
    virtual void setLevel(Level level) = 0;
    virtual void close() = 0;
    // Why the window shows no video (a text for the user); empty while it shows it.
    virtual QString errorString() const { return {}; }
    // Whether the window stays on its screen when the screen moves in the desktop's
    // layout (a surface bound to its output does); a window placed at coordinates
    // does not.
    virtual bool followsScreenPosition() const { return false; }
};

} // namespace muralis
