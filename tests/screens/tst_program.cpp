#include "support/TestMain.h"

#include "app/CommandLine.h"
#include "core/LocalizationManager.h"
#include "platform/LoginItems.h"
#include "platform/fake/FakeSingleInstance.h"
#include "platform/fake/FakeSystemNotifier.h"
#include "screens/Program.h"
#include "support/ServicesRig.h"

namespace tst_program {

using namespace muralis;
using namespace muralis::test;
using Language = LocalizationManager::SupportedLanguage;

// A start claims the one copy per user before the program's services are built:
// it goes on, hands over to the running copy, or says in the person's language,
// the one the program's language service holds, that the running copy does not answer.
class TestProgram : public QObject {
    Q_OBJECT
private slots:
    void claimOutcomes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("free");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<int>("exitCode"); // -1: the start runs on
        QTest::addColumn<int>("activations");
        QTest::addColumn<int>("quits");
        QTest::addColumn<bool>("told");
        const QStringList plain{QStringLiteral("muralis")};
        const QStringList quit{QStringLiteral("muralis"), CommandLine::QuitArgument};
        const QStringList login{QStringLiteral("muralis"), LoginItems::LaunchedAtLoginArgument};
        const int runs = -1;

        QTest::newRow("first copy runs") << plain << true << true << runs << 0 << 0 << false;
        QTest::newRow("quit with none running ends") << quit << true << true << 0 << 0 << 0 << false;
        QTest::newRow("second start hands over") << plain << false << true << 0 << 1 << 0 << false;
        QTest::newRow("second start at login ends") << login << false << false << 0 << 0 << 0 << false;
        QTest::newRow("quit the running copy") << quit << false << true << 0 << 0 << 1 << false;
        QTest::newRow("running copy hangs") << plain << false << false << 1 << 1 << 0 << true;
        QTest::newRow("running copy hangs at quit") << quit << false << false << 1 << 0 << 1 << true;
    }

    void claimOutcomes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, free);
        QFETCH(bool, answers);
        QFETCH(int, exitCode);
        QFETCH(int, activations);
        QFETCH(int, quits);
        QFETCH(bool, told);
        ServicesRig rig;
        FakeSingleInstance instance;
        instance.free = free;
        instance.runningCopyAnswers = answers;
        FakeSystemNotifier notifier;
        QCOMPARE(Program::claimRunningCopy(instance, arguments, notifier, {}).value_or(-1), exitCode);
        QCOMPARE(instance.claims, 1);
        QCOMPARE(instance.activations.size(), activations);
        QCOMPARE(instance.quits, quits);
        QCOMPARE(notifier.messages.size(), told ? 1 : 0);
    }

    // One language service: a change made through the program's services is the
    // language the claim speaks in, and the one stored in the same preferences.
    void notAnsweringIsToldInTheProgramsLanguage()
    {
        ServicesRig rig;
        LocalizationManager& language = rig.app().localization();
        const QString key = QStringLiteral("already_running_not_answering");
        FakeSingleInstance instance;
        instance.free = false;
        instance.runningCopyAnswers = false;
        for (const Language chosen : {Language::german, Language::french}) {
            language.setLanguage(chosen);
            FakeSystemNotifier notifier;
            QCOMPARE(Program::claimRunningCopy(instance, {QStringLiteral("muralis")}, notifier, {}).value_or(-1), 1);
            QCOMPARE(notifier.bodies(), QStringList{language.localizedString(key, chosen)});
            QCOMPARE(notifier.messages.constFirst().title,
                     language.localizedString(QStringLiteral("app_name"), chosen));
            QCOMPARE(LocalizationManager(rig.defaults, {QStringLiteral("en")}).currentLanguage(), chosen);
        }
        QVERIFY(language.localizedString(key, Language::german) != language.localizedString(key, Language::french));
    }
};

MURALIS_TEST_MAIN(TestProgram)

} // namespace tst_program

#include "tst_program.moc"
