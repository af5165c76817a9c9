#include "support/TestMain.h"

#include "base/FrameScaler.h"
#include "base/PlaneEnlarger.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <vector>

namespace tst_planeenlarger {

using namespace muralis;

namespace {

constexpr int kPadding = 13;     // bytes between a row's end and the next row, in source and target
constexpr uint8_t kGuard = 0xa5; // what the target's padding holds, and must still hold

// A plane with padded rows whose last row ends where its memory does, so that a read
// past it is one past the allocation (which the sanitizer build reports).
struct Plane {
    Plane(const QSize& planeSize, int padding) : size(planeSize), stride(planeSize.width() + padding)
    {
        bytes.assign(size_t(stride) * size_t(size.height() - 1) + size_t(size.width()), kGuard);
    }
    uint8_t& at(int x, int y) { return bytes[size_t(y) * size_t(stride) + size_t(x)]; }
    uint8_t at(int x, int y) const { return bytes[size_t(y) * size_t(stride) + size_t(x)]; }
    QSize size;
    int stride;
    std::vector<uint8_t> bytes;
};

Plane pattern(const QString& name, const QSize& size, bool inverted = false)
{
    Plane plane(size, kPadding);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            int value = 0;
            if (name == QLatin1String("gradient"))
                value = (x * 191 / std::max(1, size.width() - 1) + y * 64 / std::max(1, size.height() - 1));
            else // squares of 3 × 3 samples, black and white: the steepest steps a plane has
                value = (x / 3 + y / 3) % 2 ? 255 : 0;
            plane.at(x, y) = uint8_t(inverted ? 255 - value : value);
        }
    return plane;
}

// Bilinear with centred pixels in double precision, clamped at the edges.
double reference(const Plane& source, const QSize& to, int x, int y)
{
    auto along = [](int at, int from, int size, int& first, int& second) {
        const double position = std::clamp((at + 0.5) * from / size - 0.5, 0.0, double(from - 1));
        first = int(std::floor(position));
        second = std::min(first + 1, from - 1);
        return position - first;
    };
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    const double fx = along(x, source.size.width(), to.width(), x0, x1);
    const double fy = along(y, source.size.height(), to.height(), y0, y1);
    const double top = source.at(x0, y0) * (1 - fx) + source.at(x1, y0) * fx;
    const double bottom = source.at(x0, y1) * (1 - fx) + source.at(x1, y1) * fx;
    return top * (1 - fy) + bottom * fy;
}

// The whole plane enlarged in bands of 16 rows, as the frame scaler asks for them.
Plane enlarged(PlaneEnlarger& enlarger, const Plane& source)
{
    Plane target(enlarger.to(), kPadding);
    constexpr int kBand = 16;
    for (int first = 0; first < target.size.height(); first += kBand)
        enlarger.enlargeRows(source.bytes.data(), source.stride, &target.at(0, first), target.stride, first,
                             std::min(kBand, target.size.height() - first));
    return target;
}

} // namespace

