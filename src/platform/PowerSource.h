#pragma once

#include <QObject>

namespace muralis {

// Whether the computer runs on its battery or on mains power.
class PowerSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PowerSource() override = default;

    // True while the computer runs on its battery; false on mains power, and when
    // no power service answers (a desktop without a battery has none to report).
    virtual bool isOnBattery() const = 0;

signals:
    void onBatteryChanged();
};

} // namespace muralis
