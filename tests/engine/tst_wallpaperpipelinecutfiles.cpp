#include "engine/PipelineTestClock.h"
#include "engine/WallpaperPipeline.h"
#include "platform/fake/FakeFrameSurface.h"
#include "support/FfmpegClip.h"
#include "support/GstElements.h"
#include "support/TestMain.h"

#include <gst/gst.h>

#include <QFile>

#include <QSignalSpy>
#include <atomic>

namespace tst_wallpaperpipelinecutfiles {

using namespace muralis;

// The video wallpaper's pipeline on a file that is emptied or cut short: playback
// ends, once, instead of looping on nothing or freezing.
class TestWallpaperPipelineCutFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        gst_init(nullptr, nullptr);
        QVERIFY(m_dir.isValid());
        m_clip = m_dir.filePath(QStringLiteral("clip.mp4"));
        if (!test::makeTestPatternClip(m_clip, 0.4))
            QSKIP("ffmpeg could not make the test clip");
    }

    // The file is emptied or cut short while it plays: the look at the file, each
    // second, ends playback, instead of looping on nothing at full speed for ever.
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
        WallpaperPipeline pipeline(m_clock.scheduler, path);
        QSignalSpy ranOut(&pipeline, &WallpaperPipeline::framesRanOut);
        QTRY_COMPARE_WITH_TIMEOUT(pipeline.state(), WallpaperPipeline::State::ready, 10000);
        FakeFrameSurface surface(QSize(80, 60));
        const int client = pipeline.attachClient();
        QVERIFY(pipeline.attachWindow(client, surface));
        pipeline.setClientPlaying(client, true);
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.passes() >= 2, 10000);

        QFile file(path);
        QVERIFY(file.resize(qint64(file.size() * kept)));
        m_clock.advance(std::chrono::seconds(1));
        QTRY_VERIFY_WITH_TIMEOUT(!ranOut.isEmpty(), 10000);
        QCOMPARE(pipeline.state(), WallpaperPipeline::State::failed);
        QVERIFY(!pipeline.isRunning());
        const qint64 passes = pipeline.passes();
        // Real time: GStreamer's threads would end a pass in that time; no event tells that none comes.
        QTest::qWait(500);
        m_clock.advance(std::chrono::seconds(3));
        QCOMPARE(pipeline.passes(), passes);
        QCOMPARE(ranOut.size(), 1);
    }

    // A clip cut short while it plays, or before it starts (a pass ends before the
    // clip's length and the next one waits for the part that is missing, showing one
    // frame all the while), ends playback within seconds instead of freezing.
    void aClipCutShortEndsPlayback_data()
    {
        QTest::addColumn<double>("kept"); // share of the file left
        QTest::addColumn<bool>("whilePlaying");
        QTest::newRow("cut to 5 % while it plays") << 0.05 << true;
        QTest::newRow("cut to 50 % while it plays") << 0.5 << true;
        QTest::newRow("cut to 5 % before it starts") << 0.05 << false;
    }
    void aClipCutShortEndsPlayback()
    {
        QFETCH(double, kept);
        QFETCH(bool, whilePlaying);
        // 20 s with its index in front, as the catalogue serves videos: a file cut
        // short still opens and states its whole length.
        const QString whole = m_dir.filePath(QStringLiteral("long.mp4"));
        if (!QFile::exists(whole)
            && !test::makeClip(whole,
                               QStringLiteral("-f lavfi -i testsrc=size=160x120:rate=25:duration=20 "
                                              "-c:v libx264 -preset ultrafast -b:v 400k -g 25 "
                                              "-pix_fmt yuv420p -movflags +faststart")
                                   .split(u' ')))
            QSKIP("ffmpeg could not make the test clip");
        const QString path = m_dir.filePath(QStringLiteral("cut-%1.mp4").arg(QLatin1String(QTest::currentDataTag())));
        QFile::remove(path);
        QVERIFY(QFile::copy(whole, path));
        QFile file(path);
        if (!whilePlaying)
            QVERIFY(file.resize(qint64(file.size() * kept)));
        WallpaperPipeline pipeline(m_clock.scheduler, path);
        QSignalSpy ranOut(&pipeline, &WallpaperPipeline::framesRanOut);
        QTRY_COMPARE_WITH_TIMEOUT(pipeline.state(), WallpaperPipeline::State::ready, 10000);
        FakeFrameSurface surface(QSize(80, 60));
        const int client = pipeline.attachClient();
        QVERIFY(pipeline.attachWindow(client, surface));
        pipeline.setClientPlaying(client, true);
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.frameStats(client).rendered >= 5, 10000);
        if (whilePlaying) {
            QVERIFY(file.resize(qint64(file.size() * kept)));
            // The next look at the file, a second later.
            m_clock.advance(std::chrono::seconds(1));
        }

        // Cut before it starts, a pass ends 19 s before the video's length: the frames'
        // own times tell, in real time.
        QTRY_VERIFY_WITH_TIMEOUT(!ranOut.isEmpty(), 15000);
        QCOMPARE(pipeline.state(), WallpaperPipeline::State::failed);
        QVERIFY(!pipeline.isRunning());
        // More looks at the file, and real time for messages from GStreamer's threads
        // still on their way; no event tells that none tells again.
        m_clock.advance(std::chrono::seconds(3));
        QTest::qWait(300);
        QCOMPARE(ranOut.size(), 1);
    }

    // A machine that stalls (a stopped process, a debugger, swapping) holds the
    // pipeline for seconds: no frame comes all the while, yet the file is whole, so
    // the video plays on afterwards instead of ending as cut short.
    void aStallIsNotACut()
    {
        FakeFrameSurface surface(QSize(80, 60));
        WallpaperPipeline pipeline(m_clock.scheduler, m_clip);
        QSignalSpy ranOut(&pipeline, &WallpaperPipeline::framesRanOut);
        QTRY_COMPARE_WITH_TIMEOUT(pipeline.state(), WallpaperPipeline::State::ready, 10000);
        const int client = pipeline.attachClient();
        QVERIFY(pipeline.attachWindow(client, surface));
        pipeline.setClientPlaying(client, true);
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.frameStats(client).rendered > 5, 10000);

        GstElement* sink = test::findElement(pipeline.element(), {"Sink", "Video"});
        QVERIFY(sink);
        // The sink's thread held until the test lets it go, while the clock moves on 7 s.
        GstPad* pad = gst_element_get_static_pad(sink, "sink");
        static std::atomic<int> stall;
        stall = 1;
        gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad*, GstPadProbeInfo*, gpointer) {
                stall = 2;
                while (stall == 2)
                    g_usleep(1000);
                return GST_PAD_PROBE_REMOVE;
            },
            nullptr, nullptr);
        gst_object_unref(pad);
        QTRY_COMPARE_WITH_TIMEOUT(stall.load(), 2, 10000);
        for (int second = 0; second < 7; ++second)
            m_clock.advance(std::chrono::seconds(1));
        // Real time: the streaming threads run on against the held sink meanwhile.
        QTest::qWait(300);
        stall = 0;
        m_clock.advance(std::chrono::seconds(1));
        QVERIFY2(ranOut.isEmpty(), qPrintable(pipeline.errorString()));
        QCOMPARE(pipeline.state(), WallpaperPipeline::State::ready);
        QVERIFY(pipeline.isRunning());
        const qint64 rendered = pipeline.frameStats(client).rendered;
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.frameStats(client).rendered > rendered + 5, 10000);
        QVERIFY(ranOut.isEmpty());
    }

private:
    QTemporaryDir m_dir;
    test::PipelineTestClock m_clock;
    QString m_clip;
};

MURALIS_TEST_MAIN(TestWallpaperPipelineCutFiles)

} // namespace tst_wallpaperpipelinecutfiles

#include "tst_wallpaperpipelinecutfiles.moc"
