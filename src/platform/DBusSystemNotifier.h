#pragma once

#include "platform/SystemNotifier.h"

#include <QDBusConnection>

#include <memory>

namespace muralis {

// Posts through org.freedesktop.Notifications ("Notify") on a D-Bus connection,
// the session bus by default. The call is asynchronous; a failed call is logged.
class DBusSystemNotifier final : public SystemNotifier {
public:
    static constexpr auto ServiceName = "org.freedesktop.Notifications";
    static constexpr auto ObjectPath = "/org/freedesktop/Notifications";
    static constexpr auto InterfaceName = "org.freedesktop.Notifications";
    // The server's default time-out.
    static constexpr int DefaultExpireTimeout = -1;

    explicit DBusSystemNotifier(QDBusConnection connection = QDBusConnection::sessionBus());

    void post(const QString& title, const QString& body) override;
    void finishPosting(std::chrono::milliseconds most) override;

private:
    QDBusConnection m_connection;
    std::shared_ptr<int> m_pending = std::make_shared<int>(0); // calls not answered yet (main thread)
};

} // namespace muralis
