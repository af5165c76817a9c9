#include "engine/PipelineTestClock.h"
#include "engine/PipelineTools.h"
#include "engine/WallpaperPipeline.h"
#include "platform/fake/FakeFrameSurface.h"
#include "support/FfmpegClip.h"
#include "support/GstElements.h"
#include "support/TestMain.h"

#include <gst/gst.h>

#include <QSet>
#include <QSignalSpy>

#include <cmath>

#include <memory>
#include <mutex>

namespace tst_wallpaperpipelineclock {

using namespace muralis;
using test::findElement;

namespace {

// What passed one pad: the running time at which each segment starts, and each frame's timestamp.
// The record lives as long as the probe that fills it: the pipeline may still run a
// little after the test that watched it has ended.
struct PadRecord {
    struct Data {
        std::mutex lock;
        QList<quint64> segmentStarts;
        QList<quint64> frames;
    };
    std::shared_ptr<Data> data = std::make_shared<Data>();
    std::mutex& lock = data->lock;
    QList<quint64>& segmentStarts = data->segmentStarts;
    QList<quint64>& frames = data->frames;

    void attach(GstElement* element)
    {
        GstPad* pad = gst_element_get_static_pad(element, "sink");
        gst_pad_add_probe(
            pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
            [](GstPad*, GstPadProbeInfo* info, gpointer user) {
                Data& self = **static_cast<std::shared_ptr<Data>*>(user);
                std::lock_guard guard(self.lock);
                if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
                    self.frames.append(GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info)));
                } else if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_SEGMENT) {
                    const GstSegment* segment = nullptr;
                    gst_event_parse_segment(GST_PAD_PROBE_INFO_EVENT(info), &segment);
                    self.segmentStarts.append(gst_segment_to_running_time(segment, GST_FORMAT_TIME, segment->start));
                }
                return GST_PAD_PROBE_OK;
            },
            new std::shared_ptr<Data>(data), [](gpointer user) { delete static_cast<std::shared_ptr<Data>*>(user); });
        gst_object_unref(pad);
    }
};

} // namespace

