/*
 * Tests the thumbnail cache, which keeps images in memory, in files in the thumbnail folder, and
 * fetches them from a local TestHttpServer. Most tests use a CacheRig whose scheduler is driven by
 * hand. The last test runs the cache on a real QtScheduler through ThreadedThumbnails. The
 * completion given to loadThumbnail receives a QImage, and a null image means that no thumbnail
 * came. The thumbnailSaved and preloadRequestStarted signals count disk writes and preload
 * fetches, and the pace of preloading is checked by moving the scheduler's clock in small steps.
 */
#include "support/TestMain.h"

#include "CacheTestKit.h"
#include "platform/QtScheduler.h"
#include "support/CatalogueFixtures.h"
#include "support/PumpUntil.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

namespace tst_thumbnailcache {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

namespace {
// The thumbnails over their folder, on the real scheduler.
struct ThreadedThumbnails {
    // The folder gets a weekly cleanup frequency and a second callback that always returns false.
    // folder is declared before thumbnails, so it is built first and outlives the cache that was
    // constructed with it.
    ThreadedThumbnails(const QString& dataFolder, Scheduler& threads)
        : folder(
            dataFolder, threads, [] { return CacheCleanupFrequency::weekly; }, [] { return false; })
        , thumbnails(folder, threads)
    {}
    CacheFolder folder;
    ThumbnailCache thumbnails;
};
} // namespace

class TestThumbnailCache : public QObject {
    Q_OBJECT
private slots:
    void keysAndFiles();
    void unsafeIdsStayOffTheDisk_data();
    void unsafeIdsStayOffTheDisk();
    void thumbnailComesFromMemoryThenFromDiskAfterRestart();
    void failedThumbnailFetchCachesNothing_data();
    void failedThumbnailFetchCachesNothing();
    void largeThumbnailIsScaledWhileDecoding();
    void requestsDuringAFetchShareIt_data();
    void requestsDuringAFetchShareIt();
    void preloadStartsAtMostCountRequestsPerWindow();
    void preloadSkipsItemsOnDiskAndBadAddresses();
    void thumbnailsOnRealWorkerThreads();
};

void TestThumbnailCache::keysAndFiles()
{
    QTemporaryDir data;
    CacheRig f(data.path());
    // The memory key is thumb_ followed by the id, and the file is the id with a .jpg suffix in
    // the thumbnail folder.
    QCOMPARE(ThumbnailCache::thumbnailKey(QStringLiteral("photo_7")), QStringLiteral("thumb_photo_7"));
    QCOMPARE(f.thumbnails.thumbnailFile(QStringLiteral("photo_7")),
             f.folder.thumbnailCacheDirectory() + QStringLiteral("/photo_7.jpg"));
}

void TestThumbnailCache::unsafeIdsStayOffTheDisk_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("climbing id") << "../../photo_1";
    QTest::newRow("separator in id") << "video_1/x";
    QTest::newRow("unknown prefix") << "clip_1";
    QTest::newRow("empty id") << "";
}

void TestThumbnailCache::unsafeIdsStayOffTheDisk()
{
    QFETCH(QString, id);
    QTemporaryDir data;
    CacheRig f(data.path());
    // A refused id gives an empty path, so nothing can be written under it.
    QCOMPARE(f.thumbnails.thumbnailFile(id), QString());

    // Kept in memory only: nothing is written anywhere.
    const WallpaperItem item = itemWithThumbnail(id, {});
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    f.thumbnails.cacheThumbnail(image, item);
    // Runs any queued work, so the empty folder checked below proves that no write was ever
    // scheduled.
    f.scheduler.runPending();
    QCOMPARE(f.thumbnails.memoryThumbnail(item).size(), QSize(8, 8));
    QDirIterator it(f.folder.cacheDirectory(), QDir::Files, QDirIterator::Subdirectories);
    QVERIFY2(!it.hasNext(), qPrintable(it.hasNext() ? it.next() : QString()));
}

