#include "platform/DBusSystemNotifier.h"

#include "platform/AppIdentity.h"
#include "platform/LogCategories.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDeadlineTimer>
#include <QDebug>
#include <QVariantMap>

namespace muralis {

namespace {} // namespace

DBusSystemNotifier::DBusSystemNotifier(QDBusConnection connection) : m_connection(std::move(connection))
{}

void DBusSystemNotifier::post(const QString& title, const QString& body)
{
    if (!m_connection.isConnected()) {
        qCWarning(lcPlatform).noquote() << "No session bus; not shown:" << body;
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(ServiceName), QLatin1String(ObjectPath),
                                                       QLatin1String(InterfaceName), QStringLiteral("Notify"));
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout):
    // a replaces_id of 0 makes every message a fresh one. The icon is the theme's, or
    // the built one's file when the program is not installed; the desktop entry
    // tells the server which application speaks.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), AppIdentity::id()}};
    call << QCoreApplication::applicationName() << quint32(0)
         << AppIdentity::iconFor(QCoreApplication::applicationFilePath()) << title << body << QStringList() << hints
         << qint32(DefaultExpireTimeout);

    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), QCoreApplication::instance());
    ++*m_pending;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [body, pending = m_pending](QDBusPendingCallWatcher* self) {
                         --*pending;
                         const QDBusPendingReply<quint32> reply = *self;
                         if (reply.isError())
                             qCWarning(lcPlatform).noquote()
                                 << "The notification service did not answer:" << reply.error().message()
                                 << "- not shown:" << body;
                         self->deleteLater();
                     });
}

void DBusSystemNotifier::finishPosting(std::chrono::milliseconds most)
{
    const QDeadlineTimer deadline(most);
    while (*m_pending > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

} // namespace muralis
