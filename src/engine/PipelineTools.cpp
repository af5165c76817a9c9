#include <gst/gst.h>

#include "engine/PipelineTools.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace muralis::pipelinetools {
namespace {

// The pixel rate one decoding thread keeps up with on a busy machine: 1080p at 60
// frames per second. Measured with H.264 on one thread of an AMD EPYC at load 37:
// 1080p30 takes 0.21 of a core, 2160p30 0.81 (two threads keep it at 30 frames a
// second). Every thread more holds pictures of its own, so none is added without need.
constexpr double kPixelRatePerDecoderThread = 1920.0 * 1080.0 * 60.0;

// Marks a pipeline whose next pass waits for it to play.
GQuark loopWaitsQuark()
{
    static const GQuark quark = g_quark_from_static_string("muralis-loop-waits-for-play");
    return quark;
}

void forgetWaitingLoop(GstElement* pipeline)
{
    g_object_steal_qdata(G_OBJECT(pipeline), loopWaitsQuark());
}

// On GStreamer's worker thread. A seek that does not flush waits for the demuxer's
// thread to finish what it is pushing, and holds the pipeline's state lock all the
// while (every event sent to a pipeline does). So the seek is made only while the
// pipeline has reached PLAYING, every sink with it: then what the demuxer pushes
// flows on, and no state change can begin meanwhile. Anywhere else the pass waits
// for the pipeline to reach PLAYING. Heading for PLAYING is not enough: a sink that
// prerolled after a quick pause and resume holds the demuxer up until the bin's own
// continuation sets it playing, and that continuation needs the state lock the seek
// would hold, so neither would ever go on.
void loopAgain(GstElement* pipeline, gpointer)
{
    GST_STATE_LOCK(pipeline);
    GST_OBJECT_LOCK(pipeline);
    const bool playing
        = GST_STATE(pipeline) == GST_STATE_PLAYING && GST_STATE_PENDING(pipeline) == GST_STATE_VOID_PENDING;
    GST_OBJECT_UNLOCK(pipeline);
    if (playing)
        seekWholeVideo(pipeline, false);
    else
        g_object_set_qdata(G_OBJECT(pipeline), loopWaitsQuark(), GINT_TO_POINTER(1));
    GST_STATE_UNLOCK(pipeline);
}

// What the join of a stream's passes remembers: the segment of the pass under way
// and the running time at which its latest buffer ends.
struct PassJoin {
    GstSegment previous;
    GstClockTime lastEnd = GST_CLOCK_TIME_NONE;
    bool reportShortPasses = false;
    quint64 shortBy = 0;
};

// Tells the bus that the pass on `pad` ended `missing` nanoseconds before the video's length.
void reportShortPass(GstPad* pad, guint64 missing)
{
    GstElement* element = gst_pad_get_parent_element(pad);
    if (!element)
        return;
    gst_element_post_message(
        element,
        gst_message_new_application(GST_OBJECT(element),
                                    gst_structure_new(kShortPassMessage, "missing", G_TYPE_UINT64, missing, nullptr)));
    gst_object_unref(element);
}

void rememberEnd(PassJoin& join, GstBuffer* buffer)
{
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    if (join.previous.format != GST_FORMAT_TIME || !GST_CLOCK_TIME_IS_VALID(pts))
        return;
    const GstClockTime duration = GST_BUFFER_DURATION(buffer);
    const guint64 end = gst_segment_to_running_time(&join.previous, GST_FORMAT_TIME,
                                                    pts + (GST_CLOCK_TIME_IS_VALID(duration) ? duration : 0));
    if (GST_CLOCK_TIME_IS_VALID(end) && (!GST_CLOCK_TIME_IS_VALID(join.lastEnd) || end > join.lastEnd))
        join.lastEnd = end;
}

GstPadProbeReturn joinPasses(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto& join = *static_cast<PassJoin*>(data);
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        rememberEnd(join, GST_PAD_PROBE_INFO_BUFFER(info));
        return GST_PAD_PROBE_OK;
    }
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER_LIST) {
        GstBufferList* list = GST_PAD_PROBE_INFO_BUFFER_LIST(info);
        for (guint i = 0; i < gst_buffer_list_length(list); ++i)
            rememberEnd(join, gst_buffer_list_get(list, i));
        return GST_PAD_PROBE_OK;
    }
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
        gst_segment_init(&join.previous, GST_FORMAT_UNDEFINED);
        join.lastEnd = GST_CLOCK_TIME_NONE;
        return GST_PAD_PROBE_OK;
    }
    if (GST_EVENT_TYPE(event) != GST_EVENT_SEGMENT)
        return GST_PAD_PROBE_OK;
    const GstSegment* incoming = nullptr;
    gst_event_parse_segment(event, &incoming);
    GstSegment segment;
    gst_segment_copy_into(incoming, &segment);
    const GstSegment& previous = join.previous;
    if (previous.format == GST_FORMAT_TIME && segment.format == GST_FORMAT_TIME && previous.rate > 0
        && segment.rate > 0) {
        // The pass ended at its segment's stop; where the file's length is unknown, at
        // the end of its last buffer.
        const guint64 end = GST_CLOCK_TIME_IS_VALID(previous.stop)
            ? gst_segment_to_running_time(&previous, GST_FORMAT_TIME, previous.stop)
            : join.lastEnd;
        // The frames' own times, not the clock's: a machine that stalls changes none of them.
        if (join.reportShortPasses && GST_CLOCK_TIME_IS_VALID(previous.stop) && GST_CLOCK_TIME_IS_VALID(end)
            && GST_CLOCK_TIME_IS_VALID(join.lastEnd) && end > join.lastEnd && end - join.lastEnd > join.shortBy)
            reportShortPass(pad, end - join.lastEnd);
        if (GST_CLOCK_TIME_IS_VALID(end) && segment.base < end) {
            segment.base = end;
            GstEvent* joined = gst_event_new_segment(&segment);
            gst_event_set_seqnum(joined, gst_event_get_seqnum(event));
            gst_event_unref(event);
            GST_PAD_PROBE_INFO_DATA(info) = joined;
        }
    }
    gst_segment_copy_into(&segment, &join.previous);
    join.lastEnd = GST_CLOCK_TIME_NONE;
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn limitThreads(GstPad*, GstPadProbeInfo* info, gpointer element)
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
    g_object_set(element, "max-threads", decoderThreads(QSize(width, height), hasRate ? double(num) / den : 30.0),
                 nullptr);
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn swapInAudioSink(GstPad* pad, GstPadProbeInfo*, gpointer data)
{
    auto* output = static_cast<GstElement*>(data);
    GstPad* peer = gst_pad_get_peer(pad);
    GstElement* queue = gst_pad_get_parent_element(pad);
    GstObject* bin = queue ? gst_object_get_parent(GST_OBJECT(queue)) : nullptr;
    if (peer && bin) {
        GstElement* silent = gst_pad_get_parent_element(peer);
        gst_pad_unlink(pad, peer);
        gst_element_set_state(silent, GST_STATE_NULL);
        gst_bin_remove(GST_BIN(bin), silent);
        gst_object_unref(silent);
        gst_bin_add(GST_BIN(bin), output);
        gst_element_link(queue, output);
        gst_element_sync_state_with_parent(output);
    }
    for (GstObject* o : {GST_OBJECT(peer), GST_OBJECT(queue), bin})
        if (o)
            gst_object_unref(o);
    return GST_PAD_PROBE_REMOVE;
}

