/*
 * Changes the wallpaper on a timer set by the chosen frequency, storing the last change's time in
 * user defaults so the schedule carries across launches. restart works out the next due time from
 * that date whenever the frequency, mode or sources change. wait sleeps through the scheduler for
 * at most recheckPeriod at a time. tick either sleeps again or, once the time is due, records now,
 * reschedules and asks RandomWallpaperChange for a new wallpaper.
 */
#include "app/WallpaperChangeTimer.h"

#include "core/SettingsManager.h"
#include "engine/RandomWallpaperChange.h"
#include "platform/UserDefaults.h"

#include <QDebug>

#include <algorithm>
#include <utility>

namespace muralis {

namespace {
constexpr auto kLogPrefix = "[WallpaperChangeTimer]";
using std::chrono::hours;
using std::chrono::minutes;
} // namespace

// nullopt means no automatic changes; the return after the switch covers values outside the listed
// cases.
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

WallpaperChangeTimer::WallpaperChangeTimer(SettingsManager& settings, UserDefaults& defaults, Scheduler& scheduler,
                                           RandomWallpaperChange& change, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_defaults(defaults)
    , m_scheduler(scheduler)
    , m_change(change)
{
    // Any of these three settings can switch the timer on or off or change its interval, so each
    // one restarts it.
    for (auto changed : {&SettingsManager::wallpaperChangeFrequencyChanged,
                         &SettingsManager::wallpaperChangeModeChanged, &SettingsManager::wallpaperSourcesChanged})
        connect(&m_settings, changed, this, &WallpaperChangeTimer::restart);
    restart();
    if (!isRunning())
        qInfo().noquote() << kLogPrefix << "Off: the wallpaper changes only on request";
}

WallpaperChangeTimer::~WallpaperChangeTimer()
{
    // Cancelling the pending wake-up keeps tick from running after the timer is gone.
    m_wakeUp.cancel();
}

std::optional<QDateTime> WallpaperChangeTimer::lastChangeDate() const
{
    // Anything other than a valid QDateTime counts as no change made yet.
    const QVariant stored = m_defaults.value(lastChangeDateKey);
    if (stored.typeId() != QMetaType::QDateTime || !stored.toDateTime().isValid())
        return std::nullopt;
    return stored.toDateTime();
}

void WallpaperChangeTimer::restart()
{
    m_wakeUp.cancel();
    m_wakeUp = {};
    // The old due time is kept only so that "Off" is logged when a running timer stops, and not on
    // every restart while it is off.
    const std::optional<QDateTime> wasDue = std::exchange(m_nextDue, std::nullopt);
    const std::optional<Scheduler::Duration> span = interval(m_settings.wallpaperChangeFrequency());
    if (!span || m_settings.wallpaperChangeMode() == WallpaperChangeMode::manual
        || m_settings.wallpaperSources().isEmpty()) {
        if (wasDue)
            qInfo().noquote() << kLogPrefix << "Off: the wallpaper changes only on request";
        return;
    }
    const QDateTime now = m_scheduler.now();
    std::optional<QDateTime> last = lastChangeDate();
    // Counting starts now when no change was made yet, or when the clock was set
    // back past the last one.
    if (!last || *last > now) {
        last = now;
        m_defaults.setValue(lastChangeDateKey, now);
    }
    // The due time is the last change plus one interval, e.g. a change at 10:00 with hourly gives
    // 11:00, or a time already past, which fires at once.
    m_nextDue = last->addMSecs(span->count());
    qInfo().noquote() << kLogPrefix << "Next automatic change at" << m_nextDue->toString(Qt::ISODate);
    wait();
}

void WallpaperChangeTimer::wait()
{
    // A due time already past clamps to 0, so tick runs right away; capping at recheckPeriod means
    // a changed clock or a wake from sleep is noticed within one period.
    const qint64 remaining = std::max<qint64>(0, m_scheduler.now().msecsTo(*m_nextDue));
    const Scheduler::Duration delay = std::min(Scheduler::Duration(remaining), recheckPeriod);
    m_wakeUp = m_scheduler.runLater(delay, this, [this] { tick(); });
}

void WallpaperChangeTimer::tick()
{
    if (!m_nextDue)
        return;
    // A wake-up capped by recheckPeriod arrives before the due time, so the timer only sleeps
    // again.
    if (m_scheduler.now() < *m_nextDue) {
        wait();
        return;
    }
    qInfo().noquote() << kLogPrefix << "Changing the wallpaper";
    // The next interval counts from now, whatever the change request does, and
    // however many intervals went by unseen.
    m_defaults.setValue(lastChangeDateKey, m_scheduler.now());
    restart();
    m_change.changeWallpaper();
}

} // namespace muralis
