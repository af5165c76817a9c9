#pragma once

#include "platform/MediaProbe.h"

#include <QHash>
#include <QMutex>
#include <QStringList>

namespace muralis {

// Answers from what the test sets per path: a video's size and duration, a frame,
// or an error. A path that was not set answers as a file that holds no video.
// Records what it was asked, from any thread.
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
        MediaInfo info;
        info.outcome = MediaInfo::Outcome::noVideo;
        info.error = QStringLiteral("no video stream");
        return info;
    }

    QImage frameAt(const QString& path, qint64 positionMs, const QSize& maxSize, QString* error, Seek seek) override
    {
        QMutexLocker lock(&m_mutex);
        m_frameRequests.append({path, positionMs, maxSize, seek});
        const QImage frame = m_frames.value(path);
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
    mutable QMutex m_mutex;
    QHash<QString, MediaInfo> m_infos;
    QHash<QString, QImage> m_frames;
    QStringList m_probed;
    QList<FrameRequest> m_frameRequests;
};

} // namespace muralis
