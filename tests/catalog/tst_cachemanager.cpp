/*
 * Tests CacheManager, one object that serves both the thumbnail and the preview-video caches over
 * WallpaperCache and puts up its own notices. It covers the folder layout and key names, the
 * refusal of unsafe ids and resolutions, and the age sweep. It also covers thumbnails fetched,
 * kept in memory and read back from disk, preload pacing, and preview downloads with progress,
 * notices, sharing and cancelling. Most tests run on FakeScheduler, so worker work and timers move
 * only when a test calls runPending or advance, or pumps with pumpUntil, which also spins the
 * event loop for the local HTTP server. The last test uses the real scheduler.
 */
#include "support/TestMain.h"

#include "catalog/CacheManager.h"
#include "core/DownloadStats.h"
#include "core/GlobalNotificationManager.h"
#include "platform/QtScheduler.h"
#include "platform/fake/FakeScheduler.h"
#include "support/CatalogueFixtures.h"
#include "support/OpenFiles.h"
#include "support/PumpUntil.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <array>

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

namespace {

// An item with only an id and a thumbnail address: the id names the cache files, and the address
// is what loadThumbnail and preloadThumbnails fetch. Preview downloads take their address as a
// separate argument.
WallpaperItem itemWithThumbnail(const QString& id, const QString& thumbnailUrl)
{
    WallpaperItem item;
    item.id = id;
    item.thumbnailUrl = thumbnailUrl;
    return item;
}

// Creates or truncates the file and writes one byte. A failed open marks the test failed, but
// QVERIFY returns only from this helper, so the caller goes on.
void touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// The date the sweep counts a file's age from.
QDateTime createdAt(const QString& path)
{
    // Uses the birth time where the file system records one, else the last modification time.
    const QFileInfo info(path);
    return info.birthTime().isValid() ? info.birthTime() : info.lastModified();
}

// A cache over a temporary data folder, with its own notices.
struct Fixture {
    // Members are built in declaration order: the frequency, the virtual clock at its start, the
    // notices on that clock, then the cache. The cache's lambda captures this and reads
    // cleanupFrequency at each sweep rather than once, and notices must exist before the cache
    // that uses them.
    explicit Fixture(const QString& dataFolder, QDateTime start = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC),
                     CacheCleanupFrequency frequency = CacheCleanupFrequency::weekly)
        : cleanupFrequency(frequency)
        , scheduler(start)
        , notices(scheduler)
        , cache(dataFolder, scheduler, notices, [this] { return cleanupFrequency; })
    {
        scheduler.runPending(); // the start-up sweep
    }
    CacheCleanupFrequency cleanupFrequency = CacheCleanupFrequency::weekly; // read at each sweep
    // The virtual clock: work and timers run only when a test calls runPending or advance, or
    // pumps with pumpUntil.
    FakeScheduler scheduler;
    // The cache's notices, where a preview download shows a notice keyed "download_" plus its
    // download id.
    GlobalNotificationManager notices;
    CacheManager cache;
};

} // namespace

class TestCacheManager : public QObject {
    Q_OBJECT
private slots:
    void keysFilesAndFolders();
    void unsafeNamesStayOffTheDisk_data();
    void unsafeNamesStayOffTheDisk();
    void sweepRemovesOnlyFilesOlderThanSevenDays();
    void sweepRunsAtCreation();
    void sweepFollowsTheCleanupFrequency();
    void thumbnailComesFromMemoryThenFromDiskAfterRestart();
    void failedThumbnailFetchCachesNothing_data();
    void failedThumbnailFetchCachesNothing();
    void largeThumbnailIsScaledWhileDecoding();
    void requestsDuringAFetchShareIt_data();
    void requestsDuringAFetchShareIt();
    void preloadStartsAtMostCountRequestsPerWindow();
    void preloadSkipsItemsOnDiskAndBadAddresses();
    void progressReportsOfAPreview_data();
    void progressReportsOfAPreview();
    void previewDownloadShowsProgressAndCachesThePlayer();
    void failedPreviewDownloadStoresNothing_data();
    void failedPreviewDownloadStoresNothing();
    void requestsForTheSameFileShareOneDownload();
    void cancellingEndsTheDownloadOnceNoOneWaits();
    void missingPreviewCreatesNoPlayer();
    void cachedPreviewPlays();
    void thumbnailsOnRealWorkerThreads();
};

// The constructor alone makes the folders. Key names and file names are checked apart, because
// they differ.
void TestCacheManager::keysFilesAndFolders()
{
    QTemporaryDir data;
    Fixture f(data.path());
    const QString root = QDir(data.path()).filePath(QStringLiteral("WallpaperCache"));
    QCOMPARE(f.cache.cacheDirectory(), root);
    QCOMPARE(f.cache.thumbnailCacheDirectory(), root + QStringLiteral("/Thumbnails"));
    QCOMPARE(f.cache.videoCacheDirectory(), root + QStringLiteral("/Videos"));
    QCOMPARE(f.cache.dataCacheDirectory(), root + QStringLiteral("/Data"));
    for (const QString& folder : QStringList{root, root + QStringLiteral("/Thumbnails"),
                                             root + QStringLiteral("/Videos"), root + QStringLiteral("/Data")})
        QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));

    // Keys put a kind prefix before the id, and videoKey also appends the resolution: video_42 at
    // small gives video_video_42_small. File names drop that prefix and become
    // Thumbnails/photo_7.jpg and Videos/video_42_small.mp4.
    QCOMPARE(CacheManager::thumbnailKey(QStringLiteral("photo_7")), QStringLiteral("thumb_photo_7"));
    QCOMPARE(CacheManager::videoKey(QStringLiteral("video_42"), QStringLiteral("small")),
             QStringLiteral("video_video_42_small"));
    QCOMPARE(f.cache.thumbnailFile(QStringLiteral("photo_7")), root + QStringLiteral("/Thumbnails/photo_7.jpg"));
    QCOMPARE(f.cache.videoFile(QStringLiteral("video_42"), QStringLiteral("small")),
             root + QStringLiteral("/Videos/video_42_small.mp4"));
}

// Each row holds something the file-name builders must refuse: an id that climbs folders, one with
// a separator, one whose prefix is neither photo_ nor video_, an empty id, or a resolution that
// climbs or is not accepted. video_1 with small or medium is accepted elsewhere in this file.
void TestCacheManager::unsafeNamesStayOffTheDisk_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("resolution");
    QTest::newRow("climbing id") << "../../photo_1"
                                 << "small";
    QTest::newRow("separator in id") << "video_1/x"
                                     << "small";
    QTest::newRow("unknown prefix") << "clip_1"
                                    << "small";
    QTest::newRow("empty id") << ""
                              << "small";
    QTest::newRow("climbing resolution") << "video_1"
                                         << "../x";
    QTest::newRow("unknown resolution") << "video_1"
                                        << "huge";
}

