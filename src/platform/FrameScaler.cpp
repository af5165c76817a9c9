#include "platform/FrameScaler.h"

#include "platform/PlaneEnlarger.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace muralis {
namespace {

// Rows of the target written per band on the halved, doubled and enlarged paths: the
// band's planes stay in the processor's cache between the two steps.
constexpr int kBandRows = 16;

struct PlaneShape {
    int count = 0;
    std::array<int, 4> columnShift{}; // a plane's width is the picture's, shifted right by this
    std::array<int, 4> rowShift{};
    std::array<int, 4> firstComponent{};
};

PlaneShape shapeOf(const AVPixFmtDescriptor& desc)
{
    PlaneShape shape;
    shape.count = av_pix_fmt_count_planes(AVPixelFormat(av_pix_fmt_desc_get_id(&desc)));
    for (int plane = 0; plane < shape.count && plane < 4; ++plane) {
        for (int c = 0; c < desc.nb_components; ++c) {
            if (desc.comp[c].plane != plane)
                continue;
            // Chroma planes of YUV pictures are subsampled; every plane of an RGB picture is whole.
            const bool chroma = !(desc.flags & AV_PIX_FMT_FLAG_RGB) && (c == 1 || c == 2);
            shape.columnShift[size_t(plane)] = chroma ? desc.log2_chroma_w : 0;
            shape.rowShift[size_t(plane)] = chroma ? desc.log2_chroma_h : 0;
            shape.firstComponent[size_t(plane)] = c;
            break;
        }
    }
    return shape;
}

int shifted(int value, int shift)
{
    return -((-value) >> shift); // rounded up, as the planes of odd sizes are
}

// The size of plane `plane` of a picture of `size`.
QSize planeSize(const QSize& size, const PlaneShape& shape, size_t plane)
{
    return {shifted(size.width(), shape.columnShift[plane]), shifted(size.height(), shape.rowShift[plane])};
}

// Whether every plane of the format holds one byte per sample (planar 8-bit YUV or grey).
bool bytePlanes(const AVPixFmtDescriptor& desc)
{
    if (!(desc.flags & AV_PIX_FMT_FLAG_PLANAR) || (desc.flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_ALPHA)))
        return false;
    for (int c = 0; c < desc.nb_components; ++c)
        if (desc.comp[c].depth != 8 || desc.comp[c].step != 1)
            return false;
    return true;
}

// Rows [first, first + count) of a plane halved: each byte the mean of a 2×2 block.
void halveRows(const uint8_t* source, int sourceStride, uint8_t* target, int targetStride, int width, int first,
               int count)
{
    for (int row = 0; row < count; ++row) {
        const uint8_t* a = source + qsizetype(2 * (first + row)) * sourceStride;
        const uint8_t* b = a + sourceStride;
        uint8_t* out = target + qsizetype(row) * targetStride;
        for (int x = 0; x < width; ++x)
            out[x] = uint8_t((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) >> 2);
    }
}

// One row of a plane doubled, from the source row it lies nearest to (weight 3) and
// the one on its other side (weight 1), bilinear along the row as well.
void doubleRow(const uint8_t* nearRow, const uint8_t* farRow, uint8_t* out, uint16_t* mixed, int width)
{
    for (int x = 0; x < width; ++x)
        mixed[x] = uint16_t(3 * nearRow[x] + farRow[x]);
    out[0] = uint8_t((4 * mixed[0] + 8) >> 4);
    for (int x = 0; x + 1 < width; ++x) {
        out[2 * x + 1] = uint8_t((3 * mixed[x] + mixed[x + 1] + 8) >> 4);
        out[2 * x + 2] = uint8_t((mixed[x] + 3 * mixed[x + 1] + 8) >> 4);
    }
    out[2 * width - 1] = uint8_t((4 * mixed[width - 1] + 8) >> 4);
}

// Rows [first, first + count) of a plane of `width` × `height` doubled.
void doubleRows(const uint8_t* source, int sourceStride, int width, int height, uint8_t* target, int targetStride,
                int first, int count, uint16_t* mixed)
{
    for (int row = 0; row < count; ++row) {
        const int out = first + row;
        const int y = out / 2;
        const int other = std::clamp(out % 2 ? y + 1 : y - 1, 0, height - 1);
        doubleRow(source + qsizetype(y) * sourceStride, source + qsizetype(other) * sourceStride,
                  target + qsizetype(row) * targetStride, mixed, width);
    }
}

