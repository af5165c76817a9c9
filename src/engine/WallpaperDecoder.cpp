/*
 * Defines a GStreamer video decoder element that feeds parsed H.264, H.265, VP8, VP9, AV1 and MPEG
 * streams to libavcodec through the Libavcodec wrapper. set_format picks and opens a codec context
 * for the input caps. handle_frame sends each access unit tagged with its frame number as pts, and
 * receivePictures pulls finished pictures, finds their frames again by that number, renegotiates
 * the output when a picture's format, size, colour or aspect changes, and either wraps the codec's
 * memory or copies it, as decide_allocation found. drain empties the codec at the end and before a
 * new stream, then lets go of frames that never decoded.
 */
#include <gst/gst.h>
#include <gst/video/gstvideodecoder.h>
#include <gst/video/video.h>

#include "engine/WallpaperDecoder.h"

#include "engine/Libavcodec.h"
#include "engine/PipelineTools.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libavutil/pixfmt.h>
}

#include <QSize>

#include <array>
#include <cstring>

GST_DEBUG_CATEGORY_STATIC(muralis_decoder_debug);
// The debug category is initialised in muralis_decoder_class_init.
#define GST_CAT_DEFAULT muralis_decoder_debug

namespace muralis {
namespace {

// The parsed streams the decoder takes; the parsers give whole frames (access units).
constexpr const char* kSinkCaps = "video/x-h264, stream-format = (string) { avc, avc3, byte-stream }, "
                                  "alignment = (string) au; "
                                  "video/x-h265, stream-format = (string) { hvc1, hev1, byte-stream }, "
                                  "alignment = (string) au; "
                                  "video/x-vp8; video/x-vp9; video/x-av1; "
                                  "video/mpeg, mpegversion = (int) { 1, 2, 4 }, systemstream = (boolean) false";

// Each format here has an entry in kPixelFormats; negotiate() refuses pictures of any format the
// table lacks.
constexpr const char* kSourceCaps = "video/x-raw, format = (string) { I420, Y42B, Y444, NV12, GRAY8, I420_10LE, "
                                    "I422_10LE, Y444_10LE, I420_12LE, GBR }";

struct PixelFormatMatch {
    AVPixelFormat av;
    GstVideoFormat gst;
    bool fullRange; // the JPEG formats, whose samples use the whole range
};

// Several libavcodec formats map to one GStreamer format; fullRange separates the J variants,
// which differ only in sample range.
constexpr std::array kPixelFormats{
    PixelFormatMatch{AV_PIX_FMT_YUV420P, GST_VIDEO_FORMAT_I420, false},
    PixelFormatMatch{AV_PIX_FMT_YUVJ420P, GST_VIDEO_FORMAT_I420, true},
    PixelFormatMatch{AV_PIX_FMT_YUV422P, GST_VIDEO_FORMAT_Y42B, false},
    PixelFormatMatch{AV_PIX_FMT_YUVJ422P, GST_VIDEO_FORMAT_Y42B, true},
    PixelFormatMatch{AV_PIX_FMT_YUV444P, GST_VIDEO_FORMAT_Y444, false},
    PixelFormatMatch{AV_PIX_FMT_YUVJ444P, GST_VIDEO_FORMAT_Y444, true},
    PixelFormatMatch{AV_PIX_FMT_NV12, GST_VIDEO_FORMAT_NV12, false},
    PixelFormatMatch{AV_PIX_FMT_GRAY8, GST_VIDEO_FORMAT_GRAY8, false},
    PixelFormatMatch{AV_PIX_FMT_YUV420P10LE, GST_VIDEO_FORMAT_I420_10LE, false},
    PixelFormatMatch{AV_PIX_FMT_YUV422P10LE, GST_VIDEO_FORMAT_I422_10LE, false},
    PixelFormatMatch{AV_PIX_FMT_YUV444P10LE, GST_VIDEO_FORMAT_Y444_10LE, false},
    PixelFormatMatch{AV_PIX_FMT_YUV420P12LE, GST_VIDEO_FORMAT_I420_12LE, false},
    PixelFormatMatch{AV_PIX_FMT_GBRP, GST_VIDEO_FORMAT_GBR, true},
};

// Linear search; a format not in the table gives null, which negotiate() reports as a stream
// format error.
const PixelFormatMatch* pixelFormatMatch(int format)
{
    for (const PixelFormatMatch& match : kPixelFormats)
        if (int(match.av) == format)
            return &match;
    return nullptr;
}

// UNKNOWN makes negotiate() keep whatever matrix the output state already had.
GstVideoColorMatrix matrixOf(AVColorSpace space)
{
    switch (space) {
    case AVCOL_SPC_BT709:
        return GST_VIDEO_COLOR_MATRIX_BT709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return GST_VIDEO_COLOR_MATRIX_BT601;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return GST_VIDEO_COLOR_MATRIX_BT2020;
    case AVCOL_SPC_SMPTE240M:
        return GST_VIDEO_COLOR_MATRIX_SMPTE240M;
    case AVCOL_SPC_FCC:
        return GST_VIDEO_COLOR_MATRIX_FCC;
    case AVCOL_SPC_RGB:
        return GST_VIDEO_COLOR_MATRIX_RGB;
    default:
        return GST_VIDEO_COLOR_MATRIX_UNKNOWN;
    }
}

// The codec of a parsed stream, by the caps' own words; AV1 goes to dav1d, since
// libavcodec's own AV1 decoder needs a hardware decoder.
const AVCodec* codecFor(const Libavcodec& av, const GstStructure* s)
{
    // Only the structure name decides, except for video/mpeg, whose version and system flag are
    // read too.
    const char* name = gst_structure_get_name(s);
    if (!strcmp(name, "video/x-h264"))
        return av.findDecoder(AV_CODEC_ID_H264);
    if (!strcmp(name, "video/x-h265"))
        return av.findDecoder(AV_CODEC_ID_HEVC);
    if (!strcmp(name, "video/x-vp8"))
        return av.findDecoder(AV_CODEC_ID_VP8);
    if (!strcmp(name, "video/x-vp9"))
        return av.findDecoder(AV_CODEC_ID_VP9);
    if (!strcmp(name, "video/x-av1"))
        return av.findDecoderByName("libdav1d");
    int version = 0;
    // A video/mpeg structure without mpegversion falls through to null; with it, a systemstream of
    // true is refused, a missing one counts as false, and versions other than 1, 2 and 4 give
    // null.
    if (!strcmp(name, "video/mpeg") && gst_structure_get_int(s, "mpegversion", &version)) {
        gboolean system = FALSE;
        if (gst_structure_get_boolean(s, "systemstream", &system) && system)
            return nullptr;
        return version == 4 ? av.findDecoder(AV_CODEC_ID_MPEG4)
            : version == 2  ? av.findDecoder(AV_CODEC_ID_MPEG2VIDEO)
            : version == 1  ? av.findDecoder(AV_CODEC_ID_MPEG1VIDEO)
                            : nullptr;
    }
    return nullptr;
}

// What the decoder holds between calls; the base class calls in on one streaming
// thread at a time (under its stream lock).
struct DecoderState {
    // Null when the library is not available; setFormat then refuses every stream.
    const Libavcodec* av = Libavcodec::get();
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    // One picture reused for every receive; receivePictures unrefs it after each output.
    AVFrame* picture = av_frame_alloc();
    GstVideoCodecState* input = nullptr;
    // Whether downstream reads frames in their own layout, so the codec's memory can go
    // on as it is; otherwise each frame is copied into a plain one.
    bool videoMeta = false;
    // What the output was last set up for.
    GstVideoInfo output;
    // negotiated and the output fields below form the key negotiate() compares each picture
    // against.
    bool negotiated = false;
    int outputFormat = AV_PIX_FMT_NONE;
    AVColorSpace outputSpace = AVCOL_SPC_UNSPECIFIED;
    AVColorRange outputRange = AVCOL_RANGE_UNSPECIFIED;
    AVRational outputAspect{0, 1};

