#pragma once

// Reading what the notice manager shows, for the tests.

#include "core/GlobalNotificationManager.h"

#include <QStringList>

namespace muralis::test {

// The messages of the notices of one type on show, in the manager's order.
inline QStringList noticesOfType(const GlobalNotificationManager& notices, NotificationType type)
{
    QStringList messages;
    for (const NotificationEntry& entry : notices.activeNotifications())
        if (entry.item.type == type)
            messages << entry.item.message;
    return messages;
}

inline QStringList errorNotices(const GlobalNotificationManager& notices)
{
    return noticesOfType(notices, NotificationType::error);
}

// Success notices are finished "downloading" notices under their own keys.
inline QStringList successNotices(const GlobalNotificationManager& notices)
{
    QStringList messages;
    for (const NotificationEntry& entry : notices.activeNotifications())
        if (entry.key.startsWith(QLatin1String("success_")))
            messages << entry.item.message;
    return messages;
}

} // namespace muralis::test
