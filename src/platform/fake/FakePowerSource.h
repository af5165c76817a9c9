#pragma once

#include "platform/PowerSource.h"

namespace muralis {

// A power source switched by hand between battery and mains (mains at first).
class FakePowerSource final : public PowerSource {
    Q_OBJECT
public:
    bool isOnBattery() const override { return m_onBattery; }
    // Announces the change when the value differs, as the real one does.
    void setOnBattery(bool onBattery)
    {
        if (onBattery == m_onBattery)
            return;
        m_onBattery = onBattery;
        emit onBatteryChanged();
    }

private:
    bool m_onBattery = false;
};

} // namespace muralis