    ~DecoderState()
    {
        close();
        av_frame_free(&picture);
        if (input)
            gst_video_codec_state_unref(input);
    }

    // Keeps the picture and the input state; clearing negotiated makes the next picture set the
    // output up again.
    void close()
    {
        if (context)
            av->freeContext(&context);
        if (packet)
            av->freePacket(&packet);
        negotiated = false;
    }
};

} // namespace

// The GStreamer base must stay the first member, so a GstVideoDecoder pointer can be cast to this
// struct; state is created in muralis_decoder_init and deleted in finalize.
struct MuralisDecoder {
    GstVideoDecoder parent;
    DecoderState* state;
};
struct MuralisDecoderClass {
    GstVideoDecoderClass parentClass;
};

} // namespace muralis

using muralis::MuralisDecoder;
using muralis::MuralisDecoderClass;

// GLib's type definition casts its functions in C's way.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
G_DEFINE_TYPE(MuralisDecoder, muralis_decoder, GST_TYPE_VIDEO_DECODER)
#pragma GCC diagnostic pop

namespace muralis {

// The element's virtual functions.
struct DecoderElement {
    static DecoderState& stateOf(GstVideoDecoder* decoder)
    {
        return *reinterpret_cast<MuralisDecoder*>(decoder)->state;
    }

