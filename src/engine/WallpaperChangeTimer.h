#pragma once

#include "core/SettingsOptions.h"
#include "engine/RandomWallpaperChange.h"
#include "platform/Scheduler.h"

#include <QDateTime>
#include <QObject>

#include <optional>

namespace muralis {

class SettingsManager;
class UserDefaults;

// Changes the wallpaper on its own at the wallpaper change frequency, with the
// random change that the status menu also asks for. The time of the last
// automatic change is kept in the preferences, and the next change is due one
// interval after it, across restarts too: a program started after that time
// changes the wallpaper once at start, however many intervals it missed. While the
// frequency or the change mode is manual, or no source is chosen, it does nothing.
// It follows changes of those settings at once.
//
// Only a change that set a wallpaper counts: after a failed one (no network yet
// after log-in, the keyring or the catalogue not answering) it tries again after
// RetryDelay, then after twice as long each time, at most one interval. A change
// overdue at start waits until the catalogue is ready (the network is up or the
// first search came back), StartupWait at most. The wall clock set back while the
// program runs moves the last change back by as much, seen at the next wake-up.
class WallpaperChangeTimer final : public QObject {
    Q_OBJECT
public:
    // Preference entry: the date and time of the last automatic change.
    static inline const QString LastChangeDateKey = QStringLiteral("LastAutomaticWallpaperChangeDate");
    // The longest wait before the clock is read again, so that a change comes on time
    // also after the computer slept.
    static constexpr Scheduler::Duration RecheckPeriod = std::chrono::minutes(10);
    // The first wait after a failed change; each further failure doubles it, up to
    // one interval.
    static constexpr Scheduler::Duration RetryDelay = std::chrono::minutes(2);
    // How long a change overdue at start waits for the catalogue at most.
    static constexpr Scheduler::Duration StartupWait = std::chrono::minutes(1);

    // The time between two changes; none for manual.
    static std::optional<Scheduler::Duration> interval(WallpaperChangeFrequency frequency);

    // Starts following the settings at once.
    WallpaperChangeTimer(SettingsManager& settings, UserDefaults& defaults, Scheduler& scheduler,
                         RandomWallpaperChange& change, QObject* parent = nullptr);
    ~WallpaperChangeTimer() override;

    // Whether automatic changes are on (a change is waiting for its time).
    bool isRunning() const { return m_nextDue.has_value(); }
    // Whether a change was asked for and has not ended yet.
    bool isChanging() const { return m_changing; }

private:
    void restart();
    void wait();
    void tick();
    void endStartupWait();
    void changeFinished(RandomWallpaperChange::Outcome outcome);
    // Moves the stored last change back as far as the wall clock went back since
    // the last look (the monotonic clock tells).
    void followClockSetBack();
    // The stored time of the last change, or none.
    std::optional<QDateTime> lastChangeDate() const;

    SettingsManager& m_settings;
    UserDefaults& m_defaults;
    Scheduler& m_scheduler;
    RandomWallpaperChange& m_change;
    std::optional<QDateTime> m_nextDue;
    TaskHandle m_wakeUp;
    bool m_changing = false;
    bool m_startupWait = true;
    TaskHandle m_startupWaitEnd;
    // After a failed change: when to try again, and the wait that led there.
    std::optional<QDateTime> m_retryAt;
    std::optional<Scheduler::Duration> m_lastRetryDelay;
    // Both clocks as last read, to see the wall clock set back.
    QDateTime m_lastWallClock;
    qint64 m_lastMonotonicMs = 0;
};

} // namespace muralis
