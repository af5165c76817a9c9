// GStreamer's headers come first: GLib names struct members after Qt's keywords.
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gst/video/videooverlay.h>

#include "engine/WallpaperPipeline.h"

#include <QDebug>
#include <QList>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace muralis {
namespace {

const QString kLogPrefix = QStringLiteral("[WallpaperPipeline] ");
const QString kNoVideo = QStringLiteral("the file has no video stream");
const QString kNoGStreamer = QStringLiteral("GStreamer could not be started");

// The pixel rate one decoding thread keeps up with comfortably: 1080p at 30 frames per second.
constexpr double kPixelRatePerDecoderThread = 1920.0 * 1080.0 * 30.0;
// Frames waiting in front of each window's conversion: enough to absorb a busy moment.
constexpr guint kBranchQueueFrames = 2;
// Frames the decoder may run ahead of the clock with no window attached.
constexpr guint kPaceQueueFrames = 3;

void log(const QString& line)
{
    qInfo().noquote() << kLogPrefix + line;
}

bool initialiseGStreamer()
{
    static const bool initialised = [] {
        GError* error = nullptr;
        const bool ok = gst_init_check(nullptr, nullptr, &error);
        if (!ok) {
            log(kNoGStreamer + QStringLiteral(": ") + QString::fromUtf8(error ? error->message : ""));
            g_clear_error(&error);
        }
        return ok;
    }();
    return initialised;
}

GstElement* makeElement(const char* factory)
{
    GstElement* element = gst_element_factory_make(factory, nullptr);
    if (!element)
        log(QStringLiteral("missing GStreamer element: ") + QString::fromLatin1(factory));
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

bool hasProperty(GstElement* element, const char* name)
{
    return g_object_class_find_property(G_OBJECT_GET_CLASS(element), name) != nullptr;
}

} // namespace

// One window's share of the decoded frames; the probes on GStreamer's threads hold it too.
struct WallpaperPipeline::Branch {
    QList<GstElement*> elements;          // from the queue to the sink, all inside the pipeline
    GstElement* sink = nullptr;
    GstPad* teePad = nullptr;
    std::atomic<bool> showing{false};
    std::atomic<bool> removed{false};
    std::atomic<int> step{1};
    std::atomic<qint64> counter{0};
    std::atomic<bool> restartIntervals{true};
    std::atomic<qint64> arrived{0};
    std::atomic<qint64> late{0};
    std::atomic<qint64> irregular{0};
    qint64 frameDuration = 0;
    qint64 maxLateness = -1;              // nanoseconds, -1 when the sink draws late frames too
    // Only touched on the sink's streaming thread.
    GstSegment segment{};
    qint64 previous = -1;
};

// Hands bus messages from GStreamer's threads to the pipeline on the main thread,
// until the pipeline is gone.
struct WallpaperPipeline::MessageRelay {
    std::mutex lock;
    WallpaperPipeline* target = nullptr;
};

// The C callbacks of the pipeline.
struct PipelineCallbacks {
    template <typename T>
    static void deleteShared(gpointer data)
    {
        delete static_cast<std::shared_ptr<T>*>(data);
    }

    static GstBusSyncReply busSync(GstBus*, GstMessage* message, gpointer data)
    {
        auto& relay = **static_cast<std::shared_ptr<WallpaperPipeline::MessageRelay>*>(data);
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_SEGMENT_DONE: {
            // The next pass is queued right here, off the main thread, so the loop has no seam.
            std::lock_guard guard(relay.lock);
            if (relay.target) {
                relay.target->m_passes->fetch_add(1);
                gst_element_call_async(relay.target->m_pipeline, &PipelineCallbacks::loopAgain, nullptr, nullptr);
            }
            break;
        }
        case GST_MESSAGE_ERROR:
        case GST_MESSAGE_WARNING:
        case GST_MESSAGE_EOS:
        case GST_MESSAGE_ASYNC_DONE: {
            std::lock_guard guard(relay.lock);
            WallpaperPipeline* target = relay.target;
            if (!target || (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ASYNC_DONE
                            && GST_MESSAGE_SRC(message) != GST_OBJECT(target->m_pipeline)))
                break;
            std::shared_ptr<GstMessage> held(gst_message_ref(message), gst_message_unref);
            QMetaObject::invokeMethod(
                target, [target, held] { target->handleMessage(held.get()); }, Qt::QueuedConnection);
            break;
        }
        default:
            break;
        }
        return GST_BUS_DROP;
    }

