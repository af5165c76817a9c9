#include "engine/FrameConverter.h"
#include "engine/GStreamerVideoWallpaperBackend.h"
#include "engine/GStreamerWallpaperPlayer.h"
#include "engine/PipelineTools.h"
#include "engine/WallpaperPipeline.h"
#include "platform/fake/FakeFrameSurface.h"
#include "support/FfmpegClip.h"
#include "support/TestMain.h"

#include <gst/video/video.h>

#include <QSignalSpy>

using namespace muralis;

Q_DECLARE_METATYPE(FrameConverter::Crop)

namespace {

// Colours as BT.709 limited-range Y, U and V, and as the display shows them.
struct YuvColour {
    quint8 y, u, v;
    QColor rgb;
};
const YuvColour kRed{63, 102, 240, QColor(255, 0, 0)};
const YuvColour kGreen{173, 42, 26, QColor(0, 255, 0)};
const YuvColour kBlue{32, 240, 118, QColor(0, 0, 255)};

// A decoded frame of `format` and `size` in one colour, with a band of `margin`
// columns on each side in another.
struct TestFrame {
    TestFrame(GstVideoFormat format, QSize size, const YuvColour& inside, const YuvColour& sides, int margin)
    {
        gst_video_info_set_format(&info, format, guint(size.width()), guint(size.height()));
        info.colorimetry.matrix = GST_VIDEO_COLOR_MATRIX_BT709;
        info.colorimetry.range = GST_VIDEO_COLOR_RANGE_16_235;
        buffer = gst_buffer_new_allocate(nullptr, info.size, nullptr);
        gst_video_frame_map(&frame, &info, buffer, GstMapFlags(GST_MAP_READ | GST_MAP_WRITE));
        const GstVideoFormatInfo* finfo = info.finfo;
        for (int c = 0; c < 3; ++c) {
            const int width = GST_VIDEO_FRAME_COMP_WIDTH(&frame, c);
            const int height = GST_VIDEO_FRAME_COMP_HEIGHT(&frame, c);
            const int edge = GST_VIDEO_FORMAT_INFO_SCALE_WIDTH(finfo, c, margin);
            auto* data = static_cast<quint8*>(GST_VIDEO_FRAME_COMP_DATA(&frame, c));
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const YuvColour& colour = x < edge || x >= width - edge ? sides : inside;
                    data[y * GST_VIDEO_FRAME_COMP_STRIDE(&frame, c) + x * GST_VIDEO_FRAME_COMP_PSTRIDE(&frame, c)]
                        = c == 0 ? colour.y
                        : c == 1 ? colour.u
                                 : colour.v;
                }
        }
    }
    ~TestFrame()
    {
        gst_video_frame_unmap(&frame);
        gst_buffer_unref(buffer);
    }
    GstVideoInfo info;
    GstBuffer* buffer = nullptr;
    GstVideoFrame frame;
};

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12
        && std::abs(a.blue() - b.blue()) <= 12;
}

} // namespace