    static gboolean setFormat(GstVideoDecoder* decoder, GstVideoCodecState* input)
    {
        DecoderState& d = stateOf(decoder);
        if (!d.av)
            return FALSE;
        // Only the first structure of the caps chooses the codec.
        const GstStructure* s = gst_caps_get_structure(input->caps, 0);
        const AVCodec* codec = codecFor(*d.av, s);
        if (!codec) {
            GST_ELEMENT_ERROR(decoder, STREAM, CODEC_NOT_FOUND, (nullptr),
                              ("no decoder for %" GST_PTR_FORMAT, input->caps));
            return FALSE;
        }
        // A new stream: what the old one holds comes out first.
        if (d.context) {
            // The old context is drained before it closes, so its pending pictures come out and
            // its undecoded frames are released.
            drain(decoder);
            d.close();
        }
        AVCodecContext* context = d.av->allocContext(codec);
        if (!context)
            return FALSE;
        const GstVideoInfo& info = input->info;
        context->width = GST_VIDEO_INFO_WIDTH(&info);
        context->height = GST_VIDEO_INFO_HEIGHT(&info);
        if (input->codec_data) {
            GstMapInfo map;
            if (gst_buffer_map(input->codec_data, &map, GST_MAP_READ)) {
                // libavcodec reads past the end of extradata, so AV_INPUT_BUFFER_PADDING_SIZE
                // zeroed bytes follow the copy; if the allocation fails the codec opens without
                // extradata.
                context->extradata = static_cast<uint8_t*>(av_mallocz(map.size + AV_INPUT_BUFFER_PADDING_SIZE));
                if (context->extradata) {
                    memcpy(context->extradata, map.data, map.size);
                    context->extradata_size = int(map.size);
                }
                gst_buffer_unmap(input->codec_data, &map);
            }
        }
        // Caps without a positive frame rate (such as a variable rate of 0/1) count as 30 frames a
        // second for the thread choice.
        const double rate = GST_VIDEO_INFO_FPS_N(&info) > 0 && GST_VIDEO_INFO_FPS_D(&info) > 0
            ? double(GST_VIDEO_INFO_FPS_N(&info)) / GST_VIDEO_INFO_FPS_D(&info)
            : 30.0;
        // The thread count depends on picture size and rate; frame and slice threading are both
        // allowed, and the codec uses what it supports.
        context->thread_count = pipelinetools::decoderThreads(QSize(context->width, context->height), rate);
        context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        if (d.av->open(context, codec, nullptr) < 0) {
            // After a failed open d.context stays null (any old one was closed above), so
            // handleFrame answers not-negotiated.
            d.av->freeContext(&context);
            GST_ELEMENT_ERROR(decoder, LIBRARY, INIT, (nullptr), ("%s could not be opened", codec->name));
            return FALSE;
        }
        GST_INFO_OBJECT(decoder, "%s on %d threads for %dx%d at %.2f frames a second", codec->name,
                        context->thread_count, context->width, context->height, rate);
        d.context = context;
        d.packet = d.av->allocPacket();
        if (d.input)
            gst_video_codec_state_unref(d.input);
        d.input = gst_video_codec_state_ref(input);
        // Success also needs the packet; the input state is held for
        // gst_video_decoder_set_output_state in negotiate().
        return d.packet != nullptr;
    }

