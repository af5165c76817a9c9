// GStreamer's headers come first: GLib names struct members after Qt's keywords.
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gst/video/videooverlay.h>

#include "engine/VideoOverlayBranch.h"

#include "platform/GStreamerSupport.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <utility>

namespace muralis {
namespace {

// Frames waiting in front of the conversion: enough to absorb a busy moment.
constexpr guint kQueueFrames = 2;
// Frames waiting in front of each window's sink when windows share the conversion.
constexpr guint kWindowQueueFrames = 2;
// The display context waylandsink takes its wl_display from (GStreamer 1.22 and later).
constexpr const char* kWaylandDisplayContext = "GstWlDisplayHandleContextType";

GstElement* makeElement(const char* factory)
{
    return gstreamer::makeElement(factory, "[VideoOverlayBranch]");
}

// Xv converts and scales on the graphics hardware where the X server offers it;
// plain X images (with our own conversion and scaling) everywhere else.
const char* videoSinkFactory()
{
    static const char* chosen = [] {
        if (GstElement* xv = gst_element_factory_make("xvimagesink", nullptr)) {
            const bool works = gst_element_set_state(xv, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS;
            gst_element_set_state(xv, GST_STATE_NULL);
            gst_object_unref(xv);
            if (works)
                return "xvimagesink";
        }
        return "ximagesink";
    }();
    return chosen;
}

// Has `sink` (a waylandsink) draw on the program's own Wayland connection, into a
// child of the target surface that fills it. The sink takes the display and makes
// its child surface at once, so one that cannot use them says so here (on a bus of
// its own until it joins the pipeline), not at the first frame.
bool drawOnWaylandSurface(GstElement* sink, const VideoOverlayBranch::Target& target)
{
    GstBus* bus = gst_bus_new();
    gst_element_set_bus(sink, bus);
    GstContext* context = gst_context_new(kWaylandDisplayContext, TRUE);
    gst_structure_set(gst_context_writable_structure(context), "handle", G_TYPE_POINTER, target.waylandDisplay,
                      nullptr);
    gst_element_set_context(sink, context);
    gst_context_unref(context);
    gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(sink), guintptr(target.handle));
    gst_video_overlay_set_render_rectangle(GST_VIDEO_OVERLAY(sink), 0, 0, target.surfaceSize.width(),
                                           target.surfaceSize.height());
    GstMessage* error = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    gst_element_set_bus(sink, nullptr);
    gst_object_unref(bus);
    if (!error)
        return true;
    GError* problem = nullptr;
    gst_message_parse_error(error, &problem, nullptr);
    qInfo().noquote() << "[VideoOverlayBranch] waylandsink cannot draw on the program's Wayland display:"
                      << QString::fromUtf8(problem ? problem->message : "");
    g_clear_error(&problem);
    gst_message_unref(error);
    return false;
}

void limitQueue(GstElement* queue, guint frames)
{
    g_object_set(queue, "max-size-buffers", frames, "max-size-bytes", guint(0), "max-size-time", guint64(0), nullptr);
}

} // namespace

// The probes on GStreamer's threads; each holds the branch alive while it is installed.
struct OverlayBranchProbes {
    struct Target {
        std::shared_ptr<VideoOverlayBranch> branch;
        VideoOverlayBranch::Output* output = nullptr;
    };
    static Target* target(const std::shared_ptr<VideoOverlayBranch>& branch, VideoOverlayBranch::Output* output)
    {
        return new Target{branch, output};
    }
    static void release(gpointer data) { delete static_cast<Target*>(data); }

    // Lets into the branch only the frames that some of its windows show.
    static GstPadProbeReturn selectFrames(GstPad*, GstPadProbeInfo*, gpointer data)
    {
        VideoOverlayBranch& b = *static_cast<Target*>(data)->branch;
        if (!b.m_ready.load(std::memory_order_acquire) || b.m_removed)
            return GST_PAD_PROBE_DROP;
        const int step = b.smallestShownStep();
        if (step == 0)
            return GST_PAD_PROBE_DROP;
        if (step > 1 && b.m_counter.fetch_add(1) % step != 0)
            return GST_PAD_PROBE_DROP;
        return GST_PAD_PROBE_OK;
    }

    // Of the converted frames, lets through to one window those it shows: none while
    // it keeps its last frame, and of a larger frame step than the branch lets in,
    // the share that makes up its own step.
    static GstPadProbeReturn selectWindowFrames(GstPad*, GstPadProbeInfo*, gpointer data)
    {
        const Target& t = *static_cast<Target*>(data);
        if (!t.branch->m_ready.load(std::memory_order_acquire))
            return GST_PAD_PROBE_DROP;
        const VideoOverlayBranch::Window& window = *t.output->window;
        if (!window.m_showing)
            return GST_PAD_PROBE_DROP;
        const int share = std::max(1, window.m_step / std::max(1, t.branch->smallestShownStep()));
        if (share > 1 && t.output->counter.fetch_add(1) % share != 0)
            return GST_PAD_PROBE_DROP;
        return GST_PAD_PROBE_OK;
    }

