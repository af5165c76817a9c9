/*
 * Keeps every observer as an entry under one mutex, with a token from a counter that only grows,
 * so removeObserver finds it by token. post drops entries whose context died, copies the matching
 * ones, then calls each copy with the lock released, so an observer may add, remove or post
 * without deadlock. Before each call it checks that the entry is still registered and its context
 * alive, so an observer removed by an earlier one in the same post is not run.
 */
#include "platform/NotificationCenter.h"

namespace muralis {

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, QObject* context, Observer observer)
{
    QMutexLocker lock(&m_mutex);
    Entry entry;
    // Tokens start at 1 and grow by one per add, so two live entries never share a token.
    entry.token = m_nextToken++;
    entry.name = name;
    entry.hasContext = context != nullptr;
    entry.context = context;
    entry.observer = std::move(observer);
    m_entries.append(std::move(entry));
    return m_entries.constLast().token;
}

void NotificationCenter::removeObserver(Token token)
{
    QMutexLocker lock(&m_mutex);
    m_entries.removeIf([token](const Entry& e) { return e.token == token; });
}

void NotificationCenter::post(const QString& name, const QVariant& object, const QVariantMap& userInfo)
{
    QList<Entry> targets;
    {
        QMutexLocker lock(&m_mutex);
        // Dead-context entries are dropped here rather than when the object dies. hasContext keeps
        // entries added with nullptr, whose QPointer is null too, from being dropped with them.
        m_entries.removeIf([](const Entry& e) { return e.hasContext && e.context.isNull(); });
        for (const Entry& e : std::as_const(m_entries))
            if (e.name == name)
                targets.append(e);
    }
    const Notification notification{name, object, userInfo};
    for (const Entry& e : std::as_const(targets)) {
        bool stillObserving = false;
        {
            QMutexLocker lock(&m_mutex);
            for (const Entry& current : std::as_const(m_entries))
                if (current.token == e.token) {
                    stillObserving = true;
                    break;
                }
        }
        if (!stillObserving || (e.hasContext && e.context.isNull()))
            continue;
        e.observer(notification);
    }
}

int NotificationCenter::observerCount(const QString& name) const
{
    QMutexLocker lock(&m_mutex);
    int count = 0;
    for (const Entry& e : m_entries)
        if (e.name == name && !(e.hasContext && e.context.isNull()))
            ++count;
    return count;
}

} // namespace muralis
