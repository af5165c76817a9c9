// "Clear cache" and the cache size of the settings page: what counts as the cache,
// what clearing takes and what it never touches.

#include "CacheTestKit.h"
#include "catalog/DownloadTransfer.h"
#include "support/PumpUntil.h"
#include "support/TestHttpServer.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace tst_cacheclearing {

using namespace muralis;
using namespace muralis::test;

namespace {

void writeFile(const QString& path, qint64 size)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
}

// The media cache, its files never swept.
struct Fixture : CacheRig {
    explicit Fixture(const QString& dataFolder)
        : CacheRig(dataFolder, QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC), CacheCleanupFrequency::never)
    {}
    qint64 measure()
    {
        qint64 bytes = -1;
        folder.measureCache(&folder, [&bytes](qint64 measured) { bytes = measured; });
        scheduler.runPending();
        return bytes;
    }
};

} // namespace

class TestCacheClearing : public QObject {
    Q_OBJECT

private slots:
    void clearingTakesTheCacheAndNothingElse()
    {
        QTemporaryDir data;
        QTemporaryDir elsewhere;
        const QDir root(data.path());
        Fixture f(data.path());
        // The cache: thumbnails, preview videos, data and update answers.
        const QStringList cached{QStringLiteral("WallpaperCache/Thumbnails/thumb_photo_1.jpg"),
                                 QStringLiteral("WallpaperCache/Videos/video_2_small.mp4"),
                                 QStringLiteral("WallpaperCache/Data/answer.json"),
                                 QStringLiteral("UpdateCache/update_1.json")};
        const qint64 sizes[] = {1000, 20000, 300, 40};
        for (int i = 0; i < cached.size(); ++i)
            writeFile(root.filePath(cached.at(i)), sizes[i]);
        // Not the cache: the downloads, their thumbnails, the library files, the
        // user's own folder, and a file a link in the cache leads to.
        const QStringList kept{QStringLiteral("WallpaperDownloads/photo_3_large.jpg"),
                               QStringLiteral("WallpaperDownloads/Thumbnails/thumb_photo_3.jpg"),
                               QStringLiteral("favorite_items.json"), QStringLiteral("downloaded_items.json"),
                               QStringLiteral("ovelo_wallpapers/mine.png")};
        for (const QString& name : kept)
            writeFile(root.filePath(name), 5000);
        const QString outside = QDir(elsewhere.path()).filePath(QStringLiteral("holiday.jpg"));
        writeFile(outside, 7000);
        QVERIFY(QFile::link(outside, root.filePath(QStringLiteral("WallpaperCache/Thumbnails/thumb_photo_9.jpg"))));

        QCOMPARE(f.measure(), qint64(1000 + 20000 + 300 + 40));

        qint64 freed = -1;
        f.folder.clearCache(&f.folder, [&freed](qint64 bytes) { freed = bytes; });
        // Off the main thread: the answer comes in a later turn of the main thread.
        QCOMPARE(freed, -1);
        f.scheduler.runPending();
        QCOMPARE(freed, qint64(1000 + 20000 + 300 + 40));
        for (const QString& name : cached)
            QVERIFY2(!QFile::exists(root.filePath(name)), qPrintable(name));
        for (const QString& name : kept)
            QVERIFY2(QFile::exists(root.filePath(name)), qPrintable(name));
        QVERIFY(QFile::exists(outside));
        // The folders stay, ready for the next files.
        QVERIFY(QFileInfo(f.folder.thumbnailCacheDirectory()).isDir());
        QVERIFY(QFileInfo(f.folder.videoCacheDirectory()).isDir());
        QCOMPARE(f.measure(), qint64(0));
    }

    // What memory holds of the cache goes with it: the thumbnails and the preview players.
    void clearingForgetsWhatMemoryHolds()
    {
        QTemporaryDir data;
        Fixture f(data.path());
        WallpaperItem item;
        item.id = QStringLiteral("photo_1");
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        f.thumbnails.cacheThumbnail(image, item);
        f.scheduler.runPending();
        QVERIFY(!f.thumbnails.memoryThumbnail(item).isNull());
        const WallpaperItem video = itemWithThumbnail(QStringLiteral("video_2"), {});
        touch(f.previews.videoFile(video.id, QStringLiteral("small")));
        QVERIFY(f.previews.cachedVideoPlayer(video, QStringLiteral("small")));

        f.folder.clearCache(&f.folder, [](qint64) {});
        f.scheduler.runPending();
        QVERIFY(f.thumbnails.memoryThumbnail(item).isNull());
        QVERIFY(f.thumbnails.cachedThumbnail(item).isNull());
        QVERIFY(!f.previews.cachedVideoPlayer(video, QStringLiteral("small")));
    }

    // While a preview downloads, clearing leaves the partial files and the download
    // ends with its file in place; once none runs, a partial file left behind goes.
    void clearingDuringAPreviewDownloadKeepsPartialFiles()
    {
        TestHttpServer server;
        server.route("GET", QStringLiteral("/v.mp4"), HttpResponse::bytes(QByteArray(4096, 'v'), "video/mp4"));
        server.setHolding(true);
        QTemporaryDir data;
        Fixture f(data.path());
        const QString leftover
            = QDir(f.folder.videoCacheDirectory())
                  .filePath(DownloadTransfer::partialFilePattern().replace(u'*', QStringLiteral("old")));
        writeFile(leftover, 10);
        const WallpaperItem item = itemWithThumbnail(QStringLiteral("video_3"), {});
        PreviewVideos::PlayerPtr player;
        f.previews.loadVideoPreview(server.url(QStringLiteral("/v.mp4")), item, QStringLiteral("small"), nullptr,
                                    [&player](PreviewVideos::PlayerPtr p) { player = p; });
        QVERIFY(pumpUntil(f.scheduler, [&] { return server.heldCount() == 1; }));

        f.folder.clearCache(&f.folder, [](qint64) {});
        f.scheduler.runPending();
        QVERIFY(QFile::exists(leftover));
        server.setHolding(false);
        server.releaseAll();
        QVERIFY(pumpUntil(f.scheduler, [&] { return !f.previews.isDownloading(); }));
        QVERIFY(player);
        QCOMPARE(QFileInfo(f.previews.videoFile(item.id, QStringLiteral("small"))).size(), 4096);

        f.folder.clearCache(&f.folder, [](qint64) {});
        f.scheduler.runPending();
        QVERIFY(!QFile::exists(leftover));
        QVERIFY(!QFile::exists(f.previews.videoFile(item.id, QStringLiteral("small"))));
    }

    void answerIsDroppedWhenItsContextWent()
    {
        QTemporaryDir data;
        Fixture f(data.path());
        bool answered = false;
        {
            QObject context;
            f.folder.measureCache(&context, [&answered](qint64) { answered = true; });
        }
        f.scheduler.runPending();
        QVERIFY(!answered);
    }
};

MURALIS_TEST_MAIN(TestCacheClearing)

} // namespace tst_cacheclearing

#include "tst_cacheclearing.moc"
