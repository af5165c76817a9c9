#pragma once

#include "platform/SystemNotifier.h"

#include <QList>
#include <QStringList>

namespace muralis {

// Records every posted message.
class FakeSystemNotifier final : public SystemNotifier {
public:
    struct Message {
        QString title;
        QString body;
    };

    void post(const QString& title, const QString& body) override { messages.append({title, body}); }

    QStringList bodies() const
    {
        QStringList result;
        for (const Message& message : messages)
            result.append(message.body);
        return result;
    }

    QList<Message> messages;
};

} // namespace muralis
