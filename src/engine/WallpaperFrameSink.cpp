#include <gst/gst.h>
#include <gst/video/gstvideosink.h>
#include <gst/video/video.h>

#include "engine/WallpaperFrameSink.h"

#include "engine/FrameConverter.h"
#include "platform/FrameSurface.h"
#include "platform/Scheduler.h"

#include <QDebug>

#include "base/LogCategories.h"
#include <algorithm>
#include <cmath>
#include <utility>

namespace muralis {
namespace {

// How long a frame may wait for the display to let go of a picture: a frame's time
// at 30 frames a second, after which the frame is skipped.
constexpr int kPictureWaitMs = 33;
// A frame later than this is not shown (as GStreamer's own video sinks do).
constexpr qint64 kMaxLatenessNs = 20'000'000;

} // namespace

// The GObject element; the C++ object does the work.
struct MuralisFrameSink {
    GstVideoSink parent;
    WallpaperFrameSink* owner;
};
struct MuralisFrameSinkClass {
    GstVideoSinkClass parentClass;
};

} // namespace muralis

using muralis::MuralisFrameSink;
using muralis::MuralisFrameSinkClass;

// GLib's type definition casts its functions in C's way.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
G_DEFINE_TYPE(MuralisFrameSink, muralis_frame_sink, GST_TYPE_VIDEO_SINK)
#pragma GCC diagnostic pop

namespace muralis {

// What the sink's element hands to the C++ object.
struct FrameSinkElement {
    static WallpaperFrameSink* ownerOf(gpointer element) { return reinterpret_cast<MuralisFrameSink*>(element)->owner; }

    static gboolean setCaps(GstBaseSink* sink, GstCaps* caps)
    {
        GstVideoInfo info;
        if (!gst_video_info_from_caps(&info, caps) || !FrameConverter::takes(int(GST_VIDEO_INFO_FORMAT(&info))))
            return FALSE;
        if (WallpaperFrameSink* owner = ownerOf(sink))
            owner->setFormat(info);
        return TRUE;
    }

    // Frames may come with their own row lengths and padding (video meta): the
    // program's decoder hands on the codec's own memory that way, uncopied. GStreamer's
    // decoders, for the codecs it does not know, may decode into frames of this pool.
    static gboolean proposeAllocation(GstBaseSink*, GstQuery* query)
    {
        GstCaps* caps = nullptr;
        gboolean needPool = FALSE;
        gst_query_parse_allocation(query, &caps, &needPool);
        GstVideoInfo info;
        if (caps && needPool && gst_video_info_from_caps(&info, caps)) {
            GstBufferPool* pool = gst_video_buffer_pool_new();
            GstStructure* config = gst_buffer_pool_get_config(pool);
            gst_buffer_pool_config_set_params(config, caps, guint(info.size), 0, 0);
            gst_buffer_pool_config_add_option(config, GST_BUFFER_POOL_OPTION_VIDEO_META);
            if (gst_buffer_pool_set_config(pool, config))
                gst_query_add_allocation_pool(query, pool, guint(info.size), 0, 0);
            gst_object_unref(pool);
        }
        gst_query_add_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
        return TRUE;
    }

    // Every frame that reaches the sink, before the base class may drop it as late
    // without preparing it.
    static GstPadProbeReturn arrived(GstPad* pad, GstPadProbeInfo*, gpointer)
    {
        if (WallpaperFrameSink* owner = ownerOf(GST_PAD_PARENT(pad))) {
            owner->m_arrived.fetch_add(1);
            owner->m_lastArrival = owner->m_clock.monotonicMs();
        }
        return GST_PAD_PROBE_OK;
    }

    static GstFlowReturn prepare(GstBaseSink* sink, GstBuffer* buffer)
    {
        if (WallpaperFrameSink* owner = ownerOf(sink))
            owner->prepare(buffer);
        return GST_FLOW_OK;
    }

