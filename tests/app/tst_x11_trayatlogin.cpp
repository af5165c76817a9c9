// A start at login beside an XEmbed tray (trayer): the main window stays hidden, and
// the tray icon is embedded, mapped and at its size, so its menu can be reached.

#include "app/AppDelegateTestKit.h"
#include "platform/LoginItems.h"
#include "platform/widgets/QtSystemTray.h"
#include "support/TestMain.h"
#include "support/X11Windows.h"

#include <QProcess>
#include <QStandardPaths>

namespace tst_x11_trayatlogin {

using namespace muralis;
using namespace muralis::test;

namespace {

// The window of the tray icon's own widget, which Qt makes for an XEmbed tray; 0 when
// there is none.
quint32 trayIconWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("QSystemTrayIconSys"))
            return quint32(widget->winId());
    return 0;
}

// The window's parent, as the X server has it.
quint32 parentOf(quint32 window)
{
    X11RootReader x;
    auto* tree = xcb_query_tree_reply(x.c, xcb_query_tree(x.c, window), nullptr);
    const quint32 parent = tree ? tree->parent : 0;
    free(tree);
    return parent;
}

quint32 rootWindow()
{
    return X11RootReader().screen->root;
}

} // namespace

class TestX11TrayAtLogin : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
        if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty())
            QSKIP("needs trayer, an XEmbed tray");
        // A StatusNotifierWatcher on a session bus would take the icon over D-Bus instead.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/muralis-test-bus");
        m_trayer.start(QStringLiteral("trayer"),
                       {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                        QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                        QStringLiteral("--height"), QStringLiteral("30")});
        QVERIFY(m_trayer.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QtSystemTray().isAvailable(), 10000);
    }
    void cleanupTestCase()
    {
        m_trayer.terminate();
        m_trayer.waitForFinished(3000);
    }

    void trayIconShowsAfterAStartAtLogin()
    {
        QtSystemTray tray;
        FakeProgram program(ServicesRig::Options{.tray = &tray});
        program.settings().setLaunchAtLogin(true);
        const QStringList arguments{QStringLiteral("muralis"), LoginItems::LaunchedAtLoginArgument};
        MuralisApp scene(arguments, program.app(), program.pages);
        AppDelegate delegate(arguments, program.app(), scene);
        // As the program starts: the delegate, then the scene's main window, hidden
        // once it came on screen; by then the tray has taken the icon in.
        delegate.start();
        MainWindow* window = scene.createMainWindow();
        program.scheduler.runPending();
        QTRY_VERIFY(trayIconWindow() != 0);
        // Read anew at each look: Qt makes the icon's window again when the tray asks
        // for it again, and only the window the icon has now counts.
        const auto shown = [] {
            const quint32 icon = trayIconWindow();
            const QRect area = windowGeometry(icon);
            return icon != 0 && parentOf(icon) != 0 && parentOf(icon) != rootWindow() && isViewable(icon)
                && area.width() >= 16 && area.height() >= 16;
        };
        QTRY_VERIFY(shown());
        program.scheduler.advance(std::chrono::milliseconds(MuralisApp::VisibilityDelayMs));
        QVERIFY(!window->isVisible());

        // The tray has had the time to see any change: the icon is still held by it,
        // shown, and at an icon's size, never a hidden sliver.
        QTest::qWait(500); // the real tray's own time to answer
        const quint32 icon = trayIconWindow();
        QVERIFY2(shown(),
                 qPrintable(QStringLiteral("%1x%2, %3")
                                .arg(windowGeometry(icon).width())
                                .arg(windowGeometry(icon).height())
                                .arg(isViewable(icon) ? QStringLiteral("mapped") : QStringLiteral("unmapped"))));
        QVERIFY(delegate.trayIcon()->isVisible());
    }

private:
    QProcess m_trayer;
};

MURALIS_TEST_MAIN(TestX11TrayAtLogin)

} // namespace tst_x11_trayatlogin

#include "tst_x11_trayatlogin.moc"