// Rows [first, first + count) of a plane of 10-bit samples (in 16 bits, little-endian)
// as 8-bit samples, rounded.
void narrowRows(const uint8_t* source, int sourceStride, uint8_t* target, int targetStride, int width, int first,
                int count)
{
    for (int row = 0; row < count; ++row) {
        const auto* in = reinterpret_cast<const uint16_t*>(source + qsizetype(first + row) * sourceStride);
        uint8_t* out = target + qsizetype(row) * targetStride;
        for (int x = 0; x < width; ++x)
            out[x] = uint8_t(std::min<int>((in[x] + 2) >> 2, 255));
    }
}

// The clones' resolver runs while the program is being loaded, before ThreadSanitizer's
// runtime has started, and its instrumented code crashes there: that build keeps one version.
#if defined(__SANITIZE_THREAD__)
#define MURALIS_AVX2_CLONES
#else
#define MURALIS_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#endif

// Rows of 8-bit 4:4:4 planes into pixels (blue, green, red, 255): libswscale has no
// fast converter for them and takes its general road, several passes over the picture.
// Plain integer arithmetic that the compiler turns into vector code, twice as wide
// on processors with AVX2.
MURALIS_AVX2_CLONES void convertRows444(const uint8_t* const planes[4], const int strides[4], int width, int rows,
                                        const FrameScaler::Coefficients& k, uint8_t* pixels, int stride)
{
    constexpr int kHalf = 1 << 12;
    for (int row = 0; row < rows; ++row) {
        const uint8_t* y = planes[0] + qsizetype(row) * strides[0];
        const uint8_t* u = planes[1] + qsizetype(row) * strides[1];
        const uint8_t* v = planes[2] + qsizetype(row) * strides[2];
        uint8_t* out = pixels + qsizetype(row) * stride;
        for (int x = 0; x < width; ++x) {
            const int luma = (int(y[x]) - k.yOffset) * k.y + kHalf;
            const int cb = int(u[x]) - 128, cr = int(v[x]) - 128;
            out[4 * x] = uint8_t(std::clamp((luma + k.bu * cb) >> 13, 0, 255));
            out[4 * x + 1] = uint8_t(std::clamp((luma - k.gu * cb - k.gv * cr) >> 13, 0, 255));
            out[4 * x + 2] = uint8_t(std::clamp((luma + k.rv * cr) >> 13, 0, 255));
            out[4 * x + 3] = 255;
        }
    }
}

FrameScaler::Coefficients coefficientsOf(const FrameScaler::Colours& colours)
{
    // libswscale's table: red from V, blue from U, green from U and from V, in 1/65536,
    // for chroma of limited range (as libswscale, narrowed for the whole range).
    const int* table = sws_getCoefficients(colours.matrix);
    const double luma = colours.fullRange ? 1.0 : 255.0 / 219.0;
    const double chroma = (colours.fullRange ? 224.0 / 255.0 : 1.0) * 8192.0 / 65536.0;
    return {colours.fullRange ? 0 : 16,          int(std::lround(luma * 8192.0)),
            int(std::lround(table[0] * chroma)), int(std::lround(table[2] * chroma)),
            int(std::lround(table[3] * chroma)), int(std::lround(table[1] * chroma))};
}

// How many pixels apart two sizes may be and still be shown unscaled, the picture
// cropped or given a border of the pixels that differ: a rescale by so little costs a
// whole scaling pass and sharpens nothing.
constexpr int kNearlyEqualPixels = 4;

bool nearlyEqual(const QSize& a, const QSize& b)
{
    return std::abs(a.width() - b.width()) <= kNearlyEqualPixels
        && std::abs(a.height() - b.height()) <= kNearlyEqualPixels;
}

