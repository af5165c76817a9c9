#pragma once

// Reading what the notice manager shows, for the tests.

#include "core/GlobalNotificationManager.h"

#include <QStringList>

namespace muralis::test {

// The messages of the error notices on show, in the manager's order.
inline QStringList errorNotices(const GlobalNotificationManager& notices)
{
    QStringList messages;
    for (const NotificationEntry& entry : notices.activeNotifications())
        if (entry.item.type == NotificationType::error)
            messages << entry.item.message;
    return messages;
}

// The messages of the success notices on show, in the manager's order.
inline QStringList successNotices(const GlobalNotificationManager& notices)
{
    QStringList messages;
    for (const NotificationEntry& entry : notices.activeNotifications())
        if (entry.key.startsWith(QLatin1String("success_")))
            messages << entry.item.message;
    return messages;
}

} // namespace muralis::test
