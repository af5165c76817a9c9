#pragma once

#include "platform/MediaProbe.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QStringList>

#include <optional>

namespace muralis {

// Answers from what the test sets per path: a video's size and duration, a frame,
// or an error; or per content, for files whose path the test cannot know (a
// download's temporary file). A file that was not set answers as one that holds no
// video. Records what it was asked, from any thread.
class FakeMediaProbe final : public MediaProbe {
public:
    struct FrameRequest {
        QString path;
        qint64 positionMs = 0;
        QSize maxSize;
        Seek seek = Seek::keyFrame;
    };

    MediaInfo probe(const QString& path) override
    {
        QMutexLocker lock(&m_mutex);
        m_probed.append(path);
        if (m_infos.contains(path))
            return m_infos.value(path);
        if (const auto known = byContent(path))
            return known->info;
        MediaInfo info;
        info.outcome = MediaInfo::Outcome::noVideo;
        info.error = QStringLiteral("no video stream");
        return info;
    }

    QImage frameAt(const QString& path, qint64 positionMs, const QSize& maxSize, QString* error, Seek seek,
                   bool* gaveUp) override
    {
        QMutexLocker lock(&m_mutex);
        m_frameRequests.append({path, positionMs, maxSize, seek});
        if (gaveUp)
            *gaveUp = m_slow.contains(path);
        if (m_slow.contains(path)) {
            if (error)
                *error = QStringLiteral("the media stack gave no answer in time");
            return {};
        }
        QImage frame = m_frames.value(path);
        if (const auto known = frame.isNull() && !m_infos.contains(path) ? byContent(path) : std::nullopt)
            frame = known->frame;
        if (frame.isNull()) {
            if (error)
                *error = QStringLiteral("no picture in the file");
            return {};
        }
        if (!maxSize.isEmpty() && (frame.width() > maxSize.width() || frame.height() > maxSize.height()))
            return frame.scaled(maxSize, Qt::KeepAspectRatio);
        return frame;
    }

    // `path` is a video of `size` lasting `durationMs`, whose frames are `frame`.
    void setVideo(const QString& path, QSize size, qint64 durationMs, const QImage& frame = {})
    {
        MediaInfo info;
        info.outcome = MediaInfo::Outcome::video;
        info.videoSize = size;
        info.durationMs = durationMs;
        info.hasDecoder = true;
        QMutexLocker lock(&m_mutex);
        m_infos.insert(path, info);
        if (!frame.isNull())
            m_frames.insert(path, frame);
    }
    // Every file holding exactly `bytes` is a video of `size` lasting `durationMs`, whose
    // frames are `frame` (none: it has no frame to show, as a file cut short).
    void setVideoContent(const QByteArray& bytes, QSize size, qint64 durationMs, const QImage& frame)
    {
        MediaInfo info;
        info.outcome = MediaInfo::Outcome::video;
        info.videoSize = size;
        info.durationMs = durationMs;
        info.hasDecoder = true;
        QMutexLocker lock(&m_mutex);
        m_contents.append({bytes, info, frame});
    }
    // Frames of `path` are not given in time, as on a machine too busy to decode them.
    void setFramesTooSlow(const QString& path)
    {
        QMutexLocker lock(&m_mutex);
        m_slow.insert(path);
    }
    void setInfo(const QString& path, const MediaInfo& info)
    {
        QMutexLocker lock(&m_mutex);
        m_infos.insert(path, info);
    }

    QStringList probed() const
    {
        QMutexLocker lock(&m_mutex);
        return m_probed;
    }
    QList<FrameRequest> frameRequests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_frameRequests;
    }

private:
    struct Content {
        QByteArray bytes;
        MediaInfo info;
        QImage frame;
    };
    // Called with the lock held.
    std::optional<Content> byContent(const QString& path) const
    {
        if (m_contents.isEmpty())
            return std::nullopt;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray bytes = file.readAll();
        for (const Content& content : m_contents)
            if (content.bytes == bytes)
                return content;
        return std::nullopt;
    }

    mutable QMutex m_mutex;
    QList<Content> m_contents;
    QHash<QString, MediaInfo> m_infos;
    QHash<QString, QImage> m_frames;
    QSet<QString> m_slow;
    QStringList m_probed;
    QList<FrameRequest> m_frameRequests;
};

} // namespace muralis
