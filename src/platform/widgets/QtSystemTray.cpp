/*
 * Answers whether the desktop offers a system tray by asking Qt directly.
 */
#include "platform/widgets/QtSystemTray.h"

#include <QSystemTrayIcon>

namespace muralis {

bool QtSystemTray::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace muralis
