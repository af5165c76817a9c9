#include <gst/gst.h>
#include <gst/video/video.h>
#include <gst/video/videooverlay.h>

#include "engine/WallpaperPipeline.h"

#include "base/FileNames.h"
#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "engine/PipelineTools.h"
#include "engine/WallpaperDecoder.h"
#include "platform/GStreamerSupport.h"

#include <QDebug>
#include <QFile>
#include <QList>

#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include <sys/stat.h>

namespace muralis {
namespace {

const QString kNoVideo = QStringLiteral("the file has no video stream");
const QString kNoGStreamer = QStringLiteral("GStreamer could not be started");

const QString kNoFramesLeft = QStringLiteral("a pass of the video brought no frame: the file was emptied or cut short");

// Decoded frames waiting in front of the sink: the decoder works ahead of the clock by
// as much, so the loop point (a seek and a key frame to decode) and a busy moment
// leave no gap. Measured: none, 9 of 300 frames late at each loop point; 2, none.
constexpr guint kFramesAhead = 2;

// How long after a pause, or after a paused surface plays again, the pictures no
// surface shows are let go: a pause that the window monitor undoes at once keeps
// them, and a surface that plays again has had its first frames by then.
constexpr Scheduler::Duration kTrimAfterChange{1000};

// How long passes may end with no frame reaching the sink before the file counts as
// holding no video any more. Passes of a short clip end ahead of its frames, which
// wait in the decoder's queues, so one pass without a frame is no proof.
constexpr qint64 kNoFramesForMs = 2000;

// How much of its video a pass may lack before the file counts as cut short: a pass
// that ends before the video's length has the next one wait for the missing part,
// showing one frame all the while. Counted in the frames' own times, so a machine
// that stalls (a stopped process, a debugger, swapping) never makes a file look cut.
constexpr quint64 kMissingFromAPassNs = 5'000'000'000;
// How often the file is looked at while the video plays.
constexpr Scheduler::Duration kFrameWatchInterval{1000};

const QString kFileCutShort = QStringLiteral("the file was cut short while it played");
const QString kPassEndedEarly = QStringLiteral("a pass of the video ended %1 s before the video's length: the file "
                                               "was cut short");

// The file's inode and size; none when it cannot be looked at.
std::optional<std::pair<quint64, qint64>> fileIdentity(const QString& path)
{
    struct stat file {};
    if (::stat(FileNames::encodeName(path).constData(), &file) != 0)
        return std::nullopt;
    return std::make_pair(quint64(file.st_ino), qint64(file.st_size));
}

bool initialiseGStreamer()
{
    static const bool initialised = [] {
        QString error;
        const bool ok = gstreamer::initialise(&error);
        if (!ok)
            qCWarning(lcVideo).noquote() << kNoGStreamer + QStringLiteral(": ") + error;
        return ok;
    }();
    return initialised;
}

GstElement* makeElement(const char* factory)
{
    return gstreamer::makeElement(factory, lcVideo);
}

} // namespace

// Hands bus messages from GStreamer's threads to the pipeline on the main thread,
// until the pipeline is gone.
struct WallpaperPipeline::MessageRelay {
    explicit MessageRelay(Scheduler& owner) : scheduler(owner) {}
    Scheduler& scheduler;
    std::mutex lock;
    WallpaperPipeline* target = nullptr;
    // Messages waiting for the main thread, in the order they came; they cross under
    // `lock`, never inside a posted closure, so every hand-over is one the thread
    // checker can follow.
    std::deque<std::shared_ptr<GstMessage>> waiting;
};

// The C callbacks of the pipeline.
struct PipelineCallbacks {
    // The name of the message that says a pass brought no frame.
    static constexpr const char* kRanOut = "muralis-frames-ran-out";

