/*
 * Probes media files through GStreamer without showing them. probe() runs a filesrc into parsebin
 * pipeline, each exposed stream ending in a fakesink, until the first parsed buffer arrives; it
 * then reads the first video-like stream's caps for size and decoder availability, plus the
 * duration. frameAt() runs a playbin whose video sink is a bin of convert, scale, capsfilter,
 * flip, convert and appsink; it pauses it, seeks if asked, and copies the prerolled sample into a
 * QImage. Both check the file and initialise GStreamer first, and both wait on the bus with
 * timeouts. frameAt() also holds a lane of a process-wide semaphore that limits how many of its
 * pipelines decode at once.
 */
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include "platform/GStreamerMediaProbe.h"

#include "base/FileNames.h"
#include "platform/GStreamerSupport.h"
#include "platform/ProcessSetup.h"

#include <QFile>
#include <QFileInfo>
#include <QSemaphore>

#include <algorithm>
#include <atomic>
#include <memory>

namespace muralis {

namespace {

// Structure name of the application message onHandoff() posts. probe() waits for any application
// message, so the name only labels it.
constexpr const char* kReadyMessage = "muralis-probe-ready";
constexpr guint kPlayFlagVideo = 1 << 0; // playbin: video only, no sound decoded
constexpr int kVideoDirectionAuto = 8;   // videoflip: as the stream's orientation tag says

// Owns one GStreamer object reference.
struct GstUnref {
    void operator()(gpointer object) const
    {
        if (object)
            gst_object_unref(object);
    }
};
// The deleter calls gst_object_unref, so T must be a GstObject type such as GstPad or GstBus.
template<typename T>
using GstPtr = std::unique_ptr<T, GstUnref>;

struct MessageUnref {
    void operator()(GstMessage* message) const
    {
        if (message)
            gst_message_unref(message);
    }
};
using MessagePtr = std::unique_ptr<GstMessage, MessageUnref>;

// Sets a pipeline to NULL before letting it go, as GStreamer requires.
struct PipelineStop {
    void operator()(GstElement* pipeline) const
    {
        if (!pipeline)
            return;
        // Going to NULL first stops the streaming threads and frees their resources; a plain unref
        // of a running pipeline would leave them going.
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
};
using PipelinePtr = std::unique_ptr<GstElement, PipelineStop>;

// Only the GError's message is kept. The debug string is freed unread, and a missing GError gives
// "unknown error".
QString errorText(GstMessage* message)
{
    GError* gerror = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &gerror, &debug);
    const QString text = gerror ? QString::fromUtf8(gerror->message) : QStringLiteral("unknown error");
    if (gerror)
        g_error_free(gerror);
    g_free(debug);
    return text;
}

// Resource-domain errors come from opening or reading the source. probe() reports them as
// unreadable rather than as having no video.
bool isResourceError(GstMessage* message)
{
    GError* gerror = nullptr;
    gst_message_parse_error(message, &gerror, nullptr);
    const bool resource = gerror && gerror->domain == GST_RESOURCE_ERROR;
    if (gerror)
        g_error_free(gerror);
    return resource;
}

// What may be read as a file's picture stream: video of any coding, and pictures in
// a sequence (motion JPEG), which carry a frame rate above zero.
bool isVideoStream(const GstStructure* structure)
{
    const QByteArray name(gst_structure_get_name(structure));
    if (name.startsWith("video/"))
        return true;
    if (!name.startsWith("image/"))
        return false;
    // Worked case: image/jpeg with framerate 25/1 counts as a picture stream, while a single JPEG
    // with framerate 0/1, or with none, does not.
    gint numerator = 0;
    gint denominator = 1;
    return gst_structure_get_fraction(structure, "framerate", &numerator, &denominator) && numerator > 0
        && denominator > 0;
}

// Raw video needs no decoder. Otherwise any decoder factory of at least marginal rank whose sink
// templates can accept these caps counts. Only the first structure of the caps is looked at.
bool hasDecoderFor(GstCaps* caps)
{
    const GstStructure* structure = gst_caps_get_structure(caps, 0);
    if (QByteArray(gst_structure_get_name(structure)) == "video/x-raw")
        return true;
    GList* decoders = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER, GST_RANK_MARGINAL);
    GList* fitting = gst_element_factory_list_filter(decoders, caps, GST_PAD_SINK, FALSE);
    const bool found = fitting != nullptr;
    gst_plugin_feature_list_free(fitting);
    gst_plugin_feature_list_free(decoders);
    return found;
}

// The probe pipeline's shared state, alive as long as the pipeline.
struct ProbeState {
    // Not owned: probe() keeps the pipeline alive and stops it before this state is freed.
    GstElement* pipeline = nullptr;
    // Handoffs arrive on every sink's streaming thread. The atomic exchange lets exactly one of
    // them post the ready message.
    std::atomic_bool posted{false};
};

void onHandoff(GstElement*, GstBuffer*, GstPad*, gpointer data)
{
    // Streams flow only once parsebin has exposed all of them: the first buffer
    // anywhere means every stream and its caps are known.
    auto* state = static_cast<ProbeState*>(data);
    if (state->posted.exchange(true))
        return;
    gst_element_post_message(
        state->pipeline,
        gst_message_new_application(GST_OBJECT(state->pipeline), gst_structure_new_empty(kReadyMessage)));
}

// Gives each stream parsebin exposes its own fakesink. With sync and async off, the sink neither
// waits on the clock nor holds preroll, so buffers flow straight through and fire handoffs.
void onParsedPad(GstElement*, GstPad* pad, gpointer data)
{
    auto* state = static_cast<ProbeState*>(data);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (!sink)
        return;
    g_object_set(sink, "sync", FALSE, "async", FALSE, "signal-handoffs", TRUE, nullptr);
    g_signal_connect(sink, "handoff", G_CALLBACK(onHandoff), state);
    gst_bin_add(GST_BIN(state->pipeline), sink);
    // The sink is added while the pipeline is already heading to PLAYING, so it must be brought to
    // the parent's state by hand.
    gst_element_sync_state_with_parent(sink);
    GstPtr<GstPad> sinkPad(gst_element_get_static_pad(sink, "sink"));
    gst_pad_link(pad, sinkPad.get());
}

// Applies only to elements that expose a "max-threads" property; other elements keep their
// defaults.
void onElementSetup(GstElement*, GstElement* element, gpointer)
{
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads"))
        g_object_set(element, "max-threads", 1, nullptr);
}

// Checks run in order: missing, then not a regular file, then unreadable. The first one that fails
// gives the text; nullopt means the file may be opened.
std::optional<QString> checkFile(const QString& path)
{
    const FileNames::Kind kind = FileNames::kindOf(path);
    if (kind == FileNames::Kind::missing)
        return QStringLiteral("no such file");
    if (kind != FileNames::Kind::regularFile)
        return QStringLiteral("not a regular file");
    if (!FileNames::isReadable(path))
        return QStringLiteral("not readable");
    return std::nullopt;
}

QImage imageOf(GstSample* sample)
{
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps))
        return {};
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ))
        return {};
    const int width = GST_VIDEO_FRAME_WIDTH(&frame);
    const int height = GST_VIDEO_FRAME_HEIGHT(&frame);
    // BGRx is a single packed plane, so plane 0 holds the whole picture.
    const auto* pixels = static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    // BGRx in memory is 0xffRRGGBB words on a little-endian machine.
    QImage image = QImage(pixels, width, height, stride, QImage::Format_RGB32).copy();
    gst_video_frame_unmap(&frame);
    return image;
}