    // Answers the conversion's question for image buffers with the first window's
    // sink, so that the conversion writes straight into that window's shared-memory
    // images and only the other windows copy a frame. (The tee would answer with
    // plain memory, which every window then copies.)
    static GstPadProbeReturn lendFirstWindowsImages(GstPad*, GstPadProbeInfo* info, gpointer data)
    {
        GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
        if (GST_QUERY_TYPE(query) != GST_QUERY_ALLOCATION)
            return GST_PAD_PROBE_OK;
        const Target& t = *static_cast<Target*>(data);
        if (!t.branch->m_ready.load(std::memory_order_acquire))
            return GST_PAD_PROBE_OK;
        GstPad* first = t.branch->m_outputs.front()->teePad;
        return first && gst_pad_peer_query(first, query) ? GST_PAD_PROBE_HANDLED : GST_PAD_PROBE_OK;
    }

    // Counts the frames that reach a window's sink, those too late to be drawn, and
    // those whose distance in running time to the previous one is not the frame step.
    static GstPadProbeReturn watchFrames(GstPad* pad, GstPadProbeInfo* info, gpointer data)
    {
        const Target& t = *static_cast<Target*>(data);
        if (!t.branch->m_ready.load(std::memory_order_acquire))
            return GST_PAD_PROBE_OK;
        VideoOverlayBranch::Output& output = *t.output;
        VideoOverlayBranch::Window& window = *output.window;
        GstSegment* segment = output.segment.get();
        if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
            if (window.m_restartIntervals.exchange(false))
                output.previous = -1;
            const GstClockTime pts = GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info));
            const guint64 time = gst_segment_to_running_time(segment, GST_FORMAT_TIME, pts);
            if (!GST_CLOCK_TIME_IS_VALID(time))
                return GST_PAD_PROBE_OK;
            window.m_arrived.fetch_add(1);
            GstElement* sink = GST_PAD_PARENT(pad) ? GST_ELEMENT(GST_PAD_PARENT(pad)) : nullptr;
            if (GstClock* clock = sink ? gst_element_get_clock(sink) : nullptr) {
                // The sink drops a frame that comes later than its allowed lateness.
                const GstClockTimeDiff late
                    = GST_CLOCK_DIFF(gst_element_get_base_time(sink) + time, gst_clock_get_time(clock));
                if (output.maxLateness >= 0 && late > output.maxLateness)
                    window.m_late.fetch_add(1);
                else if (window.m_target.frameComing)
                    window.m_target.frameComing(-late);
                gst_object_unref(clock);
            } else if (window.m_target.frameComing) {
                window.m_target.frameComing(0);
            }
            const qint64 expected = t.branch->m_frameDuration * window.m_step;
            const qint64 previous = output.previous.exchange(qint64(time));
            if (previous >= 0 && expected > 0 && std::abs(qint64(time) - previous - expected) > expected / 2)
                window.m_irregular.fetch_add(1);
            return GST_PAD_PROBE_OK;
        }
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
            const GstSegment* incoming = nullptr;
            gst_event_parse_segment(event, &incoming);
            gst_segment_copy_into(incoming, segment);
        } else if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
            output.previous = -1;
        }
        return GST_PAD_PROBE_OK;
    }
};

VideoOverlayBranch::Window::Window(const Target& target, bool showing, int frameStep)
    : m_target(target)
    , m_showing(showing)
    , m_step(std::max(1, frameStep))
{}

void VideoOverlayBranch::Window::setShowing(bool showing)
{
    if (m_showing.exchange(showing) != showing)
        m_restartIntervals = true;
}

void VideoOverlayBranch::Window::setFrameStep(int step)
{
    step = std::max(1, step);
    if (m_step.exchange(step) != step)
        m_restartIntervals = true;
}

VideoOverlayBranch::FrameStats VideoOverlayBranch::Window::stats() const
{
    FrameStats stats;
    stats.dropped = m_late;
    stats.rendered = m_arrived - stats.dropped;
    stats.irregular = m_irregular;
    return stats;
}

