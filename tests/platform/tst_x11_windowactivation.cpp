// A window brought to the user under an X11 window manager (openbox): from another
// desktop it comes onto the one the user looks at, and gets the focus.

#include "platform/DesktopWindowActivation.h"
#include "platform/X11Support.h"
#include "support/Openbox.h"
#include "support/TestMain.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <cstring>

namespace tst_x11_windowactivation {

using namespace muralis;

namespace {

// Generous: the compositor and the window manager are slow on a loaded machine.
constexpr int kWaitMs = 20000;

// Reads a window property's first CARDINAL through the program's X connection; nullopt when it is
// absent or empty, so a comparison with a number just keeps failing until the window manager sets
// it.
std::optional<quint32> cardinal(xcb_window_t window, const char* property)
{
    xcb_connection_t* c = x11::connection();
    const auto values = x11::cardinals(c, window, x11::atom(c, property), XCB_ATOM_CARDINAL);
    if (!values || values->isEmpty())
        return std::nullopt;
    return values->first();
}

// Same read for the root's _NET_ACTIVE_WINDOW, which is typed WINDOW rather than CARDINAL.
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
    // Zeroed so every field and data word left unset goes out as zero.
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = x11::rootWindow(c);
    event.type = x11::atom(c, "_NET_CURRENT_DESKTOP");
    event.data.data32[0] = desktop;
    // Sent to the root with the substructure masks, which is where the window manager selects
    // redirection, so the request reaches it.
    xcb_send_event(c, 0, x11::rootWindow(c), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    // Flushed so the request leaves now instead of waiting in the connection's buffer.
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
        // Starts the window manager, given the temporary folder and the wait limit; every later
        // step relies on it answering desktop and activation requests.
        QVERIFY(test::startOpenbox(m_windowManager, openbox, m_folder.path(), kWaitMs));
        xcb_connection_t* c = x11::connection();
        const auto count
            = x11::cardinals(c, x11::rootWindow(c), x11::atom(c, "_NET_NUMBER_OF_DESKTOPS"), XCB_ATOM_CARDINAL);
        // At least two desktops: the window must be left on desktop 0 while the user moves to
        // desktop 1.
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
        // Waits until the window manager has put the window on desktop 0, so the switch below
        // leaves it behind.
        QVERIFY(QTest::qWaitFor([&] { return cardinal(id, "_NET_WM_DESKTOP") == 0u; }, kWaitMs));

        // The user goes to the second desktop: the window stays behind on the first.
        switchDesktop(1);
        QVERIFY(QTest::qWaitFor(
            [&] { return cardinal(x11::rootWindow(x11::connection()), "_NET_CURRENT_DESKTOP") == 1u; }, kWaitMs));
        // No longer exposed: proof the window really stayed on the hidden desktop before it is
        // activated.
        QVERIFY(QTest::qWaitFor([&] { return !window.windowHandle()->isExposed(); }, kWaitMs));

        // An empty request carries no start-up id, unlike the test below.
        DesktopWindowActivation().bringToUser(window.windowHandle(), {});
        QVERIFY(QTest::qWaitFor([&] { return cardinal(id, "_NET_WM_DESKTOP") == 1u; }, kWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return activeWindow() == id; }, kWaitMs));
        // The current desktop is still 1: the window came to the user, rather than the user being
        // taken back to the window.
        QCOMPARE(cardinal(x11::rootWindow(x11::connection()), "_NET_CURRENT_DESKTOP"), 1u);
        QVERIFY(QTest::qWaitFor([&] { return window.windowHandle()->isExposed(); }, kWaitMs));
    }

