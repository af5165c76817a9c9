#pragma once

#include "platform/DesktopBackground.h"

#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStringList>

namespace muralis {

// Records the image of each screen (by display number) and the order of the calls;
// a screen can be told to refuse. Safe to call from a worker thread.
class FakeDesktopBackground final : public DesktopBackground {
public:
    std::optional<QString> setImage(const QString& path, const Displays::Screen& screen) override
    {
        if (std::optional<QString> refused = refusesFile(path))
            return refused;
        QMutexLocker lock(&m_mutex);
        m_calls.append(screen.number);
        if (m_refused.contains(screen.number))
            return m_refusal;
        m_images.insert(screen.number, path);
        return std::nullopt;
    }

    // A name rule of the desktop: files whose name holds `part` are turned down.
    std::optional<QString> refusesFile(const QString& path) const override
    {
        QMutexLocker lock(&m_mutex);
        for (const QString& part : m_refusedNameParts)
            if (QFileInfo(path).fileName().contains(part))
                return QStringLiteral("The desktop cannot take this name");
        return std::nullopt;
    }
    void refuseNamesWith(const QString& part)
    {
        QMutexLocker lock(&m_mutex);
        m_refusedNameParts.append(part);
    }

    // Calls for this screen answer `error` from now on.
    void refuse(quint32 screenNumber, QString error = QStringLiteral("The screen refused the image"))
    {
        QMutexLocker lock(&m_mutex);
        m_refused.insert(screenNumber);
        m_refusal = std::move(error);
    }
    // Calls for this screen succeed again.
    void accept(quint32 screenNumber)
    {
        QMutexLocker lock(&m_mutex);
        m_refused.remove(screenNumber);
    }
    // What a screen shows: the last path set, or empty.
    QString image(quint32 screenNumber) const
    {
        QMutexLocker lock(&m_mutex);
        return m_images.value(screenNumber);
    }
    void showImage(quint32 screenNumber, const QString& path)
    {
        QMutexLocker lock(&m_mutex);
        m_images.insert(screenNumber, path);
    }
    // The screens asked, in order, refused ones included.
    QList<quint32> calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

private:
    mutable QMutex m_mutex;
    QMap<quint32, QString> m_images;
    QList<quint32> m_calls;
    QSet<quint32> m_refused;
    QStringList m_refusedNameParts;
    QString m_refusal;
};

} // namespace muralis
