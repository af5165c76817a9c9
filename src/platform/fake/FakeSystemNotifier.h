#pragma once

#include "platform/SystemNotifier.h"

#include <QList>
#include <QStringList>

namespace muralis {

// Records every posted message, with its button when it has one.
class FakeSystemNotifier final : public SystemNotifier {
public:
    struct Message {
        QString title;
        QString body;
        Action action; // no label: a message without a button
    };

    void post(const QString& title, const QString& body) override { messages.append({title, body, {}}); }
    void post(const QString& title, const QString& body, Action action) override
    {
        messages.append({title, body, std::move(action)});
    }

    QStringList bodies() const
    {
        QStringList result;
        for (const Message& message : messages)
            result.append(message.body);
        return result;
    }
    // The person chooses the button of message `index`, as the desktop tells it.
    void choose(qsizetype index)
    {
        if (const auto chosen = messages.value(index).action.onChosen)
            chosen();
    }

    // The person chooses message `index` itself (its default action).
    void open(qsizetype index)
    {
        if (const auto opened = messages.value(index).action.onOpened)
            opened();
    }

    QList<Message> messages;
};

} // namespace muralis