    static GstFlowReturn handleFrame(GstVideoDecoder* decoder, GstVideoCodecFrame* frame)
    {
        DecoderState& d = stateOf(decoder);
        // The frame number goes to the codec as pts, so each picture, possibly reordered, leads
        // back to its frame.
        const int number = int(frame->system_frame_number);
        const bool key = GST_VIDEO_CODEC_FRAME_IS_SYNC_POINT(frame);
        GstBuffer* input = gst_buffer_ref(frame->input_buffer);
        // The base class keeps the frame until it is finished or let go.
        gst_video_codec_frame_unref(frame);
        if (!d.context) {
            gst_buffer_unref(input);
            return GST_FLOW_NOT_NEGOTIATED;
        }
        GstMapInfo map;
        if (!gst_buffer_map(input, &map, GST_MAP_READ)) {
            gst_buffer_unref(input);
            return GST_FLOW_ERROR;
        }
        // The codec copies the data into memory of its own, with the padding it reads past the end.
        d.packet->data = map.data;
        d.packet->size = int(map.size);
        // No dts is given; the codec orders by its own logic, and pts only carries the frame
        // number back.
        d.packet->pts = number;
        d.packet->dts = AV_NOPTS_VALUE;
        d.packet->flags = key ? AV_PKT_FLAG_KEY : 0;
        GstFlowReturn flow = GST_FLOW_OK;
        int sent = 0;
        // EAGAIN means the codec's output is full; pictures are taken between attempts, eight at
        // most. If the codec still refuses, the packet is dropped and only the pictures are taken
        // at the end.
        for (int attempt = 0; attempt < 8 && (sent = d.av->sendPacket(d.context, d.packet)) == AVERROR(EAGAIN);
             ++attempt) {
            // The codec wants its pictures taken first.
            flow = receivePictures(decoder);
            if (flow != GST_FLOW_OK)
                break;
        }
        gst_buffer_unmap(input, &map);
        gst_buffer_unref(input);
        // The map is released, so the packet must not point into the buffer any more.
        d.packet->data = nullptr;
        d.packet->size = 0;
        if (flow != GST_FLOW_OK)
            return flow;
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
            // A broken frame: let it go, and stop only when too many come.
            if (GstVideoCodecFrame* broken = gst_video_decoder_get_frame(decoder, number))
                gst_video_decoder_release_frame(decoder, broken);
            GST_VIDEO_DECODER_ERROR(decoder, 1, STREAM, DECODE, (nullptr),
                                    ("the codec refused frame %d (%d)", number, sent), flow);
            if (flow != GST_FLOW_OK)
                return flow;
        }
        return receivePictures(decoder);
    }

    static GstFlowReturn receivePictures(GstVideoDecoder* decoder)
    {
        DecoderState& d = stateOf(decoder);
        for (;;) {
            const int got = d.av->receiveFrame(d.context, d.picture);
            // EAGAIN means more input is needed; EOF comes after a drain. Both end this loop
            // normally.
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return GST_FLOW_OK;
            if (got < 0) {
                GstFlowReturn flow = GST_FLOW_OK;
                GST_VIDEO_DECODER_ERROR(decoder, 1, STREAM, DECODE, (nullptr), ("the codec failed to decode (%d)", got),
                                        flow);
                if (flow != GST_FLOW_OK)
                    return flow;
                // An error below the limit skips to the next picture.
                continue;
            }
            const GstFlowReturn flow = output(decoder, d.picture);
            // The picture is reset for the next receive; wrap() holds clones of its own, so the
            // data outlives this.
            av_frame_unref(d.picture);
            if (flow != GST_FLOW_OK)
                return flow;
        }
    }

    static GstFlowReturn output(GstVideoDecoder* decoder, AVFrame* picture)
    {
        DecoderState& d = stateOf(decoder);
        // The frame the picture was decoded from; gone when a flush came in between.
        GstVideoCodecFrame* frame
            = picture->pts == AV_NOPTS_VALUE ? nullptr : gst_video_decoder_get_frame(decoder, int(picture->pts));
        if (!frame)
            return GST_FLOW_OK;
        if (!negotiate(decoder, picture)) {
            gst_video_decoder_release_frame(decoder, frame);
            return GST_FLOW_NOT_NEGOTIATED;
        }
        // With video meta the codec's planes go on with their own strides; otherwise they are
        // copied into a buffer laid out as GStreamer expects.
        frame->output_buffer = d.videoMeta ? wrap(picture, d.output) : copy(decoder, frame, picture, d.output);
        if (!frame->output_buffer) {
            gst_video_decoder_release_frame(decoder, frame);
            return GST_FLOW_ERROR;
        }
        // gst_video_decoder_finish_frame takes the frame over and pushes its output buffer.
        return gst_video_decoder_finish_frame(decoder, frame);
    }

