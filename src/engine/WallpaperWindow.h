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
};

} // namespace muralis
