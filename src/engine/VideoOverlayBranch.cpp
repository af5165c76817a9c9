// GStreamer's headers come first: GLib names struct members after Qt's keywords.
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gst/video/videooverlay.h>

#include "engine/VideoOverlayBranch.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace muralis {
namespace {

// Frames waiting in front of the conversion: enough to absorb a busy moment.
constexpr guint kQueueFrames = 2;

GstElement* makeElement(const char* factory)
{
    GstElement* element = gst_element_factory_make(factory, nullptr);
    if (!element)
        qInfo().noquote() << "[VideoOverlayBranch] missing GStreamer element:" << factory;
    return element;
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

} // namespace

// The probes on GStreamer's threads; each holds the branch alive while it is installed.
struct OverlayBranchProbes {
    static VideoOverlayBranch& branch(gpointer data)
    {
        return **static_cast<std::shared_ptr<VideoOverlayBranch>*>(data);
    }
    static void release(gpointer data)
    {
        delete static_cast<std::shared_ptr<VideoOverlayBranch>*>(data);
    }

    // Lets through only the frames the window shows.
    static GstPadProbeReturn selectFrames(GstPad*, GstPadProbeInfo*, gpointer data)
    {
        VideoOverlayBranch& b = branch(data);
        if (b.m_removed || !b.m_showing)
            return GST_PAD_PROBE_DROP;
        const int step = b.m_step;
        if (step > 1 && b.m_counter.fetch_add(1) % step != 0)
            return GST_PAD_PROBE_DROP;
        return GST_PAD_PROBE_OK;
    }

    // Counts the frames that reach the sink, those too late to be drawn, and those
    // whose distance in running time to the previous one is not the frame step.
    static GstPadProbeReturn watchFrames(GstPad* pad, GstPadProbeInfo* info, gpointer data)
    {
        VideoOverlayBranch& b = branch(data);
        GstSegment* segment = b.m_segment.get();
        if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
            if (b.m_restartIntervals.exchange(false))
                b.m_previous = -1;
            const GstClockTime pts = GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info));
            const guint64 time = gst_segment_to_running_time(segment, GST_FORMAT_TIME, pts);
            if (!GST_CLOCK_TIME_IS_VALID(time))
                return GST_PAD_PROBE_OK;
            b.m_arrived.fetch_add(1);
            GstElement* sink = GST_PAD_PARENT(pad) ? GST_ELEMENT(GST_PAD_PARENT(pad)) : nullptr;
            if (GstClock* clock = sink ? gst_element_get_clock(sink) : nullptr) {
                // The sink drops a frame that comes later than its allowed lateness.
                const GstClockTimeDiff late =
                    GST_CLOCK_DIFF(gst_element_get_base_time(sink) + time, gst_clock_get_time(clock));
                if (b.m_maxLateness >= 0 && late > b.m_maxLateness)
                    b.m_late.fetch_add(1);
                gst_object_unref(clock);
            }
            const qint64 expected = b.m_frameDuration * b.m_step;
            if (b.m_previous >= 0 && expected > 0 && std::abs(qint64(time) - b.m_previous - expected) > expected / 2)
                b.m_irregular.fetch_add(1);
            b.m_previous = qint64(time);
            return GST_PAD_PROBE_OK;
        }
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
            const GstSegment* incoming = nullptr;
            gst_event_parse_segment(event, &incoming);
            gst_segment_copy_into(incoming, segment);
        } else if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
            b.m_previous = -1;
        }
        return GST_PAD_PROBE_OK;
    }
};