// The frame pipelines that may decode at once, however many workers ask: each one
// holds its decoder's reference frames (some tens of MiB for 1080p), so a page of
// video cards would otherwise take them for every worker of the pool together.
QSemaphore& frameLanes()
{
    // A function-local static: it is built once, on first use, even when several threads call this
    // at the same time.
    static QSemaphore lanes(GStreamerMediaProbe::FrameLanes);
    return lanes;
}

// One lane of frameLanes() for as long as it lives. The last pipeline to end hands
// the memory the decoders let go back to the system: their frames are large and
// freed all at once, and the allocator would otherwise keep them.
class FrameLane final {
public:
    // Blocks until a lane is free.
    FrameLane() { frameLanes().acquire(); }
    ~FrameLane()
    {
        frameLanes().release();
        // tryAcquire of every lane succeeds only if no other FrameLane holds one, meaning this was
        // the last. Example with FrameLanes 2 and another lane still held: one lane is available,
        // so asking for 2 fails and nothing is trimmed. Holding all lanes while trimming keeps new
        // pipelines from starting meanwhile.
        if (frameLanes().tryAcquire(GStreamerMediaProbe::FrameLanes)) {
            releaseFreedMemory();
            frameLanes().release(GStreamerMediaProbe::FrameLanes);
        }
    }
    FrameLane(const FrameLane&) = delete;
    FrameLane& operator=(const FrameLane&) = delete;
};

