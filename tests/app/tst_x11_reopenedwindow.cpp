// The main window under an X11 window manager (openbox) on an area barely taller than
// the window: at the start and again when it is opened after its title bar's close
// button sent it to the tray, its whole frame (title bar included) lies in the area.

#include "app/AppDelegateTestKit.h"
#include "support/Openbox.h"
#include "support/TestMain.h"
#include "support/X11Windows.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace tst_x11_reopenedwindow {

using namespace muralis;
using namespace muralis::test;

namespace {

// Generous: the window manager is slow on a loaded machine.
constexpr int kWaitMs = 20000;

// The window the window manager framed `window` in (its child of the root), or 0
// while the window is not framed.
quint32 frameOf(quint32 window)
{
    X11RootReader x;
    quint32 current = window;
    while (true) {
        auto* tree = xcb_query_tree_reply(x.c, xcb_query_tree(x.c, current), nullptr);
        if (!tree)
            return 0;
        const quint32 parent = tree->parent;
        const quint32 root = tree->root;
        free(tree);
        if (parent == root)
            return current == window ? 0 : current;
        current = parent;
    }
}

// The usable area the window manager announces (_NET_WORKAREA of the first desktop).
QRect workArea()
{
    X11RootReader x;
    auto* reply = xcb_get_property_reply(
        x.c, xcb_get_property(x.c, 0, x.screen->root, x.atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL, 0, 4), nullptr);
    QRect area;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 16) {
        const auto* v = static_cast<const quint32*>(xcb_get_property_value(reply));
        area = QRect(int(v[0]), int(v[1]), int(v[2]), int(v[3]));
    }
    free(reply);
    return area;
}

} // namespace

class TestX11ReopenedWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty())
            QSKIP("needs openbox");
        QVERIFY(startOpenbox(m_windowManager, openbox, m_folder.path(), kWaitMs));
        QVERIFY(QTest::qWaitFor([] { return !workArea().isEmpty(); }, kWaitMs));
    }
    void cleanupTestCase()
    {
        m_windowManager.terminate();
        m_windowManager.waitForFinished();
    }

    void frameStaysOnScreenWhenReopened()
    {
        FakeProgram program;
        const QRect area = workArea();
        // As the program starts: the window made, placed and shown a moment later. It is
        // as tall as the window's start size makes it on a screen this tall, which leaves
        // just the room a title bar needs.
        MainWindow* window = program.scene.makeMainWindow(MenuItem::wallpapers, false);
        window->resize(window->width(), area.height() - MainWindow::TitleBarAllowance);
        window->centerOnScreen();
        AppDelegate delegate({QStringLiteral("muralis")}, program.app(), program.scene);
        delegate.start();
        program.scene.createMainWindow();
        program.scheduler.runPending();
        program.scheduler.advance(std::chrono::milliseconds(MuralisApp::VisibilityDelayMs));
        QVERIFY(QTest::qWaitForWindowExposed(window, kWaitMs));
        const auto client = [window] { return quint32(window->winId()); };
        QVERIFY(QTest::qWaitFor([&] { return frameOf(client()) != 0; }, kWaitMs));
        const QRect first = windowGeometry(frameOf(client()));
        QVERIFY2(area.contains(first), qPrintable(QStringLiteral("at the start, frame at y %1").arg(first.y())));

        // Closed as the title bar's button closes it: the window goes, the program stays.
        QVERIFY(window->close());
        QVERIFY(QTest::qWaitFor([&] { return !window->isVisible(); }, kWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return frameOf(client()) == 0; }, kWaitMs));
        program.scheduler.advance(AppDelegate::BackgroundSwitchDelay);
        QVERIFY(!delegate.isInForegroundMode());

        // Opened again: the whole frame is on the screen.
        delegate.openMainWindow();
        QCOMPARE(program.scene.mainWindow(), window);
        QVERIFY(QTest::qWaitForWindowExposed(window, kWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return frameOf(client()) != 0; }, kWaitMs));
        // The window manager may move the frame once it has it: the last place counts.
        QTest::qWait(300);
        const QRect again = windowGeometry(frameOf(client()));
        QVERIFY2(area.contains(again), qPrintable(QStringLiteral("reopened, frame at y %1").arg(again.y())));
    }

private:
    QTemporaryDir m_folder;
    QProcess m_windowManager;
};

MURALIS_TEST_MAIN(TestX11ReopenedWindow)

} // namespace tst_x11_reopenedwindow

#include "tst_x11_reopenedwindow.moc"
