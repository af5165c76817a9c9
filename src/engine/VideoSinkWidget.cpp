/*
 * Paints the frames of its QVideoSink by converting at most one at a time, through the Scheduler
 * on a background thread, into an image already cropped and scaled to the widget's pixel size.
 * frameArrived keeps only the newest frame and starts a conversion when none is running;
 * imageReady clears that flag, stores the picture, asks for a repaint and goes on with any frame
 * that came meanwhile. paintEvent copies the image as it is when it matches the current size and
 * pixel ratio, and otherwise stretches it to fill the widget with fillRect.
 */
#include "engine/VideoSinkWidget.h"

#include "platform/Scheduler.h"

#include <QPainter>
#include <QPointer>
#include <QVideoSink>

namespace muralis {

VideoSinkWidget::VideoSinkWidget(QWidget* parent) : VideoSinkWidget(Scheduler::shared(), parent) {}

VideoSinkWidget::VideoSinkWidget(Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), m_scheduler(scheduler), m_sink(new QVideoSink(this))
{
    // paintEvent covers the whole rectangle, with black or with an image that fills it, so Qt need
    // not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &VideoSinkWidget::frameArrived);
}

QRectF VideoSinkWidget::fillRect(const QSizeF& frameSize, const QRectF& area)
{
    if (frameSize.isEmpty())
        return area;
    // Example: a 1920x1080 frame in a 1000x1000 area scales to about 1778x1000 and starts near x =
    // -389, so both sides overflow and are clipped.
    const QSizeF size = frameSize.scaled(area.size(), Qt::KeepAspectRatioByExpanding);
    return QRectF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                  size.height());
}

QImage VideoSinkWidget::fillImage(const QImage& image, const QSize& pixelSize)
{
    if (pixelSize.isEmpty() || image.isNull() || image.size() == pixelSize)
        return image;
    // Example: for a 1000x1000 target, a 1920x1080 image gets a 1080x1080 crop starting at x =
    // 420, which is then scaled down to 1000x1000.
    const QSize cropSize = pixelSize.scaled(image.size(), Qt::KeepAspectRatio);
    const QRect crop(QPoint((image.width() - cropSize.width()) / 2, (image.height() - cropSize.height()) / 2),
                     cropSize);
    if (crop.isEmpty())
        return image;
    const QImage cropped = crop.size() == image.size() ? image : image.copy(crop);
    return cropped.scaled(pixelSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QSize VideoSinkWidget::pixelSize() const
{
    // Example: a 1280x720 widget at a ratio of 1.5 asks for 1920x1080 images.
    return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

void VideoSinkWidget::frameArrived(const QVideoFrame& frame)
{
    // Overwriting drops any frame still waiting, so only the newest one gets converted.
    m_waitingFrame = frame;
    if (!m_converting)
        convertNext();
}

void VideoSinkWidget::convertNext()
{
    if (!m_waitingFrame.isValid())
        return;
    m_converting = true;
    QVideoFrame frame = std::exchange(m_waitingFrame, QVideoFrame());
    // Size and ratio are read when conversion starts; an image made before a resize is caught by
    // paintEvent's size check.
    const QSize target = pixelSize();
    const qreal ratio = devicePixelRatioF();
    // The widget may be gone when the picture is ready: it is then dropped.
    m_scheduler.runInBackground(
        this,
        [frame, target, ratio]() mutable {
            QImage image = fillImage(frame.toImage(), target);
            frame = QVideoFrame();   // the decoder gets its buffer back before the picture travels
            image.setDevicePixelRatio(ratio);
            return image;
        },
        [this](QImage image) { imageReady(image); });
}

void VideoSinkWidget::imageReady(const QImage& image)
{
    m_converting = false;
    // A null image, when the frame could not be converted, keeps the previous picture on screen.
    if (!image.isNull()) {
        m_image = image;
        update();
    }
    // With no frame waiting this returns at once, leaving m_converting false so that the next
    // frameArrived starts a conversion.
    convertNext();
}

void VideoSinkWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_image.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    if (m_image.size() == pixelSize() && m_image.devicePixelRatio() == devicePixelRatioF()) {
        painter.drawImage(QPoint(0, 0), m_image);
    } else {
        // Made for another size, e.g. the first frame after a resize.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(fillRect(m_image.deviceIndependentSize(), rect()), m_image);
    }
    // Counts every paint that draws an image, including repaints that show no new frame.
    ++m_paintedFrames;
}

} // namespace muralis