void TestThumbnailCache::thumbnailComesFromMemoryThenFromDiskAfterRestart()
{
    TestHttpServer server;
    server.route("GET", QStringLiteral("/thumbs/photo_5.jpeg"),
                 HttpResponse::bytes(CatalogueFixtures::jpeg(QSize(64, 48)), "image/jpeg"));
    const WallpaperItem item
        = itemWithThumbnail(QStringLiteral("photo_5"), server.url(QStringLiteral("/thumbs/photo_5.jpeg")).toString());
    QTemporaryDir data;
    {
        CacheRig f(data.path());
        QVERIFY(f.thumbnails.cachedThumbnail(item).isNull());
        // Counts disk writes, so the wait below also covers the file being saved after the image
        // is handed over.
        QSignalSpy saved(&f.thumbnails, &ThumbnailCache::thumbnailSaved);
        QImage fetched;
        bool called = false;
        f.thumbnails.loadThumbnail(item, nullptr, [&](QImage image) {
            called = true;
            fetched = image;
        });
        // On a miss, the completion waits for the fetch instead of running inside the call.
        QVERIFY(!called);
        QVERIFY(pumpUntil(f.scheduler, [&] { return called && saved.count() == 1; }));
        QCOMPARE(fetched.size(), QSize(64, 48));
        QCOMPARE(server.requestCount(), 1);
        QVERIFY(QFileInfo(f.thumbnails.thumbnailFile(QStringLiteral("photo_5"))).size() > 0);

        // From memory: the completion runs before the call returns.
        bool fromMemory = false;
        f.thumbnails.loadThumbnail(item, nullptr, [&](QImage image) { fromMemory = image.size() == QSize(64, 48); });
        QVERIFY(fromMemory);
    }
    // A new run: nothing in memory, the file answers, the network is not asked.
    CacheRig restarted(data.path());
    QVERIFY(restarted.thumbnails.memoryThumbnail(item).isNull());
    QImage fromDisk;
    restarted.thumbnails.loadThumbnail(item, nullptr, [&](QImage image) { fromDisk = image; });
    QVERIFY(pumpUntil(restarted.scheduler, [&] { return !fromDisk.isNull(); }));
    QCOMPARE(fromDisk.size(), QSize(64, 48));
    QCOMPARE(restarted.thumbnails.memoryThumbnail(item).size(), QSize(64, 48));
    QCOMPARE(server.requestCount(), 1);

    // In the tray the pictures leave memory; the file stays and answers again.
    restarted.thumbnails.releaseMemory();
    QVERIFY(restarted.thumbnails.memoryThumbnail(item).isNull());
    QVERIFY(QFileInfo(restarted.thumbnails.thumbnailFile(QStringLiteral("photo_5"))).size() > 0);
    QImage again;
    restarted.thumbnails.loadThumbnail(item, nullptr, [&](QImage image) { again = image; });
    QVERIFY(pumpUntil(restarted.scheduler, [&] { return !again.isNull(); }));
    QCOMPARE(server.requestCount(), 1);
}

void TestThumbnailCache::failedThumbnailFetchCachesNothing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // A 404 that carries a valid JPEG still fails: the status is checked, not only the body.
    QTest::newRow("not found, with an image body") << 404 << CatalogueFixtures::jpeg(QSize(10, 10));
    QTest::newRow("server error") << 500 << QByteArray("oops");
    // Status 200 with HTML sent as image/jpeg fails when the body cannot be decoded.
    QTest::newRow("not an image") << 200 << QByteArray("<html>hello</html>");
}

void TestThumbnailCache::failedThumbnailFetchCachesNothing()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    TestHttpServer server;
    server.route("GET", QStringLiteral("/t.jpeg"), HttpResponse::bytes(body, "image/jpeg", status));
    QTemporaryDir data;
    CacheRig f(data.path());
    const WallpaperItem item
        = itemWithThumbnail(QStringLiteral("photo_9"), server.url(QStringLiteral("/t.jpeg")).toString());
    bool called = false;
    QImage result;
    f.thumbnails.loadThumbnail(item, nullptr, [&](QImage image) {
        called = true;
        result = image;
    });
    QVERIFY(pumpUntil(f.scheduler, [&] { return called; }));
    QVERIFY(result.isNull());
    QVERIFY(f.thumbnails.memoryThumbnail(item).isNull());
    // A failed fetch leaves nothing in memory and no file on disk.
    QVERIFY(!QFileInfo::exists(f.thumbnails.thumbnailFile(QStringLiteral("photo_9"))));
}