    static void loopAgain(GstElement* pipeline, gpointer)
    {
        seekToStart(pipeline, GST_SEEK_FLAG_SEGMENT);
    }

    // A segment seek over the whole video. It ends at the video's duration, not at its
    // last frame's start, so the next pass begins one frame after the last one.
    static gboolean seekToStart(GstElement* pipeline, GstSeekFlags flags)
    {
        gint64 duration = -1;
        const bool known = gst_element_query_duration(pipeline, GST_FORMAT_TIME, &duration) && duration > 0;
        return gst_element_seek(pipeline, 1.0, GST_FORMAT_TIME, GstSeekFlags(flags | GST_SEEK_FLAG_SEGMENT),
                                GST_SEEK_TYPE_SET, 0, known ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE,
                                known ? duration : GST_CLOCK_TIME_NONE);
    }

    static void padAdded(GstElement*, GstPad* pad, gpointer data)
    {
        auto* self = static_cast<WallpaperPipeline*>(data);
        GstCaps* caps = gst_pad_get_current_caps(pad);
        if (!caps)
            caps = gst_pad_query_caps(pad, nullptr);
        const QByteArray kind = gst_caps_get_size(caps) > 0
                                    ? QByteArray(gst_structure_get_name(gst_caps_get_structure(caps, 0)))
                                    : QByteArray();
        gst_caps_unref(caps);
        if (kind.startsWith("video/x-raw") && !self->m_videoLinked.exchange(true)) {
            joinPassesOn(pad);
            self->linkVideo(pad);
        } else if (kind.startsWith("audio/x-raw") && !self->m_audioLinked.exchange(true)) {
            joinPassesOn(pad);
            self->linkAudio(pad);
        }
    }

