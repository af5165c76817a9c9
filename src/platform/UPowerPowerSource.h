#pragma once

#include "platform/PowerSource.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QStringList>
#include <QVariantMap>

namespace muralis {

// Reads UPower's "OnBattery" property and follows its changes. The first read is
// asynchronous: until it answers, and whenever the service is absent or fails to
// answer, the computer counts as being on mains power.
class UPowerPowerSource final : public PowerSource {
    Q_OBJECT
public:
    static constexpr auto ServiceName = "org.freedesktop.UPower";
    static constexpr auto ObjectPath = "/org/freedesktop/UPower";
    static constexpr auto InterfaceName = "org.freedesktop.UPower";
    static constexpr auto PropertyName = "OnBattery";
    static constexpr int CallTimeoutMs = 5000;

    explicit UPowerPowerSource(QDBusConnection connection = QDBusConnection::systemBus(), QObject* parent = nullptr);

    bool isOnBattery() const override { return m_onBattery; }

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void serviceOwnerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);

private:
    void readOnBattery();
    void setOnBattery(bool onBattery);

    QDBusConnection m_connection;
    QDBusServiceWatcher m_watcher;
    bool m_onBattery = false;
    // Bumped by every news of the value, so that an older read's late answer is dropped.
    quint64 m_generation = 0;
};

} // namespace muralis
