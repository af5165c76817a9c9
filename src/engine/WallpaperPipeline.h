#pragma once

#include "engine/WallpaperFrameSink.h"
#include "platform/Scheduler.h"

#include <QHash>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

struct _GstCaps;
struct _GstElement;
struct _GstMessage;
struct _GstPad;

namespace muralis {

// One GStreamer pipeline that decodes a video file once for every screen showing
// it. Its sink (WallpaperFrameSink) converts each frame once per size of surface,
// straight into memory shared with the display, and shows it on every surface of
// that size; nothing passes through Qt. The file loops seamlessly with segment
// seeks, done on GStreamer's own threads so that a busy main thread never stalls the
// loop; a pass that brings no frame at all (the file was emptied or cut short in
// place), a file cut short while it plays, and a pass whose frames end seconds before
// the video's length (the next one would wait for the part that is missing) end the
// playback instead of looping on nothing or freezing. A stall of the machine is none
// of these: the pipeline plays on from where it stood.
//
// Each player of the file is a client of the pipeline: the pipeline plays while
// any client plays and pauses (decoding nothing) when none does; a paused client's
// surface keeps its last frame. Paused, the pipeline lets go of the pictures no
// surface shows. Sound comes out once, at the highest volume asked
// for, and no audio device is opened while every client is silent.
class WallpaperPipeline final : public QObject {
    Q_OBJECT
public:
    enum class State { loading, ready, failed };

    // What reached one surface, for checks and measurements.
    using FrameStats = WallpaperFrameSink::FrameStats;

    // Starts loading `filePath` at once; state() tells how far it got. Its delays, its
    // clock and its hops from GStreamer's threads to the main thread go through
    // `scheduler`, which must outlive it.
    WallpaperPipeline(Scheduler& scheduler, const QString& filePath, QObject* parent = nullptr);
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
    // Shows the client's frames on `surface`, filling it; replaces the client's
    // previous surface. False when the pipeline is not ready or no pictures can be
    // had for the surface.
    bool attachWindow(int client, FrameSurface& surface);
    // Stops showing frames on the client's surface; afterwards it may be destroyed.
    void detachWindow(int client);
    // Shows the client's last frame on its surface again (its contents were lost).
    void exposeWindow(int client);
    FrameStats frameStats(int client) const;
    // How many frame conversions run: one per size of the surfaces shown on.
    int conversionCount() const;
    // How many pictures the pipeline holds in shared memory.
    int pictureCount() const;
    // The GStreamer pipeline itself, for checks and measurements; null once shut down.
    _GstElement* element() const { return m_pipeline; }

    // Seeks back to the start.
    void restart();

signals:
    void stateChanged();
    // Playback broke after the video was ready.
    void playbackFailed(const QString& message);
    // A pass of the loop brought no frame: the file no longer holds its video (it was
    // emptied or cut short in place). Playback has ended.
    void framesRanOut();

private:
    struct Client {
        bool playing = false;
        float volume = 0.0f;
        int frameStep = 1;
        std::shared_ptr<WallpaperFrameSink::Window> window;
    };

    friend struct PipelineCallbacks;
    struct MessageRelay;

    // Handles the bus messages waiting in the relay, on the main thread.
    void deliverMessages();
    // Has `relay`'s pipeline, if it is still there, deliver its messages on the main
    // thread. Any thread.
    static void deliverSoon(const std::shared_ptr<MessageRelay>& relay);

    void handleMessage(_GstMessage* message);
    void fail(const QString& message);
    void linkVideo(_GstPad* pad, _GstCaps* caps);
    // Puts `decoder` between the parsed stream on `pad` and the sink's side; false
    // (and the decoder gone) when they do not fit.
    bool insertDecoder(_GstPad* pad, _GstElement* decoder);
    void linkAudio(_GstPad* pad);
    void startLooping();
    void becomeReady();
    // Ends playback: the file no longer holds its video.
    void runOut(const QString& why);
    // While the video plays: whether its file was cut short in place, looked at again
    // after a while.
    void watchForMissingFrames();
    void watchSoon();
    void update();
    void applyVolume(float volume);
    // While nothing plays, has the held frame decoded again (in a later turn, unless
    // playback starts first), so that a surface of a new size shows it.
    void redrawWhilePaused();
    // Once a pause, or a surface playing again, has settled: the pictures no surface shows go.
    void trimSoon();

    Scheduler& m_scheduler;
    QString m_filePath;
    State m_state = State::loading;
    QString m_error;
    QSize m_videoSize;
    bool m_running = false;
    bool m_redrawQueued = false;
    bool m_trimQueued = false;
    int m_nextClient = 1;
    QHash<int, Client> m_clients;

    _GstElement* m_pipeline = nullptr;
    _GstElement* m_videoIn = nullptr; // where the decoded video enters the sink's side
    std::shared_ptr<WallpaperFrameSink> m_sink;
    std::shared_ptr<MessageRelay> m_relay;
    std::shared_ptr<std::atomic<qint64>> m_passes = std::make_shared<std::atomic<qint64>>(0);
    // Frames that had reached the sink at the end of the last pass (GStreamer's threads).
    qint64 m_framesAtLastPass = 0;
    // The file as it was opened (its inode and size), and the watch over it while the video plays.
    quint64 m_fileInode = 0;
    qint64 m_fileSize = -1;
    TaskHandle m_frameWatch;
    // Frames each element before the sink said it dropped, as counted so far (under the relay's lock).
    std::map<const void*, quint64> m_droppedBefore;
    std::atomic<bool> m_videoLinked{false};
    std::atomic<bool> m_audioLinked{false};
    // The audio branch (made on a streaming thread, hence the lock): its queue, the
    // volume element once sound is wanted, and whether the sound is played; until then
    // the parsed sound runs into a sink that throws it away.
    mutable std::mutex m_audioLock;
    _GstElement* m_audioQueue = nullptr;
    _GstElement* m_volume = nullptr;
    bool m_audioSinkIsReal = false;
    float m_soundVolume = 0.0f;
};

} // namespace muralis
