/*
 * Builds the update-check row of the settings page in one vertical frame. A SwitchLine is bound to
 * autoCheckUpdate, and an OptionPickerRow lists every UpdateCheckFrequency; both read and write
 * SettingsManager through lambdas. The store's change signals drive what is shown. A switch change
 * refreshes the switch and shows or hides the frequency line. A frequency change refreshes the
 * picker. Each of the two signals also saves the settings through saveSettingsOnChange.
 */
#include "screens/settings/UpdateCheckSetting.h"

#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "screens/settings/OptionPickerRow.h"
#include "screens/settings/SettingsRowFrame.h"
#include "screens/settings/SwitchLine.h"

#include <QBoxLayout>

namespace muralis {

UpdateCheckSetting::UpdateCheckSetting(SettingsManager& settings, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("UpdateCheckSetting"));
    setAttribute(Qt::WA_TranslucentBackground);
    QBoxLayout* stack = settingsRowFrame(this, RowStack::vertical, 12);
    m_switch = new SwitchLine(
        L(QStringLiteral("auto_check_updates")), [&settings] { return settings.autoCheckUpdate(); },
        [&settings](bool on) { settings.setAutoCheckUpdate(on); }, this);
    stack->addWidget(m_switch);

    QList<OptionPickerRow::Option> options;
    for (UpdateCheckFrequency frequency : allCases<UpdateCheckFrequency>())
        options.append({L(displayNameKey(frequency)), int(frequency)});
    const QString title = L(QStringLiteral("check_frequency"));
    m_frequency = new OptionPickerRow(
        title, title, options, [&settings] { return int(settings.updateCheckFrequency()); },
        [&settings](int value) { settings.setUpdateCheckFrequency(UpdateCheckFrequency(value)); }, this);
    // The line sits inside this row's frame: no padding of its own.
    m_frequency->layout()->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_frequency);
    // Visibility is set from the store here and again on each autoCheckUpdateChanged, not from the
    // click, so it follows the stored value.
    showFrequency();

    connect(&settings, &SettingsManager::autoCheckUpdateChanged, this, [this] {
        m_switch->refresh();
        showFrequency();
    });
    // A frequency change made elsewhere also refreshes the menu line.
    connect(&settings, &SettingsManager::updateCheckFrequencyChanged, m_frequency, &OptionPickerRow::refresh);
    saveSettingsOnChange(this, settings, &SettingsManager::autoCheckUpdateChanged);
    saveSettingsOnChange(this, settings, &SettingsManager::updateCheckFrequencyChanged);
}

void UpdateCheckSetting::showFrequency()
{
    m_frequency->setVisible(m_settings.autoCheckUpdate());
}

} // namespace muralis
