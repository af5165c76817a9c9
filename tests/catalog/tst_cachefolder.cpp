/*
 * Tests the folder service of the media cache over a temporary data folder on the virtual clock.
 * It checks the four folders it makes under WallpaperCache, the static age sweep over any list of
 * folders, the sweep at creation and the daily sweep that reads the cleanup frequency each time it
 * runs. File ages are set by where the rig's virtual clock starts, or by the "now" passed to
 * cleanupExpiredFiles, so no test waits days. Each age is read through createdAt, as the sweep
 * reads it.
 */
#include "support/TestMain.h"

#include "CacheTestKit.h"
#include "support/PumpUntil.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace tst_cachefolder {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

// QtTest runs these private slots one after another in declaration order, and each builds its own
// QTemporaryDir, so no test sees another's files.
class TestCacheFolder : public QObject {
    Q_OBJECT
private slots:
    void foldersAreMadeAtStart();
    void sweepRemovesOnlyFilesOlderThanSevenDays();
    void sweepRunsAtCreation();
    void sweepFollowsTheCleanupFrequency();
};

// Building the rig is enough: all four folders exist once its constructor returns. Each getter
// gives the plainly joined path with no trailing separator, so a string comparison works.
void TestCacheFolder::foldersAreMadeAtStart()
{
    QTemporaryDir data;
    CacheRig f(data.path());
    const QString root = QDir(data.path()).filePath(QStringLiteral("WallpaperCache"));
    QCOMPARE(f.folder.cacheDirectory(), root);
    QCOMPARE(f.folder.thumbnailCacheDirectory(), root + QStringLiteral("/Thumbnails"));
    QCOMPARE(f.folder.videoCacheDirectory(), root + QStringLiteral("/Videos"));
    QCOMPARE(f.folder.dataCacheDirectory(), root + QStringLiteral("/Data"));
    for (const QString& folder : QStringList{root, root + QStringLiteral("/Thumbnails"),
                                             root + QStringLiteral("/Videos"), root + QStringLiteral("/Data")})
        QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
}

void TestCacheFolder::sweepRemovesOnlyFilesOlderThanSevenDays()
{
    QTemporaryDir data;
    const QString thumbs = QDir(data.path()).filePath(QStringLiteral("Thumbnails"));
    const QString videos = QDir(data.path()).filePath(QStringLiteral("Videos"));
    QDir().mkpath(thumbs);
    // The clip two levels down keeps old-folder from being empty, so removing it needs a recursive
    // delete, and the folder still counts as one entry in the sweep's total.
    QDir().mkpath(QDir(videos).filePath(QStringLiteral("old-folder/inner")));
    touch(QDir(videos).filePath(QStringLiteral("old-folder/inner/clip.mp4")));
    touch(QDir(thumbs).filePath(QStringLiteral("photo_1.jpg")));
    const QDateTime older = createdAt(QDir(thumbs).filePath(QStringLiteral("photo_1.jpg")));
    // The next files measurably younger, whatever the file system's clock resolution.
    const QString probe = QDir(thumbs).filePath(QStringLiteral("clock.probe"));
    // qWaitFor retries until a fresh probe file is strictly newer than photo_1.jpg, so the next
    // files cannot share its time stamp on a file system with coarse times. The probe is removed
    // each round and never joins the sweep.
    QVERIFY(QTest::qWaitFor([&] {
        touch(probe);
        const bool younger = createdAt(probe) > older;
        QFile::remove(probe);
        return younger;
    }));
    touch(QDir(thumbs).filePath(QStringLiteral("photo_2.jpg")));
    touch(QDir(videos).filePath(QStringLiteral("video_3_small.mp4")));
    // The cut-off is the older of the two new files, so a sweep at newer plus the expiry age
    // leaves both at or under the age.
    const QDateTime newer = std::min(createdAt(QDir(thumbs).filePath(QStringLiteral("photo_2.jpg"))),
                                     createdAt(QDir(videos).filePath(QStringLiteral("video_3_small.mp4"))));
    QVERIFY(older < newer);
    const QStringList folders{thumbs, videos, QDir(data.path()).filePath(QStringLiteral("Data-missing"))};

    // Seven days to the millisecond after the newer files: they stay, the older go.
    const QDateTime now = newer.addSecs(CacheFolder::ExpiryAgeSeconds);
    // The sweep judges old-folder by its own date as a single entry, and that folder was made
    // before photo_1.jpg, so it too must be past the age at the chosen now.
    QVERIFY(createdAt(QDir(videos).filePath(QStringLiteral("old-folder")))
            < now.addSecs(-CacheFolder::ExpiryAgeSeconds));
    // At now the expired entries are photo_1.jpg and old-folder, giving 2. A file whose age equals
    // the expiry age exactly stays, so only strictly older entries go, and the missing
    // Data-missing folder does not stop the count.
    QCOMPARE(CacheFolder::cleanupExpiredFiles(folders, now), 2);
    QVERIFY(!QFileInfo::exists(QDir(thumbs).filePath(QStringLiteral("photo_1.jpg"))));
    QVERIFY(!QFileInfo::exists(QDir(videos).filePath(QStringLiteral("old-folder")))); // a folder goes whole
    QVERIFY(QFileInfo::exists(QDir(thumbs).filePath(QStringLiteral("photo_2.jpg"))));
    QVERIFY(QFileInfo::exists(QDir(videos).filePath(QStringLiteral("video_3_small.mp4"))));

    const QDateTime newest = std::max(createdAt(QDir(thumbs).filePath(QStringLiteral("photo_2.jpg"))),
                                      createdAt(QDir(videos).filePath(QStringLiteral("video_3_small.mp4"))));
    // One millisecond past the later file's expiry, both remaining files are older than the age: 2
    // more go and both folders are left with no entries.
    QCOMPARE(CacheFolder::cleanupExpiredFiles(folders, newest.addSecs(CacheFolder::ExpiryAgeSeconds).addMSecs(1)), 2);
    QVERIFY(QDir(thumbs).isEmpty());
    QVERIFY(QDir(videos).isEmpty());
}