    template<typename T>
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
            WallpaperPipeline* target = relay.target;
            if (!target)
                break;
            // Passes that bring no frame loop on nothing, at full speed, for ever.
            const qint64 frames = target->m_sink->framesArrived();
            const bool noFrameThisPass = frames == std::exchange(target->m_framesAtLastPass, frames);
            if (noFrameThisPass && relay.scheduler.monotonicMs() - target->m_sink->lastArrival() > kNoFramesForMs) {
                const bool first = relay.waiting.empty();
                relay.waiting.emplace_back(
                    gst_message_new_application(GST_OBJECT(target->m_pipeline), gst_structure_new_empty(kRanOut)),
                    gst_message_unref);
                if (first)
                    WallpaperPipeline::deliverSoon(target->m_relay);
                break;
            }
            target->m_passes->fetch_add(1);
            pipelinetools::loopAgainSoon(target->m_pipeline);
            break;
        }
        case GST_MESSAGE_STATE_CHANGED: {
            // A pass that ended before the pipeline reached PLAYING starts now.
            if (!GST_IS_PIPELINE(GST_MESSAGE_SRC(message)))
                break;
            std::lock_guard guard(relay.lock);
            WallpaperPipeline* target = relay.target;
            GstState now = GST_STATE_VOID_PENDING, pending = GST_STATE_VOID_PENDING;
            gst_message_parse_state_changed(message, nullptr, &now, &pending);
            if (target && GST_MESSAGE_SRC(message) == GST_OBJECT(target->m_pipeline) && now == GST_STATE_PLAYING
                && pending == GST_STATE_VOID_PENDING)
                pipelinetools::resumeLoop(target->m_pipeline);
            break;
        }
        case GST_MESSAGE_QOS: {
            // A video frame dropped before the sink (a decoder that fell behind) is a
            // frame no surface showed: late, like one the sink itself skips.
            std::lock_guard guard(relay.lock);
            WallpaperPipeline* target = relay.target;
            GstObject* source = GST_MESSAGE_SRC(message);
            if (!target || source == GST_OBJECT(target->m_sink->element()) || !GST_IS_ELEMENT(source)
                || !pipelinetools::isVideoElement(GST_ELEMENT(source)))
                break;
            GstFormat format = GST_FORMAT_UNDEFINED;
            guint64 processed = 0, dropped = 0;
            gst_message_parse_qos_stats(message, &format, &processed, &dropped);
            if (format != GST_FORMAT_BUFFERS)
                break;
            // The count is the element's own total since it started (again).
            auto& counted = target->m_droppedBefore[source];
            if (dropped < counted)
                counted = 0;
            if (dropped > counted)
                target->m_sink->framesLost(qint64(dropped - counted));
            counted = dropped;
            break;
        }
        case GST_MESSAGE_ERROR:
        case GST_MESSAGE_WARNING:
        case GST_MESSAGE_EOS:
        case GST_MESSAGE_APPLICATION:
        case GST_MESSAGE_ASYNC_DONE: {
            std::lock_guard guard(relay.lock);
            WallpaperPipeline* target = relay.target;
            if (!target
                || (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ASYNC_DONE
                    && GST_MESSAGE_SRC(message) != GST_OBJECT(target->m_pipeline))
                || (GST_MESSAGE_TYPE(message) == GST_MESSAGE_APPLICATION
                    && !gst_message_has_name(message, pipelinetools::kShortPassMessage)))
                break;
            const bool first = relay.waiting.empty();
            relay.waiting.emplace_back(gst_message_ref(message), gst_message_unref);
            if (first)
                WallpaperPipeline::deliverSoon(target->m_relay);
            break;
        }
        default:
            break;
        }
        // A handler that drops a message releases it: the bus does not.
        gst_message_unref(message);
        return GST_BUS_DROP;
    }

    // A stream of the file, parsed but not decoded.
    static void padAdded(GstElement*, GstPad* pad, gpointer data)
    {
        auto* self = static_cast<WallpaperPipeline*>(data);
        // The caps of the stream as the parser found it: the pad has none yet when it appears.
        GstCaps* caps = gst_pad_get_current_caps(pad);
        if (GstStream* stream = caps ? nullptr : gst_pad_get_stream(pad)) {
            caps = gst_stream_get_caps(stream);
            gst_object_unref(stream);
        }
        if (!caps)
            caps = gst_pad_query_caps(pad, nullptr);
        const QByteArray kind = gst_caps_get_size(caps) > 0
            ? QByteArray(gst_structure_get_name(gst_caps_get_structure(caps, 0)))
            : QByteArray();
        // Every pass starts where the one before ended, for the decoders as for the sinks.
        if ((kind.startsWith("video/") || kind.startsWith("image/")) && !self->m_videoLinked.exchange(true)) {
            pipelinetools::joinLoopPasses(pad, true, kMissingFromAPassNs);
            self->linkVideo(pad, caps);
        } else if (kind.startsWith("audio/") && !self->m_audioLinked.exchange(true)) {
            pipelinetools::joinLoopPasses(pad);
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &PipelineCallbacks::soundFlows, self, nullptr);
            self->linkAudio(pad);
        }
        gst_caps_unref(caps);
    }

    // A stream decoded by one of GStreamer's own decoders, for the codecs the
    // program's decoder does not know.
    static void decodedPadAdded(GstElement*, GstPad* pad, gpointer data)
    {
        auto* videoIn = static_cast<GstElement*>(data);
        GstPad* target = gst_element_get_static_pad(videoIn, "sink");
        if (!gst_pad_is_linked(target))
            gst_pad_link(pad, target);
        gst_object_unref(target);
    }

    // A file whose streams are all there, none of them a video, cannot be a wallpaper.
    // The parser shows all of a file's streams at once, before any of them flows: the
    // first sound that flows with no video linked tells.
    static GstPadProbeReturn soundFlows(GstPad*, GstPadProbeInfo*, gpointer data)
    {
        auto* self = static_cast<WallpaperPipeline*>(data);
        if (self->m_videoLinked)
            return GST_PAD_PROBE_REMOVE;
        // Told on the main thread, through the relay: the pipeline may be gone by then.
        self->m_scheduler.runOnMain(nullptr, [relay = self->m_relay] {
            WallpaperPipeline* target = nullptr;
            {
                std::lock_guard guard(relay->lock);
                target = relay->target;
            }
            if (target && target->m_state == WallpaperPipeline::State::loading)
                target->fail(kNoVideo);
        });
        return GST_PAD_PROBE_REMOVE;
    }
};