void TestCacheManager::unsafeNamesStayOffTheDisk()
{
    QFETCH(QString, id);
    QFETCH(QString, resolution);
    QTemporaryDir data;
    Fixture f(data.path());
    // Every row leaves videoFile empty. The thumbnail name depends only on the id, so it is
    // checked only on the rows with small as the resolution, which are the rows with a bad id.
    QCOMPARE(f.cache.videoFile(id, resolution), QString());
    if (resolution == u"small")
        QCOMPARE(f.cache.thumbnailFile(id), QString());

    // Kept in memory only: nothing is written anywhere.
    const WallpaperItem item = itemWithThumbnail(id, {});
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    // A refused name still puts the image in memory; only the disk write is skipped. In the two
    // resolution rows the id video_1 is valid, so a thumbnail file may be written there.
    f.cache.cacheThumbnail(image, item);
    f.scheduler.runPending();
    QCOMPARE(f.cache.memoryThumbnail(item).size(), QSize(8, 8));
    if (f.cache.thumbnailFile(id).isEmpty())
        QVERIFY(QDir(f.cache.thumbnailCacheDirectory()).isEmpty());

    bool called = false;
    CacheManager::PlayerPtr player;
    // The completion must come with a null player, whether the name stops the download or the
    // request fails.
    f.cache.loadVideoPreview(QUrl(QStringLiteral("http://127.0.0.1:1/v.mp4")), item, resolution, nullptr,
                             [&](CacheManager::PlayerPtr p) {
                                 called = true;
                                 player = p;
                             });
    QVERIFY(pumpUntil(f.scheduler, [&] { return called; }));
    QVERIFY(!player);
    // Any file left in the cache may only be a thumbnail (the video_1 rows), and Videos must hold
    // neither a partial nor a finished file.
    QDirIterator it(f.cache.cacheDirectory(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QVERIFY2(path.startsWith(f.cache.thumbnailCacheDirectory()), qPrintable(path));
    }
    QVERIFY(QDir(f.cache.videoCacheDirectory()).isEmpty());
}

// The same sweep check as for the folder service, but the younger files are made 20 ms later on
// the real clock. The check that older < newer fails the test when the file system's time stamps
// cannot tell them apart.
void TestCacheManager::sweepRemovesOnlyFilesOlderThanSevenDays()
{
    QTemporaryDir data;
    const QString thumbs = QDir(data.path()).filePath(QStringLiteral("Thumbnails"));
    const QString videos = QDir(data.path()).filePath(QStringLiteral("Videos"));
    QDir().mkpath(thumbs);
    QDir().mkpath(QDir(videos).filePath(QStringLiteral("old-folder/inner")));
    touch(QDir(videos).filePath(QStringLiteral("old-folder/inner/clip.mp4")));
    touch(QDir(thumbs).filePath(QStringLiteral("photo_1.jpg")));
    const QDateTime older = createdAt(QDir(thumbs).filePath(QStringLiteral("photo_1.jpg")));
    QThread::msleep(20); // so the next files are measurably younger
    touch(QDir(thumbs).filePath(QStringLiteral("photo_2.jpg")));
    touch(QDir(videos).filePath(QStringLiteral("video_3_small.mp4")));
    const QDateTime newer = std::min(createdAt(QDir(thumbs).filePath(QStringLiteral("photo_2.jpg"))),
                                     createdAt(QDir(videos).filePath(QStringLiteral("video_3_small.mp4"))));
    QVERIFY(older < newer);
    const QStringList folders{thumbs, videos, QDir(data.path()).filePath(QStringLiteral("Data-missing"))};

    // Seven days to the millisecond after the newer files: they stay, the older go.
    const QDateTime now = newer.addSecs(CacheManager::ExpiryAgeSeconds);
    QVERIFY(createdAt(QDir(videos).filePath(QStringLiteral("old-folder")))
            < now.addSecs(-CacheManager::ExpiryAgeSeconds));
    // photo_1.jpg and old-folder are past the age and count as two entries. The files at exactly
    // the age stay, and the missing third folder does not stop the count.
    QCOMPARE(CacheManager::cleanupExpiredFiles(folders, now), 2);
    QVERIFY(!QFileInfo::exists(QDir(thumbs).filePath(QStringLiteral("photo_1.jpg"))));
    QVERIFY(!QFileInfo::exists(QDir(videos).filePath(QStringLiteral("old-folder")))); // a folder goes whole
    QVERIFY(QFileInfo::exists(QDir(thumbs).filePath(QStringLiteral("photo_2.jpg"))));
    QVERIFY(QFileInfo::exists(QDir(videos).filePath(QStringLiteral("video_3_small.mp4"))));

    const QDateTime newest = std::max(createdAt(QDir(thumbs).filePath(QStringLiteral("photo_2.jpg"))),
                                      createdAt(QDir(videos).filePath(QStringLiteral("video_3_small.mp4"))));
    // One millisecond past the later file's expiry, both go: two more entries and two empty
    // folders.
    QCOMPARE(CacheManager::cleanupExpiredFiles(folders, newest.addSecs(CacheManager::ExpiryAgeSeconds).addMSecs(1)), 2);
    QVERIFY(QDir(thumbs).isEmpty());
    QVERIFY(QDir(videos).isEmpty());
}

// The virtual start at exactly the expiry age keeps the blob under Data. One second more removes
// it at start-up, while a file lying directly in WallpaperCache is outside the three swept
// folders.
void TestCacheManager::sweepRunsAtCreation()
{
    QTemporaryDir data;
    const QString root = QDir(data.path()).filePath(QStringLiteral("WallpaperCache"));
    QDir().mkpath(root + QStringLiteral("/Data"));
    touch(root + QStringLiteral("/Data/blob"));
    touch(root + QStringLiteral("/loose-file")); // not in one of the three folders: never swept
    const QDateTime created = createdAt(root + QStringLiteral("/Data/blob"));

    {
        // Scoped, so this fixture is gone before the next one opens the same folder.
        Fixture exact(data.path(), created.addSecs(CacheManager::ExpiryAgeSeconds));
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/Data/blob")));
    }
    Fixture later(data.path(), created.addSecs(CacheManager::ExpiryAgeSeconds + 1));
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/Data/blob")));
    QVERIFY(QFileInfo::exists(root + QStringLiteral("/loose-file")));
}

// The fixture's lambda reads the frequency anew at each sweep, so the daily timer and the explicit
// sweeps follow whatever the field holds when they run.
void TestCacheManager::sweepFollowsTheCleanupFrequency()
{
    QTemporaryDir data;
    const QString blob = QDir(data.path()).filePath(QStringLiteral("WallpaperCache/Data/blob"));
    QDir().mkpath(QFileInfo(blob).path());
    touch(blob);
    const QDateTime created = createdAt(blob);
    const qint64 day = CacheManager::DayInSeconds;

    // "Never": not even a file a year old goes, at start or a day later.
    {
        Fixture f(data.path(), created.addSecs(365 * day), CacheCleanupFrequency::never);
        f.scheduler.advance(std::chrono::milliseconds(day * 1000));
        QVERIFY(QFileInfo::exists(blob));
    }
    // Monthly: twenty days is not old enough.
    Fixture f(data.path(), created.addSecs(20 * day), CacheCleanupFrequency::monthly);
    QSignalSpy swept(&f.cache, &CacheManager::cleanupFinished);
    QVERIFY(QFileInfo::exists(blob));
    // A sweep runs every day while the program runs, with the frequency read then.
    f.cleanupFrequency = CacheCleanupFrequency::weekly;
    // The daily sweep is due exactly one day after start. Nothing runs 1 ms before it. At the day
    // the blob's 21 days exceed weekly's 7, so one file goes and cleanupFinished carries 1.
    f.scheduler.advance(std::chrono::milliseconds(day * 1000 - 1));
    QCOMPARE(swept.count(), 0);
    f.scheduler.advance(std::chrono::milliseconds(1));
    QCOMPARE(swept.count(), 1);
    QCOMPARE(swept.first().first().toInt(), 1);
    QVERIFY(!QFileInfo::exists(blob));

    // An explicit sweep (the program runs one when the setting changes) uses the frequency of the moment.
    touch(blob); // three weeks old by the virtual clock
    // The new blob has a real-time birth date while the virtual clock stands 21 days on: never
    // keeps it, daily removes it.
    f.cleanupFrequency = CacheCleanupFrequency::never;
    f.cache.sweepExpiredFiles();
    f.scheduler.runPending();
    QVERIFY(QFileInfo::exists(blob));
    f.cleanupFrequency = CacheCleanupFrequency::daily;
    f.cache.sweepExpiredFiles();
    f.scheduler.runPending();
    QVERIFY(!QFileInfo::exists(blob));

    // daily, weekly and monthly map to 1, 7 and 30 days in seconds; never maps to nullopt, and no
    // sweep above removed anything under it.
    QCOMPARE(CacheManager::cleanupAgeSeconds(CacheCleanupFrequency::daily), std::optional<qint64>(day));
    QCOMPARE(CacheManager::cleanupAgeSeconds(CacheCleanupFrequency::weekly), std::optional<qint64>(7 * day));
    QCOMPARE(CacheManager::cleanupAgeSeconds(CacheCleanupFrequency::monthly), std::optional<qint64>(30 * day));
    QCOMPARE(CacheManager::cleanupAgeSeconds(CacheCleanupFrequency::never), std::nullopt);
}

// Three layers in turn: a network fetch that answers later and writes the file, a memory hit that
// answers inside the call, and, after a restart on the same folder, a disk read that fills memory
// again. The server is asked once in all.
void TestCacheManager::thumbnailComesFromMemoryThenFromDiskAfterRestart()
{
    TestHttpServer server;
    server.route("GET", QStringLiteral("/thumbs/photo_5.jpeg"),
                 HttpResponse::bytes(CatalogueFixtures::jpeg(QSize(64, 48)), "image/jpeg"));
    const WallpaperItem item
        = itemWithThumbnail(QStringLiteral("photo_5"), server.url(QStringLiteral("/thumbs/photo_5.jpeg")).toString());
    QTemporaryDir data;
    {
        Fixture f(data.path());
        QVERIFY(f.cache.cachedThumbnail(item).isNull());
        QSignalSpy saved(&f.cache, &CacheManager::thumbnailSaved);
        QImage fetched;
        bool called = false;
        f.cache.loadThumbnail(item, nullptr, [&](QImage image) {
            called = true;
            fetched = image;
        });
        // The completion has not run yet: a fetch answers only after the event loop and the
        // virtual clock have run.
        QVERIFY(!called);
        // The wait covers both the answer and thumbnailSaved, the end of the disk write, because
        // the file-size check below needs the write done.
        QVERIFY(pumpUntil(f.scheduler, [&] { return called && saved.count() == 1; }));
        QCOMPARE(fetched.size(), QSize(64, 48));
        QCOMPARE(server.requestCount(), 1);
        QVERIFY(QFileInfo(f.cache.thumbnailFile(QStringLiteral("photo_5"))).size() > 0);

        // From memory: the completion runs before the call returns.
        bool fromMemory = false;
        f.cache.loadThumbnail(item, nullptr, [&](QImage image) { fromMemory = image.size() == QSize(64, 48); });
        QVERIFY(fromMemory);
    }
    // A new run: nothing in memory, the file answers, the network is not asked.
    Fixture restarted(data.path());
    // A new cache on the same folder starts with nothing in memory.
    QVERIFY(restarted.cache.memoryThumbnail(item).isNull());
    QImage fromDisk;
    restarted.cache.loadThumbnail(item, nullptr, [&](QImage image) { fromDisk = image; });
    QVERIFY(pumpUntil(restarted.scheduler, [&] { return !fromDisk.isNull(); }));
    QCOMPARE(fromDisk.size(), QSize(64, 48));
    // Reading the file puts the image back in memory.
    QCOMPARE(restarted.cache.memoryThumbnail(item).size(), QSize(64, 48));
    QCOMPARE(server.requestCount(), 1);

    // In the tray the pictures leave memory; the file stays and answers again.
    restarted.cache.releaseMemory();
    // Memory is emptied but the file stays, so the next load reads from disk and the request count
    // stays 1.
    QVERIFY(restarted.cache.memoryThumbnail(item).isNull());
    QVERIFY(QFileInfo(restarted.cache.thumbnailFile(QStringLiteral("photo_5"))).size() > 0);
    QImage again;
    restarted.cache.loadThumbnail(item, nullptr, [&](QImage image) { again = image; });
    QVERIFY(pumpUntil(restarted.scheduler, [&] { return !again.isNull(); }));
    QCOMPARE(server.requestCount(), 1);
}

void TestCacheManager::failedThumbnailFetchCachesNothing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // A 404 whose body is a valid JPEG still fails, so the status counts and not the body. The 500
    // carries text, and the 200 carries HTML, which cannot be decoded.
    QTest::newRow("not found, with an image body") << 404 << CatalogueFixtures::jpeg(QSize(10, 10));
    QTest::newRow("server error") << 500 << QByteArray("oops");
    QTest::newRow("not an image") << 200 << QByteArray("<html>hello</html>");
}

