#include "screens/settings/SettingsSwitchRows.h"

#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "screens/settings/SettingsRowFrame.h"
#include "screens/settings/SwitchLine.h"

#include <QBoxLayout>

namespace muralis {

namespace {

// A row of one switch line over a Boolean setting, following its changes.
template<typename Set>
QWidget* makeSwitchRow(const char* name, const QString& label, SettingsManager& settings,
                       bool (SettingsManager::*get)() const, Set set, void (SettingsManager::*changed)(),
                       QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QLatin1String(name));
    row->setAttribute(Qt::WA_TranslucentBackground);
    QBoxLayout* stack = settingsRowFrame(row, RowStack::horizontal);
    auto* line = new SwitchLine(
        label, [&settings, get] { return (settings.*get)(); }, [&settings, set](bool on) { (settings.*set)(on); }, row);
    stack->addWidget(line);
    QObject::connect(&settings, changed, line, &SwitchLine::refresh);
    return row;
}

} // namespace

QWidget* makeLaunchAtLoginSetting(SettingsManager& settings, QWidget* parent)
{
    // A flip saves at once; when the login item cannot follow, the switch goes back
    // and a notice says so.
    return makeSwitchRow("LaunchAtLoginSetting", L(QStringLiteral("auto_launch")), settings,
                         &SettingsManager::launchAtLogin, &SettingsManager::changeLaunchAtLogin,
                         &SettingsManager::launchAtLoginChanged, parent);
}

} // namespace muralis
