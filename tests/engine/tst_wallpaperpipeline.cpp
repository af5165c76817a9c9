#include "engine/GStreamerVideoWallpaperBackend.h"
#include "engine/GStreamerWallpaperPlayer.h"
#include "engine/PipelineTools.h"
#include "engine/VideoOverlayBranch.h"
#include "engine/WallpaperPipeline.h"
#include "platform/X11DesktopWindow.h"
#include "support/FfmpegClip.h"
#include "support/TestMain.h"

#include <QSignalSpy>

using namespace muralis;

Q_DECLARE_METATYPE(VideoOverlayBranch::Crop)

// The GStreamer pipeline of the video wallpaper without windows: loading, its
// failures, the seamless loop, pausing, sound, and one decoder per file.
class TestWallpaperPipeline : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_clip = m_dir.filePath("clip.mp4");
        m_withSound = m_dir.filePath("sound.mp4");
        m_soundOnly = m_dir.filePath("sound-only.m4a");
        if (!test::makeClip(m_clip,
                            {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=0.4", "-c:v", "libx264",
                             "-pix_fmt", "yuv420p"})
            || !test::makeClip(m_withSound,
                               {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=0.4", "-f", "lavfi", "-i",
                                "sine=frequency=440:duration=0.4", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a",
                                "aac", "-shortest"})
            || !test::makeClip(m_soundOnly, {"-f", "lavfi", "-i", "sine=frequency=440:duration=0.4", "-c:a", "aac"}))
            QSKIP("ffmpeg could not make the test clips");
    }

    void cropsToFillTheArea_data()
    {
        QTest::addColumn<QSize>("video");
        QTest::addColumn<QSize>("area");
        QTest::addColumn<VideoOverlayBranch::Crop>("expected");
        using Crop = VideoOverlayBranch::Crop;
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
        QFETCH(VideoOverlayBranch::Crop, expected);
        const VideoOverlayBranch::Crop crop = VideoOverlayBranch::fillCrop(video, area);
        QCOMPARE(crop.left, expected.left);
        QCOMPARE(crop.right, expected.right);
        QCOMPARE(crop.top, expected.top);
        QCOMPARE(crop.bottom, expected.bottom);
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
        if (file == "garbage.mp4") {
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
        X11DesktopWindow desktopWindow;
        GStreamerVideoWallpaperBackend backend(desktopWindow);
        auto first = backend.createPlayer(m_clip);
        auto second = backend.createPlayer(m_dir.path() + "/./clip.mp4");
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
        X11DesktopWindow desktopWindow;
        GStreamerVideoWallpaperBackend backend(desktopWindow);
        const QString path = m_dir.filePath("broken.mp4");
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
