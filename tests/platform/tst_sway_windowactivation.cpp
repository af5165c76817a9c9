// A window brought to the user under sway: from a workspace the user does not look
// at, it comes onto the one they do and gets the focus. The compositor hands out
// xdg-activation tokens, with which a window asks for the focus as sway's rules
// allow (by default sway marks it urgent).

#include "platform/DesktopWindowActivation.h"
#include "platform/XdgActivationToken.h"
#include "support/SwayRig.h"
#include "support/TestMain.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>
#include <QWindow>

namespace tst_sway_windowactivation {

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
        QTest::addColumn<bool>("launched"); // a launcher's token handed over by another start
        // sway's IPC moves the window to the user. Without it, the window asks with an
        // activation token, its own or the launcher's, which sway by default answers by
        // marking it urgent.
        QTest::newRow("sway's IPC") << true << false;
        QTest::newRow("xdg-activation token") << false << false;
        QTest::newRow("the launcher's token") << false << true;
    }
    void windowOnAnotherWorkspaceComesToTheUser()
    {
        QFETCH(bool, throughSway);
        QFETCH(bool, launched);
        const QString title = QStringLiteral("activation %1 %2").arg(throughSway).arg(launched);
        QWidget window;
        window.setWindowTitle(title);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kWaitMs));
        auto node = [&] { return view(m_sway->query(QStringLiteral("get_tree")).toObject(), title); };
        auto shown = [&] {
            const QJsonObject n = node();
            return n.value(QStringLiteral("visible")).toBool() && n.value(QStringLiteral("focused")).toBool();
        };
        QVERIFY(QTest::qWaitFor(shown, kWaitMs));

        // The user goes to another workspace: the window stays behind, out of sight.
        QVERIFY(m_sway->command(QStringLiteral("workspace elsewhere-%1-%2").arg(throughSway).arg(launched)).isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return !shown(); }, kWaitMs));
        QVERIFY(!node().value(QStringLiteral("urgent")).toBool());

        LaunchToken token;
        if (launched)
            token.activationToken = requestXdgActivationToken(QStringLiteral("launcher"));
        DesktopWindowActivation(throughSway ? m_sway->swaySocket() : QString())
            .bringToUser(window.windowHandle(), token);
        if (throughSway)
            QVERIFY(QTest::qWaitFor(shown, kWaitMs));
        else
            QVERIFY(QTest::qWaitFor([&] { return node().value(QStringLiteral("urgent")).toBool(); }, kWaitMs));
        QVERIFY(qEnvironmentVariableIsEmpty("XDG_ACTIVATION_TOKEN")); // never handed on
    }

private:
    std::unique_ptr<SwayRig> m_sway;
};

MURALIS_TEST_MAIN(TestSwayWindowActivation)

} // namespace tst_sway_windowactivation

#include "tst_sway_windowactivation.moc"
