#include "screens/library/PreviewVideoView.h"

#include "base/FileNames.h"
#include "kit/VideoPlayer.h"
#include "kit/VideoPlayerView.h"
#include "platform/Scheduler.h"

#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

namespace muralis {

PreviewVideoView::PreviewVideoView(Scheduler& scheduler, QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_surface = new VideoPlayerView(scheduler, this);
    m_surface->hide();
}

PreviewVideoView::~PreviewVideoView()
{
    stop();
}

void PreviewVideoView::play(const QString& path)
{
    stop();
    // The shared player is muted (no audio output) and loops.
    m_player = std::make_shared<VideoPlayer>(FileNames::fileUrl(path));
    // The size comes with each frame (asking the sink from its own size signal
    // would wait on the lock it holds while it signals).
    connect(m_player->videoSink(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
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
    connect(&m_player->mediaPlayer(), &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& text) {
                if (error != QMediaPlayer::NoError)
                    emit failed(text);
            });
    m_surface->setPlayer(m_player);
    m_player->play();
}

void PreviewVideoView::stop()
{
    m_videoSize = QSize();
    m_surface->hide();
    // Dropping the last handle stops the player and lets the file go.
    m_surface->setPlayer(nullptr);
    if (m_player)
        disconnect(m_player->videoSink(), nullptr, this, nullptr);
    m_player.reset();
}

bool PreviewVideoView::isPlaying() const
{
    return m_player && m_player->isPlaying();
}

QMediaPlayer* PreviewVideoView::player() const
{
    return m_player ? &m_player->mediaPlayer() : nullptr;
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