    static GstFlowReturn showFrame(GstVideoSink* sink, GstBuffer* buffer)
    {
        if (WallpaperFrameSink* owner = ownerOf(sink))
            owner->show(buffer);
        return GST_FLOW_OK;
    }

    static gboolean event(GstBaseSink* sink, GstEvent* event)
    {
        if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP)
            if (WallpaperFrameSink* owner = ownerOf(sink))
                owner->flushed();
        return GST_BASE_SINK_CLASS(muralis_frame_sink_parent_class)->event(sink, event);
    }
};

} // namespace muralis

static void muralis_frame_sink_class_init(MuralisFrameSinkClass* klass)
{
    using muralis::FrameSinkElement;
    static GstStaticPadTemplate sinkTemplate = GST_STATIC_PAD_TEMPLATE(
        "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
        GST_STATIC_CAPS(GST_VIDEO_CAPS_MAKE(
            "{ I420, YV12, NV12, NV21, Y42B, Y444, I420_10LE, YUY2, UYVY, BGRx, BGRA, RGBx, RGBA, GRAY8 }")));
    GstElementClass* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &sinkTemplate);
    gst_element_class_set_static_metadata(element, "Muralis wallpaper frame sink", "Sink/Video",
                                          "Shows video frames on the wallpaper's surfaces from shared memory",
                                          "Muralis");
    GstBaseSinkClass* base = GST_BASE_SINK_CLASS(klass);
    base->set_caps = &FrameSinkElement::setCaps;
    base->propose_allocation = &FrameSinkElement::proposeAllocation;
    base->prepare = &FrameSinkElement::prepare;
    base->event = &FrameSinkElement::event;
    GST_VIDEO_SINK_CLASS(klass)->show_frame = &FrameSinkElement::showFrame;
}

static void muralis_frame_sink_init(MuralisFrameSink* sink)
{
    sink->owner = nullptr;
    // No frame is kept for anyone to read back: the pictures hold what is shown.
    g_object_set(sink, "enable-last-sample", FALSE, "max-lateness", gint64(muralis::kMaxLatenessNs), nullptr);
}

namespace muralis {

// The surfaces of one size (on one display), their pictures and their conversion.
struct WallpaperFrameSink::Group {
    QSize pixelSize;
    std::shared_ptr<FramePictures> pictures;
    std::unique_ptr<FrameConverter> converter;
    QList<std::shared_ptr<Window>> windows;
    // The frame converted for its time: the picture and the windows it goes to.
    int preparedPicture = -1;
    QList<Window*> preparedWindows;
    // The frame's picture was let go while it waited (a long pause): it is converted
    // again when its time comes.
    bool convertAtShow = false;
};

WallpaperFrameSink::Window::Window(FrameSurface& surface, bool showing, int frameStep)
    : m_surface(surface)
    , m_showing(showing)
    , m_step(std::max(1, frameStep))
{}

void WallpaperFrameSink::Window::setShowing(bool showing)
{
    if (m_showing.exchange(showing) != showing)
        m_restartIntervals = true;
}

void WallpaperFrameSink::Window::setFrameStep(int step)
{
    step = std::max(1, step);
    if (m_step.exchange(step) != step)
        m_restartIntervals = true;
}

WallpaperFrameSink::FrameStats WallpaperFrameSink::Window::stats() const
{
    return FrameStats{m_rendered, m_dropped, m_irregular};
}

WallpaperFrameSink::WallpaperFrameSink(const Scheduler& clock) : m_clock(clock)
{}

std::shared_ptr<WallpaperFrameSink> WallpaperFrameSink::create(const Scheduler& clock)
{
    auto* element = static_cast<GstElement*>(g_object_new(muralis_frame_sink_get_type(), nullptr));
    if (!element)
        return nullptr;
    std::shared_ptr<WallpaperFrameSink> sink(new WallpaperFrameSink(clock));
    sink->m_element = GST_ELEMENT(gst_object_ref_sink(element));
    reinterpret_cast<MuralisFrameSink*>(element)->owner = sink.get();
    GstPad* pad = gst_element_get_static_pad(element, "sink");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &FrameSinkElement::arrived, nullptr, nullptr);
    gst_object_unref(pad);
    return sink;
}

