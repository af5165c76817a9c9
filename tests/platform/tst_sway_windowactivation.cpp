// A window brought to the user under sway: from a workspace the user does not look
// at, it comes onto the one they do and gets the focus; the compositor hands out
// xdg-activation tokens, with which a window is activated where sway's rules let it.

#include "platform/DesktopWindowActivation.h"
#include "platform/XdgActivationToken.h"
#include "support/SwayRig.h"
#include "support/TestMain.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>
#include <QWindow>

using namespace muralis;
using namespace muralis::test;

namespace {

// Generous: the compositor and the window manager are slow on a loaded machine.
constexpr int kWaitMs = 20000;

// sway's node of the window titled `title`.
QJsonObject view(const QJsonObject& node, const QString& title)
{
    if (node.value(QStringLiteral("name")).toString() == title && node.contains(QStringLiteral("pid")))
        return node;
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(QLatin1String(children)).toArray())
            if (const QJsonObject found = view(child.toObject(), title); !found.isEmpty())
                return found;
    return {};
}

} // namespace

class TestSwayWindowActivation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_sway = SwayRig::fromEnvironment();
        if (!m_sway)
            QSKIP("needs a headless sway (muralis-sway-run)");
        if (QGuiApplication::platformName() != QLatin1String("wayland"))
            QSKIP("needs Qt's Wayland platform");
    }

    void compositorHandsOutTokens()
    {
        QVERIFY(!requestXdgActivationToken(QStringLiteral("io.github.muralis.Muralis")).isEmpty());
    }

    void windowOnAnotherWorkspaceComesToTheUser_data()
    {
        QTest::addColumn<bool>("throughSway");
        // sway's IPC moves the window; the token alone counts where sway focuses on
        // activation (its default only marks the window urgent).
        QTest::newRow("sway's IPC") << true;
        QTest::newRow("xdg-activation token") << false;
    }
    void windowOnAnotherWorkspaceComesToTheUser()
    {
        QFETCH(bool, throughSway);
        QVERIFY(m_sway
                    ->command(QStringLiteral("focus_on_window_activation ")
                              + (throughSway ? QStringLiteral("urgent") : QStringLiteral("focus")))
                    .isEmpty());
        const QString title = QStringLiteral("activation %1").arg(throughSway);
        QWidget window;
        window.setWindowTitle(title);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kWaitMs));
        auto shown = [&] {
            const QJsonObject node = view(m_sway->query(QStringLiteral("get_tree")).toObject(), title);
            return node.value(QStringLiteral("visible")).toBool() && node.value(QStringLiteral("focused")).toBool();
        };
        QVERIFY(QTest::qWaitFor(shown, kWaitMs));

        // The user goes to another workspace: the window stays behind, out of sight.
        QVERIFY(m_sway->command(QStringLiteral("workspace elsewhere-%1").arg(throughSway)).isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return !shown(); }, kWaitMs));

        DesktopWindowActivation(throughSway ? m_sway->swaySocket() : QString()).bringToUser(window.windowHandle());
        QVERIFY(QTest::qWaitFor(shown, kWaitMs));
        QVERIFY(qEnvironmentVariableIsEmpty("XDG_ACTIVATION_TOKEN")); // never handed on
        QVERIFY(m_sway->command(QStringLiteral("focus_on_window_activation urgent")).isEmpty());
    }

private:
    std::unique_ptr<SwayRig> m_sway;
};

MURALIS_TEST_MAIN(TestSwayWindowActivation)
#include "tst_sway_windowactivation.moc"
