#pragma once

namespace muralis {

// Whether the desktop shows status items (a system tray or a StatusNotifier host).
// Asked each time it matters, since a tray can come and go while we run.
class SystemTray {
public:
    virtual ~SystemTray() = default;

    virtual bool isAvailable() const = 0;
};

} // namespace muralis