    // Sets the output up for pictures like `picture`, unless it is already.
    static bool negotiate(GstVideoDecoder* decoder, const AVFrame* picture)
    {
        DecoderState& d = stateOf(decoder);
        // The output stays as it is only when format, size, colour space, range and sample aspect
        // ratio all equal the last ones.
        if (d.negotiated && d.outputFormat == picture->format && GST_VIDEO_INFO_WIDTH(&d.output) == picture->width
            && GST_VIDEO_INFO_HEIGHT(&d.output) == picture->height && d.outputSpace == picture->colorspace
            && d.outputRange == picture->color_range && d.outputAspect.num == picture->sample_aspect_ratio.num
            && d.outputAspect.den == picture->sample_aspect_ratio.den)
            return true;
        const PixelFormatMatch* match = pixelFormatMatch(picture->format);
        if (!match) {
            GST_ELEMENT_ERROR(decoder, STREAM, FORMAT, (nullptr), ("pictures of pixel format %d", picture->format));
            return false;
        }
        // The new output state starts from the input state, then its colorimetry and aspect are
        // adjusted below.
        GstVideoCodecState* state = gst_video_decoder_set_output_state(decoder, match->gst, guint(picture->width),
                                                                       guint(picture->height), d.input);
        if (const GstVideoColorMatrix matrix = matrixOf(picture->colorspace); matrix != GST_VIDEO_COLOR_MATRIX_UNKNOWN)
            state->info.colorimetry.matrix = matrix;
        // GBR keeps its default range. Example: YUV420P tagged AVCOL_RANGE_JPEG becomes 0-255,
        // YUVJ420P always does, and untagged YUV420P gets 16-235.
        if (match->gst != GST_VIDEO_FORMAT_GBR)
            state->info.colorimetry.range = match->fullRange || picture->color_range == AVCOL_RANGE_JPEG
                ? GST_VIDEO_COLOR_RANGE_0_255
                : GST_VIDEO_COLOR_RANGE_16_235;
        // Only a valid ratio overrides; 0/1 (unknown) keeps the ratio from the input.
        if (picture->sample_aspect_ratio.num > 0 && picture->sample_aspect_ratio.den > 0) {
            state->info.par_n = picture->sample_aspect_ratio.num;
            state->info.par_d = picture->sample_aspect_ratio.den;
        }
        // The info is copied before the state is released; wrap() and copy() lay frames out by it.
        d.output = state->info;
        gst_video_codec_state_unref(state);
        // On failure negotiated stays false, so the next picture tries again even with the same
        // format.
        d.negotiated = gst_video_decoder_negotiate(decoder);
        d.outputFormat = picture->format;
        d.outputSpace = picture->colorspace;
        d.outputRange = picture->color_range;
        d.outputAspect = picture->sample_aspect_ratio;
        return d.negotiated;
    }

