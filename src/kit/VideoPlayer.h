#pragma once

#include <QMediaPlayer>
#include <QObject>
#include <QUrl>

#include <memory>

class QVideoSink;

namespace muralis {

// A muted, looping player of one video and the sink its frames arrive in, for the
// video views of the interface. It plays an address of its own, or wraps a player
// made elsewhere (the media cache keeps one per preview): every wrapper of the same
// player shares that player's one sink, so one player can feed several views.
// No audio output is attached, so nothing is ever heard. Main thread only.
class VideoPlayer final : public QObject {
    Q_OBJECT
public:
    using MediaPlayerPtr = std::shared_ptr<QMediaPlayer>;

    // Plays `source` (a file or a stream) in a player of its own.
    explicit VideoPlayer(const QUrl& source, QObject* parent = nullptr);
    // Shares `player`, which stays alive at least as long as this wrapper.
    explicit VideoPlayer(MediaPlayerPtr player, QObject* parent = nullptr);
    ~VideoPlayer() override;

    QMediaPlayer& mediaPlayer() const { return *m_player; }
    const MediaPlayerPtr& sharedPlayer() const { return m_player; }
    // The sink of the player's frames; it belongs to the player.
    QVideoSink* videoSink() const;
    QUrl source() const { return m_player->source(); }

    void play();
    void pause();
    // Back to the first frame (paused or playing as before).
    void rewind();
    // Paused at the first frame, whatever state the player was in; the next play()
    // starts from the beginning at once.
    void pauseAtStart();
    bool isPlaying() const;

    // The sink of `player`'s frames, made and attached on first use.
    static QVideoSink* sinkFor(QMediaPlayer& player);

signals:
    void playingChanged(bool playing);

private:
    void attach();

    MediaPlayerPtr m_player;
};

using VideoPlayerPtr = std::shared_ptr<VideoPlayer>;

} // namespace muralis
