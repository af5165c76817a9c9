#pragma once

#include "platform/SystemNotifier.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

#include <memory>

namespace muralis {

// Posts through org.freedesktop.Notifications ("Notify") on a D-Bus connection,
// the session bus by default. The call is asynchronous; a failed call is logged. A
// message's button is one action of the message, and what choosing the message does
// is its "default" action: the server's "ActionInvoked" for either runs it, its
// "NotificationClosed" forgets both.
class DBusSystemNotifier final : public QObject, public SystemNotifier {
    Q_OBJECT
public:
    static constexpr auto ServiceName = "org.freedesktop.Notifications";
    static constexpr auto ObjectPath = "/org/freedesktop/Notifications";
    static constexpr auto InterfaceName = "org.freedesktop.Notifications";
    // The server's default time-out.
    static constexpr int DefaultExpireTimeout = -1;
    // The key of a message's one button, and the key of choosing the message itself.
    static inline const QString ActionKey = QStringLiteral("chosen");
    static inline const QString DefaultActionKey = QStringLiteral("default");

    explicit DBusSystemNotifier(QDBusConnection connection = QDBusConnection::sessionBus());

    void post(const QString& title, const QString& body) override;
    void post(const QString& title, const QString& body, Action action) override;
    void finishPosting(std::chrono::milliseconds most) override;

private slots:
    void onActionInvoked(uint id, const QString& key);
    void onNotificationClosed(uint id, uint reason);

private:
    void notify(const QString& title, const QString& body, Action action);
    bool listenForActions();

    QDBusConnection m_connection;
    std::shared_ptr<int> m_pending = std::make_shared<int>(0); // calls not answered yet (main thread)
    bool m_listening = false;
    QHash<uint, Action> m_actions; // by the server's id of the message on show
};

} // namespace muralis
