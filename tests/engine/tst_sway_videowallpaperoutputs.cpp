#include "engine/GStreamerVideoWallpaperBackend.h"
#include "platform/WaylandConnection.h"
#include "platform/WaylandWindowList.h"
#include "platform/fake/FakeDisplays.h"
#include "support/FfmpegClip.h"
#include "support/SwayVideoChecks.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>

#include <memory>
#include <vector>

namespace tst_sway_videowallpaperoutputs {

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
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Outputs unplugged and plugged in (create_output) while the video plays on every
    // output, on a compositor of its own whose outputs can go: the output that stays
    // plays on with its own surface and player, without a break; an output that went
    // away ends its surface only; a new output gets the video. A video for one output
    // ends with that output and is forgotten.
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
        QtScheduler scheduler;
        GStreamerVideoWallpaperBackend backend(scheduler, *connection);
        WaylandWindowList windows(*connection, displays);
        Stack stack(backend, windows, displays);
        stack.manager.observeScreenConfiguration();
        QCOMPARE(stack.start(m_clip), std::nullopt);
        QVERIFY(showsTheVideo(nested, QStringLiteral("WL-1")) && showsTheVideo(nested, QStringLiteral("WL-2")));
        const int stays = stack.window(0)->outputName() == QStringLiteral("WL-1") ? 0 : 1;
        WallpaperWindow* staying = stack.manager.wallpaperWindows().at(stays);
        auto* stayingPlayer = static_cast<GStreamerWallpaperPlayer*>(stack.manager.players().at(stays));
        const auto playsOn = [&](const char* when) {
            const qint64 before = stayingPlayer->frameStats().rendered;
            const bool plays
                = QTest::qWaitFor([&] { return stayingPlayer->frameStats().rendered > before + 10; }, 5000);
            if (!plays)
                qWarning() << "WL-1 stopped" << when;
            return plays && stack.manager.players().contains(stayingPlayer);
        };

        QVERIFY(nested.removeOutput(QStringLiteral("WL-2")));
        QTRY_COMPARE_WITH_TIMEOUT(connection->outputs().size(), 1, 5000);
        displays.setScreens(screensOf());
        QTRY_COMPARE(stack.manager.wallpaperWindows().size(), 1);
        QCOMPARE(stack.manager.wallpaperWindows().at(0), staying);
        QVERIFY(playsOn("after WL-2 went"));
        QVERIFY(showsTheVideo(nested, QStringLiteral("WL-1")));
        QVERIFY(stack.manager.isPlaying());