// Fills what lies around `inner` (the converted part) of a picture of `size` with the
// nearest converted pixels.
void fillBorder(unsigned char* pixels, int stride, const QSize& size, const QRect& inner)
{
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(pixels + qsizetype(y) * stride);
        std::fill(row, row + inner.left(), row[inner.left()]);
        std::fill(row + inner.right() + 1, row + size.width(), row[inner.right()]);
    }
    for (int y = 0; y < inner.top(); ++y)
        std::copy_n(pixels + qsizetype(inner.top()) * stride, size.width() * 4, pixels + qsizetype(y) * stride);
    for (int y = inner.bottom() + 1; y < size.height(); ++y)
        std::copy_n(pixels + qsizetype(inner.bottom()) * stride, size.width() * 4, pixels + qsizetype(y) * stride);
}

} // namespace

// Planes of one picture format, in memory of their own.
struct FrameScaler::Planes {
    std::array<uint8_t*, 4> data{};
    std::array<int, 4> strides{};
    uint16_t* mixed = nullptr; // a row of the doubling's vertical mix

    Planes(const PlaneShape& shape, int width, int rows, int mixedWidth)
    {
        for (int p = 0; p < shape.count && p < 4; ++p) {
            const size_t i = size_t(p);
            strides[i] = (shifted(width, shape.columnShift[i]) + 63) & ~63;
            data[i] = static_cast<uint8_t*>(
                av_malloc(size_t(strides[i]) * size_t(shifted(rows, shape.rowShift[i])) + TailBytes));
        }
        if (mixedWidth > 0)
            mixed = static_cast<uint16_t*>(av_malloc(sizeof(uint16_t) * size_t(mixedWidth) + TailBytes));
    }
    ~Planes()
    {
        for (uint8_t* plane : data)
            av_free(plane);
        av_free(mixed);
    }
    Planes(const Planes&) = delete;
    Planes& operator=(const Planes&) = delete;
};

