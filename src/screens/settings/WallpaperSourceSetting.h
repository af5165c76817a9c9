#pragma once

#include "core/SettingsOptions.h"

#include <QMap>
#include <QWidget>

namespace muralis {

class SettingsManager;
class SwitchToggle;

// Where automatic and status-menu changes take wallpapers from: one chip with a
// small switch per source (online, local). Each flip saves the settings; both
// may be off, which the rest of the program treats as no source chosen.
class WallpaperSourceSetting final : public QWidget {
    Q_OBJECT
public:
    WallpaperSourceSetting(SettingsManager& settings, QWidget* parent = nullptr);

    bool isSourceEnabled(WallpaperSource source) const;
    // Adds or removes the source and saves; a source already so saves nothing.
    void toggleSource(WallpaperSource source, bool on);
    SwitchToggle* sourceSwitch(WallpaperSource source) const { return m_switches.value(source); }

private:
    void refresh();

    SettingsManager& m_settings;
    QMap<WallpaperSource, SwitchToggle*> m_switches;
};

} // namespace muralis
