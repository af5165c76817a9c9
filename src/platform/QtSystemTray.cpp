/*
 * Gives one shared QtSystemTray for the whole program and asks Qt whether the desktop offers a
 * tray.
 */
#include "platform/QtSystemTray.h"

#include <QSystemTrayIcon>

namespace muralis {

SystemTray& SystemTray::shared()
{
    static QtSystemTray tray;
    return tray;
}

bool QtSystemTray::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace muralis