    // Each pass of the loop starts exactly where the previous one ended in running
    // time: at the previous segment's stop (the video's duration), rather than at
    // its last frame's start, where the demuxer would put it; without this, the first
    // frame of a pass would replace the last frame of the one before at once.
    static GstPadProbeReturn joinPasses(GstPad*, GstPadProbeInfo* info, gpointer data)
    {
        auto* previous = static_cast<GstSegment*>(data);
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
            gst_segment_init(previous, GST_FORMAT_UNDEFINED);
            return GST_PAD_PROBE_OK;
        }
        if (GST_EVENT_TYPE(event) != GST_EVENT_SEGMENT)
            return GST_PAD_PROBE_OK;
        const GstSegment* incoming = nullptr;
        gst_event_parse_segment(event, &incoming);
        GstSegment segment;
        gst_segment_copy_into(incoming, &segment);
        if (previous->format == GST_FORMAT_TIME && segment.format == GST_FORMAT_TIME
            && GST_CLOCK_TIME_IS_VALID(previous->stop) && previous->rate > 0 && segment.rate > 0) {
            const guint64 end = gst_segment_to_running_time(previous, GST_FORMAT_TIME, previous->stop);
            if (GST_CLOCK_TIME_IS_VALID(end) && segment.base < end) {
                segment.base = end;
                GstEvent* joined = gst_event_new_segment(&segment);
                gst_event_set_seqnum(joined, gst_event_get_seqnum(event));
                gst_event_unref(event);
                GST_PAD_PROBE_INFO_DATA(info) = joined;
            }
        }
        gst_segment_copy_into(&segment, previous);
        return GST_PAD_PROBE_OK;
    }

    static void joinPassesOn(GstPad* pad)
    {
        auto* previous = gst_segment_new();
        gst_segment_init(previous, GST_FORMAT_UNDEFINED);
        gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                          &PipelineCallbacks::joinPasses, previous, GDestroyNotify(gst_segment_free));
    }

    // A file whose streams are all there, none of them a video, cannot be a wallpaper.
    static void noMorePads(GstElement*, gpointer data)
    {
        auto* self = static_cast<WallpaperPipeline*>(data);
        if (self->m_videoLinked)
            return;
        QMetaObject::invokeMethod(
            self,
            [self] {
                if (self->m_state == WallpaperPipeline::State::loading)
                    self->fail(kNoVideo);
            },
            Qt::QueuedConnection);
    }

    // Gives every software video decoder the threads its stream needs, once its size is known.
    static void elementAdded(GstBin*, GstBin*, GstElement* element, gpointer)
    {
        GstElementFactory* factory = gst_element_get_factory(element);
        const char* klass = factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
        if (!klass || !strstr(klass, "Decoder") || !strstr(klass, "Video") || !hasProperty(element, "max-threads"))
            return;
        if (GstPad* sink = gst_element_get_static_pad(element, "sink")) {
            gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &PipelineCallbacks::limitThreads, element,
                              nullptr);
            gst_object_unref(sink);
        }
    }

    static GstPadProbeReturn limitThreads(GstPad*, GstPadProbeInfo* info, gpointer element)
    {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS)
            return GST_PAD_PROBE_OK;
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        const GstStructure* s = gst_caps_get_structure(caps, 0);
        int width = 0, height = 0, num = 0, den = 1;
        gst_structure_get_int(s, "width", &width);
        gst_structure_get_int(s, "height", &height);
        const bool hasRate = gst_structure_get_fraction(s, "framerate", &num, &den) && den > 0;
        const int threads =
            WallpaperPipeline::decoderThreads(QSize(width, height), hasRate ? double(num) / den : 30.0);
        g_object_set(element, "max-threads", threads, nullptr);
        return GST_PAD_PROBE_OK;
    }

    // The pacing sink stands aside while windows pace playback, so that it holds no frames.
    static GstPadProbeReturn skipPacing(GstPad*, GstPadProbeInfo*, gpointer data)
    {
        const auto& pacingWindows = **static_cast<std::shared_ptr<std::atomic<int>>*>(data);
        return pacingWindows > 0 ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
    }

    // Lets through only the frames this window shows.
    static GstPadProbeReturn selectFrames(GstPad*, GstPadProbeInfo*, gpointer data)
    {
        WallpaperPipeline::Branch& branch = **static_cast<std::shared_ptr<WallpaperPipeline::Branch>*>(data);
        if (branch.removed || !branch.showing)
            return GST_PAD_PROBE_DROP;
        const int step = branch.step;
        if (step > 1 && branch.counter.fetch_add(1) % step != 0)
            return GST_PAD_PROBE_DROP;
        return GST_PAD_PROBE_OK;
    }

    // Counts the frames that reach the window's sink, those too late to be drawn,
    // and those whose distance in running time to the previous one is not the frame step.
    static GstPadProbeReturn watchFrames(GstPad* pad, GstPadProbeInfo* info, gpointer data)
    {
        WallpaperPipeline::Branch& branch = **static_cast<std::shared_ptr<WallpaperPipeline::Branch>*>(data);
        if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
            if (branch.restartIntervals.exchange(false))
                branch.previous = -1;
            const GstClockTime pts = GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info));
            const guint64 time = gst_segment_to_running_time(&branch.segment, GST_FORMAT_TIME, pts);
            if (!GST_CLOCK_TIME_IS_VALID(time))
                return GST_PAD_PROBE_OK;
            branch.arrived.fetch_add(1);
            GstElement* sink = GST_PAD_PARENT(pad) ? GST_ELEMENT(GST_PAD_PARENT(pad)) : nullptr;
            if (GstClock* clock = sink ? gst_element_get_clock(sink) : nullptr) {
                // The sink drops a frame that comes later than its allowed lateness.
                const GstClockTimeDiff late = GST_CLOCK_DIFF(gst_element_get_base_time(sink) + time,
                                                             gst_clock_get_time(clock));
                if (branch.maxLateness >= 0 && late > branch.maxLateness)
                    branch.late.fetch_add(1);
                gst_object_unref(clock);
            }
            const qint64 expected = branch.frameDuration * branch.step;
            if (branch.previous >= 0 && expected > 0
                && std::abs(qint64(time) - branch.previous - expected) > expected / 2)
                branch.irregular.fetch_add(1);
            branch.previous = qint64(time);
            return GST_PAD_PROBE_OK;
        }
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
            const GstSegment* segment = nullptr;
            gst_event_parse_segment(event, &segment);
            gst_segment_copy_into(segment, &branch.segment);
        } else if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
            branch.previous = -1;
        }
        return GST_PAD_PROBE_OK;
    }

    // Puts a real audio sink in place of the silent one, once the audio branch is idle.
    static GstPadProbeReturn swapInAudioSink(GstPad* pad, GstPadProbeInfo*, gpointer data)
    {
        auto* volume = static_cast<GstElement*>(data);
        GstPad* peer = gst_pad_get_peer(pad);
        GstObject* bin = gst_object_get_parent(GST_OBJECT(volume));
        if (!peer || !bin) {
            if (peer)
                gst_object_unref(peer);
            if (bin)
                gst_object_unref(bin);
            return GST_PAD_PROBE_REMOVE;
        }
        GstElement* silent = gst_pad_get_parent_element(peer);
        gst_pad_unlink(pad, peer);
        gst_object_unref(peer);
        gst_element_set_state(silent, GST_STATE_NULL);
        gst_bin_remove(GST_BIN(bin), silent);
        gst_object_unref(silent);
        GstElement* sink = makeElement("autoaudiosink");
        if (!sink)
            sink = makeElement("fakesink");
        if (sink) {
            gst_bin_add(GST_BIN(bin), sink);
            gst_element_link(volume, sink);
            gst_element_sync_state_with_parent(sink);
        }
        gst_object_unref(bin);
        return GST_PAD_PROBE_REMOVE;
    }
};