// Scales the frame down before it is turned and becomes RGB (the decoder's own
// format is a third of the size): when the stream's caps reach the scaler, sets on
// `filter` the stored size fitted into a square of the bound's longer side, which
// covers the bound in either orientation; the picture is fitted exactly afterwards.
struct ScaleTarget {
    // Not owned: the capsfilter placed after the scaler in frameAt()'s bin.
    GstElement* filter = nullptr;
    QSize bound;
};

GstPadProbeReturn onCapsEvent(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!event || GST_EVENT_TYPE(event) != GST_EVENT_CAPS)
        return GST_PAD_PROBE_OK;
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    GstVideoInfo video;
    if (!caps || !gst_video_info_from_caps(&video, caps) || video.width <= 0 || video.height <= 0)
        return GST_PAD_PROBE_OK;
    const auto* target = static_cast<const ScaleTarget*>(data);
    // Scaling happens before videoflip applies the orientation tag, so the stored orientation may
    // differ from the shown one. Example: bound 320x180 gives side 320. Stored 1920x1080 becomes
    // 320x180, and stored 1080x1920 becomes 180x320, which the flip may then turn.
    const int side = std::max(target->bound.width(), target->bound.height());
    const QSize stored(video.width, video.height);
    QSize size = stored;
    if (stored.width() > side || stored.height() > side)
        size = stored.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    GstCaps* wanted = gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, size.width(), "height", G_TYPE_INT,
                                          size.height(), nullptr);
    // The probe runs before the event reaches the scaler, so the scaler negotiates its output
    // against these new caps. Returning OK lets the event pass on.
    g_object_set(target->filter, "caps", wanted, nullptr);
    gst_caps_unref(wanted);
    return GST_PAD_PROBE_OK;
}

} // namespace

MediaInfo GStreamerMediaProbe::probe(const QString& path)
{
    MediaInfo info;
    if (const std::optional<QString> problem = checkFile(path)) {
        info.outcome = MediaInfo::Outcome::unreadable;
        info.error = *problem;
        return info;
    }
    // On failure initialise() fills info.error, and the outcome keeps its default.
    if (!gstreamer::initialise(&info.error))
        return info;

    PipelinePtr pipeline(gst_pipeline_new(nullptr));
    GstElement* source = gst_element_factory_make("filesrc", nullptr);
    GstElement* parser = gst_element_factory_make("parsebin", nullptr);
    if (!pipeline || !source || !parser) {
        // These elements are still floating, not yet owned by the pipeline, so each must be
        // unreffed here. The pipeline itself goes with its PipelinePtr.
        if (source)
            gst_object_unref(source);
        if (parser)
            gst_object_unref(parser);
        info.error = QStringLiteral("the GStreamer base plug-ins are missing");
        return info;
    }
    const QByteArray location = FileNames::encodeName(path);
    g_object_set(source, "location", location.constData(), nullptr);
    gst_bin_add_many(GST_BIN(pipeline.get()), source, parser, nullptr);
    gst_element_link(source, parser);
    // Lives on the heap at a fixed address for the signal handlers. It is declared after the
    // pipeline, so it would be destroyed before it; see the reset below.
    auto state = std::make_unique<ProbeState>();
    state->pipeline = pipeline.get();
    g_signal_connect(parser, "pad-added", G_CALLBACK(onParsedPad), state.get());

    GstPtr<GstBus> bus(gst_element_get_bus(pipeline.get()));
    // Playing, into sinks that neither wait nor keep time: the file is read only
    // until the first buffer comes out of the parsers.
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    // Ends on the ready message, on an error, or on EOS. EOS falls into the pad scan below, which
    // may then find no video.
    MessagePtr message(
        gst_bus_timed_pop_filtered(bus.get(), GstClockTime(ProbeTimeoutMs) * GST_MSECOND,
                                   GstMessageType(GST_MESSAGE_APPLICATION | GST_MESSAGE_ERROR | GST_MESSAGE_EOS)));
    if (!message) {
        info.error = QStringLiteral("the media stack gave no answer in time");
    } else if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) {
        // Any other error, such as an unknown container, is treated as no video.
        info.outcome = isResourceError(message.get()) ? MediaInfo::Outcome::unreadable : MediaInfo::Outcome::noVideo;
        info.error = errorText(message.get());
    } else {
        info.outcome = MediaInfo::Outcome::noVideo;
        GstIterator* pads = gst_element_iterate_src_pads(parser);
        GValue item = G_VALUE_INIT;
        bool found = false;
        // Stops at the first video-like stream, or when the iterator no longer yields a pad.
        while (!found && gst_iterator_next(pads, &item) == GST_ITERATOR_OK) {
            auto* pad = GST_PAD(g_value_get_object(&item));
            if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
                const GstStructure* structure = gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
                if (structure && isVideoStream(structure)) {
                    gint width = 0;
                    gint height = 0;
                    gst_structure_get_int(structure, "width", &width);
                    gst_structure_get_int(structure, "height", &height);
                    info.outcome = MediaInfo::Outcome::video;
                    // Missing width or height fields stay 0, and negative values are clamped to 0.
                    info.videoSize = QSize(std::max(0, width), std::max(0, height));
                    info.hasDecoder = hasDecoderFor(caps);
                    found = true;
                }
                gst_caps_unref(caps);
            }
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(pads);
        gint64 duration = -1;
        // Example: 90500000000 ns gives 90500 ms. An unknown duration leaves the field untouched.
        if (gst_element_query_duration(pipeline.get(), GST_FORMAT_TIME, &duration) && duration >= 0)
            info.durationMs = duration / GST_MSECOND;
        if (!found)
            info.error = QStringLiteral("no video stream");
    }
    // Stops the pipeline while `state` still exists. Otherwise a late handoff could reach freed
    // memory when `state` is destroyed before `pipeline`.
    pipeline.reset();
    return info;
}

