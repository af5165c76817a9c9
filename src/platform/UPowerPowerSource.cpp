/*
 * Tracks the OnBattery property through three paths. These are asynchronous Get calls,
 * PropertiesChanged signals and changes of the service's owner. Every path ends in setOnBattery,
 * which emits only on a real change. A generation counter ties each Get answer to the news that
 * was current when it was asked, so that a newer value never gets overwritten by a late reply.
 */
#include "platform/UPowerPowerSource.h"
#include "base/LogCategories.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDebug>

namespace muralis {

namespace {
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
} // namespace

UPowerPowerSource::UPowerPowerSource(QDBusConnection connection, QObject* parent)
    : PowerSource(parent)
    , m_connection(std::move(connection))
    , m_watcher(QLatin1String(ServiceName), m_connection, QDBusServiceWatcher::WatchForOwnerChange)
{
    // Without a bus nothing is watched or read, and m_onBattery keeps its initial false.
    if (!m_connection.isConnected()) {
        qCInfo(lcPlatform).noquote() << "No system bus: counting as mains power";
        return;
    }
    connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &UPowerPowerSource::serviceOwnerChanged);
    // The old-style SLOT string must match propertiesChanged's parameter types exactly, or the
    // signal is never delivered.
    m_connection.connect(QLatin1String(ServiceName), QLatin1String(ObjectPath), kPropertiesInterface,
                         QStringLiteral("PropertiesChanged"), this,
                         SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    readOnBattery();
}

void UPowerPowerSource::readOnBattery()
{
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(ServiceName), QLatin1String(ObjectPath),
                                                       kPropertiesInterface, QStringLiteral("Get"));
    call << QLatin1String(InterfaceName) << QLatin1String(PropertyName);
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call, CallTimeoutMs), this);
    // For example, read 1 is pending, then a PropertiesChanged with OnBattery true bumps the
    // counter to 2. Read 1's late answer then fails the check below and is dropped.
    const quint64 generation = ++m_generation;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher* w) {
        // deleteLater, since the watcher is still inside its own finished signal.
        w->deleteLater();
        if (generation != m_generation)
            return;
        const QDBusPendingReply<QDBusVariant> reply = *w;
        // An error answer also counts as mains power, so a service that does not answer never
        // leaves the value at true.
        if (reply.isError()) {
            qCWarning(lcPlatform).noquote() << QStringLiteral("No answer from the power service (")
                    + reply.error().name() + QStringLiteral("): counting as mains power");
            setOnBattery(false);
            return;
        }
        setOnBattery(reply.value().variant().toBool());
    });
}

void UPowerPowerSource::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                          const QStringList& invalidated)
{
    if (interface != QLatin1String(InterfaceName))
        return;
    const QString property = QLatin1String(PropertyName);
    if (changed.contains(property)) {
        // The bump drops any Get still in flight, since this value is newer than its answer can
        // be.
        ++m_generation;
        setOnBattery(changed.value(property).toBool());
    } else if (invalidated.contains(property)) {
        // An invalidated property carries no value, so it is asked for again.
        readOnBattery();
    }
}

void UPowerPowerSource::serviceOwnerChanged(const QString&, const QString&, const QString& newOwner)
{
    // An empty new owner means the service left the bus. The value turns false, and the bump drops
    // answers still due from the old owner.
    if (newOwner.isEmpty()) {
        ++m_generation;
        setOnBattery(false);
    } else {
        readOnBattery();
    }
}

void UPowerPowerSource::setOnBattery(bool onBattery)
{
    // The initial read of false emits nothing, because the value starts as false.
    if (onBattery == m_onBattery)
        return;
    m_onBattery = onBattery;
    qCInfo(lcPlatform).noquote() << (onBattery ? "On battery power" : "On mains power");
    emit onBatteryChanged();
}

} // namespace muralis
