#include "engine/LayerShellWallpaperWindow.h"

#include "base/LogCategories.h"
#include "core/LocalizationManager.h"
#include "engine/GStreamerWallpaperPlayer.h"

#include <QDebug>
#include <QTimer>

namespace muralis {
namespace {

// The bottom layer: still below every application window, and above the background
// layer, where the desktop's own wallpaper program (swaybg under sway's default
// configuration) already has a surface. Sway stacks a newer surface of a layer under
// the older ones, so on the background layer the video would stay hidden behind that
// picture.
constexpr WaylandConnection::Surface::Layer kLayer = WaylandConnection::Surface::Layer::bottom;
// How many round trips a screen may wait for the compositor to name its output: one
// to hear of the output, one for its description, and some to spare.
constexpr int kOutputRoundtrips = 5;

} // namespace

LayerShellWallpaperWindow::LayerShellWallpaperWindow(const Displays::Screen& screen, GStreamerWallpaperPlayer& player,
                                                     WaylandConnection& connection)
    : m_player(&player)
{
    QList<WaylandConnection::Output> outputs = connection.outputs();
    int output = WaylandConnection::outputFor(screen, outputs, 1);
    // An output just added may be known to the program's windows before this
    // connection heard of it, or before it heard its name: it asks the compositor.
    for (int i = 0; output < 0 && i < kOutputRoundtrips && connection.roundtrip(); ++i) {
        outputs = connection.outputs();
        output = WaylandConnection::outputFor(screen, outputs, 1);
    }
    if (output >= 0) {
        m_outputName = outputs.at(output).name;
        m_surface = connection.createSurface(m_outputName, kLayer);
    }
    if (!m_surface) {
        qCWarning(lcVideo).noquote() << QStringLiteral("no layer-shell surface for the screen ") + screen.name
                + QStringLiteral(" (output ") + (m_outputName.isEmpty() ? QStringLiteral("unknown") : m_outputName)
                + QStringLiteral(")");
        m_error = L(QStringLiteral("video_wallpaper_display_failed"));
        return;
    }
    m_attached = player.attachWindow(*m_surface);
    if (!m_attached) {
        qCWarning(lcVideo).noquote() << QStringLiteral("the video cannot be shown on ") + m_outputName;
        m_error = L(QStringLiteral("video_wallpaper_display_failed"));
        return;
    }
    // The output went away: the surface shows nothing more, and the pipeline stops
    // showing pictures on it, in a later turn, outside the reading of the compositor's
    // events.
    m_context = std::make_unique<QObject>();
    QPointer<GStreamerWallpaperPlayer> weakPlayer(&player);
    QObject* context = m_context.get();
    m_surface->onClosed([this, weakPlayer, context] {
        qCWarning(lcVideo).noquote() << QStringLiteral("the compositor closed the surface on ") + m_outputName;
        QTimer::singleShot(0, context, [this, weakPlayer] {
            if (weakPlayer && m_attached)
                weakPlayer->detachWindow();
            m_attached = false;
        });
    });
}

LayerShellWallpaperWindow::~LayerShellWallpaperWindow()
{
    close();
}

void LayerShellWallpaperWindow::close()
{
    // The pipeline stops showing pictures before the surface goes away.
    if (m_player && m_attached)
        m_player->detachWindow();
    m_attached = false;
    m_context.reset(); // with the detach still on its way
    m_surface.reset();
}

} // namespace muralis
