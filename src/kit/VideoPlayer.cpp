#include "kit/VideoPlayer.h"

#include <QVideoSink>

namespace muralis {

namespace {

VideoPlayer::MediaPlayerPtr makeOwnPlayer(const QUrl& source)
{
    VideoPlayer::MediaPlayerPtr player(new QMediaPlayer, [](QMediaPlayer* p) {
        p->stop();
        p->deleteLater();
    });
    player->setLoops(QMediaPlayer::Infinite);
    player->setSource(source);
    return player;
}

} // namespace

VideoPlayer::VideoPlayer(const QUrl& source, QObject* parent) : QObject(parent), m_player(makeOwnPlayer(source))
{
    attach();
}

VideoPlayer::VideoPlayer(MediaPlayerPtr player, QObject* parent) : QObject(parent), m_player(std::move(player))
{
    Q_ASSERT(m_player);
    // A preview always loops, whoever made its player.
    m_player->setLoops(QMediaPlayer::Infinite);
    attach();
}

VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::attach()
{
    sinkFor(*m_player);
    connect(m_player.get(), &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState state) { emit playingChanged(state == QMediaPlayer::PlayingState); });
}

QVideoSink* VideoPlayer::sinkFor(QMediaPlayer& player)
{
    if (QVideoSink* sink = player.videoSink())
        return sink;
    auto* sink = new QVideoSink(&player);
    player.setVideoSink(sink);
    return sink;
}

QVideoSink* VideoPlayer::videoSink() const
{
    return sinkFor(*m_player);
}

void VideoPlayer::play()
{
    m_player->play();
}

void VideoPlayer::pause()
{
    m_player->pause();
}

void VideoPlayer::rewind()
{
    m_player->setPosition(0);
}

void VideoPlayer::pauseAtStart()
{
    // Stopping keeps the media loaded and puts it back at its start; a pause and a
    // seek can cross while the pipeline is still changing state.
    m_player->stop();
}

bool VideoPlayer::isPlaying() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

} // namespace muralis
