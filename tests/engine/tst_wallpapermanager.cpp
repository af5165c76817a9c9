/*
 * Checks WallpaperManager against fake screens, a fake desktop, a fake media probe, a fake
 * download library and a virtual clock. Each test looks at three things: what a setWallpaper or
 * restoreVideoWallpaper request answers, which displays the desktop is asked to change, and which
 * downloads start or are cancelled. Fixture builds the manager over two fake screens in a
 * temporary folder. It collects every answer in `results` and keeps a history of the setting
 * notice's text. FakeLibrary holds download records and running downloads and lets a test end a
 * download by hand. Work advances through the fake scheduler's runPending or advance, so answers
 * come on a later turn, never inside the call; one test runs on real worker threads instead.
 */
#include "base/FileNames.h"
#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "core/SharedInstance.h"
#include "engine/DisplayManager.h"
#include "engine/LibraryStoreWallpaperLibrary.h"
#include "engine/VideoWallpaperMemory.h"
#include "engine/WallpaperManager.h"
#include "platform/QtScheduler.h"
#include "platform/RegularFileRead.h"
#include "platform/fake/FakeDesktopBackground.h"
#include "platform/fake/FakeDisplays.h"
#include "platform/fake/FakeMediaProbe.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeUserDefaults.h"
#include "support/MediaFixtures.h"
#include "support/PumpUntil.h"
#include "support/TestMain.h"
#include "support/VideoRig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace tst_wallpapermanager {

using namespace muralis;
using namespace std::chrono_literals;
using Status = WallpaperPlayer::Status;
using LocalFile = WallpaperManager::LocalFile;

namespace {

// Display ids handed to FakeDisplays::screen and compared against background.calls() and window
// screen numbers. The three values differ, so an answer on the wrong display shows in a
// comparison. kThird is only attached in refusingScreenEndsTheRequest; elsewhere it stands for a
// display that is not there.
constexpr quint32 kLeft = 11;
constexpr quint32 kRight = 22;
constexpr quint32 kThird = 33;

// One answer in the flag-and-message form. Comparing `message` with std::nullopt checks that the
// manager gave no text at all, which differs from an empty string.
struct Result {
    bool success;
    std::optional<QString> message;
};

// An answer handler that keeps each answer, as a flag and a message, in `list`.
WallpaperManager::ResultHandler into(QList<Result>& list)
{
    // The lambda holds `list` by reference, so the list must still exist whenever the manager
    // answers, including answers given late on a later turn.
    return WallpaperManager::reportingTo([&list](bool ok, std::optional<QString> message) {
        list.append({ok, std::move(message)});
    });
}

// Only the id form matters to the tests: downloads are named id, '_' and key, so photo(1) at
// "large2x" becomes "photo_1_large2x" in FakeLibrary::started. The 4000 x 3000 size is the same
// for every photo.
WallpaperItem photo(qint64 number = 1)
{
    WallpaperItem item;
    item.id = QStringLiteral("photo_%1").arg(number);
    item.width = 4000;
    item.height = 3000;
    return item;
}

// Builds one PexelsVideoFile per size. A negative width or height leaves that field unset, so
// {3840, -1} gives a file with no height, which the resolution table expects never to count as
// covering the screen.
WallpaperItem video(qint64 number, QList<QSize> files)
{
    WallpaperItem item;
    item.id = QStringLiteral("video_%1").arg(number);
    item.isVideo = true;
    QList<PexelsVideoFile> list;
    for (const QSize& size : files) {
        PexelsVideoFile file;
        if (size.width() >= 0)
            file.width = size.width();
        if (size.height() >= 0)
            file.height = size.height();
        list.append(file);
    }
    item.videoFiles = list;
    return item;
}

// The library as the engine sees it: records, running downloads, started downloads;
// its records are read from the start.
struct FakeLibrary final : WallpaperLibrary {
    // What downloadedItems() returns and what isDownloaded and finish search; tests append to it
    // through Fixture::addRecord.
    QList<DownloadRecord> records;
    // Ids of downloads running now; a test can insert one beforehand to act as a download already
    // in progress.
    QSet<QString> downloading;
    QStringList started;   // download ids, in order
    QStringList cancelled; // download ids, in order
    QString folder;        // the downloads folder

    // A record counts only when both the item id and the resolution key match, so a "large2x"
    // record does not make the item downloaded at "original".
    bool isDownloaded(const WallpaperItem& item, const QString& key) const override
    {
        return std::any_of(records.cbegin(), records.cend(),
                           [&](const auto& r) { return r.originalId == item.id && r.resolution == key; });
    }
    bool isDownloading(const QString& id) const override { return downloading.contains(id); }
    QList<DownloadRecord> downloadedItems() const override { return records; }
    // Only notes the start: nothing ends until a test calls finish. `started` keeps order and
    // repeats, while `downloading` is a set.
    void downloadWallpaper(const WallpaperItem& item, const QString& key) override
    {
        const QString id = item.id + QLatin1Char('_') + key;
        started.append(id);
        downloading.insert(id);
    }
    // Calls no follower, so a cancelled download ends only if a test later calls finish, as
    // cancelEndsTheWaitingRequestAndItsDownload does to prove that nothing is set then.
    void cancelDownload(const QString& id) override
    {
        cancelled.append(id);
        downloading.remove(id);
    }
    // As a connection would, a follower ends with its context.
    void followDownloads(QObject* context, std::function<void(const DownloadOutcome&)> ended) override
    {
        // The QPointer turns null when the context is destroyed, and finish skips such followers.
        // That is how destructionAnswersWaitingRequests checks that a manager that is gone is
        // never called back.
        followers.append({QPointer<QObject>(context), std::move(ended)});
    }
    bool isLoaded() const override { return true; }
    // Runs the work at once, because these records count as loaded from the start; waiting for a
    // real load is covered by requestBeforeTheLibraryLoadedWaitsForIt.
    void whenLoaded(QObject*, std::function<void()> work) override { work(); }
    QString downloadsFolder() const override { return folder; }

    // Ends a download as the library does: with the file of its record on success.
    void finish(const WallpaperItem& item, const QString& key, bool success, const std::optional<QString>& error)
    {
        // The id is built the same way as in downloadWallpaper, so finish ends exactly the
        // download that was started for this item and key.
        const QString id = item.id + QLatin1Char('_') + key;
        downloading.remove(id);
        // The path comes from the records only on success, and the last matching record wins. For
        // example, after addRecord(photo(), "large2x", p), finish(photo(), "large2x", true)
        // reports p. A failed finish reports an empty path even when a record exists. This is why
        // tests add the record before completing the download.
        QString path;
        for (const auto& record : std::as_const(records))
            if (success && record.originalId == item.id && record.resolution == key)
                path = record.filePath;
        // The copy from std::as_const is a plain loop over the current followers; each live
        // follower gets the outcome with the item, the flag, the download id, the key, the error
        // and the file path.
        for (const auto& [context, follower] : std::as_const(followers))
            if (context)
                follower(DownloadOutcome{item, success, id, key, error, path});
    }

    QList<std::pair<QPointer<QObject>, std::function<void(const DownloadOutcome&)>>> followers;
};

// Two screens (1920 x 1080 and 1280 x 1024), fakes everywhere, a temporary folder;
// the engine on the virtual clock, or on `realClock` when one is given.
struct Fixture {
    // `clock` refers either to the given real scheduler or to the fake `scheduler`. Every service
    // below is built with `clock`, so with a real scheduler the fake one is left unused by them.
    explicit Fixture(Scheduler* realClock = nullptr) : clock(realClock ? *realClock : scheduler)
    {
        // Two screens side by side: the left one is 1920 x 1080 at the origin, the right one 1280
        // x 1024 starting at x 1920. Under the resolution table, a photo on either screen asks for
        // "large2x".
        displays.setScreens({FakeDisplays::screen(kLeft, QStringLiteral("Left"), {0, 0, 1920, 1080}),
                             FakeDisplays::screen(kRight, QStringLiteral("Right"), {1920, 0, 1280, 1024})});
        // Built in the body, after every member it refers to exists. The default folder
        // "Wallpapers" under the temporary directory is not created here; tests that search it
        // create it with mkpath.
        manager = std::make_unique<WallpaperManager>(displayManager, *video.manager, background, probe, library,
                                                     notices, clock, dir.filePath(QStringLiteral("Wallpapers")));
        QObject::connect(&notices, &GlobalNotificationManager::activeNotificationsChanged, [this] {
            const auto notice = notices.notification(QStringLiteral("setting_wallpaper"));
            const QString shown = notice ? notice->message : QStringLiteral("<none>");
            if (noticeHistory.isEmpty() || noticeHistory.constLast() != shown)
                noticeHistory.append(shown);
        });
        // Lets the work queued while the services were built run, so each test starts from a
        // settled state; desktopFollowsTheScreens counts the desktop's screen changes from this
        // point.
        scheduler.runPending();
    }
    // Stops background work first, so no worker still uses the manager while it is destroyed.
    ~Fixture()
    {
        clock.finishBackgroundWork();
        // Requests still open are answered into `results`, which must still exist.
        manager.reset();
        // The video manager goes after WallpaperManager, which was built holding *video.manager.
        // Both are reset in the body, so before any member such as `results` or `library` is
        // destroyed.
        video.manager.reset();
    }

    // Writes raw bytes, "data" by default, which is not a picture. That is enough wherever the
    // manager goes by the file's name alone; picture() makes a file that really decodes.
    QString file(const QString& name, const QByteArray& content = "data")
    {
        const QString path = dir.filePath(name);
        test::MediaFixtures::file(path, content);
        return path;
    }
    // A picture that decodes, whatever its name says.
    QString picture(const QString& name)
    {
        // An 8 x 8 image saved as PNG whatever the extension, so "good.jpg" holds PNG bytes. This
        // separates a file that decodes from one that merely has a picture's name.
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = dir.filePath(name);
        image.save(path, "PNG");
        return path;
    }
    // Like into(), but appends to `results`. That member lives as long as the fixture, so answers
    // given from the destructor still have somewhere to go.
    WallpaperManager::ResultHandler record()
    {
        return WallpaperManager::reportingTo([this](bool ok, std::optional<QString> message) {
            results.append({ok, std::move(message)});
        });
    }
    // Tests compare messages with the localized text of a key, in en-US, rather than with literal
    // English.
    QString t(const char* key) const { return localization.localizedString(QString::fromLatin1(key)); }
    std::optional<QString> settingNotice() const
    {
        const auto notice = notices.notification(QStringLiteral("setting_wallpaper"));
        return notice ? std::optional<QString>(notice->message) : std::nullopt;
    }
    // Finds the display with this id among the available ones. An unknown id falls back to every
    // display, so a test meant for one display must use an attached id.
    DisplayTarget target(quint32 id)
    {
        for (const DisplayInfo& d : displayManager.availableDisplays())
            if (d.id == id)
                return DisplayTarget::specific(d);
        return DisplayTarget::all();
    }
    void completeDownload(const WallpaperItem& item, const QString& key, bool success,
                          const std::optional<QString>& error = std::nullopt)
    {
        library.finish(item, key, success, error);
    }
    // The size defaults to an invalid QSize, the "unknown size" case; keptDownloadAtAnySizeIsSet
    // passes 0x0 for it explicitly.
    void addRecord(const WallpaperItem& item, const QString& key, const QString& path, QSize pixels = QSize())
    {
        library.records.append({item.id, key, path, pixels});
    }
    // Starts a video on both screens through the video manager and lets it play.
    void playVideo(VideoWallpaperManager::StartOptions options = {})
    {
        const QString clip = file(QStringLiteral("running.mp4"));
        // The answer is ignored: only the running video matters to the tests that call this.
        video.manager->startVideoWallpaper(clip, DisplayTarget::all(), options, [](bool, std::optional<QString>) {});
        // The first runPending lets the start create one player per screen. Each player still not
        // ready is then made ready, and the second runPending delivers that, so the video ends up
        // playing on both screens.
        scheduler.runPending();
        for (const auto& player : video.backend.players)
            if (player->status() == Status::notReady)
                player->setStatus(Status::ready);
        scheduler.runPending();
        // QCOMPARE inside this helper only leaves the helper on failure; the calling test goes on
        // and fails on its next check.
        QCOMPARE(video.manager->wallpaperWindows().size(), 2);
    }

