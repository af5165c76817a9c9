/*
 * Tests the video wallpaper engine in two layers: frame conversion from decoded YUV frames into
 * the display's 32-bit pixels, and the GStreamer pipeline that loads, loops, pauses and shares
 * clips. For the conversion tests, TestFrame fills a mapped GStreamer frame from a sample
 * function, and converted() runs a FrameConverter over it into a QImage that is compared with
 * expected colours or a reference picture. For the pipeline tests, WallpaperPipeline and the
 * backend are built on the shared PipelineTestClock's scheduler and given ffmpeg-made clips in a
 * temporary directory. Tests attach clients and fake surfaces, then wait with timeouts for states,
 * passes and shown frames. initTestCase must run first, since it calls gst_init and makes the
 * clips.
 */
#include "base/PlaneEnlarger.h"
#include "engine/FrameConverter.h"
#include "engine/GStreamerVideoWallpaperBackend.h"
#include "engine/GStreamerWallpaperPlayer.h"
#include "engine/PipelineTestClock.h"
#include "engine/PipelineTools.h"
#include "engine/WallpaperPipeline.h"
#include "platform/fake/FakeFrameSurface.h"
#include "support/FfmpegClip.h"
#include "support/GstElements.h"
#include "support/TestMain.h"

#include <gst/video/video.h>

#include <QDir>
#include <QSignalSpy>

#include <cmath>
#include <functional>

namespace tst_wallpaperpipeline {

using namespace muralis;
using test::findElement;

namespace {

// Colours as BT.709 limited-range Y, U and V, and as the display shows them.
struct YuvColour {
    // Each of y, u and v is a full 8-bit level for its plane; rgb is what the converted picture
    // should show, within the tolerance near() allows.
    quint8 y, u, v;
    QColor rgb;
};
// Red and blue serve as the main colour of a frame; green fills the side bands that a correct crop
// must cut away.
const YuvColour kRed{63, 102, 240, QColor(255, 0, 0)};
const YuvColour kGreen{173, 42, 26, QColor(0, 255, 0)};
const YuvColour kBlue{32, 240, 118, QColor(0, 0, 255)};

// A decoded frame of `format` and `size` whose samples (component 0, 1, 2 for Y, U
// and V) `sample` gives for each point of the picture.
struct TestFrame {
    using Sample = std::function<quint8(int component, double x, double y)>;

    // Sets up info for the format and size, allocates a buffer of info.size and keeps it mapped
    // read and write for the object's whole life, so that `frame` can be handed straight to a
    // converter. Each of the three components is walked at its own width and height (half of each
    // for 4:2:0 chroma), and `sample` is asked for the value at the centre of each stored sample,
    // in the picture's full-size coordinates.
    TestFrame(GstVideoFormat format, QSize size, const Sample& sample)
    {
        gst_video_info_set_format(&info, format, guint(size.width()), guint(size.height()));
        // Set after gst_video_info_set_format, which fills in its own default colorimetry; a test
        // that needs another matrix or range changes info later, which changes how the samples are
        // read but not the samples themselves.
        info.colorimetry.matrix = GST_VIDEO_COLOR_MATRIX_BT709;
        info.colorimetry.range = GST_VIDEO_COLOR_RANGE_16_235;
        buffer = gst_buffer_new_allocate(nullptr, info.size, nullptr);
        // The mapping ties the frame to the buffer until the destructor unmaps it; every write
        // below goes through this mapping.
        gst_video_frame_map(&frame, &info, buffer, GstMapFlags(GST_MAP_READ | GST_MAP_WRITE));
        for (int c = 0; c < 3; ++c) {
            const int width = GST_VIDEO_FRAME_COMP_WIDTH(&frame, c);
            const int height = GST_VIDEO_FRAME_COMP_HEIGHT(&frame, c);
            // The component's first sample within its plane; for NV12 the U and V components share
            // one plane and start one byte apart.
            auto* data = static_cast<quint8*>(GST_VIDEO_FRAME_COMP_DATA(&frame, c));
            // Samples of more than 8 bits hold the same level, scaled up.
            const int extraBits = GST_VIDEO_FRAME_COMP_DEPTH(&frame, c) - 8;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // Row stride and pixel stride place each sample, so interleaved and packed
                    // layouts (NV12 chroma with a pixel stride of 2, YUY2 with 4) land where
                    // GStreamer expects them, with the same loop as planar I420.
                    quint8* at = data + y * GST_VIDEO_FRAME_COMP_STRIDE(&frame, c)
                        + x * GST_VIDEO_FRAME_COMP_PSTRIDE(&frame, c);
                    const quint8 value
                        = sample(c, (x + 0.5) * size.width() / width, (y + 0.5) * size.height() / height);
                    // For a 10-bit component extraBits is 2, so an 8-bit level of 200 is stored as
                    // 800, the same level on the deeper scale; the 16-bit store uses the host's
                    // byte order.
                    if (extraBits > 0)
                        *reinterpret_cast<quint16*>(at) = quint16(value << extraBits);
                    else
                        *at = value;
                }
        }
    }
    // In one colour, with a band of `margin` columns on each side in another.
    TestFrame(GstVideoFormat format, QSize size, const YuvColour& inside, const YuvColour& sides, int margin)
        : TestFrame(format, size, [&](int c, double x, double) {
            // The band test uses picture coordinates, so chroma samples follow the same columns.
            // Example: 160 wide with a margin of 20, points with x < 20 or x ≥ 140 take `sides`;
            // I420 chroma sample 9, centred at x = 19, is still green.
            const YuvColour& colour = x < margin || x >= size.width() - margin ? sides : inside;
            return c == 0 ? colour.y : c == 1 ? colour.u : colour.v;
        })
    {}
    // Unmaps before dropping the buffer reference, since the mapping holds onto the buffer's
    // memory.
    ~TestFrame()
    {
        gst_video_frame_unmap(&frame);
        gst_buffer_unref(buffer);
    }
    // Layout of the frame: plane offsets, strides and the colorimetry the converter reads.
    GstVideoInfo info;
    // Owned by this object and released in the destructor.
    GstBuffer* buffer = nullptr;
    // The live mapping that the conversion tests hand to FrameConverter::convert.
    GstVideoFrame frame;
};

// A frame converted into a picture of `size`.
QImage converted(const TestFrame& frame, const FrameConverter& converter, QSize size)
{
    // 0xffRRGGBB: blue first in memory, with the room the conversion may write into after the last row.
    auto* memory = new uchar[size_t(size.width()) * size.height() * 4 + FramePictures::TailBytes]();
    // The QImage wraps the zeroed memory and frees it through the cleanup function once no copy of
    // the picture uses it; FramePictures::TailBytes more than the rows need are allocated because
    // the conversion may write past the last row.
    QImage picture(
        memory, size.width(), size.height(), QImage::Format_RGB32,
        [](void* data) { delete[] static_cast<uchar*>(data); }, memory);
    // The converter writes with the row length QImage reports, which for RGB32 is the width times
    // 4.
    converter.convert(frame.frame, picture.bits(), int(picture.bytesPerLine()));
    // The fourth byte is the display's, unused.
    return picture.convertToFormat(QImage::Format_RGB32);
}

// Each of red, green and blue may be 12 levels off, room for rounding in colour conversion and
// scaling; alpha is not compared.
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12
        && std::abs(a.blue() - b.blue()) <= 12;
}

} // namespace