    // A start-up id handed over by another start: the window is activated at the
    // launcher's time, carries the id, and the launcher's feedback is ended with a
    // "remove" message to the root window (split in pieces, the id quoted).
    void startupIdEndsTheLaunchersFeedback_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("message");
        // Each row gives the id handed to bringToUser and the bytes the launcher must read before
        // the message's ending zero.
        QTest::newRow("plain") << "launcher-42-host-muralis_TIME1234"
                               << QByteArray("remove: ID=\"launcher-42-host-muralis_TIME1234\"");
        // A double quote or backslash inside the id gets a backslash put before it, so the quoted
        // value cannot end early.
        QTest::newRow("quote and backslash") << "a\"b\\c_TIME5" << QByteArray("remove: ID=\"a\\\"b\\\\c_TIME5\"");
        // Spaces and slashes pass through unchanged, kept together by the quotes.
        QTest::newRow("GNOME's, with spaces")
            << "gnome-shell/Muralis Dynamic Wallpaper/4600-6-vm_TIME3824820"
            << QByteArray("remove: ID=\"gnome-shell/Muralis Dynamic Wallpaper/4600-6-vm_TIME3824820\"");
    }
    void startupIdEndsTheLaunchersFeedback()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, message);
        QWidget window;
        window.setWindowTitle(QStringLiteral("launched"));
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kWaitMs));

        // A launcher listening on the root window, on a connection of its own.
        xcb_connection_t* launcher = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(launcher));
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(launcher)).data->root;
        // Start-up messages go to the root with the property-change mask, so selecting it lets
        // this connection receive them.
        const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // Waits for the checked request so the selection is in place before bringToUser sends
        // anything; any error reply is freed unread.
        std::free(xcb_request_check(launcher,
                                    xcb_change_window_attributes_checked(launcher, root, XCB_CW_EVENT_MASK, &mask)));
        const auto atomOf = [launcher](const char* name) {
            auto reply = x11::own(xcb_intern_atom_reply(
                launcher, xcb_intern_atom(launcher, 0, uint16_t(std::strlen(name)), name), nullptr));
            return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        };
        // The first piece of a message comes with the BEGIN type, every later piece with
        // _NET_STARTUP_INFO.
        const xcb_atom_t begin = atomOf("_NET_STARTUP_INFO_BEGIN");
        const xcb_atom_t more = atomOf("_NET_STARTUP_INFO");

        DesktopWindowActivation().bringToUser(window.windowHandle(), {{}, id});
        const xcb_window_t wid = xcb_window_t(window.winId());
        QVERIFY(QTest::qWaitFor([&] { return activeWindow() == wid; }, kWaitMs));

        QByteArray received;
        bool started = false;
        QVERIFY(QTest::qWaitFor(
            [&] {
                while (auto event = x11::own(xcb_poll_for_event(launcher))) {
                    // The top bit is masked off because events delivered through SendEvent carry
                    // it set.
                    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                        continue;
                    const auto* piece = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
                    // A BEGIN piece starts the message over, dropping anything gathered;
                    // continuation pieces before any BEGIN are skipped.
                    if (piece->type == begin) {
                        started = true;
                        received.clear();
                    } else if (piece->type != more || !started) {
                        continue;
                    }
                    // All 20 data bytes of each piece are appended, so the ending zero may fall
                    // mid-piece with padding after it.
                    received.append(reinterpret_cast<const char*>(piece->data.data8), 20);
                }
                // Done once a zero byte has arrived, since the message ends at its first zero.
                return received.contains('\0');
            },
            kWaitMs));
        xcb_disconnect(launcher);
        // Only the bytes before the first zero are compared, so the last piece's padding does not
        // count.
        QCOMPARE(received.left(received.indexOf('\0')), message);

        xcb_connection_t* c = x11::connection();
        // Reads up to 256 four-byte units of _NET_STARTUP_ID as UTF8_STRING: the window itself
        // must carry the id, not only the launcher's message.
        auto property = x11::own(xcb_get_property_reply(
            c, xcb_get_property(c, 0, wid, x11::atom(c, "_NET_STARTUP_ID"), x11::atom(c, "UTF8_STRING"), 0, 256),
            nullptr));
        QVERIFY(property);
        QCOMPARE(QByteArray(static_cast<const char*>(xcb_get_property_value(property.get())),
                            xcb_get_property_value_length(property.get())),
                 id.toUtf8());
    }

private:
    QTemporaryDir m_folder;
    // The window manager's process, kept so cleanupTestCase can end it.
    QProcess m_windowManager;
};

MURALIS_TEST_MAIN(TestX11WindowActivation)

} // namespace tst_x11_windowactivation

#include "tst_x11_windowactivation.moc"