    // The picture's own memory as a buffer, each plane a block that keeps a reference
    // to the picture, described by video meta.
    static GstBuffer* wrap(const AVFrame* picture, const GstVideoInfo& info)
    {
        GstBuffer* buffer = gst_buffer_new();
        // Buffer offsets span all of its memories, so each plane's offset is the sum of the sizes
        // appended before it.
        gsize offsets[GST_VIDEO_MAX_PLANES] = {};
        gint strides[GST_VIDEO_MAX_PLANES] = {};
        gsize offset = 0;
        const guint planes = GST_VIDEO_INFO_N_PLANES(&info);
        for (guint plane = 0; plane < planes; ++plane) {
            gint components[GST_VIDEO_MAX_COMPONENTS];
            gst_video_format_info_component(info.finfo, plane, components);
            // Plane height after subsampling. Example: I420 at 1080 rows gives 1080 for luma and
            // 540 for each chroma plane.
            const int rows = GST_VIDEO_FORMAT_INFO_SCALE_HEIGHT(info.finfo, components[0], picture->height);
            // Example: a linesize of 1984 bytes over 1080 rows wraps 2142720 bytes, padding
            // included.
            const gsize size = gsize(picture->linesize[plane]) * gsize(rows);
            if (!picture->data[plane] || picture->linesize[plane] <= 0) {
                gst_buffer_unref(buffer);
                return nullptr;
            }
            // Each memory holds its own clone of the picture, so the codec's buffers stay
            // referenced until downstream frees that memory, when the lambda frees the clone.
            AVFrame* reference = av_frame_clone(picture);
            if (!reference) {
                gst_buffer_unref(buffer);
                return nullptr;
            }
            gst_buffer_append_memory(buffer,
                                     gst_memory_new_wrapped(GST_MEMORY_FLAG_READONLY, picture->data[plane], size, 0,
                                                            size, reference, [](gpointer data) {
                                                                auto* frame = static_cast<AVFrame*>(data);
                                                                av_frame_free(&frame);
                                                            }));
            offsets[plane] = offset;
            strides[plane] = picture->linesize[plane];
            offset += size;
        }
        // The meta carries the codec's strides and the plane offsets, which a downstream that
        // accepted video meta reads instead of the default layout.
        gst_buffer_add_video_meta_full(buffer, GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_INFO_FORMAT(&info),
                                       guint(picture->width), guint(picture->height), planes, offsets, strides);
        return buffer;
    }

    // The picture copied into a plain frame, for a downstream that reads only those.
    static GstBuffer* copy(GstVideoDecoder* decoder, GstVideoCodecFrame* frame, const AVFrame* picture,
                           const GstVideoInfo& info)
    {
        // The base class allocates from the negotiated pool into frame->output_buffer.
        if (gst_video_decoder_allocate_output_frame(decoder, frame) != GST_FLOW_OK)
            return nullptr;
        // Taken out of the frame, so a failure here leaves no buffer in it and output() assigns
        // the result itself.
        GstBuffer* buffer = std::exchange(frame->output_buffer, nullptr);
        GstVideoFrame out;
        if (!gst_video_frame_map(&out, &info, buffer, GST_MAP_WRITE)) {
            gst_buffer_unref(buffer);
            return nullptr;
        }
        for (guint plane = 0; plane < GST_VIDEO_FRAME_N_PLANES(&out); ++plane) {
            gint components[GST_VIDEO_MAX_COMPONENTS];
            gst_video_format_info_component(info.finfo, plane, components);
            const int rows = GST_VIDEO_FRAME_COMP_HEIGHT(&out, components[0]);
            const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&out, plane);
            // The smaller of the two strides is copied per row. Example: output stride 1920 and
            // codec linesize 1984 copy 1920 bytes.
            const gsize bytes = std::min<gsize>(gsize(stride), gsize(picture->linesize[plane]));
            auto* target = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&out, plane));
            for (int row = 0; row < rows; ++row)
                memcpy(target + gsize(row) * gsize(stride),
                       picture->data[plane] + gsize(row) * picture->linesize[plane], bytes);
        }
        gst_video_frame_unmap(&out);
        return buffer;
    }

    // After the codec gave back every picture it held: the frames it never decoded
    // (broken data) are let go, so that none waits for ever.
    static void releaseUndecoded(GstVideoDecoder* decoder)
    {
        // Called only after the codec has emptied, so every frame still pending at this point had
        // no picture.
        GList* frames = gst_video_decoder_get_frames(decoder);
        for (GList* item = frames; item; item = item->next)
            gst_video_decoder_release_frame(decoder, static_cast<GstVideoCodecFrame*>(item->data));
        g_list_free(frames);
    }

    static GstFlowReturn drain(GstVideoDecoder* decoder)
    {
        DecoderState& d = stateOf(decoder);
        if (!d.context)
            return GST_FLOW_OK;
        // A null packet switches the codec to draining; receivePictures then takes everything
        // until EOF.
        d.av->sendPacket(d.context, nullptr);
        const GstFlowReturn flow = receivePictures(decoder);
        // Ready for the next pass, which starts at a key frame.
        d.av->flushBuffers(d.context);
        releaseUndecoded(decoder);
        return flow;
    }

    static gboolean flush(GstVideoDecoder* decoder)
    {
        DecoderState& d = stateOf(decoder);
        if (d.context)
            d.av->flushBuffers(d.context);
        return TRUE;
    }

    static gboolean stop(GstVideoDecoder* decoder)
    {
        DecoderState& d = stateOf(decoder);
        d.close();
        // Releasing the input state makes the next stream start from its own set_format.
        if (d.input) {
            gst_video_codec_state_unref(d.input);
            d.input = nullptr;
        }
        return TRUE;
    }

    static gboolean decideAllocation(GstVideoDecoder* decoder, GstQuery* query)
    {
        // Whether downstream listed video meta in its allocation query; output() chooses wrap() or
        // copy() by it.
        stateOf(decoder).videoMeta = gst_query_find_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
        return GST_VIDEO_DECODER_CLASS(muralis_decoder_parent_class)->decide_allocation(decoder, query);
    }

    static void finalize(GObject* object)
    {
        auto* self = reinterpret_cast<MuralisDecoder*>(object);
        // The state with its codec context goes before the parent's finalize runs.
        delete self->state;
        self->state = nullptr;
        G_OBJECT_CLASS(muralis_decoder_parent_class)->finalize(object);
    }
};

} // namespace muralis

