#pragma once

#include "engine/VideoOverlayBranch.h"

#include <QHash>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

struct _GstElement;
struct _GstMessage;
struct _GstPad;

namespace muralis {

// One GStreamer pipeline that decodes a video file once for every screen showing
// it. The decoded frames go through a tee to one branch per size of window, which
// crops them to the windows' proportions, scales and converts them once, and draws
// them into each of its windows through the video overlay interface; nothing passes
// through Qt. Screens of one size thus share the conversion as well. The
// file loops seamlessly with segment seeks, done on GStreamer's own threads so that
// a busy main thread never stalls the loop.
//
// Each player of the file is a client of the pipeline: the pipeline plays while
// any client plays and pauses (decoding nothing) when none does; a paused client's
// window keeps its last frame. Sound comes out once, at the highest volume asked
// for, and no audio device is opened while every client is silent.
class WallpaperPipeline final : public QObject {
    Q_OBJECT
public:
    enum class State { loading, ready, failed };

    // What reached one window, for checks and measurements.
    using FrameStats = VideoOverlayBranch::FrameStats;

    // Starts loading `filePath` at once; state() tells how far it got.
    explicit WallpaperPipeline(const QString& filePath, QObject* parent = nullptr);
    ~WallpaperPipeline() override;

    State state() const { return m_state; }
    QString errorString() const { return m_error; }
    QString filePath() const { return m_filePath; }
    // The video's size in pixels, known once ready.
    QSize videoSize() const { return m_videoSize; }
    // How many times the video ran to its end and started over.
    qint64 passes() const { return m_passes->load(); }
    // Whether the pipeline decodes now (some client plays).
    bool isRunning() const { return m_running; }

    // Stops every thread and lets go of the file; the pipeline does nothing afterwards.
    void shutDown();

    int attachClient();
    void detachClient(int client);
    void setClientPlaying(int client, bool playing);
    void setClientVolume(int client, float volume);
    void setClientFrameStep(int client, int step);
    // Draws the client's frames into the native window `window` of `pixelSize`,
    // filling it; replaces the client's previous window. False when the branch could
    // not be made (the pipeline is not ready, or no video sink works here).
    bool attachWindow(int client, const VideoOverlayBranch::Target& window, const QSize& pixelSize);
    // Stops drawing into the client's window; afterwards the window may be destroyed.
    void detachWindow(int client);
    // Draws the client's last frame into its window again.
    void exposeWindow(int client);
    FrameStats frameStats(int client) const;
    // How many frame conversions run: one per size of the windows drawn into.
    int conversionCount() const;

    // Seeks back to the start.
    void restart();

signals:
    void stateChanged();
    // Playback broke after the video was ready.
    void playbackFailed(const QString& message);

private:
    struct Client {
        bool playing = false;
        float volume = 0.0f;
        int frameStep = 1;
        std::shared_ptr<VideoOverlayBranch::Window> window;
    };

    friend struct PipelineCallbacks;
    struct MessageRelay;

    // Handles the bus messages waiting in the relay, on the main thread.
    Q_INVOKABLE void deliverMessages();

    void handleMessage(_GstMessage* message);
    void fail(const QString& message);
    void linkVideo(_GstPad* pad);
    void linkAudio(_GstPad* pad);
    void startLooping();
    void becomeReady();
    void update();
    void applyVolume(float volume);
    // The branch that draws into `window`, or the end of m_branches.
    QList<std::shared_ptr<VideoOverlayBranch>>::iterator branchOf(const VideoOverlayBranch::Window* window);
    // Draws into `windows`, all of `pixelSize`, through one new branch; false when it cannot be made.
    bool addBranch(const QList<std::shared_ptr<VideoOverlayBranch::Window>>& windows, const QSize& pixelSize);
    // After the branches changed: while nothing plays, has the held frame decoded
    // again (in a later turn, unless playback starts first), so that windows whose
    // branch was built anew still have it to draw when their contents are lost.
    void redrawWhilePaused();

    QString m_filePath;
    State m_state = State::loading;
    QString m_error;
    QSize m_videoSize;
    qint64 m_frameDuration = 0; // nanoseconds, 0 when the frame rate is unknown
    bool m_running = false;
    bool m_seekedForLoop = false;
    bool m_redrawQueued = false;
    int m_nextClient = 1;
    QHash<int, Client> m_clients;
    QList<std::shared_ptr<VideoOverlayBranch>> m_branches; // one per size of window

    _GstElement* m_pipeline = nullptr;
    _GstElement* m_tee = nullptr;
    _GstElement* m_pace = nullptr; // paces decoding while no window does
    std::shared_ptr<std::atomic<int>> m_pacingWindows = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<MessageRelay> m_relay;
    std::shared_ptr<std::atomic<qint64>> m_passes = std::make_shared<std::atomic<qint64>>(0);
    std::atomic<bool> m_videoLinked{false};
    std::atomic<bool> m_audioLinked{false};
    // The audio branch's volume element (made on a streaming thread, hence the lock)
    // and whether its sink is a real one; it is a fake one until sound is wanted.
    mutable std::mutex m_audioLock;
    _GstElement* m_volume = nullptr;
    bool m_audioSinkIsReal = false;
    float m_soundVolume = 0.0f;
};

} // namespace muralis
