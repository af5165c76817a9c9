/*
 * Builds the hide-desktop-icons row as a switch bound directly to DesktopIconManager: the switch
 * reads and writes the manager. Each manager change refreshes the switch and goes through
 * applyToggle into the settings, which are then saved. Whether the row is offered mirrors the
 * manager's availability through a widget property, and offeredChanged tells the page. When the
 * page shows the row, syncOnAppear asks the manager to match the system and copies the result into
 * the settings unsaved.
 */
#include "screens/settings/HideDesktopIconsSetting.h"

#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "engine/DesktopIconManager.h"
#include "screens/settings/SettingsItemRow.h"
#include "screens/settings/SettingsRowFrame.h"
#include "screens/settings/SwitchLine.h"

#include <QBoxLayout>
#include <QPointer>
#include <QShowEvent>

namespace muralis {

HideDesktopIconsSetting::HideDesktopIconsSetting(SettingsManager& settings, DesktopIconManager& icons, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_icons(icons)
{
    setObjectName(QStringLiteral("HideDesktopIconsSetting"));
    setAttribute(Qt::WA_TranslucentBackground);
    QBoxLayout* stack = settingsRowFrame(this, RowStack::horizontal);
    m_line = new SwitchLine(
        L(QStringLiteral("hide_desktop_icons")), [&icons] { return icons.isDesktopIconsHidden(); },
        [&icons](bool hidden) { icons.setDesktopIconsHidden(hidden); }, this);
    stack->addWidget(m_line);
    connect(&m_icons, &DesktopIconManager::isDesktopIconsHiddenChanged, this, [this] {
        m_line->refresh();
        applyToggle(m_icons.isDesktopIconsHidden());
    });
    setProperty(SettingsItemRow::OfferedProperty, icons.isAvailable());
    connect(&m_icons, &DesktopIconManager::availabilityChanged, this, [this] {
        setProperty(SettingsItemRow::OfferedProperty, m_icons.isAvailable());
        emit offeredChanged();
    });
}

void HideDesktopIconsSetting::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shown by the page, not brought back by the window system.
    if (!event->spontaneous())
        syncOnAppear();
}

void HideDesktopIconsSetting::syncOnAppear()
{
    QPointer<HideDesktopIconsSetting> self(this);
    // The QPointer lets the callback skip its write if the row has been destroyed by the time it
    // runs.
    m_icons.syncWithSystemState([self](bool hidden, DesktopIcons::Status) {
        if (self)
            self->m_settings.setHideDesktopIcons(hidden);
    });
    // The manager's current value is copied at once as well, whether or not the callback above has
    // run yet.
    m_settings.setHideDesktopIcons(m_icons.isDesktopIconsHidden());
}

void HideDesktopIconsSetting::applyToggle(bool hidden)
{
    m_settings.setHideDesktopIcons(hidden);
    m_settings.saveSettings();
}

} // namespace muralis
