#include "support/TestMain.h"

#include "base/FrameScaler.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tst_framescaler444 {

using namespace muralis;

namespace {

constexpr int kPadding = 13;     // bytes between a row's end and the next row, in source and target
constexpr uint8_t kGuard = 0xa5; // what the target's padding holds, and must still hold

// The colours of a matrix: the red and blue weights of its luma.
struct Matrix {
    int swsMatrix;
    double kr, kb;
};

// Samples spread over the whole range, every component independent of the others:
// the extremes of each, whose colours lie far outside what the display shows, included.
uint8_t sample(int component, int x, int y)
{
    const uint32_t mixed = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u) ^ (uint32_t(component) * 83492791u);
    return uint8_t((mixed * 2654435761u) >> 24);
}

// The pixel's blue, green and red in double precision from the matrix's definition.
std::array<int, 3> reference(const Matrix& m, bool fullRange, int y, int u, int v)
{
    const double luma = fullRange ? y / 255.0 : (y - 16) / 219.0;
    const double cb = (u - 128) / (fullRange ? 255.0 : 224.0), cr = (v - 128) / (fullRange ? 255.0 : 224.0);
    const double kg = 1 - m.kr - m.kb;
    const double red = luma + 2 * (1 - m.kr) * cr;
    const double blue = luma + 2 * (1 - m.kb) * cb;
    const double green = luma - 2 * m.kb * (1 - m.kb) / kg * cb - 2 * m.kr * (1 - m.kr) / kg * cr;
    auto level = [](double value) { return int(std::lround(std::clamp(value * 255.0, 0.0, 255.0))); };
    return {level(blue), level(green), level(red)};
}

} // namespace

// 8-bit 4:4:4 pictures, which the frame scaler converts with its own code (vector code
// sixteen pixels a step where the processor has AVX2, the plain code for the columns
// left over), against the matrices' definitions.
class TestFrameScaler444 : public QObject {
    Q_OBJECT

private slots:
    // Every pixel within a level or two of its colour in double precision, the
    // components in their places and out-of-range colours clipped, not wrapped round;
    // nothing read past the last row of a plane (each ends where its memory does, which
    // the sanitizer build checks) nor written into the padding after a row's pixels.
    void matchesTheMatrix_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("swsMatrix");
        QTest::addColumn<double>("kr");
        QTest::addColumn<double>("kb");
        QTest::addColumn<bool>("fullRange");
        struct Named {
            const char* name;
            Matrix matrix;
        };
        const Named matrices[]{{"BT.709", {SWS_CS_ITU709, 0.2126, 0.0722}},
                               {"BT.601", {SWS_CS_ITU601, 0.299, 0.114}},
                               {"BT.2020", {SWS_CS_BT2020, 0.2627, 0.0593}}};
        const std::pair<const char*, QSize> sizes[]{
            {"a width no multiple of a step", {203, 61}}, {"one step wide", {16, 4}}, {"narrower than a step", {7, 5}}};
        for (const Named& m : matrices)
            for (bool full : {false, true})
                for (const auto& [name, size] : sizes)
                    QTest::addRow("%s, %s, %s", m.name, full ? "whole range" : "limited range", name)
                        << size << m.matrix.swsMatrix << m.matrix.kr << m.matrix.kb << full;
    }
    void matchesTheMatrix()
    {
        QFETCH(QSize, size);
        QFETCH(int, swsMatrix);
        QFETCH(double, kr);
        QFETCH(double, kb);
        QFETCH(bool, fullRange);
        const int sourceStride = size.width() + kPadding;
        std::array<std::vector<uint8_t>, 3> planes;
        for (int c = 0; c < 3; ++c) {
            planes[size_t(c)].assign(size_t(sourceStride) * size_t(size.height() - 1) + size_t(size.width()), 0);
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    planes[size_t(c)][size_t(y * sourceStride + x)] = sample(c, x, y);
        }
        const int stride = size.width() * 4 + kPadding;
        std::vector<uint8_t> pixels(size_t(stride) * size_t(size.height()) + FrameScaler::TailBytes, kGuard);

        FrameScaler scaler(AV_PIX_FMT_YUV444P, size, size, {swsMatrix, fullRange});
        QVERIFY(scaler.isValid());
        QCOMPARE(scaler.path(), FrameScaler::Path::unscaled);
        const uint8_t* const sources[4]{planes[0].data(), planes[1].data(), planes[2].data(), nullptr};
        const int strides[4]{sourceStride, sourceStride, sourceStride, 0};
        scaler.scale(sources, strides, pixels.data(), stride);

        const Matrix matrix{swsMatrix, kr, kb};
        int worst = 0;
        double total = 0;
        QString worstAt;
        for (int y = 0; y < size.height(); ++y) {
            const uint8_t* row = pixels.data() + qsizetype(y) * stride;
            for (int x = 0; x < size.width(); ++x) {
                const std::array<int, 3> expected
                    = reference(matrix, fullRange, sample(0, x, y), sample(1, x, y), sample(2, x, y));
                for (int c = 0; c < 3; ++c) {
                    const int difference = std::abs(row[4 * x + c] - expected[size_t(c)]);
                    total += difference;
                    if (difference > worst) {
                        worst = difference;
                        worstAt = QStringLiteral("%1,%2 component %3: %4, not %5")
                                      .arg(x)
                                      .arg(y)
                                      .arg(c)
                                      .arg(row[4 * x + c])
                                      .arg(expected[size_t(c)]);
                    }
                }
            }
            if (y + 1 < size.height())
                QVERIFY2(std::all_of(row + 4 * size.width(), row + stride, [](uint8_t b) { return b == kGuard; }),
                         qPrintable(QStringLiteral("written past the end of row %1").arg(y)));
        }
        const double mean = total / (3.0 * size.width() * size.height());
        QVERIFY2(worst <= 2 && mean < 0.5,
                 qPrintable(QStringLiteral("worst %1 at %2, mean %3").arg(worst).arg(worstAt).arg(mean)));
    }
};

MURALIS_TEST_MAIN(TestFrameScaler444)

} // namespace tst_framescaler444

#include "tst_framescaler444.moc"
