#include "engine/LayerShellWallpaperWindow.h"

#include "core/LocalizationManager.h"
#include "engine/GStreamerWallpaperPlayer.h"

#include <QDebug>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <mutex>
#include <utility>

namespace muralis {
namespace {

void log(const QString& line)
{
    qInfo().noquote() << QStringLiteral("[LayerShellWallpaperWindow] ") + line;
}

// Both levels use the bottom layer: still below every application window, and above
// the background layer, where the desktop's own wallpaper program (swaybg under
// sway's default configuration) already has a surface. Sway stacks a newer surface of
// a layer under the older ones, so on the background layer the video would stay
// hidden behind that picture.
WaylandConnection::Surface::Layer layerFor(WallpaperWindow::Level)
{
    return WaylandConnection::Surface::Layer::bottom;
}

// A frame is drawn a little after its time; the compositor looks at the surface again then.
constexpr qint64 kRedrawAfterNs = 8'000'000;

} // namespace

// The sink's threads ask the main thread to have the compositor draw the surface
// again once a frame is in; they find no one to ask once the window closed.
struct LayerShellWallpaperWindow::RedrawRequests {
    std::mutex lock;
    QObject* context = nullptr; // lives on the main thread while the surface does

    void frameComing(qint64 dueIn)
    {
        std::lock_guard guard(lock);
        if (!context)
            return;
        const int ms = int(std::clamp<qint64>(dueIn + kRedrawAfterNs, 0, 1'000'000'000) / 1'000'000);
        QObject* target = context;
        QMetaObject::invokeMethod(
            target,
            [target, ms] {
                QTimer::singleShot(ms, target, [target] {
                    if (auto* surface = static_cast<WaylandConnection::Surface*>(target->property("surface").value<void*>()))
                        surface->redraw();
                });
            },
            Qt::QueuedConnection);
    }
};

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
    m_redraws = std::make_shared<RedrawRequests>();
    m_redraws->context = new QObject;
    m_redraws->context->setProperty("surface", QVariant::fromValue<void*>(m_surface.get()));
    VideoOverlayBranch::Target target;
    target.handle = m_surface->handle();
    target.waylandDisplay = connection.displayHandle();
    target.surfaceSize = m_surface->size();
    target.frameComing = [redraws = m_redraws](qint64 dueIn) { redraws->frameComing(dueIn); };
    m_attached = player.attachWindow(target, m_surface->pixelSize());
    if (!m_attached) {
        log(QStringLiteral("the video cannot be drawn on ") + m_outputName);
        m_error = L(QStringLiteral("video_wallpaper_display_failed"));
        return;
    }
    // The output went away: the surface shows nothing more, and the pipeline stops drawing into it.
    QPointer<GStreamerWallpaperPlayer> weakPlayer(&player);
    // Done in a later turn, outside the reading of the compositor's events: the sink
    // ends its own connection to the display as it stops.
    QObject* context = m_redraws->context;
    m_surface->onClosed([this, weakPlayer, context] {
        log(QStringLiteral("the compositor closed the surface on ") + m_outputName);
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
    if (m_redraws) {
        QObject* context = nullptr;
        {
            std::lock_guard guard(m_redraws->lock);
            context = std::exchange(m_redraws->context, nullptr);
        }
        delete context; // with its timers and the requests still on their way
        m_redraws.reset();
    }
    m_surface.reset();
}

} // namespace muralis
