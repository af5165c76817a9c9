#pragma once

class QWidget;

namespace muralis {

class SettingsManager;

// The switch rows without state of their own; each returns a row named like its
// function ("LaunchAtLoginSetting").

// "auto_launch": each flip saves, and saving makes or removes the login item; when
// that fails the switch goes back and an error notice shows.
QWidget* makeLaunchAtLoginSetting(SettingsManager& settings, QWidget* parent = nullptr);

} // namespace muralis
