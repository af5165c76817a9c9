/*
 * Turns the frame rate setting, the energy saving mode and the power state into a frame step and a
 * pause decision for the video wallpaper manager. Each of the three change signals runs apply,
 * which works both out again from the current values, and the constructor runs it once so that the
 * manager starts in step with the settings. frameStep and pausesPlayback depend only on their
 * arguments.
 */
#include "engine/VideoPlaybackPolicy.h"

#include "core/SettingsManager.h"
#include "engine/VideoWallpaperManager.h"
#include "platform/PowerSource.h"

#include <QCoreApplication>

#include <algorithm>

namespace muralis {

namespace {

// A value outside the four enumerators falls back to a step of 1, every frame.
int stepOf(VideoFrameRate rate)
{
    switch (rate) {
    case VideoFrameRate::full:
        return 1;
    case VideoFrameRate::half:
        return 2;
    case VideoFrameRate::quarter:
        return 4;
    case VideoFrameRate::eighth:
        return 8;
    }
    return 1;
}

} // namespace

VideoPlaybackPolicy::VideoPlaybackPolicy(SettingsManager& settings, PowerSource& power, VideoWallpaperManager& video,
                                         QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_power(power)
    , m_video(video)
{
    connect(&m_settings, &SettingsManager::videoWallpaperFrameRateChanged, this, &VideoPlaybackPolicy::apply);
    connect(&m_settings, &SettingsManager::energySavingModeChanged, this, &VideoPlaybackPolicy::apply);
    connect(&m_power, &PowerSource::onBatteryChanged, this, &VideoPlaybackPolicy::apply);
    // A new volume reaches the playing video at once.
    connect(&m_settings, &SettingsManager::dynamicWallpaperVolumeChanged, &m_video,
            &VideoWallpaperManager::applyVolumeSetting);
    // m_pausing starts false, so this first call passes a pause to the manager only when the
    // machine already runs on battery with aggressive saving.
    apply();
}

int VideoPlaybackPolicy::frameStep(VideoFrameRate rate, EnergySavingMode mode, bool onBattery)
{
    const int step = stepOf(rate);
    // Example: half rate (step 2) on battery with balanced saving gives 4, while eighth rate (8)
    // would give 16 and is held at MaximumFrameStep, 8.
    if (onBattery && mode == EnergySavingMode::balanced)
        return std::min(step * 2, MaximumFrameStep);
    return step;
}

bool VideoPlaybackPolicy::pausesPlayback(EnergySavingMode mode, bool onBattery)
{
    return onBattery && mode == EnergySavingMode::aggressive;
}

void VideoPlaybackPolicy::apply()
{
    const bool onBattery = m_power.isOnBattery();
    const EnergySavingMode mode = m_settings.energySavingMode();
    // The step is handed over on every call, whichever of the three signals caused it.
    m_video.setFrameStep(frameStep(m_settings.videoWallpaperFrameRate(), mode, onBattery));
    // Only a change of the decision reaches the player, so that a user's resume holds
    // while the power and the mode stay as they are.
    const bool pause = pausesPlayback(mode, onBattery);
    if (pause != m_pausing) {
        m_pausing = pause;
        m_video.setPausedForPower(pause);
    }
}

} // namespace muralis
