// The tray icon's left click on a Wayland compositor (the headless sway these tests
// run in), where a program cannot place a menu at the pointer by itself.

#include "app/AppDelegateTestKit.h"
#include "support/SwayRig.h"
#include "support/TestMain.h"

#include <QJsonArray>
#include <QJsonObject>

namespace tst_sway_statusmenu {

using namespace muralis;
using namespace muralis::test;

namespace {

// The windows the compositor shows, by title.
void collectViews(const QJsonObject& node, QStringList& titles)
{
    if (node.value(QStringLiteral("type")).toString() == QLatin1String("con")
        && node.value(QStringLiteral("pid")).toInt() > 0)
        titles << node.value(QStringLiteral("name")).toString();
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(QLatin1String(children)).toArray())
            collectViews(child.toObject(), titles);
}

} // namespace

class TestSwayStatusMenu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            QSKIP("needs a Wayland compositor");
        m_sway = SwayRig::fromEnvironment();
        QVERIFY(m_sway);
    }

    // The menu would become a window of its own, as large as the screen in a tiling
    // compositor; the tray shows the same menu on a right click. A left click opens
    // the main window instead.
    void leftClickOpensTheMainWindowNotAMenuWindow()
    {
        FakeProgram program;
        QWidget* window = program.addMainWindow(true);
        window->setWindowTitle(QStringLiteral("main"));
        auto delegate = program.makeDelegate();
        delegate->start();
        program.scheduler.advance(AppDelegate::BackgroundSwitchDelay);
        window->hide();
        program.scheduler.runPending();

        emit delegate->trayIcon()->activated(QSystemTrayIcon::Trigger);
        QVERIFY(program.rig.pumpUntil([&] { return window->isVisible(); }, 5000));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(!delegate->trayMenu()->isVisible());
        // The compositor takes a client's windows in the order they came: once it shows
        // the main window, a menu shown before it would be there too.
        const auto shown = [this] {
            QStringList titles;
            collectViews(m_sway->query(QStringLiteral("get_tree")).toObject(), titles);
            return titles;
        };
        QTRY_COMPARE(shown(), QStringList{QStringLiteral("main")});
    }

private:
    std::unique_ptr<SwayRig> m_sway;
};

MURALIS_TEST_MAIN(TestSwayStatusMenu)

} // namespace tst_sway_statusmenu

#include "tst_sway_statusmenu.moc"