        const QString added = nested.addOutput(QSize(640, 360));
        QVERIFY(!added.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(connection->roundtrip() && connection->outputs().size() == 2
                                     && !connection->outputs().last().name.isEmpty()
                                     && !connection->outputs().last().geometry.isEmpty(),
                                 5000);
        displays.setScreens(screensOf());
        QTRY_COMPARE(stack.manager.wallpaperWindows().size(), 2);
        QVERIFY(stack.manager.wallpaperWindows().contains(staying));
        QVERIFY(playsOn("when an output came"));
        QVERIFY(showsTheVideo(nested, QStringLiteral("WL-1")) && showsTheVideo(nested, added));

        // A video for the new output alone ends with it, forgotten.
        QStringList gone;
        connect(&stack.manager, &VideoWallpaperManager::playingDisplayWentAway, this,
                [&](const QString&, const QString& display) { gone << display; });
        const quint32 number = Displays::numberForOutputName(added);
        std::optional<bool> result;
        stack.displayManager.refreshDisplays();
        QTRY_COMPARE(stack.displayManager.availableDisplays().size(), 2);
        const QList<DisplayTarget> targets = stack.displayManager.allTargets();
        const auto target = std::find_if(targets.cbegin(), targets.cend(), [&](const DisplayTarget& t) {
            return !t.isAll() && t.display().id == number;
        });
        QVERIFY(target != targets.cend());
        stack.manager.startVideoWallpaper(m_clip, *target, [&](bool ok, std::optional<QString>) { result = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 15000);
        QVERIFY(*result);
        QVERIFY(showsTheVideo(nested, added));
        QVERIFY(stack.manager.rememberedVideoWallpaper());
        QVERIFY(nested.removeOutput(added));
        QTRY_COMPARE_WITH_TIMEOUT(connection->outputs().size(), 1, 5000);
        displays.setScreens(screensOf());
        QTRY_VERIFY(stack.manager.wallpaperWindows().isEmpty());
        QCOMPARE(gone, QStringList{added});
        QCOMPARE(stack.manager.rememberedVideoWallpaper(), std::nullopt);
        // The sinks let go of the connection before it ends.
        cleanup();
        // Like the program's, the connection is kept to the end of the process: what
        // GStreamer's Wayland library still holds of a stopped sink is let go at exit.
        static std::vector<std::unique_ptr<WaylandConnection>> kept;
        kept.push_back(std::move(connection));
    }

    // Ten outputs added at once while the video plays on every output: each gets the
    // video, also when the program's windows (here a second connection standing in for
    // Qt's) know of an output before the program's own connection has heard its name.
    void outputsAddedInQuickSuccession()
    {
        SwayRig sway(SwayRig::Options{1, QSize(320, 180), {}, false});
        QVERIFY2(sway.ok(), qPrintable(sway.error()));
        const QByteArray outer = qgetenv("WAYLAND_DISPLAY");
        qputenv("WAYLAND_DISPLAY", sway.waylandDisplay().toUtf8());
        std::unique_ptr<WaylandConnection> connection = WaylandConnection::open();
        std::unique_ptr<WaylandConnection> windows = WaylandConnection::open();
        qputenv("WAYLAND_DISPLAY", outer);
        QVERIFY(connection && connection->hasLayerShell() && windows);
        const auto screensOf = [](const WaylandConnection& known) {
            QList<Displays::Screen> screens;
            for (const WaylandConnection::Output& o : known.outputs())
                screens.append(FakeDisplays::screen(Displays::numberForOutputName(o.name), o.name, o.geometry));
            return screens;
        };
        FakeDisplays displays;
        displays.setScreens(screensOf(*windows));
        QtScheduler scheduler;
        GStreamerVideoWallpaperBackend backend(scheduler, *connection);
        WaylandWindowList windowList(*connection, displays);
        Stack stack(backend, windowList, displays);
        stack.manager.observeScreenConfiguration();
        QCOMPARE(stack.start(m_clip), std::nullopt);

        constexpr int kAdded = 10;
        for (int i = 0; i < kAdded; ++i)
            QCOMPARE(sway.command(QStringLiteral("create_output")), QString());
        // The windows' connection learns of them while the program's reads nothing.
        const auto allKnown = [&] {
            const QList<WaylandConnection::Output> outputs = windows->outputs();
            return outputs.size() == kAdded + 1 && std::all_of(outputs.cbegin(), outputs.cend(), [](const auto& o) {
                       return !o.name.isEmpty() && !o.geometry.isEmpty();
                   });
        };
        QElapsedTimer waited;
        waited.start();
        while (!allKnown() && waited.elapsed() < 10'000 && windows->roundtrip())
            QThread::msleep(20); // sway, another process, announces the outputs in its own time
        QVERIFY(allKnown());
        displays.setScreens(screensOf(*windows));

        QTRY_COMPARE_WITH_TIMEOUT(stack.manager.wallpaperWindows().size(), kAdded + 1, 20'000);
        QStringList shown;
        for (int i = 0; i < stack.manager.wallpaperWindows().size(); ++i)
            shown.append(stack.window(i)->outputName());
        shown.sort();
        QStringList names = sway.outputs();
        names.sort();
        QCOMPARE(shown, names);
        for (const QString& name : std::as_const(names))
            QVERIFY2(showsTheVideo(sway, name), qPrintable(name));

        stack.manager.stopVideoWallpaper();
        QTRY_VERIFY(stack.manager.wallpaperWindows().isEmpty());
        cleanup();
        static std::vector<std::unique_ptr<WaylandConnection>> kept;
        kept.push_back(std::move(connection));
        kept.push_back(std::move(windows));
    }

private:
    QTemporaryDir m_dir;
    QString m_clip;
};

MURALIS_TEST_MAIN(TestSwayVideoWallpaperOutputs)

} // namespace tst_sway_videowallpaperoutputs

#include "tst_sway_videowallpaperoutputs.moc"
