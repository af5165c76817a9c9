#include "screens/library/PreviewVideoView.h"

#include "app/components/VideoPlayer.h"
#include "app/components/VideoPlayerView.h"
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
    m_surface = new VideoPlayerView(scheduler, this);
    m_surface->hide();
    // No audio output is attached: the preview is silent. The player is this view's
    // child; the shared handle only lends it to the video view.
    m_player = new QMediaPlayer(this);
    m_player->setLoops(QMediaPlayer::Infinite);
    auto player = std::make_shared<VideoPlayer>(VideoPlayer::MediaPlayerPtr(m_player, [](QMediaPlayer*) {}));
    m_surface->setPlayer(player);
    // The size comes with each frame (asking the sink from its own size signal
    // would wait on the lock it holds while it signals).
    connect(player->videoSink(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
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
    m_surface->setPlayer(nullptr);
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
