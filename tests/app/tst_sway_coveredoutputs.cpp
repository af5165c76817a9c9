// Which outputs are covered, as the program finds out under sway (the way the
// program picks at start): from what sway shows, through its IPC. A tiled window
// filling an output covers it, as a full-screen one does; a full-screen window on
// a workspace the output does not show covers nothing; changes count as sway
// tells of them, not at the next check.

#include "app/VideoWallpaperWay.h"
#include "engine/DisplayManager.h"
#include "engine/WindowMonitorManager.h"
#include "platform/QtDisplays.h"
#include "platform/fake/FakeScheduler.h"
#include "support/SwayRig.h"
#include "support/TestMain.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

namespace tst_sway_coveredoutputs {

using namespace muralis;
using namespace muralis::test;

namespace {

// Generous: the compositor and the window manager are slow on a loaded machine.
constexpr int kWaitMs = 20000;

class PlainWindow final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::darkGreen); }
};

// sway's container id of the window titled `title`.
qint64 viewId(const QJsonObject& node, const QString& title)
{
    if (node.value(QStringLiteral("name")).toString() == title && node.contains(QStringLiteral("pid")))
        return node.value(QStringLiteral("id")).toInteger();
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(QLatin1String(children)).toArray())
            if (const qint64 id = viewId(child.toObject(), title))
                return id;
    return 0;
}

} // namespace

class TestSwayCoveredOutputs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_sway = SwayRig::fromEnvironment();
        if (!m_sway)
            QSKIP("needs a headless sway (muralis-sway-run)");
        if (QGuiApplication::platformName() != QLatin1String("wayland"))
            QSKIP("needs Qt's Wayland platform");
        QCOMPARE(m_sway->outputs(), (QStringList{QStringLiteral("HEADLESS-1"), QStringLiteral("HEADLESS-2")}));
    }

    void coveredOutputsAreWhatSwayShows()
    {
        QtDisplays displays;
        FakeScheduler scheduler;
        const VideoWallpaperWay way(displays, scheduler);
        QCOMPARE(way.kind(), VideoWallpaperWay::Kind::layerShell);
        QStringList notices;
        DisplayManager displayManager(displays, scheduler);
        scheduler.runPending();
        WindowMonitorManager monitor(displayManager, way.windows(), scheduler);
        const auto outputOf = [](quint32 display) {
            return display == Displays::numberForOutputName(QStringLiteral("HEADLESS-1"))
                ? QStringLiteral("HEADLESS-1")
                : QStringLiteral("HEADLESS-2");
        };
        QObject::connect(&monitor, &WindowMonitorManager::displayCovered,
                         [&](quint32 display) { notices << QStringLiteral("pause ") + outputOf(display); });
        QObject::connect(&monitor, &WindowMonitorManager::displayFree,
                         [&](quint32 display) { notices << QStringLiteral("resume ") + outputOf(display); });
        const quint32 first = Displays::numberForOutputName(QStringLiteral("HEADLESS-1"));
        const quint32 second = Displays::numberForOutputName(QStringLiteral("HEADLESS-2"));
        auto covered = [&](quint32 display) {
            return QTest::qWaitFor([&] { return monitor.isDisplayCovered(display); }, kWaitMs);
        };
        auto free = [&](quint32 display) {
            return QTest::qWaitFor([&] { return !monitor.isDisplayCovered(display); }, kWaitMs);
        };
        QVERIFY(m_sway->command(QStringLiteral("focus output HEADLESS-1")).isEmpty());
        QVERIFY(free(first) && free(second));

        // One tiled window: it fills the workspace of the output it is on.
        PlainWindow window;
        window.setWindowTitle(QStringLiteral("coverage"));
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kWaitMs));
        QVERIFY(covered(first));
        QVERIFY(!monitor.hasFullScreenWindow(second) && free(second));
        const qint64 id = viewId(m_sway->query(QStringLiteral("get_tree")).toObject(), QStringLiteral("coverage"));
        QVERIFY(id > 0);
        const QString criteria = QStringLiteral("[con_id=%1] ").arg(id);

        // Floating and small, it covers nothing.
        QVERIFY(m_sway->command(criteria + QStringLiteral("floating enable, resize set 200 150")).isEmpty());
        QVERIFY(free(first));

        // Full screen on the second output.
        QVERIFY(m_sway->command(criteria + QStringLiteral("floating disable, move container to output HEADLESS-2"))
                    .isEmpty());
        QVERIFY(m_sway->command(criteria + QStringLiteral("fullscreen enable")).isEmpty());
        QVERIFY(covered(second));
        QVERIFY(monitor.hasFullScreenWindow(second));
        QVERIFY(free(first));

        // The second output shows an empty workspace: the full-screen window there is hidden.
        QVERIFY(m_sway->command(QStringLiteral("focus output HEADLESS-2; workspace hidden-away")).isEmpty());
        QVERIFY(free(second));

        // While monitoring, sway's events count at once: the clock never moves here.
        monitor.startMonitoring();
        notices.clear();
        QVERIFY(m_sway->command(QStringLiteral("workspace back_and_forth")).isEmpty());
        QVERIFY2(QTest::qWaitFor([&] { return notices.contains(QStringLiteral("pause HEADLESS-2")); }, kWaitMs),
                 qPrintable(notices.join(QStringLiteral(", "))));
        notices.clear();
        QVERIFY(m_sway->command(QStringLiteral("workspace hidden-away")).isEmpty());
        QVERIFY2(QTest::qWaitFor([&] { return notices.contains(QStringLiteral("resume HEADLESS-2")); }, kWaitMs),
                 qPrintable(notices.join(QStringLiteral(", "))));
        monitor.stopMonitoring();
        QVERIFY(m_sway->command(QStringLiteral("workspace back_and_forth; focus output HEADLESS-1")).isEmpty());
    }

private:
    std::unique_ptr<SwayRig> m_sway;
};

MURALIS_TEST_MAIN(TestSwayCoveredOutputs)

} // namespace tst_sway_coveredoutputs

#include "tst_sway_coveredoutputs.moc"
