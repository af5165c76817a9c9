#pragma once

#include <QList>
#include <QSize>

#include <atomic>
#include <memory>
#include <mutex>

struct _GstBuffer;
struct _GstElement;
struct _GstEvent;
struct _GstVideoInfo;

namespace muralis {

class FrameConverter;
class FramePictures;
class FrameSurface;
class Scheduler;

// The end of a wallpaper pipeline, a GStreamer video sink of the program's own: it
// converts each decoded frame once per size of the surfaces that show it, straight
// into memory shared with the display (FramePictures), and shows that picture on
// every surface of the size when the frame's time comes. Frames no surface shows
// (all paused, or between the steps of a frame step) are not converted at all.
//
// The conversion happens as a frame arrives, before the sink waits for its time, so
// the frame is shown on time; each size keeps as many pictures as its display needs
// so that none is written while the display reads it (two or three on Wayland, whose
// compositor reads the one shown; one on X11, whose server copies each as it is put).
// Surfaces are added and taken away on the main thread while frames flow, and never
// wait for the display.
class WallpaperFrameSink final {
public:
    struct FrameStats {
        qint64 rendered = 0;  // frames shown on the surface
        qint64 dropped = 0;   // frames too late to be shown, with no picture free, or dropped before the sink
        qint64 irregular = 0; // frames shown more than half their distance to the previous one off their time
    };

    // One surface the sink shows frames on, with what its screen asks for (set on the
    // main thread, read by the streaming thread) and what reached it.
    class Window {
    public:
        Window(FrameSurface& surface, bool showing, int frameStep);
        Window(const Window&) = delete;
        Window& operator=(const Window&) = delete;

        FrameSurface& surface() const { return m_surface; }
        // Whether frames reach the surface; one that gets none keeps its last frame.
        void setShowing(bool showing);
        bool isShowing() const { return m_showing; }
        // Shows only every `step`-th frame.
        void setFrameStep(int step);
        int frameStep() const { return m_step; }
        FrameStats stats() const;

    private:
        friend class WallpaperFrameSink;
        FrameSurface& m_surface;
        std::atomic<bool> m_showing;
        std::atomic<int> m_step;
        std::atomic<bool> m_restartIntervals{true};
        std::atomic<qint64> m_rendered{0};
        std::atomic<qint64> m_dropped{0};
        std::atomic<qint64> m_irregular{0};
        // The running time of the frame shown before, and of the clock as it was
        // shown; under the sink's lock (written as frames are shown and cleared by a
        // flush, which comes on the thread that flushes).
        qint64 m_previous = -1;
        qint64 m_previousShownAt = -1;
    };

    // Pictures asked for per size of surface; a display makes only those it needs.
    static constexpr int PicturesPerSize = 2;

    // A new sink element (floating, for a bin to take); null when GStreamer cannot make
    // one. `clock` (its monotonic time) stamps the frames' arrivals and must outlive the sink.
    static std::shared_ptr<WallpaperFrameSink> create(const Scheduler& clock);
    ~WallpaperFrameSink();
    WallpaperFrameSink(const WallpaperFrameSink&) = delete;
    WallpaperFrameSink& operator=(const WallpaperFrameSink&) = delete;

    _GstElement* element() const { return m_element; }

    // Main thread.
    // Shows frames on `window`'s surface from now on; false when no pictures can be
    // had for it.
    bool attach(const std::shared_ptr<Window>& window);
    void detach(const Window* window);
    // Shows the window's last picture again after its contents were lost; false when
    // it has none yet.
    bool expose(const Window* window);
    // Lets go of every picture no surface shows (after a pause, or once a paused
    // surface plays again); a frame converted and waiting for its time is converted
    // again when its time comes.
    void trim();
    // Frees what the sink holds of the video, the shown pictures too (for an end).
    void clear();
    // How many sizes of surface the frames are converted for.
    int conversionCount() const;
    // How many pictures the sink holds in memory.
    int pictureCount() const;
    // Frames that reached the sink so far, shown or not, with those a decoder made but
    // dropped before the sink (they prove the file still holds video, however busy the
    // machine), and when the last one came (the clock's monotonic milliseconds; 0
    // before the first). Any thread.
    qint64 framesArrived() const { return m_arrived; }
    qint64 lastArrival() const { return m_lastArrival; }
    // `count` frames were dropped before they reached the sink (a decoder behind its
    // time): every surface that shows frames counts them as late. Any thread.
    void framesLost(qint64 count);

private:
    struct Group;
    friend struct FrameSinkElement;

    explicit WallpaperFrameSink(const Scheduler& clock);

    // The streaming thread's side, called by the element.
    void setFormat(const _GstVideoInfo& info);
    void prepare(_GstBuffer* buffer);
    void show(_GstBuffer* buffer);
    void flushed();

    const Scheduler& m_clock;
    _GstElement* m_element = nullptr;
    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<Group>> m_groups;
    std::unique_ptr<_GstVideoInfo, void (*)(_GstVideoInfo*)> m_format{nullptr, nullptr};
    qint64 m_counter = 0;       // frames prepared, for the frame steps
    bool m_prepared = false;    // a frame is converted and waits for its time
    quint64 m_preparedTime = 0; // its timestamp
    quint64 m_preparedRunningTime = 0;
    std::atomic<qint64> m_arrived{0};
    std::atomic<qint64> m_lastArrival{0};
};

} // namespace muralis
