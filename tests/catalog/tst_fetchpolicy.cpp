#include "LibraryTestKit.h"

#include "catalog/AnswerLimits.h"
#include "catalog/CacheFolder.h"
#include "catalog/PexelsAPIService.h"
#include "catalog/PreviewVideos.h"
#include "catalog/ThumbnailCache.h"
#include "catalog/UpdateManager.h"
#include "core/LocalizationManager.h"
#include "platform/fake/FakeUrlOpener.h"
#include "platform/fake/FakeUserDefaults.h"
#include "support/CatalogueFixtures.h"
#include "support/FullDisk.h"
#include "support/TestHttpServer.h"
#include "support/TestMain.h"

#include <QSignalSpy>

#include <time.h>

namespace tst_fetchpolicy {

using namespace muralis;
using namespace muralis::test;

// One policy for every fetch of the program: a redirect is followed only to the same
// scheme, host and port (never to another port of the same machine, nor to the
// machine's own or a cloud's metadata address), whether a thumbnail, a preview or a
// download asked; and each kind of answer ends at its own size limit.
class TestFetchPolicy : public QObject {
    Q_OBJECT
private slots:
    void redirectsStayOnTheirOrigin_data();
    void redirectsStayOnTheirOrigin();
    void endlessThumbnailEndsAtItsLimit();
    void endlessPreviewVideoEndsAtItsLimit();
    void compressedAnswersAreRefusedUninflated_data();
    void compressedAnswersAreRefusedUninflated();
};

namespace {
const QByteArray kPicture = CatalogueFixtures::jpeg(QSize(64, 48));

// A cache and a library over temporary folders, and the local catalogue whose
// addresses under "/photos/" answer with a redirect to `target`.
struct Fetches {
    TestHttpServer origin;
    TestHttpServer elsewhere; // another port of the same machine, serving the same picture
    LibraryRig rig;
    CacheFolder folder{rig.dataFolder(), rig.scheduler, [] { return CacheCleanupFrequency::weekly; },
                       [] { return false; }};
    ThumbnailCache cache{folder, rig.scheduler};
    QObject context;

    explicit Fetches(const QString& target)
    {
        rig.open();
        for (TestHttpServer* server : {&origin, &elsewhere})
            server->route("GET", QStringLiteral("/served/*"), HttpResponse::bytes(kPicture, "image/jpeg"));
        const QByteArray location = target == u"same origin"
            ? origin.url(QStringLiteral("/served/picture.jpg")).toEncoded()
            : target == u"another port" ? elsewhere.url(QStringLiteral("/served/picture.jpg")).toEncoded()
                                        : "http://" + target.toLatin1() + "/served/picture.jpg";
        origin.route("GET", QStringLiteral("/photos/*"),
                     HttpResponse::text("moved", 302).withHeader("Location", location));
    }
    WallpaperItem item() const
    {
        WallpaperItem photo = photoItem(1, origin.url());
        photo.thumbnailUrl = origin.url(QStringLiteral("/photos/1/tiny.jpg")).toString();
        return photo;
    }

    // Fetches the picture as `kind` asks for it: whether it came.
    bool fetch(const QString& kind)
    {
        bool ended = false;
        bool came = false;
        const auto done = [&](const QImage& image) {
            ended = true;
            came = !image.isNull();
        };
        if (kind == u"thumbnail") {
            cache.loadThumbnail(item(), &context, done);
        } else if (kind == u"preview") {
            cache.loadPreviewPhoto(item(), origin.url(QStringLiteral("/photos/1/large2x.jpg")), &context, done);
        } else if (kind == u"preview video") {
            // The sheet's and the card's video: the media cache's file, or nothing.
            rig.previews->loadVideoPreview(origin.url(QStringLiteral("/photos/1/preview.mp4")),
                                           videoItem(1, origin.url()), QStringLiteral("medium"), &context,
                                           [&](const PreviewVideos::PlayerPtr& player) {
                                               ended = true;
                                               came = player != nullptr;
                                           });
        } else {
            rig.queue->downloadWallpaper(item(), QStringLiteral("large2x"));
            if (!rig.pumpUntil([&] { return !rig.completions.isEmpty(); }, 20000))
                return false;
            rig.settle();
            return rig.completions.first().success;
        }
        if (!rig.pumpUntil([&] { return ended; }, 20000))
            return false;
        rig.settle();
        return came;
    }
};
} // namespace

void TestFetchPolicy::redirectsStayOnTheirOrigin_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("followed");
    const QList<std::pair<const char*, bool>> targets{
        {"same origin", true}, {"another port", false}, {"127.0.0.1:22", false}, {"169.254.169.254", false}};
    for (const char* kind : {"thumbnail", "preview", "preview video", "download"}) {
        for (const auto& [target, followed] : targets)
            QTest::addRow("%s, redirected to %s", kind, target)
                << QString::fromLatin1(kind) << QString::fromLatin1(target) << followed;
    }
}

