#include "support/TestMain.h"

#include "app/ContentViewWithLaunchScreen.h"
#include "app/MainWindow.h"
#include "app/MuralisApp.h"
#include "app/components/Motion.h"
#include "core/LocalizationManager.h"
#include "platform/fake/FakeScheduler.h"

using namespace muralis;
using namespace std::chrono_literals;

// The start-up steps of the application object, on the virtual clock.
class TestMuralisApp : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void launchVisibility_data();
    void launchVisibility();
    void everyAppearanceSavesAndSchedulesTheSelfTest();
    void mainWindowKeepsItsMinimumSize();
    void hidingOrdersOutEveryWindow();
    void storeFallsBackWhenTheDataFolderIsUnusable();
    void productionWiresEveryStartUpStep();

private:
    struct Counters {
        int saves = 0;
        int screenObservations = 0;
        int selfTests = 0;
    };
    static MuralisApp::Services services(Counters& counters, bool launchAtLogin);
};

void TestMuralisApp::initTestCase()
{
    Motion::setEnabled(false);
    LocalizationManager::shared().setLanguage(SupportedLanguage::english);
}

MuralisApp::Services TestMuralisApp::services(Counters& counters, bool launchAtLogin)
{
    MuralisApp::Services s;
    s.launchAtLogin = [launchAtLogin] { return launchAtLogin; };
    s.saveSettings = [&counters] { ++counters.saves; };
    s.observeScreenConfiguration = [&counters] { ++counters.screenObservations; };
    s.runSelfTest = [&counters] { ++counters.selfTests; };
    return s;
}

void TestMuralisApp::launchVisibility_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("launchAtLogin");
    QTest::addColumn<bool>("shown");
    const QString app = QStringLiteral("muralis");
    const QString login = LoginItems::kLaunchedAtLoginArgument;
    QTest::newRow("plain start, setting on") << QStringList{app} << true << true;
    QTest::newRow("plain start, setting off") << QStringList{app} << false << true;
    QTest::newRow("started at login, setting off") << QStringList{app, login} << false << true;
    QTest::newRow("started at login, setting on") << QStringList{app, login} << true << false;
    QTest::newRow("similar argument, setting on") << QStringList{app, QStringLiteral("--launched-at-login")} << true << true;
}

void TestMuralisApp::launchVisibility()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, launchAtLogin);
    QFETCH(bool, shown);
    QTemporaryDir data;
    FakeScheduler scheduler;
    Counters counters;
    MuralisApp app(arguments, services(counters, launchAtLogin), scheduler, data.path(), data.filePath("cache"));
    MainWindow* window = app.createMainWindow();
    QCOMPARE(window->objectName(), QStringLiteral("main-window"));
    // Decided 0.1 s after the content came on screen, never before.
    scheduler.advance(99ms);
    QVERIFY(!window->isVisible());
    scheduler.advance(1ms);
    QCOMPARE(window->isVisible(), shown);
}

void TestMuralisApp::everyAppearanceSavesAndSchedulesTheSelfTest()
{
    QTemporaryDir data;
    FakeScheduler scheduler;
    Counters counters;
    MuralisApp app({QStringLiteral("muralis")}, services(counters, true), scheduler, data.path(), data.filePath("cache"));
    QTest::ignoreMessage(QtInfoMsg, "[ContentView] Initializing with menu item: wallpapers");
    app.createMainWindow();
    QCOMPARE(counters.saves, 1);
    QVERIFY(app.modelContainer().has_value());
    QCOMPARE(app.modelContainer()->kind(), ModelContainer::Kind::Persistent);
    QVERIFY(QFile::exists(app.modelContainer()->storePath()));
    scheduler.runPending();
    QCOMPARE(counters.screenObservations, 1);
    scheduler.advance(2999ms);
    QCOMPARE(counters.selfTests, 0);
    scheduler.advance(1ms);
    QCOMPARE(counters.selfTests, 1);

    // The content comes on screen again: the steps run again, the store stays.
    const QString store = app.modelContainer()->storePath();
    app.onMainWindowAppear();
    QCOMPARE(counters.saves, 2);
    scheduler.advance(3000ms);
    QCOMPARE(counters.screenObservations, 2);
    QCOMPARE(counters.selfTests, 2);
    QCOMPARE(app.modelContainer()->storePath(), store);
    // The launch screen went 1.0 s after the window showed.
    QVERIFY(app.mainWindow()->content()->contentView() != nullptr);
}

