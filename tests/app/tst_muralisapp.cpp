#include "support/TestMain.h"

#include "app/ContentViewWithLaunchScreen.h"
#include "app/MainWindow.h"
#include "app/MuralisApp.h"
#include "app/PageRegistry.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "engine/VideoWallpaperMemory.h"
#include "kit/Motion.h"
#include "support/LogCapture.h"
#include "support/ServicesRig.h"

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
    void goneVideoWallpaperIsToldWhereTheUserSeesIt_data();
    void goneVideoWallpaperIsToldWhereTheUserSeesIt();
    void startProblemsAreToldOnce_data();
    void startProblemsAreToldOnce();
};

namespace {

// The application object over the program's services (built over fakes), with an
// empty page registry, and the start-up steps it takes counted.
struct AppRig {
    explicit AppRig(bool launchAtLogin = false, QStringList arguments = {QStringLiteral("muralis")},
                    QString dataFolder = {}, QString cacheFolder = {})
    {
        rig.app().settings().setLaunchAtLogin(launchAtLogin);
        QObject::connect(&rig.app().settings(), &SettingsManager::settingsSaved, [this] { ++saves; });
        app = std::make_unique<MuralisApp>(
            std::move(arguments), rig.app(), pages, dataFolder.isEmpty() ? data.path() : dataFolder,
            cacheFolder.isEmpty() ? data.filePath(QStringLiteral("cache")) : cacheFolder);
    }
    int screenObservations() const { return log.count(QStringLiteral("开始监听屏幕配置变化")); }
    int selfTests() const { return log.count(QStringLiteral("[PexelsAPITest] 开始测试Pexels API连接")); }

    test::LogCapture log;
    QTemporaryDir data;
    test::ServicesRig rig;
    FakeScheduler& scheduler = rig.scheduler;
    PageRegistry pages;
    int saves = 0; // the saves of the settings
    std::unique_ptr<MuralisApp> app;
};

} // namespace

void TestMuralisApp::initTestCase()
{
    Motion::setEnabled(false);
    LocalizationManager::shared().setLanguage(SupportedLanguage::english);
}

void TestMuralisApp::launchVisibility_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("launchAtLogin");
    QTest::addColumn<bool>("shown");
    const QString app = QStringLiteral("muralis");
    const QString login = LoginItems::LaunchedAtLoginArgument;
    QTest::newRow("plain start, setting on") << QStringList{app} << true << true;
    QTest::newRow("plain start, setting off") << QStringList{app} << false << true;
    QTest::newRow("started at login, setting off") << QStringList{app, login} << false << true;
    QTest::newRow("started at login, setting on") << QStringList{app, login} << true << false;
    QTest::newRow("similar argument, setting on")
        << QStringList{app, QStringLiteral("--launched-at-login")} << true << true;
}

void TestMuralisApp::launchVisibility()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, launchAtLogin);
    QFETCH(bool, shown);
    AppRig f(launchAtLogin, arguments);
    MainWindow* window = f.app->createMainWindow();
    QCOMPARE(window->objectName(), QStringLiteral("main-window"));
    // Decided 0.1 s after the content came on screen, never before.
    f.scheduler.advance(99ms);
    QVERIFY(!window->isVisible());
    f.scheduler.advance(1ms);
    QCOMPARE(window->isVisible(), shown);
}

void TestMuralisApp::everyAppearanceSavesAndSchedulesTheSelfTest()
{
    AppRig f(true);
    MuralisApp& app = *f.app;
    const QString userKey = QStringLiteral("own0key0of0the0user00000000000000000000000000000000042");
    f.rig.app().settings().setPexelsApiKey(userKey);
    QTest::ignoreMessage(QtInfoMsg, "[ContentView] Initializing with menu item: wallpapers");
    app.createMainWindow();
    QCOMPARE(f.saves, 1);
    QVERIFY(app.modelContainer().has_value());
    QCOMPARE(app.modelContainer()->kind(), ModelContainer::Kind::Persistent);
    QVERIFY(QFile::exists(app.modelContainer()->storePath()));
    f.scheduler.runPending();
    QCOMPARE(f.screenObservations(), 1);
    f.scheduler.advance(2999ms);
    QCOMPARE(f.selfTests(), 0);
    f.scheduler.advance(1ms);
    QCOMPARE(f.selfTests(), 1);
    // Its two requests go out with the key the catalogue uses: the user's own.
    QVERIFY(f.rig.server.waitForRequests(2));
    for (const test::HttpRequest& request : f.rig.server.requests())
        if (request.path.endsWith(QLatin1String("/search")))
            QCOMPARE(request.header("Authorization"), userKey.toUtf8());

    // The content comes on screen again: the steps run again, the store stays.
    const QString store = app.modelContainer()->storePath();
    app.onMainWindowAppear();
    QCOMPARE(f.saves, 2);
    f.scheduler.advance(3000ms);
    QCOMPARE(f.screenObservations(), 2);
    QCOMPARE(f.selfTests(), 2);
    QCOMPARE(app.modelContainer()->storePath(), store);
    // The launch screen went 1.0 s after the window showed.
    QVERIFY(app.mainWindow()->content()->contentView() != nullptr);
}

