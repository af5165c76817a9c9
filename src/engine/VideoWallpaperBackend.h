#pragma once

#include "engine/WallpaperPlayer.h"
#include "engine/WallpaperWindow.h"
#include "platform/Displays.h"

#include <memory>

namespace muralis {

// Makes the players and the desktop-level windows of the video wallpaper.
class VideoWallpaperBackend {
public:
    virtual ~VideoWallpaperBackend() = default;

    // Why this desktop offers no way to show a video, for the user; empty when it does.
    virtual QString unavailableReason() const { return {}; }

    // A player that starts loading `filePath` at once. Its status is unknown until it
    // reports a change.
    virtual std::shared_ptr<WallpaperPlayer> createPlayer(const QString& filePath) = 0;
    // A window on `screen` that shows `player`, shown behind every other window. The
    // player outlives the window.
    virtual std::unique_ptr<WallpaperWindow> createWindow(const Displays::Screen& screen, WallpaperPlayer& player) = 0;
};

} // namespace muralis
