/*
 * Tests the video preview cache through a CacheRig built on a temporary data folder. Each test
 * calls loadVideoPreview with an address, an item and a resolution, then drives the rig's
 * scheduler with pumpUntil or advance until the completion runs. The outcome is read from the
 * player handed to the completion, the previewProgressUpdated posts, the rig's previewEnds list
 * and the files left in the video cache directory. A local TestHttpServer shapes each transfer
 * with piece sizes, delays, dropped connections and held requests, so that progress, failure,
 * sharing and cancellation can each be observed. Every test makes its own folder and rig, so no
 * state passes from one test to the next.
 */
#include "support/TestMain.h"

#include "CacheTestKit.h"
#include "core/DownloadStats.h"
#include "support/CatalogueFixtures.h"
#include "support/OpenFiles.h"
#include "support/PumpUntil.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <array>

namespace tst_previewvideos {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

class TestPreviewVideos : public QObject {
    Q_OBJECT
private slots:
    void keysAndFiles();
    void unsafeNamesStayOffTheDisk_data();
    void unsafeNamesStayOffTheDisk();
    void stalledPreviewTellsAFallingSpeed();
    void previewDownloadShowsProgressAndCachesThePlayer();
    void failedPreviewDownloadStoresNothing_data();
    void failedPreviewDownloadStoresNothing();
    void requestsForTheSameFileShareOneDownload();
    void cancellingEndsTheDownloadOnceNoOneWaits();
    void missingPreviewCreatesNoPlayer();
    void cachedPreviewPlays();
};

// Checks both naming rules on one example: id video_42 with resolution small gives the key
// video_video_42_small and the file video_42_small.mp4 in the video cache directory.
void TestPreviewVideos::keysAndFiles()
{
    QTemporaryDir data;
    CacheRig f(data.path());
    QCOMPARE(PreviewVideos::videoKey(QStringLiteral("video_42"), QStringLiteral("small")),
             QStringLiteral("video_video_42_small"));
    QCOMPARE(f.previews.videoFile(QStringLiteral("video_42"), QStringLiteral("small")),
             f.folder.videoCacheDirectory() + QStringLiteral("/video_42_small.mp4"));
}

// Each row holds one name the cache must refuse: an id that climbs out of the folder, an id with a
// separator, an id with a prefix the cache does not accept, an empty id, a climbing resolution, or
// a resolution it does not know.
void TestPreviewVideos::unsafeNamesStayOffTheDisk_data()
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

void TestPreviewVideos::unsafeNamesStayOffTheDisk()
{
    QFETCH(QString, id);
    QFETCH(QString, resolution);
    QTemporaryDir data;
    CacheRig f(data.path());
    // A refused name gives an empty path, so no file name can be built from it.
    QCOMPARE(f.previews.videoFile(id, resolution), QString());

    bool called = false;
    PreviewVideos::PlayerPtr player;
    // The address is port 1 on the loopback, which this test does not serve. The completion must
    // still run, and it must get a null player.
    f.previews.loadVideoPreview(QUrl(QStringLiteral("http://127.0.0.1:1/v.mp4")), itemWithThumbnail(id, {}), resolution,
                                nullptr, [&](PreviewVideos::PlayerPtr p) {
                                    called = true;
                                    player = p;
                                });
    QVERIFY(pumpUntil(f.scheduler, [&] { return called; }));
    QVERIFY(!player);
    // Walks every file under the whole cache directory, subfolders included. The failure message
    // names the first file found.
    QDirIterator it(f.folder.cacheDirectory(), QDir::Files, QDirIterator::Subdirectories);
    QVERIFY2(!it.hasNext(), qPrintable(it.hasNext() ? it.next() : QString()));
}

// A preview's speed is told as a library download's is: what arrived over the last
// seconds, so it falls to nothing while a stalled transfer sends nothing.
void TestPreviewVideos::stalledPreviewTellsAFallingSpeed()
{
    TestHttpServer server;
    // 40 000 bytes are sent in pieces of 10 000, with 60 s between pieces, so within the test only
    // the first piece arrives and progress stays at 10 000 / 40 000 = 0.25.
    HttpResponse stalled = HttpResponse::bytes(QByteArray(40'000, 'v'), "video/mp4");
    stalled.pieceSize = 10'000;
    stalled.pieceDelayMs = 60'000; // the first piece, then nothing
    server.route("GET", QStringLiteral("/v.mp4"), stalled);
    QTemporaryDir data;
    CacheRig f(data.path());
    QList<DownloadProgress> posts;
    QObject::connect(&f.previews, &PreviewVideos::previewProgressUpdated,
                     [&](const DownloadProgress& update) { posts.append(update); });
    const auto request = f.previews.loadVideoPreview(server.url(QStringLiteral("/v.mp4")),
                                                     itemWithThumbnail(QStringLiteral("video_9"), {}),
                                                     QStringLiteral("small"), nullptr, [](PreviewVideos::PlayerPtr) {});
    // Waits until a post shows bytes received, so the five steps below start from a known point in
    // the transfer.
    QVERIFY(pumpUntil(f.scheduler, [&] {
        return !posts.isEmpty() && posts.last().stats.value_or(DownloadStats()).bytesDownloaded > 0;
    }));

    QStringList speeds;
    for (int second = 1; second <= 5; ++second) {
        const qsizetype before = posts.size();
        // Each advance of one progress interval must bring at least one new post, even though no
        // byte arrives.
        f.scheduler.advance(PreviewVideos::PreviewProgressInterval);
        QVERIFY2(posts.size() > before, qPrintable(QStringLiteral("second %1").arg(second)));
        const DownloadStats stats = posts.last().stats.value_or(DownloadStats());
        QCOMPARE(stats.bytesDownloaded, qint64(10'000));
        QCOMPARE(posts.last().progress, 0.25);
        // The speed uses 1024-byte units: 10 000 B over one second is about 9.77 kB and shows as
        // 9.8 kB/s, and the same bytes over two seconds show as 4.9 kB/s.
        speeds << stats.formattedSpeed();
    }
    // 10 000 bytes over one second, over two; then nothing came for a whole window.
    QCOMPARE(speeds,
             QStringList({QStringLiteral("9.8 kB/s"), QStringLiteral("4.9 kB/s"), QStringLiteral("0 B/s"),
                          QStringLiteral("0 B/s"), QStringLiteral("0 B/s")}));
    // Cancels the only waiting request, which ends the stalled download instead of leaving it to
    // the server's 60 s delay.
    f.previews.cancelVideoPreview(request);
}

void TestPreviewVideos::previewDownloadShowsProgressAndCachesThePlayer()
{
    TestHttpServer server;
    // 64 KiB in 8 KiB pieces 5 ms apart makes eight pieces, so several progress posts come before
    // the end.
    HttpResponse clip = HttpResponse::bytes(QByteArray(64 * 1024, 'v'), "video/mp4");
    clip.pieceSize = 8 * 1024;
    clip.pieceDelayMs = 5;
    server.route("GET", QStringLiteral("/media/videos/42.mp4"), clip);
    QTemporaryDir data;
    CacheRig f(data.path());
    WallpaperItem item = itemWithThumbnail(QStringLiteral("video_42"), {});
    item.isVideo = true;

    QList<DownloadProgress> posts;
    QObject::connect(&f.previews, &PreviewVideos::previewProgressUpdated,
                     [&](const DownloadProgress& update) { posts.append(update); });
    PreviewVideos::PlayerPtr player;
    bool called = false;
    f.previews.loadVideoPreview(server.url(QStringLiteral("/media/videos/42.mp4")), item, QStringLiteral("medium"),
                                nullptr, [&](PreviewVideos::PlayerPtr p) {
                                    called = true;
                                    player = p;
                                });
    // The first report goes out before the call returns.
    QCOMPARE(posts.size(), 1);
    // The post is identified by the key for the requested resolution, medium, not by the item id
    // alone.
    QCOMPARE(posts.first().downloadId, QStringLiteral("video_video_42_medium"));
    QCOMPARE(posts.first().progress, 0.0);
    // Stats are present from the first post, while progress is still zero.
    QVERIFY(posts.first().stats.has_value());

    QVERIFY(pumpUntil(f.scheduler, [&] { return called; }));
    QVERIFY(player);
    // previewEnds records each finished download as its key followed by ok or failed. Here there
    // is exactly one entry.
    QCOMPARE(f.previewEnds, QStringList{QStringLiteral("video_video_42_medium ok")});
    const QString file = f.previews.videoFile(QStringLiteral("video_42"), QStringLiteral("medium"));
    QCOMPARE(file, f.folder.videoCacheDirectory() + QStringLiteral("/video_42_medium.mp4"));
    QCOMPARE(QFileInfo(file).size(), 64 * 1024);
    // Only the finished file is in the folder, with no partial or temporary file beside it.
    QCOMPARE(QDir(f.folder.videoCacheDirectory()).entryList(QDir::Files),
             QStringList{QStringLiteral("video_42_medium.mp4")});
    QCOMPARE(player->source(), QUrl::fromLocalFile(file));
    // The player repeats the clip without end.
    QCOMPARE(player->loops(), int(QMediaPlayer::Infinite));

    // Every later report goes out once.
    QVERIFY(posts.size() >= 2);
    const DownloadProgress last = posts.last();
    QCOMPARE(last.progress, 1.0);
    const DownloadStats stats = last.stats.value_or(DownloadStats());
    QCOMPARE(stats.bytesDownloaded, 64 * 1024);
    QCOMPARE(stats.totalBytes, 64 * 1024);
    // The final state, with progress 1.0 and all 64 KiB counted, is posted only once.
    QCOMPARE(std::count(posts.begin(), posts.end(), last), 1);

    // Cached now: the same player, at once, without a notice or a post.
    const qsizetype postsBefore = posts.size();
    PreviewVideos::PlayerPtr again;
    f.previews.loadVideoPreview(server.url(QStringLiteral("/media/videos/42.mp4")), item, QStringLiteral("medium"),
                                nullptr, [&](PreviewVideos::PlayerPtr p) { again = p; });
    QCOMPARE(again.get(), player.get());
    QCOMPARE(f.previews.cachedVideoPlayer(item, QStringLiteral("medium")).get(), player.get());
    // Runs anything the second load may have queued. Neither the post count nor the server's
    // request count may change.
    f.scheduler.runPending();
    QCOMPARE(posts.size(), postsBefore);
    QCOMPARE(server.requestCount(), 1);
}

void TestPreviewVideos::failedPreviewDownloadStoresNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("error page") << "status404";
    QTest::newRow("connection dropped") << "dropped";
    QTest::newRow("empty answer") << "empty";
}

void TestPreviewVideos::failedPreviewDownloadStoresNothing()
{
    QFETCH(QString, kind);
    TestHttpServer server;
    // Three ways to fail: a 404 that still carries a 4096-byte body, a connection cut after 100
    // bytes, or an answer whose body is empty.
    HttpResponse response = HttpResponse::bytes(QByteArray(4096, 'e'), "video/mp4");
    if (kind == u"status404")
        response.status = 404;
    else if (kind == u"dropped")
        response.dropAfterBytes = 100;
    else
        response.body.clear();
    server.route("GET", QStringLiteral("/v.mp4"), response);
    QTemporaryDir data;
    CacheRig f(data.path());
    const WallpaperItem item = itemWithThumbnail(QStringLiteral("video_7"), {});
    bool called = false;
    PreviewVideos::PlayerPtr player;
    f.previews.loadVideoPreview(server.url(QStringLiteral("/v.mp4")), item, QStringLiteral("small"), nullptr,
                                [&](PreviewVideos::PlayerPtr p) {
                                    called = true;
                                    player = p;
                                });
    QVERIFY(pumpUntil(f.scheduler, [&] { return called; }));
    QVERIFY(!player);
    // No partial file is left behind after any of the three failures.
    QVERIFY(QDir(f.folder.videoCacheDirectory()).isEmpty());
    QVERIFY(!f.previews.cachedVideoPlayer(item, QStringLiteral("small")));
    // The download ends once, and it ends as failed.
    QCOMPARE(f.previewEnds, QStringList{QStringLiteral("video_video_7_small failed")});
}

void TestPreviewVideos::requestsForTheSameFileShareOneDownload()
{
    TestHttpServer server;
    // The wildcard route serves any path under /v/. While holding, the server keeps requests
    // unanswered, so all four loads are made before any of them completes.
    server.route("GET", QStringLiteral("/v/*"), HttpResponse::bytes(QByteArray(32 * 1024, 'v'), "video/mp4"));
    server.setHolding(true);
    QTemporaryDir data;
    CacheRig f(data.path());
    const WallpaperItem item = itemWithThumbnail(QStringLiteral("video_5"), {});
    std::array<PreviewVideos::PlayerPtr, 4> players;
    int answers = 0;
    // into(slot) builds a completion that stores the player in that slot and counts the answer.
    // slot is captured by value because into returns long before the completion runs.
    const auto into = [&](int slot) {
        return [&, slot](PreviewVideos::PlayerPtr p) {
            players[slot] = p;
            ++answers;
        };
    };
    const auto first = f.previews.loadVideoPreview(server.url(QStringLiteral("/v/1.mp4")), item,
                                                   QStringLiteral("medium"), nullptr, into(0));
    const auto second = f.previews.loadVideoPreview(server.url(QStringLiteral("/v/1.mp4")), item,
                                                    QStringLiteral("medium"), nullptr, into(1));
    // Another size or another address is a download of its own.
    const auto otherSize = f.previews.loadVideoPreview(server.url(QStringLiteral("/v/1.mp4")), item,
                                                       QStringLiteral("small"), nullptr, into(2));
    const auto otherAddress = f.previews.loadVideoPreview(server.url(QStringLiteral("/v/2.mp4")), item,
                                                          QStringLiteral("medium"), nullptr, into(3));
    // Each load returns a nonzero request id. Two loads of the same download still get distinct
    // ids, so each can be cancelled alone.
    QVERIFY(first != 0 && second != 0 && first != second && otherSize != 0 && otherAddress != 0);
    // Three held requests: the first two loads share one transfer, and the other size and the
    // other address each make their own.
    QVERIFY(pumpUntil(f.scheduler, [&] { return server.heldCount() == 3; }));
    server.setHolding(false);
    server.releaseAll();
    QVERIFY(pumpUntil(f.scheduler, [&] { return answers == 4; }));
    QCOMPARE(server.requestCount(), 3);
    QVERIFY(std::all_of(players.cbegin(), players.cend(), [](const PreviewVideos::PlayerPtr& p) { return bool(p); }));
    // The two requests that shared a download receive the same player object.
    QCOMPARE(players[0].get(), players[1].get());
    // Cancelling an answered request changes nothing.
    f.previews.cancelVideoPreview(otherSize);
    QCOMPARE(f.previews.cachedVideoPlayer(item, QStringLiteral("small")).get(), players[2].get());
    // No late completion may run after the cancel, so the answer count stays at 4.
    f.scheduler.runPending();
    QCOMPARE(answers, 4);
}

void TestPreviewVideos::cancellingEndsTheDownloadOnceNoOneWaits()
{
    TestHttpServer server;
    // A large file that trickles in: it would take seconds.
    HttpResponse slow = HttpResponse::bytes(QByteArray(8 * 1024 * 1024, 'v'), "video/mp4");
    slow.pieceSize = 16 * 1024;
    slow.pieceDelayMs = 10;
    server.route("GET", QStringLiteral("/v.mp4"), slow);
    QTemporaryDir data;
    CacheRig f(data.path());
    const WallpaperItem item = itemWithThumbnail(QStringLiteral("video_6"), {});
    const QString downloadId = QStringLiteral("video_video_6_medium");
    int posts = 0;
    QObject::connect(&f.previews, &PreviewVideos::previewProgressUpdated,
                     [&](const DownloadProgress& update) { posts += update.downloadId == downloadId; });
    const auto ended = [&] { return f.previewEnds.contains(downloadId + QStringLiteral(" failed")); };
    int answers = 0;
    const auto first = f.previews.loadVideoPreview(server.url(QStringLiteral("/v.mp4")), item, QStringLiteral("medium"),
                                                   nullptr, [&](PreviewVideos::PlayerPtr) { ++answers; });
    const auto second
        = f.previews.loadVideoPreview(server.url(QStringLiteral("/v.mp4")), item, QStringLiteral("medium"), nullptr,
                                      [&](PreviewVideos::PlayerPtr) { ++answers; });
    const QString videos = f.folder.videoCacheDirectory();
    // More than two posts and exactly one open file in the video folder show that the partial file
    // is being written.
    QVERIFY(pumpUntil(f.scheduler, [&] { return posts > 2 && openFilesIn(videos) == 1; }));

    // Someone still waits: the download goes on.
    f.previews.cancelVideoPreview(first);
    const int postsBefore = posts;
    // Two more posts after the first cancel show that the transfer still moves.
    QVERIFY(pumpUntil(f.scheduler, [&] { return posts > postsBefore + 2; }));
    QCOMPARE(server.closedConnections(), 0);
    QVERIFY(!ended());

    // No one waits any more: the download ends at once, then the connection and the
    // partial file go.
    f.previews.cancelVideoPreview(second);
    QCOMPARE(f.previewEnds, QStringList{downloadId + QStringLiteral(" failed")});
    QVERIFY(pumpUntil(
        f.scheduler, [&] { return server.closedConnections() == 1; }, 3000));
    QVERIFY(pumpUntil(
        f.scheduler, [&] { return openFilesIn(videos) == 0; }, 3000));
    const int postsAtEnd = posts;
    // With the connection gone no byte can come; the progress timer runs on the clock.
    f.scheduler.advance(2 * PreviewVideos::PreviewProgressInterval);
    QCOMPARE(posts, postsAtEnd);
    // No completion ran for either cancelled request.
    QCOMPARE(answers, 0);
    QVERIFY(QDir(videos).isEmpty());
    QVERIFY(!f.previews.cachedVideoPlayer(item, QStringLiteral("medium")));
    f.previews.cancelVideoPreview(second); // once more: nothing happens

    // A cancel that comes before the download even began: it never starts.
    const auto cancelledAtOnce
        = f.previews.loadVideoPreview(server.url(QStringLiteral("/v.mp4")), item, QStringLiteral("medium"), nullptr,
                                      [&](PreviewVideos::PlayerPtr) { ++answers; });
    // Cancelled in the same turn it was made, before the scheduler runs. It still adds one failed
    // entry to previewEnds, as the final list shows.
    f.previews.cancelVideoPreview(cancelledAtOnce);

    // A later request downloads afresh, whole.
    server.route("GET", QStringLiteral("/v.mp4"), HttpResponse::bytes(QByteArray(4096, 'w'), "video/mp4"));
    PreviewVideos::PlayerPtr player;
    f.previews.loadVideoPreview(server.url(QStringLiteral("/v.mp4")), item, QStringLiteral("medium"), nullptr,
                                [&](PreviewVideos::PlayerPtr p) { player = p; });
    QVERIFY(pumpUntil(f.scheduler, [&] { return bool(player); }));
    QCOMPARE(QFileInfo(f.previews.videoFile(item.id, QStringLiteral("medium"))).size(), 4096);
    // The answer count stays at zero: the completion of the request cancelled at once never ran.
    QCOMPARE(answers, 0);
    // Each download begun ended once: the cancelled, the one cancelled at once, the whole one.
    QCOMPARE(f.previewEnds,
             (QStringList{downloadId + QStringLiteral(" failed"), downloadId + QStringLiteral(" failed"),
                          downloadId + QStringLiteral(" ok")}));
}

void TestPreviewVideos::missingPreviewCreatesNoPlayer()
{
    QTemporaryDir data;
    CacheRig f(data.path());
    const WallpaperItem item = itemWithThumbnail(QStringLiteral("video_8"), {});
    // With no file on disk, asking for the cached player gives null and writes nothing to disk.
    QVERIFY(!f.previews.cachedVideoPlayer(item, QStringLiteral("small")));
    QVERIFY(QDir(f.folder.videoCacheDirectory()).isEmpty());

    // A file from an earlier run gives one shared player.
    touch(f.previews.videoFile(QStringLiteral("video_8"), QStringLiteral("small")));
    const PreviewVideos::PlayerPtr first = f.previews.cachedVideoPlayer(item, QStringLiteral("small"));
    QVERIFY(first);
    QCOMPARE(f.previews.cachedVideoPlayer(item, QStringLiteral("small")).get(), first.get());
    // Another resolution of the same item has no file, so it gets no player.
    QVERIFY(!f.previews.cachedVideoPlayer(item, QStringLiteral("medium")));
}

void TestPreviewVideos::cachedPreviewPlays()
{
    QTemporaryDir data;
    CacheRig f(data.path());
    // makeMp4 returns an empty path when it cannot make the clip, and the test is then skipped.
    const QString clip = CatalogueFixtures::makeMp4(data.path(), QSize(160, 90), 0.5);
    if (clip.isEmpty())
        QSKIP("ffmpeg is not available");
    // Moves the clip to the exact path the cache looks up for video_12 at small.
    QVERIFY(QFile::rename(clip, f.previews.videoFile(QStringLiteral("video_12"), QStringLiteral("small"))));
    const PreviewVideos::PlayerPtr player
        = f.previews.cachedVideoPlayer(itemWithThumbnail(QStringLiteral("video_12"), {}), QStringLiteral("small"));
    QVERIFY(player);
    QVERIFY(!player->audioOutput()); // silent
    player->play();
    // Waits up to 10 s for the media to reach a loaded or buffered state.
    QTRY_VERIFY_WITH_TIMEOUT(player->mediaStatus() == QMediaPlayer::BufferedMedia
                                 || player->mediaStatus() == QMediaPlayer::LoadedMedia,
                             10000);
    QCOMPARE(player->error(), QMediaPlayer::NoError);
    QCOMPARE(player->playbackState(), QMediaPlayer::PlayingState);
    player->stop();
}

MURALIS_TEST_MAIN(TestPreviewVideos)

} // namespace tst_previewvideos

#include "tst_previewvideos.moc"