void TestCacheManager::failedThumbnailFetchCachesNothing()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    TestHttpServer server;
    server.route("GET", QStringLiteral("/t.jpeg"), HttpResponse::bytes(body, "image/jpeg", status));
    QTemporaryDir data;
    Fixture f(data.path());
    const WallpaperItem item
        = itemWithThumbnail(QStringLiteral("photo_9"), server.url(QStringLiteral("/t.jpeg")).toString());
    bool called = false;
    QImage result;
    f.cache.loadThumbnail(item, nullptr, [&](QImage image) {
        called = true;
        result = image;
    });
    // A failure still answers the caller, with a null image.
    QVERIFY(pumpUntil(f.scheduler, [&] { return called; }));
    QVERIFY(result.isNull());
    // Nothing is kept in memory or written to disk, so a later load asks the network again.
    QVERIFY(f.cache.memoryThumbnail(item).isNull());
    QVERIFY(!QFileInfo::exists(f.cache.thumbnailFile(QStringLiteral("photo_9"))));
}

void TestCacheManager::largeThumbnailIsScaledWhileDecoding()
{
    TestHttpServer server;
    server.route("GET", QStringLiteral("/big.png"),
                 HttpResponse::bytes(CatalogueFixtures::png(QSize(4096, 1024)), "image/png"));
    QTemporaryDir data;
    Fixture f(data.path());
    const WallpaperItem item
        = itemWithThumbnail(QStringLiteral("photo_11"), server.url(QStringLiteral("/big.png")).toString());
    QImage result;
    f.cache.loadThumbnail(item, nullptr, [&](QImage image) { result = image; });
    QVERIFY(pumpUntil(f.scheduler, [&] { return !result.isNull(); }));
    // The 4096 x 1024 source is scaled so its longer side becomes MaxDecodedThumbnailSide and its
    // height shrinks by the same factor: a quarter of that side for this 4:1 image.
    QCOMPARE(result.size(), QSize(CacheManager::MaxDecodedThumbnailSide, CacheManager::MaxDecodedThumbnailSide / 4));
}

