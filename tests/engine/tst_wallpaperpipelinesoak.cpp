#include "engine/PipelineTestClock.h"
#include "engine/PipelineTools.h"
#include "engine/WallpaperPipeline.h"
#include "platform/fake/FakeFrameSurface.h"
#include "support/FfmpegClip.h"
#include "support/TestMain.h"

#include <gst/gst.h>

namespace tst_wallpaperpipelinesoak {

using namespace muralis;

namespace {

// GStreamer's leak tracer, which counts the messages alive; null when it is missing.
GstTracer* messageTracer()
{
    GList* tracers = gst_tracing_get_active_tracers();
    GstTracer* found = nullptr;
    for (GList* item = tracers; item; item = item->next) {
        auto* tracer = static_cast<GstTracer*>(item->data);
        if (!found && g_str_has_prefix(G_OBJECT_TYPE_NAME(tracer), "GstLeaksTracer"))
            found = GST_TRACER(gst_object_ref(tracer));
    }
    g_list_free_full(tracers, gst_object_unref);
    return found;
}

int liveMessages(GstTracer* tracer)
{
    GstStructure* live = nullptr;
    g_signal_emit_by_name(tracer, "get-live-objects", &live);
    if (!live)
        return -1;
    const GValue* list = gst_structure_get_value(live, "live-objects-list");
    const int count = list ? int(gst_value_list_get_size(list)) : -1;
    gst_structure_free(live);
    return count;
}

QString stateOf(GstElement* element)
{
    GST_OBJECT_LOCK(element);
    const QString text = QStringLiteral("%1 %2/%3/%4")
                             .arg(QString::fromUtf8(GST_OBJECT_NAME(element)))
                             .arg(QString::fromUtf8(gst_element_state_get_name(GST_STATE(element))))
                             .arg(QString::fromUtf8(gst_element_state_get_name(GST_STATE_PENDING(element))))
                             .arg(QString::fromUtf8(gst_element_state_get_name(GST_STATE_TARGET(element))));
    GST_OBJECT_UNLOCK(element);
    return text;
}

// What a pipeline that stopped showing frames stands on: its elements' states
// (now/pending/target), whether the loop waits for play, the passes.
QString describe(const WallpaperPipeline& pipeline, int shown, qint64 passes)
{
    GstElement* element = pipeline.element();
    QStringList states{stateOf(element)};
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(element));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        states << stateOf(GST_ELEMENT(g_value_get_object(&item)));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return QStringLiteral("no frame or pass after %1 frames, %2 passes; loop waits for play: %3; %4")
        .arg(shown)
        .arg(passes)
        .arg(pipelinetools::loopWaitsForPlay(element))
        .arg(states.join(QStringLiteral(", ")));
}

} // namespace

