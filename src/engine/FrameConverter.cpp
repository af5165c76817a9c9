/*
 * Connects GStreamer's decoded video formats to libswscale through a fixed table and drives a
 * FrameScaler with them. The constructor records the frame's format, size and colours from the
 * GstVideoInfo and makes a scaler only when the format is in the table. convertsFrom compares
 * those same facts, so a caller can keep a converter while new frames match it. convert collects
 * the frame's plane pointers and strides in the order libswscale expects and hands them to the
 * scaler.
 */
#include <gst/video/video.h>

#include "engine/FrameConverter.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <tuple>

namespace muralis {
namespace {

struct FormatMatch {
    GstVideoFormat gst;
    AVPixelFormat av;
    bool yuvPlanes; // three planes, Y, U and V, whatever order the format keeps them in
};

// I420 and YV12 share one libswscale format; YV12 keeps V before U, which convert resolves by
// component. Formats missing here are refused by takes().
constexpr std::array kFormats{
    FormatMatch{GST_VIDEO_FORMAT_I420, AV_PIX_FMT_YUV420P, true},
    FormatMatch{GST_VIDEO_FORMAT_YV12, AV_PIX_FMT_YUV420P, true},
    FormatMatch{GST_VIDEO_FORMAT_Y42B, AV_PIX_FMT_YUV422P, true},
    FormatMatch{GST_VIDEO_FORMAT_Y444, AV_PIX_FMT_YUV444P, true},
    FormatMatch{GST_VIDEO_FORMAT_I420_10LE, AV_PIX_FMT_YUV420P10LE, true},
    FormatMatch{GST_VIDEO_FORMAT_NV12, AV_PIX_FMT_NV12, false},
    FormatMatch{GST_VIDEO_FORMAT_NV21, AV_PIX_FMT_NV21, false},
    FormatMatch{GST_VIDEO_FORMAT_YUY2, AV_PIX_FMT_YUYV422, false},
    FormatMatch{GST_VIDEO_FORMAT_UYVY, AV_PIX_FMT_UYVY422, false},
    FormatMatch{GST_VIDEO_FORMAT_BGRx, AV_PIX_FMT_BGR0, false},
    FormatMatch{GST_VIDEO_FORMAT_BGRA, AV_PIX_FMT_BGRA, false},
    FormatMatch{GST_VIDEO_FORMAT_RGBx, AV_PIX_FMT_RGB0, false},
    FormatMatch{GST_VIDEO_FORMAT_RGBA, AV_PIX_FMT_RGBA, false},
    FormatMatch{GST_VIDEO_FORMAT_GRAY8, AV_PIX_FMT_GRAY8, false},
};

// Linear search; nullptr when the format is not in the table.
const FormatMatch* matchOf(int format)
{
    const auto it = std::find_if(kFormats.begin(), kFormats.end(),
                                 [format](const FormatMatch& m) { return int(m.gst) == format; });
    return it == kFormats.end() ? nullptr : &*it;
}

// The colour matrix a frame declares; HD and larger frames that declare none are BT.709.
int swsMatrix(const GstVideoInfo& info)
{
    switch (info.colorimetry.matrix) {
    case GST_VIDEO_COLOR_MATRIX_BT601:
        return SWS_CS_ITU601;
    case GST_VIDEO_COLOR_MATRIX_BT709:
        return SWS_CS_ITU709;
    case GST_VIDEO_COLOR_MATRIX_BT2020:
        return SWS_CS_BT2020;
    case GST_VIDEO_COLOR_MATRIX_FCC:
        return SWS_CS_FCC;
    case GST_VIDEO_COLOR_MATRIX_SMPTE240M:
        return SWS_CS_SMPTE240M;
    default:
        // Covers matrices without an entry above as well. Example: a 1280x720 frame with no known
        // matrix gets BT.709; a 720x576 one gets BT.601.
        return GST_VIDEO_INFO_HEIGHT(&info) >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

FrameScaler::Colours coloursOf(const GstVideoInfo& info)
{
    // Only a declared 0-255 range counts as full; an unknown range is treated as limited.
    return {swsMatrix(info), info.colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255};
}

} // namespace

bool FrameConverter::takes(int format)
{
    return matchOf(format) != nullptr;
}

FrameConverter::FrameConverter(const GstVideoInfo& source, const QSize& target)
    : m_target(target)
    , m_format(int(GST_VIDEO_INFO_FORMAT(&source)))
    , m_videoSize(GST_VIDEO_INFO_WIDTH(&source), GST_VIDEO_INFO_HEIGHT(&source))
    , m_colours(coloursOf(source))
{
    // For a format outside the table m_scaler stays null, so isValid() is false and convert does
    // nothing.
    if (const FormatMatch* match = matchOf(m_format))
        m_scaler = std::make_unique<FrameScaler>(match->av, m_videoSize, target, m_colours);
}

FrameConverter::~FrameConverter() = default;

bool FrameConverter::convertsFrom(const GstVideoInfo& source) const
{
    const FrameScaler::Colours colours = coloursOf(source);
    // Example: the same format and size but a switch from limited to full range gives false, and a
    // new converter is needed.
    return int(GST_VIDEO_INFO_FORMAT(&source)) == m_format
        && QSize(GST_VIDEO_INFO_WIDTH(&source), GST_VIDEO_INFO_HEIGHT(&source)) == m_videoSize
        && colours.matrix == m_colours.matrix && colours.fullRange == m_colours.fullRange;
}

void FrameConverter::convert(const GstVideoFrame& frame, unsigned char* pixels, int stride) const
{
    // A valid scaler exists only when m_format was found in the table, so match below is never
    // null.
    if (!isValid())
        return;
    const FormatMatch* match = matchOf(m_format);
    const GstVideoFormatInfo* finfo = frame.info.finfo;
    std::array<const uint8_t*, 4> planes{};
    std::array<int, 4> strides{};
    // libswscale's planes of Y, U and V come in that order, whichever order the format
    // keeps them in; other formats keep their own planes.
    auto planeOf = [&](int component) {
        // GStreamer names the plane that holds a component: for YV12, component 1 (U) lies in
        // plane 2, so planes[1] still receives U.
        const int plane = int(GST_VIDEO_FORMAT_INFO_PLANE(finfo, component));
        return std::pair{static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane)),
                         int(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane))};
    };
    if (match->yuvPlanes) {
        for (int component = 0; component < 3; ++component)
            std::tie(planes[size_t(component)], strides[size_t(component)]) = planeOf(component);
    } else {
        // Planes are taken in GStreamer's own order, at most four; unused entries stay null with a
        // stride of 0 (NV12 fills two).
        for (guint plane = 0; plane < GST_VIDEO_FRAME_N_PLANES(&frame) && plane < 4; ++plane) {
            planes[plane] = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane));
            strides[plane] = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane);
        }
    }
    m_scaler->scale(planes.data(), strides.data(), pixels, stride);
}

} // namespace muralis
