#pragma once

#include "core/SettingsOptions.h"
#include "platform/Scheduler.h"

#include <QDateTime>
#include <QObject>

#include <optional>

namespace muralis {

class RandomWallpaperChange;
class SettingsManager;
class UserDefaults;

// Changes the wallpaper on its own at the wallpaper change frequency, with the
// random change that the status menu also asks for. The time of the last
// automatic change is kept in the preferences, and the next change is due one
// interval after it, across restarts too: a program started after that time
// changes the wallpaper once at start, however many intervals it missed. While the
// frequency or the change mode is manual, or no source is chosen, it does nothing.
// It follows changes of those settings at once.
class WallpaperChangeTimer final : public QObject {
    Q_OBJECT
public:
    // Preference entry: the date and time of the last automatic change.
    static inline const QString lastChangeDateKey = QStringLiteral("LastAutomaticWallpaperChangeDate");
    // The longest wait before the clock is read again, so that a change comes on time
    // also after the computer slept.
    static constexpr Scheduler::Duration recheckPeriod = std::chrono::minutes(10);

    // The time between two changes; none for manual.
    static std::optional<Scheduler::Duration> interval(WallpaperChangeFrequency frequency);

    // Starts following the settings at once.
    WallpaperChangeTimer(SettingsManager& settings, UserDefaults& defaults, Scheduler& scheduler,
                         RandomWallpaperChange& change, QObject* parent = nullptr);
    ~WallpaperChangeTimer() override;

    // Whether automatic changes are on (a change is waiting for its time).
    bool isRunning() const { return m_nextDue.has_value(); }

private:
    void restart();
    void wait();
    void tick();
    // The stored time of the last change, or none.
    std::optional<QDateTime> lastChangeDate() const;

    SettingsManager& m_settings;
    UserDefaults& m_defaults;
    Scheduler& m_scheduler;
    RandomWallpaperChange& m_change;
    std::optional<QDateTime> m_nextDue;
    TaskHandle m_wakeUp;
};

} // namespace muralis