WallpaperFrameSink::~WallpaperFrameSink()
{
    if (m_element) {
        GST_OBJECT_LOCK(m_element);
        reinterpret_cast<MuralisFrameSink*>(m_element)->owner = nullptr;
        GST_OBJECT_UNLOCK(m_element);
        gst_object_unref(m_element);
    }
}

bool WallpaperFrameSink::attach(const std::shared_ptr<Window>& window)
{
    std::lock_guard guard(m_lock);
    FrameSurface& surface = window->surface();
    const auto same = std::find_if(m_groups.begin(), m_groups.end(), [&](const std::unique_ptr<Group>& group) {
        return surface.canShow(*group->pictures);
    });
    if (same != m_groups.end()) {
        (*same)->windows.append(window);
        return true;
    }
    auto group = std::make_unique<Group>();
    group->pixelSize = surface.pixelSize();
    group->pictures = surface.createPictures(PicturesPerSize);
    if (!group->pictures) {
        qCWarning(lcVideo).noquote() << QStringLiteral("no shared memory for frames of ")
                + QString::number(group->pixelSize.width()) + QLatin1Char('x')
                + QString::number(group->pixelSize.height());
        return false;
    }
    group->windows.append(window);
    m_groups.push_back(std::move(group));
    return true;
}

void WallpaperFrameSink::detach(const Window* window)
{
    std::lock_guard guard(m_lock);
    for (auto it = m_groups.begin(); it != m_groups.end(); ++it) {
        Group& group = **it;
        const auto found = std::find_if(group.windows.begin(), group.windows.end(),
                                        [window](const auto& w) { return w.get() == window; });
        if (found == group.windows.end())
            continue;
        group.preparedWindows.removeAll(const_cast<Window*>(window));
        group.pictures->forget(&window->surface());
        group.windows.erase(found);
        if (group.windows.isEmpty())
            m_groups.erase(it);
        return;
    }
}

bool WallpaperFrameSink::expose(const Window* window)
{
    std::lock_guard guard(m_lock);
    for (const std::unique_ptr<Group>& group : m_groups)
        for (const std::shared_ptr<Window>& w : std::as_const(group->windows))
            if (w.get() == window)
                return group->pictures->showAgain(&w->surface());
    return false;
}

void WallpaperFrameSink::trim()
{
    std::lock_guard guard(m_lock);
    for (const std::unique_ptr<Group>& group : m_groups) {
        // The frame waiting for its time lets go of its picture too.
        if (group->preparedPicture >= 0) {
            group->preparedPicture = -1;
            group->convertAtShow = true;
        }
        group->pictures->trim();
    }
}

void WallpaperFrameSink::clear()
{
    std::lock_guard guard(m_lock);
    m_groups.clear();
}

int WallpaperFrameSink::conversionCount() const
{
    std::lock_guard guard(m_lock);
    return int(m_groups.size());
}

int WallpaperFrameSink::pictureCount() const
{
    std::lock_guard guard(m_lock);
    int count = 0;
    for (const std::unique_ptr<Group>& group : m_groups)
        count += group->pictures->pictureCount();
    return count;
}

void WallpaperFrameSink::framesLost(qint64 count)
{
    m_arrived.fetch_add(count);
    m_lastArrival = m_clock.monotonicMs();
    std::lock_guard guard(m_lock);
    for (const std::unique_ptr<Group>& group : m_groups)
        for (const std::shared_ptr<Window>& window : std::as_const(group->windows))
            if (window->m_showing)
                window->m_dropped.fetch_add(count);
}

void WallpaperFrameSink::setFormat(const GstVideoInfo& info)
{
    std::lock_guard guard(m_lock);
    m_format = {gst_video_info_copy(&info), gst_video_info_free};
}

