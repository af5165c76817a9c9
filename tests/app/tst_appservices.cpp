/*
 * Tests that the application's service bundle, built inside a ServicesRig that supplies a fake
 * scheduler, URL opener, displays, video backend, notifier and preferences, connects its parts: it
 * checks the shared clock and opener, the published localization, settings that reach the cache,
 * update check, login items and folder panels, page creation, display naming and layout direction
 * in the current language, video wallpaper restore across a restart, and a notice that is shown
 * once. Queued work only takes effect when a test calls runPending or advance on the rig's
 * scheduler, so each test does this before it checks results. Tests that change the language set
 * it back to English before they end, because both the shared localization and the application's
 * layout direction are global.
 */
#include "support/TestMain.h"

#include "app/AppServices.h"
#include "app/DetailView.h"
#include "app/PageRegistry.h"
#include "catalog/CacheFolder.h"
#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"
#include "catalog/PexelsAPIService.h"
#include "catalog/UpdateManager.h"
#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "engine/DisplayManager.h"
#include "engine/VideoWallpaperManager.h"
#include "engine/WallpaperManager.h"
#include "platform/JsonUserDefaults.h"
#include "screens/ScreenPages.h"
#include "screens/browse/WallpapersView.h"
#include "support/CatalogueFixtures.h"
#include "support/ServicesRig.h"

#include <QtTest>