WallpaperPipeline::WallpaperPipeline(Scheduler& scheduler, const QString& filePath, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_filePath(filePath)
    , m_relay(std::make_shared<MessageRelay>(scheduler))
{
    if (const auto identity = fileIdentity(filePath)) {
        m_fileInode = identity->first;
        m_fileSize = identity->second;
    }
    if (!initialiseGStreamer()) {
        m_state = State::failed;
        m_error = kNoGStreamer;
        return;
    }
    m_pipeline = gst_pipeline_new("wallpaper");
    GstElement* source = makeElement("filesrc");
    // Parses the file into its streams; the video goes to the program's own decoder.
    GstElement* parser = makeElement("parsebin");
    // Passes the decoder's frames through untouched when the sink takes their format,
    // as it does for every common one; converts the rare others.
    m_videoIn = makeElement("videoconvert");
    GstElement* ahead = makeElement("queue");
    m_sink = WallpaperFrameSink::create(scheduler);
    GstElement* sink = m_sink ? m_sink->element() : nullptr;
    if (!source || !parser || !m_videoIn || !ahead || !sink) {
        for (GstElement* e : {source, parser, m_videoIn, ahead})
            if (e)
                gst_object_unref(e);
        m_videoIn = nullptr;
        m_sink.reset();
        fail(QStringLiteral("GStreamer lacks the elements to play video"));
        return;
    }
    g_object_set(source, "location", FileNames::encodeName(filePath).constData(), nullptr);
    g_object_set(ahead, "max-size-buffers", kFramesAhead, "max-size-bytes", guint(0), "max-size-time", guint64(0),
                 nullptr);
    // The pipeline holds its own reference to the sink; the sink object keeps another.
    gst_bin_add_many(GST_BIN(m_pipeline), source, parser, m_videoIn, ahead, GST_ELEMENT(gst_object_ref(sink)), nullptr);
    gst_element_link(source, parser);
    gst_element_link_many(m_videoIn, ahead, sink, nullptr);

    // One clock for the whole run: an audio sink that comes later must not change it.
    GstClock* clock = gst_system_clock_obtain();
    gst_pipeline_use_clock(GST_PIPELINE(m_pipeline), clock);
    gst_object_unref(clock);

    g_signal_connect(parser, "pad-added", G_CALLBACK(&PipelineCallbacks::padAdded), this);
    g_signal_connect(m_pipeline, "deep-element-added", G_CALLBACK(+[](GstBin*, GstBin*, GstElement* element, gpointer) {
                         pipelinetools::limitDecoderThreads(element);
                     }),
                     nullptr);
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
    if (!m_pipeline)
        return;
    m_frameWatch.cancel();
    // Every streaming thread has ended when this returns; nothing calls back afterwards.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    m_sink->clear();
    for (Client& client : m_clients)
        client.window.reset();
    {
        std::lock_guard guard(m_relay->lock);
        m_relay->target = nullptr;
    }
    {
        std::lock_guard guard(m_audioLock);
        m_volume = nullptr;
        m_audioQueue = nullptr;
    }
    gst_object_unref(m_pipeline);
    m_pipeline = nullptr;
    m_videoIn = nullptr;
    m_running = false;
}

void WallpaperPipeline::fail(const QString& message)
{
    qCWarning(lcVideo).noquote() << QStringLiteral("cannot play ") + quotedFileName(m_filePath) + QStringLiteral(": ")
            + message;
    m_state = State::failed;
    m_error = message;
    if (m_pipeline)
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
    m_running = false;
    // Announced in a later turn: the caller may be a constructor.
    m_scheduler.runOnMain(this, [this] { emit stateChanged(); });
}

void WallpaperPipeline::linkVideo(GstPad* pad, GstCaps* caps)
{
    GstPad* videoIn = gst_element_get_static_pad(m_videoIn, "sink");
    const bool raw = gst_structure_has_name(gst_caps_get_structure(caps, 0), "video/x-raw");
    const bool linked = raw ? gst_pad_link(pad, videoIn) == GST_PAD_LINK_OK
                            : (WallpaperDecoder::takes(caps) && insertDecoder(pad, WallpaperDecoder::create()))
            || insertDecoder(pad, makeElement("decodebin"));
    gst_object_unref(videoIn);
    if (!linked)
        m_videoLinked = false;
}

bool WallpaperPipeline::insertDecoder(GstPad* pad, GstElement* decoder)
{
    if (!decoder)
        return false;
    gst_bin_add(GST_BIN(m_pipeline), decoder);
    GstPad* input = gst_element_get_static_pad(decoder, "sink");
    bool linked = gst_pad_link(pad, input) == GST_PAD_LINK_OK;
    gst_object_unref(input);
    if (linked) {
        if (GstPad* output = gst_element_get_static_pad(decoder, "src")) {
            gst_object_unref(output);
            linked = gst_element_link(decoder, m_videoIn);
        } else {
            g_signal_connect(decoder, "pad-added", G_CALLBACK(&PipelineCallbacks::decodedPadAdded), m_videoIn);
        }
    }
    if (!linked) {
        gst_element_set_state(decoder, GST_STATE_NULL);
        gst_bin_remove(GST_BIN(m_pipeline), decoder);
        return false;
    }
    gst_element_sync_state_with_parent(decoder);
    return true;
}

void WallpaperPipeline::linkAudio(GstPad* pad)
{
    std::lock_guard guard(m_audioLock);
    // Silent, the sound is not even decoded: its parsed stream runs into a sink that
    // keeps time and throws it away, until a volume is set.
    GstElement* queue = makeElement("queue");
    GstElement* volume = nullptr;
    const bool sound = m_soundVolume > 0.0f;
    GstElement* output = sound ? pipelinetools::makeSoundOutput(m_soundVolume, &volume) : makeElement("fakesink");
    if (!queue || !output) {
        for (GstElement* e : {queue, output})
            if (e)
                gst_object_unref(e);
        return; // the video plays without sound
    }
    if (!sound)
        g_object_set(output, "sync", TRUE, nullptr);
    gst_bin_add_many(GST_BIN(m_pipeline), queue, output, nullptr);
    gst_element_link(queue, output);
    gst_element_sync_state_with_parent(output);
    gst_element_sync_state_with_parent(queue);
    GstPad* queueSink = gst_element_get_static_pad(queue, "sink");
    gst_pad_link(pad, queueSink);
    gst_object_unref(queueSink);
    m_audioQueue = queue;
    m_volume = volume;
    m_audioSinkIsReal = sound;
}

void WallpaperPipeline::deliverSoon(const std::shared_ptr<MessageRelay>& relay)
{
    // No context to guard: a guard may be made on the main thread only. The relay
    // tells on the main thread whether its pipeline is still there.
    relay->scheduler.runOnMain(nullptr, [relay] {
        WallpaperPipeline* target = nullptr;
        {
            std::lock_guard guard(relay->lock);
            target = relay->target;
        }
        if (target)
            target->deliverMessages();
    });
}

void WallpaperPipeline::deliverMessages()
{
    std::deque<std::shared_ptr<GstMessage>> messages;
    {
        std::lock_guard guard(m_relay->lock);
        messages.swap(m_relay->waiting);
    }
    for (const std::shared_ptr<GstMessage>& message : messages)
        handleMessage(message.get());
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
        qCWarning(lcVideo).noquote() << (isError ? QStringLiteral("error: ") : QStringLiteral("warning: ")) + text
                + QStringLiteral(" (") + QString::fromUtf8(debug ? debug : "") + QStringLiteral(")");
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
        // The first frame is decoded: the video is ready to be shown. The seek that
        // makes it loop goes on meanwhile, so a large video on a busy machine does not
        // decode its first frame twice before it counts as loaded.
        if (m_state != State::loading)
            return;
        startLooping();
        if (m_state == State::loading)
            becomeReady();
        return;
    case GST_MESSAGE_EOS:
        // Only when the segment seek was refused: start over the plain way.
        m_passes->fetch_add(1);
        restart();
        return;
    case GST_MESSAGE_APPLICATION:
        if (m_state != State::ready)
            return;
        if (gst_message_has_name(message, PipelineCallbacks::kRanOut)) {
            runOut(kNoFramesLeft);
        } else if (gst_message_has_name(message, pipelinetools::kShortPassMessage)) {
            guint64 missing = 0;
            gst_structure_get_uint64(gst_message_get_structure(message), "missing", &missing);
            runOut(kPassEndedEarly.arg(double(missing) / GST_SECOND, 0, 'f', 1));
        }
        return;
    default:
        return;
    }
}

