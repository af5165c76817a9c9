#pragma once

#include <QList>
#include <QSize>

#include <atomic>
#include <memory>

struct _GstElement;
struct _GstPad;

namespace muralis {

// One window's share of a wallpaper pipeline's decoded frames: a branch off the
// pipeline's tee that lets through only the frames the window shows, crops them to
// the window's proportions, scales and converts them, and draws them into the
// native window through the video overlay interface. It counts what reaches the
// window, for checks and measurements.
class VideoOverlayBranch final : public std::enable_shared_from_this<VideoOverlayBranch> {
public:
    struct FrameStats {
        qint64 rendered = 0;    // frames drawn into the window
        qint64 dropped = 0;     // frames too late to be drawn
        qint64 irregular = 0;   // frames whose distance to the previous one was not the frame step
    };

    // The margins to cut from a frame of `videoSize` so that, scaled, it fills an area
    // of `areaSize` with its centre kept.
    struct Crop {
        int left = 0, right = 0, top = 0, bottom = 0;
        bool operator==(const Crop&) const = default;
    };
    static Crop fillCrop(const QSize& videoSize, const QSize& areaSize);

    // Adds the branch to `bin` behind a new pad of `tee`, drawing frames of
    // `videoSize` (`frameDuration` nanoseconds apart, 0 when unknown) into `window`
    // of `pixelSize`, starting with the given showing state and frame step; null when
    // it cannot be made.
    static std::shared_ptr<VideoOverlayBranch> create(_GstElement* bin, _GstElement* tee, quintptr window,
                                                      const QSize& pixelSize, const QSize& videoSize,
                                                      qint64 frameDuration, bool showing, int frameStep);
    VideoOverlayBranch(const VideoOverlayBranch&) = delete;
    VideoOverlayBranch& operator=(const VideoOverlayBranch&) = delete;

    // Stops the branch and takes it out of the pipeline; afterwards the window may be
    // destroyed. Main thread; once.
    void remove();

    // Whether frames pass; a branch that lets none through keeps its last frame.
    void setShowing(bool showing);
    // Lets through only every `step`-th frame.
    void setFrameStep(int step);
    // Draws the last frame again, after the window's contents were lost. Main thread.
    void expose();
    FrameStats stats() const;

private:
    VideoOverlayBranch() = default;
    friend struct OverlayBranchProbes;

    _GstElement* m_bin = nullptr;
    _GstElement* m_tee = nullptr;
    QList<_GstElement*> m_elements;           // from the queue to the sink, all inside the bin
    _GstPad* m_teePad = nullptr;
    _GstElement* m_sink = nullptr;
    std::atomic<bool> m_showing{false};
    std::atomic<bool> m_removed{false};
    std::atomic<int> m_step{1};
    std::atomic<qint64> m_counter{0};
    std::atomic<bool> m_restartIntervals{true};
    std::atomic<qint64> m_arrived{0};
    std::atomic<qint64> m_late{0};
    std::atomic<qint64> m_irregular{0};
    qint64 m_frameDuration = 0;
    qint64 m_maxLateness = -1;                // nanoseconds, -1 when the sink draws late frames too
    // Only touched on the sink's streaming thread.
    std::unique_ptr<struct _GstSegment, void (*)(struct _GstSegment*)> m_segment{nullptr, nullptr};
    qint64 m_previous = -1;
};

} // namespace muralis
