#pragma once

class QWidget;

namespace muralis {

class LocalizationManager;
class NotificationCenter;
class SettingsManager;

// The switch rows without state of their own; each returns a row named like its
// function ("DockIconSetting", ...).

// "show_dock_icon": stored only, since Linux has no Dock; saved on each change.
QWidget* makeDockIconSetting(SettingsManager& settings, const LocalizationManager& texts, QWidget* parent = nullptr);
// "auto_launch": each flip saves, and saving makes or removes the login item; when
// that fails the switch goes back and an error notice shows.
QWidget* makeLaunchAtLoginSetting(SettingsManager& settings, const LocalizationManager& texts,
                                  QWidget* parent = nullptr);
// "improved_menubar_sync": each change saves the settings, then posts
// "ImprovedMenuBarSyncChanged" with "enabled" set to the new value.
QWidget* makeImprovedMenuBarSyncSetting(SettingsManager& settings, NotificationCenter& center,
                                        const LocalizationManager& texts, QWidget* parent = nullptr);

} // namespace muralis