void WallpaperPipeline::runOut(const QString& why)
{
    if (!m_pipeline || m_state != State::ready)
        return;
    qCWarning(lcVideo).noquote() << QStringLiteral("stopped ") + quotedFileName(m_filePath) + QStringLiteral(": ")
            + why;
    m_state = State::failed;
    m_error = why;
    m_running = false;
    m_frameWatch.cancel();
    gst_element_set_state(m_pipeline, GST_STATE_READY);
    emit framesRanOut();
}

void WallpaperPipeline::watchForMissingFrames()
{
    if (!m_pipeline || !m_running || m_state != State::ready)
        return;
    // The same file, shorter than it was: cut in place. (A file put in its place is
    // another one; this one plays on from what is open.)
    const auto identity = fileIdentity(m_filePath);
    if (identity && identity->first == m_fileInode && identity->second < m_fileSize)
        runOut(kFileCutShort);
    else
        watchSoon();
}

void WallpaperPipeline::watchSoon()
{
    m_frameWatch.cancel();
    m_frameWatch = m_scheduler.runLater(kFrameWatchInterval, this, [this] { watchForMissingFrames(); });
}

void WallpaperPipeline::startLooping()
{
    if (!m_videoLinked) {
        fail(kNoVideo);
        return;
    }
    GstPad* videoIn = gst_element_get_static_pad(m_videoIn, "sink");
    if (GstCaps* caps = gst_pad_get_current_caps(videoIn)) {
        GstVideoInfo info;
        if (gst_video_info_from_caps(&info, caps))
            m_videoSize = QSize(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info));
        gst_caps_unref(caps);
    }
    gst_object_unref(videoIn);
    // A segment seek: at the end the pipeline announces the segment's end instead of
    // draining, and the next pass is queued seamlessly behind it.
    pipelinetools::seekWholeVideo(m_pipeline, true);
}