WallpaperPipeline::WallpaperPipeline(const QString& filePath, QObject* parent)
    : QObject(parent), m_filePath(filePath), m_relay(std::make_shared<MessageRelay>())
{
    if (!initialiseGStreamer()) {
        m_state = State::failed;
        m_error = kNoGStreamer;
        return;
    }
    m_pipeline = gst_pipeline_new("wallpaper");
    GstElement* source = makeElement("filesrc");
    GstElement* decodebin = makeElement("decodebin");
    m_tee = makeElement("tee");
    GstElement* queue = makeElement("queue");
    // A fake sink that takes frames in any memory layout, so the decoder hands its own
    // frames on instead of copying them into plain ones.
    GstElement* pace = m_pace = gst_element_factory_make("fakevideosink", nullptr);
    if (!pace)
        pace = m_pace = makeElement("fakesink");
    if (!source || !decodebin || !m_tee || !queue || !pace) {
        for (GstElement* e : {source, decodebin, m_tee, queue, pace})
            if (e)
                gst_object_unref(e);
        m_tee = m_pace = nullptr;
        fail(QStringLiteral("GStreamer lacks the elements to play video"));
        return;
    }
    g_object_set(source, "location", filePath.toLocal8Bit().constData(), nullptr);
    g_object_set(m_tee, "allow-not-linked", TRUE, nullptr);
    g_object_set(queue, "max-size-buffers", kPaceQueueFrames, "max-size-bytes", guint(0), "max-size-time",
                 guint64(0), nullptr);
    // Paces decoding with no window attached, and gives the pipeline its first frame to be ready with.
    g_object_set(pace, "sync", TRUE, nullptr);
    gst_bin_add_many(GST_BIN(m_pipeline), source, decodebin, m_tee, queue, pace, nullptr);
    gst_element_link(source, decodebin);
    gst_element_link_many(m_tee, queue, pace, nullptr);
    GstPad* paceSink = gst_element_get_static_pad(queue, "sink");
    GstPad* paceSource = gst_pad_get_peer(paceSink);
    gst_pad_add_probe(paceSource, GST_PAD_PROBE_TYPE_BUFFER, &PipelineCallbacks::skipPacing,
                      new std::shared_ptr<std::atomic<int>>(m_pacingWindows),
                      &PipelineCallbacks::deleteShared<std::atomic<int>>);
    gst_object_unref(paceSource);
    gst_object_unref(paceSink);

    // One clock for the whole run: an audio sink that comes later must not change it.
    GstClock* clock = gst_system_clock_obtain();
    gst_pipeline_use_clock(GST_PIPELINE(m_pipeline), clock);
    gst_object_unref(clock);

    g_signal_connect(decodebin, "pad-added", G_CALLBACK(&PipelineCallbacks::padAdded), this);
    g_signal_connect(decodebin, "no-more-pads", G_CALLBACK(&PipelineCallbacks::noMorePads), this);
    g_signal_connect(m_pipeline, "deep-element-added", G_CALLBACK(&PipelineCallbacks::elementAdded), nullptr);
    m_relay->target = this;
    GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(m_pipeline));
    gst_bus_set_sync_handler(bus, &PipelineCallbacks::busSync, new std::shared_ptr<MessageRelay>(m_relay),
                             &PipelineCallbacks::deleteShared<MessageRelay>);
    gst_object_unref(bus);

    if (gst_element_set_state(m_pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE && m_state == State::loading)
        fail(QStringLiteral("the video could not be opened"));
}

