#pragma once

#include <QWidget>

namespace muralis {

class DesktopIconManager;
class SettingsManager;
class SwitchLine;

// The desktop-icon switch. It shows and sets the desktop-icon manager's state;
// each change of that state while the row lives (from the switch, the status
// menu or the desktop itself) is copied into the settings and saved. Each time
// the row is shown, the manager first adopts the desktop's real state. On a desktop
// without icons to hide the row is not offered (SettingsItemRow::OfferedProperty).
class HideDesktopIconsSetting final : public QWidget {
    Q_OBJECT
public:
    HideDesktopIconsSetting(SettingsManager& settings, DesktopIconManager& icons, QWidget* parent = nullptr);

    SwitchLine* line() const { return m_line; }

    // The manager adopts the desktop's state (nothing is applied); the settings'
    // copy takes the manager's value, unsaved.
    void syncOnAppear();
    // The manager's value changed: the settings' copy follows and is saved.
    void applyToggle(bool hidden);

signals:
    // Whether the row is offered changed: the page lays its rows out again.
    void offeredChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    SettingsManager& m_settings;
    DesktopIconManager& m_icons;
    SwitchLine* m_line = nullptr;
};

} // namespace muralis
