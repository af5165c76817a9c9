/*
 * Wraps a QMediaPlayer behind the WallpaperPlayer interface and turns Qt's media status and errors
 * into this interface's Status and signals. m_loaded records whether the media ever got past
 * loading. It decides what status reports once the source is empty again, and whether a later
 * error is a failure to play to the end or a load failure.
 */
#include "engine/MediaWallpaperPlayer.h"

#include <QAudioOutput>
#include <QUrl>

namespace muralis {

MediaWallpaperPlayer::MediaWallpaperPlayer(const QString& filePath, QObject* parent) : WallpaperPlayer(parent)
{
    connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, &MediaWallpaperPlayer::mediaStatusChanged);
    connect(&m_player, &QMediaPlayer::errorOccurred, this, &MediaWallpaperPlayer::errorOccurred);
    m_player.setSource(QUrl::fromLocalFile(filePath));
}

WallpaperPlayer::Status MediaWallpaperPlayer::status() const
{
    // An error or invalid media takes precedence over every other status.
    if (m_player.error() != QMediaPlayer::NoError || m_player.mediaStatus() == QMediaPlayer::InvalidMedia)
        return Status::failed;
    switch (m_player.mediaStatus()) {
    case QMediaPlayer::NoMedia:
    case QMediaPlayer::LoadingMedia:
        // After removeItem empties the source, the status is NoMedia, and m_loaded keeps it
        // readyToPlay.
        return m_loaded ? Status::readyToPlay : Status::unknown;
    default:
        return Status::readyToPlay;
    }
}

QString MediaWallpaperPlayer::errorString() const
{
    return m_player.errorString();
}

void MediaWallpaperPlayer::mediaStatusChanged(QMediaPlayer::MediaStatus status)
{
    if (status != QMediaPlayer::NoMedia && status != QMediaPlayer::LoadingMedia && status != QMediaPlayer::InvalidMedia)
        m_loaded = true;
    emit statusChanged();
    if (status == QMediaPlayer::EndOfMedia)
        emit playedToEnd();
}

void MediaWallpaperPlayer::errorOccurred(QMediaPlayer::Error error, const QString& message)
{
    if (error == QMediaPlayer::NoError)
        return;
    // Before loading, the error shows through status() as failed instead.
    if (m_loaded)
        emit failedToPlayToEnd(message);
    else
        emit statusChanged();
}

void MediaWallpaperPlayer::play()
{
    m_player.play();
}

void MediaWallpaperPlayer::pause()
{
    m_player.pause();
}

bool MediaWallpaperPlayer::isPlaying() const
{
    return m_player.playbackState() == QMediaPlayer::PlayingState;
}

void MediaWallpaperPlayer::restartFromBeginning()
{
    m_player.setPosition(0);
    m_player.play();
}

void MediaWallpaperPlayer::removeItem()
{
    m_player.stop();
    m_player.setSource(QUrl());
}

void MediaWallpaperPlayer::setVolume(float volume)
{
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    // The audio output is made only for the first volume above zero and is parented to this
    // object; a later zero keeps it, at volume 0.
    if (!m_audio && m_volume > 0.0f) {
        m_audio = new QAudioOutput(this);
        m_player.setAudioOutput(m_audio);
    }
    if (m_audio)
        m_audio->setVolume(m_volume);
}

} // namespace muralis
