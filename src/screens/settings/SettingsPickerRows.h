#pragma once

class QWidget;

namespace muralis {

class OptionPickerRow;
class SettingsManager;

// The setting rows that pick an option from a menu. Each edits one setting of the
// store in place, shows its changes from anywhere at once, and saves the settings
// once for each change while it lives. The row's object name is its name below.

// "switch_frequency": manual, every 30 minutes, hourly, every 2 and 6 hours, daily.
OptionPickerRow* makeWallpaperChangeFrequencySetting(SettingsManager& settings, QWidget* parent = nullptr);
// "switch_method": manual, random, sequential.
OptionPickerRow* makeWallpaperChangeModeSetting(SettingsManager& settings, QWidget* parent = nullptr);
// "cleanup_frequency": never, daily, weekly, monthly.
OptionPickerRow* makeCacheCleanupFrequencySetting(SettingsManager& settings, QWidget* parent = nullptr);
// "energy_saving": disabled, balanced, aggressive.
OptionPickerRow* makeEnergySavingModeSetting(SettingsManager& settings, QWidget* parent = nullptr);
// "video_framerate": full, half, quarter, eighth.
OptionPickerRow* makeVideoFrameRateSetting(SettingsManager& settings, QWidget* parent = nullptr);

} // namespace muralis
