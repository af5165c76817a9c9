#pragma once

#include "engine/WallpaperWindow.h"
#include "platform/Displays.h"
#include "platform/WaylandConnection.h"

#include <QPointer>

#include <memory>

namespace muralis {

class GStreamerWallpaperPlayer;

// The wallpaper of one output on a compositor with the layer shell: a surface on the
// bottom layer, below every application window, filling the output and taking no
// input, into which the player's pipeline draws the video through waylandsink on
// the program's own Wayland connection.
class LayerShellWallpaperWindow final : public WallpaperWindow {
public:
    LayerShellWallpaperWindow(const Displays::Screen& screen, GStreamerWallpaperPlayer& player, Level level,
                              WaylandConnection& connection);
    ~LayerShellWallpaperWindow() override;

    Level level() const override { return m_level; }
    void setLevel(Level level) override;
    void close() override;
    QString errorString() const override { return m_error; }

    // The output the surface is on; empty when there is none.
    QString outputName() const { return m_outputName; }
    // Whether the video draws into the surface.
    bool isShowingVideo() const { return m_attached; }

private:
    struct RedrawRequests;

    QPointer<GStreamerWallpaperPlayer> m_player;
    std::shared_ptr<RedrawRequests> m_redraws;
    std::unique_ptr<WaylandConnection::Surface> m_surface;
    Level m_level;
    QString m_outputName;
    QString m_error;
    bool m_attached = false;
};

} // namespace muralis