// The video wallpaper's pipeline against the real clock: the seamless loop over many
// passes, and a decoder that falls behind.
class TestWallpaperPipelineClock : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        gst_init(nullptr, nullptr);
        QVERIFY(m_dir.isValid());
        m_clip = m_dir.filePath(QStringLiteral("clip.mp4"));
        m_second = m_dir.filePath(QStringLiteral("second.mp4"));
        m_numbered = m_dir.filePath(QStringLiteral("numbered.mp4"));
        // Frame n of 25 is grey at level 16 + 8n: its shown picture tells which frame it was.
        if (!test::makeTestPatternClip(m_second, 1) || !test::makeTestPatternClip(m_clip, 0.4)
            || !test::makeClip(m_numbered,
                               QStringLiteral("-f lavfi -i color=c=black:s=64x48:r=25:d=1,geq=lum=16+8*N:cb=128:cr=128 "
                                              "-c:v libx264 -crf 4 -pix_fmt yuv420p")
                                   .split(u' ')))
            QSKIP("ffmpeg could not make the test clips");
    }

    // Looped for many passes against the real clock, a clip keeps every frame: the
    // decoder and the sink count the same running time at each loop point, so the
    // decoder never thinks itself late and drops frames that the sink never sees.
    void everyFrameOfEveryPassReachesTheSink()
    {
        constexpr int kPasses = 15;
        constexpr int kFramesPerPass = 25;
        WallpaperPipeline pipeline(m_clock.scheduler, m_second);
        QTRY_COMPARE_WITH_TIMEOUT(pipeline.state(), WallpaperPipeline::State::ready, 10000);
        GstElement* decoder = findElement(pipeline.element(), {"Decoder", "Video"});
        GstElement* sink = findElement(pipeline.element(), {"Sink", "Video"});
        QVERIFY(decoder && sink);
        PadRecord decoderIn, sinkIn;
        decoderIn.attach(decoder);
        sinkIn.attach(sink);
        FakeFrameSurface surface(QSize(80, 60));
        const int client = pipeline.attachClient();
        QVERIFY(pipeline.attachWindow(client, surface));
        pipeline.setClientPlaying(client, true);
        // The probes came after the first frame: the first pass counts from the second pass on.
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.passes() >= kPasses + 2, (kPasses + 10) * 1000);
        pipeline.setClientPlaying(client, false);

        std::scoped_lock guard(decoderIn.lock, sinkIn.lock);
        // A segment on its way from the decoder to the sink when the probes came is seen
        // by the sink's alone: compare the loop points that both saw.
        QList<quint64>& decoderStarts = decoderIn.segmentStarts;
        QList<quint64>& sinkStarts = sinkIn.segmentStarts;
        while (!decoderStarts.isEmpty() && !sinkStarts.isEmpty() && sinkStarts.first() < decoderStarts.first())
            sinkStarts.removeFirst();
        while (!decoderStarts.isEmpty() && !sinkStarts.isEmpty() && decoderStarts.first() < sinkStarts.first())
            decoderStarts.removeFirst();
        QVERIFY(sinkStarts.size() >= kPasses);
        const int loopPoints = int(std::min(decoderStarts.size(), sinkStarts.size()));
        QCOMPARE(decoderStarts.mid(0, loopPoints), sinkStarts.mid(0, loopPoints));
        // Each pass starts where the one before ended.
        for (int i = 1; i < loopPoints; ++i)
            QCOMPARE(sinkStarts.at(i) - sinkStarts.at(i - 1), quint64(GST_SECOND));

        // The frames that reached the sink, pass by pass: all of them, in order.
        QList<QList<quint64>> passes{{}};
        for (quint64 pts : std::as_const(sinkIn.frames)) {
            if (!passes.last().isEmpty() && pts <= passes.last().last())
                passes.append(QList<quint64>());
            passes.last().append(pts);
        }
        QVERIFY(passes.size() > kPasses);
        // Every frame a pass holds is one of the clip's, in order. A loop that is not
        // joined loses a frame or more at each of its 15 loop points; a machine busy
        // with other work may make one frame late on its own, which the decoder skips.
        quint64 firstFrame = passes.at(1).first();
        for (int pass = 2; pass <= kPasses; ++pass)
            firstFrame = std::min(firstFrame, passes.at(pass).first());
        constexpr quint64 kFrameStep = GST_SECOND / kFramesPerPass;
        int missing = 0;
        for (int pass = 1; pass <= kPasses; ++pass) {
            const QList<quint64>& frames = passes.at(pass);
            for (int i = 0; i < frames.size(); ++i) {
                QVERIFY(frames.at(i) >= firstFrame && (frames.at(i) - firstFrame) % kFrameStep == 0);
                QVERIFY(i == 0 || frames.at(i) > frames.at(i - 1));
            }
            missing += kFramesPerPass - int(frames.size());
        }
        QVERIFY2(missing <= 2, qPrintable(QStringLiteral("%1 frames missing").arg(missing)));
        const WallpaperPipeline::FrameStats stats = pipeline.frameStats(client);
        QVERIFY2(stats.dropped <= 2, qPrintable(QString::number(stats.dropped)));
        // Irregular frames are shown off their own times: the join is checked above by
        // the frames' timestamps; a machine busy with other work shows a few late.
        QVERIFY2(stats.irregular <= stats.rendered / 25, qPrintable(QString::number(stats.irregular)));
        QVERIFY(stats.rendered >= kPasses * kFramesPerPass);
    }

    // A pass may end just as the video pauses (a window covers the screen): its next
    // pass waits for play. A seek made then would wait for the demuxer, which the
    // paused sink holds up, while holding the pipeline's state lock: playing again,
    // pausing or stopping would wait for ever.
    void aPassEndingAsTheVideoPausesWaitsForPlay()
    {
        auto pipeline = std::make_unique<WallpaperPipeline>(m_clock.scheduler, m_second);
        QTRY_COMPARE_WITH_TIMEOUT(pipeline->state(), WallpaperPipeline::State::ready, 10000);
        GstElement* element = pipeline->element();
        FakeFrameSurface surface(QSize(80, 60));
        const int client = pipeline->attachClient();
        QVERIFY(pipeline->attachWindow(client, surface));
        const auto pauseAtAPassEnd = [&] {
            pipeline->setClientPlaying(client, false);
            QCOMPARE(gst_element_get_state(element, nullptr, nullptr, 10 * GST_SECOND), GST_STATE_CHANGE_SUCCESS);
            // The demuxer's thread now waits for the paused sink; the pass ends.
            pipelinetools::loopAgainSoon(element);
            QTRY_VERIFY_WITH_TIMEOUT(pipelinetools::loopWaitsForPlay(element), 5000);
        };

        pipeline->setClientPlaying(client, true);
        QTRY_VERIFY_WITH_TIMEOUT(pipeline->frameStats(client).rendered > 5, 10000);
        pauseAtAPassEnd();
        // Played again, the pass that waited starts, and frames come.
        const qint64 rendered = pipeline->frameStats(client).rendered;
        pipeline->setClientPlaying(client, true);
        QTRY_VERIFY_WITH_TIMEOUT(!pipelinetools::loopWaitsForPlay(element), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(pipeline->frameStats(client).rendered > rendered + 10, 10000);

        // A seek from the start makes a pass of its own.
        pauseAtAPassEnd();
        pipeline->restart();
        QVERIFY(!pipelinetools::loopWaitsForPlay(element));

        // Stopped while a pass waits: the pipeline ends at once.
        pipeline->setClientPlaying(client, true);
        QTRY_VERIFY_WITH_TIMEOUT(pipeline->frameStats(client).rendered > rendered + 20, 10000);
        pauseAtAPassEnd();
        pipeline.reset();
    }

    // A frame the decoder drops because it fell behind its time never reached the
    // sink: the surface's statistics count it as late all the same.
    void framesTheDecoderDropsCountAsLate()
    {
        WallpaperPipeline pipeline(m_clock.scheduler, m_clip);
        QTRY_COMPARE_WITH_TIMEOUT(pipeline.state(), WallpaperPipeline::State::ready, 10000);
        FakeFrameSurface surface(QSize(80, 60));
        const int client = pipeline.attachClient();
        QVERIFY(pipeline.attachWindow(client, surface));
        pipeline.setClientPlaying(client, true);
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.frameStats(client).rendered > 5, 10000);
        QCOMPARE(pipeline.frameStats(client).dropped, 0);

        // Tell the decoder, as the sink would, that its frames come a second too late;
        // the sink's own word, which would take it back at once, is silenced.
        GstElement* sink = findElement(pipeline.element(), {"Sink", "Video"});
        QVERIFY(sink);
        g_object_set(sink, "qos", FALSE, nullptr);
        GstPad* pad = gst_element_get_static_pad(sink, "sink");
        QVERIFY(gst_pad_push_event(
            pad,
            gst_event_new_qos(GST_QOS_TYPE_UNDERFLOW, 2.0, GST_SECOND, gst_element_get_current_running_time(sink))));
        gst_object_unref(pad);
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.frameStats(client).dropped > 0, 5000);
        // Once past the late stretch, frames are shown again.
        const qint64 rendered = pipeline.frameStats(client).rendered;
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.frameStats(client).rendered > rendered + 5, 10000);
    }

    // A machine so busy that the decoder cannot keep up: it drops ever longer runs of
    // frames for being late, whole passes of the loop among them. The file still holds
    // its video, so the wallpaper plays on (those frames counted late) instead of
    // stopping as if the file had been emptied or cut short.
    void aDecoderFarBehindKeepsPlaying()
    {
        WallpaperPipeline pipeline(m_clock.scheduler, m_clip);
        QSignalSpy ranOut(&pipeline, &WallpaperPipeline::framesRanOut);
        QTRY_COMPARE_WITH_TIMEOUT(pipeline.state(), WallpaperPipeline::State::ready, 10000);
        GstElement* decoder = findElement(pipeline.element(), {"Decoder", "Video"});
        QVERIFY(decoder);
        FakeFrameSurface surface(QSize(80, 60));
        const int client = pipeline.attachClient();
        QVERIFY(pipeline.attachWindow(client, surface));
        pipeline.setClientPlaying(client, true);
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.frameStats(client).rendered > 5, 10000);

        // From now on each frame takes the decoder 100 ms: 10 frames a second of a 25
        // frames a second clip.
        GstPad* pad = gst_element_get_static_pad(decoder, "sink");
        const gulong slow = gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad*, GstPadProbeInfo*, gpointer) {
                g_usleep(100'000);
                return GST_PAD_PROBE_OK;
            },
            nullptr, nullptr);
        // Passes end with the decoder far behind, and at each look the clock moves on
        // 2.5 s, longer than passes may go without a frame: the frames the decoder
        // drops are frames all the same.
        const qint64 passes = pipeline.passes();
        const auto passesWhileTheClockRuns = [&] {
            m_clock.advance(std::chrono::milliseconds(2500));
            return pipeline.passes() >= passes + 4 || !ranOut.isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(passesWhileTheClockRuns(), 20000);
        gst_pad_remove_probe(pad, slow);
        gst_object_unref(pad);
        QVERIFY2(ranOut.isEmpty(), qPrintable(pipeline.errorString()));
        QCOMPARE(pipeline.state(), WallpaperPipeline::State::ready);
        QVERIFY(pipeline.isRunning());
        // Once the decoder keeps up again, frames are shown again.
        const qint64 rendered = pipeline.frameStats(client).rendered;
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.frameStats(client).rendered > rendered + 5, 15000);
    }

    // Paused and played again, the video goes on with the frame that was next when it
    // paused, converted and waiting for its time: no frame is skipped nor shown twice,
    // also after a pause long enough for the pictures no surface shows to go.
    void aResumeShowsTheFrameThatWasNext()
    {
        constexpr int kFrames = 25;
        constexpr int kResumes = 10;
        // The surface outlives the pipeline, whose threads show frames on it until it ends.
        FakeFrameSurface surface(QSize(32, 24));
        surface.keepCentres = true;
        WallpaperPipeline pipeline(m_clock.scheduler, m_numbered);
        QTRY_COMPARE_WITH_TIMEOUT(pipeline.state(), WallpaperPipeline::State::ready, 10000);
        const int client = pipeline.attachClient();
        QVERIFY(pipeline.attachWindow(client, surface));
        pipeline.setClientPlaying(client, true);
        QTRY_VERIFY_WITH_TIMEOUT(surface.shownCount() >= 5, 10000);
        // Real time: pauses that fall at different points of a frame's 40 ms.
        for (int i = 0; i < kResumes; ++i) {
            QTest::qWait(60 + 17 * i);
            pipeline.setClientPlaying(client, false);
            QTest::qWait(120);
            // Once, a pause long enough for the pictures no surface shows to go.
            if (i == kResumes / 2)
                m_clock.advance(std::chrono::seconds(1));
            const int shown = surface.shownCount();
            pipeline.setClientPlaying(client, true);
            QTRY_VERIFY_WITH_TIMEOUT(surface.shownCount() >= shown + 3, 10000);
        }
        pipeline.setClientPlaying(client, false);

        // Each frame shown is the one after the frame shown before it, over every pass.
        QList<int> frames;
        for (const QColor& centre : surface.shownCentres())
            frames.append(int(std::lround(centre.red() * 219.0 / 255.0 / 8.0)));
        QStringList breaks;
        for (int i = 1; i < frames.size(); ++i)
            if (frames.at(i) != (frames.at(i - 1) + 1) % kFrames)
                breaks.append(QStringLiteral("%1 → %2").arg(frames.at(i - 1)).arg(frames.at(i)));
        // A machine busy with other work may make one frame late on its own; the skip
        // at a resume came at nearly every one.
        QVERIFY2(breaks.size() <= 1, qPrintable(breaks.join(QStringLiteral(", "))));
        QVERIFY2(pipeline.frameStats(client).dropped <= 1,
                 qPrintable(QString::number(pipeline.frameStats(client).dropped)));
    }

    // A clip of variable frame rate (frames 65 ms and 15 ms apart in turn) shown at
    // each frame's own time is regular, whatever frame rate its format states.
    void framesOfAVariableRateAreJudgedByTheirOwnTimes()
    {
        const QString path = m_dir.filePath(QStringLiteral("variable.mp4"));
        if (!test::makeClip(path,
                            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("testsrc=size=160x120:rate=25:duration=1"), QStringLiteral("-vf"),
                             QStringLiteral("settb=1/1000,setpts=(N*0.04+mod(N\\,2)*0.025)/TB"),
                             QStringLiteral("-fps_mode"), QStringLiteral("passthrough"),
                             QStringLiteral("-enc_time_base"), QStringLiteral("1:1000"),
                             QStringLiteral("-video_track_timescale"), QStringLiteral("1000"), QStringLiteral("-c:v"),
                             QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")}))
            QSKIP("ffmpeg could not make the clip");
        FakeFrameSurface surface(QSize(80, 60));
        WallpaperPipeline pipeline(m_clock.scheduler, path);
        QTRY_COMPARE_WITH_TIMEOUT(pipeline.state(), WallpaperPipeline::State::ready, 10000);
        GstElement* sink = findElement(pipeline.element(), {"Sink", "Video"});
        QVERIFY(sink);
        PadRecord sinkIn;
        sinkIn.attach(sink);
        const int client = pipeline.attachClient();
        QVERIFY(pipeline.attachWindow(client, surface));
        pipeline.setClientPlaying(client, true);
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.frameStats(client).rendered >= 50, 10000);
        pipeline.setClientPlaying(client, false);
        {
            // The clip is what it should be: frames 65 ms and 15 ms apart.
            std::lock_guard guard(sinkIn.lock);
            QSet<quint64> distances;
            for (int i = 1; i < sinkIn.frames.size(); ++i)
                if (sinkIn.frames.at(i) > sinkIn.frames.at(i - 1))
                    distances.insert((sinkIn.frames.at(i) - sinkIn.frames.at(i - 1)) / GST_MSECOND);
            QVERIFY2(distances.contains(65) && distances.contains(15), "the clip's frames are evenly spaced");
        }
        const WallpaperPipeline::FrameStats stats = pipeline.frameStats(client);
        // Judged by a stated rate, nearly every frame was irregular; a machine busy with
        // other work may show a few late on its own.
        QVERIFY2(stats.irregular <= stats.rendered / 5,
                 qPrintable(QStringLiteral("%1 of %2").arg(stats.irregular).arg(stats.rendered)));
    }

private:
    QTemporaryDir m_dir;
    test::PipelineTestClock m_clock;
    QString m_clip;
    QString m_second;
    QString m_numbered;
};

MURALIS_TEST_MAIN(TestWallpaperPipelineClock)

} // namespace tst_wallpaperpipelineclock

#include "tst_wallpaperpipelineclock.moc"
