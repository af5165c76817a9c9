#include "kit/VideoPlayerView.h"

#include "kit/Painting.h"
#include "kit/VideoFrameImage.h"
#include "kit/VideoFrameScaler.h"
#include "platform/Scheduler.h"

#include <QPainter>
#include <QVideoSink>

namespace muralis {

VideoPlayerView::VideoPlayerView(Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_scheduler(scheduler)
    , m_scaler(std::make_shared<VideoFrameScaler>())
{
    setAttribute(Qt::WA_NoSystemBackground);
}

VideoPlayerView::~VideoPlayerView() = default;

namespace {

// Where a frame of `frameSize` lies when it fills `area` with its proportions kept:
// centred, overflowing on one axis.
QRectF fillRect(const QSizeF& frameSize, const QRectF& area)
{
    if (frameSize.isEmpty())
        return area;
    const QSizeF size = frameSize.scaled(area.size(), Qt::KeepAspectRatioByExpanding);
    return QRectF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                  size.height());
}

} // namespace

void VideoPlayerView::setPlayer(VideoPlayerPtr player)
{
    if (player == m_player)
        return;
    disconnect(m_frames);
    m_player = std::move(player);
    m_sink = m_player ? m_player->videoSink() : nullptr;
    ++m_generation;
    m_waitingFrame = QVideoFrame();
    m_lastFrame = QVideoFrame();
    const bool hadFrame = hasFrame();
    m_image = QImage();
    if (m_sink) {
        m_frames = connect(m_sink, &QVideoSink::videoFrameChanged, this, &VideoPlayerView::frameArrived);
        // A paused player shows the frame it stands on at once.
        const QVideoFrame current = m_sink->videoFrame();
        if (current.isValid())
            frameArrived(current);
    }
    update();
    if (hadFrame)
        emit hasFrameChanged(false);
}

void VideoPlayerView::setCornerRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_cornerRadius))
        return;
    m_cornerRadius = radius;
    update();
}

QSize VideoPlayerView::pixelSize() const
{
    return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

void VideoPlayerView::frameArrived(const QVideoFrame& frame)
{
    if (!frame.isValid()) {
        // The player has nothing to show any more (stopped, or a new source).
        ++m_generation;
        m_waitingFrame = QVideoFrame();
        m_lastFrame = QVideoFrame();
        if (hasFrame()) {
            m_image = QImage();
            update();
            emit hasFrameChanged(false);
        }
        return;
    }
    m_waitingFrame = frame;
    m_lastFrame = frame;
    if (!m_converting && isVisible())
        convertNext();
}

void VideoPlayerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_converting)
        convertNext();
}

void VideoPlayerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Redo the last picture for the new size; the paint scales the old one meanwhile.
    if (!m_waitingFrame.isValid() && m_lastFrame.isValid())
        m_waitingFrame = m_lastFrame;
    if (!m_converting && isVisible())
        convertNext();
}

void VideoPlayerView::convertNext()
{
    const QSize target = pixelSize();
    if (!m_waitingFrame.isValid() || target.isEmpty())
        return;
    m_converting = true;
    QVideoFrame frame = std::exchange(m_waitingFrame, QVideoFrame());
    QPointer<VideoPlayerView> self(this);
    const quint64 generation = m_generation;
    if (!VideoFrameImage::converts(frame.pixelFormat())) {
        // Qt's own conversion, which needs the GUI thread (it makes graphics state
        // of the thread that asks); only for formats decoders rarely give.
        const QImage image = Painting::coverImage(frame.toImage(), target);
        QMetaObject::invokeMethod(
            this,
            [self, generation, image] {
                if (self)
                    self->imageReady(image, generation);
            },
            Qt::QueuedConnection);
        return;
    }
    m_scheduler.runInBackground(
        this,
        [frame, target, scaler = m_scaler]() mutable {
            // Cropped and scaled into the view's size in one pass, into a picture of
            // the scaler's that is no longer shown; turned frames the longer way.
            QImage image = VideoFrameImage::isTransformed(frame)
                ? Painting::coverImage(VideoFrameImage::convert(frame), target)
                : scaler->scaled(frame, target);
            frame = QVideoFrame();
            return image;
        },
        [self, generation](QImage image) {
            if (self)
                self->imageReady(image, generation);
        });
}

void VideoPlayerView::imageReady(const QImage& image, quint64 generation)
{
    m_converting = false;
    if (generation == m_generation && !image.isNull()) {
        const bool hadFrame = hasFrame();
        m_image = image;
        update();
        if (!hadFrame)
            emit hasFrameChanged(true);
    }
    if (isVisible())
        convertNext();
}

void VideoPlayerView::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area = rect();
    // The picture was made for the pixel size; one made for another size is cropped
    // and scaled again by the brush's transform.
    const QRectF picture = fillRect(QSizeF(m_image.size()), area);
    QBrush brush(m_image);
    QTransform transform;
    transform.translate(picture.left(), picture.top());
    transform.scale(picture.width() / m_image.width(), picture.height() / m_image.height());
    brush.setTransform(transform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    if (m_cornerRadius > 0)
        painter.drawPath(Painting::roundedRect(area, m_cornerRadius));
    else
        painter.drawRect(area);
    ++m_paintedFrames;
}

} // namespace muralis
