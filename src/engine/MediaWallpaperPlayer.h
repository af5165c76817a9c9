#pragma once

#include "engine/WallpaperPlayer.h"

#include <QMediaPlayer>

class QAudioOutput;

namespace muralis {

// A wallpaper player on Qt Multimedia. Sound goes out only once a volume above
// zero is set, so a silent wallpaper needs no audio device.
class MediaWallpaperPlayer final : public WallpaperPlayer {
    Q_OBJECT
public:
    explicit MediaWallpaperPlayer(const QString& filePath, QObject* parent = nullptr);

    Status status() const override;
    QString errorString() const override;
    void play() override;
    void pause() override;
    bool isPlaying() const override;
    void restartFromBeginning() override;
    void removeItem() override;
    void setVolume(float volume) override;
    float volume() const override { return m_volume; }

    QMediaPlayer& mediaPlayer() { return m_player; }

private:
    void mediaStatusChanged(QMediaPlayer::MediaStatus status);
    void errorOccurred(QMediaPlayer::Error error, const QString& message);

    QMediaPlayer m_player;
    QAudioOutput* m_audio = nullptr;
    float m_volume = 0.0f;
    bool m_loaded = false;
};

} // namespace muralis
