#pragma once

#include <QSize>
#include <QWidget>

#include <memory>

class QMediaPlayer;

namespace muralis {

class Scheduler;
class VideoPlayer;
class VideoPlayerView;

// The local preview's video: plays one file muted and in a loop, its picture
// fitted into this view (proportions kept, centred, nothing cut). stop() or its
// end drops the player and so releases the file. The picture is drawn by the shared
// video view, sized to the video's proportions.
class PreviewVideoView final : public QWidget {
    Q_OBJECT
public:
    PreviewVideoView(Scheduler& scheduler, QWidget* parent = nullptr);
    ~PreviewVideoView() override;

    // Starts playing `path` from its beginning, silent, looping.
    void play(const QString& path);
    // Stops and lets the file go.
    void stop();
    bool isPlaying() const;
    // The video's picture size, once a frame came; empty before.
    QSize videoSize() const { return m_videoSize; }
    // The player of the file on show; null when stopped.
    QMediaPlayer* player() const;
    // The rectangle of `frame` fitted into `area`, centred.
    static QRect fitRect(const QSize& frame, const QRect& area);

signals:
    // The first picture is on screen.
    void ready();
    // The file does not play.
    void failed(const QString& reason);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSurface();

    std::shared_ptr<VideoPlayer> m_player;
    VideoPlayerView* m_surface = nullptr;
    QSize m_videoSize;
};

} // namespace muralis