class TestPlaneEnlarger : public QObject {
    Q_OBJECT

private slots:
    // The frame scaler enlarges 8-bit planar pictures itself; it leaves shrinking,
    // ratios too near one for a block, other layouts and processors without the vector
    // code to libswscale.
    void picksTheEnlargingRoad_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QSize>("video");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<FrameScaler::Path>("path");
        using Path = FrameScaler::Path;
        const int i420 = AV_PIX_FMT_YUV420P;
        QTest::newRow("1080p on 1440p") << i420 << QSize(1920, 1080) << QSize(2560, 1440) << Path::enlarged;
        QTest::newRow("720p on 1080p") << i420 << QSize(1280, 720) << QSize(1920, 1080) << Path::enlarged;
        QTest::newRow("720p on 2160p, three times") << i420 << QSize(1280, 720) << QSize(3840, 2160) << Path::enlarged;
        QTest::newRow("1080p on 16:10, cropped to the sides")
            << i420 << QSize(1920, 1080) << QSize(2560, 1600) << Path::enlarged;
        QTest::newRow("an odd-sized screen") << i420 << QSize(1280, 720) << QSize(1921, 1081) << Path::enlarged;
        QTest::newRow("4:4:4") << int(AV_PIX_FMT_YUV444P) << QSize(1920, 1080) << QSize(2560, 1440) << Path::enlarged;
        QTest::newRow("twice the size is doubled") << i420 << QSize(1920, 1080) << QSize(3840, 2160) << Path::doubled;
        QTest::newRow("a ratio too near one for a block")
            << i420 << QSize(1920, 1080) << QSize(2000, 1125) << Path::scaled;
        QTest::newRow("shrinking") << i420 << QSize(3840, 2160) << QSize(2560, 1440) << Path::scaled;
        QTest::newRow("NV12") << int(AV_PIX_FMT_NV12) << QSize(1920, 1080) << QSize(2560, 1440) << Path::scaled;
    }
    void picksTheEnlargingRoad()
    {
        QFETCH(int, format);
        QFETCH(QSize, video);
        QFETCH(QSize, screen);
        QFETCH(FrameScaler::Path, path);
        const FrameScaler scaler(format, video, screen, {SWS_CS_ITU709, false});
        QVERIFY(scaler.isValid());
        if (path == FrameScaler::Path::enlarged && !PlaneEnlarger::processorHasVectorCode())
            path = FrameScaler::Path::scaled;
        QCOMPARE(scaler.path(), path);
    }

    void enlargesOnlyWhereABlockFits_data()
    {
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::addColumn<bool>("enlarges");
        QTest::newRow("a third larger") << QSize(480, 270) << QSize(640, 360) << true;
        QTest::newRow("at the block's limit, 15 / 14") << QSize(1400, 20) << QSize(1500, 20) << true;
        QTest::newRow("just below it") << QSize(1500, 20) << QSize(1600, 20) << false;
        QTest::newRow("the same width, taller") << QSize(640, 360) << QSize(640, 400) << true;
        QTest::newRow("wider, shorter") << QSize(640, 360) << QSize(800, 300) << false;
        QTest::newRow("an empty plane") << QSize(0, 0) << QSize(640, 360) << false;
    }
    void enlargesOnlyWhereABlockFits()
    {
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        QFETCH(bool, enlarges);
        QCOMPARE(PlaneEnlarger::enlarges(from, to), enlarges);
    }

    // Within two levels of bilinear in double precision on smooth and steep fixtures,
    // the vector and the plain code sample for sample the same, reading nothing past
    // the source plane and writing nothing into the target's padding. Each enlarger
    // first takes another picture, whose rows must not linger into the next.
    void matchesBilinear_data()
    {
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::addColumn<QString>("fixture");
        struct Sizes {
            const char* name;
            QSize from, to;
        };
        const Sizes sizes[]{
            {"4:3, as 1080p on 1440p", {480, 270}, {640, 360}},
            {"3:2, as 720p on 1080p", {320, 180}, {480, 270}},
            {"odd sizes, widths no multiple of a block", {37, 23}, {61, 41}},
            {"another ratio on each axis", {100, 50}, {150, 90}},
            {"the same width", {64, 40}, {64, 70}},
            {"three times", {40, 30}, {120, 90}},
            {"at the block's limit", {140, 20}, {150, 22}},
            {"narrower than a block", {9, 7}, {14, 12}},
        };
        for (const Sizes& s : sizes)
            for (const char* name : {"gradient", "checkerboard"})
                QTest::addRow("%s, %s", s.name, name) << s.from << s.to << QString::fromLatin1(name);
    }
    void matchesBilinear()
    {
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        QFETCH(QString, fixture);
        QVERIFY(PlaneEnlarger::enlarges(from, to));
        const Plane source = pattern(fixture, from);
        const Plane other = pattern(fixture, from, true);

        PlaneEnlarger best(from, to);
        PlaneEnlarger plain(from, to, PlaneEnlarger::Code::plain);
        QVERIFY(!plain.vectorCode());
#if defined(__x86_64__) || defined(__i386__)
        QCOMPARE(PlaneEnlarger::processorHasVectorCode(), bool(__builtin_cpu_supports("ssse3")));
#endif
        QCOMPARE(best.vectorCode(), PlaneEnlarger::processorHasVectorCode() && from.width() >= 16);
        enlarged(best, other);
        enlarged(plain, other);
        const Plane vectorOut = enlarged(best, source);
        const Plane plainOut = enlarged(plain, source);

        QVERIFY(vectorOut.bytes == plainOut.bytes);
        double worst = 0;
        QPoint worstAt;
        for (int y = 0; y < to.height(); ++y) {
            for (int x = 0; x < to.width(); ++x) {
                const double difference = std::abs(plainOut.at(x, y) - reference(source, to, x, y));
                if (difference > worst) {
                    worst = difference;
                    worstAt = {x, y};
                }
            }
            if (y + 1 < to.height())
                for (int x = to.width(); x < to.width() + kPadding; ++x)
                    QCOMPARE(plainOut.at(x, y), kGuard);
        }
        QVERIFY2(worst <= 2.0,
                 qPrintable(QStringLiteral("%1 levels off at %2,%3").arg(worst).arg(worstAt.x()).arg(worstAt.y())));
    }
};

MURALIS_TEST_MAIN(TestPlaneEnlarger)

} // namespace tst_planeenlarger

#include "tst_planeenlarger.moc"