// The video wallpaper's pipeline over many pauses and resumes, as months of windows
// covering the desktop and of the tray's pause bring: what it holds ends where it began.
class TestWallpaperPipelineSoak : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Counts the messages alive from the start; GStreamer reads this once, as it starts.
        qputenv("GST_TRACERS", "leaks(filters=GstMessage)");
        gst_init(nullptr, nullptr);
        QVERIFY(m_dir.isValid());
        m_clip = m_dir.filePath(QStringLiteral("clip.mp4"));
        if (!test::makeTestPatternClip(m_clip, 1))
            QSKIP("ffmpeg could not make the test clip");
    }

    // Every message the pipeline's bus brings is released, however many pauses come,
    // and the video still plays after them. The live messages are counted only while
    // no pipeline exists: the count takes a reference to every message alive, which
    // races with the streaming threads releasing theirs.
    void aThousandPausesLeaveNoMessageBehind()
    {
        GstTracer* tracer = messageTracer();
        if (!tracer)
            QSKIP("GStreamer's leak tracer is not installed");
        const auto release = qScopeGuard([tracer] { gst_object_unref(tracer); });
        const int before = liveMessages(tracer);
        QVERIFY(before >= 0);
        {
            FakeFrameSurface surface(QSize(80, 60));
            WallpaperPipeline pipeline(m_clock.scheduler, m_clip);
            QTRY_COMPARE_WITH_TIMEOUT(pipeline.state(), WallpaperPipeline::State::ready, 10000);
            const int client = pipeline.attachClient();
            QVERIFY(pipeline.attachWindow(client, surface));
            pipeline.setClientPlaying(client, true);
            QTRY_VERIFY_WITH_TIMEOUT(surface.shownCount() > 3, 10000);
            // Real time: a pause settles once the sink holds a frame again, which nothing
            // tells (a pause at a loop point waits for play with none). Every tenth pause
            // lasts a while, as one from the tray does; the others are undone at once, as
            // the window monitor may.
            const auto cycle = [&](int times) {
                for (int i = 0; i < times; ++i) {
                    pipeline.setClientPlaying(client, false);
                    QTest::qWait(i % 10 == 0 ? 20 : 1);
                    pipeline.setClientPlaying(client, true);
                    QTest::qWait(1);
                }
                QTest::qWait(300);
            };
            cycle(20);
            cycle(1000);
            // New frames come, and the loop goes on.
            const int shown = surface.shownCount();
            const qint64 passes = pipeline.passes();
            QTRY_VERIFY2_WITH_TIMEOUT(surface.shownCount() > shown + 3 && pipeline.passes() > passes,
                                      qPrintable(describe(pipeline, shown, passes)), 5000);
        }
        // The hand-overs to the main thread still waiting let go of what they hold.
        m_clock.scheduler.runPending();
        const int after = liveMessages(tracer);
        QVERIFY2(after <= before,
                 qPrintable(QStringLiteral("%1 messages alive before, %2 after").arg(before).arg(after)));
    }

    // Two screens of one size, one paused while the other plays: the playing one needs
    // a picture beside the one the paused screen keeps. Once both play again, the
    // pictures made meanwhile go.
    void picturesMadeWhileAScreenWasPausedGoWhenItPlaysAgain()
    {
        FakeFrameSurface left(QSize(80, 60)), right(QSize(80, 60));
        WallpaperPipeline pipeline(m_clock.scheduler, m_clip);
        QTRY_COMPARE_WITH_TIMEOUT(pipeline.state(), WallpaperPipeline::State::ready, 10000);
        const int first = pipeline.attachClient();
        const int second = pipeline.attachClient();
        QVERIFY(pipeline.attachWindow(first, left));
        QVERIFY(pipeline.attachWindow(second, right));
        pipeline.setClientPlaying(first, true);
        pipeline.setClientPlaying(second, true);
        QTRY_VERIFY_WITH_TIMEOUT(left.shownCount() > 3 && right.shownCount() > 3, 10000);
        const int playing = pipeline.pictureCount();

        pipeline.setClientPlaying(second, false);
        const int shown = left.shownCount();
        QTRY_VERIFY_WITH_TIMEOUT(left.shownCount() > shown + 5, 10000);
        QVERIFY2(pipeline.pictureCount() > playing, "the paused screen keeps a picture of its own");

        const int both = right.shownCount();
        pipeline.setClientPlaying(second, true);
        QTRY_VERIFY_WITH_TIMEOUT(right.shownCount() > both + 3, 10000);
        QVERIFY(pipeline.pictureCount() > playing);
        // A second after the screen played again.
        m_clock.advance(std::chrono::seconds(1));
        QVERIFY2(pipeline.pictureCount() <= playing, qPrintable(QString::number(pipeline.pictureCount())));
        QTRY_VERIFY_WITH_TIMEOUT(right.shownCount() > both + 6, 10000);
    }

private:
    QTemporaryDir m_dir;
    test::PipelineTestClock m_clock;
    QString m_clip;
};

MURALIS_TEST_MAIN(TestWallpaperPipelineSoak)

} // namespace tst_wallpaperpipelinesoak

#include "tst_wallpaperpipelinesoak.moc"