void WallpaperPipeline::becomeReady()
{
    qCInfo(lcVideo).noquote() << QStringLiteral("ready: ") + quotedFileName(m_filePath) + QStringLiteral(" (")
            + QString::number(m_videoSize.width()) + QLatin1Char('x') + QString::number(m_videoSize.height())
            + QStringLiteral(")");
    m_state = State::ready;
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
    detachWindow(client);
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
    bool surfaceResumed = false;
    for (const Client& client : std::as_const(m_clients)) {
        // A paused surface keeps its last frame. While nothing plays, a surface that
        // has shown nothing yet takes the frame the pipeline holds, so that it shows
        // the picture before playback starts.
        if (client.window) {
            const bool showing = client.playing || (!anyPlaying && client.window->stats().rendered == 0);
            surfaceResumed = surfaceResumed || (showing && !client.window->isShowing());
            client.window->setShowing(showing);
            client.window->setFrameStep(client.frameStep);
        }
    }
    applyVolume(loudest);
    if (m_state != State::ready || !m_pipeline)
        return;
    // The pictures made while a surface was paused (the surfaces of its size playing
    // on beside the one it kept) are not needed once it plays again.
    if (surfaceResumed)
        trimSoon();
    if (anyPlaying == m_running)
        return;
    m_running = anyPlaying;
    gst_element_set_state(m_pipeline, anyPlaying ? GST_STATE_PLAYING : GST_STATE_PAUSED);
    if (anyPlaying) {
        watchSoon();
    } else {
        m_frameWatch.cancel();
        trimSoon();
    }
}

