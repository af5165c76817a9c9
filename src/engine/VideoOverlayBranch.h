#pragma once

#include <QList>
#include <QSize>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct _GstElement;
struct _GstPad;

namespace muralis {

// The share of a wallpaper pipeline's decoded frames that goes to the windows of one
// size: a branch off the pipeline's tee that lets through only the frames some of its
// windows show, crops them to the windows' proportions, scales and converts them once,
// and draws them into every native window through the video overlay interface. With
// several windows, a tee after the conversion feeds one queue and sink per window; the
// conversion writes straight into the first window's images, and only the others copy
// a frame. It counts what reaches each window, for checks and measurements.
//
// The windows of a branch are fixed when it is made: a window that joins or leaves
// makes the pipeline build the branch again, which keeps the windows' counts.
class VideoOverlayBranch final : public std::enable_shared_from_this<VideoOverlayBranch> {
public:
    struct FrameStats {
        qint64 rendered = 0;  // frames drawn into the window
        qint64 dropped = 0;   // frames too late to be drawn
        qint64 irregular = 0; // frames whose distance to the previous one was not the frame step
    };

    // The margins to cut from a frame of `videoSize` so that, scaled, it fills an area
    // of `areaSize` with its centre kept.
    struct Crop {
        int left = 0, right = 0, top = 0, bottom = 0;
        bool operator==(const Crop&) const = default;
    };
    static Crop fillCrop(const QSize& videoSize, const QSize& areaSize);

    // Where a window's frames go: an X11 window, or a Wayland surface of the given
    // connection, which the sink fills at the surface's logical size.
    struct Target {
        quintptr handle = 0;            // the X11 window id, or the wl_surface
        void* waylandDisplay = nullptr; // the wl_display when `handle` is a Wayland surface
        QSize surfaceSize;              // a Wayland surface's size in logical units
        // Called on a streaming thread for each frame that reaches the window's sink,
        // with how long until the sink draws it (nanoseconds, negative when late).
        std::function<void(qint64 dueIn)> frameComing;
        bool isWayland() const { return waylandDisplay != nullptr; }
    };

    // One native window that a branch draws into: what its screen asks for (set on the
    // main thread, read by GStreamer's threads) and what reached it. It outlives the
    // branches built for it.
    class Window {
    public:
        Window(const Target& target, bool showing, int frameStep);
        Window(const Window&) = delete;
        Window& operator=(const Window&) = delete;

        quintptr handle() const { return m_target.handle; }
        const Target& target() const { return m_target; }
        // Whether frames reach the window; a window that gets none keeps its last frame.
        void setShowing(bool showing);
        bool isShowing() const { return m_showing; }
        // Lets through only every `step`-th frame.
        void setFrameStep(int step);
        int frameStep() const { return m_step; }
        FrameStats stats() const;

    private:
        friend struct OverlayBranchProbes;
        const Target m_target;
        std::atomic<bool> m_showing;
        std::atomic<int> m_step;
        std::atomic<bool> m_restartIntervals{true};
        std::atomic<qint64> m_arrived{0};
        std::atomic<qint64> m_late{0};
        std::atomic<qint64> m_irregular{0};
    };

    // Adds the branch to `bin` behind a new pad of `tee`, drawing frames of `videoSize`
    // (`frameDuration` nanoseconds apart, 0 when unknown) into `windows`, each of
    // `pixelSize`; null when it cannot be made.
    static std::shared_ptr<VideoOverlayBranch> create(_GstElement* bin, _GstElement* tee,
                                                      const QList<std::shared_ptr<Window>>& windows,
                                                      const QSize& pixelSize, const QSize& videoSize,
                                                      qint64 frameDuration);
    VideoOverlayBranch(const VideoOverlayBranch&) = delete;
    VideoOverlayBranch& operator=(const VideoOverlayBranch&) = delete;

    // Stops the branch and takes it out of the pipeline; afterwards its windows may be
    // destroyed. Main thread; once.
    void remove();

    QSize pixelSize() const { return m_pixelSize; }
    QList<std::shared_ptr<Window>> windows() const;
    bool draws(const Window* window) const;
    // Draws the window's last frame again, after its contents were lost. Main thread.
    void expose(const Window* window);

private:
    VideoOverlayBranch() = default;
    friend struct OverlayBranchProbes;

    // What the branch keeps for one of its windows.
    struct Output {
        std::shared_ptr<Window> window;
        _GstElement* sink = nullptr;
        _GstPad* teePad = nullptr; // on the branch's own tee; null with one window
        std::atomic<qint64> counter{0};
        // The sink's segment, only touched on its streaming thread, and the running
        // time of the frame before (forgotten on a flush, which comes from elsewhere).
        std::unique_ptr<struct _GstSegment, void (*)(struct _GstSegment*)> segment{nullptr, nullptr};
        std::atomic<qint64> previous{-1};
        qint64 maxLateness = -1; // nanoseconds, -1 when the sink draws late frames too
    };

    // The smallest frame step of the windows that show frames; 0 when none does.
    int smallestShownStep() const;

    _GstElement* m_bin = nullptr;
    _GstElement* m_tee = nullptr;
    _GstPad* m_teePad = nullptr;
    QList<_GstElement*> m_elements; // every element of the branch, upstream first, all inside the bin
    std::vector<std::unique_ptr<Output>> m_outputs;
    QSize m_pixelSize;
    qint64 m_frameDuration = 0;
    std::atomic<bool> m_ready{false}; // set once the branch is whole, before any frame reaches it
    std::atomic<bool> m_removed{false};
    std::atomic<qint64> m_counter{0};
};

} // namespace muralis
