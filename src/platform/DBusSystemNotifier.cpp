#include "platform/DBusSystemNotifier.h"

#include "base/LogCategories.h"
#include "platform/AppIdentity.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDeadlineTimer>
#include <QDebug>
#include <QPointer>
#include <QVariantMap>

namespace muralis {

namespace {
// NotificationClosed's reason for a message whose time ran out.
constexpr uint kClosedExpired = 1;
} // namespace

DBusSystemNotifier::DBusSystemNotifier(QDBusConnection connection) : m_connection(std::move(connection))
{}

void DBusSystemNotifier::post(const QString& title, const QString& body)
{
    notify(title, body, {});
}

void DBusSystemNotifier::post(const QString& title, const QString& body, Action action)
{
    notify(title, body, std::move(action));
}

bool DBusSystemNotifier::listenForActions()
{
    if (m_listening)
        return true;
    const QString service = QLatin1String(ServiceName);
    const QString path = QLatin1String(ObjectPath);
    const QString interface = QLatin1String(InterfaceName);
    m_listening = m_connection.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                                       SLOT(onActionInvoked(uint, QString)))
        && m_connection.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                                SLOT(onNotificationClosed(uint, uint)));
    if (!m_listening)
        qCWarning(lcPlatform).noquote() << "Cannot follow the notification service's buttons:"
                                        << m_connection.lastError().message();
    return m_listening;
}

void DBusSystemNotifier::notify(const QString& title, const QString& body, Action action)
{
    if (!m_connection.isConnected()) {
        qCWarning(lcPlatform).noquote() << "No session bus; not shown:" << body;
        return;
    }
    // Subscribed before the message goes out, so that no answer to it is missed.
    const bool withButton = action.onChosen && listenForActions();
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(ServiceName), QLatin1String(ObjectPath),
                                                       QLatin1String(InterfaceName), QStringLiteral("Notify"));
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout):
    // a replaces_id of 0 makes every message a fresh one. The icon is the theme's, or
    // the built one's file when the program is not installed; the desktop entry
    // tells the server which application speaks. Actions come as key and label pairs.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), AppIdentity::id()}};
    QStringList actions;
    if (withButton && action.onOpened)
        actions << DefaultActionKey << QString();
    if (withButton)
        actions << ActionKey << action.label;
    call << QCoreApplication::applicationName() << quint32(0)
         << AppIdentity::iconFor(QCoreApplication::applicationFilePath()) << title << body << actions << hints
         << qint32(DefaultExpireTimeout);

    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), QCoreApplication::instance());
    ++*m_pending;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [body, pending = m_pending, self = QPointer<DBusSystemNotifier>(this),
                      chosen = withButton ? std::move(action) : Action()](QDBusPendingCallWatcher* answered) {
                         --*pending;
                         const QDBusPendingReply<quint32> reply = *answered;
                         if (reply.isError())
                             qCWarning(lcPlatform).noquote()
                                 << "The notification service did not answer:" << reply.error().message()
                                 << "- not shown:" << body;
                         else if (chosen.onChosen && self)
                             self->m_actions.insert(reply.value(), chosen);
                         answered->deleteLater();
                     });
}

void DBusSystemNotifier::onActionInvoked(uint id, const QString& key)
{
    if (key != ActionKey && key != DefaultActionKey)
        return;
    const auto found = m_actions.constFind(id);
    if (found == m_actions.cend())
        return;
    const std::function<void()> chosen = key == ActionKey ? found->onChosen : found->onOpened;
    if (!chosen)
        return;
    // Taken out first: one of the message's actions runs, once, and may end the program.
    m_actions.erase(found);
    chosen();
}

void DBusSystemNotifier::onNotificationClosed(uint id, uint reason)
{
    // A message that expired may still sit in the desktop's list, with its button.
    if (reason != kClosedExpired)
        m_actions.remove(id);
}

void DBusSystemNotifier::finishPosting(std::chrono::milliseconds most)
{
    const QDeadlineTimer deadline(most);
    while (*m_pending > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

} // namespace muralis