void TestCacheManager::requestsDuringAFetchShareIt_data()
{
    QTest::addColumn<bool>("whileHeld");
    QTest::addColumn<bool>("failing");
    // All requests made in one turn; the requests made while the server holds the one reply; and
    // the same with a 500 reply.
    QTest::newRow("asked in the same turn") << false << false;
    QTest::newRow("asked while the answer is on its way") << true << false;
    QTest::newRow("a failed fetch answers every request") << true << true;
}

// A card asks for its thumbnail when shown and the page preloads the same items a
// moment later: one request goes out and every caller gets its answer.
void TestCacheManager::requestsDuringAFetchShareIt()
{
    QFETCH(bool, whileHeld);
    QFETCH(bool, failing);
    TestHttpServer server;
    server.route("GET", QStringLiteral("/thumbs/photo_8.jpeg"),
                 HttpResponse::bytes(CatalogueFixtures::jpeg(QSize(32, 24)), "image/jpeg", failing ? 500 : 200));
    QTemporaryDir data;
    Fixture f(data.path());
    const WallpaperItem item
        = itemWithThumbnail(QStringLiteral("photo_8"), server.url(QStringLiteral("/thumbs/photo_8.jpeg")).toString());
    QSignalSpy started(&f.cache, &CacheManager::preloadRequestStarted);
    QList<QImage> answers;
    auto record = [&answers](QImage image) { answers.append(image); };

    // While holding, the server keeps requests unanswered until releaseAll. pumpUntil waits until
    // it holds the one request, so the second load and the preload find the fetch under way.
    server.setHolding(whileHeld);
    f.cache.loadThumbnail(item, nullptr, record);
    if (whileHeld)
        QVERIFY(pumpUntil(f.scheduler, [&] { return server.heldCount() == 1; }));
    f.cache.loadThumbnail(item, nullptr, record);
    f.cache.preloadThumbnails({item}, 2);
    f.scheduler.advance(500ms);
    // Half a second of virtual time answers no one: the callers wait for the one reply.
    QCOMPARE(answers.size(), 0);
    server.releaseAll();
    // Holding is turned off so that the later request in this test is served at once.
    server.setHolding(false);

    // Two answers, one for each loadThumbnail; the preload has no callback. A failed fetch answers
    // both callers with null images.
    QVERIFY(pumpUntil(f.scheduler, [&] { return answers.size() == 2; }));
    for (const QImage& image : std::as_const(answers)) {
        QCOMPARE(image.isNull(), failing);
        if (!failing)
            QCOMPARE(image.size(), QSize(32, 24));
    }
    // A further second lets the preload's window pass. The request count still at 1 shows the
    // preload sent nothing of its own.
    f.scheduler.advance(1s);
    QCoreApplication::processEvents();
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(answers.size(), 2);
    // In the same-turn row the start count is not checked.
    if (whileHeld)
        QCOMPARE(started.count(), 0); // the preload found the fetch under way

    // Once it ended, a new request asks again when the first one brought nothing.
    f.cache.loadThumbnail(item, nullptr, record);
    QVERIFY(pumpUntil(f.scheduler, [&] { return answers.size() == 3; }));
    // After a success the third load is answered from memory. After a failure nothing was kept, so
    // it asks again and the count reaches 2.
    QCOMPARE(server.requestCount(), failing ? 2 : 1);
}