std::shared_ptr<VideoOverlayBranch> VideoOverlayBranch::create(GstElement* bin, GstElement* tee, quintptr window,
                                                               const QSize& pixelSize, const QSize& videoSize,
                                                               qint64 frameDuration, bool showing, int frameStep)
{
    if (!bin || !tee || pixelSize.isEmpty())
        return nullptr;
    const char* sinkFactory = videoSinkFactory();
    const bool scaleHere = qstrcmp(sinkFactory, "ximagesink") == 0;
    const Crop crop = fillCrop(videoSize, pixelSize);
    QList<GstElement*> elements{makeElement("queue")};
    if (crop != Crop{})
        elements.append(makeElement("videocrop"));
    elements.append(makeElement("videoconvertscale"));
    if (scaleHere)
        elements.append(makeElement("capsfilter"));
    elements.append(makeElement(sinkFactory));
    if (elements.contains(nullptr)) {
        for (GstElement* e : std::as_const(elements))
            if (e)
                gst_object_unref(e);
        return nullptr;
    }

    std::shared_ptr<VideoOverlayBranch> branch(new VideoOverlayBranch);
    branch->m_bin = bin;
    branch->m_tee = tee;
    branch->m_elements = elements;
    branch->m_sink = elements.last();
    branch->m_frameDuration = frameDuration;
    branch->m_showing = showing;
    branch->m_step = std::max(1, frameStep);
    branch->m_segment = {gst_segment_new(), gst_segment_free};
    gst_segment_init(branch->m_segment.get(), GST_FORMAT_TIME);

    GstElement* sink = elements.last();
    g_object_set(elements.first(), "max-size-buffers", kQueueFrames, "max-size-bytes", guint(0), "max-size-time",
                 guint64(0), nullptr);
    if (crop != Crop{})
        g_object_set(elements.at(1), "left", crop.left, "right", crop.right, "top", crop.top, "bottom", crop.bottom,
                     nullptr);
    if (scaleHere) {
        GstCaps* caps = gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, pixelSize.width(), "height",
                                            G_TYPE_INT, pixelSize.height(), "pixel-aspect-ratio", GST_TYPE_FRACTION,
                                            1, 1, nullptr);
        g_object_set(elements.at(elements.size() - 2), "caps", caps, nullptr);
        gst_caps_unref(caps);
    } else {
        g_object_set(sink, "force-aspect-ratio", FALSE, nullptr);
    }
    gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(sink), guintptr(window));
    // Joins a running pipeline without making it wait for this window's first frame.
    // No event thread of its own: it would wake twenty times a second even while
    // paused; the window tells the branch when its contents need drawing again.
    g_object_set(sink, "async", FALSE, "handle-events", FALSE, "handle-expose", FALSE, nullptr);
    gint64 maxLateness = -1;
    g_object_get(sink, "max-lateness", &maxLateness, nullptr);
    branch->m_maxLateness = maxLateness;

    for (GstElement* e : std::as_const(elements))
        gst_bin_add(GST_BIN(bin), e);
    for (qsizetype i = 0; i + 1 < elements.size(); ++i)
        gst_element_link(elements.at(i), elements.at(i + 1));
    for (qsizetype i = elements.size() - 1; i >= 0; --i)
        gst_element_sync_state_with_parent(elements.at(i));

    GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(sinkPad,
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM
                                      | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                      &OverlayBranchProbes::watchFrames, new std::shared_ptr<VideoOverlayBranch>(branch),
                      &OverlayBranchProbes::release);
    gst_object_unref(sinkPad);

    branch->m_teePad = gst_element_request_pad_simple(tee, "src_%u");
    gst_pad_add_probe(branch->m_teePad, GST_PAD_PROBE_TYPE_BUFFER, &OverlayBranchProbes::selectFrames,
                      new std::shared_ptr<VideoOverlayBranch>(branch), &OverlayBranchProbes::release);
    GstPad* queueSink = gst_element_get_static_pad(elements.first(), "sink");
    const bool linked = gst_pad_link(branch->m_teePad, queueSink) == GST_PAD_LINK_OK;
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
    for (GstElement* e : std::as_const(m_elements))
        gst_bin_remove(GST_BIN(m_bin), e);
    m_elements.clear();
    m_sink = nullptr;
}

void VideoOverlayBranch::expose()
{
    if (m_sink)
        gst_video_overlay_expose(GST_VIDEO_OVERLAY(m_sink));
}

void VideoOverlayBranch::setShowing(bool showing)
{
    if (m_showing.exchange(showing) != showing)
        m_restartIntervals = true;
}

void VideoOverlayBranch::setFrameStep(int step)
{
    step = std::max(1, step);
    if (m_step.exchange(step) != step)
        m_restartIntervals = true;
}

VideoOverlayBranch::FrameStats VideoOverlayBranch::stats() const
{
    FrameStats stats;
    stats.dropped = m_late;
    stats.rendered = m_arrived - stats.dropped;
    stats.irregular = m_irregular;
    return stats;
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
