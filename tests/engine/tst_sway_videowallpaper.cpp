#include <gst/gst.h>

#include "app/VideoWallpaperWay.h"
#include "core/LocalizationManager.h"
#include "core/SharedInstance.h"
#include "engine/DisplayManager.h"
#include "engine/GStreamerVideoWallpaperBackend.h"
#include "engine/GStreamerWallpaperPlayer.h"
#include "engine/LayerShellWallpaperWindow.h"
#include "engine/VideoWallpaperManager.h"
#include "engine/WindowMonitorManager.h"
#include "platform/QtDisplays.h"
#include "platform/WaylandConnection.h"
#include "platform/WaylandWindowList.h"
#include "platform/fake/FakeDisplays.h"
#include "platform/fake/FakeUserDefaults.h"
#include "support/FfmpegClip.h"
#include "support/SwayRig.h"
#include "support/SwayVideoChecks.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <memory>

namespace tst_sway_videowallpaper {

using namespace muralis;
using namespace muralis::test;

namespace {

// Every node of the compositor's tree that is a window of some client.
QList<QJsonObject> views(const QJsonValue& node)
{
    QList<QJsonObject> found;
    const QJsonObject object = node.toObject();
    if (object.contains(QStringLiteral("pid")))
        found.append(object);
    for (const char* key : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : object.value(QLatin1String(key)).toArray())
            found += views(child);
    return found;
}

// A plain application window in one colour.
class PlainWindow final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::green); }
};

} // namespace

