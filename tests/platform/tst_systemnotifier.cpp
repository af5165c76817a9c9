// System notifications go to the freedesktop notification service: checked
// against a stand-in service on a private bus of our own.

#include "platform/AppIdentity.h"
#include "platform/DBusSystemNotifier.h"
#include "support/LogCapture.h"
#include "support/PrivateSessionBus.h"
#include "support/TestMain.h"

#include <QDBusConnection>

namespace tst_systemnotifier {

using namespace muralis;

// What a notification server would be sent.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One Notify call's arguments, in a field order of the test's own rather than the D-Bus order;
    // the slot below maps one to the other.
    struct Call {
        QString appName;
        uint replacesId = 0;
        QString icon;
        QVariantMap hints;
        QString summary;
        QString body;
        int timeout = 0;
        QStringList actions;
    };
    // Every Notify received, in arrival order: calls[i] is the call answered with id i + 1.
    QList<Call> calls;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        calls.append({appName, replacesId, icon, hints, summary, body, timeout, actions});
        // Ids are the count of calls so far, so the first Notify gets 1 and the fourth gets 4; the
        // ActionInvoked emissions in the action test name messages by these numbers.
        return uint(calls.size());
    }

signals:
    // Emitted by the test itself to play the server's part; they go out on the bus only where the
    // object was registered with ExportAllSignals.
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);
};

// Hears the server's closing signals on the notifier's connection: the bus hands a
// connection the signals of one sender in the order they were sent.
class HeardClosings : public QObject {
    Q_OBJECT
public:
    QList<uint> ids;
public slots:
    // The reason is ignored: only which ids arrived, and in what order, matters.
    void notificationClosed(uint id, uint) { ids.append(id); }
};

class TestSystemNotifier : public QObject {
    Q_OBJECT

private:
    // One private bus for the whole test case, started in initTestCase; each test opens its own
    // named connections on it and disconnects them at its end.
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
        // Object and service name are registered before the client connects, so the notifier's
        // first call already finds an owner for the name.
        QDBusConnection serverSide = bus.connect(QStringLiteral("server"));
        QVERIFY(serverSide.isConnected());
        NotificationServer server;
        QVERIFY(serverSide.registerObject(QLatin1String(DBusSystemNotifier::ObjectPath), &server,
                                          QDBusConnection::ExportAllSlots));
        QVERIFY(serverSide.registerService(QLatin1String(DBusSystemNotifier::ServiceName)));

        QDBusConnection clientSide = bus.connect(QStringLiteral("client"));
        DBusSystemNotifier notifier(clientSide);
        notifier.post(QStringLiteral("Muralis Dynamic Wallpaper"), QStringLiteral("manual_mode_tip"));
        // A body that looks like markup must reach the server exactly as given.
        notifier.post(QStringLiteral("Muralis Dynamic Wallpaper"), QStringLiteral("<b>not markup</b>"));
        // Posting is asynchronous, so the test waits until both calls have arrived before reading
        // them.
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
        // Under the notification specification, -1 leaves the expiry to the server's default.
        QCOMPARE(server.calls[0].timeout, -1);
        QVERIFY(server.calls[0].actions.isEmpty());
        QCOMPARE(server.calls[1].body, QStringLiteral("<b>not markup</b>"));

