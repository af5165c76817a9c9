// The power source reads UPower's "OnBattery": checked against a stand-in power
// service on a private bus of our own.

#include "platform/UPowerPowerSource.h"
#include "support/LogCapture.h"
#include "support/PrivateSessionBus.h"
#include "support/TestMain.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>

namespace tst_powersource {

using namespace muralis;

// What UPower answers about the power supply.
class PowerService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UPower")
    Q_PROPERTY(bool OnBattery READ onBattery)
public:
    bool onBattery() const { return battery; }
    // Changes the value and announces it as UPower does.
    void switchTo(QDBusConnection& bus, bool value)
    {
        battery = value;
        QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(UPowerPowerSource::ObjectPath),
                                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("PropertiesChanged"));
        signal << QLatin1String(UPowerPowerSource::InterfaceName) << QVariantMap{{QStringLiteral("OnBattery"), value}}
               << QStringList();
        bus.send(signal);
    }
    bool battery = false;
};

class TestPowerSource : public QObject {
    Q_OBJECT

private:
    test::PrivateSessionBus bus;

    QDBusConnection connect(const QString& name) { return bus.connect(name); }
    // The stand-in service on a connection of its own.
    QDBusConnection serve(PowerService& service)
    {
        QDBusConnection serverSide = connect(QStringLiteral("server"));
        serverSide.registerObject(QLatin1String(UPowerPowerSource::ObjectPath), &service,
                                  QDBusConnection::ExportAllProperties);
        serverSide.registerService(QLatin1String(UPowerPowerSource::ServiceName));
        return serverSide;
    }

private slots:
    void initTestCase()
    {
        if (test::PrivateSessionBus::daemonPath().isEmpty())
            QSKIP("dbus-daemon is not installed");
        QVERIFY(bus.start());
    }

    void readsAndFollowsOnBattery()
    {
        PowerService service;
        service.battery = true;
        QDBusConnection serverSide = serve(service);
        UPowerPowerSource source(connect(QStringLiteral("client")));
        QVERIFY(!source.isOnBattery()); // mains until the service answered
        QSignalSpy changed(&source, &PowerSource::onBatteryChanged);
        QTRY_VERIFY(source.isOnBattery());
        QCOMPARE(changed.count(), 1);

        service.switchTo(serverSide, false);
        QTRY_VERIFY(!source.isOnBattery());
        service.switchTo(serverSide, true);
        QTRY_VERIFY(source.isOnBattery());
        QCOMPARE(changed.count(), 3);

        // The service going away means mains power; its return is read again.
        serverSide.unregisterService(QLatin1String(UPowerPowerSource::ServiceName));
        QTRY_VERIFY(!source.isOnBattery());
        serverSide.registerService(QLatin1String(UPowerPowerSource::ServiceName));
        QTRY_VERIFY(source.isOnBattery());
        QDBusConnection::disconnectFromBus(serverSide.name());
    }

    void noServiceMeansMains()
    {
        test::LogCapture log;
        UPowerPowerSource source(connect(QStringLiteral("lonely")));
        QSignalSpy changed(&source, &PowerSource::onBatteryChanged);
        // The bus's answer to the reading, that nobody serves it, is handled.
        QTRY_COMPARE(log.count(QStringLiteral("No answer from the power service")), 1);
        QVERIFY(!source.isOnBattery());
        QCOMPARE(changed.count(), 0);

        UPowerPowerSource unconnected(QDBusConnection(QStringLiteral("no such bus")));
        QVERIFY(!unconnected.isOnBattery());
    }
};

MURALIS_TEST_MAIN(TestPowerSource)

} // namespace tst_powersource

#include "tst_powersource.moc"
