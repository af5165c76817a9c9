#include "kit/VideoFrameScaler.h"

#include "base/FrameScaler.h"

#include <QVideoFrameFormat>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cstdlib>

namespace muralis {
namespace {

using Format = QVideoFrameFormat::PixelFormat;

// How many pictures are kept for reuse: one on show, one being painted from, one being written.
constexpr int kKeptPictures = 3;

struct FormatMatch {
    Format qt;
    AVPixelFormat av;
    std::array<int, 3> planes; // the frame's plane that holds each of libswscale's planes
};

// Alpha is left out: the pictures are opaque.
constexpr std::array kFormats{
    FormatMatch{QVideoFrameFormat::Format_YUV420P, AV_PIX_FMT_YUV420P, {0, 1, 2}},
    FormatMatch{QVideoFrameFormat::Format_YV12, AV_PIX_FMT_YUV420P, {0, 2, 1}},
    FormatMatch{QVideoFrameFormat::Format_YUV422P, AV_PIX_FMT_YUV422P, {0, 1, 2}},
    FormatMatch{QVideoFrameFormat::Format_YUV420P10, AV_PIX_FMT_YUV420P10LE, {0, 1, 2}},
    FormatMatch{QVideoFrameFormat::Format_NV12, AV_PIX_FMT_NV12, {0, 1, 2}},
    FormatMatch{QVideoFrameFormat::Format_NV21, AV_PIX_FMT_NV21, {0, 1, 2}},
    FormatMatch{QVideoFrameFormat::Format_P010, AV_PIX_FMT_P010LE, {0, 1, 2}},
    FormatMatch{QVideoFrameFormat::Format_P016, AV_PIX_FMT_P016LE, {0, 1, 2}},
    FormatMatch{QVideoFrameFormat::Format_UYVY, AV_PIX_FMT_UYVY422, {0, 1, 2}},
    FormatMatch{QVideoFrameFormat::Format_YUYV, AV_PIX_FMT_YUYV422, {0, 1, 2}},
    FormatMatch{QVideoFrameFormat::Format_Y8, AV_PIX_FMT_GRAY8, {0, 1, 2}},
    FormatMatch{QVideoFrameFormat::Format_Y16, AV_PIX_FMT_GRAY16LE, {0, 1, 2}},
    FormatMatch{QVideoFrameFormat::Format_BGRA8888, AV_PIX_FMT_BGR0, {0, 1, 2}},
    FormatMatch{QVideoFrameFormat::Format_BGRA8888_Premultiplied, AV_PIX_FMT_BGR0, {0, 1, 2}},
    FormatMatch{QVideoFrameFormat::Format_BGRX8888, AV_PIX_FMT_BGR0, {0, 1, 2}},
    FormatMatch{QVideoFrameFormat::Format_RGBA8888, AV_PIX_FMT_RGB0, {0, 1, 2}},
    FormatMatch{QVideoFrameFormat::Format_RGBX8888, AV_PIX_FMT_RGB0, {0, 1, 2}},
    FormatMatch{QVideoFrameFormat::Format_ARGB8888, AV_PIX_FMT_0RGB, {0, 1, 2}},
    FormatMatch{QVideoFrameFormat::Format_ARGB8888_Premultiplied, AV_PIX_FMT_0RGB, {0, 1, 2}},
    FormatMatch{QVideoFrameFormat::Format_XRGB8888, AV_PIX_FMT_0RGB, {0, 1, 2}},
    FormatMatch{QVideoFrameFormat::Format_ABGR8888, AV_PIX_FMT_0BGR, {0, 1, 2}},
    FormatMatch{QVideoFrameFormat::Format_XBGR8888, AV_PIX_FMT_0BGR, {0, 1, 2}},
};

const FormatMatch* matchOf(Format format)
{
    const auto it
        = std::find_if(kFormats.begin(), kFormats.end(), [format](const FormatMatch& m) { return m.qt == format; });
    return it == kFormats.end() ? nullptr : &*it;
}

// The colours a frame declares; HD and larger frames that declare none are BT.709,
// others BT.601, as the players that made them assume.
FrameScaler::Colours coloursOf(const QVideoFrameFormat& format)
{
    int matrix = SWS_CS_ITU601;
    switch (format.colorSpace()) {
    case QVideoFrameFormat::ColorSpace_BT709:
    case QVideoFrameFormat::ColorSpace_AdobeRgb:
        matrix = SWS_CS_ITU709;
        break;
    case QVideoFrameFormat::ColorSpace_BT2020:
        matrix = SWS_CS_BT2020;
        break;
    case QVideoFrameFormat::ColorSpace_BT601:
        break;
    default:
        matrix = format.frameHeight() >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
        break;
    }
    return {matrix, format.colorRange() == QVideoFrameFormat::ColorRange_Full};
}

} // namespace

VideoFrameScaler::VideoFrameScaler() = default;
VideoFrameScaler::~VideoFrameScaler() = default;

bool VideoFrameScaler::converts(Format format)
{
    return matchOf(format) != nullptr;
}

QImage VideoFrameScaler::freePicture(const QSize& size)
{
    // Pictures of another size go; one that only this list holds is free to write.
    m_pictures.removeIf([&](const QImage& picture) { return picture.size() != size; });
    for (QImage& picture : m_pictures)
        if (picture.isDetached())
            return picture;
    // With the room libswscale's vector code may write past the last row.
    const qsizetype bytes = qsizetype(size.width()) * size.height() * 4 + FrameScaler::TailBytes;
    auto* memory = static_cast<uchar*>(std::malloc(size_t(bytes)));
    if (!memory)
        return {};
    QImage picture(memory, size.width(), size.height(), size.width() * 4, QImage::Format_RGB32, &std::free, memory);
    if (m_pictures.size() < kKeptPictures)
        m_pictures.append(picture);
    return picture;
}

QImage VideoFrameScaler::scaled(const QVideoFrame& source, const QSize& size)
{
    const FormatMatch* match = matchOf(source.pixelFormat());
    if (!match || !source.isValid() || source.size().isEmpty() || size.isEmpty())
        return {};
    const FrameScaler::Colours colours = coloursOf(source.surfaceFormat());
    if (!m_scaler || m_scaler->format() != match->av || m_scaler->videoSize() != source.size()
        || m_scaler->target() != size || m_scaler->colours().matrix != colours.matrix
        || m_scaler->colours().fullRange != colours.fullRange)
        m_scaler = std::make_unique<FrameScaler>(match->av, source.size(), size, colours, true);
    if (!m_scaler->isValid())
        return {};
    QVideoFrame frame = source; // mapping is shared with the other copies, never writes
    if (!frame.map(QVideoFrame::ReadOnly))
        return {};
    const uint8_t* planes[4]{};
    int strides[4]{};
    for (int i = 0; i < 3; ++i) {
        const int plane = match->planes[size_t(i)];
        if (plane < frame.planeCount()) {
            planes[i] = frame.bits(plane);
            strides[i] = frame.bytesPerLine(plane);
        }
    }
    // The picture is handed out after it is written: a picture held elsewhere is never written.
    QImage picture = freePicture(size);
    if (!picture.isNull()) {
        uchar* pixels = const_cast<uchar*>(picture.constBits());
        m_scaler->scale(planes, strides, pixels, int(picture.bytesPerLine()));
    }
    frame.unmap();
    return picture;
}

} // namespace muralis