WallpaperPipeline::~WallpaperPipeline()
{
    shutDown();
}

void WallpaperPipeline::shutDown()
{
    for (Client& client : m_clients)
        client.branch.reset();
    if (!m_pipeline)
        return;
    // Every streaming thread has ended when this returns; nothing calls back afterwards.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    {
        std::lock_guard guard(m_relay->lock);
        m_relay->target = nullptr;
    }
    {
        std::lock_guard guard(m_audioLock);
        m_volume = nullptr;
    }
    gst_object_unref(m_pipeline);
    m_pipeline = nullptr;
    m_tee = m_pace = nullptr;
    m_running = false;
}

void WallpaperPipeline::fail(const QString& message)
{
    log(QStringLiteral("cannot play ") + m_filePath + QStringLiteral(": ") + message);
    m_state = State::failed;
    m_error = message;
    if (m_pipeline)
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
    m_running = false;
    // Announced in a later turn: the caller may be a constructor.
    QMetaObject::invokeMethod(this, &WallpaperPipeline::stateChanged, Qt::QueuedConnection);
}

void WallpaperPipeline::linkVideo(GstPad* pad)
{
    GstPad* teeSink = gst_element_get_static_pad(m_tee, "sink");
    if (gst_pad_link(pad, teeSink) != GST_PAD_LINK_OK)
        m_videoLinked = false;
    gst_object_unref(teeSink);
}

void WallpaperPipeline::linkAudio(GstPad* pad)
{
    std::lock_guard guard(m_audioLock);
    GstElement* queue = makeElement("queue");
    GstElement* convert = makeElement("audioconvert");
    GstElement* resample = makeElement("audioresample");
    GstElement* volume = makeElement("volume");
    m_audioSinkIsReal = m_soundVolume > 0.0f;
    GstElement* sink = makeElement(m_audioSinkIsReal ? "autoaudiosink" : "fakesink");
    if (!queue || !convert || !resample || !volume || !sink) {
        for (GstElement* e : {queue, convert, resample, volume, sink})
            if (e)
                gst_object_unref(e);
        return; // the video plays without sound
    }
    if (!m_audioSinkIsReal)
        g_object_set(sink, "sync", TRUE, nullptr);
    g_object_set(volume, "volume", double(m_soundVolume), nullptr);
    gst_bin_add_many(GST_BIN(m_pipeline), queue, convert, resample, volume, sink, nullptr);
    gst_element_link_many(queue, convert, resample, volume, sink, nullptr);
    for (GstElement* e : {sink, volume, resample, convert, queue})
        gst_element_sync_state_with_parent(e);
    GstPad* queueSink = gst_element_get_static_pad(queue, "sink");
    gst_pad_link(pad, queueSink);
    gst_object_unref(queueSink);
    m_volume = volume;
}

