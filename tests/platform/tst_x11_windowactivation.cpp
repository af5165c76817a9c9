// A window brought to the user under an X11 window manager (openbox): from another
// desktop it comes onto the one the user looks at, and gets the focus.

#include "platform/DesktopWindowActivation.h"
#include "platform/X11Support.h"
#include "support/TestMain.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

using namespace muralis;

namespace {

// Generous: the compositor and the window manager are slow on a loaded machine.
constexpr int kWaitMs = 20000;

std::optional<quint32> cardinal(xcb_window_t window, const char* property)
{
    xcb_connection_t* c = x11::connection();
    const auto values = x11::cardinals(c, window, x11::atom(c, property), XCB_ATOM_CARDINAL);
    if (!values || values->isEmpty())
        return std::nullopt;
    return values->first();
}

std::optional<quint32> activeWindow()
{
    xcb_connection_t* c = x11::connection();
    const auto values = x11::cardinals(c, x11::rootWindow(c), x11::atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (!values || values->isEmpty())
        return std::nullopt;
    return values->first();
}

// Asks the window manager to show desktop `desktop`, as a pager does.
void switchDesktop(quint32 desktop)
{
    xcb_connection_t* c = x11::connection();
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = x11::rootWindow(c);
    event.type = x11::atom(c, "_NET_CURRENT_DESKTOP");
    event.data.data32[0] = desktop;
    xcb_send_event(c, 0, x11::rootWindow(c), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

} // namespace

class TestX11WindowActivation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty())
            QSKIP("needs openbox");
        // Up once it has run its start-up command, after it manages the screen.
        const QString ready = m_folder.filePath(QStringLiteral("ready"));
        m_windowManager.start(
            openbox, {QStringLiteral("--sm-disable"), QStringLiteral("--startup"), QStringLiteral("touch ") + ready});
        QVERIFY(m_windowManager.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(ready); }, kWaitMs));
        xcb_connection_t* c = x11::connection();
        const auto count
            = x11::cardinals(c, x11::rootWindow(c), x11::atom(c, "_NET_NUMBER_OF_DESKTOPS"), XCB_ATOM_CARDINAL);
        QVERIFY(count && !count->isEmpty() && count->first() >= 2);
    }
    void cleanupTestCase()
    {
        m_windowManager.terminate();
        m_windowManager.waitForFinished();
    }

    void windowOnAnotherDesktopComesToTheCurrentOne()
    {
        QWidget window;
        window.setWindowTitle(QStringLiteral("activation"));
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kWaitMs));
        const xcb_window_t id = xcb_window_t(window.winId());
        QVERIFY(QTest::qWaitFor([&] { return cardinal(id, "_NET_WM_DESKTOP") == 0u; }, kWaitMs));

        // The user goes to the second desktop: the window stays behind on the first.
        switchDesktop(1);
        QVERIFY(QTest::qWaitFor(
            [&] { return cardinal(x11::rootWindow(x11::connection()), "_NET_CURRENT_DESKTOP") == 1u; }, kWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return !window.windowHandle()->isExposed(); }, kWaitMs));

        DesktopWindowActivation().bringToUser(window.windowHandle());
        QVERIFY(QTest::qWaitFor([&] { return cardinal(id, "_NET_WM_DESKTOP") == 1u; }, kWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return activeWindow() == id; }, kWaitMs));
        QCOMPARE(cardinal(x11::rootWindow(x11::connection()), "_NET_CURRENT_DESKTOP"), 1u);
        QVERIFY(QTest::qWaitFor([&] { return window.windowHandle()->isExposed(); }, kWaitMs));
    }

private:
    QTemporaryDir m_folder;
    QProcess m_windowManager;
};

MURALIS_TEST_MAIN(TestX11WindowActivation)
#include "tst_x11_windowactivation.moc"
