#pragma once

#include "kit/VideoPlayer.h"

#include <QImage>
#include <QPointer>
#include <QVideoFrame>
#include <QWidget>

class QVideoSink;

namespace muralis {

class Scheduler;
class VideoFrameScaler;

// Shows the frames of a VideoPlayer as a plain picture: no controls, the video
// filling the view with its proportions kept and the overflow cropped (never bars),
// inside a rounded clip. It never starts, pauses, seeks or loops the player; its
// caller does. Other widgets may sit on top of it as its children or siblings.
//
// Frames are cropped and scaled to the view's pixel size on a worker thread, one
// at a time (a newer frame replaces one still waiting), in one pass with libswscale
// into pictures that are reused once no longer shown, and not at all while the
// view is hidden. Until the player's first frame arrives the view draws nothing,
// so what lies under it stays visible.
class VideoPlayerView final : public QWidget {
    Q_OBJECT
public:
    VideoPlayerView(Scheduler& scheduler, QWidget* parent);
    ~VideoPlayerView() override;

    // Shows `player`'s video in place of the current one; the view keeps the player
    // alive while it holds it. Null shows nothing.
    void setPlayer(VideoPlayerPtr player);
    const VideoPlayerPtr& player() const { return m_player; }

    void setCornerRadius(qreal radius);
    qreal cornerRadius() const { return m_cornerRadius; }

    // Whether a frame of the current player is on show.
    bool hasFrame() const { return !m_image.isNull(); }
    // The picture on show, at the view's pixel size.
    QImage currentImage() const { return m_image; }
    // How many frames were painted; for checks and measurements.
    qint64 paintedFrames() const { return m_paintedFrames; }

signals:
    // hasFrame() changed.
    void hasFrameChanged(bool hasFrame);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void frameArrived(const QVideoFrame& frame);
    void convertNext();
    void imageReady(const QImage& image, quint64 generation);
    QSize pixelSize() const;

    Scheduler& m_scheduler;
    VideoPlayerPtr m_player;
    QPointer<QVideoSink> m_sink;
    QMetaObject::Connection m_frames;
    QVideoFrame m_waitingFrame;
    QVideoFrame m_lastFrame; // kept to redo the picture after a resize
    bool m_converting = false;
    quint64 m_generation = 0; // a new player makes older conversions stale
    QImage m_image;
    // Turns frames into pictures on the workers, one frame at a time; shared with the
    // conversion under way, which may outlive the view.
    std::shared_ptr<VideoFrameScaler> m_scaler;
    qreal m_cornerRadius = 0;
    qint64 m_paintedFrames = 0;
};

} // namespace muralis
