// System notifications go to the freedesktop notification service: checked
// against a stand-in service on a private bus of our own.

#include "platform/AppIdentity.h"
#include "platform/DBusSystemNotifier.h"
#include "support/LogCapture.h"
#include "support/PrivateSessionBus.h"
#include "support/TestMain.h"

#include <QDBusConnection>

using namespace muralis;

// What a notification server would be sent.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString appName;
        uint replacesId = 0;
        QString icon;
        QVariantMap hints;
        QString summary;
        QString body;
        int timeout = 0;
    };
    QList<Call> calls;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        Q_UNUSED(actions)
        calls.append({appName, replacesId, icon, hints, summary, body, timeout});
        return uint(calls.size());
    }
};

class TestSystemNotifier : public QObject {
    Q_OBJECT

private:
    test::PrivateSessionBus bus;

private slots:
    void initTestCase()
    {
        if (test::PrivateSessionBus::daemonPath().isEmpty())
            QSKIP("dbus-daemon is not installed");
        QVERIFY(bus.start());
    }

    void postsTitleAndBodyAsFreshNotifications()
    {
        QDBusConnection serverSide = bus.connect(QStringLiteral("server"));
        QVERIFY(serverSide.isConnected());
        NotificationServer server;
        QVERIFY(serverSide.registerObject(QLatin1String(DBusSystemNotifier::ObjectPath), &server,
                                          QDBusConnection::ExportAllSlots));
        QVERIFY(serverSide.registerService(QLatin1String(DBusSystemNotifier::ServiceName)));

        QDBusConnection clientSide = bus.connect(QStringLiteral("client"));
        DBusSystemNotifier notifier(clientSide);
        notifier.post(QStringLiteral("Muralis Dynamic Wallpaper"), QStringLiteral("manual_mode_tip"));
        notifier.post(QStringLiteral("Muralis Dynamic Wallpaper"), QStringLiteral("<b>not markup</b>"));
        QTRY_COMPARE(server.calls.size(), 2);
        QCOMPARE(server.calls[0].appName, QCoreApplication::applicationName());
        QCOMPARE(server.calls[0].summary, QStringLiteral("Muralis Dynamic Wallpaper"));
        QCOMPARE(server.calls[0].body, QStringLiteral("manual_mode_tip"));
        QCOMPARE(server.calls[0].replacesId, 0u);
        // The application's icon (the test program is no installed one, and no
        // build icon lies beside it: the id), and its desktop entry.
        QCOMPARE(server.calls[0].icon, AppIdentity::iconFor(QCoreApplication::applicationFilePath()));
        QCOMPARE(server.calls[0].icon, AppIdentity::id());
        QCOMPARE(server.calls[0].hints.value(QStringLiteral("desktop-entry")).toString(), AppIdentity::id());
        QCOMPARE(server.calls[0].timeout, -1);
        QCOMPARE(server.calls[1].body, QStringLiteral("<b>not markup</b>"));

        serverSide.unregisterService(QLatin1String(DBusSystemNotifier::ServiceName));
        QDBusConnection::disconnectFromBus(serverSide.name());
        QDBusConnection::disconnectFromBus(clientSide.name());
    }

    void noServiceOnlyLogs()
    {
        test::LogCapture log;
        QDBusConnection clientSide = bus.connect(QStringLiteral("lonely"));
        DBusSystemNotifier notifier(clientSide);
        notifier.post(QStringLiteral("Muralis"), QStringLiteral("hello"));
        QTRY_VERIFY(
            !log.containing(QStringLiteral("not shown: hello")).filter(QStringLiteral("did not answer")).isEmpty());
        QDBusConnection::disconnectFromBus(clientSide.name());
    }

    void noBusOnlyLogs()
    {
        DBusSystemNotifier notifier(
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No session bus; not shown: hello")));
        notifier.post(QStringLiteral("Muralis"), QStringLiteral("hello"));
    }
};

MURALIS_TEST_MAIN(TestSystemNotifier)
#include "tst_systemnotifier.moc"