void WallpaperFrameSink::prepare(GstBuffer* buffer)
{
    // Frames before the start of a seek are decoded only to reach it.
    const GstSegment& segment = GST_BASE_SINK(m_element)->segment;
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    const guint64 runningTime = gst_segment_to_running_time(&segment, GST_FORMAT_TIME, pts);
    {
        // The frame converted for its time, prepared again by the preroll of a pause:
        // it keeps its picture and is shown at its time once the video plays again.
        std::lock_guard guard(m_lock);
        if (m_prepared && pts == m_preparedTime && runningTime == m_preparedRunningTime)
            return;
    }
    const GstClockTime duration = GST_BUFFER_DURATION(buffer);
    const bool beforeStart = GST_CLOCK_TIME_IS_VALID(pts) && segment.format == GST_FORMAT_TIME
        && !gst_segment_clip(&segment, GST_FORMAT_TIME, pts,
                             GST_CLOCK_TIME_IS_VALID(duration) ? pts + duration : GST_CLOCK_TIME_NONE, nullptr,
                             nullptr);
    // The display's pace is waited for without the lock, so that the main thread
    // adding or removing a surface never waits behind a slow display.
    QList<std::shared_ptr<FramePictures>> waitFor;
    if (!beforeStart) {
        std::lock_guard guard(m_lock);
        for (const std::unique_ptr<Group>& group : m_groups)
            if (std::any_of(group->windows.cbegin(), group->windows.cend(),
                            [](const std::shared_ptr<Window>& w) { return bool(w->m_showing); }))
                waitFor.append(group->pictures);
    }
    for (const std::shared_ptr<FramePictures>& pictures : std::as_const(waitFor))
        pictures->waitForFree(kPictureWaitMs);

    std::lock_guard guard(m_lock);
    if (!m_format)
        return;
    // A frame converted earlier never came to be shown: too late.
    if (m_prepared) {
        for (const std::unique_ptr<Group>& group : m_groups)
            for (Window* window : std::as_const(group->preparedWindows))
                window->m_dropped.fetch_add(1);
    }
    m_prepared = false;
    for (const std::unique_ptr<Group>& group : m_groups) {
        group->preparedPicture = -1;
        group->preparedWindows.clear();
        group->convertAtShow = false;
    }
    if (beforeStart)
        return;

    const qint64 counter = m_counter++;
    GstVideoFrame frame;
    bool mapped = false;
    for (const std::unique_ptr<Group>& group : m_groups) {
        QList<Window*> showing;
        for (const std::shared_ptr<Window>& window : std::as_const(group->windows))
            if (window->m_showing && counter % window->m_step == 0)
                showing.append(window.get());
        if (showing.isEmpty())
            continue;
        if (!group->converter || !group->converter->convertsFrom(*m_format))
            group->converter = std::make_unique<FrameConverter>(*m_format, group->pixelSize);
        if (!group->converter->isValid())
            continue;
        const std::optional<FramePictures::Picture> picture = group->pictures->acquire();
        if (!picture) {
            for (Window* window : std::as_const(showing))
                window->m_dropped.fetch_add(1);
            continue;
        }
        if (!mapped && !(mapped = gst_video_frame_map(&frame, m_format.get(), buffer, GST_MAP_READ)))
            return;
        group->converter->convert(frame, picture->pixels, picture->stride);
        group->preparedPicture = picture->index;
        group->preparedWindows = showing;
        m_prepared = true;
    }
    if (mapped)
        gst_video_frame_unmap(&frame);
    m_preparedTime = pts;
    m_preparedRunningTime = runningTime;
}