void WallpaperPipeline::handleMessage(GstMessage* message)
{
    if (!m_pipeline)
        return;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_WARNING: {
        GError* error = nullptr;
        gchar* debug = nullptr;
        const bool isError = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
        if (isError)
            gst_message_parse_error(message, &error, &debug);
        else
            gst_message_parse_warning(message, &error, &debug);
        const QString text = QString::fromUtf8(error ? error->message : "");
        log((isError ? QStringLiteral("error: ") : QStringLiteral("warning: ")) + text + QStringLiteral(" (")
            + QString::fromUtf8(debug ? debug : "") + QStringLiteral(")"));
        g_clear_error(&error);
        g_free(debug);
        if (!isError)
            return;
        if (m_state == State::loading) {
            fail(text);
        } else if (m_state == State::ready) {
            m_running = false;
            emit playbackFailed(text);
        }
        return;
    }
    case GST_MESSAGE_ASYNC_DONE:
        if (m_state != State::loading)
            return;
        if (!m_seekedForLoop)
            startLooping();
        else
            becomeReady();
        return;
    case GST_MESSAGE_EOS:
        // Only when the segment seek was refused: start over the plain way.
        restart();
        return;
    default:
        return;
    }
}

void WallpaperPipeline::startLooping()
{
    if (!m_videoLinked) {
        fail(kNoVideo);
        return;
    }
    GstPad* teeSink = gst_element_get_static_pad(m_tee, "sink");
    if (GstCaps* caps = gst_pad_get_current_caps(teeSink)) {
        GstVideoInfo info;
        if (gst_video_info_from_caps(&info, caps)) {
            m_videoSize = QSize(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info));
            if (GST_VIDEO_INFO_FPS_N(&info) > 0)
                m_frameDuration = qint64(gst_util_uint64_scale(GST_SECOND, GST_VIDEO_INFO_FPS_D(&info),
                                                               GST_VIDEO_INFO_FPS_N(&info)));
        }
        gst_caps_unref(caps);
    }
    gst_object_unref(teeSink);
    m_seekedForLoop = true;
    // A segment seek: at the end the pipeline announces the segment's end instead of
    // draining, and the next pass is queued seamlessly behind it.
    if (!PipelineCallbacks::seekToStart(m_pipeline, GST_SEEK_FLAG_FLUSH))
        becomeReady();
}

void WallpaperPipeline::becomeReady()
{
    log(QStringLiteral("ready: ") + m_filePath + QStringLiteral(" (") + QString::number(m_videoSize.width())
        + QLatin1Char('x') + QString::number(m_videoSize.height()) + QStringLiteral(")"));
    m_state = State::ready;
    // From now on no sink holds up the pipeline waiting for a first frame: windows come
    // and go, and the pacing sink stands aside while they play.
    g_object_set(m_pace, "async", FALSE, nullptr);
    update();
    emit stateChanged();
}

int WallpaperPipeline::attachClient()
{
    const int id = m_nextClient++;
    m_clients.insert(id, Client{});
    return id;
}

void WallpaperPipeline::detachClient(int client)
{
    const auto it = m_clients.find(client);
    if (it == m_clients.end())
        return;
    if (it->branch)
        removeBranch(it->branch);
    m_clients.erase(it);
    update();
}