// Preloading is paced by time: a given count of starts per 100 ms window, whatever the state of
// the earlier transfers.
void TestCacheManager::preloadStartsAtMostCountRequestsPerWindow()
{
    TestHttpServer server;
    server.route("GET", QStringLiteral("/thumbs/*"),
                 HttpResponse::bytes(CatalogueFixtures::jpeg(QSize(16, 16)), "image/jpeg"));
    QTemporaryDir data;
    Fixture f(data.path());
    QList<WallpaperItem> items;
    for (int i = 1; i <= 30; ++i)
        items << itemWithThumbnail(QStringLiteral("photo_%1").arg(i),
                                   server.url(QStringLiteral("/thumbs/%1.jpeg").arg(i)).toString());
    QSignalSpy started(&f.cache, &CacheManager::preloadRequestStarted);
    QSignalSpy saved(&f.cache, &CacheManager::thumbnailSaved);

    // With 2 per window, the first runPending starts photo_1 and photo_2 only.
    f.cache.preloadThumbnails(items, 2);
    f.scheduler.runPending();
    QCOMPARE(started.count(), 2);
    // However fast the transfers end, each window of 0.1 s starts two more.
    QVERIFY(server.waitForRequests(2));
    // Both transfers may be done, yet pending work starts no more, because a new start waits for
    // the next window.
    f.scheduler.runPending();
    QCOMPARE(started.count(), 2);
    // After 99 ms the count is still 2 for each window so far, and the last millisecond adds 2.
    // Window 1 goes from 2 to 4 and window 14 from 28 to 30, which covers all 30 items.
    for (int window = 1; window <= 14; ++window) {
        f.scheduler.advance(99ms);
        QCOMPARE(started.count(), 2 * window);
        f.scheduler.advance(1ms);
        QCOMPARE(started.count(), 2 * (window + 1));
    }
    // Items start in list order.
    QCOMPARE(started.first().first().toString(), QStringLiteral("photo_1"));
    QCOMPARE(started.last().first().toString(), QStringLiteral("photo_30"));
    // All 30 are fetched and saved, with exactly one request for each item.
    QVERIFY(pumpUntil(f.scheduler, [&] { return saved.count() == 30; }));
    QCOMPARE(f.cache.memoryThumbnail(items.last()).size(), QSize(16, 16));
    QCOMPARE(server.requestCount(), 30);
}

void TestCacheManager::preloadSkipsItemsOnDiskAndBadAddresses()
{
    TestHttpServer server;
    server.route("GET", QStringLiteral("/thumbs/*"),
                 HttpResponse::bytes(CatalogueFixtures::jpeg(QSize(16, 16)), "image/jpeg"));
    QTemporaryDir data;
    Fixture f(data.path());
    // photo_1 waits on disk from an earlier run.
    QFile file(f.cache.thumbnailFile(QStringLiteral("photo_1")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(CatalogueFixtures::jpeg(QSize(20, 20)));
    file.close();

    // photo_2 has no address, photo_3 a scheme other than HTTP, and photo_4 a host the test does
    // not serve; photo_5 and photo_6 are served.
    const QList<WallpaperItem> items{
        itemWithThumbnail(QStringLiteral("photo_1"), server.url(QStringLiteral("/thumbs/1.jpeg")).toString()),
        itemWithThumbnail(QStringLiteral("photo_2"), QString()),
        itemWithThumbnail(QStringLiteral("photo_3"), QStringLiteral("ftp://127.0.0.1/3.jpeg")),
        itemWithThumbnail(QStringLiteral("photo_4"), QStringLiteral("http://example.invalid/4.jpeg")),
        itemWithThumbnail(QStringLiteral("photo_5"), server.url(QStringLiteral("/thumbs/5.jpeg")).toString()),
        itemWithThumbnail(QStringLiteral("photo_6"), server.url(QStringLiteral("/thumbs/6.jpeg")).toString()),
    };
    QSignalSpy started(&f.cache, &CacheManager::preloadRequestStarted);
    // With one start per window, the first runPending reads photo_1 from disk without counting a
    // start and passes photo_2 to photo_4 without one. That leaves the window's single start to
    // photo_5, and photo_6 waits for the next window 100 ms on.
    f.cache.preloadThumbnails(items, 1);
    f.scheduler.runPending();
    // The disk hit fills memory; the bad addresses free their slot at once.
    QCOMPARE(f.cache.memoryThumbnail(items.first()).size(), QSize(20, 20));
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.first().first().toString(), QStringLiteral("photo_5"));
    f.scheduler.advance(100ms);
    QCOMPARE(started.count(), 2);
    QCOMPARE(started.last().first().toString(), QStringLiteral("photo_6"));
    QVERIFY(server.waitForRequests(2));
    // A further second of windows starts nothing more, so the server saw only photo_5 and photo_6.
    f.scheduler.advance(1s);
    QCoreApplication::processEvents();
    QCOMPARE(server.requestCount(), 2);
}

void TestCacheManager::progressReportsOfAPreview_data()
{
    QTest::addColumn<qint64>("written");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<double>("progress");
    QTest::addColumn<double>("speed");
    // Progress is written / expected and speed is bytes per second: 500 of 1000 after 2 s gives
    // 0.5 and 250. An unknown (-1) or zero total gives progress 0. At 0 ms elapsed the speed is 0,
    // while 10 of 100 still gives 0.1.
    QTest::newRow("nothing yet") << qint64(0) << qint64(1000) << 500 << 0.0 << 0.0;
    QTest::newRow("half after 2 s") << qint64(500) << qint64(1000) << 2000 << 0.5 << 250.0;
    QTest::newRow("unknown size") << qint64(4096) << qint64(-1) << 1000 << 0.0 << 4096.0;
    QTest::newRow("zero size") << qint64(10) << qint64(0) << 1000 << 0.0 << 10.0;
    QTest::newRow("at the start instant") << qint64(10) << qint64(100) << 0 << 0.1 << 0.0;
}

void TestCacheManager::progressReportsOfAPreview()
{
    QFETCH(qint64, written);
    QFETCH(qint64, expected);
    QFETCH(int, elapsedMs);
    QFETCH(double, progress);
    QFETCH(double, speed);
    const QDateTime start(QDate(2026, 2, 2), QTime(10, 0), Qt::UTC);
    // The stats carry the bytes, the total and the start time unchanged; progress and speed are
    // the values derived from them.
    const auto [reported, stats] = CacheManager::previewProgress(written, expected, start, start.addMSecs(elapsedMs));
    QCOMPARE(reported, progress);
    QCOMPARE(stats.downloadSpeed, speed);
    QCOMPARE(stats.bytesDownloaded, written);
    QCOMPARE(stats.totalBytes, expected);
    QCOMPARE(stats.startTime, start);
}

void TestCacheManager::previewDownloadShowsProgressAndCachesThePlayer()
{
    TestHttpServer server;
    // 64 KiB served in 8 KiB pieces 5 ms apart, eight pieces in all, so several progress reports
    // come before the end.
    HttpResponse clip = HttpResponse::bytes(QByteArray(64 * 1024, 'v'), "video/mp4");
    clip.pieceSize = 8 * 1024;
    clip.pieceDelayMs = 5;
    server.route("GET", QStringLiteral("/media/videos/42.mp4"), clip);
    QTemporaryDir data;
    Fixture f(data.path());
    WallpaperItem item = itemWithThumbnail(QStringLiteral("video_42"), {});
    item.isVideo = true;

    QList<DownloadProgress> posts;
    QObject::connect(&f.cache, &CacheManager::previewProgressUpdated,
                     [&](const DownloadProgress& update) { posts.append(update); });
    QStringList noticeKeys;
    // Records each distinct notice key that was ever active, in order of first appearance.
    QObject::connect(&f.notices, &GlobalNotificationManager::activeNotificationsChanged, [&] {
        for (const NotificationEntry& entry : f.notices.activeNotifications())
            if (!noticeKeys.contains(entry.key))
                noticeKeys << entry.key;
    });

    CacheManager::PlayerPtr player;
    bool called = false;
    f.cache.loadVideoPreview(server.url(QStringLiteral("/media/videos/42.mp4")), item, QStringLiteral("medium"),
                             nullptr, [&](CacheManager::PlayerPtr p) {
                                 called = true;
                                 player = p;
                             });
    // The first report goes out before the call returns.
    QCOMPARE(posts.size(), 1);
    // The download id is the video key for the item and the resolution. The first report already
    // has progress 0 and its stats set.
    QCOMPARE(posts.first().downloadId, QStringLiteral("video_video_42_medium"));
    QCOMPARE(posts.first().progress, 0.0);
    QVERIFY(posts.first().stats.has_value());

    QVERIFY(pumpUntil(f.scheduler, [&] { return called; }));
    QVERIFY(player);
    // Only this download's notice appeared while it ran.
    QCOMPARE(noticeKeys, QStringList{QStringLiteral("download_video_video_42_medium")});
    // The notice is taken down by work queued on the virtual clock, so the check comes only after
    // runPending.
    f.scheduler.runPending();
    QVERIFY(f.notices.activeNotifications().isEmpty());
    const QString file = f.cache.videoFile(QStringLiteral("video_42"), QStringLiteral("medium"));
    QCOMPARE(file, f.cache.videoCacheDirectory() + QStringLiteral("/video_42_medium.mp4"));
    QCOMPARE(QFileInfo(file).size(), 64 * 1024);
    // Videos holds only the final file; no partial file is left.
    QCOMPARE(QDir(f.cache.videoCacheDirectory()).entryList(QDir::Files),
             QStringList{QStringLiteral("video_42_medium.mp4")});
    QCOMPARE(player->source(), QUrl::fromLocalFile(file));
    // The player loops the preview without end.
    QCOMPARE(player->loops(), int(QMediaPlayer::Infinite));

    // Every later report goes out once.
    QVERIFY(posts.size() >= 2);
    const DownloadProgress last = posts.last();
    // The last report is complete, with 1.0 and both byte counts at 64 KiB. Counting it among the
    // posts with the report's equality shows it went out only once.
    QCOMPARE(last.progress, 1.0);
    const DownloadStats stats = last.stats.value_or(DownloadStats());
    QCOMPARE(stats.bytesDownloaded, 64 * 1024);
    QCOMPARE(stats.totalBytes, 64 * 1024);
    QCOMPARE(std::count(posts.begin(), posts.end(), last), 1);

    // Cached now: the same player, at once, without a notice or a post.
    const qsizetype postsBefore = posts.size();
    CacheManager::PlayerPtr again;
    f.cache.loadVideoPreview(server.url(QStringLiteral("/media/videos/42.mp4")), item, QStringLiteral("medium"),
                             nullptr, [&](CacheManager::PlayerPtr p) { again = p; });
    // A second request for the same item and resolution gets the cached player inside the call.
    QCOMPARE(again.get(), player.get());
    QCOMPARE(f.cache.cachedVideoPlayer(item, QStringLiteral("medium")).get(), player.get());
    f.scheduler.runPending();
    // No progress post and no second request for a preview already cached.
    QCOMPARE(posts.size(), postsBefore);
    QCOMPARE(server.requestCount(), 1);
}

void TestCacheManager::failedPreviewDownloadStoresNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("error page") << "status404";
    QTest::newRow("connection dropped") << "dropped";
    QTest::newRow("empty answer") << "empty";
}