// The first rig's clock starts at exactly the expiry age past the blob's creation and keeps it.
// The second starts one second later and removes it in its start-up sweep. The first rig is
// scoped, so it finishes its background work before the second opens the same folder.
void TestCacheFolder::sweepRunsAtCreation()
{
    QTemporaryDir data;
    const QString root = QDir(data.path()).filePath(QStringLiteral("WallpaperCache"));
    QDir().mkpath(root + QStringLiteral("/Data"));
    touch(root + QStringLiteral("/Data/blob"));
    touch(root + QStringLiteral("/loose-file")); // not in one of the three folders: never swept
    const QDateTime created = createdAt(root + QStringLiteral("/Data/blob"));

    {
        CacheRig exact(data.path(), created.addSecs(CacheFolder::ExpiryAgeSeconds));
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/Data/blob")));
    }
    CacheRig later(data.path(), created.addSecs(CacheFolder::ExpiryAgeSeconds + 1));
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/Data/blob")));
    QVERIFY(QFileInfo::exists(root + QStringLiteral("/loose-file")));
}

// The frequency picks the age a file must exceed. The rig's lambda reads cleanupFrequency at each
// sweep, so setting the field between sweeps changes the next one.
void TestCacheFolder::sweepFollowsTheCleanupFrequency()
{
    QTemporaryDir data;
    const QString blob = QDir(data.path()).filePath(QStringLiteral("WallpaperCache/Data/blob"));
    QDir().mkpath(QFileInfo(blob).path());
    touch(blob);
    const QDateTime created = createdAt(blob);
    const qint64 day = CacheFolder::DayInSeconds;

    // "Never": not even a file a year old goes, at start or a day later.
    {
        // A year past creation under never: neither the start-up sweep nor a whole day of virtual
        // time removes the blob.
        CacheRig f(data.path(), created.addSecs(365 * day), CacheCleanupFrequency::never);
        f.scheduler.advance(std::chrono::milliseconds(day * 1000));
        QVERIFY(QFileInfo::exists(blob));
    }
    // Monthly: twenty days is not old enough.
    CacheRig f(data.path(), created.addSecs(20 * day), CacheCleanupFrequency::monthly);
    // The spy starts after the start-up sweep, so it counts only the daily and explicit sweeps.
    QSignalSpy swept(&f.folder, &CacheFolder::cleanupFinished);
    QVERIFY(QFileInfo::exists(blob));
    // A sweep runs every day while the program runs, with the frequency read then.
    f.cleanupFrequency = CacheCleanupFrequency::weekly;
    // The daily sweep is due exactly one day after the clock's start. Nothing runs 1 ms before it.
    // The last millisecond runs it with weekly read at that moment, and the blob's 21 days exceed
    // 7, so cleanupFinished reports 1 file.
    f.scheduler.advance(std::chrono::milliseconds(day * 1000 - 1));
    QCOMPARE(swept.count(), 0);
    f.scheduler.advance(std::chrono::milliseconds(1));
    QCOMPARE(swept.count(), 1);
    QCOMPARE(swept.first().first().toInt(), 1);
    QVERIFY(!QFileInfo::exists(blob));

    // An explicit sweep (the program runs one when the setting changes) uses the frequency of the moment.
    touch(blob); // three weeks old by the virtual clock
    // touch made a new blob with a real-time birth date near the old one, while the virtual clock
    // stands 21 days later. Under never the explicit sweep keeps it; under daily, an age over one
    // day, it goes.
    f.cleanupFrequency = CacheCleanupFrequency::never;
    f.folder.sweepExpiredFiles();
    f.scheduler.runPending();
    QVERIFY(QFileInfo::exists(blob));
    f.cleanupFrequency = CacheCleanupFrequency::daily;
    f.folder.sweepExpiredFiles();
    f.scheduler.runPending();
    QVERIFY(!QFileInfo::exists(blob));

    // cleanupAgeSeconds maps daily to one day, weekly to 7 and monthly to 30 days in seconds.
    // never gives nullopt, matching the never cases above that removed nothing.
    QCOMPARE(CacheFolder::cleanupAgeSeconds(CacheCleanupFrequency::daily), std::optional<qint64>(day));
    QCOMPARE(CacheFolder::cleanupAgeSeconds(CacheCleanupFrequency::weekly), std::optional<qint64>(7 * day));
    QCOMPARE(CacheFolder::cleanupAgeSeconds(CacheCleanupFrequency::monthly), std::optional<qint64>(30 * day));
    QCOMPARE(CacheFolder::cleanupAgeSeconds(CacheCleanupFrequency::never), std::nullopt);
}

MURALIS_TEST_MAIN(TestCacheFolder)

} // namespace tst_cachefolder

#include "tst_cachefolder.moc"