void TestMuralisApp::mainWindowKeepsItsMinimumSize()
{
    QTemporaryDir data;
    FakeScheduler scheduler;
    Counters counters;
    MuralisApp app({QStringLiteral("muralis")}, services(counters, false), scheduler, data.path(), data.filePath("cache"));
    MainWindow* window = app.createMainWindow();
    scheduler.advance(100ms);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->windowTitle(), QStringLiteral("Muralis Dynamic Wallpaper"));
    QCOMPARE(window->size(), QSize(1280, 854));
    window->resize(900, 600);
    QCOMPARE(window->size(), QSize(1280, 854));
    scheduler.advance(1100ms);
    window->resize(1000, 700);
    QCOMPARE(window->size(), QSize(1280, 854));
    window->resize(1500, 900);
    QCOMPARE(window->size(), QSize(1500, 900));
}

void TestMuralisApp::hidingOrdersOutEveryWindow()
{
    QTemporaryDir data;
    FakeScheduler scheduler;
    Counters counters;
    MuralisApp app({QStringLiteral("muralis")}, services(counters, false), scheduler, data.path(), data.filePath("cache"));
    MainWindow* window = app.createMainWindow();
    scheduler.advance(100ms);
    QWidget other;
    other.show();
    QVERIFY(window->isVisible());
    app.hideAllWindows();
    QVERIFY(!window->isVisible());
    QVERIFY(!other.isVisible());
    // Showing brings the main window back; a window the user left closed stays closed.
    app.showAllWindows();
    QVERIFY(window->isVisible());
    QVERIFY(!other.isVisible());
}

void TestMuralisApp::storeFallsBackWhenTheDataFolderIsUnusable()
{
    QTemporaryDir dir;
    // A file where the data folder should be: the store cannot be made there.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Could not create ModelContainer: "));
    const ModelContainer fallback = ModelContainer::containerForScene(std::nullopt, blocked, dir.filePath(QStringLiteral("cache")));
    QCOMPARE(fallback.kind(), ModelContainer::Kind::Default);

    // The application takes the same path when its window comes on screen.
    {
        FakeScheduler scheduler;
        Counters counters;
        const QString cache = dir.filePath(QStringLiteral("app-cache"));
        MuralisApp app({QStringLiteral("muralis")}, services(counters, false), scheduler, blocked, cache);
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Could not create ModelContainer: "));
        app.createMainWindow();
        QVERIFY(app.modelContainer().has_value());
        QCOMPARE(app.modelContainer()->kind(), ModelContainer::Kind::Default);
        QVERIFY(app.modelContainer()->storePath().startsWith(cache));
    }

    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Could not create ModelContainer: "));
    const ModelContainer memory = ModelContainer::containerForScene(std::nullopt, blocked, blocked + QStringLiteral("/cache"));
    QCOMPARE(memory.kind(), ModelContainer::Kind::InMemory);
    QVERIFY(memory.storePath().isEmpty());

    // A store that is not a store is kept aside and made afresh.
    QTemporaryDir data;
    QFile broken(data.filePath(ModelContainer::StoreFileName));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("{ not json");
    broken.close();
    const auto made = ModelContainer::createModelContainer(data.path());
    QVERIFY(made.has_value());
    QCOMPARE(QDir(data.path()).entryList({QStringLiteral("default.store.corrupt-*")}).size(), 1);
}

void TestMuralisApp::productionWiresEveryStartUpStep()
{
    // A step left unset is silently skipped at start-up, so the real program must set each one.
    // They are only looked at here: calling them would start the real services.
    const MuralisApp::Services services = MuralisApp::productionServices();
    QVERIFY(services.launchAtLogin);
    QVERIFY(services.saveSettings);
    QVERIFY(services.observeScreenConfiguration);
    QVERIFY(services.runSelfTest);
}

MURALIS_TEST_MAIN(TestMuralisApp)
#include "tst_muralisapp.moc"
