#include "support/TestMain.h"

#include "app/ContentView.h"
#include "app/ContentViewWithLaunchScreen.h"
#include "app/MainWindow.h"
#include "app/MuralisApp.h"
#include "app/PageRegistry.h"
#include "app/display/DisplaySelectionPopover.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "engine/DisplayManager.h"
#include "engine/VideoWallpaperManager.h"
#include "engine/VideoWallpaperMemory.h"
#include "kit/Motion.h"
#include "support/LogCapture.h"
#include "support/ServicesRig.h"

#include <QScreen>

namespace tst_muralisapp {

using namespace muralis;
using namespace std::chrono_literals;

// The start-up steps of the application object, on the virtual clock.
class TestMuralisApp : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void launchVisibility_data();
    void launchVisibility();
    void everyAppearanceSavesAndTheFirstChecksTheCatalogue();
    void mainWindowKeepsItsMinimumSize();
    void hidingOrdersOutEveryWindow();
    void goneVideoWallpaperIsToldWhereTheUserSeesIt_data();
    void goneVideoWallpaperIsToldWhereTheUserSeesIt();
    void startProblemsAreToldOnce_data();
    void startProblemsAreToldOnce();
    void videoWhoseDisplayWentAwayIsToldWhereTheUserSeesIt_data();
    void videoWhoseDisplayWentAwayIsToldWhereTheUserSeesIt();
    void displayChoiceIsTheWindowsAndEndsWithThem();
    void videoOverTheDesktopsIconsIsToldOnce();
};

