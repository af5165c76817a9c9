#include "engine/GStreamerVideoWallpaperBackend.h"

#include "core/LocalizationManager.h"
#include "engine/GStreamerWallpaperPlayer.h"
#include "engine/LayerShellWallpaperWindow.h"
#include "engine/OverlayWallpaperWindow.h"
#include "engine/WallpaperPipeline.h"

#include <QFileInfo>

namespace muralis {

namespace {

// The window of a backend that has no way to show a video.
class UnshownWindow final : public WallpaperWindow {
public:
    explicit UnshownWindow(Level level) : m_level(level) {}
    Level level() const override { return m_level; }
    void setLevel(Level level) override { m_level = level; }
    void close() override {}
    QString errorString() const override { return L(QStringLiteral("video_wallpaper_no_way")); }

private:
    Level m_level;
};

} // namespace

GStreamerVideoWallpaperBackend::GStreamerVideoWallpaperBackend(DesktopWindow& desktopWindow)
    : m_desktopWindow(&desktopWindow)
{}

GStreamerVideoWallpaperBackend::GStreamerVideoWallpaperBackend(WaylandConnection& connection)
    : m_wayland(&connection)
{}

GStreamerVideoWallpaperBackend::GStreamerVideoWallpaperBackend() = default;

QString GStreamerVideoWallpaperBackend::unavailableReason() const
{
    return m_desktopWindow || m_wayland ? QString() : L(QStringLiteral("video_wallpaper_no_way"));
}

std::shared_ptr<WallpaperPlayer> GStreamerVideoWallpaperBackend::createPlayer(const QString& filePath)
{
    const QFileInfo info(filePath);
    const QString key = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    std::shared_ptr<WallpaperPipeline> pipeline = m_pipelines.value(key).lock();
    if (!pipeline || pipeline->state() == WallpaperPipeline::State::failed) {
        // Stopped at once when its last player lets go, deleted in a later turn: it
        // may be inside one of its own signals.
        pipeline = std::shared_ptr<WallpaperPipeline>(new WallpaperPipeline(filePath), [](WallpaperPipeline* p) {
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
                                                                              WallpaperPlayer& player,
                                                                              WallpaperWindow::Level level)
{
    auto& gstPlayer = static_cast<GStreamerWallpaperPlayer&>(player);
    if (m_wayland)
        return std::make_unique<LayerShellWallpaperWindow>(screen, gstPlayer, level, *m_wayland);
    if (m_desktopWindow)
        return std::make_unique<OverlayWallpaperWindow>(screen, gstPlayer, level, *m_desktopWindow);
    return std::make_unique<UnshownWindow>(level);
}

} // namespace muralis