void WallpaperPipeline::setClientPlaying(int client, bool playing)
{
    const auto it = m_clients.find(client);
    if (it == m_clients.end())
        return;
    it->playing = playing;
    update();
}

void WallpaperPipeline::setClientVolume(int client, float volume)
{
    const auto it = m_clients.find(client);
    if (it == m_clients.end())
        return;
    it->volume = volume;
    update();
}

void WallpaperPipeline::setClientFrameStep(int client, int step)
{
    const auto it = m_clients.find(client);
    if (it == m_clients.end())
        return;
    it->frameStep = std::max(1, step);
    update();
}

void WallpaperPipeline::update()
{
    bool anyPlaying = false;
    float loudest = 0.0f;
    for (const Client& client : std::as_const(m_clients)) {
        anyPlaying = anyPlaying || client.playing;
        loudest = std::max(loudest, client.volume);
    }
    int pacingWindows = 0;
    for (const Client& client : std::as_const(m_clients)) {
        if (client.branch && client.playing)
            ++pacingWindows;
        // While nothing plays, every window takes the frame the pipeline holds, so a
        // new window shows the picture before playback starts; once something plays,
        // a paused window keeps its last frame.
        const bool showing = client.playing || !anyPlaying;
        if (Branch* branch = client.branch.get()) {
            if (branch->showing.exchange(showing) != showing
                || branch->step.exchange(client.frameStep) != client.frameStep)
                branch->restartIntervals = true;
        }
    }
    *m_pacingWindows = pacingWindows;
    applyVolume(loudest);
    if (m_state != State::ready || !m_pipeline || anyPlaying == m_running)
        return;
    m_running = anyPlaying;
    gst_element_set_state(m_pipeline, anyPlaying ? GST_STATE_PLAYING : GST_STATE_PAUSED);
}

void WallpaperPipeline::applyVolume(float volume)
{
    std::lock_guard guard(m_audioLock);
    m_soundVolume = volume;
    if (!m_volume)
        return;
    g_object_set(m_volume, "volume", double(volume), nullptr);
    if (volume > 0.0f && !m_audioSinkIsReal) {
        m_audioSinkIsReal = true;
        GstPad* source = gst_element_get_static_pad(m_volume, "src");
        gst_pad_add_probe(source, GST_PAD_PROBE_TYPE_IDLE, &PipelineCallbacks::swapInAudioSink,
                          gst_object_ref(m_volume), gst_object_unref);
        gst_object_unref(source);
    }
}

void WallpaperPipeline::restart()
{
    if (!m_pipeline || m_state != State::ready)
        return;
    if (!PipelineCallbacks::seekToStart(m_pipeline, GST_SEEK_FLAG_FLUSH))
        gst_element_seek_simple(m_pipeline, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, 0);
}