std::shared_ptr<VideoOverlayBranch> VideoOverlayBranch::create(GstElement* bin, GstElement* tee,
                                                               const QList<std::shared_ptr<Window>>& windows,
                                                               const QSize& pixelSize, const QSize& videoSize,
                                                               qint64 frameDuration)
{
    if (!bin || !tee || windows.isEmpty() || windows.contains(nullptr) || pixelSize.isEmpty())
        return nullptr;
    // A Wayland surface gets frames of its own pixel size, which the compositor copies
    // as they are.
    const bool wayland = windows.constFirst()->target().isWayland();
    const char* sinkFactory = wayland ? "waylandsink" : videoSinkFactory();
    const bool scaleHere = wayland || qstrcmp(sinkFactory, "ximagesink") == 0;
    const Crop crop = fillCrop(videoSize, pixelSize);
    const bool shared = windows.size() > 1;

    // The conversion, once for every window; with several windows it ends in a tee.
    QList<GstElement*> conversion{makeElement("queue")};
    GstElement* cropper = crop != Crop{} ? makeElement("videocrop") : nullptr;
    if (crop != Crop{})
        conversion.append(cropper);
    conversion.append(makeElement("videoconvertscale"));
    GstElement* scale = scaleHere ? makeElement("capsfilter") : nullptr;
    if (scaleHere)
        conversion.append(scale);
    GstElement* split = shared ? makeElement("tee") : nullptr;
    if (shared)
        conversion.append(split);
    // A sink per window, behind a queue of its own when the windows share the conversion.
    QList<GstElement*> queues, sinks;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        if (shared)
            queues.append(makeElement("queue"));
        sinks.append(makeElement(sinkFactory));
    }
    const QList<GstElement*> elements = conversion + queues + sinks;
    if (elements.contains(nullptr)) {
        for (GstElement* e : elements)
            if (e)
                gst_object_unref(e);
        return nullptr;
    }

    std::shared_ptr<VideoOverlayBranch> branch(new VideoOverlayBranch);
    branch->m_bin = bin;
    branch->m_tee = tee;
    branch->m_elements = elements;
    branch->m_pixelSize = pixelSize;
    branch->m_frameDuration = frameDuration;

    limitQueue(conversion.first(), kQueueFrames);
    for (GstElement* queue : std::as_const(queues))
        limitQueue(queue, kWindowQueueFrames);
    if (cropper)
        g_object_set(cropper, "left", crop.left, "right", crop.right, "top", crop.top, "bottom", crop.bottom, nullptr);
    if (scale) {
        GstCaps* caps = gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, pixelSize.width(), "height", G_TYPE_INT,
                                            pixelSize.height(), "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
        g_object_set(scale, "caps", caps, nullptr);
        gst_caps_unref(caps);
    }
    for (qsizetype i = 0; i < windows.size(); ++i) {
        GstElement* sink = sinks.at(i);
        const Target& target = windows.at(i)->target();
        if (!scaleHere)
            g_object_set(sink, "force-aspect-ratio", FALSE, nullptr);
        if (target.isWayland() && !drawOnWaylandSurface(sink, target)) {
            for (GstElement* e : elements)
                gst_object_unref(e);
            return nullptr;
        }
        if (!target.isWayland())
            gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(sink), guintptr(target.handle));
        // Joins a running pipeline without making it wait for this window's first frame.
        g_object_set(sink, "async", FALSE, nullptr);
        // No event thread of its own: it would wake twenty times a second even while
        // paused; the window tells the branch when its contents need drawing again.
        if (!target.isWayland())
            g_object_set(sink, "handle-events", FALSE, "handle-expose", FALSE, nullptr);
        auto output = std::make_unique<Output>();
        output->window = windows.at(i);
        output->sink = sink;
        output->segment = {gst_segment_new(), gst_segment_free};
        gst_segment_init(output->segment.get(), GST_FORMAT_TIME);
        gint64 maxLateness = -1;
        g_object_get(sink, "max-lateness", &maxLateness, nullptr);
        output->maxLateness = maxLateness;
        branch->m_outputs.push_back(std::move(output));
    }

    for (GstElement* e : elements)
        gst_bin_add(GST_BIN(bin), e);
    for (qsizetype i = 0; i + 1 < conversion.size(); ++i)
        gst_element_link(conversion.at(i), conversion.at(i + 1));
    bool linked = true;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        Output& output = *branch->m_outputs.at(size_t(i));
        if (!shared) {
            linked = gst_element_link(conversion.last(), output.sink) && linked;
        } else {
            gst_element_link(queues.at(i), output.sink);
            output.teePad = gst_element_request_pad_simple(split, "src_%u");
            gst_pad_add_probe(output.teePad, GST_PAD_PROBE_TYPE_BUFFER, &OverlayBranchProbes::selectWindowFrames,
                              OverlayBranchProbes::target(branch, &output), &OverlayBranchProbes::release);
            GstPad* queueSink = gst_element_get_static_pad(queues.at(i), "sink");
            linked = gst_pad_link(output.teePad, queueSink) == GST_PAD_LINK_OK && linked;
            gst_object_unref(queueSink);
        }
        GstPad* sinkPad = gst_element_get_static_pad(output.sink, "sink");
        gst_pad_add_probe(sinkPad,
                          GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM
                                          | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                          &OverlayBranchProbes::watchFrames, OverlayBranchProbes::target(branch, &output),
                          &OverlayBranchProbes::release);
        gst_object_unref(sinkPad);
    }
    if (shared) {
        GstPad* splitSink = gst_element_get_static_pad(split, "sink");
        gst_pad_add_probe(splitSink, GstPadProbeType(GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM | GST_PAD_PROBE_TYPE_PUSH),
                          &OverlayBranchProbes::lendFirstWindowsImages, OverlayBranchProbes::target(branch, nullptr),
                          &OverlayBranchProbes::release);
        gst_object_unref(splitSink);
    }
    // A sink that cannot open its display fails here.
    for (qsizetype i = elements.size() - 1; i >= 0; --i)
        linked = gst_element_sync_state_with_parent(elements.at(i)) && linked;

    // Whole now: from here on GStreamer's threads may see it.
    branch->m_ready.store(true, std::memory_order_release);
    branch->m_teePad = gst_element_request_pad_simple(tee, "src_%u");
    gst_pad_add_probe(branch->m_teePad, GST_PAD_PROBE_TYPE_BUFFER, &OverlayBranchProbes::selectFrames,
                      OverlayBranchProbes::target(branch, nullptr), &OverlayBranchProbes::release);
    GstPad* queueSink = gst_element_get_static_pad(conversion.first(), "sink");
    linked = gst_pad_link(branch->m_teePad, queueSink) == GST_PAD_LINK_OK && linked;
    gst_object_unref(queueSink);
    if (!linked) {
        branch->remove();
        return nullptr;
    }
    return branch;
}

