#pragma once

#include "platform/SystemTray.h"

namespace muralis {

// A tray that is there or not, as the test says.
class FakeSystemTray final : public SystemTray {
public:
    explicit FakeSystemTray(bool present = true) : available(present) {}
    bool isAvailable() const override { return available; }

    bool available;
};

} // namespace muralis