void TestThumbnailCache::largeThumbnailIsScaledWhileDecoding()
{
    TestHttpServer server;
    // A 4096 x 1024 PNG has a 4:1 ratio, so the longer side becomes MaxDecodedThumbnailSide and
    // the shorter side a quarter of it.
    server.route("GET", QStringLiteral("/big.png"),
                 HttpResponse::bytes(CatalogueFixtures::png(QSize(4096, 1024)), "image/png"));
    QTemporaryDir data;
    CacheRig f(data.path());
    const WallpaperItem item
        = itemWithThumbnail(QStringLiteral("photo_11"), server.url(QStringLiteral("/big.png")).toString());
    QImage result;
    f.thumbnails.loadThumbnail(item, nullptr, [&](QImage image) { result = image; });
    QVERIFY(pumpUntil(f.scheduler, [&] { return !result.isNull(); }));
    QCOMPARE(result.size(),
             QSize(ThumbnailCache::MaxDecodedThumbnailSide, ThumbnailCache::MaxDecodedThumbnailSide / 4));
}

void TestThumbnailCache::requestsDuringAFetchShareIt_data()
{
    QTest::addColumn<bool>("whileHeld");
    QTest::addColumn<bool>("failing");
    QTest::newRow("asked in the same turn") << false << false;
    QTest::newRow("asked while the answer is on its way") << true << false;
    QTest::newRow("a failed fetch answers every request") << true << true;
}

// A card asks for its thumbnail when shown and the page preloads the same items a
// moment later: one request goes out and every caller gets its answer.
void TestThumbnailCache::requestsDuringAFetchShareIt()
{
    QFETCH(bool, whileHeld);
    QFETCH(bool, failing);
    TestHttpServer server;
    server.route("GET", QStringLiteral("/thumbs/photo_8.jpeg"),
                 HttpResponse::bytes(CatalogueFixtures::jpeg(QSize(32, 24)), "image/jpeg", failing ? 500 : 200));
    QTemporaryDir data;
    CacheRig f(data.path());
    const WallpaperItem item
        = itemWithThumbnail(QStringLiteral("photo_8"), server.url(QStringLiteral("/thumbs/photo_8.jpeg")).toString());
    QSignalSpy started(&f.thumbnails, &ThumbnailCache::preloadRequestStarted);
    QList<QImage> answers;
    auto record = [&answers](QImage image) { answers.append(image); };

    // When holding, the first request reaches the server before the second load and the preload,
    // so both join a fetch already in flight. Otherwise all three are made in the same turn.
    server.setHolding(whileHeld);
    f.thumbnails.loadThumbnail(item, nullptr, record);
    if (whileHeld)
        QVERIFY(pumpUntil(f.scheduler, [&] { return server.heldCount() == 1; }));
    f.thumbnails.loadThumbnail(item, nullptr, record);
    // A preload with count 2 would start its own request if it did not find the fetch already
    // under way.
    f.thumbnails.preloadThumbnails({item}, 2);
    f.scheduler.advance(500ms);
    // Moving the clock 500 ms delivers no answer while the fetch is still unfinished.
    QCOMPARE(answers.size(), 0);
    server.releaseAll();
    server.setHolding(false);

    // Two answers come, one for each loadThumbnail call; the preload has no completion.
    QVERIFY(pumpUntil(f.scheduler, [&] { return answers.size() == 2; }));
    for (const QImage& image : std::as_const(answers)) {
        QCOMPARE(image.isNull(), failing);
        if (!failing)
            QCOMPARE(image.size(), QSize(32, 24));
    }
    f.scheduler.advance(1s);
    QCoreApplication::processEvents();
    // After a further second and the event loop, one request is still the only one made, and no
    // extra answer arrived.
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(answers.size(), 2);
    if (whileHeld)
        QCOMPARE(started.count(), 0); // the preload found the fetch under way

    // Once it ended, a new request asks again when the first one brought nothing.
    f.thumbnails.loadThumbnail(item, nullptr, record);
    QVERIFY(pumpUntil(f.scheduler, [&] { return answers.size() == 3; }));
    QCOMPARE(server.requestCount(), failing ? 2 : 1);
}

