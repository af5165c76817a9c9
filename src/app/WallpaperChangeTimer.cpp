#include "app/WallpaperChangeTimer.h"

#include "core/SettingsManager.h"
#include "engine/RandomWallpaperChange.h"

#include <QDebug>

namespace muralis {

namespace {
constexpr auto kLogPrefix = "[WallpaperChangeTimer]";
using std::chrono::hours;
using std::chrono::minutes;
} // namespace

std::optional<Scheduler::Duration> WallpaperChangeTimer::interval(WallpaperChangeFrequency frequency)
{
    switch (frequency) {
    case WallpaperChangeFrequency::manual:
        return std::nullopt;
    case WallpaperChangeFrequency::every30Minutes:
        return minutes(30);
    case WallpaperChangeFrequency::hourly:
        return hours(1);
    case WallpaperChangeFrequency::every2Hours:
        return hours(2);
    case WallpaperChangeFrequency::every6Hours:
        return hours(6);
    case WallpaperChangeFrequency::daily:
        return hours(24);
    }
    return std::nullopt;
}

WallpaperChangeTimer::WallpaperChangeTimer(SettingsManager& settings, Scheduler& scheduler,
                                           RandomWallpaperChange& change, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_scheduler(scheduler)
    , m_change(change)
{
    connect(&m_settings, &SettingsManager::wallpaperChangeFrequencyChanged, this, &WallpaperChangeTimer::restart);
    restart();
}

WallpaperChangeTimer::~WallpaperChangeTimer()
{
    m_next.cancel();
}

void WallpaperChangeTimer::restart()
{
    m_next.cancel();
    m_next = {};
    const std::optional<Scheduler::Duration> wait = interval(m_settings.wallpaperChangeFrequency());
    if (!wait) {
        qInfo().noquote() << kLogPrefix << "Manual: the wallpaper changes only on request";
        return;
    }
    qInfo().noquote() << kLogPrefix << "Next automatic change in"
                      << QString::number(std::chrono::duration_cast<minutes>(*wait).count()) << "minutes";
    m_next = m_scheduler.runLater(*wait, this, [this] { tick(); });
}

void WallpaperChangeTimer::tick()
{
    qInfo().noquote() << kLogPrefix << "Changing the wallpaper";
    // The next interval is counted from now, whatever the change request does.
    restart();
    m_change.changeWallpaper();
}

} // namespace muralis