void linkDecodedSound(GstElement*, GstPad* pad, gpointer data)
{
    GstPad* target = gst_element_get_static_pad(static_cast<GstElement*>(data), "sink");
    if (!gst_pad_is_linked(target))
        gst_pad_link(pad, target);
    gst_object_unref(target);
}

} // namespace

bool seekWholeVideo(GstElement* pipeline, bool flush)
{
    // A flushing seek starts a pass of its own.
    if (flush)
        forgetWaitingLoop(pipeline);
    gint64 duration = -1;
    const bool known = gst_element_query_duration(pipeline, GST_FORMAT_TIME, &duration) && duration > 0;
    const auto flags = GstSeekFlags(GST_SEEK_FLAG_SEGMENT | (flush ? GST_SEEK_FLAG_FLUSH : 0));
    return gst_element_seek(pipeline, 1.0, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, 0,
                            known ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE, known ? duration : GST_CLOCK_TIME_NONE);
}

bool redecodeCurrentFrame(GstElement* pipeline)
{
    // The pass goes on from here and ends with a loop of its own.
    forgetWaitingLoop(pipeline);
    gint64 position = 0;
    if (!gst_element_query_position(pipeline, GST_FORMAT_TIME, &position) || position < 0)
        position = 0;
    gint64 duration = -1;
    const bool known = gst_element_query_duration(pipeline, GST_FORMAT_TIME, &duration) && duration > 0;
    // Accurate, so the frame is the one shown, not the key frame before it.
    const auto flags = GstSeekFlags(GST_SEEK_FLAG_SEGMENT | GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    return gst_element_seek(pipeline, 1.0, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, position,
                            known ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE, known ? duration : GST_CLOCK_TIME_NONE);
}

void loopAgainSoon(GstElement* pipeline)
{
    gst_element_call_async(pipeline, &loopAgain, nullptr, nullptr);
}

void resumeLoop(GstElement* pipeline)
{
    if (g_object_steal_qdata(G_OBJECT(pipeline), loopWaitsQuark()))
        loopAgainSoon(pipeline);
}

bool loopWaitsForPlay(GstElement* pipeline)
{
    return g_object_get_qdata(G_OBJECT(pipeline), loopWaitsQuark()) != nullptr;
}

void joinLoopPasses(GstPad* pad, bool reportShortPasses, quint64 shortBy)
{
    auto* join = new PassJoin;
    join->reportShortPasses = reportShortPasses;
    join->shortBy = shortBy;
    gst_segment_init(&join->previous, GST_FORMAT_UNDEFINED);
    gst_pad_add_probe(pad,
                      GstPadProbeType(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH
                                      | GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                      &joinPasses, join, [](gpointer data) { delete static_cast<PassJoin*>(data); });
}

int decoderThreads(const QSize& size, double framesPerSecond)
{
    const double pixelRate
        = double(std::max(0, size.width())) * std::max(0, size.height()) * std::max(1.0, framesPerSecond);
    const int wanted = int(std::ceil(pixelRate / kPixelRatePerDecoderThread - 0.01));
    return std::clamp(wanted, 1, std::max(1, QThread::idealThreadCount()));
}

namespace {

const char* classOf(GstElement* element)
{
    return gst_element_class_get_metadata(GST_ELEMENT_GET_CLASS(element), GST_ELEMENT_METADATA_KLASS);
}

bool isDecoder(GstElement* element)
{
    const char* klass = classOf(element);
    return klass && strstr(klass, "Decoder");
}

} // namespace

bool isVideoElement(GstElement* element)
{
    const char* klass = classOf(element);
    return klass && strstr(klass, "Video");
}

void limitDecoderThreads(GstElement* element)
{
    if (!isDecoder(element) || !isVideoElement(element)
        || !g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads"))
        return;
    if (GstPad* sink = gst_element_get_static_pad(element, "sink")) {
        gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &limitThreads, element, nullptr);
        gst_object_unref(sink);
    }
}

GstElement* makeSoundOutput(float level, GstElement** volume)
{
    GstElement* bin = gst_bin_new(nullptr);
    GstElement* decoder = gst_element_factory_make("decodebin", nullptr);
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstElement* gain = gst_element_factory_make("volume", nullptr);
    GstElement* sink = gst_element_factory_make("autoaudiosink", nullptr);
    if (!decoder || !convert || !resample || !gain || !sink) {
        for (GstElement* e : {bin, decoder, convert, resample, gain, sink})
            if (e)
                gst_object_unref(e);
        return nullptr;
    }
    g_object_set(gain, "volume", double(level), nullptr);
    gst_bin_add_many(GST_BIN(bin), decoder, convert, resample, gain, sink, nullptr);
    gst_element_link_many(convert, resample, gain, sink, nullptr);
    g_signal_connect(decoder, "pad-added", G_CALLBACK(&linkDecodedSound), convert);
    GstPad* input = gst_element_get_static_pad(decoder, "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", input));
    gst_object_unref(input);
    *volume = gain;
    return bin;
}

void replaceSilentAudioSink(GstElement* queue, GstElement* output)
{
    GstPad* source = gst_element_get_static_pad(queue, "src");
    gst_pad_add_probe(source, GST_PAD_PROBE_TYPE_IDLE, &swapInAudioSink, gst_object_ref_sink(output), gst_object_unref);
    gst_object_unref(source);
}

} // namespace muralis::pipelinetools