        serverSide.unregisterService(QLatin1String(DBusSystemNotifier::ServiceName));
        QDBusConnection::disconnectFromBus(serverSide.name());
        QDBusConnection::disconnectFromBus(clientSide.name());
    }

    // A message's button: the server's ActionInvoked for that message runs it once;
    // another message's, another key's, or a dismissed message's never does.
    void buttonRunsItsActionOnceWhenChosen()
    {
        QDBusConnection serverSide = bus.connect(QStringLiteral("server-actions"));
        NotificationServer server;
        QVERIFY(serverSide.registerObject(QLatin1String(DBusSystemNotifier::ObjectPath), &server,
                                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        QVERIFY(serverSide.registerService(QLatin1String(DBusSystemNotifier::ServiceName)));
        QDBusConnection clientSide = bus.connect(QStringLiteral("client-actions"));
        HeardClosings heard;
        // An empty service matches any sender; listening on the notifier's own connection puts the
        // closings in one ordered stream with the ActionInvoked signals.
        QVERIFY(clientSide.connect(QString(), QLatin1String(DBusSystemNotifier::ObjectPath),
                                   QLatin1String(DBusSystemNotifier::InterfaceName),
                                   QStringLiteral("NotificationClosed"), &heard, SLOT(notificationClosed(uint, uint))));
        DBusSystemNotifier notifier(clientSide);
        int quits = 0;
        int dismissedRuns = 0;
        notifier.post(QStringLiteral("Muralis"), QStringLiteral("keeps playing"),
                      {QStringLiteral("Quit"), [&] { ++quits; }});
        notifier.post(QStringLiteral("Muralis"), QStringLiteral("plain"));
        notifier.post(QStringLiteral("Muralis"), QStringLiteral("dismissed"),
                      {QStringLiteral("Quit"), [&] { ++dismissedRuns; }});
        int opened = 0;
        int quitsAfterOpening = 0;
        // The third part is the action run when the message itself is chosen, which adds a
        // "default" entry to the actions sent.
        notifier.post(QStringLiteral("Muralis"), QStringLiteral("opens"),
                      {QStringLiteral("Quit"), [&] { ++quitsAfterOpening; }, [&] { ++opened; }});
        // The plain QCOMPARE after this call relies on all four posts being answered by then, so
        // ids 1 to 4 belong to these messages before the signals below name them.
        notifier.finishPosting(std::chrono::seconds(10));
        QCOMPARE(server.calls.size(), 4);
        QCOMPARE(server.calls[0].actions, (QStringList{DBusSystemNotifier::ActionKey, QStringLiteral("Quit")}));
        QVERIFY(server.calls[1].actions.isEmpty());
        // The default action comes first with an empty label, then the Quit button under the
        // notifier's key.
        QCOMPARE(
            server.calls[3].actions,
            (QStringList{QStringLiteral("default"), QString(), DBusSystemNotifier::ActionKey, QStringLiteral("Quit")}));
        // The message itself chosen: its default action, and then neither again.
        emit server.ActionInvoked(4, QStringLiteral("default"));
        // Once the default has run, the same message's button key and a repeated default run
        // nothing: opened stays 1 and quitsAfterOpening stays 0.
        emit server.ActionInvoked(4, DBusSystemNotifier::ActionKey);
        emit server.ActionInvoked(4, QStringLiteral("default"));

        emit server.NotificationClosed(3, 2); // dismissed by the person
        // Message 2 was posted without a button, so its key runs nothing.
        emit server.ActionInvoked(2, DBusSystemNotifier::ActionKey);
        // Message 1 has no default action; its button key then arrives twice but runs only once.
        emit server.ActionInvoked(1, QStringLiteral("default"));
        emit server.ActionInvoked(3, DBusSystemNotifier::ActionKey);
        emit server.ActionInvoked(1, DBusSystemNotifier::ActionKey);
        emit server.ActionInvoked(1, DBusSystemNotifier::ActionKey);
        // Once a last signal came, every one before it came too.
        emit server.NotificationClosed(99, 1);
        // 99 is heard only after every earlier server signal has reached the notifier's
        // connection, so the counters below are final.
        QTRY_COMPARE(heard.ids, (QList<uint>{3, 99}));
        QCOMPARE(quits, 1);
        QCOMPARE(dismissedRuns, 0);
        QCOMPARE(opened, 1);
        QCOMPARE(quitsAfterOpening, 0);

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
        // The log line names the text not shown; the filter keeps only lines that also give the
        // unanswered call as the reason.
        QTRY_VERIFY(
            !log.containing(QStringLiteral("not shown: hello")).filter(QStringLiteral("did not answer")).isEmpty());
        QDBusConnection::disconnectFromBus(clientSide.name());
    }

    void noBusOnlyLogs()
    {
        // A bus path that cannot exist yields a connection that never connects.
        DBusSystemNotifier notifier(
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none")));
        // Registered before post(): QTest fails the test if this warning never appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No session bus; not shown: hello")));
        notifier.post(QStringLiteral("Muralis"), QStringLiteral("hello"));
    }
};

MURALIS_TEST_MAIN(TestSystemNotifier)

} // namespace tst_systemnotifier

#include "tst_systemnotifier.moc"
