// GStreamer's headers come first: GLib names struct members after Qt's keywords.
#include <gst/video/video.h>

#include "engine/FrameConverter.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cmath>

namespace muralis {
namespace {

// The display's pixels: blue, green, red and an unused byte in memory order.
constexpr AVPixelFormat kTargetFormat = AV_PIX_FMT_BGR0;

struct FormatMatch {
    GstVideoFormat gst;
    AVPixelFormat av;
    bool yuvPlanes; // three planes, Y, U and V, whatever order the format keeps them in
};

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
        return GST_VIDEO_INFO_HEIGHT(&info) >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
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
    , m_matrix(swsMatrix(source))
    , m_range(source.colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255 ? 1 : 0)
{
    const FormatMatch* match = matchOf(m_format);
    if (!match || m_videoSize.isEmpty() || target.isEmpty())
        return;
    m_crop = fillCrop(m_videoSize, target);
    const int width = m_videoSize.width() - m_crop.left - m_crop.right;
    const int height = m_videoSize.height() - m_crop.top - m_crop.bottom;
    // At the same size the conversion alone runs (its fastest path); otherwise bilinear
    // scaling, sharp enough for a frame seen whole.
    const int flags = QSize(width, height) == target ? SWS_POINT : SWS_BILINEAR;
    m_context = sws_getContext(width, height, match->av, target.width(), target.height(), kTargetFormat, flags, nullptr,
                               nullptr, nullptr);
    if (m_context)
        sws_setColorspaceDetails(m_context, sws_getCoefficients(m_matrix), m_range, sws_getCoefficients(SWS_CS_DEFAULT),
                                 1, 0, 1 << 16, 1 << 16);
}

FrameConverter::~FrameConverter()
{
    sws_freeContext(m_context);
}

bool FrameConverter::convertsFrom(const GstVideoInfo& source) const
{
    return int(GST_VIDEO_INFO_FORMAT(&source)) == m_format
        && QSize(GST_VIDEO_INFO_WIDTH(&source), GST_VIDEO_INFO_HEIGHT(&source)) == m_videoSize
        && swsMatrix(source) == m_matrix
        && (source.colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255 ? 1 : 0) == m_range;
}

void FrameConverter::convert(const GstVideoFrame& frame, unsigned char* pixels, int stride) const
{
    if (!m_context)
        return;
    const FormatMatch* match = matchOf(m_format);
    const GstVideoFormatInfo* finfo = frame.info.finfo;
    std::array<const uint8_t*, 4> planes{};
    std::array<int, 4> strides{};
    // Each plane starts at the crop's corner: the first component it holds tells how
    // far that is in its own rows and pixels.
    auto cornerOf = [&](int component) {
        const int plane = int(GST_VIDEO_FORMAT_INFO_PLANE(finfo, component));
        const int rows = GST_VIDEO_FORMAT_INFO_SCALE_HEIGHT(finfo, component, m_crop.top);
        const int columns = GST_VIDEO_FORMAT_INFO_SCALE_WIDTH(finfo, component, m_crop.left);
        const int planeStride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane);
        const auto* start = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane));
        return std::pair{start + qsizetype(rows) * planeStride
                             + qsizetype(columns) * GST_VIDEO_FORMAT_INFO_PSTRIDE(finfo, component),
                         planeStride};
    };
    if (match->yuvPlanes) {
        for (int component = 0; component < 3; ++component)
            std::tie(planes[size_t(component)], strides[size_t(component)]) = cornerOf(component);
    } else {
        const int planeCount = int(GST_VIDEO_FRAME_N_PLANES(&frame));
        for (int plane = 0; plane < planeCount && plane < 4; ++plane) {
            int component = 0;
            while (component < int(GST_VIDEO_FORMAT_INFO_N_COMPONENTS(finfo))
                   && int(GST_VIDEO_FORMAT_INFO_PLANE(finfo, component)) != plane)
                ++component;
            std::tie(planes[size_t(plane)], strides[size_t(plane)]) = cornerOf(component);
        }
    }
    uint8_t* destination[4]{pixels, nullptr, nullptr, nullptr};
    const int destinationStrides[4]{stride, 0, 0, 0};
    sws_scale(m_context, planes.data(), strides.data(), 0, m_videoSize.height() - m_crop.top - m_crop.bottom,
              destination, destinationStrides);
}

FrameConverter::Crop FrameConverter::fillCrop(const QSize& videoSize, const QSize& areaSize)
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