// The GStreamer pipeline of the video wallpaper without windows: loading, its
// failures, looping, pausing, sound, and one decoder per file (the loop against the
// real clock and files cut short have tests of their own, which run beside this one).
class TestWallpaperPipeline : public QObject {
    Q_OBJECT

private slots:
    // gst_init comes before any other GStreamer call in this test. Three 0.4 s clips are made in
    // the temporary directory: a test pattern, a 160×120 picture at 25 frames a second with a 440
    // Hz tone (-shortest ends it at the shorter stream), and the tone alone. If ffmpeg cannot make
    // any one of them, the whole test is skipped.
    void initTestCase()
    {
        gst_init(nullptr, nullptr);
        QVERIFY(m_dir.isValid());
        m_clip = m_dir.filePath(QStringLiteral("clip.mp4"));
        m_withSound = m_dir.filePath(QStringLiteral("sound.mp4"));
        m_soundOnly = m_dir.filePath(QStringLiteral("sound-only.m4a"));
        if (!test::makeTestPatternClip(m_clip, 0.4)
            || !test::makeClip(m_withSound,
                               {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("testsrc=size=160x120:rate=25:duration=0.4"), QStringLiteral("-f"),
                                QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("sine=frequency=440:duration=0.4"), QStringLiteral("-c:v"),
                                QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                                QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest")})
            || !test::makeClip(m_soundOnly,
                               {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("sine=frequency=440:duration=0.4"), QStringLiteral("-c:a"),
                                QStringLiteral("aac")}))
            QSKIP("ffmpeg could not make the test clips");
    }

    // Each expected Crop lists the source pixels cut from the left, right, top and bottom, so that
    // the rest fills the area at the area's proportions.
    void cropsToFillTheArea_data()
    {
        QTest::addColumn<QSize>("video");
        QTest::addColumn<QSize>("area");
        QTest::addColumn<FrameScaler::Crop>("expected");
        using Crop = FrameScaler::Crop;
        QTest::newRow("same proportions") << QSize(1920, 1080) << QSize(1280, 720) << Crop{};
        // 640×480 scaled by 3 to fill 1920 columns is 1440 rows, 360 too many, which is 120 source
        // rows: 60 from the top and 60 from the bottom.
        QTest::newRow("4:3 on 16:9 cuts top and bottom") << QSize(640, 480) << QSize(1920, 1080) << Crop{0, 0, 60, 60};
        // 1080 rows fit 768 at a scale of 768/1080; 1024 columns then need 1024 × 1080 / 768 =
        // 1440 source columns, so 480 are cut, 240 each side.
        QTest::newRow("16:9 on 4:3 cuts the sides") << QSize(1920, 1080) << QSize(1024, 768) << Crop{240, 240, 0, 0};
        // One spare column is cut on the right, leaving the left cut at 0, an even count.
        QTest::newRow("odd margin keeps the first one even")
            << QSize(1921, 1080) << QSize(1920, 1080) << Crop{0, 1, 0, 0};
        // 1920 columns from 1080 need 1080 × 1080 / 1920 = 607.5 source rows, so 1312.5 go, 656
        // from each end.
        QTest::newRow("portrait video on a landscape screen")
            << QSize(1080, 1920) << QSize(1920, 1080) << Crop{0, 0, 656, 656};
        // An empty QSize, before the stream's size is known, gives an empty crop.
        QTest::newRow("no video size yet") << QSize() << QSize(1920, 1080) << Crop{};
    }
    void cropsToFillTheArea()
    {
        // The four sides are compared one at a time, so a failure names the side that differs.
        QFETCH(QSize, video);
        QFETCH(QSize, area);
        QFETCH(FrameScaler::Crop, expected);
        const FrameScaler::Crop crop = FrameScaler::fillCrop(video, area);
        QCOMPARE(crop.left, expected.left);
        QCOMPARE(crop.right, expected.right);
        QCOMPARE(crop.top, expected.top);
        QCOMPARE(crop.bottom, expected.bottom);
    }

    // Frames come out in the display's layout (blue, green, red, unused), in the
    // colours the video declares, cropped to the surface's proportions and scaled.
    void convertsFramesIntoTheDisplaysPixels_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QSize>("video");
        QTest::addColumn<int>("margin"); // green columns on each side, cut away by the crop
        QTest::addColumn<QSize>("surface");
        QTest::newRow("I420 at the same size") << int(GST_VIDEO_FORMAT_I420) << QSize(64, 36) << 0 << QSize(64, 36);
        QTest::newRow("NV12 scaled down") << int(GST_VIDEO_FORMAT_NV12) << QSize(128, 72) << 0 << QSize(64, 36);
        // Cropping 160×90 to 4:3 keeps 120 columns and cuts 20 each side, exactly the green band,
        // so every checked point should show the inside colour.
        QTest::newRow("16:9 on 4:3 cuts the sides")
            << int(GST_VIDEO_FORMAT_I420) << QSize(160, 90) << 20 << QSize(120, 90);
        // YV12 stores V before U; the frame is filled by component, so a converter that reads the
        // planes in the wrong order turns red into blue.
        QTest::newRow("YV12 keeps its planes apart")
            << int(GST_VIDEO_FORMAT_YV12) << QSize(64, 36) << 0 << QSize(64, 36);
        QTest::newRow("a width that is no multiple of the vector block")
            << int(GST_VIDEO_FORMAT_I420) << QSize(120, 90) << 0 << QSize(120, 90);
    }
    // For each data row and colour, a frame is built with green side bands and converted to the
    // surface size, and two opposite corners and the centre are checked. Green in a corner means
    // the crop left part of a band; a red and blue swap means the byte order or the chroma planes
    // are crossed.
    void convertsFramesIntoTheDisplaysPixels()
    {
        QFETCH(int, format);
        QFETCH(QSize, video);
        QFETCH(int, margin);
        QFETCH(QSize, surface);
        // Red and blue are used because a swap of the R and B bytes, or of U and V, turns one into
        // the other.
        for (const YuvColour& colour : {kRed, kBlue}) {
            TestFrame frame(GstVideoFormat(format), video, colour, kGreen, margin);
            const FrameConverter converter(frame.info, surface);
            QVERIFY(converter.isValid());
            const QImage picture = converted(frame, converter, surface);
            for (const QPoint p : {QPoint(0, 0), QPoint(surface.width() / 2, surface.height() / 2),
                                   QPoint(surface.width() - 1, surface.height() - 1)})
                QVERIFY2(
                    near(picture.pixelColor(p), colour.rgb),
                    qPrintable(QStringLiteral("%1,%2 is %3").arg(p.x()).arg(p.y()).arg(picture.pixelColor(p).name())));
        }
    }

    // Scaled on each road the converter takes, a picture with detail matches the
    // same picture converted at its own size, cropped and scaled smoothly by Qt.
    void scaledFramesMatchAReferencePicture_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QSize>("video");
        QTest::addColumn<QSize>("surface");
        // The road the converter is expected to choose for each row; the NV12 rows expect the
        // general road even at twice the size, and the enlarged rows are checked against the
        // processor in the test below.
        QTest::addColumn<FrameScaler::Path>("path");
        using Path = FrameScaler::Path;
        const int i420 = GST_VIDEO_FORMAT_I420;
        QTest::newRow("halved") << i420 << QSize(256, 144) << QSize(128, 72) << Path::halved;
        QTest::newRow("doubled") << i420 << QSize(128, 72) << QSize(256, 144) << Path::doubled;
        QTest::newRow("4:4:4 doubled") << int(GST_VIDEO_FORMAT_Y444) << QSize(128, 72) << QSize(256, 144)
                                       << Path::doubled;
        QTest::newRow("4:4:4 reduced") << int(GST_VIDEO_FORMAT_Y444) << QSize(256, 144) << QSize(192, 108)
                                       << Path::scaled;
        QTest::newRow("4:4:4 enlarged") << int(GST_VIDEO_FORMAT_Y444) << QSize(192, 108) << QSize(256, 144)
                                        << Path::enlarged;
        QTest::newRow("cropped to the sides, then doubled")
            << i420 << QSize(160, 72) << QSize(256, 144) << Path::doubled;
        QTest::newRow("enlarged by a third") << i420 << QSize(192, 108) << QSize(256, 144) << Path::enlarged;
        QTest::newRow("cropped to the top and bottom, then enlarged to an odd size")
            << i420 << QSize(128, 96) << QSize(193, 109) << Path::enlarged;
        QTest::newRow("enlarged three times") << i420 << QSize(64, 36) << QSize(192, 108) << Path::enlarged;
        QTest::newRow("reduced by a quarter") << i420 << QSize(256, 144) << QSize(192, 108) << Path::scaled;
        QTest::newRow("4:3 cropped from 16:9 and reduced") << i420 << QSize(256, 144) << QSize(120, 90) << Path::scaled;
        QTest::newRow("NV12 enlarged") << int(GST_VIDEO_FORMAT_NV12) << QSize(192, 108) << QSize(256, 144)
                                       << Path::scaled;
        QTest::newRow("NV12 at twice the size takes the general road")
            << int(GST_VIDEO_FORMAT_NV12) << QSize(128, 72) << QSize(256, 144) << Path::scaled;
        QTest::newRow("YUY2 reduced") << int(GST_VIDEO_FORMAT_YUY2) << QSize(256, 144) << QSize(192, 108)
                                      << Path::scaled;
        QTest::newRow("an odd height takes the general road")
            << i420 << QSize(256, 146) << QSize(128, 73) << Path::scaled;
    }
    void scaledFramesMatchAReferencePicture()
    {
        QFETCH(int, format);
        QFETCH(QSize, video);
        QFETCH(QSize, surface);
        QFETCH(FrameScaler::Path, path);
        // Soft waves of light and colour, so that a plane misplaced by a pixel or swapped shows.
        const TestFrame frame(GstVideoFormat(format), video, [&](int c, double x, double y) {
            const double u = x / video.width(), v = y / video.height();
            const double value = c == 0 ? 126 + 90 * std::sin(2 * M_PI * 2.5 * u) * std::cos(2 * M_PI * 1.5 * v)
                : c == 1                ? 128 + 70 * std::sin(2 * M_PI * (u + 0.3 * v))
                                        : 128 + 70 * std::cos(2 * M_PI * 1.3 * v);
            return quint8(std::lround(value));
        });
        const FrameConverter converter(frame.info, surface);
        QVERIFY(converter.isValid());
        // Where PlaneEnlarger reports no vector code, the converter takes the general road
        // instead, so that is the expected road.
        if (path == FrameScaler::Path::enlarged && !PlaneEnlarger::processorHasVectorCode())
            path = FrameScaler::Path::scaled; // libswscale's vector code is the cheaper road there
        QCOMPARE(converter.path(), path);
        const QImage picture = converted(frame, converter, surface);

        // The reference is converted at the video's own size, which must involve no scaling, so
        // only Qt's scaling separates the reference from the picture under test.
        const FrameConverter whole(frame.info, video);
        QCOMPARE(whole.path(), FrameScaler::Path::unscaled);
        const FrameScaler::Crop crop = FrameScaler::fillCrop(video, surface);
        // The reference cuts the same rectangle fillCrop gives and then stretches it to the
        // surface, ignoring the aspect ratio because the crop already matches the surface's
        // proportions.
        const QImage reference = converted(frame, whole, video)
                                     .copy(crop.left, crop.top, video.width() - crop.left - crop.right,
                                           video.height() - crop.top - crop.bottom)
                                     .scaled(surface, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // When MURALIS_TEST_OUTPUT names a directory, both pictures are saved there as PNG files
        // named after the data row, for inspection by eye.
        if (const QString out = qEnvironmentVariable("MURALIS_TEST_OUTPUT"); !out.isEmpty()) {
            QDir().mkpath(out);
            picture.save(out + QStringLiteral("/scaled-%1.png").arg(QString::fromLatin1(QTest::currentDataTag())));
            reference.save(
                out + QStringLiteral("/scaled-%1-reference.png").arg(QString::fromLatin1(QTest::currentDataTag())));
        }
        // The filters differ a little (Qt's, libswscale's, the program's own); a
        // misplaced plane or row differs by tens of levels over much of the picture.
        double total = 0;
        int worst = 0;
        // The outermost ring of pixels is left out, because each filter handles the pixels past
        // the edge its own way.
        for (int y = 1; y < surface.height() - 1; ++y)
            for (int x = 1; x < surface.width() - 1; ++x) {
                const QRgb a = picture.pixel(x, y), b = reference.pixel(x, y);
                // Shifts of 0, 8 and 16 pick blue, green and red out of a QRgb laid out as
                // 0xAARRGGBB; alpha is not compared.
                for (int shift : {0, 8, 16}) {
                    const int difference = std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff));
                    total += difference;
                    worst = std::max(worst, difference);
                }
            }
        // Mean over every compared channel value: for a 128×72 surface, 3 × 126 × 70 = 26460
        // values.
        const double mean = total / (3.0 * (surface.width() - 2) * (surface.height() - 2));
        QVERIFY2(mean < 3.0 && worst < 24, qPrintable(QStringLiteral("mean %1, worst %2").arg(mean).arg(worst)));
    }

    // A picture a few pixels larger or smaller than the screen is shown at its own
    // pixels, not rescaled: cropped, or with its edge pixels repeated as a border.
    void nearlyEqualSizesAreShownUnscaled_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QSize>("video");
        QTest::addColumn<QSize>("surface");
        const int i420 = GST_VIDEO_FORMAT_I420;
        QTest::newRow("1917×1079 on 1920×1080") << i420 << QSize(1917, 1079) << QSize(1920, 1080);
        QTest::newRow("a few pixels more, cropped") << i420 << QSize(259, 147) << QSize(256, 144);
        QTest::newRow("wider and shorter") << i420 << QSize(258, 141) << QSize(256, 144);
        QTest::newRow("10 bits, a few pixels less")
            << int(GST_VIDEO_FORMAT_I420_10LE) << QSize(254, 142) << QSize(256, 144);
        QTest::newRow("NV12") << int(GST_VIDEO_FORMAT_NV12) << QSize(254, 146) << QSize(256, 144);
    }
    void nearlyEqualSizesAreShownUnscaled()
    {
        QFETCH(int, format);
        QFETCH(QSize, video);
        QFETCH(QSize, surface);
        // The luma waves are much finer here (9.5 and 5.5 periods) than in the scaling test, so
        // any rescaling would blur them and shift them clearly.
        const TestFrame frame(GstVideoFormat(format), video, [&](int c, double x, double y) {
            const double u = x / video.width(), v = y / video.height();
            const double value = c == 0 ? 126 + 90 * std::sin(2 * M_PI * 9.5 * u) * std::cos(2 * M_PI * 5.5 * v)
                : c == 1                ? 128 + 70 * std::sin(2 * M_PI * (u + 0.3 * v))
                                        : 128 + 70 * std::cos(2 * M_PI * 1.3 * v);
            return quint8(std::lround(value));
        });
        const FrameConverter converter(frame.info, surface);
        QVERIFY(converter.isValid());
        // The sizes differ by a few pixels, yet the converter must take the unscaled road,
        // cropping or adding a border instead.
        QCOMPARE(converter.path(), FrameScaler::Path::unscaled);
        const QImage picture = converted(frame, converter, surface);
        // The video converted at its own size, whose pixels the surface picture should repeat.
        const QImage whole = converted(frame, FrameConverter(frame.info, video), video);
        // The picture's own pixels, moved by a pixel or two to be centred; the edges
        // repeated where the picture is smaller. Rescaled, the fine waves would blur
        // and drift by up to a wave's length over the picture.
        const auto difference = [&](int dx, int dy, int* worst) {
            double total = 0;
            int count = 0;
            for (int y = 0; y < surface.height(); y += 3)
                for (int x = 0; x < surface.width(); x += 3) {
                    const QRgb a = picture.pixel(x, y);
                    const QRgb b = whole.pixel(std::clamp(x + dx, 0, video.width() - 1),
                                               std::clamp(y + dy, 0, video.height() - 1));
                    for (int shift : {0, 8, 16}) {
                        const int d = std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff));
                        total += d;
                        *worst = std::max(*worst, d);
                    }
                    ++count;
                }
            return total / (3.0 * count);
        };
        double best = 1e9;
        int bestWorst = 0;
        // The test does not know how the converter centres the picture, so all 49 offsets from −3
        // to 3 are tried and the one with the lowest mean is kept along with its worst difference.
        // Example: 259 columns on 256 leave 3 to cut, so picture column 0 shows video column 1 or
        // 2 (dx = 1 or 2); 254 on 256 leaves a border of one column, so dx = −1.
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                int worst = 0;
                if (const double mean = difference(dx, dy, &worst); mean < best) {
                    best = mean;
                    bestWorst = worst;
                }
            }
        // The reference, converted at the video's own (odd) size, takes libswscale's
        // general road, whose chroma differs a little; rescaled, the waves differ by
        // several levels on average and by tens at their slopes.
        QVERIFY2(best < 2.5 && bestWorst <= 24,
                 qPrintable(QStringLiteral("mean %1, worst %2").arg(best).arg(bestWorst)));
    }

    // A 4:4:4 picture whose colour is even over each 2×2 block comes out as the same
    // picture in 4:2:0 does, through libswscale's fast converter.
    void fourFourFourPicturesMatchTheSamePictureIn420_data()
    {
        QTest::addColumn<QSize>("video");
        QTest::addColumn<QSize>("surface");
        QTest::addColumn<int>("matrix");
        QTest::addColumn<bool>("fullRange");
        const int bt709 = GST_VIDEO_COLOR_MATRIX_BT709;
        QTest::newRow("at the same size") << QSize(192, 108) << QSize(192, 108) << bt709 << false;
        QTest::newRow("cropped to the sides") << QSize(256, 108) << QSize(192, 108) << bt709 << false;
        QTest::newRow("with a border") << QSize(190, 106) << QSize(192, 108) << bt709 << false;
        QTest::newRow("BT.601") << QSize(192, 108) << QSize(192, 108) << int(GST_VIDEO_COLOR_MATRIX_BT601) << false;
        QTest::newRow("BT.2020") << QSize(192, 108) << QSize(192, 108) << int(GST_VIDEO_COLOR_MATRIX_BT2020) << false;
        QTest::newRow("the whole range") << QSize(192, 108) << QSize(192, 108) << bt709 << true;
    }
    void fourFourFourPicturesMatchTheSamePictureIn420()
    {
        QFETCH(QSize, video);
        QFETCH(QSize, surface);
        QFETCH(int, matrix);
        QFETCH(bool, fullRange);
        constexpr int tolerance = 3;
        // Chroma is sampled at the centre of the 2×2 block the point falls in, so the 4:4:4
        // frame's chroma is the same over each block. An I420 chroma sample is already asked for
        // at a block centre, so both frames end up with the same chroma values. Example at 192
        // wide: 4:4:4 columns at 2.5 and 3.5 both become 3, and I420 chroma sample 1 is asked for
        // at 1.5 × 192 / 96 = 3.0.
        const auto blocks = [&](int c, double x, double y) {
            if (c > 0) { // the centre of the 2×2 block the point lies in
                x = 2 * std::floor(x / 2) + 1;
                y = 2 * std::floor(y / 2) + 1;
            }
            const double u = x / video.width(), v = y / video.height();
            const double value = c == 0 ? 126 + 90 * std::sin(2 * M_PI * 2.5 * u) * std::cos(2 * M_PI * 1.5 * v)
                : c == 1                ? 128 + 100 * std::sin(2 * M_PI * (u + 0.3 * v))
                                        : 128 + 100 * std::cos(2 * M_PI * 1.3 * v);
            return quint8(std::lround(value));
        };
        TestFrame full(GST_VIDEO_FORMAT_Y444, video, blocks);
        TestFrame subsampled(GST_VIDEO_FORMAT_I420, video, blocks);
        // The matrix and range are written into info after the samples exist, so each data row
        // reads the same samples under a different colour encoding.
        for (TestFrame* frame : {&full, &subsampled}) {
            frame->info.colorimetry.matrix = GstVideoColorMatrix(matrix);
            frame->info.colorimetry.range = fullRange ? GST_VIDEO_COLOR_RANGE_0_255 : GST_VIDEO_COLOR_RANGE_16_235;
        }
        // Each frame gets its own converter for the same surface, so only the subsampling differs
        // between the two pictures.
        const FrameConverter fullConverter(full.info, surface), subsampledConverter(subsampled.info, surface);
        QVERIFY(fullConverter.isValid() && subsampledConverter.isValid());
        const QImage a = converted(full, fullConverter, surface);
        const QImage b = converted(subsampled, subsampledConverter, surface);
        int worst = 0;
        double total = 0;
        // The outermost ring is left out, as in the scaling test.
        for (int y = 1; y < surface.height() - 1; ++y)
            for (int x = 1; x < surface.width() - 1; ++x)
                for (int shift : {0, 8, 16}) {
                    const int d = std::abs(int((a.pixel(x, y) >> shift) & 0xff) - int((b.pixel(x, y) >> shift) & 0xff));
                    worst = std::max(worst, d);
                    total += d;
                }
        const double mean = total / (3.0 * (surface.width() - 2) * (surface.height() - 2));
        // Up to 3 levels at any one value, and under 1.5 on average.
        QVERIFY2(worst <= tolerance && mean < 1.5,
                 qPrintable(QStringLiteral("worst %1, mean %2").arg(worst).arg(mean)));
    }

    // A picture of 10 bits comes out as the same picture in 8 bits does, on every road.
    void tenBitPicturesMatchTheSamePictureInEightBits_data()
    {
        QTest::addColumn<QSize>("video");
        QTest::addColumn<QSize>("surface");
        // The scaled row allows 6 levels because the two depths are scaled separately, with no
        // common rounding.
        QTest::addColumn<int>("tolerance"); // levels; libswscale scales the two depths apart
        QTest::newRow("at the same size") << QSize(192, 108) << QSize(192, 108) << 2;
        QTest::newRow("cropped to the sides") << QSize(256, 108) << QSize(192, 108) << 2;
        QTest::newRow("with a border") << QSize(190, 107) << QSize(192, 108) << 2;
        QTest::newRow("scaled") << QSize(256, 144) << QSize(192, 108) << 6;
    }
    void tenBitPicturesMatchTheSamePictureInEightBits()
    {
        QFETCH(QSize, video);
        QFETCH(QSize, surface);
        QFETCH(int, tolerance);
        const auto waves = [&](int c, double x, double y) {
            const double u = x / video.width(), v = y / video.height();
            const double value = c == 0 ? 126 + 90 * std::sin(2 * M_PI * 2.5 * u) * std::cos(2 * M_PI * 1.5 * v)
                : c == 1                ? 128 + 70 * std::sin(2 * M_PI * (u + 0.3 * v))
                                        : 128 + 70 * std::cos(2 * M_PI * 1.3 * v);
            return quint8(std::lround(value));
        };
        // TestFrame stores each 8-bit level four times larger in the 10-bit frame, so both frames
        // hold the same levels.
        const TestFrame deep(GST_VIDEO_FORMAT_I420_10LE, video, waves);
        const TestFrame plain(GST_VIDEO_FORMAT_I420, video, waves);
        const FrameConverter deepConverter(deep.info, surface), plainConverter(plain.info, surface);
        QVERIFY(deepConverter.isValid() && plainConverter.isValid());
        // Both depths must take the same road; otherwise the comparison would also measure the
        // difference between two roads.
        QCOMPARE(deepConverter.path(), plainConverter.path());
        const QImage a = converted(deep, deepConverter, surface), b = converted(plain, plainConverter, surface);
        int worst = 0;
        // Every pixel is checked here, edges included, and only the worst difference counts.
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x)
                for (int shift : {0, 8, 16})
                    worst = std::max(
                        worst, std::abs(int((a.pixel(x, y) >> shift) & 0xff) - int((b.pixel(x, y) >> shift) & 0xff)));
        QVERIFY2(worst <= tolerance, qPrintable(QStringLiteral("worst %1").arg(worst)));
    }

    // Each thread more holds pictures of its own: a clip gets only as many as keep its frame rate.
    void givesTheDecoderTheThreadsTheClipNeeds_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("expected");
        // The expected count rises with pixels per second: 1080p at 30 or 60 needs one thread,
        // 1440p60 and 2160p30 need two, and 2160p60 needs four.
        QTest::newRow("1080p30") << QSize(1920, 1080) << 30.0 << 1;
        QTest::newRow("1080p60") << QSize(1920, 1080) << 60.0 << 1;
        QTest::newRow("1440p60") << QSize(2560, 1440) << 60.0 << 2;
        QTest::newRow("2160p30") << QSize(3840, 2160) << 30.0 << 2;
        QTest::newRow("2160p60") << QSize(3840, 2160) << 60.0 << 4;
        QTest::newRow("tiny") << QSize(160, 120) << 25.0 << 1;
        // An empty size, before the stream's size is known, gets one thread.
        QTest::newRow("no size known yet") << QSize() << 30.0 << 1;
    }
    void givesTheDecoderTheThreadsTheClipNeeds()
    {
        QFETCH(QSize, size);
        QFETCH(double, rate);
        QFETCH(int, expected);
        // The expected count is capped at the machine's own thread count, so the rows also hold on
        // machines with fewer cores.
        QCOMPARE(pipelinetools::decoderThreads(size, rate), std::min(expected, QThread::idealThreadCount()));
    }

    void failsWithAReason_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason"); // part of the message, empty for any
        // The missing file is never created. Every QString contains the empty string, so an empty
        // reason accepts any non-empty message.
        QTest::newRow("missing file") << "missing.mp4"
                                      << "";
        QTest::newRow("not a video") << "garbage.mp4"
                                     << "";
        // Made in initTestCase; the message must say that there is no video.
        QTest::newRow("sound without pictures") << "sound-only.m4a"
                                                << "no video";
    }
    void failsWithAReason()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        const QString path = m_dir.filePath(file);
        // Only the garbage row writes its file: 4096 bytes of 'x', which no demuxer should accept
        // as a video.
        if (file == QStringLiteral("garbage.mp4")) {
            QFile garbage(path);
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            garbage.write(QByteArray(4096, 'x'));
        }
        WallpaperPipeline pipeline(m_clock.scheduler, path);
        QSignalSpy changed(&pipeline, &WallpaperPipeline::stateChanged);
        // Loading goes on in the background after construction; the pipeline must reach failed
        // within 10 s.
        QTRY_COMPARE_WITH_TIMEOUT(pipeline.state(), WallpaperPipeline::State::failed, 10000);
        QVERIFY(!pipeline.errorString().isEmpty());
        QVERIFY2(pipeline.errorString().contains(reason), qPrintable(pipeline.errorString()));
        // At least one stateChanged must have arrived on the way to failed.
        QTRY_VERIFY(!changed.isEmpty());
    }

    // Each common codec plays through the program's own decoder, in its true colours
    // and looping; a codec it does not know plays through GStreamer's decoders.
    void decodesEachCodec_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("encoding");
        // True where the program's own decoder element should be picked, false where GStreamer's
        // decoder should be.
        QTest::addColumn<bool>("ownDecoder");
        QTest::newRow("H.264 with B-frames") << "h264.mp4"
                                             << QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                                            QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")}
                                             << true;
        QTest::newRow("H.264, 10 bits") << "h264-10.mp4"
                                        << QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                                       QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p10le")}
                                        << true;
        QTest::newRow("H.264, 4:4:4") << "h264-444.mp4"
                                      << QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                                     QStringLiteral("-pix_fmt"), QStringLiteral("yuv444p")}
                                      << true;
        QTest::newRow("H.265") << "h265.mp4"
                               << QStringList{QStringLiteral("-c:v"),         QStringLiteral("libx265"),
                                              QStringLiteral("-x265-params"), QStringLiteral("log-level=none"),
                                              QStringLiteral("-pix_fmt"),     QStringLiteral("yuv420p"),
                                              QStringLiteral("-tag:v"),       QStringLiteral("hvc1")}
                               << true;
        QTest::newRow("VP9") << "vp9.webm"
                             << QStringList{QStringLiteral("-c:v"), QStringLiteral("libvpx-vp9"),
                                            QStringLiteral("-deadline"), QStringLiteral("realtime")}
                             << true;
        QTest::newRow("AV1") << "av1.mp4" << QStringList{QStringLiteral("-c:v"),      QStringLiteral("libaom-av1"),
                                                         QStringLiteral("-cpu-used"), QStringLiteral("8"),
                                                         QStringLiteral("-row-mt"),   QStringLiteral("1")}
                             << true;
        QTest::newRow("MPEG-4 part 2") << "mpeg4.mp4" << QStringList{QStringLiteral("-c:v"), QStringLiteral("mpeg4")}
                                       << true;
        QTest::newRow("MPEG-2") << "mpeg2.mkv" << QStringList{QStringLiteral("-c:v"), QStringLiteral("mpeg2video")}
                                << true;
        QTest::newRow("Motion JPEG, through GStreamer's decoder")
            << "mjpeg.avi"
            << QStringList{QStringLiteral("-c:v"), QStringLiteral("mjpeg"), QStringLiteral("-pix_fmt"),
                           QStringLiteral("yuvj420p")}
            << false;
    }
    void decodesEachCodec()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, encoding);
        QFETCH(bool, ownDecoder);
        const QString path = m_dir.filePath(file);
        // Each row encodes a red 64×48 picture lasting 0.6 s at 25 frames a second with its own
        // encoder options; a row whose encoder this machine's ffmpeg lacks is skipped, not failed.
        if (!test::makeClip(path,
                            QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                        QStringLiteral("color=c=red:s=64x48:r=25:d=0.6")}
                                + encoding))
            QSKIP("ffmpeg cannot make this clip here");
        WallpaperPipeline pipeline(m_clock.scheduler, path);
        QTRY_COMPARE_WITH_TIMEOUT(pipeline.state(), WallpaperPipeline::State::ready, 10000);
        // The element found under the name "Decoder" within the pipeline is the one checked.
        GstElement* decoder = findElement(pipeline.element(), {"Decoder"});
        QVERIFY(decoder);
        // The decoder's class long name tells the program's own decoders, which start with the
        // program's name, apart from GStreamer's.
        const bool ours
            = QByteArray(gst_element_class_get_metadata(GST_ELEMENT_GET_CLASS(decoder), GST_ELEMENT_METADATA_LONGNAME))
                  .startsWith("Muralis");
        QCOMPARE(ours, ownDecoder);
        // Half the clip's size in each direction, so frames go through scaling on their way to the
        // surface.
        FakeFrameSurface surface(QSize(32, 24));
        const int client = pipeline.attachClient();
        QVERIFY(pipeline.attachWindow(client, surface));
        pipeline.setClientPlaying(client, true);
        // Two passes prove that the clip looped, and more than ten frames must have reached the
        // surface.
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.passes() >= 2 && surface.shownCount() > 10, 10000);
        // Red at the centre shows that the decoded colours, including Motion JPEG's full-range
        // yuvj420p, came through conversion intact.
        QVERIFY2(near(surface.lastCentre(), QColor(255, 0, 0)), qPrintable(surface.lastCentre().name()));
    }

    void loopsWhileAClientPlaysAndStopsWhenNoneDoes()
    {
        WallpaperPipeline pipeline(m_clock.scheduler, m_clip);
        QTRY_COMPARE_WITH_TIMEOUT(pipeline.state(), WallpaperPipeline::State::ready, 10000);
        // The test-pattern clip from initTestCase is 160×120.
        QCOMPARE(pipeline.videoSize(), QSize(160, 120));
        const int first = pipeline.attachClient();
        const int second = pipeline.attachClient();
        // Attached clients alone do not start playback; it starts once one of them plays.
        QVERIFY(!pipeline.isRunning());
        pipeline.setClientPlaying(first, true);
        pipeline.setClientPlaying(second, true);
        QVERIFY(pipeline.isRunning());
        // A 0.4 s clip runs through its end several times.
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.passes() >= 3, 10000);

        pipeline.setClientPlaying(first, false);
        // The pipeline runs as long as any attached client plays.
        QVERIFY2(pipeline.isRunning(), "one screen still plays");
        const qint64 before = pipeline.passes();
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.passes() > before, 5000);

        pipeline.setClientPlaying(second, false);
        QVERIFY(!pipeline.isRunning());
        // Real time: a pass under way in GStreamer's threads may still end; nothing tells
        // when. Then none ends over a second, which no event could tell either.
        QTest::qWait(200);
        const qint64 paused = pipeline.passes();
        QTest::qWait(1000);
        // No pass may end while every client is paused.
        QCOMPARE(pipeline.passes(), paused);

        // Detaching a paused client leaves the other one able to start the pipeline again.
        pipeline.detachClient(first);
        pipeline.setClientPlaying(second, true);
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.passes() > paused, 5000);
    }

    // Each frame is converted once per size of surface and shown on every surface of
    // that size; paused, nothing more is shown and the pictures no surface shows go.
    void showsFramesOnSurfacesOfEachSizeAndLetsGoOfPicturesWhilePaused()
    {
        WallpaperPipeline pipeline(m_clock.scheduler, m_clip);
        QTRY_COMPARE_WITH_TIMEOUT(pipeline.state(), WallpaperPipeline::State::ready, 10000);
        // left and right share one size, so they need one conversion; small needs a second.
        FakeFrameSurface left(QSize(80, 60)), right(QSize(80, 60)), small(QSize(40, 30));
        FakeFrameSurface noMemory(QSize(64, 48));
        // A surface with no pictures available is refused when attached and adds no conversion.
        noMemory.picturesAvailable = false;
        QList<int> clients;
        for (FakeFrameSurface* surface : {&left, &right, &small}) {
            clients.append(pipeline.attachClient());
            QVERIFY(pipeline.attachWindow(clients.last(), *surface));
        }
        const int refused = pipeline.attachClient();
        QVERIFY(!pipeline.attachWindow(refused, noMemory));
        // Three surfaces of two sizes give two conversions.
        QCOMPARE(pipeline.conversionCount(), 2);

        for (int client : std::as_const(clients))
            pipeline.setClientPlaying(client, true);
        QTRY_VERIFY_WITH_TIMEOUT(left.shownCount() > 10 && right.shownCount() > 10 && small.shownCount() > 10, 10000);
        // While playing, each of the two sizes holds WallpaperFrameSink::PicturesPerSize pictures.
        QCOMPARE(pipeline.pictureCount(), 2 * WallpaperFrameSink::PicturesPerSize);
        QVERIFY(pipeline.frameStats(clients[0]).rendered > 10);
        // Shown at their times; a machine busy with other work may show one late.
        QVERIFY(pipeline.frameStats(clients[0]).irregular <= 1);

        for (int client : std::as_const(clients))
            pipeline.setClientPlaying(client, false);
        // A second after the pause, the pictures no surface shows go.
        m_clock.advance(std::chrono::milliseconds(999));
        QCOMPARE(pipeline.pictureCount(), 2 * WallpaperFrameSink::PicturesPerSize);
        m_clock.advance(std::chrono::milliseconds(1));
        QCOMPARE(pipeline.pictureCount(), 2); // the one shown of each size
        const int shown = left.shownCount();
        // Real time: GStreamer's threads would show a frame in that time; no event tells that none comes.
        QTest::qWait(500);
        QCOMPARE(left.shownCount(), shown);

        // Played again, the pictures come back.
        pipeline.setClientPlaying(clients[0], true);
        QTRY_VERIFY_WITH_TIMEOUT(left.shownCount() > shown + 5, 5000);
        // At most one more frame, one that was already on its way when the pause came.
        QVERIFY(right.shownCount() <= shown + 1); // a paused surface keeps its last frame
        // Detaching every window leaves no conversion; the refused surface was never attached.
        for (int client : std::as_const(clients))
            pipeline.detachWindow(client);
        QCOMPARE(pipeline.conversionCount(), 0);
    }

    // A display slow to read its pictures holds up the frames, never the main thread:
    // surfaces come and go while the video waits for the display.
    void aSlowDisplayKeepsTheMainThreadFree()
    {
        WallpaperPipeline pipeline(m_clock.scheduler, m_clip);
        QTRY_COMPARE_WITH_TIMEOUT(pipeline.state(), WallpaperPipeline::State::ready, 10000);
        FakeFrameSurface slow(QSize(80, 60)), other(QSize(40, 30));
        // The display holds each picture it is handed until release(), so frame delivery blocks
        // there.
        slow.slowDisplay->hold();
        const int playing = pipeline.attachClient();
        QVERIFY(pipeline.attachWindow(playing, slow));
        pipeline.setClientPlaying(playing, true);
        // someoneWaits() shows that a frame is stuck at the held display before the surfaces
        // change.
        QTRY_VERIFY_WITH_TIMEOUT(slow.slowDisplay->someoneWaits(), 10000);

        // Attaching and detaching on the main thread must return at once while the video thread
        // waits on the display; the conversion count follows each change.
        const int added = pipeline.attachClient();
        QVERIFY(pipeline.attachWindow(added, other));
        QCOMPARE(pipeline.conversionCount(), 2);
        pipeline.detachWindow(added);
        QCOMPARE(pipeline.conversionCount(), 1);
        QVERIFY(slow.slowDisplay->someoneWaits());
        // The blocked delivery is still waiting and has not given up.
        QVERIFY(!slow.slowDisplay->timedOut);

        slow.slowDisplay->release();
        // Once released, frames flow to the slow surface again.
        QTRY_VERIFY_WITH_TIMEOUT(slow.shownCount() > 5, 10000);
    }

    void playsSoundOnlyOnceAVolumeIsSet()
    {
        WallpaperPipeline pipeline(m_clock.scheduler, m_withSound);
        // No playbackFailed may come from switching sound on and off.
        QSignalSpy failures(&pipeline, &WallpaperPipeline::playbackFailed);
        QTRY_COMPARE_WITH_TIMEOUT(pipeline.state(), WallpaperPipeline::State::ready, 10000);
        const int client = pipeline.attachClient();
        pipeline.setClientPlaying(client, true);
        // Plays silently first, since no volume has been set yet.
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.passes() >= 1, 10000);
        // The silent sink gives way to a real one (a stand-in where no audio device exists).
        pipeline.setClientVolume(client, 0.5f);
        const qint64 before = pipeline.passes();
        // Two more passes show that the clip kept looping through the switch to a sound sink.
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.passes() >= before + 2, 10000);
        pipeline.setClientVolume(client, 0.0f);
        // Another pass after muting shows the switch back does not stop playback.
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.passes() >= before + 3, 10000);
        QVERIFY(failures.isEmpty());
    }

    void playersOfOneFileShareOneDecoder()
    {
        GStreamerVideoWallpaperBackend backend(m_clock.scheduler);
        auto first = backend.createPlayer(m_clip);
        // The same file written with "/./" in its path must map to the same pipeline.
        auto second = backend.createPlayer(m_dir.path() + QStringLiteral("/./clip.mp4"));
        // A different file gets a pipeline of its own.
        auto other = backend.createPlayer(m_withSound);
        auto* a = static_cast<GStreamerWallpaperPlayer*>(first.get());
        auto* b = static_cast<GStreamerWallpaperPlayer*>(second.get());
        auto* c = static_cast<GStreamerWallpaperPlayer*>(other.get());
        QCOMPARE(a->pipeline(), b->pipeline());
        QVERIFY(a->pipeline() != c->pipeline());

        QSignalSpy ready(b, &WallpaperPlayer::statusChanged);
        // The status reaches ready and statusChanged has been emitted for b.
        QTRY_COMPARE_WITH_TIMEOUT(b->status(), WallpaperPlayer::Status::ready, 10000);
        QVERIFY(!ready.isEmpty());
        a->play();
        b->play();
        QVERIFY(a->isPlaying() && b->isPlaying());
        b->pause();
        QVERIFY(!b->isPlaying());
        // Pausing one player leaves the shared pipeline running for the other.
        QVERIFY2(a->pipeline()->isRunning(), "the other screen keeps playing");

        // Once every player let go, the same file gets a fresh pipeline.
        a->release();
        b->release();
        // A released player holds no pipeline any more.
        QVERIFY(!a->pipeline());
        auto third = backend.createPlayer(m_clip);
        QVERIFY(static_cast<GStreamerWallpaperPlayer*>(third.get())->pipeline() != nullptr);
        // The new player's status is notReady, so it is not handed the released pipeline that was
        // already ready.
        QCOMPARE(third->status(), WallpaperPlayer::Status::notReady);
    }

    void aFailedFileIsNotSharedAgain()
    {
        GStreamerVideoWallpaperBackend backend(m_clock.scheduler);
        const QString path = m_dir.filePath(QStringLiteral("broken.mp4"));
        QFile broken(path);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // 4096 bytes of 'y', which no demuxer should accept as a video; closing the file writes it
        // out before the player reads it.
        broken.write(QByteArray(4096, 'y'));
        broken.close();
        auto failed = backend.createPlayer(path);
        QTRY_COMPARE_WITH_TIMEOUT(failed->status(), WallpaperPlayer::Status::failed, 10000);
        QVERIFY(!failed->errorString().isEmpty());

        // Fixed in place: a new player tries again instead of inheriting the failure.
        QFile::remove(path);
        QVERIFY(QFile::copy(m_clip, path));
        auto retried = backend.createPlayer(path);
        QTRY_COMPARE_WITH_TIMEOUT(retried->status(), WallpaperPlayer::Status::ready, 10000);
        // The earlier player keeps its failed status; only new players try the file again.
        QCOMPARE(failed->status(), WallpaperPlayer::Status::failed);
    }

private:
    // The clips and the files made by single tests live here and are removed with it when the test
    // object goes.
    QTemporaryDir m_dir;
    // Each pipeline and backend here takes its scheduler; advance() moves that scheduler's time
    // forward, as in the test of letting go of pictures one second after a pause.
    test::PipelineTestClock m_clock;
    // Set in initTestCase: the 0.4 s test-pattern clip.
    QString m_clip;
    // Set in initTestCase: the 160×120 clip with a tone.
    QString m_withSound;
    // Set in initTestCase: the tone with no video, loaded by the failure test.
    QString m_soundOnly;
};

MURALIS_TEST_MAIN(TestWallpaperPipeline)

} // namespace tst_wallpaperpipeline

#include "tst_wallpaperpipeline.moc"
