#include "engine/LayerShellWallpaperWindow.h"

#include "core/LocalizationManager.h"
#include "engine/GStreamerWallpaperPlayer.h"

#include <QDebug>

namespace muralis {
namespace {

void log(const QString& line)
{
    qInfo().noquote() << QStringLiteral("[LayerShellWallpaperWindow] ") + line;
}

WaylandConnection::Surface::Layer layerFor(WallpaperWindow::Level level)
{
    return level == WallpaperWindow::Level::aboveDesktop ? WaylandConnection::Surface::Layer::bottom
                                                         : WaylandConnection::Surface::Layer::background;
}

} // namespace

LayerShellWallpaperWindow::LayerShellWallpaperWindow(const Displays::Screen& screen, GStreamerWallpaperPlayer& player,
                                                     Level level, WaylandConnection& connection)
    : m_player(&player)
    , m_level(level)
{
    const QList<WaylandConnection::Output> outputs = connection.outputs();
    const int output = WaylandConnection::outputFor(screen, outputs, 1);
    if (output >= 0) {
        m_outputName = outputs.at(output).name;
        m_surface = connection.createSurface(m_outputName, layerFor(level));
    }
    if (!m_surface) {
        log(QStringLiteral("no layer-shell surface for the screen ") + screen.name + QStringLiteral(" (output ")
            + (m_outputName.isEmpty() ? QStringLiteral("unknown") : m_outputName) + QStringLiteral(")"));
        m_error = L(QStringLiteral("video_wallpaper_display_failed"));
        return;
    }
    VideoOverlayBranch::Target target;
    target.handle = m_surface->handle();
    target.waylandDisplay = connection.displayHandle();
    target.surfaceSize = m_surface->size();
    m_attached = player.attachWindow(target, m_surface->pixelSize());
    if (!m_attached) {
        log(QStringLiteral("the video cannot be drawn on ") + m_outputName);
        m_error = L(QStringLiteral("video_wallpaper_display_failed"));
        return;
    }
    // The output went away: the surface shows nothing more, and the pipeline stops drawing into it.
    QPointer<GStreamerWallpaperPlayer> weakPlayer(&player);
    m_surface->onClosed([this, weakPlayer] {
        log(QStringLiteral("the compositor closed the surface on ") + m_outputName);
        if (weakPlayer && m_attached)
            weakPlayer->detachWindow();
        m_attached = false;
    });
}

LayerShellWallpaperWindow::~LayerShellWallpaperWindow()
{
    close();
}

void LayerShellWallpaperWindow::setLevel(Level level)
{
    m_level = level;
    if (m_surface)
        m_surface->setLayer(layerFor(level));
}

void LayerShellWallpaperWindow::close()
{
    // The pipeline stops drawing before the surface goes away.
    if (m_player && m_attached)
        m_player->detachWindow();
    m_attached = false;
    m_surface.reset();
}

} // namespace muralis
