// "Clear cache" and the cache size of the settings page: what counts as the cache,
// what clearing takes and what it never touches.

#include "catalog/CacheManager.h"
#include "core/GlobalNotificationManager.h"
#include "platform/fake/FakeScheduler.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace muralis;

namespace {

void writeFile(const QString& path, qint64 size)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
}

struct Fixture {
    explicit Fixture(const QString& dataFolder)
        : notices(scheduler)
        , cache(dataFolder, scheduler, notices, [] { return CacheCleanupFrequency::never; })
    {
        scheduler.runPending();
    }
    qint64 measure()
    {
        qint64 bytes = -1;
        cache.measureCache(&cache, [&bytes](qint64 measured) { bytes = measured; });
        scheduler.runPending();
        return bytes;
    }
    FakeScheduler scheduler;
    GlobalNotificationManager notices;
    CacheManager cache;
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
        f.cache.clearCache(&f.cache, [&freed](qint64 bytes) { freed = bytes; });
        // Off the main thread: nothing has gone before the work ran.
        QVERIFY(QFile::exists(root.filePath(cached.first())));
        QCOMPARE(freed, -1);
        f.scheduler.runPending();
        QCOMPARE(freed, qint64(1000 + 20000 + 300 + 40));
        for (const QString& name : cached)
            QVERIFY2(!QFile::exists(root.filePath(name)), qPrintable(name));
        for (const QString& name : kept)
            QVERIFY2(QFile::exists(root.filePath(name)), qPrintable(name));
        QVERIFY(QFile::exists(outside));
        // The folders stay, ready for the next files.
        QVERIFY(QFileInfo(f.cache.thumbnailCacheDirectory()).isDir());
        QVERIFY(QFileInfo(f.cache.videoCacheDirectory()).isDir());
        QCOMPARE(f.measure(), qint64(0));
    }

    void clearingForgetsThumbnailsHeldInMemory()
    {
        QTemporaryDir data;
        Fixture f(data.path());
        WallpaperItem item;
        item.id = QStringLiteral("photo_1");
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        f.cache.cacheThumbnail(image, item);
        f.scheduler.runPending();
        QVERIFY(!f.cache.memoryThumbnail(item).isNull());
        f.cache.clearCache(&f.cache, [](qint64) {});
        f.scheduler.runPending();
        QVERIFY(f.cache.memoryThumbnail(item).isNull());
        QVERIFY(f.cache.cachedThumbnail(item).isNull());
    }

    void answerIsDroppedWhenItsContextWent()
    {
        QTemporaryDir data;
        Fixture f(data.path());
        bool answered = false;
        {
            QObject context;
            f.cache.measureCache(&context, [&answered](qint64) { answered = true; });
        }
        f.scheduler.runPending();
        QVERIFY(!answered);
    }
};

MURALIS_TEST_MAIN(TestCacheClearing)
#include "tst_cacheclearing.moc"