void TestThumbnailCache::preloadStartsAtMostCountRequestsPerWindow()
{
    TestHttpServer server;
    server.route("GET", QStringLiteral("/thumbs/*"),
                 HttpResponse::bytes(CatalogueFixtures::jpeg(QSize(16, 16)), "image/jpeg"));
    QTemporaryDir data;
    CacheRig f(data.path());
    QList<WallpaperItem> items;
    for (int i = 1; i <= 30; ++i)
        items << itemWithThumbnail(QStringLiteral("photo_%1").arg(i),
                                   server.url(QStringLiteral("/thumbs/%1.jpeg").arg(i)).toString());
    QSignalSpy started(&f.thumbnails, &ThumbnailCache::preloadRequestStarted);
    QSignalSpy saved(&f.thumbnails, &ThumbnailCache::thumbnailSaved);

    // 30 items with count 2: each 100 ms window may start two preload requests.
    f.thumbnails.preloadThumbnails(items, 2);
    f.scheduler.runPending();
    QCOMPARE(started.count(), 2);
    // However fast the transfers end, each window of 0.1 s starts two more.
    QVERIFY(server.waitForRequests(2));
    f.scheduler.runPending();
    QCOMPARE(started.count(), 2);
    // At 99 ms into each window nothing new starts; at 100 ms two more start. After 14 windows, 2
    // + 14 × 2 = 30, which covers every item.
    for (int window = 1; window <= 14; ++window) {
        f.scheduler.advance(99ms);
        QCOMPARE(started.count(), 2 * window);
        f.scheduler.advance(1ms);
        QCOMPARE(started.count(), 2 * (window + 1));
    }
    // Requests start in list order, from photo_1 to photo_30.
    QCOMPARE(started.first().first().toString(), QStringLiteral("photo_1"));
    QCOMPARE(started.last().first().toString(), QStringLiteral("photo_30"));
    QVERIFY(pumpUntil(f.scheduler, [&] { return saved.count() == 30; }));
    QCOMPARE(f.thumbnails.memoryThumbnail(items.last()).size(), QSize(16, 16));
    QCOMPARE(server.requestCount(), 30);
}

