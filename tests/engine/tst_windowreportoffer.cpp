#include "core/LocalizationManager.h"
#include "engine/WindowReportOffer.h"
#include "platform/fake/FakeSystemNotifier.h"
#include "platform/fake/FakeUserDefaults.h"
#include "platform/fake/FakeWindowReportExtension.h"
#include "support/TestMain.h"

namespace tst_windowreportoffer {

using namespace muralis;
using State = WindowReportExtension::State;

// On GNOME Shell, the first video that should pause under windows finds out whether
// the program's shell extension answers: it asks, with the person's consent turns it
// on, or says once why the video keeps playing.
class TestWindowReportOffer : public QObject {
    Q_OBJECT

private slots:
    void firstVideoAsksOrTellsOnce_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("said"); // the text key of the one message; empty: none
        QTest::addColumn<bool>("withButton");
        QTest::newRow("answering: nothing") << int(State::answering) << QString() << false;
        QTest::newRow("off: the question") << int(State::off) << "window_report_extension_question" << true;
        QTest::newRow("not installed: why the video plays on")
            << int(State::notInstalled) << "window_report_extension_missing" << false;
        QTest::newRow("on from the next login")
            << int(State::onAfterLogin) << "window_report_extension_next_login" << false;
        QTest::newRow("no shell answers: the log only") << int(State::noShell) << QString() << false;
    }
    void firstVideoAsksOrTellsOnce()
    {
        QFETCH(int, state);
        QFETCH(QString, said);
        QFETCH(bool, withButton);
        FakeWindowReportExtension extension;
        extension.state = State(state);
        FakeSystemNotifier notifier;
        FakeUserDefaults defaults;
        {
            WindowReportOffer offer(extension, notifier, defaults);
            offer.videoWallpaperStarted();
            offer.videoWallpaperStarted(); // once a run
            QCOMPARE(extension.questions, 1);
        }
        QCOMPARE(notifier.bodies(), said.isEmpty() ? QStringList() : QStringList{L(said)});
        if (!said.isEmpty()) {
            QCOMPARE(notifier.messages[0].title, L(QStringLiteral("app_name")));
            QCOMPARE(bool(notifier.messages[0].action.onChosen), withButton);
        }
        // The next run says nothing again.
        WindowReportOffer later(extension, notifier, defaults);
        later.videoWallpaperStarted();
        QCOMPARE(extension.questions, 2);
        QCOMPARE(notifier.messages.size(), said.isEmpty() ? 0 : 1);
        QCOMPARE(extension.turnOns, 0);
    }

    // The person's answer: the button turns the extension on; what the shell made of
    // it is said when it is not at once (from the next login, or refused).
    void consentTurnsItOn_data()
    {
        QTest::addColumn<bool>("afterLogin");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("told"); // empty: nothing more said
        QTest::newRow("on at once") << false << QString() << QString();
        QTest::newRow("from the next login")
            << true << QString() << L(QStringLiteral("window_report_extension_next_login"));
        QTest::newRow("refused") << false << QStringLiteral("No such extension")
                                 << L(QStringLiteral("window_report_extension_failed"))
                                        .replace(QStringLiteral("{error}"), QStringLiteral("No such extension"));
    }
    void consentTurnsItOn()
    {
        QFETCH(bool, afterLogin);
        QFETCH(QString, error);
        QFETCH(QString, told);
        FakeWindowReportExtension extension;
        if (!error.isEmpty())
            extension.turnOnResult.error = error;
        extension.turnOnResult.afterLogin = afterLogin;
        FakeSystemNotifier notifier;
        FakeUserDefaults defaults;
        WindowReportOffer offer(extension, notifier, defaults);
        offer.videoWallpaperStarted();
        QCOMPARE(notifier.messages.size(), 1);
        notifier.choose(0);
        QCOMPARE(extension.turnOns, 1);
        QCOMPARE(notifier.bodies().mid(1), told.isEmpty() ? QStringList() : QStringList{told});
        QCOMPARE(extension.state, error.isEmpty() ? State::answering : State::off);
    }
};

MURALIS_TEST_MAIN(TestWindowReportOffer)

} // namespace tst_windowreportoffer

#include "tst_windowreportoffer.moc"