namespace {

// The application object over the program's services (built over fakes), with an
// empty page registry, and the start-up steps it takes counted.
struct AppRig {
    explicit AppRig(bool launchAtLogin = false, QStringList arguments = {QStringLiteral("muralis")})
    {
        rig.app().settings().setLaunchAtLogin(launchAtLogin);
        QObject::connect(&rig.app().settings(), &SettingsManager::settingsSaved, [this] { ++saves; });
        app = std::make_unique<MuralisApp>(std::move(arguments), rig.app(), pages);
    }
    int screenObservations() const
    {
        return log.count(QtInfoMsg, "muralis.engine.video", QStringLiteral("Following screen changes"));
    }
    int connectionChecks() const
    {
        return log.count(QtInfoMsg, "muralis.catalog", QStringLiteral("Checking the connection to the catalogue"));
    }
    // The connection check's requests that reached the stand-in catalogue.
    QList<test::HttpRequest> checkRequests() const
    {
        QList<test::HttpRequest> found;
        for (const test::HttpRequest& request : rig.server.requests())
            if (request.target.endsWith("/search?query=nature&per_page=1"))
                found.append(request);
        return found;
    }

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

void TestMuralisApp::everyAppearanceSavesAndTheFirstChecksTheCatalogue()
{
    AppRig f(true);
    MuralisApp& app = *f.app;
    const QString userKey = QStringLiteral("own0key0of0the0user00000000000000000000000000000000042");
    f.rig.app().settings().setPexelsApiKey(userKey);
    QTest::ignoreMessage(QtInfoMsg, "Initializing with menu item: wallpapers");
    app.createMainWindow();
    QCOMPARE(f.saves, 1);
    f.scheduler.runPending();
    QCOMPARE(f.screenObservations(), 1);
    f.scheduler.advance(2999ms);
    QCOMPARE(f.connectionChecks(), 0);
    f.scheduler.advance(1ms);
    QCOMPARE(f.connectionChecks(), 1);
    // Its one request goes out with the key the catalogue uses: the user's own.
    QTRY_COMPARE(f.checkRequests().size(), 1);
    QCOMPARE(f.checkRequests().first().header("Authorization"), userKey.toUtf8());

    // The content comes on screen again: the steps run again, the catalogue is not asked again.
    app.onMainWindowMade();
    QCOMPARE(f.saves, 2);
    f.scheduler.advance(3000ms);
    QCOMPARE(f.screenObservations(), 2);
    QCOMPARE(f.connectionChecks(), 1); // no check started, so no request can follow
    QCOMPARE(f.checkRequests().size(), 1);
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
    // As large as the screen leaves room for, at most its default size.
    QCOMPARE(window->size(), MainWindow::startSize(window->screen()->availableGeometry().size()));
    const QSize minimum(ContentView::MinimumWidth, ContentView::MinimumHeight);
    window->resize(900, 600);
    QCOMPARE(window->size(), minimum);
    scheduler.advance(1100ms);
    window->resize(1000, 500);
    QCOMPARE(window->size(), QSize(ContentView::MinimumWidth, ContentView::MinimumHeight));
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
    if (problem == QStringLiteral("video")) {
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

void TestMuralisApp::videoWhoseDisplayWentAwayIsToldWhereTheUserSeesIt_data()
{
    QTest::addColumn<bool>("windowOpen");
    QTest::newRow("window open: in the window") << true;
    QTest::newRow("window closed: on the desktop") << false;
}

// A video for one display whose display was unplugged: said once, where the user
// looks, with the file's and the display's names.
void TestMuralisApp::videoWhoseDisplayWentAwayIsToldWhereTheUserSeesIt()
{
    QFETCH(bool, windowOpen);
    AppRig f;
    f.rig.videoBackend.initialStatus = WallpaperPlayer::Status::ready;
    const auto left = FakeDisplays::screen(1, QStringLiteral("Left"), {0, 0, 1920, 1080});
    const auto right = FakeDisplays::screen(2, QStringLiteral("Right"), {1920, 0, 1280, 1024});
    f.rig.displays.setScreens({left, right});
    MainWindow* window = f.app->createMainWindow();
    if (windowOpen)
        window->show();
    VideoWallpaperManager& video = f.rig.app().videoWallpapers();
    video.observeScreenConfiguration();
    const QString clip = f.data.filePath(QStringLiteral("beach.mp4"));
    QFile file(clip);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("a video");
    file.close();
    f.rig.app().displays().refreshDisplays();
    f.scheduler.runPending();
    const QList<DisplayTarget> targets = f.rig.app().displays().allTargets();
    const auto target = std::find_if(targets.cbegin(), targets.cend(),
                                     [](const DisplayTarget& t) { return !t.isAll() && t.display().id == 2; });
    QVERIFY(target != targets.cend());
    video.startVideoWallpaper(clip, *target, [](bool, std::optional<QString>) {});
    f.scheduler.runPending();
    QCOMPARE(video.wallpaperWindows().size(), 1);

    f.rig.displays.setScreens({left});
    f.scheduler.runPending();
    QVERIFY(video.wallpaperWindows().isEmpty());
    const QString text = QStringLiteral("The video wallpaper beach.mp4 stopped: its display %1 is no longer connected")
                             .arg(target->display().name);
    QStringList errors;
    for (const NotificationEntry& entry : f.rig.app().notices().activeNotifications())
        if (entry.key.startsWith(QStringLiteral("error_")))
            errors.append(entry.item.message);
    QCOMPARE(errors, windowOpen ? QStringList{text} : QStringList{});
    QCOMPARE(f.rig.notifier.bodies(), windowOpen ? QStringList{} : QStringList{text});
}

// The display choice is a window of the window side: one for the main window's pages
// (through their context) and the windows beside it, made by the application object
// and ended with it, while the services live on.
void TestMuralisApp::displayChoiceIsTheWindowsAndEndsWithThem()
{
    AppRig f;
    MainWindow* window = f.app->createMainWindow();
    QPointer<DisplaySelectionPopover> choice = &window->pageContext().services().displaySelection();
    QCOMPARE(&f.app->pageServices().displaySelection(), choice.data());
    QCOMPARE(&f.app->displaySelection(), choice.data());
    f.app.reset();
    QVERIFY(choice.isNull());
}

// Over a desktop that draws its icons in the window of its picture, the video hides
// them: the person is told once, on the desktop (the window is closed), however often
// a video starts.
void TestMuralisApp::videoOverTheDesktopsIconsIsToldOnce()
{
    AppRig f;
    f.rig.videoBackend.initialStatus = WallpaperPlayer::Status::ready;
    VideoWallpaperManager& video = f.rig.app().videoWallpapers();
    const QString clip = f.data.filePath(QStringLiteral("beach.mp4"));
    QFile file(clip);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("a video");
    file.close();
    const auto start = [&] {
        video.startVideoWallpaper(clip, DisplayTarget::all(), [](bool, std::optional<QString>) {});
        f.scheduler.runPending();
    };
    start();
    QVERIFY(!video.wallpaperWindows().isEmpty());
    QVERIFY(f.rig.notifier.messages.isEmpty()); // windows beside the icons

    f.rig.videoBackend.windowsCoverIcons = true;
    start();
    start();
    QCOMPARE(f.rig.notifier.bodies(), QStringList{L(QStringLiteral("video_wallpaper_covers_desktop_icons"))});
}

MURALIS_TEST_MAIN(TestMuralisApp)

} // namespace tst_muralisapp

#include "tst_muralisapp.moc"