void TestCacheManager::failedPreviewDownloadStoresNothing()
{
    QFETCH(QString, kind);
    TestHttpServer server;
    // The same 4096-byte answer spoiled three ways: status 404, the connection cut after 100
    // bytes, or a 200 with an empty body.
    HttpResponse response = HttpResponse::bytes(QByteArray(4096, 'e'), "video/mp4");
    if (kind == u"status404")
        response.status = 404;
    else if (kind == u"dropped")
        response.dropAfterBytes = 100;
    else
        response.body.clear();
    server.route("GET", QStringLiteral("/v.mp4"), response);
    QTemporaryDir data;
    Fixture f(data.path());
    const WallpaperItem item = itemWithThumbnail(QStringLiteral("video_7"), {});
    bool called = false;
    CacheManager::PlayerPtr player;
    f.cache.loadVideoPreview(server.url(QStringLiteral("/v.mp4")), item, QStringLiteral("small"), nullptr,
                             [&](CacheManager::PlayerPtr p) {
                                 called = true;
                                 player = p;
                             });
    // The caller is answered even so, with a null player.
    QVERIFY(pumpUntil(f.scheduler, [&] { return called; }));
    QVERIFY(!player);
    // No final or partial file stays in Videos, and no player is cached for the resolution.
    QVERIFY(QDir(f.cache.videoCacheDirectory()).isEmpty());
    QVERIFY(!f.cache.cachedVideoPlayer(item, QStringLiteral("small")));
    f.scheduler.runPending();
    // After the pending work runs, no notice remains for the failed download.
    QVERIFY(f.notices.activeNotifications().isEmpty());
}