void TestMuralisApp::mainWindowKeepsItsMinimumSize()
{
    AppRig f;
    FakeScheduler& scheduler = f.scheduler;
    MainWindow* window = f.app->createMainWindow();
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
    AppRig f;
    MuralisApp& app = *f.app;
    MainWindow* window = app.createMainWindow();
    f.scheduler.advance(100ms);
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
    const ModelContainer fallback
        = ModelContainer::containerForScene(std::nullopt, blocked, dir.filePath(QStringLiteral("cache")));
    QCOMPARE(fallback.kind(), ModelContainer::Kind::Default);

    // The application takes the same path when its window comes on screen.
    {
        const QString cache = dir.filePath(QStringLiteral("app-cache"));
        AppRig f(false, {QStringLiteral("muralis")}, blocked, cache);
        MuralisApp& app = *f.app;
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Could not create ModelContainer: "));
        app.createMainWindow();
        QVERIFY(app.modelContainer().has_value());
        QCOMPARE(app.modelContainer()->kind(), ModelContainer::Kind::Default);
        QVERIFY(app.modelContainer()->storePath().startsWith(cache));
    }

    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Could not create ModelContainer: "));
    const ModelContainer memory
        = ModelContainer::containerForScene(std::nullopt, blocked, blocked + QStringLiteral("/cache"));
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

void TestMuralisApp::goneVideoWallpaperIsToldWhereTheUserSeesIt_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("desktopNotification");
    const QString app = QStringLiteral("muralis");
    QTest::newRow("plain start: in the window") << QStringList{app} << false;
    QTest::newRow("start at login, windows hidden: on the desktop")
        << QStringList{app, LoginItems::LaunchedAtLoginArgument} << true;
}

// The video wallpaper of the last run whose file is gone: said once, where the user
// looks, and forgotten.
void TestMuralisApp::goneVideoWallpaperIsToldWhereTheUserSeesIt()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, desktopNotification);
    AppRig f(true, arguments);
    const QString gone = f.data.filePath(QStringLiteral("beach.mp4"));
    f.rig.defaults.setValue(VideoWallpaperMemory::PreferenceKey,
                            VideoWallpaperMemory::encode({std::nullopt, gone, false, false}));
    f.app->createMainWindow();
    f.app->restoreVideoWallpaper();
    f.app->restoreVideoWallpaper();
    f.scheduler.runPending();

    const QString text = QStringLiteral("The video wallpaper was not restored: beach.mp4 no longer exists");
    QStringList errors;
    for (const NotificationEntry& entry : f.rig.app().notices().activeNotifications())
        if (entry.key.startsWith(QStringLiteral("error_")))
            errors.append(entry.item.message);
    QCOMPARE(f.rig.notifier.bodies(), desktopNotification ? QStringList{text} : QStringList{});
    QCOMPARE(errors, desktopNotification ? QStringList{} : QStringList{text});
    QVERIFY(!f.rig.defaults.contains(VideoWallpaperMemory::PreferenceKey));
    QVERIFY(f.rig.videoBackend.players.isEmpty());
}

// A remembered video that holds no video, and preferences that could not be used
// and were kept aside: each said once, in the window, with the file's name.
void TestMuralisApp::startProblemsAreToldOnce_data()
{
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("text");
    QTest::newRow("remembered video is not media")
        << "video"
        << "The video wallpaper was not restored: notes.mp4 is not a video that can be played";
    QTest::newRow("preferences kept aside")
        << "preferences"
        << "Your settings could not be read and were kept aside as preferences.json.corrupt-20260301. The default "
           "settings are used.";
}

void TestMuralisApp::startProblemsAreToldOnce()
{
    QFETCH(QString, problem);
    QFETCH(QString, text);
    AppRig f(true, {QStringLiteral("muralis")});
    if (problem == "video") {
        const QString notes = f.data.filePath(QStringLiteral("notes.mp4"));
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("plain text"); // the fake probe finds no video in it
        file.close();
        f.rig.defaults.setValue(VideoWallpaperMemory::PreferenceKey,
                                VideoWallpaperMemory::encode({std::nullopt, notes, false, false}));
    } else {
        f.rig.defaults.keptAside = QStringLiteral("/home/me/.config/muralis/preferences.json.corrupt-20260301");
    }
    f.app->createMainWindow();
    for (int start = 0; start < 2; ++start) {
        f.app->tellPreferencesKeptAside();
        f.app->restoreVideoWallpaper();
    }
    f.scheduler.runPending();

    QStringList errors;
    for (const NotificationEntry& entry : f.rig.app().notices().activeNotifications())
        if (entry.key.startsWith(QStringLiteral("error_")))
            errors.append(entry.item.message);
    QCOMPARE(errors, QStringList{text});
    QVERIFY(!f.rig.defaults.contains(VideoWallpaperMemory::PreferenceKey));
}

MURALIS_TEST_MAIN(TestMuralisApp)
#include "tst_muralisapp.moc"