FrameScaler::Crop FrameScaler::fillCrop(const QSize& videoSize, const QSize& areaSize)
{
    Crop crop;
    if (videoSize.isEmpty() || areaSize.isEmpty())
        return crop;
    const double area = double(areaSize.width()) / areaSize.height();
    const double video = double(videoSize.width()) / videoSize.height();
    // Even first margins keep the chroma of subsampled pictures aligned.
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

FrameScaler::FrameScaler(int format, const QSize& videoSize, const QSize& target, Colours colours, bool opaque)
    : m_format(format)
    , m_videoSize(videoSize)
    , m_target(target)
    , m_colours(colours)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(format));
    if (!desc || videoSize.isEmpty() || target.isEmpty() || !sws_isSupportedInput(AVPixelFormat(format)))
        return;
    m_crop = fillCrop(videoSize, target);
    m_inner = QRect(QPoint(0, 0), target);
    if (videoSize != target && nearlyEqual(videoSize, target)) {
        // Shown at its own size: an even part of it, centred, the rest of the target
        // a border of its nearest pixels.
        const QSize shown(std::min(videoSize.width(), target.width()) & ~1,
                          std::min(videoSize.height(), target.height()) & ~1);
        m_crop.left = ((videoSize.width() - shown.width()) / 2) & ~1;
        m_crop.right = videoSize.width() - shown.width() - m_crop.left;
        m_crop.top = ((videoSize.height() - shown.height()) / 2) & ~1;
        m_crop.bottom = videoSize.height() - shown.height() - m_crop.top;
        m_inner = QRect(QPoint((target.width() - shown.width()) / 2, (target.height() - shown.height()) / 2), shown);
    }
    const QSize cropped(videoSize.width() - m_crop.left - m_crop.right,
                        videoSize.height() - m_crop.top - m_crop.bottom);
    const PlaneShape shape = shapeOf(*desc);
    // Whether every plane of the cropped picture is `factor` times the target's plane
    // (a whole number of rows and columns each way).
    auto planesScaleBy = [&](double factor) {
        if (!bytePlanes(*desc) || target.width() % 2 || target.height() % 2)
            return false;
        for (int p = 0; p < shape.count; ++p) {
            const size_t i = size_t(p);
            const double columns = shifted(cropped.width(), shape.columnShift[i]);
            const double rows = shifted(cropped.height(), shape.rowShift[i]);
            if (columns != factor * shifted(target.width(), shape.columnShift[i])
                || rows != factor * shifted(target.height(), shape.rowShift[i]))
                return false;
        }
        return true;
    };
    // Whether every plane of the cropped picture enlarges to the target's plane on the
    // program's own bilinear road; without its vector code libswscale's is cheaper.
    auto planesEnlarge = [&] {
        if (!bytePlanes(*desc) || !PlaneEnlarger::processorHasVectorCode())
            return false;
        for (int p = 0; p < shape.count; ++p)
            if (!PlaneEnlarger::enlarges(planeSize(cropped, shape, size_t(p)), planeSize(target, shape, size_t(p))))
                return false;
        return true;
    };
    const AVPixelFormat pixels = opaque ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR0;
    AVPixelFormat convertFrom = AVPixelFormat(format);
    if (cropped == m_inner.size()) {
        m_path = Path::unscaled;
        // 10-bit 4:2:0 takes libswscale's general road, several passes over the picture:
        // narrowed to 8 bits a band at a time, it takes the fast converter of 8-bit 4:2:0.
        if (format == AV_PIX_FMT_YUV420P10LE) {
            m_narrow = true;
            convertFrom = AV_PIX_FMT_YUV420P;
            m_middle
                = std::make_unique<Planes>(shapeOf(*av_pix_fmt_desc_get(convertFrom)), cropped.width(), kBandRows, 0);
        }
    } else if (planesScaleBy(2.0)) {
        m_path = Path::halved;
        m_middle = std::make_unique<Planes>(shape, target.width(), kBandRows, 0);
    } else if (planesScaleBy(0.5)) {
        m_path = Path::doubled;
        m_middle = std::make_unique<Planes>(shape, target.width(), kBandRows, cropped.width());
    } else if (planesEnlarge()) {
        m_path = Path::enlarged;
        m_middle = std::make_unique<Planes>(shape, target.width(), kBandRows, 0);
        for (int p = 0; p < shape.count; ++p)
            m_enlargers.emplace_back(planeSize(cropped, shape, size_t(p)), planeSize(target, shape, size_t(p)));
    } else {
        m_path = Path::scaled;
        // Planar 8-bit YUV keeps its layout between the steps; others become 4:2:0,
        // which the unscaled converter turns into pixels fastest. RGB pictures are
        // scaled straight into the pixels.
        if (!(desc->flags & AV_PIX_FMT_FLAG_RGB)
            && (desc->flags & AV_PIX_FMT_FLAG_PLANAR || desc->nb_components >= 3)) {
            const AVPixelFormat middle = bytePlanes(*desc) ? AVPixelFormat(format) : AV_PIX_FMT_YUV420P;
            const bool enlarging = target.width() > cropped.width() && target.height() > cropped.height();
            m_resize = sws_getContext(cropped.width(), cropped.height(), AVPixelFormat(format), target.width(),
                                      target.height(), middle, enlarging ? SWS_FAST_BILINEAR : SWS_BILINEAR, nullptr,
                                      nullptr, nullptr);
            if (!m_resize)
                return;
            m_middle
                = std::make_unique<Planes>(shapeOf(*av_pix_fmt_desc_get(middle)), target.width(), target.height(), 0);
            convertFrom = middle;
        }
    }
    const bool oneStep = m_path == Path::scaled && !m_resize;
    const QSize from = oneStep ? cropped : m_inner.size();
    m_convert = sws_getContext(from.width(), from.height(), convertFrom, m_inner.width(), m_inner.height(), pixels,
                               oneStep ? SWS_BILINEAR : SWS_POINT, nullptr, nullptr, nullptr);
    if (!oneStep && convertFrom == AV_PIX_FMT_YUV444P) {
        m_own444 = true;
        m_coefficients = coefficientsOf(colours);
    }
    if (m_convert)
        sws_setColorspaceDetails(m_convert, sws_getCoefficients(colours.matrix), colours.fullRange ? 1 : 0,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
}

void FrameScaler::convertSlice(const uint8_t* const planes[4], const int strides[4], int first, int rows,
                               unsigned char* pixels, int stride)
{
    if (m_own444) {
        convertRows444(planes, strides, m_inner.width(), rows, m_coefficients, pixels + qsizetype(first) * stride,
                       stride);
        return;
    }
    uint8_t* destination[4]{pixels, nullptr, nullptr, nullptr};
    const int destinationStrides[4]{stride, 0, 0, 0};
    sws_scale(m_convert, planes, strides, first, rows, destination, destinationStrides);
}