void WallpaperPipeline::trimSoon()
{
    if (m_trimQueued)
        return;
    m_trimQueued = true;
    m_scheduler.runLater(kTrimAfterChange, this, [this] {
        m_trimQueued = false;
        if (m_pipeline && m_sink && m_state == State::ready)
            m_sink->trim();
    });
}

void WallpaperPipeline::applyVolume(float volume)
{
    std::lock_guard guard(m_audioLock);
    m_soundVolume = volume;
    if (volume > 0.0f && !m_audioSinkIsReal && m_audioQueue) {
        GstElement* volumeElement = nullptr;
        if (GstElement* output = pipelinetools::makeSoundOutput(volume, &volumeElement)) {
            m_audioSinkIsReal = true;
            m_volume = volumeElement;
            pipelinetools::replaceSilentAudioSink(m_audioQueue, output);
        }
    }
    if (!m_volume)
        return;
    g_object_set(m_volume, "volume", double(volume), nullptr);
}

void WallpaperPipeline::restart()
{
    if (!m_pipeline || m_state != State::ready)
        return;
    if (!pipelinetools::seekWholeVideo(m_pipeline, true))
        gst_element_seek_simple(m_pipeline, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, 0);
}

bool WallpaperPipeline::attachWindow(int client, FrameSurface& surface)
{
    const auto it = m_clients.find(client);
    if (it == m_clients.end() || m_state != State::ready || !m_pipeline)
        return false;
    detachWindow(client);
    const bool anyPlaying
        = std::any_of(m_clients.cbegin(), m_clients.cend(), [](const Client& c) { return c.playing; });
    auto window = std::make_shared<WallpaperFrameSink::Window>(surface, it->playing || !anyPlaying, it->frameStep);
    if (!m_sink->attach(window))
        return false;
    it->window = window;
    update();
    // Paused, the surface shows the picture of its size that is shown already, else
    // the held frame decoded again.
    if (!m_running && !m_sink->expose(window.get()))
        redrawWhilePaused();
    return true;
}

void WallpaperPipeline::detachWindow(int client)
{
    const auto it = m_clients.find(client);
    if (it == m_clients.end() || !it->window)
        return;
    const std::shared_ptr<WallpaperFrameSink::Window> window = std::exchange(it->window, {});
    if (m_sink)
        m_sink->detach(window.get());
    update();
}

void WallpaperPipeline::redrawWhilePaused()
{
    if (m_redrawQueued || m_running || m_state != State::ready)
        return;
    m_redrawQueued = true;
    m_scheduler.runOnMain(this, [this] {
        m_redrawQueued = false;
        if (m_pipeline && !m_running && m_state == State::ready)
            pipelinetools::redecodeCurrentFrame(m_pipeline);
    });
}

void WallpaperPipeline::exposeWindow(int client)
{
    const auto it = m_clients.constFind(client);
    if (it != m_clients.cend() && it->window && m_sink)
        m_sink->expose(it->window.get());
}

WallpaperPipeline::FrameStats WallpaperPipeline::frameStats(int client) const
{
    const auto it = m_clients.constFind(client);
    return it != m_clients.cend() && it->window ? it->window->stats() : FrameStats{};
}

int WallpaperPipeline::conversionCount() const
{
    return m_pipeline && m_sink ? m_sink->conversionCount() : 0;
}

int WallpaperPipeline::pictureCount() const
{
    return m_pipeline && m_sink ? m_sink->pictureCount() : 0;
}

} // namespace muralis