// The GStreamer pipeline of the video wallpaper without windows: loading, its
// failures, the seamless loop, pausing, sound, and one decoder per file.
class TestWallpaperPipeline : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        gst_init(nullptr, nullptr);
        QVERIFY(m_dir.isValid());
        m_clip = m_dir.filePath(QStringLiteral("clip.mp4"));
        m_withSound = m_dir.filePath(QStringLiteral("sound.mp4"));
        m_soundOnly = m_dir.filePath(QStringLiteral("sound-only.m4a"));
        if (!test::makeClip(m_clip,
                            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("testsrc=size=160x120:rate=25:duration=0.4"), QStringLiteral("-c:v"),
                             QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")})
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

    void cropsToFillTheArea_data()
    {
        QTest::addColumn<QSize>("video");
        QTest::addColumn<QSize>("area");
        QTest::addColumn<FrameConverter::Crop>("expected");
        using Crop = FrameConverter::Crop;
        QTest::newRow("same proportions") << QSize(1920, 1080) << QSize(1280, 720) << Crop{};
        QTest::newRow("4:3 on 16:9 cuts top and bottom") << QSize(640, 480) << QSize(1920, 1080) << Crop{0, 0, 60, 60};
        QTest::newRow("16:9 on 4:3 cuts the sides") << QSize(1920, 1080) << QSize(1024, 768) << Crop{240, 240, 0, 0};
        QTest::newRow("odd margin keeps the first one even")
            << QSize(1921, 1080) << QSize(1920, 1080) << Crop{0, 1, 0, 0};
        QTest::newRow("portrait video on a landscape screen")
            << QSize(1080, 1920) << QSize(1920, 1080) << Crop{0, 0, 656, 656};
        QTest::newRow("no video size yet") << QSize() << QSize(1920, 1080) << Crop{};
    }
    void cropsToFillTheArea()
    {
        QFETCH(QSize, video);
        QFETCH(QSize, area);
        QFETCH(FrameConverter::Crop, expected);
        const FrameConverter::Crop crop = FrameConverter::fillCrop(video, area);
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
        QTest::newRow("16:9 on 4:3 cuts the sides")
            << int(GST_VIDEO_FORMAT_I420) << QSize(160, 90) << 20 << QSize(120, 90);
        QTest::newRow("YV12 keeps its planes apart")
            << int(GST_VIDEO_FORMAT_YV12) << QSize(64, 36) << 0 << QSize(64, 36);
        QTest::newRow("a width that is no multiple of the vector block")
            << int(GST_VIDEO_FORMAT_I420) << QSize(120, 90) << 0 << QSize(120, 90);
    }
    void convertsFramesIntoTheDisplaysPixels()
    {
        QFETCH(int, format);
        QFETCH(QSize, video);
        QFETCH(int, margin);
        QFETCH(QSize, surface);
        for (const YuvColour& colour : {kRed, kBlue}) {
            TestFrame frame(GstVideoFormat(format), video, colour, kGreen, margin);
            const FrameConverter converter(frame.info, surface);
            QVERIFY(converter.isValid());
            // 0xffRRGGBB: blue first in memory, with the room the conversion may write into after the last row.
            QByteArray memory(surface.width() * surface.height() * 4 + FramePictures::TailBytes, '\0');
            QImage picture(reinterpret_cast<uchar*>(memory.data()), surface.width(), surface.height(),
                           QImage::Format_RGB32);
            converter.convert(frame.frame, picture.bits(), int(picture.bytesPerLine()));
            for (const QPoint p : {QPoint(0, 0), QPoint(surface.width() / 2, surface.height() / 2),
                                   QPoint(surface.width() - 1, surface.height() - 1)})
                QVERIFY2(
                    near(picture.pixelColor(p), colour.rgb),
                    qPrintable(QStringLiteral("%1,%2 is %3").arg(p.x()).arg(p.y()).arg(picture.pixelColor(p).name())));
        }
    }

    void givesTheDecoderTheThreadsOneScreenNeeds_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("expected");
        QTest::newRow("1080p30") << QSize(1920, 1080) << 30.0 << 1;
        QTest::newRow("720p60") << QSize(1280, 720) << 60.0 << 1;
        QTest::newRow("1080p60") << QSize(1920, 1080) << 60.0 << 2;
        QTest::newRow("tiny") << QSize(160, 120) << 25.0 << 1;
    }
    void givesTheDecoderTheThreadsOneScreenNeeds()
    {
        QFETCH(QSize, size);
        QFETCH(double, rate);
        QFETCH(int, expected);
        QCOMPARE(pipelinetools::decoderThreads(size, rate), std::min(expected, QThread::idealThreadCount()));
        const int uhd = pipelinetools::decoderThreads(QSize(3840, 2160), 30.0);
        QVERIFY(uhd >= std::min(4, QThread::idealThreadCount()) && uhd <= QThread::idealThreadCount());
    }

    void failsWithAReason_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason"); // part of the message, empty for any
        QTest::newRow("missing file") << "missing.mp4"
                                      << "";
        QTest::newRow("not a video") << "garbage.mp4"
                                     << "";
        QTest::newRow("sound without pictures") << "sound-only.m4a"
                                                << "no video";
    }
    void failsWithAReason()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        const QString path = m_dir.filePath(file);
        if (file == QStringLiteral("garbage.mp4")) {
            QFile garbage(path);
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            garbage.write(QByteArray(4096, 'x'));
        }
        WallpaperPipeline pipeline(path);
        QSignalSpy changed(&pipeline, &WallpaperPipeline::stateChanged);
        QTRY_COMPARE_WITH_TIMEOUT(pipeline.state(), WallpaperPipeline::State::failed, 10000);
        QVERIFY(!pipeline.errorString().isEmpty());
        QVERIFY2(pipeline.errorString().contains(reason), qPrintable(pipeline.errorString()));
        QTRY_VERIFY(!changed.isEmpty());
    }

    void loopsWhileAClientPlaysAndStopsWhenNoneDoes()
    {
        WallpaperPipeline pipeline(m_clip);
        QTRY_COMPARE_WITH_TIMEOUT(pipeline.state(), WallpaperPipeline::State::ready, 10000);
        QCOMPARE(pipeline.videoSize(), QSize(160, 120));
        const int first = pipeline.attachClient();
        const int second = pipeline.attachClient();
        QVERIFY(!pipeline.isRunning());
        pipeline.setClientPlaying(first, true);
        pipeline.setClientPlaying(second, true);
        QVERIFY(pipeline.isRunning());
        // A 0.4 s clip runs through its end several times.
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.passes() >= 3, 10000);

        pipeline.setClientPlaying(first, false);
        QVERIFY2(pipeline.isRunning(), "one screen still plays");
        const qint64 before = pipeline.passes();
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.passes() > before, 5000);

        pipeline.setClientPlaying(second, false);
        QVERIFY(!pipeline.isRunning());
        QTest::qWait(200); // a pass under way may still end
        const qint64 paused = pipeline.passes();
        QTest::qWait(1000);
        QCOMPARE(pipeline.passes(), paused);

        pipeline.detachClient(first);
        pipeline.setClientPlaying(second, true);
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.passes() > paused, 5000);
    }

    // Each frame is converted once per size of surface and shown on every surface of
    // that size; paused, nothing more is shown and the pictures no surface shows go.
    void showsFramesOnSurfacesOfEachSizeAndLetsGoOfPicturesWhilePaused()
    {
        WallpaperPipeline pipeline(m_clip);
        QTRY_COMPARE_WITH_TIMEOUT(pipeline.state(), WallpaperPipeline::State::ready, 10000);
        FakeFrameSurface left(QSize(80, 60)), right(QSize(80, 60)), small(QSize(40, 30));
        FakeFrameSurface noMemory(QSize(64, 48));
        noMemory.picturesAvailable = false;
        QList<int> clients;
        for (FakeFrameSurface* surface : {&left, &right, &small}) {
            clients.append(pipeline.attachClient());
            QVERIFY(pipeline.attachWindow(clients.last(), *surface));
        }
        const int refused = pipeline.attachClient();
        QVERIFY(!pipeline.attachWindow(refused, noMemory));
        QCOMPARE(pipeline.conversionCount(), 2);

        for (int client : std::as_const(clients))
            pipeline.setClientPlaying(client, true);
        QTRY_VERIFY_WITH_TIMEOUT(left.shownCount() > 10 && right.shownCount() > 10 && small.shownCount() > 10, 10000);
        QCOMPARE(pipeline.pictureCount(), 2 * WallpaperFrameSink::PicturesPerSize);
        QVERIFY(pipeline.frameStats(clients[0]).rendered > 10);
        QCOMPARE(pipeline.frameStats(clients[0]).irregular, 0);

        for (int client : std::as_const(clients))
            pipeline.setClientPlaying(client, false);
        QTRY_COMPARE_WITH_TIMEOUT(pipeline.pictureCount(), 2, 5000); // the one shown of each size
        const int shown = left.shownCount();
        QTest::qWait(500);
        QCOMPARE(left.shownCount(), shown);

        // Played again, the pictures come back.
        pipeline.setClientPlaying(clients[0], true);
        QTRY_VERIFY_WITH_TIMEOUT(left.shownCount() > shown + 5, 5000);
        QVERIFY(right.shownCount() <= shown + 1); // a paused surface keeps its last frame
        for (int client : std::as_const(clients))
            pipeline.detachWindow(client);
        QCOMPARE(pipeline.conversionCount(), 0);
    }

    // The file is emptied or cut short while it plays: the pass that brings no frame
    // ends playback, instead of looping on nothing at full speed for ever.
    void aPassWithoutFramesEndsPlayback_data()
    {
        QTest::addColumn<double>("kept"); // share of the file left
        QTest::newRow("emptied") << 0.0;
        QTest::newRow("cut short") << 0.3;
    }
    void aPassWithoutFramesEndsPlayback()
    {
        QFETCH(double, kept);
        const QString path
            = m_dir.filePath(QStringLiteral("shrinking-%1.mp4").arg(QLatin1String(QTest::currentDataTag())));
        QFile::remove(path);
        QVERIFY(QFile::copy(m_clip, path));
        WallpaperPipeline pipeline(path);
        QSignalSpy ranOut(&pipeline, &WallpaperPipeline::framesRanOut);
        QTRY_COMPARE_WITH_TIMEOUT(pipeline.state(), WallpaperPipeline::State::ready, 10000);
        FakeFrameSurface surface(QSize(80, 60));
        const int client = pipeline.attachClient();
        QVERIFY(pipeline.attachWindow(client, surface));
        pipeline.setClientPlaying(client, true);
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.passes() >= 2, 10000);

        QFile file(path);
        QVERIFY(file.resize(qint64(file.size() * kept)));
        QTRY_VERIFY_WITH_TIMEOUT(!ranOut.isEmpty(), 10000);
        QCOMPARE(pipeline.state(), WallpaperPipeline::State::failed);
        QVERIFY(!pipeline.isRunning());
        const qint64 passes = pipeline.passes();
        QTest::qWait(500);
        QCOMPARE(pipeline.passes(), passes);
        QCOMPARE(ranOut.size(), 1);
    }

    void playsSoundOnlyOnceAVolumeIsSet()
    {
        WallpaperPipeline pipeline(m_withSound);
        QSignalSpy failures(&pipeline, &WallpaperPipeline::playbackFailed);
        QTRY_COMPARE_WITH_TIMEOUT(pipeline.state(), WallpaperPipeline::State::ready, 10000);
        const int client = pipeline.attachClient();
        pipeline.setClientPlaying(client, true);
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.passes() >= 1, 10000);
        // The silent sink gives way to a real one (a stand-in where no audio device exists).
        pipeline.setClientVolume(client, 0.5f);
        const qint64 before = pipeline.passes();
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.passes() >= before + 2, 10000);
        pipeline.setClientVolume(client, 0.0f);
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.passes() >= before + 3, 10000);
        QVERIFY(failures.isEmpty());
    }

    void playersOfOneFileShareOneDecoder()
    {
        GStreamerVideoWallpaperBackend backend;
        auto first = backend.createPlayer(m_clip);
        auto second = backend.createPlayer(m_dir.path() + QStringLiteral("/./clip.mp4"));
        auto other = backend.createPlayer(m_withSound);
        auto* a = static_cast<GStreamerWallpaperPlayer*>(first.get());
        auto* b = static_cast<GStreamerWallpaperPlayer*>(second.get());
        auto* c = static_cast<GStreamerWallpaperPlayer*>(other.get());
        QCOMPARE(a->pipeline(), b->pipeline());
        QVERIFY(a->pipeline() != c->pipeline());

        QSignalSpy ready(b, &WallpaperPlayer::statusChanged);
        QTRY_COMPARE_WITH_TIMEOUT(b->status(), WallpaperPlayer::Status::readyToPlay, 10000);
        QVERIFY(!ready.isEmpty());
        a->play();
        b->play();
        QVERIFY(a->isPlaying() && b->isPlaying());
        b->pause();
        QVERIFY(!b->isPlaying());
        QVERIFY2(a->pipeline()->isRunning(), "the other screen keeps playing");

        // Once every player let go, the same file gets a fresh pipeline.
        a->removeItem();
        b->removeItem();
        QVERIFY(!a->pipeline());
        auto third = backend.createPlayer(m_clip);
        QVERIFY(static_cast<GStreamerWallpaperPlayer*>(third.get())->pipeline() != nullptr);
        QCOMPARE(third->status(), WallpaperPlayer::Status::unknown);
    }

    void aFailedFileIsNotSharedAgain()
    {
        GStreamerVideoWallpaperBackend backend;
        const QString path = m_dir.filePath(QStringLiteral("broken.mp4"));
        QFile broken(path);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray(4096, 'y'));
        broken.close();
        auto failed = backend.createPlayer(path);
        QTRY_COMPARE_WITH_TIMEOUT(failed->status(), WallpaperPlayer::Status::failed, 10000);
        QVERIFY(!failed->errorString().isEmpty());

        // Fixed in place: a new player tries again instead of inheriting the failure.
        QFile::remove(path);
        QVERIFY(QFile::copy(m_clip, path));
        auto retried = backend.createPlayer(path);
        QTRY_COMPARE_WITH_TIMEOUT(retried->status(), WallpaperPlayer::Status::readyToPlay, 10000);
        QCOMPARE(failed->status(), WallpaperPlayer::Status::failed);
    }

private:
    QTemporaryDir m_dir;
    QString m_clip;
    QString m_withSound;
    QString m_soundOnly;
};

MURALIS_TEST_MAIN(TestWallpaperPipeline)
#include "tst_wallpaperpipeline.moc"
