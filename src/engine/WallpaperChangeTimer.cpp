/*
 * Keeps one pending wake-up and works out the due time again each time it fires. restart() builds
 * the due time from the settings, the stored last change and any pending retry, then arms wait().
 * tick() first corrects for a wall clock set back, recomputes through restart(), and starts a
 * change only when it is due and the startup wait is over. The change reports through
 * changeFinished(), which records the date or sets a growing retry and calls restart() again.
 * m_changing blocks both tick() and the re-arming in restart() while a change runs.
 */
#include "engine/WallpaperChangeTimer.h"

#include "base/LogCategories.h"
#include "core/SettingsManager.h"
#include "engine/RandomWallpaperChange.h"
#include "platform/UserDefaults.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace muralis {

namespace {
// A wall clock behind the monotonic one by less than this is drift, not a setting.
constexpr std::chrono::milliseconds kClockSetBackTolerance = std::chrono::seconds(2);
using std::chrono::hours;
using std::chrono::minutes;
} // namespace

std::optional<Scheduler::Duration> WallpaperChangeTimer::interval(WallpaperChangeFrequency frequency)
{
    // A value outside the listed frequencies falls through to the final nullopt, the same as
    // manual.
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
    , m_lastWallClock(scheduler.now())
    , m_lastMonotonicMs(scheduler.monotonicMs())
{
    // Each of the three settings signals reruns restart(), so a change of frequency, mode or
    // sources takes effect at once.
    for (auto changed : {&SettingsManager::wallpaperChangeFrequencyChanged,
                         &SettingsManager::wallpaperChangeModeChanged, &SettingsManager::wallpaperSourcesChanged})
        connect(&m_settings, changed, this, &WallpaperChangeTimer::restart);
    // The startup wait ends on whichever comes first, the catalogueReady signal or the StartupWait
    // timer; endStartupWait() ignores the second.
    if (m_change.isCatalogueReady()) {
        m_startupWait = false;
    } else {
        connect(&m_change, &RandomWallpaperChange::catalogueReady, this, &WallpaperChangeTimer::endStartupWait);
        m_startupWaitEnd = m_scheduler.runLater(StartupWait, this, [this] { endStartupWait(); });
    }
    restart();
    if (!isRunning())
        qCInfo(lcEngine).noquote() << "Off: the wallpaper changes only on request";
}

WallpaperChangeTimer::~WallpaperChangeTimer()
{
    m_wakeUp.cancel();
    m_startupWaitEnd.cancel();
}

std::optional<QDateTime> WallpaperChangeTimer::lastChangeDate() const
{
    const QVariant stored = m_defaults.value(LastChangeDateKey);
    if (stored.typeId() != QMetaType::QDateTime || !stored.toDateTime().isValid())
        return std::nullopt;
    return stored.toDateTime();
}

void WallpaperChangeTimer::restart()
{
    m_wakeUp.cancel();
    m_wakeUp = {};
    // The previous due time serves only to log once when it changes, or when automatic changes
    // turn off.
    const std::optional<QDateTime> wasDue = std::exchange(m_nextDue, std::nullopt);
    const std::optional<Scheduler::Duration> span = interval(m_settings.wallpaperChangeFrequency());
    if (!span || m_settings.wallpaperChangeMode() == WallpaperChangeMode::manual
        || m_settings.wallpaperSources().isEmpty()) {
        m_retryAt.reset();
        m_lastRetryDelay.reset();
        if (wasDue)
            qCInfo(lcEngine).noquote() << "Off: the wallpaper changes only on request";
        return;
    }
    const QDateTime now = m_scheduler.now();
    std::optional<QDateTime> last = lastChangeDate();
    // Counting starts now when no change was made yet, or when the clock was set
    // back past the last one.
    if (!last || *last > now) {
        // Example: stored 12:00 but now 11:00 (clock set back); counting restarts at 11:00 and
        // that is stored, so the wait is never longer than one interval.
        last = now;
        m_defaults.setValue(LastChangeDateKey, now);
    }
    // Example: last change 09:00, hourly, so due at 10:00; a pending retry at 10:30 moves it to
    // 10:30, while one at 09:40 is ignored.
    m_nextDue = last->addMSecs(span->count());
    if (m_retryAt && *m_retryAt > *m_nextDue)
        m_nextDue = m_retryAt;
    if (m_nextDue != wasDue)
        qCInfo(lcEngine).noquote() << "Next automatic change at" << m_nextDue->toString(Qt::ISODate);
    // While a change runs, its end decides what comes next.
    if (!m_changing)
        wait();
}

void WallpaperChangeTimer::wait()
{
    // An overdue time gives 0. Example: due in 45 minutes, so the wake-up comes after
    // RecheckPeriod (10 minutes) and tick() recomputes from the clock then.
    const qint64 remaining = std::max<qint64>(0, m_scheduler.now().msecsTo(*m_nextDue));
    const Scheduler::Duration delay = std::min(Scheduler::Duration(remaining), RecheckPeriod);
    m_wakeUp = m_scheduler.runLater(delay, this, [this] { tick(); });
}

void WallpaperChangeTimer::followClockSetBack()
{
    const QDateTime wall = m_scheduler.now();
    const qint64 monotonic = m_scheduler.monotonicMs();
    // How much less the wall clock moved than the monotonic one. Example: 60 s monotonic while the
    // wall clock went 12:00:00 to 11:58:00, so 60000 - (-120000) = 180000 ms set back.
    const qint64 setBackMs = (monotonic - m_lastMonotonicMs) - m_lastWallClock.msecsTo(wall);
    m_lastWallClock = wall;
    m_lastMonotonicMs = monotonic;
    // The wall clock running ahead (a sleep, a clock set forward) needs nothing: the
    // change simply falls due.
    if (setBackMs <= kClockSetBackTolerance.count())
        return;
    qCInfo(lcEngine).noquote() << "The clock was set back by" << setBackMs / 1000 << "s";
    if (const std::optional<QDateTime> last = lastChangeDate())
        m_defaults.setValue(LastChangeDateKey, last->addMSecs(-setBackMs));
    if (m_retryAt)
        m_retryAt = m_retryAt->addMSecs(-setBackMs);
}

void WallpaperChangeTimer::tick()
{
    if (!m_nextDue || m_changing)
        return;
    followClockSetBack();
    // restart() also cancels the old wake-up and, since no change runs, arms a new one.
    restart(); // the due time again, after any change of the clock
    if (!m_nextDue || m_scheduler.now() < *m_nextDue)
        return;
    // No wake-up stays armed while the change runs; changeFinished() arms the next one through
    // restart().
    m_wakeUp.cancel();
    m_wakeUp = {};
    // An overdue change at start waits for the catalogue; its readiness (or the end
    // of the wait) comes back here.
    if (m_startupWait) {
        qCInfo(lcEngine).noquote() << "The change is due; waiting for the catalogue first";
        return;
    }
    qCInfo(lcEngine).noquote() << "Changing the wallpaper";
    m_changing = true;
    // The callback may come after this timer is destroyed; the QPointer then turns null and the
    // outcome is dropped.
    QPointer<WallpaperChangeTimer> self(this);
    m_change.changeWallpaper([self](RandomWallpaperChange::Outcome outcome) {
        if (self)
            self->changeFinished(outcome);
    });
}

void WallpaperChangeTimer::endStartupWait()
{
    // Both the signal and the timer lead here, so only the first one acts.
    if (!m_startupWait)
        return;
    m_startupWait = false;
    m_startupWaitEnd.cancel();
    tick();
}

void WallpaperChangeTimer::changeFinished(RandomWallpaperChange::Outcome outcome)
{
    m_changing = false;
    const QDateTime now = m_scheduler.now();
    if (outcome == RandomWallpaperChange::Outcome::changed) {
        // The next interval counts from this change, however many went by unseen.
        m_defaults.setValue(LastChangeDateKey, now);
        m_retryAt.reset();
        m_lastRetryDelay.reset();
    } else if (const std::optional<Scheduler::Duration> span = interval(m_settings.wallpaperChangeFrequency())) {
        const Scheduler::Duration delay
            = std::min(m_lastRetryDelay ? *m_lastRetryDelay * 2 : Scheduler::Duration(RetryDelay), *span);
        m_lastRetryDelay = delay;
        m_retryAt = now.addMSecs(delay.count());
        qCWarning(lcEngine).noquote() << "The change failed; trying again in"
                                      << std::chrono::duration_cast<std::chrono::seconds>(delay).count() << "s";
    }
    // Recomputes from the new last change date or the retry time, and re-arms the wake-up since
    // m_changing is now false.
    restart();
}

} // namespace muralis