void TestCacheManager::requestsForTheSameFileShareOneDownload()
{
    TestHttpServer server;
    server.route("GET", QStringLiteral("/v/*"), HttpResponse::bytes(QByteArray(32 * 1024, 'v'), "video/mp4"));
    server.setHolding(true);
    QTemporaryDir data;
    Fixture f(data.path());
    const WallpaperItem item = itemWithThumbnail(QStringLiteral("video_5"), {});
    // Each completion fills its own slot and counts itself, so the test can tell which calls got
    // the same player.
    std::array<CacheManager::PlayerPtr, 4> players;
    int answers = 0;
    const auto into = [&](int slot) {
        return [&, slot](CacheManager::PlayerPtr p) {
            players[slot] = p;
            ++answers;
        };
    };
    const auto first = f.cache.loadVideoPreview(server.url(QStringLiteral("/v/1.mp4")), item, QStringLiteral("medium"),
                                                nullptr, into(0));
    const auto second = f.cache.loadVideoPreview(server.url(QStringLiteral("/v/1.mp4")), item, QStringLiteral("medium"),
                                                 nullptr, into(1));
    // Another size or another address is a download of its own.
    const auto otherSize = f.cache.loadVideoPreview(server.url(QStringLiteral("/v/1.mp4")), item,
                                                    QStringLiteral("small"), nullptr, into(2));
    const auto otherAddress = f.cache.loadVideoPreview(server.url(QStringLiteral("/v/2.mp4")), item,
                                                       QStringLiteral("medium"), nullptr, into(3));
    // Every call returns a nonzero handle, and the handles differ even for the two calls that
    // share a download.
    QVERIFY(first != 0 && second != 0 && first != second && otherSize != 0 && otherAddress != 0);
    // Three requests reach the server: the two calls for /v/1.mp4 at medium share one, while the
    // small size and /v/2.mp4 each have their own.
    QVERIFY(pumpUntil(f.scheduler, [&] { return server.heldCount() == 3; }));
    server.setHolding(false);
    server.releaseAll();
    QVERIFY(pumpUntil(f.scheduler, [&] { return answers == 4; }));
    QCOMPARE(server.requestCount(), 3);
    QVERIFY(std::all_of(players.cbegin(), players.cend(), [](const CacheManager::PlayerPtr& p) { return bool(p); }));
    // The two calls on the shared download get the very same player.
    QCOMPARE(players[0].get(), players[1].get());
    // Cancelling an answered request changes nothing.
    f.cache.cancelVideoPreview(otherSize);
    // otherSize had already been answered, so cancelling it keeps its cached player and brings no
    // further answer.
    QCOMPARE(f.cache.cachedVideoPlayer(item, QStringLiteral("small")).get(), players[2].get());
    f.scheduler.runPending();
    QCOMPARE(answers, 4);
}

void TestCacheManager::cancellingEndsTheDownloadOnceNoOneWaits()
{
    TestHttpServer server;
    // A large file that trickles in: it would take seconds.
    HttpResponse slow = HttpResponse::bytes(QByteArray(8 * 1024 * 1024, 'v'), "video/mp4");
    // 8 MiB in 16 KiB pieces is 512 pieces, which at 10 ms each takes about five seconds, time
    // enough to cancel in the middle.
    slow.pieceSize = 16 * 1024;
    slow.pieceDelayMs = 10;
    server.route("GET", QStringLiteral("/v.mp4"), slow);
    QTemporaryDir data;
    Fixture f(data.path());
    const WallpaperItem item = itemWithThumbnail(QStringLiteral("video_6"), {});
    const QString downloadId = QStringLiteral("video_video_6_medium");
    int posts = 0;
    QObject::connect(&f.cache, &CacheManager::previewProgressUpdated,
                     [&](const DownloadProgress& update) { posts += update.downloadId == downloadId; });
    const auto noticeShown = [&] {
        const QList<NotificationEntry> active = f.notices.activeNotifications();
        return std::any_of(active.cbegin(), active.cend(), [&](const NotificationEntry& e) {
            return e.key == QStringLiteral("download_") + downloadId;
        });
    };
    int answers = 0;
    const auto first = f.cache.loadVideoPreview(server.url(QStringLiteral("/v.mp4")), item, QStringLiteral("medium"),
                                                nullptr, [&](CacheManager::PlayerPtr) { ++answers; });
    const auto second = f.cache.loadVideoPreview(server.url(QStringLiteral("/v.mp4")), item, QStringLiteral("medium"),
                                                 nullptr, [&](CacheManager::PlayerPtr) { ++answers; });
    const QString videos = f.cache.videoCacheDirectory();
    // Waits until the download is plainly running: more than two reports, its notice up, and one
    // open file in Videos, the partial file being written.
    QVERIFY(pumpUntil(f.scheduler, [&] { return posts > 2 && noticeShown() && openFilesIn(videos) == 1; }));

    // Someone still waits: the download goes on.
    f.cache.cancelVideoPreview(first);
    // After the first cancel, reports keep coming and no connection closes, because the second
    // request still waits on the download.
    const int postsBefore = posts;
    QVERIFY(pumpUntil(f.scheduler, [&] { return posts > postsBefore + 2; }));
    QCOMPARE(server.closedConnections(), 0);
    QVERIFY(noticeShown());

    // No one waits any more: the connection goes, and so do the partial file and the notice.
    f.cache.cancelVideoPreview(second);
    // Once the last waiter cancels, the connection closes within 3 s; then the partial file is
    // closed and removed and the notice goes.
    QVERIFY(pumpUntil(
        f.scheduler, [&] { return server.closedConnections() == 1; }, 3000));
    QVERIFY(pumpUntil(
        f.scheduler, [&] { return openFilesIn(videos) == 0 && !noticeShown(); }, 3000));
    const int postsAtEnd = posts;
    // 200 ms of real time plus the pending work bring no further report.
    QTest::qWait(200);
    f.scheduler.runPending();
    QCOMPARE(posts, postsAtEnd);
    // Cancelled requests are never answered, not even with a null player, and no file or cached
    // player is left.
    QCOMPARE(answers, 0);
    QVERIFY(QDir(videos).isEmpty());
    QVERIFY(!f.cache.cachedVideoPlayer(item, QStringLiteral("medium")));
    f.cache.cancelVideoPreview(second); // once more: nothing happens

    // A cancel that comes before the download even began: it never starts.
    const auto cancelledAtOnce
        = f.cache.loadVideoPreview(server.url(QStringLiteral("/v.mp4")), item, QStringLiteral("medium"), nullptr,
                                   [&](CacheManager::PlayerPtr) { ++answers; });
    // Cancelled in the same turn it was made; the answer count staying 0 below shows it never got
    // an answer.
    f.cache.cancelVideoPreview(cancelledAtOnce);

    // A later request downloads afresh, whole.
    server.route("GET", QStringLiteral("/v.mp4"), HttpResponse::bytes(QByteArray(4096, 'w'), "video/mp4"));
    CacheManager::PlayerPtr player;
    f.cache.loadVideoPreview(server.url(QStringLiteral("/v.mp4")), item, QStringLiteral("medium"), nullptr,
                             [&](CacheManager::PlayerPtr p) { player = p; });
    QVERIFY(pumpUntil(f.scheduler, [&] { return bool(player); }));
    QCOMPARE(QFileInfo(f.cache.videoFile(item.id, QStringLiteral("medium"))).size(), 4096);
    // Still 0: no cancelled request was answered, even after a request for the same file
    // completed.
    QCOMPARE(answers, 0);
    f.scheduler.runPending();
    // No notice is left once the finished download's pending work has run.
    QVERIFY(!noticeShown());
}

