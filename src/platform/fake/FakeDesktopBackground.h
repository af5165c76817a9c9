#pragma once

#include "platform/DesktopBackground.h"

#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <atomic>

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

    std::optional<QString> followScreens(const QList<Displays::Screen>& allScreens) override
    {
        QMutexLocker lock(&m_mutex);
        QList<quint32> numbers;
        for (const Displays::Screen& screen : allScreens)
            numbers.append(screen.number);
        m_followed.append(numbers);
        return std::nullopt;
    }
    // The screens of each followScreens call, in order.
    QList<QList<quint32>> followedScreens() const
    {
        QMutexLocker lock(&m_mutex);
        return m_followed;
    }

    // A desktop whose picture shows beyond it (as GNOME's overview does) when told so.
    bool showsPictureBeyondTheDesktop() const override { return m_beyond; }
    void setShowsPictureBeyondTheDesktop(bool beyond) { m_beyond = beyond; }
    // The pictures of every screen as "number=path" lines; empty when none shows one.
    QString currentPicture() override
    {
        QMutexLocker lock(&m_mutex);
        QStringList lines;
        for (auto it = m_images.cbegin(); it != m_images.cend(); ++it)
            if (!it.value().isEmpty())
                lines.append(QString::number(it.key()) + QLatin1Char('=') + it.value());
        return lines.join(QLatin1Char('\n'));
    }
    std::optional<QString> showVideoStill(const QString& stillPath, const QList<Displays::Screen>& screens,
                                          const QList<Displays::Screen>&) override
    {
        QMutexLocker lock(&m_mutex);
        m_stillCalls.append(stillPath);
        for (const Displays::Screen& screen : screens)
            m_images.insert(screen.number, stillPath);
        return std::nullopt;
    }
    // Puts the kept pictures back where every screen still shows a still.
    std::optional<QString> endVideoStill(const QString& kept, const QList<Displays::Screen>&) override
    {
        QMutexLocker lock(&m_mutex);
        m_endCalls += 1;
        const bool stillShown = std::any_of(m_images.cbegin(), m_images.cend(),
                                            [&](const QString& path) { return m_stillCalls.contains(path); });
        if (!stillShown)
            return std::nullopt;
        m_images.clear();
        for (const QString& line : kept.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const qsizetype at = line.indexOf(QLatin1Char('='));
            m_images.insert(line.left(at).toUInt(), line.mid(at + 1));
        }
        return std::nullopt;
    }
    // The stills shown, in order, and how often a video's end was told.
    QStringList stills() const
    {
        QMutexLocker lock(&m_mutex);
        return m_stillCalls;
    }
    int videoEnds() const
    {
        QMutexLocker lock(&m_mutex);
        return m_endCalls;
    }

private:
    mutable QMutex m_mutex;
    QList<QList<quint32>> m_followed;
    std::atomic_bool m_beyond = false;
    QStringList m_stillCalls;
    int m_endCalls = 0;
    QMap<quint32, QString> m_images;
    QList<quint32> m_calls;
    QSet<quint32> m_refused;
    QStringList m_refusedNameParts;
    QString m_refusal;
};

} // namespace muralis