void TestFetchPolicy::redirectsStayOnTheirOrigin()
{
    QFETCH(QString, kind);
    QFETCH(QString, target);
    QFETCH(bool, followed);
    Fetches f(target);

    QCOMPARE(f.fetch(kind), followed);
    QCOMPARE(f.elsewhere.requestCount(), 0);
    if (kind != u"download")
        return;
    if (followed) {
        QCOMPARE(f.rig.store->downloadedItems().size(), 1);
        QCOMPARE(LibraryRig::readBytes(f.rig.store->downloadedItems().first().filePath), kPicture);
        return;
    }
    const QString refused = f.rig.localization.localizedString(QStringLiteral("download_redirect_refused"));
    QCOMPARE(f.rig.completions.first().error, std::optional<QString>(refused));
    QCOMPARE(f.rig.errorNotices(), QStringList{refused});
    QVERIFY(f.rig.store->downloadedItems().isEmpty());
}

// A thumbnail whose body never ends is cut off once it passes the thumbnail's limit
// (a few MiB), long before a download's.
void TestFetchPolicy::endlessThumbnailEndsAtItsLimit()
{
    Fetches f(QStringLiteral("same origin"));
    HttpResponse endless = HttpResponse::bytes(QByteArray(64 * 1024, 'x'), "image/jpeg");
    endless.endless = true;
    f.origin.route("GET", QStringLiteral("/photos/*"), endless);
    QVERIFY(AnswerLimits::ThumbnailBytes <= 8 * AnswerLimits::MiB);

    QVERIFY(!f.fetch(QStringLiteral("thumbnail")));
    // The connection went with the answer: nothing more is sent. What was sent is the
    // limit, and what the connection holds on its way (a few MiB), not a download's 100 MiB.
    QVERIFY(QTest::qWaitFor([&] { return f.origin.closedConnections() >= 1; }, 5000));
    const qint64 sent = f.origin.endlessBytesSent();
    QCoreApplication::processEvents(); // the server's next turn of writing finds the connection gone
    QCOMPARE(f.origin.endlessBytesSent(), sent);
    QVERIFY2(sent >= AnswerLimits::ThumbnailBytes && sent < 32 * AnswerLimits::MiB, qPrintable(QString::number(sent)));
}

