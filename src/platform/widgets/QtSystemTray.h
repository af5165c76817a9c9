#pragma once

#include "platform/SystemTray.h"

namespace muralis {

// Qt's own answer (the X11 tray selection or a StatusNotifierWatcher on D-Bus).
class QtSystemTray final : public SystemTray {
public:
    bool isAvailable() const override;
};

} // namespace muralis