void TestCacheManager::missingPreviewCreatesNoPlayer()
{
    QTemporaryDir data;
    Fixture f(data.path());
    const WallpaperItem item = itemWithThumbnail(QStringLiteral("video_8"), {});
    // Without a file no player is made, and asking for one writes nothing.
    QVERIFY(!f.cache.cachedVideoPlayer(item, QStringLiteral("small")));
    QVERIFY(QDir(f.cache.videoCacheDirectory()).isEmpty());

    // A file from an earlier run gives one shared player.
    touch(f.cache.videoFile(QStringLiteral("video_8"), QStringLiteral("small")));
    // The one-byte file from touch is enough to give a player. Later calls return that same
    // player, and the player is only for its own resolution.
    const CacheManager::PlayerPtr first = f.cache.cachedVideoPlayer(item, QStringLiteral("small"));
    QVERIFY(first);
    QCOMPARE(f.cache.cachedVideoPlayer(item, QStringLiteral("small")).get(), first.get());
    QVERIFY(!f.cache.cachedVideoPlayer(item, QStringLiteral("medium")));
}

void TestCacheManager::cachedPreviewPlays()
{
    QTemporaryDir data;
    Fixture f(data.path());
    const QString clip = CatalogueFixtures::makeMp4(data.path(), QSize(160, 90), 0.5);
    // makeMp4 writes a 160 x 90 clip of half a second and returns an empty path when it cannot,
    // which skips the test.
    if (clip.isEmpty())
        QSKIP("ffmpeg is not available");
    // Moved to the cache's file name for video_12 at small, so the cache finds it as a cached
    // preview.
    QVERIFY(QFile::rename(clip, f.cache.videoFile(QStringLiteral("video_12"), QStringLiteral("small"))));
    const CacheManager::PlayerPtr player
        = f.cache.cachedVideoPlayer(itemWithThumbnail(QStringLiteral("video_12"), {}), QStringLiteral("small"));
    QVERIFY(player);
    QVERIFY(!player->audioOutput()); // silent
    player->play();
    // Waits up to 10 s for the media to load or buffer, then expects no error and the playing
    // state.
    QTRY_VERIFY_WITH_TIMEOUT(player->mediaStatus() == QMediaPlayer::BufferedMedia
                                 || player->mediaStatus() == QMediaPlayer::LoadedMedia,
                             10000);
    QCOMPARE(player->error(), QMediaPlayer::NoError);
    QCOMPARE(player->playbackState(), QMediaPlayer::PlayingState);
    player->stop();
}

// The cache on the real scheduler: thumbnails are read from disk, decoded and
// written on worker threads, and every answer comes back on the main thread (the
// test also runs under ThreadSanitizer with `make test SANITIZE=thread`).
void TestCacheManager::thumbnailsOnRealWorkerThreads()
{
    TestHttpServer server;
    server.route("GET", QStringLiteral("/thumbs/*"),
                 HttpResponse::bytes(CatalogueFixtures::jpeg(QSize(32, 24)), "image/jpeg"));
    QList<WallpaperItem> items;
    for (int i = 1; i <= 12; ++i)
        items << itemWithThumbnail(QStringLiteral("photo_%1").arg(i),
                                   server.url(QStringLiteral("/thumbs/%1.jpeg").arg(i)).toString());
    QTemporaryDir data;
    // The notices run on their own virtual clock, while the caches under test use the real
    // scheduler.
    FakeScheduler noticeClock;
    GlobalNotificationManager notices(noticeClock);
    QtScheduler threads; // the real one
    QThread* const mainThread = QThread::currentThread();
    {
        // Six direct loads tied to a context object, plus a preload of all twelve at three per
        // window. The wait ends when all six have answered and every item has a file on disk.
        CacheManager cache(data.path(), threads, notices, [] { return CacheCleanupFrequency::weekly; });
        int answered = 0;
        bool rightThread = true;
        QObject context;
        for (int i = 0; i < 6; ++i) {
            cache.loadThumbnail(items.at(i), &context, [&](QImage image) {
                ++answered;
                // rightThread stays true only if every answer ran on the main thread and brought a
                // 32 x 24 image.
                rightThread = rightThread && QThread::currentThread() == mainThread && image.size() == QSize(32, 24);
            });
        }
        cache.preloadThumbnails(items, 3);
        QVERIFY(QTest::qWaitFor(
            [&] {
                return answered == 6 && std::all_of(items.cbegin(), items.cend(), [&](const WallpaperItem& item) {
                           return QFileInfo(cache.thumbnailFile(item.id)).size() > 0;
                       });
            },
            15000));
        QVERIFY(rightThread);
    }
    const int requests = server.requestCount();
    // At least one request per item is required; the test sets no upper bound here.
    QVERIFY(requests >= 12);

    // A cache that goes while its workers still read: their answers are dropped.
    {
        // Destroyed right after its work is queued, so the QFAIL completion must never run. The
        // 100 ms wait gives late worker answers time to arrive and be dropped.
        CacheManager gone(data.path(), threads, notices, [] { return CacheCleanupFrequency::weekly; });
        gone.loadThumbnail(items.first(), nullptr, [](QImage) { QFAIL("answered after the cache was gone"); });
        gone.preloadThumbnails(items, 3);
    }
    QTest::qWait(100);

    // A new run reads every thumbnail from disk; the network is not asked again.
    CacheManager restarted(data.path(), threads, notices, [] { return CacheCleanupFrequency::weekly; });
    int fromDisk = 0;
    for (const WallpaperItem& item : std::as_const(items))
        restarted.loadThumbnail(item, nullptr,
                                [&](QImage image) { fromDisk += image.size() == QSize(32, 24) ? 1 : 0; });
    // All twelve answer from disk, and the request count equals the one taken before the dropped
    // cache, so neither that cache nor this run used the network.
    QVERIFY(QTest::qWaitFor([&] { return fromDisk == 12; }, 15000));
    QCOMPARE(server.requestCount(), requests);
}

MURALIS_TEST_MAIN(TestCacheManager)
#include "tst_cachemanager.moc"
