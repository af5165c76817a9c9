#include "engine/GStreamerVideoWallpaperBackend.h"

#include "base/LogCategories.h"
#include "core/LocalizationManager.h"
#include "engine/GStreamerWallpaperPlayer.h"
#include "engine/LayerShellWallpaperWindow.h"
#include "engine/WallpaperPipeline.h"
#include "engine/X11WallpaperWindow.h"
#include "platform/X11Support.h"
#include "platform/X11VideoDisplay.h"

#include <QDebug>
#include <QFileInfo>

namespace muralis {

namespace {

// The window of a screen where the video cannot be shown, saying why.
class UnshownWindow final : public WallpaperWindow {
public:
    explicit UnshownWindow(QString reasonKey) : m_reasonKey(std::move(reasonKey)) {}
    void close() override {}
    QString errorString() const override { return L(m_reasonKey); }

private:
    QString m_reasonKey;
};

} // namespace

GStreamerVideoWallpaperBackend::GStreamerVideoWallpaperBackend(Scheduler& scheduler, X11VideoDisplay& display)
    : m_scheduler(scheduler)
    , m_x11(&display)
    , m_screensInX11Coordinates(x11::connection() != nullptr)
{}

GStreamerVideoWallpaperBackend::GStreamerVideoWallpaperBackend(Scheduler& scheduler, WaylandConnection& connection)
    : m_scheduler(scheduler)
    , m_wayland(&connection)
{}

GStreamerVideoWallpaperBackend::GStreamerVideoWallpaperBackend(Scheduler& scheduler, QString reasonKey)
    : m_scheduler(scheduler)
    , m_reasonKey(std::move(reasonKey))
{}

QString GStreamerVideoWallpaperBackend::unavailableReason() const
{
    return m_x11 || m_wayland ? QString() : L(m_reasonKey);
}

std::shared_ptr<WallpaperPlayer> GStreamerVideoWallpaperBackend::createPlayer(const QString& filePath)
{
    const QFileInfo info(filePath);
    const QString key = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    std::shared_ptr<WallpaperPipeline> pipeline = m_pipelines.value(key).lock();
    if (!pipeline || pipeline->state() == WallpaperPipeline::State::failed) {
        // Stopped at once when its last player lets go, deleted in a later turn: it
        // may be inside one of its own signals.
        pipeline = std::shared_ptr<WallpaperPipeline>(new WallpaperPipeline(m_scheduler, filePath),
                                                      [](WallpaperPipeline* p) {
                                                          p->shutDown();
                                                          p->deleteLater();
                                                      });
        m_pipelines.insert(key, pipeline);
    }
    for (auto it = m_pipelines.begin(); it != m_pipelines.end();)
        it = it->expired() ? m_pipelines.erase(it) : std::next(it);
    // Deleted in a later turn as well, for the same reason.
    return std::shared_ptr<WallpaperPlayer>(new GStreamerWallpaperPlayer(pipeline),
                                            [](WallpaperPlayer* p) { p->deleteLater(); });
}

std::unique_ptr<WallpaperWindow> GStreamerVideoWallpaperBackend::createWindow(const Displays::Screen& screen,
                                                                              WallpaperPlayer& player)
{
    auto& gstPlayer = static_cast<GStreamerWallpaperPlayer&>(player);
    if (m_wayland)
        return std::make_unique<LayerShellWallpaperWindow>(screen, gstPlayer, *m_wayland);
    if (!m_x11)
        return std::make_unique<UnshownWindow>(m_reasonKey);
    // Where Qt runs on another platform (natively on Wayland while the video goes
    // through XWayland), the screen is the X server's monitor at the same place.
    const QRect geometry
        = m_screensInX11Coordinates ? screen.geometry : X11VideoDisplay::monitorAt(screen.geometry, m_x11->monitors());
    if (geometry.isEmpty()) {
        qCWarning(lcVideo).noquote() << "the X server at" << m_x11->name() << "has no monitor where the screen"
                                     << screen.name << "is";
        return std::make_unique<UnshownWindow>(QStringLiteral("video_wallpaper_display_failed"));
    }
    return std::make_unique<X11WallpaperWindow>(screen, geometry, gstPlayer, *m_x11);
}

} // namespace muralis
