#pragma once

#include "core/SettingsOptions.h"
#include "platform/Scheduler.h"

#include <QObject>

#include <optional>

namespace muralis {

class RandomWallpaperChange;
class SettingsManager;

// Changes the wallpaper on its own at the wallpaper change frequency: while the
// frequency is not manual, runs the random change that the status menu also asks
// for (it follows the change mode and sources) once per interval, for as long as
// the program runs. The interval starts again whenever the frequency changes.
class WallpaperChangeTimer final : public QObject {
    Q_OBJECT
public:
    // The time between two changes; none for manual.
    static std::optional<Scheduler::Duration> interval(WallpaperChangeFrequency frequency);

    // Starts following the setting at once.
    WallpaperChangeTimer(SettingsManager& settings, Scheduler& scheduler, RandomWallpaperChange& change,
                         QObject* parent = nullptr);
    ~WallpaperChangeTimer() override;

    // Whether a change is waiting for its time.
    bool isRunning() const { return m_next.isValid(); }

private:
    void restart();
    void tick();

    SettingsManager& m_settings;
    Scheduler& m_scheduler;
    RandomWallpaperChange& m_change;
    TaskHandle m_next;
};

} // namespace muralis
