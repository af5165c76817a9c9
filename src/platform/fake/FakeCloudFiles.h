#pragma once

#include "platform/CloudFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QStringList>

namespace muralis {

// A cloud provider that keeps the paths the test names. A placeholder is a cloud
// item whose data is not here (the test leaves no file at its path); finishing its
// download writes the file. The status of a path can be made unreadable and a
// download can be refused. Every path not named answers like the real Linux one.
class FakeCloudFiles final : public CloudFiles {
public:
    std::optional<bool> isCloudItem(const QString& path) const override
    {
        QMutexLocker lock(&m_mutex);
        ++m_statusReads;
        if (m_unreadable.contains(path))
            return std::nullopt;
        if (m_cloudItems.contains(path))
            return true;
        const QFileInfo file(path);
        if (path.isEmpty() || (!file.exists() && !file.isSymLink()))
            return std::nullopt;
        return false;
    }

    std::optional<QString> startDownloading(const QString& path) override
    {
        QMutexLocker lock(&m_mutex);
        m_downloadRequests.append(path);
        if (m_refusals.contains(path))
            return m_refusals.value(path);
        if (!m_cloudItems.contains(path))
            return QStringLiteral("not a cloud item");
        return std::nullopt;
    }

    // `path` is kept in the cloud and not on this computer.
    void addPlaceholder(const QString& path)
    {
        QMutexLocker lock(&m_mutex);
        m_cloudItems.insert(path);
    }
    // The provider brought the data: the file appears with `data`.
    void finishDownload(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(data);
    }
    void refuseDownload(const QString& path, const QString& reason)
    {
        QMutexLocker lock(&m_mutex);
        m_refusals.insert(path, reason);
    }
    void setStatusUnreadable(const QString& path)
    {
        QMutexLocker lock(&m_mutex);
        m_unreadable.insert(path);
    }

    QStringList downloadRequests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_downloadRequests;
    }
    int statusReads() const
    {
        QMutexLocker lock(&m_mutex);
        return m_statusReads;
    }

private:
    mutable QMutex m_mutex;
    QSet<QString> m_cloudItems;
    QSet<QString> m_unreadable;
    QHash<QString, QString> m_refusals;
    QStringList m_downloadRequests;
    mutable int m_statusReads = 0;
};

} // namespace muralis
