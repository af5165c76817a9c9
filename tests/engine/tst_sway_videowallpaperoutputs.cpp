#include "engine/GStreamerVideoWallpaperBackend.h"
#include "platform/WaylandConnection.h"
#include "platform/WaylandWindowList.h"
#include "platform/fake/FakeDisplays.h"
#include "support/FfmpegClip.h"
#include "support/SwayVideoChecks.h"
#include "support/TestMain.h"

#include <QTemporaryDir>

#include <memory>
#include <vector>

using namespace muralis;
using namespace muralis::test;

// Outputs of a compositor that come and go while the video wallpaper plays, on a
// compositor of the test's own (nested, so that outputs can be unplugged) and the
// program's one Wayland connection to it.
class TestSwayVideoWallpaperOutputs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (const QString missing = SwayRig::unavailableReason(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        QVERIFY(m_dir.isValid());
        m_clip = m_dir.filePath(QStringLiteral("red-blue.mp4"));
        if (!test::makeRedBlueClip(m_clip, QStringLiteral("320x240"), kRedBlueSeconds))
            QSKIP("ffmpeg could not make the test clip");
    }

    void cleanup()
    {
        QTest::qWait(100);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Outputs unplugged and plugged in while the video plays, on a compositor of its
    // own whose outputs can go: the other output plays on, and a new start shows the
    // video on the new output.
    void outputsComeAndGo()
    {
        SwayRig nested(SwayRig::Options{2, QSize(640, 360), {}, true});
        QVERIFY2(nested.ok(), qPrintable(nested.error()));
        const QByteArray outer = qgetenv("WAYLAND_DISPLAY");
        qputenv("WAYLAND_DISPLAY", nested.waylandDisplay().toUtf8());
        std::unique_ptr<WaylandConnection> connection = WaylandConnection::open();
        qputenv("WAYLAND_DISPLAY", outer);
        QVERIFY(connection && connection->hasLayerShell());
        auto screensOf = [&] {
            QList<Displays::Screen> screens;
            for (const WaylandConnection::Output& o : connection->outputs())
                screens.append(FakeDisplays::screen(Displays::numberForOutputName(o.name), o.name, o.geometry));
            return screens;
        };
        FakeDisplays displays;
        displays.setScreens(screensOf());
        GStreamerVideoWallpaperBackend backend(*connection);
        WaylandWindowList windows(*connection, displays);
        Stack stack(backend, windows, displays);
        stack.manager.observeScreenConfiguration();
        QCOMPARE(stack.start(m_clip), std::nullopt);
        QVERIFY(showsTheVideo(nested, QStringLiteral("WL-1")) && showsTheVideo(nested, QStringLiteral("WL-2")));
        const int gone = stack.window(0)->outputName() == QStringLiteral("WL-2") ? 0 : 1;

        QVERIFY(nested.removeOutput(QStringLiteral("WL-2")));
        QTRY_COMPARE_WITH_TIMEOUT(connection->outputs().size(), 1, 5000);
        QTRY_VERIFY(!stack.window(gone)->isShowingVideo());
        QVERIFY(showsTheVideo(nested, QStringLiteral("WL-1")));
        // The program's screens follow: as under X11, the video ends with the change.
        displays.setScreens(screensOf());
        QTRY_VERIFY(stack.manager.wallpaperWindows().isEmpty());

        const QString added = nested.addOutput(QSize(640, 360));
        QVERIFY(!added.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(connection->roundtrip() && connection->outputs().size() == 2
                                     && !connection->outputs().last().name.isEmpty()
                                     && !connection->outputs().last().geometry.isEmpty(),
                                 5000);
        displays.setScreens(screensOf());
        QCOMPARE(stack.start(m_clip), std::nullopt);
        QCOMPARE(stack.manager.wallpaperWindows().size(), 2);
        QVERIFY(showsTheVideo(nested, QStringLiteral("WL-1")) && showsTheVideo(nested, added));
        stack.manager.stopVideoWallpaper();
        QTRY_VERIFY(stack.manager.wallpaperWindows().isEmpty());
        // The sinks let go of the connection before it ends.
        cleanup();
        // Like the program's, the connection is kept to the end of the process: what
        // GStreamer's Wayland library still holds of a stopped sink is let go at exit.
        static std::vector<std::unique_ptr<WaylandConnection>> kept;
        kept.push_back(std::move(connection));
    }

private:
    QTemporaryDir m_dir;
    QString m_clip;
};

MURALIS_TEST_MAIN(TestSwayVideoWallpaperOutputs)
#include "tst_sway_videowallpaperoutputs.moc"
