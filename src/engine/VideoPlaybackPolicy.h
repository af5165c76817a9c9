#pragma once

#include "core/SettingsOptions.h"

#include <QObject>

namespace muralis {

class PowerSource;
class SettingsManager;
class VideoWallpaperManager;

// Applies the video frame rate and the energy saving mode to the video wallpaper:
// the frame rate chooses how many frames are painted (every one, every second,
// fourth or eighth); on battery power, balanced energy saving halves that rate
// once more and aggressive energy saving pauses the video until mains power
// returns. Follows both settings and the power source as they change, and hands a
// new volume to the playing video.
class VideoPlaybackPolicy final : public QObject {
    Q_OBJECT
public:
    static constexpr int MaximumFrameStep = 8;

    // Applies the current values at once.
    VideoPlaybackPolicy(SettingsManager& settings, PowerSource& power, VideoWallpaperManager& video,
                        QObject* parent = nullptr);

    // The frame step for a frame rate, energy saving mode and power state: 1, 2, 4 or 8.
    static int frameStep(VideoFrameRate rate, EnergySavingMode mode, bool onBattery);
    // Whether the video waits paused.
    static bool pausesPlayback(EnergySavingMode mode, bool onBattery);

private:
    void apply();

    SettingsManager& m_settings;
    PowerSource& m_power;
    VideoWallpaperManager& m_video;
    bool m_pausing = false; // the last decision handed to the video wallpaper
};

} // namespace muralis