    QTemporaryDir dir;
    FakeDisplays displays;
    // Background work runs on a worker thread even under the virtual clock, which is why the
    // destructor calls finishBackgroundWork before tearing anything down.
    FakeScheduler scheduler{FakeScheduler::BackgroundWork::onWorkerThread};
    Scheduler& clock;
    FakeUserDefaults defaults;
    LocalizationManager localization{defaults, {QStringLiteral("en-US")}};
    SharedInstance<LocalizationManager>::Publication published{localization}; // the engine's texts come from it
    // The notices, the display manager and the video rig all take `clock`, so they run on the real
    // scheduler when the fixture is given one.
    GlobalNotificationManager notices{clock};
    DisplayManager displayManager{displays, clock};
    test::VideoRig video{displayManager, clock};
    FakeDesktopBackground background;
    FakeMediaProbe probe;
    FakeLibrary library;
    // Held in a unique_ptr so a test can destroy the manager in the middle, as
    // destructionAnswersWaitingRequests and imageRequestsOnRealWorkerThreads do.
    std::unique_ptr<WallpaperManager> manager;
    QList<Result> results;
    QStringList noticeHistory;
};

} // namespace

class TestWallpaperManager : public QObject {
    Q_OBJECT

private slots:
    // For photos the key flips from "large2x" to "original" as soon as the first screen is one
    // pixel wider or taller than 1920 x 1080. For videos on a full HD screen, a file at least as
    // large as the screen gives "original" and only smaller files give "large2x". On a 4K screen
    // whose only file is full HD the expected key is still "original".
    void resolutionFollowsTheFirstScreen_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<bool>("isVideo");
        QTest::addColumn<QList<QSize>>("files");
        QTest::addColumn<QString>("expected");
        const QList<QSize> none;
        QTest::newRow("photo, full HD") << QRect(0, 0, 1920, 1080) << false << none << "large2x";
        QTest::newRow("photo, one pixel wider") << QRect(0, 0, 1921, 1080) << false << none << "original";
        QTest::newRow("photo, one pixel taller") << QRect(0, 0, 1920, 1081) << false << none << "original";
        QTest::newRow("photo, HiDPI 1440x900 at 2x") << QRect(0, 0, 2880, 1800) << false << none << "original";
        QTest::newRow("photo, small screen") << QRect(0, 0, 1280, 1024) << false << none << "large2x";
        QTest::newRow("video with a file covering the screen")
            << QRect(0, 0, 1920, 1080) << true << QList<QSize>{{1280, 720}, {1920, 1080}} << "original";
        QTest::newRow("video with smaller files only")
            << QRect(0, 0, 1920, 1080) << true << QList<QSize>{{1280, 720}, {960, 540}} << "large2x";
        QTest::newRow("video file without a height never covers")
            << QRect(0, 0, 1920, 1080) << true << QList<QSize>{{3840, -1}} << "large2x";
        QTest::newRow("video on a 4K screen")
            << QRect(0, 0, 3840, 2160) << true << QList<QSize>{{1920, 1080}} << "original";
    }
    // The second screen is 7680 x 4320 in every row, so a choice made from it instead of the first
    // screen would show up as "original" in the "large2x" rows.
    void resolutionFollowsTheFirstScreen()
    {
        QFETCH(QRect, screen);
        QFETCH(bool, isVideo);
        QFETCH(QList<QSize>, files);
        QFETCH(QString, expected);
        Fixture f;
        f.displays.setScreens({FakeDisplays::screen(kLeft, QStringLiteral("First"), screen),
                               FakeDisplays::screen(kRight, QStringLiteral("Second"), {0, 0, 7680, 4320})});
        const WallpaperItem item = isVideo ? video(5, files) : photo();
        QCOMPARE(f.manager->preferredResolution(item, DisplayTarget::all()), expected);
    }

    // With no screens, the resolution falls back to "original". Setting a wallpaper fails on the
    // next turn with no_available_screens, and the desktop is never called.
    void targetWithoutScreens()
    {
        Fixture f;
        f.displays.setScreens({});
        QCOMPARE(f.manager->preferredResolution(photo(), DisplayTarget::all()), QStringLiteral("original"));
        f.manager->setWallpaper(LocalFile{f.file(QStringLiteral("a.jpg"))}, DisplayTarget::all(), f.record());
        f.scheduler.runPending();
        QCOMPARE(f.results.size(), 1);
        QCOMPARE(f.results[0].success, false);
        QCOMPARE(f.results[0].message, f.t("no_available_screens"));
        QVERIFY(f.background.calls().isEmpty());
    }

    // An item already downloaded: the please-wait notice, every screen, then the
    // caller's (true, nothing). The setting notice, which holds the window, goes at
    // once: the caller shows the success, in a notice that holds nothing.
    void downloadedPhotoOnEveryScreen()
    {
        Fixture f;
        const QString path = f.file(QStringLiteral("photo_1_large2x.jpg"));
        f.addRecord(photo(), QStringLiteral("large2x"), path);
        f.manager->setWallpaper(photo(), DisplayTarget::all(), f.record());
        // One runPending is enough here because the item's file is already in the library records,
        // so no download is needed.
        f.scheduler.runPending();
        QCOMPARE(f.results.size(), 1);
        QCOMPARE(f.results[0].success, true);
        QCOMPARE(f.results[0].message, std::nullopt);
        QCOMPARE(f.background.image(kLeft), path);
        QCOMPARE(f.background.image(kRight), path);
        // The notice is already gone right after the answer. Advancing 10 s then shows that no
        // later removal or re-show changes the history.
        QCOMPARE(f.settingNotice(), std::nullopt);
        f.scheduler.advance(10s);
        QCOMPARE(f.noticeHistory, QStringList({f.t("setting_wallpaper_please_wait"), QStringLiteral("<none>")}));
    }

    void oneDisplayOnly()
    {
        Fixture f;
        const QString path = f.file(QStringLiteral("still.png"));
        f.manager->setWallpaper(LocalFile{path}, f.target(kRight), f.record());
        f.scheduler.runPending();
        // calls() lists the display ids the desktop was asked for, in order; here only the right
        // one.
        QCOMPARE(f.background.calls(), QList<quint32>{kRight});
        QCOMPARE(f.results.size(), 1);
        QVERIFY(f.results[0].success);
    }

    // The second of three screens refuses: the first keeps the new image, the third
    // is never asked, and the message names the refusal.
    void refusingScreenEndsTheRequest()
    {
        Fixture f;
        f.displays.setScreens({FakeDisplays::screen(kLeft, QStringLiteral("A"), {0, 0, 1920, 1080}),
                               FakeDisplays::screen(kRight, QStringLiteral("B"), {1920, 0, 1920, 1080}),
                               FakeDisplays::screen(kThird, QStringLiteral("C"), {3840, 0, 1920, 1080})});
        // The third screen already shows old.png, so if it still does afterwards it was never
        // touched.
        f.background.showImage(kThird, QStringLiteral("old.png"));
        // From now on the fake desktop turns down every image for the right display with these
        // words.
        f.background.refuse(kRight, QStringLiteral("monitor is asleep"));
        const QString path = f.file(QStringLiteral("new.png"));
        f.manager->setWallpaper(LocalFile{path}, DisplayTarget::all(), f.record());
        f.scheduler.runPending();
        QCOMPARE(f.background.image(kLeft), path);
        QCOMPARE(f.background.image(kThird), QStringLiteral("old.png"));
        // The desktop is asked display by display and stops at the first refusal: kLeft and kRight
        // appear, kThird does not.
        QCOMPARE(f.background.calls(), QList<quint32>({kLeft, kRight}));
        QCOMPARE(f.results.size(), 1);
        QCOMPARE(f.results[0].success, false);
        // The failure text is the localized key followed by ": " and the desktop's own words.
        QCOMPARE(f.results[0].message, f.t("wallpaper_set_failed") + QStringLiteral(": monitor is asleep"));
    }

    void missingOrUnreadableImage()
    {
        Fixture f;
        // The first request names a file that was never created.
        f.manager->setWallpaper(LocalFile{f.dir.filePath(QStringLiteral("gone.png"))}, DisplayTarget::all(),
                                f.record());
        f.scheduler.runPending();
        const QString locked = f.file(QStringLiteral("locked.png"));
        // Empty permissions make the file unreadable for an ordinary user, so the second request
        // should fail as not readable rather than as missing.
        QFile::setPermissions(locked, {});
        f.manager->setWallpaper(LocalFile{locked}, f.target(kLeft), f.record());
        f.scheduler.runPending();
        QCOMPARE(f.results.size(), 2);
        QCOMPARE(f.results[0].message, f.t("file_not_exist"));
        // Runs after the first message is checked, so the missing-file half still counts when the
        // test runs as a user who can read everything.
        if (QFileInfo(locked).isReadable())
            QSKIP("running as a user who reads every file");
        QCOMPARE(f.results[1].message, f.t("file_not_readable"));
    }

    // Whatever size the person downloaded the item at, that file is the wallpaper:
    // nothing is downloaded, however large the screens are. Of several, the largest.
    void keptDownloadAtAnySizeIsSet_data()
    {
        // Each entry is a key and a size, such as "medium 1600x900"; the body writes one file per
        // entry and adds a record with that key and size.
        QTest::addColumn<QStringList>("records"); // "<key> <width>x<height>", a file each
        QTest::addColumn<int>("expected");        // which record's file is set
        QTest::newRow("a smaller key than the screens want") << QStringList{QStringLiteral("medium 1600x900")} << 0;
        QTest::newRow("a size of one's own, portrait") << QStringList{QStringLiteral("large 900x1600")} << 0;
        QTest::newRow("the largest of two")
            << QStringList{QStringLiteral("small 640x360"), QStringLiteral("original 4000x3000")} << 1;
        // A record of unknown size, 0x0, loses to one with a measured size, even though its key
        // "large2x" sounds larger than "medium".
        QTest::newRow("a record of unknown size beside a measured one")
            << QStringList{QStringLiteral("large2x 0x0"), QStringLiteral("medium 1280x720")} << 1;
    }
    void keptDownloadAtAnySizeIsSet()
    {
        QFETCH(QStringList, records);
        QFETCH(int, expected);
        Fixture f;
        QStringList paths;
        for (const QString& record : records) {
            // "medium 1600x900" splits into the key "medium" and the size QSize(1600, 900); the
            // file is named photo_1_medium.jpg.
            const QString key = record.section(u' ', 0, 0);
            const QStringList size = record.section(u' ', 1).split(u'x');
            paths << f.file(QStringLiteral("photo_1_%1.jpg").arg(key));
            f.addRecord(photo(), key, paths.last(), QSize(size.at(0).toInt(), size.at(1).toInt()));
        }
        f.manager->setWallpaper(photo(), DisplayTarget::all(), f.record());
        f.scheduler.runPending();
        QCOMPARE(f.results.size(), 1);
        QVERIFY(f.results[0].success);
        // No download started, even where the key differs from what the screens would ask for.
        QVERIFY(f.library.started.isEmpty());
        QCOMPARE(f.background.image(kLeft), paths.at(expected));
        QCOMPARE(f.background.image(kRight), paths.at(expected));
    }

    // The record exists but its file is gone: a failure on the next turn, no notice, no download.
    void recordWithoutFile()
    {
        Fixture f;
        f.addRecord(photo(), QStringLiteral("large2x"), f.dir.filePath(QStringLiteral("deleted.jpg")));
        f.manager->setWallpaper(photo(), DisplayTarget::all(), f.record());
        // The manager must not answer inside the call; the answer only comes once the scheduler
        // runs.
        QVERIFY(f.results.isEmpty()); // never while the caller is still in the call
        f.scheduler.runPending();
        QCOMPARE(f.results.size(), 1);
        QCOMPARE(f.results[0].message, f.t("local_wallpaper_file_not_found"));
        // The record's file is missing, yet no download starts to fetch it again.
        QVERIFY(f.library.started.isEmpty());
        QCOMPARE(f.settingNotice(), std::nullopt);
    }

    // Two records for the same key, the first without its file: the second is not
    // used; the default folder is searched in the extension order.
    void lookupFallsBackToTheDefaultFolder()
    {
        Fixture f;
        // The default folder is created here because the fixture does not create it.
        QDir().mkpath(f.dir.filePath(QStringLiteral("Wallpapers")));
        // Both records use the key "original". The first points at a file that was never written;
        // the second one's file exists, but the test expects it not to be used.
        f.addRecord(photo(), QStringLiteral("original"), f.dir.filePath(QStringLiteral("deleted.jpg")));
        f.addRecord(photo(), QStringLiteral("original"), f.file(QStringLiteral("second.jpg")));
        const QString jpeg = f.file(QStringLiteral("Wallpapers/photo_1.jpeg"));
        // A .png of the same id also exists; the expected answer is the .jpeg one, which fixes the
        // order in which extensions are tried.
        f.file(QStringLiteral("Wallpapers/photo_1.png"));
        QCOMPARE(f.manager->findLocalWallpaperFile(photo(), QStringLiteral("original")), jpeg);
        // photo(2) has neither a record nor a file in the folder, so nothing is found.
        QCOMPARE(f.manager->findLocalWallpaperFile(photo(2), QStringLiteral("original")), std::nullopt);
        WallpaperItem odd = photo();
        odd.id = QStringLiteral("../photo_1");
        // An id that starts with "../" finds nothing.
        QCOMPARE(f.manager->findLocalWallpaperFile(odd, QStringLiteral("original")), std::nullopt);
    }

    // A still picture is set first; the video goes only from the displays whose
    // desktop took it. Where the desktop turns it down, the video plays on there and
    // stays remembered, and the caller hears why.
    void pictureCostsOnlyTheVideoItReplaced_data()
    {
        // The displays whose desktop refuses the still picture.
        QTest::addColumn<QList<quint32>>("refusing");
        QTest::addColumn<std::optional<quint32>>("stillDisplay"); // none: every display
        QTest::addColumn<QList<quint32>>("stillPlaying");         // displays whose video plays on
        // Whether the video stays remembered for the next start.
        QTest::addColumn<bool>("remembered");
        const std::optional<quint32> all;
        QTest::newRow("every display takes it") << QList<quint32>{} << all << QList<quint32>{} << false;
        QTest::newRow("the desktop refuses")
            << QList<quint32>{kLeft, kRight} << all << QList<quint32>{kLeft, kRight} << true;
        QTest::newRow("the second display refuses") << QList<quint32>{kRight} << all << QList<quint32>{kRight} << true;
        // With the still on the right display only, the video keeps playing on the left and stays
        // remembered with the right display left out.
        QTest::newRow("one display") << QList<quint32>{} << std::optional<quint32>(kRight) << QList<quint32>{kLeft}
                                     << true;
        QTest::newRow("one display, refused")
            << QList<quint32>{kRight} << std::optional<quint32>(kRight) << QList<quint32>{kLeft, kRight} << true;
    }
    void pictureCostsOnlyTheVideoItReplaced()
    {
        QFETCH(QList<quint32>, refusing);
        QFETCH(std::optional<quint32>, stillDisplay);
        QFETCH(QList<quint32>, stillPlaying);
        QFETCH(bool, remembered);
        Fixture f;
        // The video plays muted, so the check of `muted` on the remembered video below has a value
        // to find.
        f.playVideo({.paused = false, .muted = true});
        const auto before = f.video.manager->rememberedVideoWallpaper();
        for (const quint32 display : refusing)
            f.background.refuse(display, QStringLiteral("busy"));
        const QString path = f.picture(QStringLiteral("after.png"));
        f.manager->setWallpaper(LocalFile{path}, stillDisplay ? f.target(*stillDisplay) : DisplayTarget::all(),
                                f.record());
        // The desktop is asked while the video still plays on every display.
        f.scheduler.runPending();
        QVERIFY(!f.background.calls().isEmpty());
        QCOMPARE(f.results.size(), 1);
        // The request succeeds only when no display refused; a refusal gives the localized failure
        // labelled with the desktop's word "busy".
        QCOMPARE(f.results[0].success, refusing.isEmpty());
        if (!refusing.isEmpty())
            QCOMPARE(f.results[0].message, labelledValue(f.t("wallpaper_set_failed"), QStringLiteral("busy")));

        // The displays that still have a video window, sorted so that the comparison does not
        // depend on map order.
        QList<quint32> playing = f.video.manager->displayWindowMap().keys();
        std::sort(playing.begin(), playing.end());
        QCOMPARE(playing, stillPlaying);
        for (const quint32 display : stillPlaying)
            QVERIFY(f.video.manager->displayPlayerMap().value(display)->isPlaying());
        QCOMPARE(f.video.manager->isPlaying(), !stillPlaying.isEmpty());
        const auto now = f.video.manager->rememberedVideoWallpaper();
        QCOMPARE(now.has_value(), remembered);
        if (now) {
            QCOMPARE(now->filePath, before->filePath);
            QVERIFY(now->muted);
            // The displays the picture took are left out, the next start too.
            QList<quint32> leftOut{kLeft, kRight};
            // For example, in the "one display" row stillPlaying is [kLeft], so leftOut becomes
            // [kRight]: the display the picture took.
            leftOut.removeIf([&](quint32 display) { return stillPlaying.contains(display); });
            QCOMPARE(now->leftOut, leftOut);
        }
    }

    // A display the still picture took keeps it: the video comes back neither when
    // that display is plugged in again nor at the next start.
    void displayTakenByAPictureKeepsIt()
    {
        Fixture f;
        // Without this the video manager would not follow screen changes, and the re-plug below
        // would test nothing.
        f.video.manager->observeScreenConfiguration();
        f.playVideo();
        f.manager->setWallpaper(LocalFile{f.picture(QStringLiteral("still.png"))}, f.target(kRight), f.record());
        f.scheduler.runPending();
        QCOMPARE(f.video.manager->displayWindowMap().keys(), QList<quint32>{kLeft});

        const QList<Displays::Screen> both = f.displays.screens();
        // The right screen is unplugged and plugged back in, each change followed by runPending.
        // Players created for the returning screen are then made ready, and the video still must
        // not come back on the right.
        f.displays.setScreens({both.at(0)});
        f.scheduler.runPending();
        f.displays.setScreens(both);
        f.scheduler.runPending();
        for (const auto& player : f.video.backend.players)
            if (player->status() == Status::notReady)
                player->setStatus(Status::ready);
        f.scheduler.runPending();
        QCOMPARE(f.video.manager->displayWindowMap().keys(), QList<quint32>{kLeft});

        const auto remembered = f.video.manager->rememberedVideoWallpaper();
        // The video was started on every display, so it is remembered with no single display, and
        // the right display is only excluded through leftOut.
        QVERIFY(remembered && !remembered->display);
        // Encoding and decoding the remembered video gives back an equal value, leftOut included.
        QCOMPARE(VideoWallpaperMemory::decode(VideoWallpaperMemory::encode(*remembered)), remembered);
        f.video.manager->stopVideoWallpaper();
        f.scheduler.runPending();
        const qsizetype playersBefore = f.video.backend.players.size();
        // A restart with the remembered leftOut creates exactly one new player, for the left
        // display only.
        f.video.manager->startVideoWallpaper(remembered->filePath, DisplayTarget::all(),
                                             {.paused = false, .muted = false, .leftOut = remembered->leftOut},
                                             [](bool, std::optional<QString>) {});
        f.scheduler.runPending();
        QCOMPARE(f.video.backend.players.size(), playersBefore + 1);
        f.video.backend.players.last()->setStatus(Status::ready);
        f.scheduler.runPending();
        QCOMPARE(f.video.manager->displayWindowMap().keys(), QList<quint32>{kLeft});

        // A still on the last display the video played on ends it, forgotten.
        f.manager->setWallpaper(LocalFile{f.picture(QStringLiteral("last.png"))}, f.target(kLeft), f.record());
        f.scheduler.runPending();
        // Once the still takes the only display the video had left, no window remains and nothing
        // is remembered.
        QVERIFY(f.video.manager->wallpaperWindows().isEmpty());
        QCOMPARE(f.video.manager->rememberedVideoWallpaper(), std::nullopt);
    }

    // When the screens change, the desktop is asked once to follow them, with the
    // screens as they are then (a picture spanned across them is made again).
    void desktopFollowsTheScreens()
    {
        Fixture f;
        // (The fixture's own change of the screens is followed as well.)
        const qsizetype before = f.background.followedScreens().size();
        const QList<Displays::Screen> both = f.displays.screens();
        f.displays.setScreens({both.at(0)});
        // The same single-screen layout is set twice before the scheduler runs, yet only one
        // follow call is expected.
        f.displays.setScreens({both.at(0)});
        f.scheduler.runPending();
        QCOMPARE(f.background.followedScreens().mid(before), QList<QList<quint32>>{{kLeft}});
        f.displays.setScreens(both);
        f.scheduler.runPending();
        QCOMPARE(f.background.followedScreens().size(), before + 2);
        // Going back to both screens adds one more call, listing the screens as they are then.
        QCOMPARE(f.background.followedScreens().last(), (QList<quint32>{kLeft, kRight}));
    }

    void videoRoad()
    {
        Fixture f;
        const QString clip = f.file(QStringLiteral("clip.mp4"));
        // Nothing plays: the start begins at once.
        f.manager->setWallpaper(LocalFile{clip}, DisplayTarget::all(), f.record());
        f.scheduler.runPending();
        // One player per screen. The first request starts at once because no video plays.
        QCOMPARE(f.video.backend.players.size(), 2);
        // Advances to just under 9900 ms, so the players become ready within the 10 s time-out
        // that videoTimesOut checks.
        f.scheduler.advance(9900ms - 1ms);
        for (const auto& player : f.video.backend.players)
            player->setStatus(Status::ready);
        f.scheduler.runPending();
        QCOMPARE(f.results.size(), 1);
        QVERIFY(f.results[0].success);
        f.scheduler.advance(20s);
        QCOMPARE(f.results.size(), 1); // the time-out never fires

        // A missing file: the video that plays stays.
        f.manager->setWallpaper(LocalFile{f.dir.filePath(QStringLiteral("missing.mp4"))}, DisplayTarget::all(),
                                f.record());
        // 800 ms is enough for a missing file to fail, and the two windows of the running video
        // stay.
        f.scheduler.advance(800ms);
        QCOMPARE(f.results.size(), 2);
        QCOMPARE(f.results[1].success, false);
        QCOMPARE(f.results[1].message, f.t("file_not_exist"));
        QCOMPARE(f.video.manager->wallpaperWindows().size(), 2);

        // Nothing plays, and the players cannot load the new video: it fails at once.
        f.video.manager->stopVideoWallpaper();
        f.scheduler.runPending();
        const qsizetype playersBefore = f.video.backend.players.size();
        f.manager->setWallpaper(LocalFile{f.file(QStringLiteral("broken.mp4"))}, DisplayTarget::all(), f.record());
        f.scheduler.runPending();
        // Two new players, one per screen; both fail to load, and the request fails with
        // video_wallpaper_failed.
        QCOMPARE(f.video.backend.players.size(), playersBefore + 2);
        for (qsizetype i = playersBefore; i < f.video.backend.players.size(); ++i)
            f.video.backend.players.at(i)->setStatus(Status::failed);
        f.scheduler.runPending();
        QCOMPARE(f.results.size(), 3);
        QCOMPARE(f.results[2].message, f.t("video_wallpaper_failed"));
    }

    // With a video playing, a new wallpaper is checked before the video stops: one
    // that fails leaves the video playing and remembered as it was; one that passes
    // takes its place.
    void newWallpaperIsCheckedBeforeTheVideoStops_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        // Raw bytes for the file; an empty value means picture() writes a real PNG under the name
        // instead.
        QTest::addColumn<QByteArray>("content"); // empty: a real picture
        // Registers the file with the fake probe as a video, so it passes the check.
        QTest::addColumn<bool>("probesAsVideo");
        QTest::addColumn<QString>("failure");      // empty: it replaces the video
        QTest::addColumn<QString>("desktopWords"); // the desktop's refusal, after the failure's text
        const QString none;
        QTest::newRow("picture that does not decode")
            << "image"
            << "broken.jpg" << QByteArray("not a picture") << false << "file_corrupted_empty" << none;
        // An empty name means the path gone.png is never created.
        QTest::newRow("picture that is gone") << "image"
                                              << "" << QByteArray() << false << "file_not_exist" << none;
        QTest::newRow("local picture that does not decode")
            << "local"
            << "broken.png" << QByteArray("\x89PNG garbage") << false << "file_corrupted_empty" << none;
        // sway cannot be given a name with a line break.
        QTest::newRow("picture whose name the desktop refuses")
            << "image"
            << "line\nbreak.jpg" << QByteArray() << false << "wallpaper_set_failed"
            << "The desktop cannot take this name";
        QTest::newRow("local picture whose name the desktop refuses")
            << "local"
            << "line\nbreak.png" << QByteArray() << false << "wallpaper_set_failed"
            << "The desktop cannot take this name";
        QTest::newRow("video without a video stream")
            << "video"
            << "noise.mp4" << QByteArray("noise") << false << "video_wallpaper_failed" << none;
        QTest::newRow("local video without a video stream")
            << "local"
            << "noise.webm" << QByteArray("noise") << false << "video_wallpaper_failed" << none;
        QTest::newRow("good picture") << "image"
                                      << "good.jpg" << QByteArray() << false << "" << none;
        QTest::newRow("good video") << "video"
                                    << "good.mp4" << QByteArray("clip") << true << "" << none;
    }
    void newWallpaperIsCheckedBeforeTheVideoStops()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, probesAsVideo);
        QFETCH(QString, failure);
        QFETCH(QString, desktopWords);
        Fixture f;
        // The fake desktop turns down any path that contains a line break, which the "desktop
        // refuses" rows need.
        f.background.refuseNamesWith(QStringLiteral("\n"));
        f.playVideo({.paused = false, .muted = true});
        const auto remembered = f.video.manager->rememberedVideoWallpaper();
        QVERIFY(remembered && remembered->muted);
        // Kept so a failing row can show that no new player was created.
        const int playersBefore = int(f.video.backend.players.size());

        QString path = f.dir.filePath(QStringLiteral("gone.png"));
        if (!name.isEmpty())
            path = content.isEmpty() ? f.picture(name) : f.file(name, content);
        // Only the "good video" row registers its file as a video; "noise" files stay unknown to
        // the probe.
        if (probesAsVideo)
            f.probe.setVideo(path, {1920, 1080}, 5000);
        if (kind == QStringLiteral("image"))
            f.manager->setWallpaper(LocalFile{path}, DisplayTarget::all(), f.record());
        else if (kind == QStringLiteral("video"))
            f.manager->setWallpaper(LocalFile{path}, DisplayTarget::all(), f.record());
        else
            f.manager->setWallpaper(LocalFile{path}, DisplayTarget::all(), f.record());
        // One second of virtual time lets any check, start or failure finish.
        f.scheduler.advance(1s);

        if (failure.isEmpty()) {
            // On success the first player of the old video was released, so the video did stop.
            QVERIFY(f.video.backend.player(0)->released);
            if (kind == QStringLiteral("image")) {
                QCOMPARE(f.background.image(kLeft), path);
                QCOMPARE(f.results.size(), 1);
                QVERIFY(f.results[0].success);
                QCOMPARE(f.video.manager->rememberedVideoWallpaper(), std::nullopt);
            } else {
                // A video that passes gets two new players, one per screen, opened on the new
                // path.
                QCOMPARE(f.video.backend.players.size(), playersBefore + 2);
                QCOMPARE(f.video.backend.players.last()->filePath, path);
            }
            return;
        }
        QCOMPARE(f.results.size(), 1);
        QCOMPARE(f.results[0].success, false);
        const QString text = f.t(failure.toLatin1().constData());
        // For the desktop rows the expected message is the failure text labelled with the
        // desktop's words; otherwise it is the bare localized text.
        QCOMPARE(f.results[0].message, desktopWords.isEmpty() ? text : labelledValue(text, desktopWords));
        QCOMPARE(f.video.manager->wallpaperWindows().size(), 2);
        // On failure no player was added, every old player still plays and none was released, the
        // desktop was never asked, and the remembered video is exactly as before.
        QCOMPARE(f.video.backend.players.size(), playersBefore);
        for (const auto& player : f.video.backend.players) {
            QVERIFY(player->playing);
            QVERIFY(!player->released);
        }
        QVERIFY(f.background.calls().isEmpty());
        QCOMPARE(f.video.manager->rememberedVideoWallpaper(), remembered);
    }

    // The video of the last run plays again on its display, paused or muted as it was
    // left; a file that is gone, no regular file, or a video cut short (it would
    // freeze where it ends) is told once and forgotten; a display that is not
    // attached keeps it for a later start.
    void rememberedVideoPlaysAgain_data()
    {
        QTest::addColumn<std::optional<quint32>>("display");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QString>("file"); // what stands at the remembered path
        // Empty means nothing is told. In every row below, stillRemembered is true exactly when
        // this is empty: a video is forgotten only when the reason for losing it is told.
        QTest::addColumn<QString>("told"); // why it was forgotten: "gone", "not media", "not a file", "cut short"
        QTest::addColumn<QList<quint32>>("playsOn"); // empty: nothing starts
        QTest::addColumn<bool>("stillRemembered");
        const std::optional<quint32> all;
        const QList<quint32> none;
        QTest::newRow("every display, playing") << all << false << false << "video"
                                                << "" << QList<quint32>{kLeft, kRight} << true;
        QTest::newRow("one display, paused and muted") << std::optional<quint32>(kRight) << true << true << "video"
                                                       << "" << QList<quint32>{kRight} << true;
        QTest::newRow("file gone") << all << false << true << "gone"
                                   << "gone" << none << false;
        QTest::newRow("display not attached") << std::optional<quint32>(kThird) << false << false << "video"
                                              << "" << none << true;
        // Only a file gone from its folder, or one that holds no video, is forgotten.
        QTest::newRow("not media") << all << false << false << "text"
                                   << "not media" << none << false;
        // The path lies under a folder that does not exist, so the file may turn up later; the
        // video is kept, nothing starts, and nothing is told.
        QTest::newRow("folder not there (a drive not mounted)") << all << false << false << "no folder"
                                                                << "" << none << true;
        QTest::newRow("a video cut short") << all << false << false << "cut"
                                           << "cut short" << none << false;
        // A busy machine that decodes the end too slowly proves nothing about the file.
        QTest::newRow("end not decoded in time") << all << false << false << "slow"
                                                 << "" << QList<quint32>{kLeft, kRight} << true;
        QTest::newRow("a FIFO") << all << false << false << "fifo"
                                << "not a file" << none << false;
        QTest::newRow("a link to a device") << all << false << false << "device"
                                            << "not a file" << none << false;
        QTest::newRow("a folder") << all << false << false << "folder"
                                  << "not a file" << none << false;
        // The folder exists but cannot be read; it is treated like the missing folder, kept for a
        // later start.
        QTest::newRow("a folder that cannot be read") << all << false << false << "locked folder"
                                                      << "" << none << true;
        // Links that never lead to a video, whatever is mounted later, are told once.
        QTest::newRow("a loop of links") << all << false << false << "link loop"
                                         << "not a file" << none << false;
        QTest::newRow("a link whose file is gone") << all << false << false << "dangling link"
                                                   << "gone" << none << false;
        QTest::newRow("a link into a drive not mounted") << all << false << false << "link to no folder"
                                                         << "" << none << true;
        // /proc/self/mem is reached through a link at the remembered path and is expected to be
        // told as not media.
        QTest::newRow("a file of the kernel's (/proc/self/mem)") << all << false << false << "kernel file"
                                                                 << "not media" << none << false;
    }
    void rememberedVideoPlaysAgain()
    {
        QFETCH(std::optional<quint32>, display);
        QFETCH(bool, paused);
        QFETCH(bool, muted);
        QFETCH(QString, file);
        QFETCH(QString, told);
        QFETCH(QList<quint32>, playsOn);
        QFETCH(bool, stillRemembered);
        // Root reads the write-only folder anyway, so this row could not fail to open the file.
        if (file == QStringLiteral("locked folder") && ::geteuid() == 0)
            QSKIP("root reads every folder");
        Fixture f;
        // The expected player volume is derived from this: 40 gives 0.4, or 0 when muted.
        f.video.volume = 40;
        QString clip = f.dir.filePath(QStringLiteral("sea.mp4"));
        // Only these rows need a regular file at the path; the others build a folder, a FIFO, a
        // link or nothing there.
        if (file == u"video" || file == u"text" || file == u"cut" || file == u"slow")
            clip = f.file(QStringLiteral("sea.mp4"));
        if (file == QStringLiteral("video"))
            f.probe.setVideo(clip, QSize(1920, 1080), 12'000, QImage(16, 9, QImage::Format_RGB32));
        if (file == u"cut") // a video with no frame near its stated end
            f.probe.setVideo(clip, QSize(1920, 1080), 12'000);
        if (file == u"slow") {
            f.probe.setVideo(clip, QSize(1920, 1080), 12'000);
            f.probe.setFramesTooSlow(clip);
        }
        if (file == QStringLiteral("folder"))
            QVERIFY(QDir().mkpath(clip));
        if (file == QStringLiteral("no folder"))
            clip = f.dir.filePath(QStringLiteral("drive/sea.mp4"));
        if (file == QStringLiteral("fifo"))
            QVERIFY(::mkfifo(QFile::encodeName(clip).constData(), 0600) == 0);
        if (file == QStringLiteral("device"))
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), clip));
        if (file == u"link loop") {
            // Two links point at each other, so following the remembered path never reaches a
            // file.
            QVERIFY(QFile::link(f.dir.filePath(QStringLiteral("other.mp4")), clip));
            QVERIFY(QFile::link(clip, f.dir.filePath(QStringLiteral("other.mp4"))));
        }
        if (file == u"dangling link")
            QVERIFY(QFile::link(f.dir.filePath(QStringLiteral("deleted.mp4")), clip));
        if (file == u"link to no folder")
            QVERIFY(QFile::link(f.dir.filePath(QStringLiteral("drive/sea.mp4")), clip));
        if (file == u"kernel file")
            QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), clip));
        // The file is written first, then the folder is left with write permission only, so the
        // file inside cannot be reached.
        if (file == QStringLiteral("locked folder")) {
            QVERIFY(QDir().mkpath(f.dir.filePath(QStringLiteral("locked"))));
            clip = f.dir.filePath(QStringLiteral("locked/sea.mp4"));
            QFile written(clip);
            QVERIFY(written.open(QIODevice::WriteOnly));
            QVERIFY(QFile::setPermissions(f.dir.filePath(QStringLiteral("locked")), QFileDevice::WriteOwner));
        }
        // Declared after the fixture, so it runs before the temporary folder is removed, giving
        // back the permissions the removal needs. It runs in every row.
        const auto unlock = qScopeGuard([&] {
            QFile::setPermissions(f.dir.filePath(QStringLiteral("locked")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });
        const RememberedVideoWallpaper remembered{display, clip, paused, muted};
        // The remembered video is stored in the video preferences as restoreVideoWallpaper will
        // read it at start.
        f.video.preferences.setValue(VideoWallpaperMemory::PreferenceKey, VideoWallpaperMemory::encode(remembered));

        QStringList lost;
        // Turns each LostVideo reason into the row's word, so `lost` holds entries like "gone:
        // <path>" that compare directly with `told`.
        const auto tell = [&](const QString& path, WallpaperManager::LostVideo why) {
            const QMap<WallpaperManager::LostVideo, QString> words{
                {WallpaperManager::LostVideo::gone, QStringLiteral("gone")},
                {WallpaperManager::LostVideo::notMedia, QStringLiteral("not media")},
                {WallpaperManager::LostVideo::notFile, QStringLiteral("not a file")},
                {WallpaperManager::LostVideo::cutShort, QStringLiteral("cut short")},
            };
            lost.append(words.value(why) + QStringLiteral(": ") + path);
        };
        f.manager->restoreVideoWallpaper(tell);
        f.scheduler.runPending();
        // Every player is made ready, and one second passes for the checks and starts.
        for (const auto& player : f.video.backend.players)
            player->setStatus(Status::ready);
        f.scheduler.advance(1s);

        QCOMPARE(lost, told.isEmpty() ? QStringList{} : QStringList{told + QStringLiteral(": ") + clip});
        QList<quint32> shownOn;
        for (const auto& window : f.video.backend.windows)
            shownOn.append(window->screen.number);
        QCOMPARE(shownOn, playsOn);
        for (const auto& player : f.video.backend.players) {
            QCOMPARE(player->filePath, clip);
            QCOMPARE(player->playing, !paused);
            // Each player opens the remembered path, plays unless paused, and runs at 0.4 or muted
            // at 0.
            QCOMPARE(player->volume(), muted ? 0.0f : 0.4f);
        }
        if (!playsOn.isEmpty()) {
            QCOMPARE(f.video.manager->isPlaying(), !paused);
            QCOMPARE(f.video.manager->isMuted(), muted);
        }
        QCOMPARE(f.video.manager->rememberedVideoWallpaper(),
                 stillRemembered ? std::optional(remembered) : std::nullopt);
        // Told once: the next start finds nothing to restore.
        f.manager->restoreVideoWallpaper(tell);
        f.scheduler.runPending();
        QCOMPARE(lost.size(), told.isEmpty() ? 0 : 1);
    }

    // The person sets another wallpaper while the remembered video's file is looked
    // at: the new choice stays, whatever was found.
    void choiceMadeWhileTheFileIsLookedAtStays()
    {
        Fixture f;
        const QString gone = f.dir.filePath(QStringLiteral("gone.mp4"));
        // The remembered video points at a file that was never created, so restoring it alone
        // would tell it as lost.
        f.video.preferences.setValue(VideoWallpaperMemory::PreferenceKey,
                                     VideoWallpaperMemory::encode({std::nullopt, gone, false, false}));
        QStringList lost;
        f.manager->restoreVideoWallpaper([&](const QString& path, WallpaperManager::LostVideo) { lost.append(path); });
        const RememberedVideoWallpaper chosen{std::nullopt, f.file(QStringLiteral("new.mp4")), false, false};
        // The new choice is stored after the restore was asked but before the scheduler runs its
        // look at the file.
        f.video.preferences.setValue(VideoWallpaperMemory::PreferenceKey, VideoWallpaperMemory::encode(chosen));
        f.scheduler.runPending();
        QVERIFY(lost.isEmpty());
        // The restore's finding is dropped: nothing is told and the newer choice stays remembered.
        QCOMPARE(f.video.manager->rememberedVideoWallpaper(), std::optional(chosen));
    }

    // A still picture set where the remembered video plays takes its place there,
    // also when the video does not play now; elsewhere the video stays remembered
    // (a video on every display leaves that display out).
    void stillPictureForgetsTheVideoOnItsDisplay_data()
    {
        QTest::addColumn<std::optional<quint32>>("videoDisplay");
        QTest::addColumn<std::optional<quint32>>("stillDisplay");
        QTest::addColumn<bool>("forgotten");
        const std::optional<quint32> all;
        QTest::newRow("video on every display, still on one") << all << std::optional<quint32>(kLeft) << false;
        QTest::newRow("video on one display, still on every one") << std::optional<quint32>(kLeft) << all << true;
        QTest::newRow("same display") << std::optional<quint32>(kRight) << std::optional<quint32>(kRight) << true;
        QTest::newRow("other display") << std::optional<quint32>(kRight) << std::optional<quint32>(kLeft) << false;
    }
    void stillPictureForgetsTheVideoOnItsDisplay()
    {
        QFETCH(std::optional<quint32>, videoDisplay);
        QFETCH(std::optional<quint32>, stillDisplay);
        QFETCH(bool, forgotten);
        Fixture f;
        RememberedVideoWallpaper remembered{videoDisplay, f.file(QStringLiteral("sea.mp4")), false, false};
        f.video.preferences.setValue(VideoWallpaperMemory::PreferenceKey, VideoWallpaperMemory::encode(remembered));
        // Lets pending work run after the memory is written and before the still picture is set.
        f.scheduler.runPending();
        const DisplayTarget target = stillDisplay ? f.target(*stillDisplay) : DisplayTarget::all();
        f.manager->setWallpaper(LocalFile{f.picture(QStringLiteral("still.png"))}, target, f.record());
        f.scheduler.runPending();
        QVERIFY(f.results.size() == 1 && f.results[0].success);
        if (!videoDisplay && stillDisplay)
            remembered.leftOut = {*stillDisplay};
        QCOMPARE(f.video.manager->rememberedVideoWallpaper(), forgotten ? std::nullopt : std::optional(remembered));
    }

    // A video that nothing on this desktop can show fails with the reason, not the
    // plain failure, and the request after it (which can show it) is plain again.
    void videoThatNothingCanShowSaysWhy()
    {
        Fixture f;
        const QString clip = f.file(QStringLiteral("clip.mp4"));
        // A non-empty `unavailable` text makes the video backend refuse, and the request fails
        // with that text within 800 ms.
        f.video.backend.unavailable = f.t("video_wallpaper_no_way");
        f.manager->setWallpaper(LocalFile{clip}, DisplayTarget::all(), f.record());
        f.scheduler.advance(800ms);
        QCOMPARE(f.results.size(), 1);
        QCOMPARE(f.results[0].success, false);
        QCOMPARE(f.results[0].message, f.t("video_wallpaper_no_way"));

        f.video.backend.unavailable.clear();
        // With the backend available again, the left display's window fails; the answer carries
        // that window's error instead of the generic video failure.
        f.video.backend.windowErrors.insert(kLeft, f.t("video_wallpaper_display_failed"));
        f.manager->setWallpaper(LocalFile{clip}, f.target(kLeft), f.record());
        f.scheduler.runPending();
        f.video.backend.players.last()->setStatus(Status::ready);
        f.scheduler.advance(800ms);
        QCOMPARE(f.results.size(), 2);
        QCOMPARE(f.results[1].success, false);
        QCOMPARE(f.results[1].message, f.t("video_wallpaper_display_failed"));
    }

    // No answer within 10 s: one time-out; the late answer changes nothing.
    void videoTimesOut()
    {
        Fixture f;
        f.manager->setWallpaper(LocalFile{f.file(QStringLiteral("slow.mp4"))}, f.target(kLeft), f.record());
        // The player created here is never made ready, so only the time-out can answer.
        f.scheduler.runPending();
        f.scheduler.advance(9999ms);
        QVERIFY(f.results.isEmpty());
        // The answer comes at exactly 10 s of virtual time after the start, not one millisecond
        // before.
        f.scheduler.advance(1ms);
        QCOMPARE(f.results.size(), 1);
        QCOMPARE(f.results[0].message, f.t("video_wallpaper_timeout"));
        // The screen's own load time-out ends the start; the answer comes late and is ignored.
        f.scheduler.advance(5s);
        QCOMPARE(f.results.size(), 1);
    }

    // Not downloaded: downloading notice, the download, then the file is set and the
    // caller gets (true, "wallpaper_set_success").
    void downloadThenSetPhoto()
    {
        Fixture f;
        // The left screen is full HD, so the photo is fetched at "large2x" under the id
        // "photo_1_large2x".
        f.manager->setWallpaper(photo(), f.target(kLeft), f.record());
        f.scheduler.runPending();
        QCOMPARE(f.library.started, QStringList{QStringLiteral("photo_1_large2x")});
        QVERIFY(f.manager->hasPendingSetting(QStringLiteral("photo_1")));
        QCOMPARE(f.settingNotice(), f.t("downloading_will_set_as_wallpaper"));

        const QString path = f.file(QStringLiteral("photo_1_large2x.jpg"));
        // The record must exist before the download ends, since FakeLibrary::finish reports the
        // file path from the records.
        f.addRecord(photo(), QStringLiteral("large2x"), path);
        f.completeDownload(photo(), QStringLiteral("large2x"), true);
        f.scheduler.runPending();
        QCOMPARE(f.background.image(kLeft), path);
        QCOMPARE(f.results.size(), 1);
        QCOMPARE(f.results[0].success, true);
        QCOMPARE(f.results[0].message, f.t("wallpaper_set_success"));
        QVERIFY(!f.manager->hasPendingSetting(QStringLiteral("photo_1")));
        // Three notices in turn: downloading, then download complete and setting, then none once
        // the answer is given.
        QCOMPARE(f.noticeHistory,
                 QStringList({f.t("downloading_will_set_as_wallpaper"), f.t("download_complete_setting_wallpaper"),
                              QStringLiteral("<none>")}));
    }

    void downloadThenSetVideo()
    {
        Fixture f;
        const WallpaperItem clip = video(9, {{1920, 1080}});
        f.manager->setWallpaper(clip, DisplayTarget::all(), f.record());
        // Checked without running the scheduler: the download is already started inside the call.
        // A full HD file on a full HD screen gives "original".
        QCOMPARE(f.library.started, QStringList{QStringLiteral("video_9_original")});
        f.addRecord(clip, QStringLiteral("original"), f.file(QStringLiteral("video_9_original.mp4")));
        f.completeDownload(clip, QStringLiteral("original"), true);
        f.scheduler.runPending();
        for (const auto& player : f.video.backend.players)
            player->setStatus(Status::ready);
        f.scheduler.runPending();
        QCOMPARE(f.results.size(), 1);
        QCOMPARE(f.results[0].message, f.t("video_wallpaper_set_success"));
        // The answer for a downloaded video is video_wallpaper_set_success, and no setting notice
        // is left.
        QCOMPARE(f.settingNotice(), std::nullopt);
    }

    void failedDownload_data()
    {
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<QString>("expected");
        // The download's own error text reaches the caller unchanged.
        QTest::newRow("with the download's error") << std::optional<QString>(QStringLiteral("HTTP 404")) << "HTTP 404";
        QTest::newRow("without an error text") << std::optional<QString>() << "wallpaper_download_failed";
        // An empty error text counts like none and gives the generic localized failure.
        QTest::newRow("with an empty error text")
            << std::optional<QString>(QStringLiteral("")) << "wallpaper_download_failed";
    }
    void failedDownload()
    {
        QFETCH(std::optional<QString>, error);
        QFETCH(QString, expected);
        Fixture f;
        f.manager->setWallpaper(photo(), DisplayTarget::all(), f.record());
        f.completeDownload(photo(), QStringLiteral("large2x"), false, error);
        f.scheduler.runPending();
        QCOMPARE(f.results.size(), 1);
        QCOMPARE(f.results[0].success, false);
        // The expected column holds a literal text for the HTTP row and a localization key
        // otherwise; the prefix tells them apart.
        QCOMPARE(f.results[0].message,
                 expected.startsWith(QStringLiteral("HTTP")) ? expected : f.t("wallpaper_download_failed"));
        QCOMPARE(f.settingNotice(), std::nullopt);
        QVERIFY(f.background.calls().isEmpty());
    }

    // The same download already runs: no second download; the request waits for it
    // and is carried out when it ends.
    void requestWhileTheItemDownloads()
    {
        Fixture f;
        // The download is marked as running before the request, so the request joins it instead of
        // starting a second one.
        f.library.downloading.insert(QStringLiteral("photo_1_large2x"));
        f.manager->setWallpaper(photo(), DisplayTarget::all(), f.record());
        f.scheduler.runPending();
        QVERIFY(f.library.started.isEmpty());
        QVERIFY(f.results.isEmpty());
        QVERIFY(f.manager->hasPendingSetting(QStringLiteral("photo_1")));
        const QString path = f.file(QStringLiteral("p.jpg"));
        f.addRecord(photo(), QStringLiteral("large2x"), path);
        f.completeDownload(photo(), QStringLiteral("large2x"), true);
        f.scheduler.runPending();
        QCOMPARE(f.results.size(), 1);
        QVERIFY(f.results[0].success);
        // Set on the right screen too: the request was for every display.
        QCOMPARE(f.background.image(kRight), path);
    }

    // Two requests for one item at different keys: the first hears it was replaced;
    // the other key's notice leaves the second waiting; its own notice carries it out.
    void laterRequestForTheSameItemWins()
    {
        Fixture f;
        QList<Result> first, second;
        // This request on the full HD left screen wants "large2x".
        f.manager->setWallpaper(photo(), f.target(kLeft), into(first)); // "large2x" on a full HD screen
        // The left screen is larger now: the second request asks for "original".
        f.displays.setScreens({FakeDisplays::screen(kLeft, QStringLiteral("Left"), {0, 0, 2560, 1440}),
                               FakeDisplays::screen(kRight, QStringLiteral("Right"), {2560, 0, 1280, 1024})});
        // The same item, now wanted at "original"; the first request is replaced but is only told
        // so on the next turn.
        f.manager->setWallpaper(photo(), f.target(kLeft), into(second));
        QVERIFY(first.isEmpty());
        f.scheduler.runPending();
        QCOMPARE(first.size(), 1);
        QCOMPARE(first[0].success, false);
        QCOMPARE(first[0].message, f.t("cancelled"));
        const auto pending = f.manager->pendingSetting(QStringLiteral("photo_1"));
        QVERIFY(pending.has_value());
        // The pending setting for the item now carries the newer key.
        QCOMPARE(pending->resolution, QStringLiteral("original"));

        f.addRecord(photo(), QStringLiteral("large2x"), f.file(QStringLiteral("small.jpg")));
        // The "large2x" download ends, but the waiting request wants "original": nothing is set
        // and its notice stays.
        f.completeDownload(photo(), QStringLiteral("large2x"), true);
        f.scheduler.runPending();
        QVERIFY(second.isEmpty());
        QVERIFY(f.background.calls().isEmpty());
        QCOMPARE(f.settingNotice(), f.t("downloading_will_set_as_wallpaper"));

        const QString big = f.file(QStringLiteral("big.jpg"));
        f.addRecord(photo(), QStringLiteral("original"), big);
        f.completeDownload(photo(), QStringLiteral("original"), true);
        f.scheduler.runPending();
        QCOMPARE(second.size(), 1);
        QVERIFY(second[0].success);
        QCOMPARE(f.background.image(kLeft), big);
        // The first request is not answered a second time.
        QCOMPARE(first.size(), 1);
    }

    // A slow download followed by a quick request for the same screen: the quick one
    // shows, and the download's end no longer changes the desktop.
    void newerRequestWinsOverAnOlderDownload()
    {
        Fixture f;
        QList<Result> older;
        f.manager->setWallpaper(photo(1), f.target(kLeft), into(older));
        const QString quick = f.file(QStringLiteral("photo_2.jpg"));
        f.addRecord(photo(2), QStringLiteral("large2x"), quick);
        // The second item is already downloaded and targets every display, the left one included,
        // so it takes over the older request.
        f.manager->setWallpaper(photo(2), DisplayTarget::all(), f.record());
        f.scheduler.runPending();
        QCOMPARE(older.size(), 1);
        QCOMPARE(older[0].success, false);
        // The older request is answered as a failure and no longer counts as pending.
        QVERIFY(!f.manager->hasPendingSetting(QStringLiteral("photo_1")));

        f.addRecord(photo(1), QStringLiteral("large2x"), f.file(QStringLiteral("photo_1.jpg")));
        f.completeDownload(photo(1), QStringLiteral("large2x"), true);
        f.scheduler.runPending();
        // The download that ends later leaves the left screen showing the quick picture.
        QCOMPARE(f.background.image(kLeft), quick);
        QCOMPARE(older.size(), 1);
        QCOMPARE(f.results.size(), 1);
        QVERIFY(f.results[0].success);
    }

    // Requests for different screens do not replace each other.
    void requestsForOtherScreensBothRun()
    {
        Fixture f;
        f.manager->setWallpaper(photo(1), f.target(kLeft), f.record());
        f.addRecord(photo(2), QStringLiteral("large2x"), f.file(QStringLiteral("two.jpg")));
        f.manager->setWallpaper(photo(2), f.target(kRight), f.record());
        f.scheduler.runPending();
        // Only the downloaded second item answers at first; the first still waits for its
        // download.
        QCOMPARE(f.results.size(), 1);
        QVERIFY(f.results[0].success);
        f.addRecord(photo(1), QStringLiteral("large2x"), f.file(QStringLiteral("one.jpg")));
        f.completeDownload(photo(1), QStringLiteral("large2x"), true);
        f.scheduler.runPending();
        QCOMPARE(f.results.size(), 2);
        QVERIFY(f.results[1].success);
        QCOMPARE(f.background.image(kLeft), f.dir.filePath(QStringLiteral("one.jpg")));
        QCOMPARE(f.background.image(kRight), f.dir.filePath(QStringLiteral("two.jpg")));
    }

    // A request waits for its download with the setting notice up; a newer one
    // comes. The notice (which dims and blocks the window) ends with the last
    // request that showed it.
    void settingNoticeEndsWithTheLastRequestThatShowedIt_data()
    {
        QTest::addColumn<QString>("newer");
        QTest::addColumn<QString>("noticeAfter");
        QTest::newRow("local picture replaces it") << "local picture"
                                                   << "<none>";
        QTest::newRow("local video replaces it") << "local video"
                                                 << "<none>";
        QTest::newRow("picture file on every screen replaces it") << "picture file, all"
                                                                  << "<none>";
        QTest::newRow("downloaded item replaces it and ends with it") << "downloaded item"
                                                                      << "<none>";
        // A request for the right screen alone does not touch the older request on the left, so
        // that request still waits and its notice stays.
        QTest::newRow("picture file for the other screen leaves it waiting") << "picture file, other screen"
                                                                             << "downloading_will_set_as_wallpaper";
    }
    void settingNoticeEndsWithTheLastRequestThatShowedIt()
    {
        QFETCH(QString, newer);
        QFETCH(QString, noticeAfter);
        Fixture f;
        QList<Result> older;
        f.manager->setWallpaper(photo(1), f.target(kLeft), into(older));
        f.scheduler.runPending();
        // The older request waits for its download with its notice up.
        QCOMPARE(f.settingNotice(), f.t("downloading_will_set_as_wallpaper"));

        if (newer == QStringLiteral("local picture")) {
            f.manager->setWallpaper(LocalFile{f.file(QStringLiteral("mine.png"))}, DisplayTarget::all(), f.record());
        } else if (newer == QStringLiteral("local video")) {
            f.manager->setWallpaper(LocalFile{f.file(QStringLiteral("mine.mp4"))}, DisplayTarget::all(), f.record());
        } else if (newer == QStringLiteral("picture file, all")) {
            f.manager->setWallpaper(LocalFile{f.file(QStringLiteral("mine.png"))}, DisplayTarget::all(), f.record());
        } else if (newer == QStringLiteral("downloaded item")) {
            f.addRecord(photo(2), QStringLiteral("large2x"), f.file(QStringLiteral("two.jpg")));
            f.manager->setWallpaper(photo(2), DisplayTarget::all(), f.record());
        } else {
            f.manager->setWallpaper(LocalFile{f.file(QStringLiteral("mine.png"))}, f.target(kRight), f.record());
        }
        f.scheduler.runPending();
        const bool replaced = noticeAfter != QStringLiteral("downloading_will_set_as_wallpaper");
        // A replaced older request is answered once; the one left waiting is not answered yet.
        QCOMPARE(older.size(), replaced ? 1 : 0);
        const std::optional<QString> notice = f.settingNotice();
        QCOMPARE(notice.value_or(QStringLiteral("<none>")),
                 noticeAfter == QStringLiteral("<none>") ? noticeAfter : f.t(noticeAfter.toLatin1().constData()));
    }

    // A still image asked for while a video still loads: the video never appears over it.
    void imageWinsOverALoadingVideo()
    {
        Fixture f;
        QList<Result> videoResults;
        f.manager->setWallpaper(LocalFile{f.file(QStringLiteral("clip.mp4"))}, DisplayTarget::all(),
                                into(videoResults));
        // The players for the video exist but are not ready yet.
        f.scheduler.runPending();
        f.manager->setWallpaper(LocalFile{f.file(QStringLiteral("still.png"))}, DisplayTarget::all(), f.record());
        f.scheduler.runPending();
        // The old players become ready only after the still picture was set, and 20 s pass. The
        // video still must not show, and it answers as a failure.
        for (const auto& player : f.video.backend.players)
            player->setStatus(Status::ready);
        f.scheduler.advance(20s);
        QCOMPARE(videoResults.size(), 1);
        QCOMPARE(videoResults[0].success, false);
        QVERIFY(f.video.manager->wallpaperWindows().isEmpty());
        QCOMPARE(f.results.size(), 1);
        QVERIFY(f.results[0].success);
    }

    // The finished download names its file: it is set at once, with no look-up; a file
    // gone by then fails the request at once.
    void finishedDownloadNamesItsFile_data()
    {
        QTest::addColumn<bool>("fileThere");
        QTest::newRow("the file is there") << true;
        QTest::newRow("the file is gone") << false;
    }
    void finishedDownloadNamesItsFile()
    {
        QFETCH(bool, fileThere);
        Fixture f;
        f.manager->setWallpaper(photo(), DisplayTarget::all(), f.record());
        const QString path = f.dir.filePath(QStringLiteral("done.jpg"));
        // The record points at done.jpg; the picture is written there only in the "file is there"
        // row.
        f.addRecord(photo(), QStringLiteral("large2x"), path);
        if (fileThere)
            f.picture(QStringLiteral("done.jpg"));
        f.completeDownload(photo(), QStringLiteral("large2x"), true);
        f.scheduler.runPending();
        QCOMPARE(f.results.size(), 1);
        QCOMPARE(f.results[0].success, fileThere);
        if (fileThere)
            QCOMPARE(f.background.image(kLeft), path);
        else
            QCOMPARE(f.results[0].message, f.t("downloaded_wallpaper_file_not_found"));
    }

    void localFiles_data()
    {
        // A trailing '/' asks for a folder and a trailing '|' for a FIFO under the name without
        // that sign; an empty name leaves the path missing.jpg uncreated.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected"); // an error key, or "image" / "video"
        QTest::newRow("missing") << "" << QByteArray() << "file_not_exist";
        QTest::newRow("a folder") << "folder.png/" << QByteArray() << "not_a_regular_file";
        QTest::newRow("a FIFO") << "fifo.png|" << QByteArray() << "not_a_regular_file";
        QTest::newRow("empty") << "a.png" << QByteArray() << "file_corrupted_empty";
        QTest::newRow("unknown kind") << "notes.txt" << QByteArray("text") << "unsupported_file_format";
        QTest::newRow("no extension") << "README" << QByteArray("text") << "unsupported_file_format";
        // The extension's case does not matter: ".PNG" is a picture and ".MOV" a video, even
        // though the bytes are neither.
        QTest::newRow("image, upper-case extension") << "photo.PNG" << QByteArray("png") << "image";
        QTest::newRow("video, upper-case extension") << "clip.MOV" << QByteArray("mov") << "video";
        // These names are made from raw bytes with FileNames::decodeName, to check that the
        // desktop is given the path of this very file.
        QTest::newRow("image, name not UTF-8") << FileNames::decodeName("\xff\xfe.png") << QByteArray("png") << "image";
        QTest::newRow("video, Latin-1 name") << FileNames::decodeName("caf\xe9.mov") << QByteArray("mov") << "video";
    }
    void localFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        Fixture f;
        QString path = f.dir.filePath(QStringLiteral("missing.jpg"));
        if (name.endsWith(u'/')) {
            path = f.dir.filePath(name.chopped(1));
            QDir().mkpath(path);
        } else if (name.endsWith(u'|')) {
            path = f.dir.filePath(name.chopped(1));
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else if (!name.isEmpty()) {
            path = f.file(name, content);
        }
        // Removes the file by its raw path at the end of every row, including the rows with
        // unusual names.
        const auto removeRaw = qScopeGuard([&] { test::MediaFixtures::remove(path); });
        f.manager->setWallpaper(LocalFile{path}, DisplayTarget::all(), f.record());
        if (expected == QLatin1String("image") || expected == QLatin1String("video")) {
            f.scheduler.runPending();
            if (expected == QLatin1String("video")) {
                // A video gets one player per screen, and the first opens this path.
                QCOMPARE(f.video.backend.players.size(), 2);
                QCOMPARE(f.video.backend.players[0]->filePath, path);
                return;
            }
            QCOMPARE(f.background.image(kLeft), path);
            QCOMPARE(f.background.image(kRight), path);
            // The desktop is given the path of this very file, by its bytes.
            QCOMPARE(RegularFileRead::of(f.background.image(kLeft), 100).bytes, content);
            QCOMPARE(f.results.size(), 1);
            QCOMPARE(f.results[0].message, std::nullopt);
            QCOMPARE(f.settingNotice(), std::nullopt); // this road shows no notice
            return;
        }
        // Every error is answered on the next turn, never inside the call, with exactly one
        // failure.
        QVERIFY(f.results.isEmpty()); // the next turn, not during the call
        f.scheduler.runPending();
        QCOMPARE(f.results.size(), 1);
        QCOMPARE(f.results[0].success, false);
        QCOMPARE(f.results[0].message, f.t(expected.toLatin1().constData()));
    }

    // An item set from a card, a preview sheet or the display choice: its downloaded
    // file when the library has it (its notice gone before what the caller shows of
    // the outcome), else the one in the default folder, else the download.
    void itemPrefersItsDownloadedFile_data()
    {
        QTest::addColumn<QString>("record"); // "file", "file gone" or "none"
        // The path under the temporary folder that the right screen should show; empty means no
        // wallpaper is set yet.
        QTest::addColumn<QString>("shown");  // the file on the right screen, "" for none
        // The expected notice history: localization keys, or literal entries in angle brackets.
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<QStringList>("started");
        const QStringList none;
        QTest::newRow("downloaded: its file, under the please-wait notice")
            << "file"
            << "photo_1_large2x.jpg"
            << QStringList{QStringLiteral("setting_wallpaper_please_wait"), QStringLiteral("<none>"),
                           QStringLiteral("<answered>")}
            << none;
        QTest::newRow("record without its file: the default folder's")
            << "file gone"
            << "Wallpapers/photo_1.jpg"
            << QStringList{QStringLiteral("setting_wallpaper_please_wait"), QStringLiteral("<none>"),
                           QStringLiteral("<answered>")}
            << none;
        QTest::newRow("not downloaded: downloads first")
            << "none"
            << "" << QStringList{QStringLiteral("downloading_will_set_as_wallpaper")}
            << QStringList{QStringLiteral("photo_1_large2x")};
    }
    void itemPrefersItsDownloadedFile()
    {
        QFETCH(QString, record);
        QFETCH(QString, shown);
        QFETCH(QStringList, notices);
        QFETCH(QStringList, started);
        Fixture f;
        QDir().mkpath(f.dir.filePath(QStringLiteral("Wallpapers")));
        // The default folder's file exists in every row, so it is used only when no usable record
        // comes first.
        f.file(QStringLiteral("Wallpapers/photo_1.jpg"));
        if (record == QStringLiteral("file"))
            f.addRecord(photo(), QStringLiteral("large2x"), f.file(QStringLiteral("photo_1_large2x.jpg")));
        else if (record == QStringLiteral("file gone"))
            f.addRecord(photo(), QStringLiteral("large2x"), f.dir.filePath(QStringLiteral("deleted.jpg")));
        QList<WallpaperManager::Result> answers;
        // The caller shows "<answered>" as the setting notice from inside its answer; the history
        // then shows whether please-wait was removed before the answer ran.
        f.manager->setWallpaper(photo(), f.target(kRight), [&](const WallpaperManager::Result& result) {
            answers.append(result);
            // What the caller shows comes after the please-wait notice went.
            f.notices.showSettingWallpaper(QStringLiteral("<answered>"));
        });
        f.scheduler.runPending();

        QCOMPARE(f.library.started, started);
        QStringList expectedNotices;
        // Entries starting with '<' stay as they are; the others are localized before comparison.
        for (const QString& key : notices)
            expectedNotices << (key.startsWith(u'<') ? key : f.t(qPrintable(key)));
        QCOMPARE(f.noticeHistory, expectedNotices);
        if (shown.isEmpty()) {
            // With a download needed, nothing is answered and the desktop is not asked yet.
            QVERIFY(answers.isEmpty());
            QVERIFY(f.background.calls().isEmpty());
            return;
        }
        QCOMPARE(f.background.calls(), QList<quint32>{kRight});
        QCOMPARE(f.background.image(kRight), f.dir.filePath(shown));
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers[0].outcome, WallpaperManager::Result::Outcome::set);
    }

    // A downloaded video set from the preview sheet, replaced while it still loads by
    // an item that is downloaded first: the waiting request's notice, with its Cancel,
    // stays up; the older request's end does not take it away.
    void replacedDownloadedItemLeavesTheWaitingNoticeUp()
    {
        Fixture f;
        const WallpaperItem clip = video(9, {{1920, 1080}});
        // The video is already downloaded at "original", so the request goes on to load it under
        // the please-wait notice.
        f.addRecord(clip, QStringLiteral("original"), f.file(QStringLiteral("video_9_original.mp4")));
        QList<WallpaperManager::Result> older;
        f.manager->setWallpaper(clip, DisplayTarget::all(),
                                [&](const WallpaperManager::Result& result) { older.append(result); });
        f.scheduler.runPending();
        QCOMPARE(f.settingNotice(), f.t("setting_wallpaper_please_wait"));

        // photo(2) is not downloaded, so the newer request waits for its download and shows its
        // own notice.
        f.manager->setWallpaper(photo(2), DisplayTarget::all(), f.record());
        f.scheduler.runPending();
        QCOMPARE(older.size(), 1);
        QCOMPARE(older[0].outcome, WallpaperManager::Result::Outcome::cancelled);
        QCOMPARE(f.settingNotice(), f.t("downloading_will_set_as_wallpaper"));
        const auto notice = f.notices.notification(QStringLiteral("setting_wallpaper"));
        // The waiting request's notice stays up, offering Cancel.
        QVERIFY(notice && notice->cancellable);
    }

    // The setting notice's Cancel, while a request waits for its download: the request
    // ends as cancelled, its download ends, the window is free again, and the end of
    // the download no longer sets anything.
    void cancelEndsTheWaitingRequestAndItsDownload_data()
    {
        QTest::addColumn<bool>("downloadRunning"); // the item's download ran before the request came
        // The request started the download itself.
        QTest::newRow("the request started the download") << false;
        QTest::newRow("the request joined a running download") << true;
    }
    void cancelEndsTheWaitingRequestAndItsDownload()
    {
        QFETCH(bool, downloadRunning);
        using Outcome = WallpaperManager::Result::Outcome;
        Fixture f;
        if (downloadRunning)
            f.library.downloading.insert(QStringLiteral("photo_1_large2x"));
        QList<WallpaperManager::Result> answers;
        f.manager->setWallpaper(photo(1), f.target(kLeft),
                                [&](const WallpaperManager::Result& result) { answers.append(result); });
        f.scheduler.runPending();
        const auto notice = f.notices.notification(QStringLiteral("setting_wallpaper"));
        // The notice of a request waiting for its download offers Cancel in both rows.
        QVERIFY(notice && notice->cancellable);

        // Pressing Cancel on the notice; on the next turn the request answers cancelled, the
        // download is cancelled even when it was only joined, and the notice goes.
        f.notices.requestSettingWallpaperCancel();
        f.scheduler.runPending();
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers[0].outcome, Outcome::cancelled);
        QCOMPARE(f.library.cancelled, QStringList{QStringLiteral("photo_1_large2x")});
        QVERIFY(!f.manager->hasPendingSetting(QStringLiteral("photo_1")));
        QCOMPARE(f.settingNotice(), std::nullopt);

        // A download that ended all the same sets nothing.
        f.addRecord(photo(1), QStringLiteral("large2x"), f.file(QStringLiteral("photo_1_large2x.jpg")));
        // The download ends successfully anyway; five seconds later nothing is set and no second
        // answer came.
        f.completeDownload(photo(1), QStringLiteral("large2x"), true);
        f.scheduler.advance(5s);
        QVERIFY(f.background.calls().isEmpty());
        QCOMPARE(answers.size(), 1);
    }

    // Callers that act on the outcome get it typed: a replaced request is cancelled, not
    // failed, whatever the interface language.
    void typedOutcomesTellCancelledFromFailed()
    {
        using Outcome = WallpaperManager::Result::Outcome;
        Fixture f;
        // Each request's own answer (a failure found at once may come before the others).
        QMap<QString, WallpaperManager::Result> answers;
        // Each request gets its own answer slot keyed by a name, since a failure found at once may
        // answer before the others.
        auto keep = [&answers](const QString& request) {
            return [&answers, request](const WallpaperManager::Result& result) { answers.insert(request, result); };
        };
        f.manager->setWallpaper(photo(1), f.target(kLeft), keep(QStringLiteral("download")));
        // A local picture for the left screen replaces the waiting download request made there
        // just before.
        f.manager->setWallpaper(LocalFile{f.file(QStringLiteral("left.jpg"))}, f.target(kLeft),
                                keep(QStringLiteral("picture"))); // takes over the left screen
        // The right screen is untouched by the other two requests, so this request only fails
        // because its file is missing.
        f.manager->setWallpaper(LocalFile{f.dir.filePath(QStringLiteral("gone.png"))}, f.target(kRight),
                                keep(QStringLiteral("gone")));
        QVERIFY(answers.isEmpty());
        f.scheduler.runPending();
        QCOMPARE(answers.size(), 3);
        QCOMPARE(answers[QStringLiteral("download")].outcome, Outcome::cancelled);
        QVERIFY(!answers[QStringLiteral("download")].succeeded());
        QCOMPARE(answers[QStringLiteral("picture")].outcome, Outcome::set);
        QCOMPARE(answers[QStringLiteral("gone")].outcome, Outcome::failed);
        QCOMPARE(answers[QStringLiteral("gone")].message, f.t("file_not_exist"));

        // The flag-and-message form is the same answer.
        QList<Result> flags;
        WallpaperManager::Completion record = [&](bool ok, std::optional<QString> m) { flags.append({ok, m}); };
        // reportingTo turns a Result back into the flag and the message; a cancelled request
        // becomes false with the localized "cancelled" text.
        WallpaperManager::reportingTo(record)(answers[QStringLiteral("download")]);
        WallpaperManager::reportingTo(record)(answers[QStringLiteral("picture")]);
        QCOMPARE(flags[0].success, false);
        QCOMPARE(flags[0].message, f.t("cancelled"));
        QCOMPARE(flags[1].success, true);
    }

    // The still-image road on the real scheduler: the desktop is set from worker
    // threads, a newer request for the same screen wins, and every answer comes back
    // once on the main thread, also after the manager is gone (the test also runs
    // under ThreadSanitizer with `make test SANITIZE=thread`).
    void imageRequestsOnRealWorkerThreads()
    {
        using Outcome = WallpaperManager::Result::Outcome;
        QtScheduler threads;
        // The fixture's services run on the real scheduler, so its startup work runs on the event
        // loop rather than through runPending.
        Fixture f(&threads);
        // Waits until the display manager reports both screens; requests made earlier would find
        // no screens.
        QVERIFY(QTest::qWaitFor([&] { return f.displayManager.availableDisplays().size() == 2; }));
        QThread* const mainThread = QThread::currentThread();
        QList<Outcome> outcomes;
        bool rightThread = true;
        // Checks on each answer that it runs on the main thread, and keeps only the outcome.
        auto keep = [&](const WallpaperManager::Result& result) {
            rightThread = rightThread && QThread::currentThread() == mainThread;
            outcomes.append(result.outcome);
        };
        const QString left = f.file(QStringLiteral("left.jpg"));
        const QString right = f.file(QStringLiteral("right.jpg"));
        // Ten rounds of two requests each, plus the last one below, make 21 answers. Earlier left
        // requests are replaced by later ones, yet none may be a failure, and the last answer must
        // be a success.
        for (int i = 0; i < 10; ++i) {
            f.manager->setWallpaper(LocalFile{f.file(QStringLiteral("old-%1.jpg").arg(i))}, f.target(kLeft), keep);
            f.manager->setWallpaper(LocalFile{right}, f.target(kRight), keep);
        }
        f.manager->setWallpaper(LocalFile{left}, f.target(kLeft), keep);
        QVERIFY(QTest::qWaitFor([&] { return outcomes.size() == 21; }));
        QVERIFY(rightThread);
        QCOMPARE(outcomes.constLast(), Outcome::set);
        QVERIFY(!outcomes.contains(Outcome::failed));
        QCOMPARE(f.background.image(kLeft), left);
        QCOMPARE(f.background.image(kRight), right);

        // Requests still open when the manager goes are answered all the same.
        f.manager->setWallpaper(LocalFile{left}, DisplayTarget::all(), keep);
        f.manager->setWallpaper(photo(7), f.target(kRight), keep);
        f.manager.reset();
        QVERIFY(QTest::qWaitFor([&] { return outcomes.size() == 23; }));
        // The workers end what they were handed and what they hand back runs: nothing is
        // left that could answer again.
        threads.finishBackgroundWork();
        QCoreApplication::processEvents();
        QCOMPARE(outcomes.size(), 23);
        QVERIFY(rightThread);
    }

    // A request made right after start, before the library has read its records:
    // it waits for them, so a file already downloaded is set and not fetched again;
    // a newer request made meanwhile still wins.
    void requestBeforeTheLibraryLoadedWaitsForIt()
    {
        Fixture f;
        const QString dataFolder = f.dir.filePath(QStringLiteral("data"));
        // The layout a LibraryStore reads: downloaded_items.json in the data folder, and the file
        // under WallpaperDownloads.
        const QString path = dataFolder + QStringLiteral("/WallpaperDownloads/photo_1_large2x.jpg");
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        f.file(QStringLiteral("data/WallpaperDownloads/photo_1_large2x.jpg"));
        DownloadedItem record;
        // A fixed record id; only the record's item, key and path matter here.
        record.id = QStringLiteral("0D5B7C1E-0000-4000-8000-000000000001");
        record.wallpaper = photo(1);
        record.fileName = QStringLiteral("photo_1_large2x.jpg");
        record.filePath = path;
        record.resolution = QStringLiteral("large2x");
        record.downloadDate = f.scheduler.now();
        // One record for photo_1 at "large2x", written as the JSON array the store will read.
        f.file(QStringLiteral("data/downloaded_items.json"), QJsonDocument(QJsonArray{record.toJson()}).toJson());

        FakeMediaProbe probe;
        // A real store, queue and port over that folder. The manager built on them shares the
        // fixture's displays, desktop and notices.
        LibraryStore data(dataFolder, f.scheduler, f.notices, probe);
        DownloadQueue downloads(
            data, f.scheduler, [&f] { return f.displayManager.mainScreen(); }, probe);
        QSignalSpy downloadsBegun(&downloads, &DownloadQueue::downloadStarted);
        LibraryStoreWallpaperLibrary port(data, downloads);
        WallpaperManager manager(f.displayManager, *f.video.manager, f.background, f.probe, port, f.notices,
                                 f.scheduler, f.dir.filePath(QStringLiteral("Wallpapers")));
        // Not loaded yet right after construction, so the request below arrives before the records
        // are read.
        QVERIFY(!data.isLoaded());
        manager.setWallpaper(photo(1), f.target(kLeft), f.record());
        // The request does not start a download while the records are unknown.
        QVERIFY(!downloads.isDownloading(QStringLiteral("photo_1_large2x")));
        QVERIFY(f.results.isEmpty());
        QVERIFY(test::pumpUntil(f.scheduler, [&] { return !f.results.isEmpty(); }));
        QVERIFY(data.isLoaded());
        // The file from the record is set and the queue never signals a started download.
        QCOMPARE(downloadsBegun.count(), 0);
        QCOMPARE(f.background.image(kLeft), path);
        QCOMPARE(f.results.size(), 1);
        QVERIFY(f.results[0].success);

        // Two requests before the records are read: the newer one decides.
        LibraryStore again(dataFolder, f.scheduler, f.notices, probe);
        DownloadQueue againDownloads(
            again, f.scheduler, [&f] { return f.displayManager.mainScreen(); }, probe);
        QSignalSpy againBegun(&againDownloads, &DownloadQueue::downloadStarted);
        LibraryStoreWallpaperLibrary againPort(again, againDownloads);
        WallpaperManager second(f.displayManager, *f.video.manager, f.background, f.probe, againPort, f.notices,
                                f.scheduler, f.dir.filePath(QStringLiteral("Wallpapers")));
        second.setWallpaper(photo(1), f.target(kRight), f.record());
        second.setWallpaper(LocalFile{f.file(QStringLiteral("mine.png"))}, DisplayTarget::all(), f.record());
        // The first of these two requests is replaced by the second; results[0] is still the
        // answer from the first part.
        QVERIFY(test::pumpUntil(f.scheduler, [&] { return f.results.size() == 3; }));
        QCOMPARE(f.results[1].success, false);
        QVERIFY(f.results[2].success);
        QCOMPARE(f.background.image(kRight), f.dir.filePath(QStringLiteral("mine.png")));
        // The replaced request's download never begins, and no notice is left behind.
        QCOMPARE(againBegun.count(), 0);
        QCOMPARE(f.settingNotice(), std::nullopt);
    }

    // The removal of an earlier success notice no longer takes a newer request's notice away.
    void newNoticeOutlivesTheEarlierSuccess()
    {
        Fixture f;
        f.addRecord(photo(1), QStringLiteral("large2x"), f.file(QStringLiteral("one.jpg")));
        f.manager->setWallpaper(photo(1), DisplayTarget::all(), f.record());
        // The first item is set after two seconds; the second, not downloaded, waits with the
        // downloading notice.
        f.scheduler.advance(2s);
        f.manager->setWallpaper(photo(2), DisplayTarget::all(), f.record());
        // Four more seconds pass the point where the earlier success notice's removal would run;
        // the newer notice must still be up.
        f.scheduler.advance(4s);
        QCOMPARE(f.settingNotice(), f.t("downloading_will_set_as_wallpaper"));
    }

    // A manager that goes away still answers every caller once.
    void destructionAnswersWaitingRequests()
    {
        Fixture f;
        f.manager->setWallpaper(photo(), DisplayTarget::all(), f.record());
        // The manager goes while the request waits for its download; the answer comes on the next
        // turn as a failure.
        f.manager.reset();
        f.scheduler.runPending();
        QCOMPARE(f.results.size(), 1);
        QCOMPARE(f.results[0].success, false);
        // The download ends after the manager is gone. Its follower's context is dead, so nothing
        // answers a second time.
        f.completeDownload(photo(), QStringLiteral("large2x"), true);
        f.scheduler.advance(5s);
        QCOMPARE(f.results.size(), 1);
    }
};

MURALIS_TEST_MAIN(TestWallpaperManager)

} // namespace tst_wallpapermanager

#include "tst_wallpapermanager.moc"