void TestThumbnailCache::preloadSkipsItemsOnDiskAndBadAddresses()
{
    TestHttpServer server;
    server.route("GET", QStringLiteral("/thumbs/*"),
                 HttpResponse::bytes(CatalogueFixtures::jpeg(QSize(16, 16)), "image/jpeg"));
    QTemporaryDir data;
    CacheRig f(data.path());
    // photo_1 waits on disk from an earlier run.
    QFile file(f.thumbnails.thumbnailFile(QStringLiteral("photo_1")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(CatalogueFixtures::jpeg(QSize(20, 20)));
    file.close();

    // photo_2 has no address, photo_3 uses ftp, and photo_4 points at the reserved invalid domain.
    // The test shows that none of them starts a preload request.
    const QList<WallpaperItem> items{
        itemWithThumbnail(QStringLiteral("photo_1"), server.url(QStringLiteral("/thumbs/1.jpeg")).toString()),
        itemWithThumbnail(QStringLiteral("photo_2"), QString()),
        itemWithThumbnail(QStringLiteral("photo_3"), QStringLiteral("ftp://127.0.0.1/3.jpeg")),
        itemWithThumbnail(QStringLiteral("photo_4"), QStringLiteral("http://example.invalid/4.jpeg")),
        itemWithThumbnail(QStringLiteral("photo_5"), server.url(QStringLiteral("/thumbs/5.jpeg")).toString()),
        itemWithThumbnail(QStringLiteral("photo_6"), server.url(QStringLiteral("/thumbs/6.jpeg")).toString()),
    };
    QSignalSpy started(&f.thumbnails, &ThumbnailCache::preloadRequestStarted);
    // With count 1 only one request may start per window, so photo_5 takes the first window and
    // photo_6 the next.
    f.thumbnails.preloadThumbnails(items, 1);
    f.scheduler.runPending();
    // The disk hit fills memory; the bad addresses free their slot at once.
    QCOMPARE(f.thumbnails.memoryThumbnail(items.first()).size(), QSize(20, 20));
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.first().first().toString(), QStringLiteral("photo_5"));
    f.scheduler.advance(100ms);
    QCOMPARE(started.count(), 2);
    QCOMPARE(started.last().first().toString(), QStringLiteral("photo_6"));
    QVERIFY(server.waitForRequests(2));
    // A further second brings no new request: the skipped items are not retried.
    f.scheduler.advance(1s);
    QCoreApplication::processEvents();
    QCOMPARE(server.requestCount(), 2);
}

// The cache on the real scheduler: thumbnails are read from disk, decoded and
// written on worker threads, and every answer comes back on the main thread (the
// test also runs under ThreadSanitizer with `make test SANITIZE=thread`).
void TestThumbnailCache::thumbnailsOnRealWorkerThreads()
{
    TestHttpServer server;
    server.route("GET", QStringLiteral("/thumbs/*"),
                 HttpResponse::bytes(CatalogueFixtures::jpeg(QSize(32, 24)), "image/jpeg"));
    QList<WallpaperItem> items;
    for (int i = 1; i <= 12; ++i)
        items << itemWithThumbnail(QStringLiteral("photo_%1").arg(i),
                                   server.url(QStringLiteral("/thumbs/%1.jpeg").arg(i)).toString());
    QTemporaryDir data;
    QtScheduler threads; // the real one
    // Taken before any work starts, so each completion can compare its own thread against it.
    QThread* const mainThread = QThread::currentThread();
    {
        ThreadedThumbnails running(data.path(), threads);
        ThumbnailCache& cache = running.thumbnails;
        int answered = 0;
        bool rightThread = true;
        // A context object is passed with each load; it lives until all six answers have been
        // counted.
        QObject context;
        for (int i = 0; i < 6; ++i) {
            cache.loadThumbnail(items.at(i), &context, [&](QImage image) {
                ++answered;
                rightThread = rightThread && QThread::currentThread() == mainThread && image.size() == QSize(32, 24);
            });
        }
        // The preload covers all 12 items, six of them already being loaded, so it must join or
        // skip those fetches.
        cache.preloadThumbnails(items, 3);
        // qWaitFor spins the real event loop for up to 15 s, until all six answers have come and
        // all 12 files are written.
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
    // At least one request per item was made; the check allows more than 12.
    QVERIFY(requests >= 12);

    // A cache that goes while its workers still read: their answers are dropped.
    {
        ThreadedThumbnails going(data.path(), threads);
        ThumbnailCache& gone = going.thumbnails;
        // The completion must never run, because the rig is destroyed at the end of this block
        // while its loads are pending.
        gone.loadThumbnail(items.first(), nullptr, [](QImage) { QFAIL("answered after the cache was gone"); });
        gone.preloadThumbnails(items, 3);
    }
    // The workers end what they were handed, and what they hand back to the main
    // thread finds the cache gone; its transfers went with it.
    threads.finishBackgroundWork();
    QCoreApplication::processEvents();

    // A new run reads every thumbnail from disk; the network is not asked again.
    ThreadedThumbnails again(data.path(), threads);
    ThumbnailCache& restarted = again.thumbnails;
    int fromDisk = 0;
    for (const WallpaperItem& item : std::as_const(items))
        restarted.loadThumbnail(item, nullptr,
                                [&](QImage image) { fromDisk += image.size() == QSize(32, 24) ? 1 : 0; });
    QVERIFY(QTest::qWaitFor([&] { return fromDisk == 12; }, 15000));
    // No request is added: all 12 answers come from the files written by the first block.
    QCOMPARE(server.requestCount(), requests);
}

MURALIS_TEST_MAIN(TestThumbnailCache)

} // namespace tst_thumbnailcache

#include "tst_thumbnailcache.moc"
