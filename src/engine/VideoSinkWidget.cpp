#include "engine/VideoSinkWidget.h"

#include <QPainter>
#include <QVideoSink>

namespace muralis {

VideoSinkWidget::VideoSinkWidget(QWidget* parent) : QWidget(parent), m_sink(new QVideoSink(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        m_frame = frame;
        update();
    });
}

QRectF VideoSinkWidget::fillRect(const QSizeF& frameSize, const QRectF& area)
{
    if (frameSize.isEmpty())
        return area;
    const QSizeF size = frameSize.scaled(area.size(), Qt::KeepAspectRatioByExpanding);
    return QRectF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                  size.height());
}

void VideoSinkWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage image = m_frame.isValid() ? m_frame.toImage() : QImage();
    if (image.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    const QRectF target = fillRect(image.size(), rect());
    painter.setClipRect(rect());
    if (target.size().toSize() != image.size() / image.devicePixelRatio())
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    ++m_paintedFrames;
}

} // namespace muralis
