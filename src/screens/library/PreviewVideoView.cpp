#include "screens/library/PreviewVideoView.h"

#include "engine/VideoSinkWidget.h"
#include "platform/Scheduler.h"

#include <QMediaPlayer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

namespace muralis {

PreviewVideoView::PreviewVideoView(Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_surface = new VideoSinkWidget(scheduler, this);
    m_surface->hide();
    // No audio output is attached: the preview is silent.
    m_player = new QMediaPlayer(this);
    m_player->setLoops(QMediaPlayer::Infinite);
    m_player->setVideoSink(m_surface->videoSink());
    // The size comes with each frame (asking the sink from its own size signal
    // would wait on the lock it holds while it signals).
    connect(m_surface->videoSink(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        const QSize size = frame.size();
        if (size.isEmpty() || size == m_videoSize)
            return;
        const bool first = m_videoSize.isEmpty();
        m_videoSize = size;
        placeSurface();
        m_surface->show();
        if (first)
            emit ready();
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString& text) {
        if (error != QMediaPlayer::NoError)
            emit failed(text);
    });
}

PreviewVideoView::~PreviewVideoView()
{
    stop();
}

void PreviewVideoView::play(const QString& path)
{
    m_videoSize = QSize();
    m_surface->hide();
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
}

void PreviewVideoView::stop()
{
    if (!m_player)
        return;
    m_player->stop();
    m_player->setSource(QUrl());
}

bool PreviewVideoView::isPlaying() const
{
    return m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
}

QRect PreviewVideoView::fitRect(const QSize& frame, const QRect& area)
{
    if (frame.isEmpty() || area.isEmpty())
        return area;
    const QSize size = frame.scaled(area.size(), Qt::KeepAspectRatio);
    return QRect(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2,
                 size.width(), size.height());
}

void PreviewVideoView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeSurface();
}

void PreviewVideoView::placeSurface()
{
    m_surface->setGeometry(fitRect(m_videoSize, rect()));
}

} // namespace muralis