bool WallpaperPipeline::attachWindow(int client, quintptr window, const QSize& pixelSize)
{
    const auto it = m_clients.find(client);
    if (it == m_clients.end() || m_state != State::ready || !m_pipeline || pixelSize.isEmpty())
        return false;
    if (it->branch)
        removeBranch(std::exchange(it->branch, {}));

    const char* sinkFactory = videoSinkFactory();
    const bool scaleHere = qstrcmp(sinkFactory, "ximagesink") == 0;
    const Crop crop = fillCrop(m_videoSize, pixelSize);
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
        return false;
    }

    auto branch = std::make_shared<Branch>();
    branch->elements = elements;
    branch->sink = elements.last();
    branch->frameDuration = m_frameDuration;
    gst_segment_init(&branch->segment, GST_FORMAT_TIME);
    g_object_set(elements.first(), "max-size-buffers", kBranchQueueFrames, "max-size-bytes", guint(0),
                 "max-size-time", guint64(0), nullptr);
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
        g_object_set(branch->sink, "force-aspect-ratio", FALSE, nullptr);
    }
    gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(branch->sink), guintptr(window));
    // Joins a running pipeline without making it wait for this window's first frame.
    g_object_set(branch->sink, "async", FALSE, nullptr);
    gint64 maxLateness = -1;
    g_object_get(branch->sink, "max-lateness", &maxLateness, nullptr);
    branch->maxLateness = maxLateness;

    for (GstElement* e : std::as_const(elements))
        gst_bin_add(GST_BIN(m_pipeline), e);
    for (qsizetype i = 0; i + 1 < elements.size(); ++i)
        gst_element_link(elements.at(i), elements.at(i + 1));
    for (qsizetype i = elements.size() - 1; i >= 0; --i)
        gst_element_sync_state_with_parent(elements.at(i));

    GstPad* sinkPad = gst_element_get_static_pad(branch->sink, "sink");
    gst_pad_add_probe(sinkPad,
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM
                                      | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                      &PipelineCallbacks::watchFrames, new std::shared_ptr<Branch>(branch),
                      &PipelineCallbacks::deleteShared<Branch>);
    gst_object_unref(sinkPad);

    branch->teePad = gst_element_request_pad_simple(m_tee, "src_%u");
    gst_pad_add_probe(branch->teePad, GST_PAD_PROBE_TYPE_BUFFER, &PipelineCallbacks::selectFrames,
                      new std::shared_ptr<Branch>(branch), &PipelineCallbacks::deleteShared<Branch>);
    it->branch = branch;
    update();
    GstPad* queueSink = gst_element_get_static_pad(elements.first(), "sink");
    const bool linked = gst_pad_link(branch->teePad, queueSink) == GST_PAD_LINK_OK;
    gst_object_unref(queueSink);
    if (!linked) {
        removeBranch(std::exchange(it->branch, {}));
        return false;
    }
    return true;
}

void WallpaperPipeline::detachWindow(int client)
{
    const auto it = m_clients.find(client);
    if (it != m_clients.end() && it->branch)
        removeBranch(std::exchange(it->branch, {}));
}

void WallpaperPipeline::removeBranch(const std::shared_ptr<Branch>& branch)
{
    branch->removed = true;
    if (!m_pipeline)
        return;
    // The tee ignores what the branch answers once its pad is released, so the
    // branch can then be stopped while a frame may still be on its way into it.
    gst_element_release_request_pad(m_tee, branch->teePad);
    gst_object_unref(branch->teePad);
    branch->teePad = nullptr;
    for (qsizetype i = branch->elements.size() - 1; i >= 0; --i)
        gst_element_set_state(branch->elements.at(i), GST_STATE_NULL);
    for (GstElement* e : std::as_const(branch->elements))
        gst_bin_remove(GST_BIN(m_pipeline), e);
    branch->elements.clear();
    branch->sink = nullptr;
}

WallpaperPipeline::FrameStats WallpaperPipeline::frameStats(int client) const
{
    FrameStats stats;
    const auto it = m_clients.constFind(client);
    if (it == m_clients.cend() || !it->branch)
        return stats;
    const qint64 late = it->branch->late;
    stats.rendered = it->branch->arrived - late;
    stats.dropped = late;
    stats.irregular = it->branch->irregular;
    return stats;
}

int WallpaperPipeline::decoderThreads(const QSize& size, double framesPerSecond)
{
    const double pixelRate = double(std::max(0, size.width())) * std::max(0, size.height())
                             * std::max(1.0, framesPerSecond);
    const int wanted = int(std::ceil(pixelRate / kPixelRatePerDecoderThread - 0.01));
    return std::clamp(wanted, 1, std::max(1, QThread::idealThreadCount()));
}

WallpaperPipeline::Crop WallpaperPipeline::fillCrop(const QSize& videoSize, const QSize& areaSize)
{
    Crop crop;
    if (videoSize.isEmpty() || areaSize.isEmpty())
        return crop;
    const double area = double(areaSize.width()) / areaSize.height();
    const double video = double(videoSize.width()) / videoSize.height();
    // Even margins keep the chroma of subsampled frames aligned.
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