// The video wallpaper on a wlroots compositor: layer-shell surfaces behind every
// window, one per output, that the compositor's full-screen windows pause output by
// output. (Outputs that come and go: tst_sway_videowallpaperoutputs.)
class TestSwayVideoWallpaper : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_sway = SwayRig::fromEnvironment();
        if (!m_sway)
            QSKIP("needs a headless sway (muralis-sway-run)");
        if (QGuiApplication::platformName() != QStringLiteral("wayland"))
            QSKIP("needs Qt's Wayland platform");
        QVERIFY(m_dir.isValid());
        gst_init(nullptr, nullptr);
        // 4:3 pictures, red and blue by turns every half second, on 16:9 outputs.
        m_clip = m_dir.filePath(QStringLiteral("red-blue.mp4"));
        if (!test::makeRedBlueClip(m_clip, QStringLiteral("320x240"), kRedBlueSeconds))
            QSKIP("ffmpeg could not make the test clip");
    }

    // The pipelines of a stopped video end in a later turn; they end before the next test.
    void cleanup()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The program's own choice on this desktop, and the video on every output,
    // edge to edge, changing, with no ordinary window for it in the compositor's tree.
    void fillsEveryOutputBehindEverything()
    {
        QtDisplays displays;
        QtScheduler scheduler;
        const VideoWallpaperWay way(displays, scheduler);
        QCOMPARE(way.kind(), VideoWallpaperWay::Kind::layerShell);
        Stack stack(way.backend(), way.windows(), displays);
        QCOMPARE(stack.start(m_clip), std::nullopt);
        const QStringList outputs = m_sway->outputs();
        QCOMPARE(outputs.size(), 2);
        QCOMPARE(stack.manager.wallpaperWindows().size(), 2);
        for (const QString& output : outputs)
            QVERIFY2(showsTheVideo(*m_sway, output), qPrintable(output));
        QVERIFY(views(m_sway->query(QStringLiteral("get_tree"))).isEmpty());
        // One decoder and, for outputs of one size, one conversion.
        auto* player = static_cast<GStreamerWallpaperPlayer*>(stack.manager.players().at(0));
        QCOMPARE(player->pipeline(), static_cast<GStreamerWallpaperPlayer*>(stack.manager.players().at(1))->pipeline());
        QCOMPARE(player->pipeline()->conversionCount(), 1);
        // Two pictures for them: the compositor lets go of the one shown before as it
        // draws the next, and the set does not grow while the compositor is busy
        // drawing nothing as the video starts.
        QCOMPARE(player->pipeline()->pictureCount(), 2);

        // An application window shows over the wallpaper.
        QVERIFY(m_sway->command(QStringLiteral("focus output ") + outputs.at(0)).isEmpty());
        PlainWindow window;
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(watch(*m_sway, outputs.at(0), 0).contains(Colour::other), 5000);
        window.close();
        QVERIFY(showsTheVideo(*m_sway, outputs.at(0)));

        // Paused, every output keeps its picture.
        stack.manager.pauseVideoWallpaper();
        QTRY_VERIFY(!stack.manager.isPlaying());
        // Real time: a frame already handed to the compositor may still be shown; nothing
        // tells when the last one was.
        QTest::qWait(300);
        for (const QString& output : outputs) {
            const QSet<Colour> seen = watch(*m_sway, output, 1200);
            QVERIFY2(seen == QSet<Colour>{Colour::red} || seen == QSet<Colour>{Colour::blue}, qPrintable(output));
        }
        stack.manager.stopVideoWallpaper();
        QTRY_VERIFY(stack.manager.wallpaperWindows().isEmpty());
    }

    // A full-screen window on one output pauses that output only; closing it resumes.
    void fullScreenWindowPausesItsOutputOnly()
    {
        QtDisplays displays;
        QtScheduler scheduler;
        const VideoWallpaperWay way(displays, scheduler);
        Stack stack(way.backend(), way.windows(), displays);
        stack.intelligentControl = true;
        QCOMPARE(stack.start(m_clip), std::nullopt);
        QVERIFY(stack.monitor.isMonitoring());
        const QStringList outputs = m_sway->outputs();
        const int covered = stack.window(0)->outputName() == outputs.at(0) ? 0 : 1;
        const int other = 1 - covered;

        QVERIFY(m_sway->command(QStringLiteral("focus output ") + outputs.at(0)).isEmpty());
        PlainWindow window;
        window.showFullScreen();
        QTRY_VERIFY_WITH_TIMEOUT(stack.manager.pausedDisplays().size() == 1, 8000);
        // Real time: a frame on its way to the covered output may still land; nothing
        // tells when the last one did.
        QTest::qWait(300);
        const qint64 coveredBefore = stack.rendered(covered), otherBefore = stack.rendered(other);
        // While the other output shows a second of the clip, the covered one shows nothing.
        QTRY_VERIFY_WITH_TIMEOUT(stack.rendered(other) > otherBefore + 25, 5000);
        QCOMPARE(stack.rendered(covered), coveredBefore);
        QVERIFY(showsTheVideo(*m_sway, outputs.at(1)));

        window.close();
        QTRY_VERIFY_WITH_TIMEOUT(stack.manager.pausedDisplays().isEmpty(), 8000);
        QTRY_VERIFY_WITH_TIMEOUT(stack.rendered(covered) > coveredBefore + 10, 5000);
        QVERIFY(showsTheVideo(*m_sway, outputs.at(0)));
        stack.manager.stopVideoWallpaper();
        QTRY_VERIFY(stack.manager.wallpaperWindows().isEmpty());
    }

    // A screen that no output of the compositor shows fails the request with the
    // notice; nothing shows.
    void screenWithoutOutputFailsTheRequest()
    {
        FakeUserDefaults defaults;
        LocalizationManager localization{defaults, {QStringLiteral("en-US")}};
        SharedInstance<LocalizationManager>::Publication published{localization};
        QtDisplays screens;
        QtScheduler scheduler;
        const VideoWallpaperWay way(screens, scheduler);
        FakeDisplays displays;
        displays.setScreens({FakeDisplays::screen(7, QStringLiteral("NOWHERE-1"), QRect(9000, 9000, 1280, 720))});
        Stack stack(way.backend(), way.windows(), displays);
        QCOMPARE(stack.start(m_clip), L(QStringLiteral("video_wallpaper_display_failed")));
        QVERIFY(stack.manager.wallpaperWindows().isEmpty());
        QVERIFY(!stack.manager.isPlaying());
        for (const QString& output : m_sway->outputs()) {
            const QImage shot = m_sway->grab(output);
            QCOMPARE(shot.pixel(shot.width() / 2, shot.height() / 2) & 0xffffff, SwayRig::kBackground);
        }
    }

private:
    std::unique_ptr<SwayRig> m_sway;
    QTemporaryDir m_dir;
    QString m_clip;
};

MURALIS_TEST_MAIN(TestSwayVideoWallpaper)

} // namespace tst_sway_videowallpaper

#include "tst_sway_videowallpaper.moc"