namespace tst_appservices {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

class TestAppServices : public QObject {
    Q_OBJECT
private slots:
    void servicesShareOneClock();
    void languageIsPublishedWhileItLives();
    void registeredPageSearchesThroughTheContextServices();
    void settingsReachTheServicesTheyActOn();
    void unnamedDisplaysAreNamedInTheInterfaceLanguage();
    void windowsFollowTheReadingDirectionOfTheLanguage();
    void videoWallpaperPlaysAgainAfterARestart();
    void coveredDesktopIconsAreToldOnce();
};

void TestAppServices::servicesShareOneClock()
{
    ServicesRig rig;
    AppServices& app = rig.app();
    // The addresses are compared through the base types, so this passes only if AppServices holds
    // the rig's own fake objects rather than others of the same kind.
    QCOMPARE(&app.scheduler(), static_cast<Scheduler*>(&rig.scheduler));
    QCOMPARE(&app.urlOpener(), static_cast<UrlOpener*>(&rig.urlOpener));
    QCOMPARE(app.config().defaultApiKey, kRigApiKey);
}

void TestAppServices::languageIsPublishedWhileItLives()
{
    // This is read before any rig exists, so the last check can show that the global pointer comes
    // back to it once every rig is gone.
    LocalizationManager* before = &LocalizationManager::shared();
    {
        ServicesRig rig;
        QCOMPARE(&LocalizationManager::shared(), &rig.app().localization());
        {
            // A second program's language wins while it lives; the first one comes back after.
            ServicesRig inner;
            QCOMPARE(&LocalizationManager::shared(), &inner.app().localization());
        }
        QCOMPARE(&LocalizationManager::shared(), &rig.app().localization());
    }
    // The language of a gone program stays unreachable.
    QCOMPARE(&LocalizationManager::shared(), before);
}

// The services built here follow the settings that act on them: the media cache's
// sweep, the update check's interval, and the folder panels and login items.
void TestAppServices::settingsReachTheServicesTheyActOn()
{
    ServicesRig rig;
    AppServices& app = rig.app();
    SettingsManager& settings = app.settings();
    // The start-up sweep is consumed here so that the spy below counts only the sweeps caused by
    // changing the frequency.
    rig.scheduler.runPending(); // the start-up sweep
    // A new frequency sweeps at once (its ages are tested with the cache itself);
    // "never" sweeps nothing.
    QSignalSpy swept(&app.cacheFolder(), &CacheFolder::cleanupFinished);
    settings.setCacheCleanupFrequency(CacheCleanupFrequency::daily);
    rig.scheduler.runPending();
    QCOMPARE(swept.count(), 1);
    // Daily has already given one sweep, so the count stays at 1 only if switching to never queues
    // no further sweep.
    settings.setCacheCleanupFrequency(CacheCleanupFrequency::never);
    rig.scheduler.runPending();
    QCOMPARE(swept.count(), 1);

    QVERIFY(app.updates().shouldCheckForUpdates());
    settings.setUpdateCheckFrequency(UpdateCheckFrequency::never);
    QVERIFY(!app.updates().shouldCheckForUpdates());

    // The login item is checked only after saveSettings, so the test requires the fake login items
    // to be enabled by the time the save has run.
    settings.setLaunchAtLogin(true);
    settings.saveSettings();
    QVERIFY(rig.loginItems.enabled);
    // The fake file panels record each request, so exactly one entry shows that choosing the
    // download path opened one panel.
    settings.chooseDownloadPath();
    QCOMPARE(rig.filePanels.requests.size(), 1);
}

void TestAppServices::registeredPageSearchesThroughTheContextServices()
{
    ServicesRig rig;
    // The search endpoint answers with a single page holding two photos whose media URLs point
    // back at this server, and serveMedia then serves those files.
    rig.server.route(
        "GET", QStringLiteral("/v1/search"),
        HttpResponse::json(CatalogueFixtures::photosPage(
            {CatalogueFixtures::photo(1, rig.server.url()), CatalogueFixtures::photo(2, rig.server.url())}, 1, 15, 2)));
    CatalogueFixtures::serveMedia(rig.server);
    PageRegistry registry;
    registerScreenPages(registry);
    QVERIFY(registry.contains(MenuItem::wallpapers));
    QWidget* made = registry.make(MenuItem::wallpapers, rig.context, nullptr);
    auto* page = qobject_cast<WallpapersView*>(made);
    QVERIFY(page);
    rig.show(page);
    // Moving the fake clock forward lets timed work queued by the shown page run; without this
    // step the search may never start.
    rig.scheduler.advance(100ms);
    // pumpUntil gives false if the catalogue never reaches two wallpapers, and that fails the test
    // instead of letting it hang.
    QVERIFY(rig.pumpUntil([&] { return rig.app().catalogue().wallpapers().size() == 2; }));
    QVERIFY(!rig.server.requests().isEmpty());
}

// A screen without a name of its own is named in the interface language, and
// renamed when the language changes.
void TestAppServices::unnamedDisplaysAreNamedInTheInterfaceLanguage()
{
    ServicesRig rig;
    AppServices& app = rig.app();
    // Both screens have empty names. The one at the origin is expected as the main display, and
    // the one to its right as the first external display.
    rig.displays.setScreens({FakeDisplays::screen(1, QString(), {0, 0, 1920, 1080}),
                             FakeDisplays::screen(2, QString(), {1920, 0, 1920, 1080})});
    rig.scheduler.runPending();
    auto names = [&app] {
        QStringList shown;
        for (const DisplayInfo& display : app.displays().availableDisplays())
            shown << display.name;
        return shown;
    };
    QCOMPARE(names(), (QStringList{QStringLiteral("Main Display"), QStringLiteral("External Display 1")}));
    app.localization().setLanguage(SupportedLanguage::german);
    // The renaming is checked only after pending work has run, so the new names are expected only
    // once the queue is drained.
    rig.scheduler.runPending();
    QCOMPARE(names(), (QStringList{QStringLiteral("Hauptbildschirm"), QStringLiteral("Externer Bildschirm 1")}));
    app.localization().setLanguage(SupportedLanguage::english);
}

void TestAppServices::windowsFollowTheReadingDirectionOfTheLanguage()
{
    ServicesRig rig;
    AppServices& app = rig.app();
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    app.localization().setLanguage(SupportedLanguage::arabic);
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    app.localization().setLanguage(SupportedLanguage::japanese);
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    app.localization().setLanguage(SupportedLanguage::english);
}

// The program ends and starts again over the same preferences file: the video
// wallpaper plays again on its display, paused and muted as the user left it.
void TestAppServices::videoWallpaperPlaysAgainAfterARestart()
{
    QTemporaryDir folder;
    const QString preferences = folder.filePath(QStringLiteral("preferences.json"));
    const QString clip = folder.filePath(QStringLiteral("sea.mp4"));
    QFile file(clip);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("a video");
    file.close();
    // Both runs get the same two screens and a player that starts ready, so the restored wallpaper
    // can find display 2 again.
    const auto start = [](ServicesRig& rig) {
        rig.displays.setScreens({FakeDisplays::screen(1, QStringLiteral("Left"), {0, 0, 1920, 1080}),
                                 FakeDisplays::screen(2, QStringLiteral("Right"), {1920, 0, 1920, 1080})});
        rig.videoBackend.initialStatus = WallpaperPlayer::Status::ready;
        rig.scheduler.runPending();
    };

    {
        JsonUserDefaults defaults(preferences);
        ServicesRig rig(ServicesRig::Options{.defaults = &defaults});
        start(rig);
        // The test checks that entry 2 of allTargets is display 2 before it sets the wallpaper
        // there.
        const DisplayTarget right = rig.app().displays().allTargets().at(2);
        QCOMPARE(right.display().id, 2u);
        std::optional<bool> set;
        rig.app().wallpapers().setWallpaper(WallpaperManager::LocalFile{clip}, right,
                                            [&](const WallpaperManager::Result& r) { set = r.succeeded(); });
        QVERIFY(rig.pumpUntil([&] { return set.has_value(); }));
        QVERIFY(*set);
        rig.app().videoWallpapers().pauseVideoWallpaper();
        rig.app().videoWallpapers().muteVideoWallpaper();
        // Pending work runs before the rig ends so that the paused and muted state is handled
        // while the rig still exists.
        rig.scheduler.runPending();
    }

    JsonUserDefaults defaults(preferences);
    ServicesRig rig(ServicesRig::Options{.defaults = &defaults});
    start(rig);
    // The probe is given the clip's details before the restore, so restoring can read the video's
    // size and thumbnail.
    rig.mediaProbe.setVideo(clip, QSize(1920, 1080), 12'000, QImage(16, 9, QImage::Format_RGB32));
    rig.app().wallpapers().restoreVideoWallpaper({});
    QVERIFY(rig.pumpUntil([&] { return !rig.app().videoWallpapers().wallpaperWindows().isEmpty(); }));
    QCOMPARE(rig.videoBackend.windows.size(), 1);
    // A single window on screen 2 shows that the saved target display was kept, not just the file.
    QCOMPARE(rig.videoBackend.windows.at(0)->screen.number, 2u);
    const FakeWallpaperPlayer* player = rig.videoBackend.player(0);
    QCOMPARE(player->filePath, clip);
    QVERIFY(!player->playing);
    // A volume of zero is how the muted state shows up on the restored player.
    QCOMPARE(player->volume(), 0.0f);
    QVERIFY(!rig.app().videoWallpapers().isPlaying());
    QVERIFY(rig.app().videoWallpapers().isMuted());
}

// Where a playing video covers the desktop's icons (Plasma), the user hears it
// once: not at every video, nor at every start of the program.
void TestAppServices::coveredDesktopIconsAreToldOnce()
{
    QTemporaryDir folder;
    const QString preferences = folder.filePath(QStringLiteral("preferences.json"));
    const QString clip = folder.filePath(QStringLiteral("sea.mp4"));
    QFile file(clip);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("a video");
    file.close();
    // Each call builds a new rig over the same preferences file, plays and stops a video twice,
    // and then returns every notification body that was sent.
    const auto twoVideos = [&](bool hidesIcons) {
        JsonUserDefaults defaults(preferences);
        ServicesRig rig(ServicesRig::Options{.defaults = &defaults, .videoHidesDesktopIcons = hidesIcons});
        rig.displays.setScreens({FakeDisplays::screen(1, QStringLiteral("Left"), {0, 0, 1920, 1080})});
        rig.videoBackend.initialStatus = WallpaperPlayer::Status::ready;
        rig.scheduler.runPending();
        VideoWallpaperManager& video = rig.app().videoWallpapers();
        for (int round = 0; round < 2; ++round) {
            video.startVideoWallpaper(clip, DisplayTarget::all(), [](bool, std::optional<QString>) {});
            rig.scheduler.runPending();
            // A failed start returns a list that matches none of the expected results, so an empty
            // list cannot make the test pass by mistake.
            if (!video.isPlaying())
                return QStringList{QStringLiteral("no video played")};
            video.stopVideoWallpaper();
            rig.scheduler.runPending();
        }
        return rig.notifier.bodies();
    };
    QCOMPARE(twoVideos(false), QStringList{});
    // With icons hidden, two videos give exactly one notice, not two.
    QCOMPARE(twoVideos(true), QStringList{L(QStringLiteral("video_wallpaper_covers_desktop_icons"))});
    // This run uses the same preferences file, and the earlier notice is not repeated when the
    // program starts again.
    QCOMPARE(twoVideos(true), QStringList{});
}

MURALIS_TEST_MAIN(TestAppServices)

} // namespace tst_appservices

#include "tst_appservices.moc"