void WallpaperFrameSink::show(GstBuffer* buffer)
{
    std::lock_guard guard(m_lock);
    // The frame shown again when playback resumes after its preroll was shown already.
    if (!m_prepared || GST_BUFFER_PTS(buffer) != m_preparedTime)
        return;
    // It goes to the surfaces that show frames now. The preroll of a pause finds none
    // (the surfaces were paused first): the frame waits for its time, when the video
    // plays again.
    const auto showing = [](const Window* window) { return bool(window->m_showing); };
    const bool anyShowing = std::any_of(m_groups.cbegin(), m_groups.cend(), [&](const std::unique_ptr<Group>& group) {
        return (group->preparedPicture >= 0 || group->convertAtShow)
            && std::any_of(group->preparedWindows.cbegin(), group->preparedWindows.cend(), showing);
    });
    if (!anyShowing)
        return;
    m_prepared = false;
    GstVideoFrame frame;
    bool mapped = false;
    for (const std::unique_ptr<Group>& group : m_groups) {
        group->preparedWindows.removeIf([](const Window* window) { return !window->m_showing; });
        if (!std::exchange(group->convertAtShow, false) || group->preparedWindows.isEmpty() || !m_format
            || !group->converter || !group->converter->isValid())
            continue;
        const std::optional<FramePictures::Picture> picture = group->pictures->acquire();
        if (!picture) {
            for (Window* window : std::as_const(group->preparedWindows))
                window->m_dropped.fetch_add(1);
            group->preparedWindows.clear();
            continue;
        }
        if (!mapped && !(mapped = gst_video_frame_map(&frame, m_format.get(), buffer, GST_MAP_READ)))
            break;
        group->converter->convert(frame, picture->pixels, picture->stride);
        group->preparedPicture = picture->index;
    }
    if (mapped)
        gst_video_frame_unmap(&frame);
    const GstSegment& segment = GST_BASE_SINK(m_element)->segment;
    const guint64 time = gst_segment_to_running_time(&segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    // The running time on the pipeline's clock, as the frame is shown; none for the
    // frame shown as the pipeline pauses (its preroll), which starts the count anew.
    GST_OBJECT_LOCK(m_element);
    const bool playing = GST_STATE(m_element) == GST_STATE_PLAYING;
    GST_OBJECT_UNLOCK(m_element);
    const GstClockTime now = playing ? gst_element_get_current_running_time(m_element) : GST_CLOCK_TIME_NONE;
    for (const std::unique_ptr<Group>& group : m_groups) {
        if (group->preparedPicture < 0 || group->preparedWindows.isEmpty()) {
            group->preparedPicture = -1;
            group->preparedWindows.clear();
            continue;
        }
        QList<FrameSurface*> surfaces;
        for (Window* window : std::as_const(group->preparedWindows))
            surfaces.append(&window->surface());
        group->pictures->show(group->preparedPicture, surfaces);
        for (Window* window : std::as_const(group->preparedWindows)) {
            window->m_rendered.fetch_add(1);
            if (window->m_restartIntervals.exchange(false) || !GST_CLOCK_TIME_IS_VALID(time)
                || !GST_CLOCK_TIME_IS_VALID(now)) {
                window->m_previous = -1;
                continue;
            }
            // Judged by the frame's own time, as a clip of variable frame rate has it:
            // the time since the frame shown before is the time between their timestamps.
            const qint64 expected = qint64(time) - window->m_previous;
            const qint64 took = qint64(now) - window->m_previousShownAt;
            if (window->m_previous >= 0 && expected > 0 && std::abs(took - expected) > expected / 2)
                window->m_irregular.fetch_add(1);
            window->m_previous = qint64(time);
            window->m_previousShownAt = qint64(now);
        }
        group->preparedPicture = -1;
        group->preparedWindows.clear();
    }
}

void WallpaperFrameSink::flushed()
{
    std::lock_guard guard(m_lock);
    m_prepared = false;
    for (const std::unique_ptr<Group>& group : m_groups) {
        group->preparedPicture = -1;
        group->preparedWindows.clear();
        group->convertAtShow = false;
        for (const std::shared_ptr<Window>& window : std::as_const(group->windows))
            window->m_previous = -1;
    }
}

} // namespace muralis
