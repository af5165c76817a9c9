#pragma once

#include <QWidget>

namespace muralis {

class OptionPickerRow;
class SettingsManager;
class SwitchLine;

// The automatic update check: a switch and, only while it is on, the check
// frequency menu. Each change of either saves the settings once; switching off
// keeps the chosen frequency for when it comes back.
class UpdateCheckSetting final : public QWidget {
    Q_OBJECT
public:
    UpdateCheckSetting(SettingsManager& settings, QWidget* parent = nullptr);

    SwitchLine* switchLine() const { return m_switch; }
    OptionPickerRow* frequencyLine() const { return m_frequency; }

private:
    void showFrequency();

    SettingsManager& m_settings;
    SwitchLine* m_switch = nullptr;
    OptionPickerRow* m_frequency = nullptr;
};

} // namespace muralis
