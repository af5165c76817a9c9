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
// input, to which the player's pipeline attaches the video's pictures straight from
// shared memory, on the program's own Wayland connection.
class LayerShellWallpaperWindow final : public WallpaperWindow {
public:
    LayerShellWallpaperWindow(const Displays::Screen& screen, GStreamerWallpaperPlayer& player,
                              WaylandConnection& connection);
    ~LayerShellWallpaperWindow() override;

    void close() override;
    QString errorString() const override { return m_error; }
    // The compositor places the surface on its output, wherever the output is.
    bool followsScreenPosition() const override { return true; }

    // The output the surface is on; empty when there is none.
    QString outputName() const { return m_outputName; }
    // Whether the video shows on the surface.
    bool isShowingVideo() const { return m_attached; }

private:
    QPointer<GStreamerWallpaperPlayer> m_player;
    std::unique_ptr<QObject> m_context; // for the late detach after the compositor closed the surface
    std::unique_ptr<WaylandConnection::Surface> m_surface;
    QString m_outputName;
    QString m_error;
    bool m_attached = false;
};

} // namespace muralis
