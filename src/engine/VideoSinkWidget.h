#pragma once

#include <QImage>
#include <QVideoFrame>
#include <QWidget>

class QVideoSink;

namespace muralis {

class Scheduler;

// Paints the frames of a QVideoSink so that they fill the widget: the video keeps
// its proportions and is cropped where they differ. Frames are turned into images
// of the widget's pixel size on a worker thread, one at a time, so that painting is
// a plain copy; a frame that arrives meanwhile replaces the one waiting, so a slow
// machine shows fewer frames instead of falling behind.
class VideoSinkWidget final : public QWidget {
    Q_OBJECT
public:
    explicit VideoSinkWidget(QWidget* parent = nullptr);
    VideoSinkWidget(Scheduler& scheduler, QWidget* parent);

    QVideoSink* videoSink() const { return m_sink; }
    // How many frames were painted; for checks and measurements.
    qint64 paintedFrames() const { return m_paintedFrames; }

    // The rectangle that a frame of `frameSize` fills in `area`, cropped to proportion.
    static QRectF fillRect(const QSizeF& frameSize, const QRectF& area);
    // `image` cropped to the proportions of `pixelSize` around its centre and scaled
    // to exactly that size; `image` itself when `pixelSize` is empty.
    static QImage fillImage(const QImage& image, const QSize& pixelSize);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void frameArrived(const QVideoFrame& frame);
    QSize pixelSize() const;
    void convertNext();
    void imageReady(const QImage& image);

    Scheduler& m_scheduler;
    QVideoSink* m_sink;
    QVideoFrame m_waitingFrame;
    bool m_converting = false;
    QImage m_image;
    qint64 m_paintedFrames = 0;
};

} // namespace muralis
