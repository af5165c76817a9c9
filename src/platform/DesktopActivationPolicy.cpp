/*
 * Records the foreground or background mode and logs only real changes; setting the mode already
 * held does nothing.
 */
#include "platform/DesktopActivationPolicy.h"
#include "base/LogCategories.h"

#include <QDebug>

namespace muralis {

void DesktopActivationPolicy::setActivationPolicy(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    qCInfo(lcPlatform).noquote() << (mode == Mode::regular ? "Foreground: the main window may be shown"
                                                           : "Background: the application lives in the status area");
}

} // namespace muralis