// The preview video's endless body ends at the preview's limit too (what the disk
// holds for it: a small disk of its own here, so the test sends megabytes, not the
// 256 MiB a roomy disk allows): no player is handed the address to stream it around
// the limit, and the failure tells why.
void TestFetchPolicy::endlessPreviewVideoEndsAtItsLimit()
{
    Fetches f(QStringLiteral("same origin"));
    const QString videos = f.rig.cacheFolder->videoCacheDirectory();
    QVERIFY(QDir().mkpath(videos));
    FullDisk disk(videos, QString::number(16 * AnswerLimits::MiB));
    if (!disk.mounted())
        QSKIP("This system does not let the test mount a small file system");
    const qint64 limit = std::min(AnswerLimits::videoBytes(videos), AnswerLimits::PreviewVideoBytes);
    QVERIFY(limit > 0 && limit <= 8 * AnswerLimits::MiB);
    HttpResponse endless = HttpResponse::bytes(QByteArray(64 * 1024, 'v'), "video/mp4");
    endless.endless = true;
    f.origin.route("GET", QStringLiteral("/photos/*"), endless);

    QVERIFY(!f.fetch(QStringLiteral("preview video")));
    QVERIFY(QTest::qWaitFor([&] { return f.origin.closedConnections() >= 1; }, 5000));
    const qint64 sent = f.origin.endlessBytesSent();
    QVERIFY2(sent >= limit && sent < limit + 32 * AnswerLimits::MiB, qPrintable(QString::number(sent)));
    QCOMPARE(f.origin.requestCount(), 1);
    const QString why = f.rig.previews->failureText(videoItem(1, f.origin.url()), QStringLiteral("medium"));
    QVERIFY2(why.contains(localizedDataSize(limit)), qPrintable(why));
    QVERIFY(QDir(videos).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

namespace {
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}
} // namespace

// A compressed answer inflates where it is read, before any limit counts it: two MiB
// of gzip are two GiB of zeros, seconds of a core on the window's thread. Every fetch
// asks for answers as they are and refuses one compressed all the same, uninflated:
// within a fraction of a second of processor time, on any thread, and the window's
// thread stays free.
void TestFetchPolicy::compressedAnswersAreRefusedUninflated_data()
{
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"thumbnail", "preview", "preview video", "download", "search", "update check"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void TestFetchPolicy::compressedAnswersAreRefusedUninflated()
{
    QFETCH(QString, kind);
    static const QByteArray bomb = CatalogueFixtures::gzipBomb(2048 * AnswerLimits::MiB);
    Fetches f(QStringLiteral("same origin"));
    const auto compressed
        = [](const QByteArray& type) { return HttpResponse::bytes(bomb, type).withHeader("Content-Encoding", "gzip"); };
    f.origin.route("GET", QStringLiteral("/photos/*"), compressed("image/jpeg"));
    f.origin.route("GET", QStringLiteral("/v1/search"), compressed("application/json"));
    f.origin.route("GET", QStringLiteral("/app/update/check.php"), compressed("application/json"));

    const double processBefore = processCpuSeconds();
    const double mainBefore = threadCpuSeconds();
    if (kind == u"search") {
        PexelsAPIService service(
            PexelsAPIService::Endpoints{QStringLiteral("key"), f.origin.url(QStringLiteral("/v1")).toString(),
                                        f.origin.url(QStringLiteral("/videos")).toString(),
                                        QStringLiteral("https://www.pexels.com/api/")},
            [] { return QString(); }, f.rig.notices, f.rig.scheduler, false);
        QSignalSpy finished(&service, &PexelsAPIService::searchFinished);
        service.searchWallpapers(QStringLiteral("sea"), WallpaperCategory::all, WallpaperOrientation::allOrientations,
                                 WallpaperType::image, 1, 15);
        QVERIFY(f.rig.pumpUntil([&] { return finished.count() > 0; }, 20000));
        QVERIFY(service.wallpapers().isEmpty());
        QVERIFY(service.errorMessage().has_value());
    } else if (kind == u"update check") {
        QTemporaryDir folder;
        FakeUserDefaults defaults;
        FakeUrlOpener opener;
        UpdateManager updates(
            UpdateManager::updateCheckUrlFor(f.origin.url().toString()), folder.path(), QStringLiteral("1.0"),
            f.rig.scheduler, defaults, opener, [] { return QString(); }, [] { return UpdateCheckFrequency::weekly; });
        QSignalSpy finished(&updates, &UpdateManager::checkFinished);
        updates.checkForUpdates();
        QVERIFY(f.rig.pumpUntil([&] { return finished.count() > 0; }, 20000));
        QCOMPARE(finished.first().first().toBool(), false);
    } else {
        QVERIFY(!f.fetch(kind));
    }
    const double process = processCpuSeconds() - processBefore;
    const double main = threadCpuSeconds() - mainBefore;
    QVERIFY2(process < 1.0, qPrintable(QString::number(process)));
    QVERIFY2(main < 0.5, qPrintable(QString::number(main)));
    // Asked for as it is.
    QVERIFY(!f.origin.requests().isEmpty());
    QCOMPARE(f.origin.requests().last().header("Accept-Encoding"), QByteArray("identity"));
    if (kind == u"download")
        QVERIFY(f.rig.store->downloadedItems().isEmpty());
}

MURALIS_TEST_MAIN(TestFetchPolicy)

} // namespace tst_fetchpolicy

#include "tst_fetchpolicy.moc"
