#include "platform/DBusSystemNotifier.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QVariantMap>

namespace muralis {

namespace {
constexpr auto kLogPrefix = "[SystemNotifier]";
constexpr auto kIconName = "muralis";
} // namespace

SystemNotifier& SystemNotifier::shared()
{
    static DBusSystemNotifier notifier;
    return notifier;
}

DBusSystemNotifier::DBusSystemNotifier(QDBusConnection connection) : m_connection(std::move(connection))
{}

void DBusSystemNotifier::post(const QString& title, const QString& body)
{
    if (!m_connection.isConnected()) {
        qInfo().noquote() << kLogPrefix << "No session bus; not shown:" << body;
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(ServiceName), QLatin1String(ObjectPath),
                                                       QLatin1String(InterfaceName), QStringLiteral("Notify"));
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout):
    // a replaces_id of 0 makes every message a fresh one.
    call << QCoreApplication::applicationName() << quint32(0) << QString::fromLatin1(kIconName) << title << body
         << QStringList() << QVariantMap() << qint32(DefaultExpireTimeout);

    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [body](QDBusPendingCallWatcher* self) {
        const QDBusPendingReply<quint32> reply = *self;
        if (reply.isError())
            qInfo().noquote() << kLogPrefix << "The notification service did not answer:" << reply.error().message()
                              << "- not shown:" << body;
        self->deleteLater();
    });
}

} // namespace muralis
