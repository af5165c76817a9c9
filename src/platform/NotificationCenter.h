#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

namespace muralis {

// A named notification: name, sender object (any value, often empty) and user info.
struct Notification {
    QString name;
    QVariant object;
    QVariantMap userInfo;
};

// Process-wide broadcast of named notifications ("languageChanged",
// "WallpaperDownloadCompleted", ...). Observers run synchronously on the posting
// thread, in the order they were added; an observer whose context object was
// destroyed is skipped and dropped.
class NotificationCenter {
public:
    using Observer = std::function<void(const Notification&)>;
    using Token = quint64;

    static NotificationCenter& defaultCenter();

    // Adds an observer of one name; the observer is dropped automatically when
    // `context` is destroyed (pass nullptr to keep it until removed).
    Token addObserver(const QString& name, QObject* context, Observer observer);
    void removeObserver(Token token);

    void post(const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {});

    int observerCount(const QString& name) const;

private:
    struct Entry {
        Token token = 0;
        QString name;
        bool hasContext = false;
        QPointer<QObject> context;
        Observer observer;
    };
    mutable QMutex m_mutex;
    QList<Entry> m_entries;
    Token m_nextToken = 1;
};

} // namespace muralis