FrameScaler::~FrameScaler()
{
    sws_freeContext(m_resize);
    sws_freeContext(m_convert);
}

void FrameScaler::scale(const uint8_t* const planes[4], const int strides[4], unsigned char* pixels, int stride)
{
    if (!m_convert)
        return;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(m_format));
    const PlaneShape shape = shapeOf(*desc);
    // Each plane from the crop's corner: the first component it holds tells how far
    // that is in its own rows and bytes.
    std::array<const uint8_t*, 4> corner{};
    for (int p = 0; p < shape.count && p < 4; ++p) {
        const size_t i = size_t(p);
        const AVComponentDescriptor& component = desc->comp[shape.firstComponent[i]];
        corner[i] = planes[p] + qsizetype(m_crop.top >> shape.rowShift[i]) * strides[p]
            + qsizetype(m_crop.left >> shape.columnShift[i]) * component.step;
    }
    const int croppedHeight = m_videoSize.height() - m_crop.top - m_crop.bottom;
    const bool bordered = m_inner.size() != m_target;
    uint8_t* destination[4]{pixels + qsizetype(m_inner.top()) * stride + m_inner.left() * 4, nullptr, nullptr, nullptr};
    const int destinationStrides[4]{stride, 0, 0, 0};

    switch (m_path) {
    case Path::unscaled:
        if (m_narrow)
            break;
        convertSlice(corner.data(), strides, 0, croppedHeight, destination[0], stride);
        // The conversion's vector code may write past a row's end, into the border: filled afterwards.
        if (bordered)
            fillBorder(pixels, stride, m_target, m_inner);
        return;
    case Path::scaled:
        if (!m_resize) {
            sws_scale(m_convert, corner.data(), strides, 0, croppedHeight, destination, destinationStrides);
            return;
        }
        sws_scale(m_resize, corner.data(), strides, 0, croppedHeight, m_middle->data.data(), m_middle->strides.data());
        convertSlice(m_middle->data.data(), m_middle->strides.data(), 0, m_target.height(), destination[0], stride);
        return;
    case Path::halved:
    case Path::doubled:
    case Path::enlarged:
        break;
    }
    // A band of the target's rows at a time: the planes halved, doubled or enlarged
    // into the band, then the band converted.
    const int croppedWidth = m_videoSize.width() - m_crop.left - m_crop.right;
    for (int first = 0; first < m_inner.height(); first += kBandRows) {
        const int rows = std::min(kBandRows, m_inner.height() - first);
        for (int p = 0; p < shape.count; ++p) {
            const size_t i = size_t(p);
            const int planeFirst = first >> shape.rowShift[i];
            const int planeRows = shifted(first + rows, shape.rowShift[i]) - planeFirst;
            if (m_narrow)
                narrowRows(corner[i], strides[p], m_middle->data[i], m_middle->strides[i],
                           shifted(croppedWidth, shape.columnShift[i]), planeFirst, planeRows);
            else if (m_path == Path::halved)
                halveRows(corner[i], strides[p], m_middle->data[i], m_middle->strides[i],
                          shifted(m_target.width(), shape.columnShift[i]), planeFirst, planeRows);
            else if (m_path == Path::enlarged)
                m_enlargers[i].enlargeRows(corner[i], strides[p], m_middle->data[i], m_middle->strides[i], planeFirst,
                                           planeRows);
            else
                doubleRows(corner[i], strides[p], shifted(croppedWidth, shape.columnShift[i]),
                           shifted(croppedHeight, shape.rowShift[i]), m_middle->data[i], m_middle->strides[i],
                           planeFirst, planeRows, m_middle->mixed);
        }
        const uint8_t* const band[4]{m_middle->data[0], m_middle->data[1], m_middle->data[2], m_middle->data[3]};
        convertSlice(band, m_middle->strides.data(), first, rows, destination[0], stride);
    }
    if (bordered)
        fillBorder(pixels, stride, m_target, m_inner);
}

} // namespace muralis
