#pragma once

#include <QImage>
#include <QVideoFrame>
#include <QWidget>

class QVideoSink;

namespace muralis {

// Paints the frames of a QVideoSink so that they fill the widget: the video keeps
// its proportions and is cropped where they differ. A frame is turned into an
// image only when it is painted.
class VideoSinkWidget final : public QWidget {
    Q_OBJECT
public:
    explicit VideoSinkWidget(QWidget* parent = nullptr);

    QVideoSink* videoSink() const { return m_sink; }
    // How many frames were painted; for checks and measurements.
    qint64 paintedFrames() const { return m_paintedFrames; }

    // The rectangle that a frame of `frameSize` fills in `area`, cropped to proportion.
    static QRectF fillRect(const QSizeF& frameSize, const QRectF& area);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVideoSink* m_sink;
    QVideoFrame m_frame;
    qint64 m_paintedFrames = 0;
};

} // namespace muralis
