#pragma once

#include "core/DownloadStats.h"
#include "core/NotificationType.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

namespace muralis {

// One in-app notice. Every item built gets a new random id; type and start time are
// fixed when it is built.
struct NotificationItem {
    QUuid id;
    NotificationType type = NotificationType::searching;
    QString message;                // already localised by the caller
    std::optional<double> progress; // 0.0 to 1.0; absent while indeterminate
    QDateTime startTime;
    std::optional<DownloadStats> downloadStats;
    // The user may end what the notice waits for (its card offers "Cancel").
    bool cancellable = false;

    static NotificationItem make(NotificationType type, const QString& message, const QDateTime& startTime)
    {
        NotificationItem item;
        item.id = QUuid::createUuid();
        item.type = type;
        item.message = message;
        item.startTime = startTime;
        return item;
    }

    bool operator==(const NotificationItem&) const = default;
};

// Where the running download stands among all downloads: "current of total".
struct DownloadTaskPosition {
    int current = 0;
    int total = 0;
    bool operator==(const DownloadTaskPosition&) const = default;
};

// The number of download notices and their mean progress.
struct DownloadProgressSummary {
    int count = 0;
    double averageProgress = 0.0;
    bool operator==(const DownloadProgressSummary&) const = default;
};

} // namespace muralis

Q_DECLARE_METATYPE(muralis::NotificationItem)
