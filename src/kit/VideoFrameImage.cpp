#include "kit/VideoFrameImage.h"

#include <QTransform>
#include <QVideoFrameFormat>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace muralis::VideoFrameImage {
namespace {

using Format = QVideoFrameFormat::PixelFormat;

// YUV to RGB by tables: each sample's share of each colour, in 16.16 fixed point.
struct Matrix {
    std::array<int, 256> y, crR, cbG, crG, cbB;
};

Matrix matrixFor(const QVideoFrameFormat& format)
{
    // Kr and Kb of each standard; chroma factors follow from them.
    double kr = 0.299, kb = 0.114; // BT.601, also for an unknown colour space
    switch (format.colorSpace()) {
    case QVideoFrameFormat::ColorSpace_BT709:
    case QVideoFrameFormat::ColorSpace_AdobeRgb:
        kr = 0.2126;
        kb = 0.0722;
        break;
    case QVideoFrameFormat::ColorSpace_BT2020:
        kr = 0.2627;
        kb = 0.0593;
        break;
    default:
        break;
    }
    const double kg = 1.0 - kr - kb;
    const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
    const double ys = full ? 1.0 : 255.0 / 219.0;
    const double cs = full ? 1.0 : 255.0 / 224.0;
    const int yOffset = full ? 0 : 16;
    auto fixed = [](double v) { return int(std::lround(v * 65536.0)); };
    Matrix m;
    for (int i = 0; i < 256; ++i) {
        const double c = (i - 128) * cs;
        m.y[i] = fixed((i - yOffset) * ys) + 32768; // rounds the sum
        m.crR[i] = fixed(2.0 * (1.0 - kr) * c);
        m.cbG[i] = fixed(-2.0 * (1.0 - kb) * kb / kg * c);
        m.crG[i] = fixed(-2.0 * (1.0 - kr) * kr / kg * c);
        m.cbB[i] = fixed(2.0 * (1.0 - kb) * c);
    }
    return m;
}

inline uint channel(int fixedValue)
{
    return uint(std::clamp(fixedValue >> 16, 0, 255));
}

// Where a pixel's samples lie: the plane and step of Y, Cb and Cr, and how many
// rows and columns share one chroma sample.
struct Layout {
    int yPlane, cbPlane, crPlane;
    int yStep, cStep;             // bytes between neighbouring samples in a row
    int yFirst, cbFirst, crFirst; // byte of a pixel pair's first sample
    int chromaRows;               // 2 for 4:2:0, 1 for 4:2:2
};

std::optional<Layout> layoutOf(Format format)
{
    switch (format) {
    case QVideoFrameFormat::Format_YUV420P:
        return Layout{0, 1, 2, 1, 1, 0, 0, 0, 2};
    case QVideoFrameFormat::Format_YV12:
        return Layout{0, 2, 1, 1, 1, 0, 0, 0, 2};
    case QVideoFrameFormat::Format_NV12:
        return Layout{0, 1, 1, 1, 2, 0, 0, 1, 2};
    case QVideoFrameFormat::Format_NV21:
        return Layout{0, 1, 1, 1, 2, 0, 1, 0, 2};
    case QVideoFrameFormat::Format_UYVY:
        return Layout{0, 0, 0, 2, 4, 1, 0, 2, 1};
    case QVideoFrameFormat::Format_YUYV:
        return Layout{0, 0, 0, 2, 4, 0, 1, 3, 1};
    default:
        return std::nullopt;
    }
}

QImage convertYuv(const QVideoFrame& frame, const Layout& layout)
{
    const int width = frame.width();
    const int height = frame.height();
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const Matrix m = matrixFor(frame.surfaceFormat());
    const bool packed = layout.yPlane == layout.cbPlane; // one row holds everything
    for (int row = 0; row < height; ++row) {
        const uchar* yRow = frame.bits(layout.yPlane) + qsizetype(row) * frame.bytesPerLine(layout.yPlane);
        const int chromaRow = row / layout.chromaRows;
        const uchar* cbRow
            = packed ? yRow : frame.bits(layout.cbPlane) + qsizetype(chromaRow) * frame.bytesPerLine(layout.cbPlane);
        const uchar* crRow
            = packed ? yRow : frame.bits(layout.crPlane) + qsizetype(chromaRow) * frame.bytesPerLine(layout.crPlane);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(row));
        // Two pixels share one chroma sample.
        for (int x = 0; x < width; x += 2) {
            const int pair = x / 2;
            const int cb = cbRow[layout.cbFirst + pair * layout.cStep];
            const int cr = crRow[layout.crFirst + pair * layout.cStep];
            const int r = m.crR[cr];
            const int g = m.cbG[cb] + m.crG[cr];
            const int b = m.cbB[cb];
            for (int i = x; i < std::min(x + 2, width); ++i) {
                const int luma = m.y[yRow[layout.yFirst + i * layout.yStep]];
                out[i] = 0xff000000u | channel(luma + r) << 16 | channel(luma + g) << 8 | channel(luma + b);
            }
        }
    }
    return image;
}

} // namespace

bool converts(Format format)
{
    return layoutOf(format).has_value()
        || QVideoFrameFormat::imageFormatFromPixelFormat(format) != QImage::Format_Invalid;
}

QImage convert(const QVideoFrame& source)
{
    if (!source.isValid() || source.size().isEmpty() || !converts(source.pixelFormat()))
        return {};
    QVideoFrame frame = source; // mapping is shared with the other copies, never writes
    if (!frame.map(QVideoFrame::ReadOnly))
        return {};
    QImage image;
    if (const std::optional<Layout> layout = layoutOf(frame.pixelFormat())) {
        image = convertYuv(frame, *layout);
    } else {
        const QImage::Format rgbFormat = QVideoFrameFormat::imageFormatFromPixelFormat(frame.pixelFormat());
        // A copy: the frame's memory goes back to the decoder once unmapped.
        image = QImage(frame.bits(0), frame.width(), frame.height(), frame.bytesPerLine(0), rgbFormat).copy();
    }
    frame.unmap();
    // Turned as the frame says it is to be shown.
    const bool flipX = frame.mirrored() || frame.surfaceFormat().isMirrored();
    const bool flipY = frame.surfaceFormat().scanLineDirection() == QVideoFrameFormat::BottomToTop;
    if (flipX || flipY)
        image = image.mirrored(flipX, flipY);
    if (frame.rotationAngle() != QVideoFrame::Rotation0)
        image = image.transformed(QTransform().rotate(qreal(frame.rotationAngle())));
    return image;
}

} // namespace muralis::VideoFrameImage