QImage GStreamerMediaProbe::frameAt(const QString& path, qint64 positionMs, const QSize& maxSize, QString* error,
                                    Seek seek, bool* gaveUp)
{
    if (gaveUp)
        *gaveUp = false;
    // Writes the text only if a destination was given, and always returns a null image.
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return QImage();
    };
    if (const std::optional<QString> problem = checkFile(path))
        return fail(*problem);
    QString initError;
    if (!gstreamer::initialise(&initError))
        return fail(initError);
    // Declared before `player`, so it is destroyed after it. The pipeline has gone to NULL and
    // been freed before the lane is released and freed memory is trimmed.
    const FrameLane lane;

    PipelinePtr player(gst_element_factory_make("playbin", nullptr));
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* flip = gst_element_factory_make("videoflip", nullptr);
    GstElement* scale = gst_element_factory_make("videoscale", nullptr);
    GstElement* convertBack = gst_element_factory_make("videoconvert", nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    GstElement* silence = gst_element_factory_make("fakesink", nullptr);
    if (!player || !convert || !flip || !scale || !convertBack || !filter || !sink || !silence) {
        // `player` is owned by its PipelinePtr; the other elements are floating and are unreffed
        // one by one.
        for (GstElement* element : {convert, flip, scale, convertBack, filter, sink, silence})
            if (element)
                gst_object_unref(element);
        return fail(QStringLiteral("the GStreamer base plug-ins are missing"));
    }
    GstElement* bin = gst_bin_new(nullptr);
    gst_bin_add_many(GST_BIN(bin), convert, scale, filter, flip, convertBack, sink, nullptr);
    // The link order, not the add order, sets the chain. Scaling happens while the frame is still
    // in the decoder's smaller format, before the flip and the conversion to BGRx.
    gst_element_link_many(convert, scale, filter, flip, convertBack, nullptr);
    // Fixes the sink to BGRx, which imageOf() reads as RGB32.
    GstCaps* rgb = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr);
    gst_element_link_filtered(convertBack, sink, rgb);
    gst_caps_unref(rgb);
    ScaleTarget target{filter, maxSize};
    // With an empty bound there is no probe, the capsfilter stays open, and frames come out at
    // full size.
    if (!maxSize.isEmpty()) {
        GstPtr<GstPad> scaleInput(gst_element_get_static_pad(scale, "sink"));
        gst_pad_add_probe(scaleInput.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, onCapsEvent, &target, nullptr);
    }
    g_object_set(flip, "video-direction", kVideoDirectionAuto, nullptr);
    // Without sync the sink does not wait for the clock. It keeps one buffer and drops older ones.
    g_object_set(sink, "sync", FALSE, "max-buffers", 1, "drop", TRUE, nullptr);
    GstPtr<GstPad> input(gst_element_get_static_pad(convert, "sink"));
    // The ghost pad exposes the first converter's input as the bin's sink pad, which playbin links
    // its video stream to.
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", input.get()));

    gchar* uri = gst_filename_to_uri(FileNames::encodeName(path).constData(), nullptr);
    if (!uri) {
        // The bin has not been handed to playbin yet, so it is freed here.
        gst_object_unref(bin);
        return fail(QStringLiteral("not a local path"));
    }
    // Frames are taken several at a time: each decoder keeps to one thread.
    g_signal_connect(player.get(), "element-setup", G_CALLBACK(onElementSetup), nullptr);
    // Sound is neither decoded nor played: no sound device is opened.
    g_object_set(player.get(), "uri", uri, "video-sink", bin, "audio-sink", silence, "flags", kPlayFlagVideo, nullptr);
    g_free(uri);

    GstPtr<GstBus> bus(gst_element_get_bus(player.get()));
    // Waits for ASYNC_DONE, which means the pause or seek finished prerolling, or for an error.
    // Only a timeout sets *gaveUp.
    const auto settle = [&]() -> std::optional<QString> {
        MessagePtr message(gst_bus_timed_pop_filtered(bus.get(), GstClockTime(FrameTimeoutMs) * GST_MSECOND,
                                                      GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR)));
        if (!message) {
            if (gaveUp)
                *gaveUp = true;
            return QStringLiteral("the media stack gave no answer in time");
        }
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR)
            return errorText(message.get());
        return std::nullopt;
    };

    // Pausing prerolls one frame into the appsink. If the state change fails, the bus is still
    // read for the real error text.
    if (gst_element_set_state(player.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        const std::optional<QString> reason = settle();
        return fail(reason.value_or(QStringLiteral("cannot play the file")));
    }
    if (const std::optional<QString> reason = settle())
        return fail(*reason);

    gint64 duration = -1;
    qint64 position = std::max<qint64>(0, positionMs);
    // A position at or past the end is moved to the middle. Example: asking for 120000 ms of a 60
    // s file gives 30000 ms. This only happens when the duration is known and above zero.
    if (gst_element_query_duration(player.get(), GST_FORMAT_TIME, &duration) && duration > 0
        && position * GST_MSECOND >= duration)
        position = duration / GST_MSECOND / 2;
    // At position 0 there is no seek; the prerolled frame is the first one.
    if (position > 0) {
        // An exact seek decodes up to the position. Otherwise it lands on the nearest key frame at
        // or before the position, which is quicker.
        const GstSeekFlags flags = seek == Seek::exact
            ? GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE)
            : GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_BEFORE);
        if (!gst_element_seek_simple(player.get(), GST_FORMAT_TIME, flags, position * GST_MSECOND))
            return fail(QStringLiteral("cannot seek in the file"));
        if (const std::optional<QString> reason = settle())
            return fail(*reason);
    }

    // Takes the sample prerolled by the pause or by the flushing seek.
    GstSample* sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(sink), GstClockTime(FrameTimeoutMs) * GST_MSECOND);
    if (!sample) {
        // Only a timeout counts as giving up; reaching EOS means the file yields no picture.
        if (!gst_app_sink_is_eos(GST_APP_SINK(sink))) {
            if (gaveUp)
                *gaveUp = true;
            return fail(QStringLiteral("the media stack gave no picture in time"));
        }
        return fail(QStringLiteral("no picture in the file"));
    }
    QImage image = imageOf(sample);
    gst_sample_unref(sample);
    // Stops the decoder and frees its frames before the slower scaling on the CPU.
    player.reset();
    if (image.isNull())
        return fail(QStringLiteral("the picture could not be read"));
    // The pipeline only fitted the frame into a square. Here it is fitted exactly: a 180x320 frame
    // with bound 320x180 becomes 101x180.
    if (!maxSize.isEmpty() && (image.width() > maxSize.width() || image.height() > maxSize.height()))
        image = image.scaled(maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace muralis