void VideoOverlayBranch::remove()
{
    if (m_removed.exchange(true))
        return;
    // The tee ignores what the branch answers once its pad is released, so the
    // branch can then be stopped while a frame may still be on its way into it.
    if (m_teePad) {
        gst_element_release_request_pad(m_tee, m_teePad);
        gst_object_unref(m_teePad);
        m_teePad = nullptr;
    }
    for (qsizetype i = m_elements.size() - 1; i >= 0; --i)
        gst_element_set_state(m_elements.at(i), GST_STATE_NULL);
    for (const std::unique_ptr<Output>& output : m_outputs) {
        if (output->teePad)
            gst_object_unref(std::exchange(output->teePad, nullptr));
        output->sink = nullptr;
    }
    for (GstElement* e : std::as_const(m_elements))
        gst_bin_remove(GST_BIN(m_bin), e);
    m_elements.clear();
}

QList<std::shared_ptr<VideoOverlayBranch::Window>> VideoOverlayBranch::windows() const
{
    QList<std::shared_ptr<Window>> list;
    for (const std::unique_ptr<Output>& output : m_outputs)
        list.append(output->window);
    return list;
}

bool VideoOverlayBranch::draws(const Window* window) const
{
    return std::any_of(m_outputs.cbegin(), m_outputs.cend(),
                       [window](const std::unique_ptr<Output>& output) { return output->window.get() == window; });
}

void VideoOverlayBranch::expose(const Window* window)
{
    for (const std::unique_ptr<Output>& output : m_outputs)
        if (output->window.get() == window && output->sink)
            gst_video_overlay_expose(GST_VIDEO_OVERLAY(output->sink));
}

int VideoOverlayBranch::smallestShownStep() const
{
    int smallest = 0;
    for (const std::unique_ptr<Output>& output : m_outputs) {
        const Window& window = *output->window;
        if (window.isShowing()) {
            const int step = window.frameStep();
            smallest = smallest ? std::min(smallest, step) : step;
        }
    }
    return smallest;
}

VideoOverlayBranch::Crop VideoOverlayBranch::fillCrop(const QSize& videoSize, const QSize& areaSize)
{
    Crop crop;
    if (videoSize.isEmpty() || areaSize.isEmpty())
        return crop;
    const double area = double(areaSize.width()) / areaSize.height();
    const double video = double(videoSize.width()) / videoSize.height();
    // Even first margins keep the chroma of subsampled frames aligned.
    auto split = [](int excess, int& first, int& second) {
        first = (excess / 2) & ~1;
        second = excess - first;
    };
    if (video > area) {
        const int width = std::clamp(int(std::lround(videoSize.height() * area)), 1, videoSize.width());
        split(videoSize.width() - width, crop.left, crop.right);
    } else if (video < area) {
        const int height = std::clamp(int(std::lround(videoSize.width() / area)), 1, videoSize.height());
        split(videoSize.height() - height, crop.top, crop.bottom);
    }
    return crop;
}

} // namespace muralis
