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
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &VideoSinkWidget::frameArrived);
}

QRectF VideoSinkWidget::fillRect(const QSizeF& frameSize, const QRectF& area)
{
    if (frameSize.isEmpty())
        return area;
    const QSizeF size = frameSize.scaled(area.size(), Qt::KeepAspectRatioByExpanding);
    return QRectF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                  size.height());
}

void VideoSinkWidget::frameArrived(const QVideoFrame& frame)
{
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
    QPointer<VideoSinkWidget> self(this);
    Scheduler& scheduler = m_scheduler;
    m_scheduler.runInBackground([frame, self, &scheduler]() mutable {
        const QImage image = frame.toImage();
        frame = QVideoFrame();
        // Checked on the main thread: the widget may be gone by then.
        scheduler.runOnMain(nullptr, [self, image] {
            if (self)
                self->imageReady(image);
        });
    });
}

void VideoSinkWidget::imageReady(const QImage& image)
{
    m_converting = false;
    if (!image.isNull()) {
        m_image = image;
        update();
    }
    convertNext();
}

void VideoSinkWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_image.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    const QRectF target = fillRect(m_image.size(), rect());
    if (target.size().toSize() != m_image.size())
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
    ++m_paintedFrames;
}

} // namespace muralis