static void muralis_decoder_class_init(MuralisDecoderClass* klass)
{
    using muralis::DecoderElement;
    GST_DEBUG_CATEGORY_INIT(muralis_decoder_debug, "muralisdecoder", 0, "the wallpaper's video decoder");
    GstElementClass* element = GST_ELEMENT_CLASS(klass);
    // Both pad templates come from the caps strings above, the source side limited to formats
    // kPixelFormats maps.
    gst_element_class_add_pad_template(
        element, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, gst_caps_from_string(muralis::kSinkCaps)));
    gst_element_class_add_pad_template(
        element, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, gst_caps_from_string(muralis::kSourceCaps)));
    gst_element_class_set_static_metadata(element, "Muralis wallpaper decoder", "Codec/Decoder/Video",
                                          "Decodes video with libavcodec into frames it hands on uncopied", "Muralis");
    G_OBJECT_CLASS(klass)->finalize = &DecoderElement::finalize;
    GstVideoDecoderClass* decoder = GST_VIDEO_DECODER_CLASS(klass);
    decoder->set_format = &DecoderElement::setFormat;
    decoder->handle_frame = &DecoderElement::handleFrame;
    decoder->drain = &DecoderElement::drain;
    // End of stream drains as well, so the last pictures come out and undecoded frames are let go.
    decoder->finish = &DecoderElement::drain;
    decoder->flush = &DecoderElement::flush;
    decoder->stop = &DecoderElement::stop;
    decoder->decide_allocation = &DecoderElement::decideAllocation;
}

static void muralis_decoder_init(MuralisDecoder* self)
{
    self->state = new muralis::DecoderState;
    GstVideoDecoder* decoder = GST_VIDEO_DECODER(self);
    // Packetized: each input buffer is one whole frame, as the sink caps ask for; needs_format
    // keeps handle_frame from running before set_format.
    gst_video_decoder_set_packetized(decoder, TRUE);
    gst_video_decoder_set_needs_format(decoder, TRUE);
}

namespace muralis::WallpaperDecoder {

bool takes(const GstCaps* caps)
{
    // Example: AV1 caps pass the caps check but are refused when no decoder named libdav1d is
    // found.
    const Libavcodec* av = Libavcodec::get();
    if (!av || !caps || gst_caps_get_size(caps) == 0)
        return false;
    // Parsed once and kept for the life of the process.
    static GstCaps* accepted = gst_caps_from_string(kSinkCaps);
    return gst_caps_can_intersect(caps, accepted) && codecFor(*av, gst_caps_get_structure(caps, 0)) != nullptr;
}

GstElement* create()
{
    if (!Libavcodec::get())
        return nullptr;
    // Null without the library, as in takes(); otherwise a new, floating element.
    return static_cast<GstElement*>(g_object_new(muralis_decoder_get_type(), nullptr));
}

} // namespace muralis::WallpaperDecoder
