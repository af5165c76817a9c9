/*
 * Tests the local wallpaper folder from scan to model: which entries a scan lists, how it names,
 * sizes and numbers them, which extensions count for the page and for random changes, how an
 * import copies, numbers, skips or refuses files, and which scan result the model keeps.
 * initTestCase builds one shared fixture folder and scans it once with real GStreamer probing, and
 * every scanListsByKind row reads that one result. Import and model cases build their own
 * temporary folders, mostly with FakeMediaProbe. The model cases use HeldScheduler, so the test
 * itself decides when each background task and each main-thread callback runs, and in what order.
 */
#include "base/FileNames.h"
#include "catalog/LocalWallpaperFilter.h"
#include "catalog/LocalWallpaperImport.h"
#include "catalog/LocalWallpaperKinds.h"
#include "catalog/LocalWallpaperScan.h"
#include "catalog/LocalWallpapersModel.h"
#include "core/LocalizationManager.h"
#include "platform/GStreamerMediaProbe.h"
#include "platform/QtScheduler.h"
#include "platform/fake/FakeMediaProbe.h"
#include "support/FullDisk.h"
#include "support/MediaFixtures.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace tst_localwallpaperfolder {

using namespace muralis;
using namespace muralis::test;

namespace {

// A clock that holds background work and main-thread work until the test runs
// them, in the order the test chooses.
class HeldScheduler final : public Scheduler {
public:
    // Time never moves, so a delay given to runLater changes nothing; held tasks run only when the
    // test drains them.
    qint64 monotonicMs() const override { return 0; }
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    TaskHandle runLater(Duration, QObject* context, Task task) override
    {
        // The delay is dropped, and the entry records whether a context was given, so drainMain
        // can skip a task whose context object has since been deleted.
        main.append({QPointer<QObject>(context), context != nullptr, std::move(task)});
        return {};
    }
    // Background tasks wait in arrival order until runBackground or runAll picks one.
    void runInBackground(Task task) override { background.append(std::move(task)); }

    // takeAt removes the task before calling it, so later tasks shift down by one; index 1 runs
    // the second-queued task first, which lets a test finish work out of order.
    void runBackground(int index) { background.takeAt(index)(); }
    void drainMain()
    {
        // The emptiness check is repeated on every pass, so tasks queued by a running task are
        // also run before drainMain returns.
        while (!main.isEmpty()) {
            const Entry entry = main.takeFirst();
            // A QPointer turns null once its object is deleted, so a task bound to a destroyed
            // context is discarded; tasks queued without a context skip this check.
            if (!entry.hasContext || entry.context)
                entry.task();
        }
    }
    void runAll()
    {
        // Runs one background task, then drains the whole main queue, so each worker's result is
        // delivered before the next worker starts; it returns only when both queues are empty.
        while (!background.isEmpty() || !main.isEmpty()) {
            if (!background.isEmpty())
                runBackground(0);
            drainMain();
        }
    }

    // hasContext is kept apart from the pointer because a null QPointer cannot tell "no context
    // given" from "context deleted".
    struct Entry {
        QPointer<QObject> context;
        bool hasContext = false;
        Task task;
    };
    // Both queues are public so tests can count pending work, as newestScanWins does with
    // background.size().
    QList<Task> background;
    QList<Entry> main;
};

QByteArray contents(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as the marker "<missing>" rather than as empty bytes, so
    // it never equals an expected empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The page's scan, its sizes read on the real scheduler's workers.
LocalWallpaperScan::Result scan(const QString& folder, MediaProbe& probe)
{
    // The QtScheduler lives only for this call, and the Result is returned from the scan call.
    QtScheduler workers;
    return LocalWallpaperScan::scanWallpaperDirectory(folder, probe, workers);
}

QStringList names(const QList<LocalWallpaperItem>& items)
{
    // Names are collected in list order, so comparisons check the order as well as the set.
    QStringList result;
    for (const LocalWallpaperItem& item : items)
        result << item.name;
    return result;
}

} // namespace

// The local folder behind the page: what the scan lists and how, what an import
// copies and refuses, and which scan result the page keeps.
class TestLocalWallpaperFolder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void scanListsByKind_data();
    void scanListsByKind();
    void scanNumbersEveryEntryInNameOrder();
    void scanOfMissingOrEmptyFolder_data();
    void scanOfMissingOrEmptyFolder();
    void oneListOfKindsForScanPanelAndDrop();
    void eachUseHasItsListOfKinds_data();
    void eachUseHasItsListOfKinds();
    void filtersByType();
    void importsFiles_data();
    void importsFiles();
    void importsOnlyMedia_data();
    void importsOnlyMedia();
    void importCopiesEachFileOnce();
    void sameNamesInOneImportAreAllKept();
    void failedCopyLeavesTheFolderAsItWas();
    void numbersNamesAsFileManagersDo_data();
    void numbersNamesAsFileManagersDo();
    void newestScanWins();
    void uploadIsOneImportThenOneScan();

private:
    // Full path of an entry inside the shared scan folder.
    QString scanned(const QString& name) const { return m_scanFolder.filePath(name); }
    // Filled once by initTestCase and read by several tests; QTemporaryDir removes it when the
    // test object is destroyed.
    QTemporaryDir m_scanFolder;
    // Holds files kept outside the scan folder: link targets for the scan's links and, in
    // importsFiles, target.png, which each row rewrites.
    QTemporaryDir m_outside;
    // The single scan of m_scanFolder, taken at the end of initTestCase; every scanListsByKind row
    // looks its file up here.
    LocalWallpaperScan::Result m_scan;
};

void TestLocalWallpaperFolder::initTestCase()
{
    // QSKIP in initTestCase skips every test function of this class, not only this one.
    if (!MediaFixtures::hasFfmpeg())
        QSKIP("ffmpeg is not installed");
    const QSize picture(64, 48);
    // An upper-case extension and a leading dot check that the scan matches extensions whatever
    // their case and lists hidden files.
    for (const char* name : {"b.PNG", ".hidden.png"})
        QVERIFY(MediaFixtures::picture(scanned(QLatin1String(name)), picture, Qt::darkCyan, "PNG"));
    QVERIFY(MediaFixtures::picture(scanned(QStringLiteral("photo.jpeg")), picture, Qt::darkCyan, "JPEG"));
    QVERIFY(MediaFixtures::picture(scanned(QStringLiteral("photo.tiff")), picture, Qt::darkCyan, "TIFF"));
    QVERIFY(MediaFixtures::picture(scanned(QStringLiteral("photo.bmp")), picture, Qt::darkCyan, "BMP"));
    // These hold real PNG bytes under extensions the page does not list, so their absence from the
    // scan rests on the name alone and not on a failed decode.
    for (const char* name : {"anim.gif", "photo.webp", "photo.tif"})
        QVERIFY(MediaFixtures::picture(scanned(QLatin1String(name)), picture, Qt::darkCyan, "PNG"));
    // Contents no decoder reads: photo.heif is not listed at all, broken.jpg is listed at 0 by 0,
    // and notes.txt has no listed extension.
    QVERIFY(MediaFixtures::file(scanned(QStringLiteral("photo.heif")), "heif"));
    QVERIFY(MediaFixtures::file(scanned(QStringLiteral("broken.jpg")), "this is no picture"));
    QVERIFY(MediaFixtures::file(scanned(QStringLiteral("notes.txt")), "notes"));
    // One red clip is the source for c.mov, clip.mkv and clip.webm, so listed and unlisted video
    // extensions hold identical bytes.
    QVERIFY(MediaFixtures::colourClip(scanned(QStringLiteral("clip.MP4")), {Qt::red}, QSize(160, 90)));
    QVERIFY(QFile::copy(scanned(QStringLiteral("clip.MP4")), scanned(QStringLiteral("c.mov"))));
    QVERIFY(QFile::copy(scanned(QStringLiteral("clip.MP4")), scanned(QStringLiteral("clip.mkv"))));
    QVERIFY(QFile::copy(scanned(QStringLiteral("clip.MP4")), scanned(QStringLiteral("clip.webm"))));
    // The rotated clip must be reported at its stored 320 by 180, not at the shape it would be
    // shown in.
    QVERIFY(MediaFixtures::colourClip(scanned(QStringLiteral("portrait.mov")), {Qt::red}, QSize(320, 180), false, 90));
    // A file with sound and no picture is still listed as a video, at 0 by 0.
    QVERIFY(MediaFixtures::soundOnly(scanned(QStringLiteral("sound.m4v"))));
    // Names that are not valid UTF-8, moved into place by their bytes.
    QVERIFY(MediaFixtures::picture(scanned(FileNames::decodeName("\xff\xfe.png")), picture, Qt::darkCyan, "PNG"));
    QVERIFY(MediaFixtures::picture(scanned(FileNames::decodeName("caf\xe9.jpeg")), picture, Qt::darkCyan, "JPEG"));
    // The clip is moved by its raw bytes to a name that is not valid UTF-8; the check is that
    // POSIX rename returned 0.
    QCOMPARE(::rename(QFile::encodeName(scanned(QStringLiteral("clip.MP4"))).constData(),
                      FileNames::encodeName(scanned(FileNames::decodeName("\xe9t\xe9.mp4"))).constData()),
             0);
    // The rename took clip.MP4 away, so it is recreated from c.mov for its own row.
    QVERIFY(QFile::copy(scanned(QStringLiteral("c.mov")), scanned(QStringLiteral("clip.MP4"))));
    // Text under a video extension: listed as a video by its name, at 0 by 0.
    QVERIFY(MediaFixtures::file(scanned(QStringLiteral("notes.avi")), "not a film"));
    // A directory whose name ends in .mp4 must not be listed.
    QVERIFY(QDir().mkpath(scanned(QStringLiteral("holiday.mp4"))));
    QVERIFY(MediaFixtures::picture(m_outside.filePath(QStringLiteral("elsewhere.png")), QSize(20, 10), Qt::red, "PNG"));
    // One link leads to a picture outside the folder, the other to gone.png, which is never
    // created, so the scan must follow links and drop the dangling one.
    QVERIFY(QFile::link(m_outside.filePath(QStringLiteral("elsewhere.png")), scanned(QStringLiteral("link.png"))));
    QVERIFY(QFile::link(m_outside.filePath(QStringLiteral("gone.png")), scanned(QStringLiteral("dangling.png"))));

    GStreamerMediaProbe probe;
    // The real probe reads every size; the whole folder must scan without an error even though it
    // holds broken, unlisted and dangling entries.
    m_scan = scan(m_scanFolder.path(), probe);
    QVERIFY(!m_scan.error);
}

void TestLocalWallpaperFolder::cleanupTestCase()
{
    // The entries with non-UTF-8 names are removed through MediaFixtures by their decoded names.
    for (const char* name : {"\xff\xfe.png", "caf\xe9.jpeg", "\xe9t\xe9.mp4"})
        MediaFixtures::remove(scanned(FileNames::decodeName(name)));
}

void TestLocalWallpaperFolder::scanListsByKind_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("isVideo");
    // Rows that are not listed carry a default QSize, which is never compared.
    QTest::addColumn<QSize>("size");
    const QSize picture(64, 48);
    QTest::newRow("png in upper case") << "b.PNG" << true << false << picture;
    QTest::newRow("hidden picture") << ".hidden.png" << true << false << picture;
    QTest::newRow("jpeg") << "photo.jpeg" << true << false << picture;
    QTest::newRow("tiff") << "photo.tiff" << true << false << picture;
    QTest::newRow("bmp") << "photo.bmp" << true << false << picture;
    QTest::newRow("undecodable picture: 0 by 0") << "broken.jpg" << true << false << QSize(0, 0);
    QTest::newRow("link to a picture elsewhere") << "link.png" << true << false << QSize(20, 10);
    QTest::newRow("mp4 in upper case") << "clip.MP4" << true << true << QSize(160, 90);
    QTest::newRow("mov") << "c.mov" << true << true << QSize(160, 90);
    QTest::newRow("rotated video: the stored size") << "portrait.mov" << true << true << QSize(320, 180);
    QTest::newRow("sound without video: 0 by 0") << "sound.m4v" << true << true << QSize(0, 0);
    QTest::newRow("text named like a video: 0 by 0") << "notes.avi" << true << true << QSize(0, 0);
    QTest::newRow("gif") << "anim.gif" << false << false << QSize();
    QTest::newRow("webp") << "photo.webp" << false << false << QSize();
    QTest::newRow("heif") << "photo.heif" << false << false << QSize();
    QTest::newRow("tif") << "photo.tif" << false << false << QSize();
    QTest::newRow("mkv") << "clip.mkv" << false << false << QSize();
    QTest::newRow("webm") << "clip.webm" << false << false << QSize();
    QTest::newRow("text") << "notes.txt" << false << false << QSize();
    QTest::newRow("folder named like a video") << "holiday.mp4" << false << false << QSize();
    QTest::newRow("link to nothing") << "dangling.png" << false << false << QSize();
    // The decoded name must equal the one the scan builds from the raw bytes, since the lookup
    // compares full paths.
    QTest::newRow("name not UTF-8") << FileNames::decodeName("\xff\xfe.png") << true << false << picture;
    QTest::newRow("Latin-1 name") << FileNames::decodeName("caf\xe9.jpeg") << true << false << picture;
    QTest::newRow("video, Latin-1 name") << FileNames::decodeName("\xe9t\xe9.mp4") << true << true << QSize(160, 90);
}

void TestLocalWallpaperFolder::scanListsByKind()
{
    QFETCH(QString, file);
    QFETCH(bool, listed);
    QFETCH(bool, isVideo);
    QFETCH(QSize, size);
    // Each item is looked up by its full path in the shared scan.
    const auto found = std::find_if(m_scan.items.cbegin(), m_scan.items.cend(),
                                    [&](const LocalWallpaperItem& item) { return item.imagePath == scanned(file); });
    QCOMPARE(found != m_scan.items.cend(), listed);
    if (!listed)
        return;
    // The expected name is the complete base name, all before the last dot, passed through
    // FileNames::displayName: ".hidden.png" becomes ".hidden".
    QCOMPARE(found->name, FileNames::displayName(QFileInfo(file).completeBaseName()));
    QCOMPARE(found->isVideo, isVideo);
    // width and height are cast to int for the QSize comparison; undecodable, soundless and text
    // rows expect 0 by 0.
    QCOMPARE(QSize(int(found->width), int(found->height)), size);
}

void TestLocalWallpaperFolder::scanNumbersEveryEntryInNameOrder()
{
    QTemporaryDir folder;
    // All six files hold PNG bytes, notes.txt included, so notes.txt is left out only for its
    // extension.
    for (const char* name : {"notes.txt", "img10.jpg", "b.PNG", "Img3.jpg", "img2.jpg", "my.photo.png"})
        QVERIFY(MediaFixtures::picture(folder.filePath(QLatin1String(name)), QSize(8, 8), Qt::blue, "PNG"));
    FakeMediaProbe probe;
    // The expected order is natural and ignores case: img2, then Img3, then img10, by number
    // rather than by character.
    const LocalWallpaperScan::Result result = scan(folder.path(), probe);
    QVERIFY(!result.error);
    // b, img2, Img3, img10, my.photo, notes: the text file uses up position 5 but is not listed.
    QCOMPARE(names(result.items),
             (QStringList{QStringLiteral("b"), QStringLiteral("img2"), QStringLiteral("Img3"), QStringLiteral("img10"),
                          QStringLiteral("my.photo")}));
    QStringList ids;
    for (const LocalWallpaperItem& item : result.items)
        ids << item.id;
    // An id is the entry's position among all entries in name order, not among listed items;
    // notes.txt sorts last here, so the listed ids happen to run 0 to 4 without a gap.
    QCOMPARE(ids,
             (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                          QStringLiteral("4")}));

    // a.txt sorts before b.PNG and takes position 0, so b's id moves from 0 to 1 though a.txt
    // itself is never listed.
    QVERIFY(MediaFixtures::file(folder.filePath(QStringLiteral("a.txt")), "first"));
    const LocalWallpaperScan::Result again = scan(folder.path(), probe);
    QCOMPARE(again.items.first().id, QStringLiteral("1")); // the skipped entry still counts
}

void TestLocalWallpaperFolder::scanOfMissingOrEmptyFolder_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("fails");
    QTest::newRow("empty folder") << "empty" << false;
    QTest::newRow("missing folder") << "missing" << true;
    QTest::newRow("a file, not a folder") << "file" << true;
    QTest::newRow("no folder set") << "unset" << true;
}

void TestLocalWallpaperFolder::scanOfMissingOrEmptyFolder()
{
    QFETCH(QString, setup);
    QFETCH(bool, fails);
    QTemporaryDir dir;
    // The path names a child that only the setup step creates, so the "missing" case needs no step
    // of its own.
    QString folder = dir.filePath(QStringLiteral("wallpapers"));
    if (setup == QStringLiteral("empty"))
        QVERIFY(QDir().mkpath(folder));
    else if (setup == QStringLiteral("file"))
        QVERIFY(MediaFixtures::file(folder, "x"));
    else if (setup == QStringLiteral("unset"))
        folder.clear();
    if (fails)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error loading local wallpapers: .+")));
    FakeMediaProbe probe;
    const LocalWallpaperScan::Result result = scan(folder, probe);
    // Every case yields no items, so only error tells an empty folder from an unusable one.
    QVERIFY(result.items.isEmpty());
    QCOMPARE(result.error.has_value(), fails);
}

void TestLocalWallpaperFolder::oneListOfKindsForScanPanelAndDrop()
{
    const LocalWallpaperKinds::KindList& kinds = LocalWallpaperKinds::localPage();
    // One KindList yields both the extension list and the name filters checked below.
    const QStringList all = kinds.allExtensions();
    // QStringList equality compares element by element, so the order is fixed too: video
    // extensions first, then pictures.
    QCOMPARE(all,
             (QStringList{QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("avi"),
                          QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("heic"),
                          QStringLiteral("tiff"), QStringLiteral("bmp")}));
    const QStringList filters = kinds.nameFilters();
    for (const QString& extension : all) {
        // Every extension needs a filter in both cases, e.g. *.mp4 and *.MP4.
        QVERIFY(filters.contains(QString(QStringLiteral("*.") + extension)));
        QVERIFY(filters.contains(QString(QStringLiteral("*.") + extension.toUpper())));
    }
    // kindOf goes by the last suffix and ignores case: x.Mp4 is a video, x.mp4.txt has suffix txt,
    // and a bare "mp4" has no suffix at all.
    QCOMPARE(kinds.kindOf(QStringLiteral("x.Mp4")), LocalWallpaperKinds::Kind::video);
    QCOMPARE(kinds.kindOf(QStringLiteral("x.mp4.txt")), std::nullopt);
    QCOMPARE(kinds.kindOf(QStringLiteral("mp4")), std::nullopt);
}

void TestLocalWallpaperFolder::eachUseHasItsListOfKinds_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("onThePage"); // "video", "image" or "-"
    QTest::addColumn<QString>("inRandomChanges");
    QTest::newRow("mp4 in upper case") << "a.MP4"
                                       << "video"
                                       << "video";
    QTest::newRow("jpeg") << "a.jpeg"
                          << "image"
                          << "image";
    QTest::newRow("heic: the page only") << "a.heic"
                                         << "image"
                                         << "-";
    QTest::newRow("gif: random changes only") << "a.gif"
                                              << "-"
                                              << "image";
    QTest::newRow("mkv: random changes only") << "a.mkv"
                                              << "-"
                                              << "video";
    QTest::newRow("webm: random changes only") << "a.webm"
                                               << "-"
                                               << "video";
    QTest::newRow("webp: neither") << "a.webp"
                                   << "-"
                                   << "-";
}

void TestLocalWallpaperFolder::eachUseHasItsListOfKinds()
{
    QFETCH(QString, file);
    QFETCH(QString, onThePage);
    QFETCH(QString, inRandomChanges);
    // Turns kindOf's optional into the row's three-way text, so each list is checked with one
    // comparison.
    const auto kindName = [&file](const LocalWallpaperKinds::KindList& kinds) {
        const std::optional<LocalWallpaperKinds::Kind> kind = kinds.kindOf(file);
        return !kind                                    ? QStringLiteral("-")
            : *kind == LocalWallpaperKinds::Kind::video ? QStringLiteral("video")
                                                        : QStringLiteral("image");
    };
    // The page and random changes use separate lists, so one file can be a kind in one and nothing
    // in the other.
    QCOMPARE(kindName(LocalWallpaperKinds::localPage()), onThePage);
    QCOMPARE(kindName(LocalWallpaperKinds::randomChange()), inRandomChanges);
}

void TestLocalWallpaperFolder::filtersByType()
{
    // One picture and one video, so each filter's result can be told apart by name.
    const QList<LocalWallpaperItem> items{
        {QStringLiteral("0"), QStringLiteral("a"), QStringLiteral("/a.png"), false, 1, 1},
        {QStringLiteral("1"), QStringLiteral("b"), QStringLiteral("/b.mp4"), true, 1, 1}};
    QCOMPARE(names(LocalWallpaperFilters::filtered(items, LocalWallpaperFilter::all)),
             (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(names(LocalWallpaperFilters::filtered(items, LocalWallpaperFilter::images)),
             QStringList{QStringLiteral("a")});
    QCOMPARE(names(LocalWallpaperFilters::filtered(items, LocalWallpaperFilter::videos)),
             QStringList{QStringLiteral("b")});
    // The title keys come in allCases order: all, then photos, then videos.
    QStringList keys;
    for (LocalWallpaperFilter filter : LocalWallpaperFilters::allCases())
        keys << LocalWallpaperFilters::titleKey(filter);
    QCOMPARE(keys,
             (QStringList{QStringLiteral("filter_all"), QStringLiteral("type_photo"), QStringLiteral("type_video")}));
}

void TestLocalWallpaperFolder::importsFiles_data()
{
    // What the folder holds before, one "name=what" each: "other" (another picture),
    // "same" (the imported bytes), "folder" or "link" (to a file elsewhere).
    QTest::addColumn<QString>("source"); // what is imported, as "a.png" unless its kind says otherwise
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("outcome");   // "copied", "renamed", "unchanged" or "failed"
    QTest::addColumn<QString>("holder");    // the folder's file that holds the imported bytes afterwards
    QTest::addColumn<QStringList>("after"); // the folder's entries afterwards
    // The expected entries are in QDir's default name order, where "a (2).png" sorts before
    // "a.png" because a space sorts before a dot.
    const QString a = QStringLiteral("a.png");
    const QString a2 = QStringLiteral("a (2).png");
    const QString a3 = QStringLiteral("a (3).png");
    QTest::newRow("new file") << "picture" << QStringList{} << "copied" << a << QStringList{a};
    QTest::newRow("another file of that name: both kept, the new one numbered")
        << "picture" << QStringList{QStringLiteral("a.png=other")} << "renamed" << a2 << QStringList{a2, a};
    QTest::newRow("(2) taken by another file too: (3)")
        << "picture" << QStringList{QStringLiteral("a.png=other"), QStringLiteral("a (2).png=other")} << "renamed" << a3
        << QStringList{a2, a3, a};
    // Equal bytes already under the wanted name count as unchanged, and nothing is written.
    QTest::newRow("the same bytes again: nothing new")
        << "picture" << QStringList{QStringLiteral("a.png=same")} << "unchanged" << a << QStringList{a};
    // The equal-bytes check also looks at numbered names, so the bytes held in a (2).png are found
    // instead of a new a (3).png being made.
    QTest::newRow("the same bytes under (2): nothing new")
        << "picture" << QStringList{QStringLiteral("a.png=other"), QStringLiteral("a (2).png=same")} << "unchanged"
        << a2 << QStringList{a2, a};
    // "self" imports the folder's own a.png onto itself.
    QTest::newRow("the file onto itself")
        << "self" << QStringList{QStringLiteral("a.png=other")} << "unchanged" << a << QStringList{a};
    // A directory or a link sitting on the wanted name is never replaced; the copy takes the next
    // free number.
    QTest::newRow("folder in the way stays: the copy is numbered")
        << "picture" << QStringList{QStringLiteral("a.png=folder")} << "renamed" << a2 << QStringList{a2, a};
    QTest::newRow("link in the way stays, its target kept")
        << "picture" << QStringList{QStringLiteral("a.png=link")} << "renamed" << a2 << QStringList{a2, a};
    QTest::newRow("random bytes named like a video refused")
        << "noise.mp4" << QStringList{} << "failed" << QString() << QStringList{};
    QTest::newRow("text named like a picture refused")
        << "text.png" << QStringList{QStringLiteral("a.png=other")} << "failed" << QString() << QStringList{a};
    QTest::newRow("unreadable file refused") << "unreadable" << QStringList{} << "failed" << QString() << QStringList{};
    QTest::newRow("remote address refused") << "remote" << QStringList{} << "failed" << QString() << QStringList{};
    QTest::newRow("folder refused") << "folder" << QStringList{} << "failed" << QString() << QStringList{};
    QTest::newRow("missing file refused") << "missing" << QStringList{} << "failed" << QString() << QStringList{};
    // gif is a kind for random changes but not for the page, so the import refuses it.
    QTest::newRow("kind the folder does not list refused")
        << "anim.gif" << QStringList{} << "failed" << QString() << QStringList{};
}

void TestLocalWallpaperFolder::importsFiles()
{
    QFETCH(QString, source);
    QFETCH(QStringList, before);
    QFETCH(QString, outcome);
    QFETCH(QString, holder);
    QFETCH(QStringList, after);
    QTemporaryDir sources;
    QTemporaryDir folder;
    // Sources that contain a dot import under their own name, e.g. noise.mp4; the bare keywords
    // import a.png.
    const QString name = source.contains(u'.') ? source : QStringLiteral("a.png");
    const QString imported = sources.filePath(name);
    const QString linkTarget = m_outside.filePath(QStringLiteral("target.png"));
    // target.png is rewritten with fixed bytes for every row, so the check after the import can
    // show that a link in the folder never had its target overwritten.
    QVERIFY(MediaFixtures::file(linkTarget, "target"));
    // The source starts as a real picture; the branches further down replace it for the refused
    // cases.
    QVERIFY(MediaFixtures::picture(imported, QSize(8, 6), Qt::blue, "PNG"));

    QHash<QString, QByteArray> kept; // what the folder's own files hold before
    for (const QString& entry : before) {
        const QString path = folder.filePath(entry.section(u'=', 0, 0));
        const QString what = entry.section(u'=', 1);
        if (what == QStringLiteral("other"))
            QVERIFY(
                MediaFixtures::picture(path, QSize(8, 6), QColor(0x20 + int(kept.size()) * 0x40, 0x80, 0x20), "PNG"));
        else if (what == QStringLiteral("same"))
            QVERIFY(QFile::copy(imported, path));
        else if (what == QStringLiteral("folder"))
            QVERIFY(QDir().mkpath(path));
        else if (what == QStringLiteral("link"))
            QVERIFY(QFile::link(linkTarget, path));
        // Only plain files are recorded; directories and links are checked by the entry list and
        // the link target check instead.
        if (QFileInfo(path).isFile() && !QFileInfo(path).isSymLink())
            kept.insert(path, contents(path));
    }

    QUrl url = QUrl::fromLocalFile(imported);
    if (source == QStringLiteral("self"))
        url = QUrl::fromLocalFile(folder.filePath(name));
    else if (source == QStringLiteral("noise.mp4") || source == QStringLiteral("text.png"))
        QVERIFY(MediaFixtures::file(imported,
                                    source == QStringLiteral("text.png") ? "some text" : QByteArray(4096, '\x5a')));
    else if (source == QStringLiteral("unreadable")) { // opens, then fails on the first read
        QVERIFY(QFile::remove(imported));
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), imported));
    } else if (source == QStringLiteral("remote"))
        url = QUrl(QStringLiteral("https://example.com/a.png"));
    else if (source == QStringLiteral("folder")) {
        QVERIFY(QFile::remove(imported));
        QVERIFY(QDir().mkpath(imported));
    } else if (source == QStringLiteral("missing"))
        QVERIFY(QFile::remove(imported));
    // The expected bytes are read before the import from whatever the URL points at; a remote URL
    // has none, and its row expects no holder.
    const QByteArray bytes = url.isLocalFile() ? contents(url.toLocalFile()) : QByteArray();

    if (outcome == QStringLiteral("failed"))
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Cannot import \"\\w+\\.(png|gif|mp4)\": .+")));
    FakeMediaProbe probe;
    const LocalWallpaperImport::Report report = LocalWallpaperImport::importFiles({url}, folder.path(), probe);
    // An empty holder means no file of the folder should hold the imported bytes.
    const QString held = holder.isEmpty() ? QString() : folder.filePath(holder);
    // A renamed import appears in both copied and renamed; an unchanged one appears only in
    // unchanged.
    QCOMPARE(report.copied,
             outcome == QStringLiteral("copied") || outcome == QStringLiteral("renamed") ? QStringList{held}
                                                                                         : QStringList{});
    QCOMPARE(report.renamed, outcome == QStringLiteral("renamed") ? QStringList{held} : QStringList{});
    QCOMPARE(report.unchanged, outcome == QStringLiteral("unchanged") ? QStringList{held} : QStringList{});
    // Each refused row yields exactly one failure entry.
    QCOMPARE(report.failed.size(), outcome == QStringLiteral("failed") ? 1 : 0);
    if (!held.isEmpty())
        QCOMPARE(contents(held), bytes);
    // Nothing of the folder is replaced or lost, and nothing half-written is left behind.
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        QCOMPARE(contents(it.key()), it.value());
    QCOMPARE(contents(linkTarget), QByteArray("target"));
    // Hidden entries are listed too, so a leftover dot-file would make the lists differ.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
             after);
}

void TestLocalWallpaperFolder::importsOnlyMedia_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("copied");
    QTest::addColumn<QString>("reason"); // the text key a refused file is told with
    const QString notMedia = QStringLiteral("import_not_media");
    QTest::newRow("mp4 clip") << "clip.mp4" << true << QString();
    QTest::newRow("clip named .mov") << "clip.mov" << true << QString();
    QTest::newRow("jpeg") << "photo.jpg" << true << QString();
    // The contents decide and the extension only has to be one the page lists: PNG bytes under
    // .jpg are copied, PNG bytes under .mp4 are refused.
    QTest::newRow("png named .jpg") << "png.jpg" << true << QString();
    QTest::newRow("HEIF picture") << "photo.heic" << true << QString();
    QTest::newRow("empty video") << "empty.mp4" << false << notMedia;
    QTest::newRow("picture named .mp4") << "picture.mp4" << false << notMedia;
    QTest::newRow("cut-off header named .png") << "cut.png" << false << notMedia;
    // A permission problem is told as one.
    QTest::newRow("a picture that may not be read") << "locked.jpg" << false << "file_not_readable";
}

// The check of a download decides what an import takes: a file is what its name
// says, or it is refused and nothing is copied.
void TestLocalWallpaperFolder::importsOnlyMedia()
{
    QFETCH(QString, name);
    QFETCH(bool, copied);
    QFETCH(QString, reason);
    if (name == QStringLiteral("locked.jpg") && ::geteuid() == 0)
        QSKIP("root reads every file");
    QTemporaryDir sources;
    QTemporaryDir folder;
    const QString path = sources.filePath(name);
    if (name == QStringLiteral("locked.jpg")) {
        // A real JPEG whose permissions allow only writing by its owner, so it cannot be opened
        // for reading.
        QVERIFY(QFile::copy(scanned(QStringLiteral("photo.jpeg")), path));
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    }
    // clip.mp4 and clip.mov both get the fixture clip's bytes.
    if (name.startsWith(QStringLiteral("clip")))
        QVERIFY(QFile::copy(scanned(QStringLiteral("clip.MP4")), path));
    else if (name == QStringLiteral("photo.jpg"))
        QVERIFY(QFile::copy(scanned(QStringLiteral("photo.jpeg")), path));
    else if (name == QStringLiteral("png.jpg") || name == QStringLiteral("picture.mp4"))
        QVERIFY(QFile::copy(scanned(QStringLiteral("b.PNG")), path));
    else if (name == QStringLiteral("photo.heic")) // the start of a HEIF file: Qt reads none, the page lists them
        QVERIFY(MediaFixtures::file(path,
                                    QByteArray("\0\0\0\x18"
                                               "ftypheic\0\0\0\0mif1heic",
                                               24)));
    else if (name == QStringLiteral("empty.mp4"))
        QVERIFY(MediaFixtures::file(path, QByteArray()));
    else if (name == QStringLiteral("cut.png"))
        QVERIFY(MediaFixtures::file(path, contents(scanned(QStringLiteral("b.PNG"))).left(12)));
    if (!copied)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot import .+: .+")));
    // The real probe is used here, so the contents are checked for real rather than faked.
    GStreamerMediaProbe probe;
    const LocalWallpaperImport::Report report
        = LocalWallpaperImport::importFiles({QUrl::fromLocalFile(path)}, folder.path(), probe);
    QCOMPARE(report.copied.size(), copied ? 1 : 0);
    // The folder starts empty and an accepted file keeps its own name, so a file at that name
    // tells copied from refused.
    QCOMPARE(QFile::exists(folder.filePath(name)), copied);
    if (!copied)
        QCOMPARE(report.failed, QStringList{isolatedValue(name) + QStringLiteral(": ") + isolatedValue(L(reason))});
}

void TestLocalWallpaperFolder::importCopiesEachFileOnce()
{
    QTemporaryDir sources;
    QTemporaryDir folder;
    QVERIFY(MediaFixtures::picture(sources.filePath(QStringLiteral("a.jpg")), QSize(4, 4), Qt::red, "JPEG"));
    QVERIFY(QFile::copy(scanned(QStringLiteral("clip.MP4")), sources.filePath(QStringLiteral("b.mp4"))));
    // same.jpg is a link to a.jpg, a third way to name the same file.
    QVERIFY(QFile::link(sources.filePath(QStringLiteral("a.jpg")), sources.filePath(QStringLiteral("same.jpg"))));
    const QUrl a = QUrl::fromLocalFile(sources.filePath(QStringLiteral("a.jpg")));
    FakeMediaProbe probe;
    // A video that decodes to its end, as the import asks.
    probe.setVideo(sources.filePath(QStringLiteral("b.mp4")), QSize(64, 36), 1000,
                   QImage(64, 36, QImage::Format_RGB32));
    // a.jpg appears twice and once more through its link, yet only one a.jpg and one b.mp4 are
    // copied, and the repeats are not failures.
    const LocalWallpaperImport::Report report
        = LocalWallpaperImport::importFiles({a, QUrl::fromLocalFile(sources.filePath(QStringLiteral("b.mp4"))), a,
                                             QUrl::fromLocalFile(sources.filePath(QStringLiteral("same.jpg")))},
                                            folder.path(), probe);
    QCOMPARE(report.copied,
             (QStringList{folder.filePath(QStringLiteral("a.jpg")), folder.filePath(QStringLiteral("b.mp4"))}));
    QVERIFY(report.failed.isEmpty());
}

// Two different files of one name in one import: the second is numbered; the
// same import again adds nothing.
void TestLocalWallpaperFolder::sameNamesInOneImportAreAllKept()
{
    QTemporaryDir first;
    QTemporaryDir second;
    QTemporaryDir folder;
    QVERIFY(MediaFixtures::picture(first.filePath(QStringLiteral("IMG_0001.jpg")), QSize(8, 6), Qt::red, "JPEG"));
    QVERIFY(MediaFixtures::picture(second.filePath(QStringLiteral("IMG_0001.jpg")), QSize(8, 6), Qt::green, "JPEG"));
    const QList<QUrl> urls{QUrl::fromLocalFile(first.filePath(QStringLiteral("IMG_0001.jpg"))),
                           QUrl::fromLocalFile(second.filePath(QStringLiteral("IMG_0001.jpg")))};
    FakeMediaProbe probe;
    LocalWallpaperImport::Report report = LocalWallpaperImport::importFiles(urls, folder.path(), probe);
    // copied follows URL order: the red file keeps IMG_0001.jpg and the green one takes "IMG_0001
    // (2).jpg".
    QCOMPARE(report.copied,
             (QStringList{folder.filePath(QStringLiteral("IMG_0001.jpg")),
                          folder.filePath(QStringLiteral("IMG_0001 (2).jpg"))}));
    QCOMPARE(report.renamed, QStringList{folder.filePath(QStringLiteral("IMG_0001 (2).jpg"))});
    QCOMPARE(contents(folder.filePath(QStringLiteral("IMG_0001 (2).jpg"))),
             contents(second.filePath(QStringLiteral("IMG_0001.jpg"))));

    // Both sources now match files already in the folder, the first at the plain name and the
    // second at (2), so both are unchanged and the folder still holds 2 files.
    report = LocalWallpaperImport::importFiles(urls, folder.path(), probe);
    QVERIFY(report.copied.isEmpty());
    QCOMPARE(report.unchanged,
             (QStringList{folder.filePath(QStringLiteral("IMG_0001.jpg")),
                          folder.filePath(QStringLiteral("IMG_0001 (2).jpg"))}));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// A copy that cannot be written whole (the disk is full) keeps nothing of itself
// and leaves the file of that name as it was.
void TestLocalWallpaperFolder::failedCopyLeavesTheFolderAsItWas()
{
    FullDisk disk;
    if (!disk.mounted())
        QSKIP("no small file system can be mounted here");
    // An a.png already sits on the small disk; the import aims at that same name.
    QVERIFY(MediaFixtures::picture(disk.filePath(QStringLiteral("a.png")), QSize(8, 6), Qt::red, "PNG"));
    const QByteArray before = contents(disk.filePath(QStringLiteral("a.png")));
    QTemporaryDir sources;
    QImage noise(400, 400, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, uint((x * 2654435761u) ^ (y * 40503u) ^ (x * y * 97u)));
    QVERIFY(noise.save(sources.filePath(QStringLiteral("a.png"))));
    QVERIFY(QFileInfo(sources.filePath(QStringLiteral("a.png"))).size() > 256 * 1024);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot import \"a\\.png\": .+")));
    FakeMediaProbe probe;
    const LocalWallpaperImport::Report report = LocalWallpaperImport::importFiles(
        {QUrl::fromLocalFile(sources.filePath(QStringLiteral("a.png")))}, disk.path(), probe);
    QVERIFY(report.copied.isEmpty());
    QCOMPARE(report.failed.size(), 1);
    // The old a.png keeps its bytes and is the only entry left, so no partial copy or numbered
    // copy survives.
    QCOMPARE(contents(disk.filePath(QStringLiteral("a.png"))), before);
    QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("a.png")});
}

void TestLocalWallpaperFolder::numbersNamesAsFileManagersDo_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");
    // Number 1 gives the name unchanged; numbering starts at 2.
    QTest::newRow("first: the name itself") << "IMG_0001.jpg" << 1 << "IMG_0001.jpg";
    QTest::newRow("second") << "IMG_0001.jpg" << 2 << "IMG_0001 (2).jpg";
    QTest::newRow("tenth") << "IMG_0001.jpg" << 10 << "IMG_0001 (10).jpg";
    QTest::newRow("dots in the name: the last suffix") << "holiday.2024.mp4" << 3 << "holiday.2024 (3).mp4";
    // A leading dot belongs to the base name, so only ".png" is split off.
    QTest::newRow("hidden file") << ".a.png" << 2 << ".a (2).png";
}

void TestLocalWallpaperFolder::numbersNamesAsFileManagersDo()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    // QTEST fetches the "expected" column itself and compares it with the result.
    QTEST(LocalWallpaperImport::numberedName(name, number), "expected");
}

void TestLocalWallpaperFolder::newestScanWins()
{
    QTemporaryDir first;
    QTemporaryDir second;
    QVERIFY(MediaFixtures::picture(first.filePath(QStringLiteral("old.png")), QSize(4, 4), Qt::red, "PNG"));
    QVERIFY(MediaFixtures::picture(second.filePath(QStringLiteral("new.png")), QSize(4, 4), Qt::red, "PNG"));
    HeldScheduler scheduler;
    FakeMediaProbe probe;
    QString folder = first.path();
    // The lambda captures folder by reference, so each loadLocalWallpapers call reads whatever
    // path the variable holds at that moment.
    LocalWallpapersModel model(scheduler, probe, [&folder] { return folder; });
    QSignalSpy loading(&model, &LocalWallpapersModel::isLoadingChanged);

    model.loadLocalWallpapers(); // reads the first folder now
    folder = second.path();
    // Two loads queue two background scans; neither has run yet, so the model is loading.
    model.loadLocalWallpapers();
    QVERIFY(model.isLoading());
    QCOMPARE(scheduler.background.size(), 2);

    // The older scan ends first: nothing changes and the page keeps loading.
    scheduler.runBackground(0);
    scheduler.drainMain();
    QVERIFY(model.localWallpapers().isEmpty());
    QVERIFY(model.isLoading());

    // The newer scan, now at index 0 after the older one was taken, delivers the only result the
    // model keeps.
    scheduler.runBackground(0);
    scheduler.drainMain();
    QCOMPARE(names(model.localWallpapers()), QStringList{QStringLiteral("new")});
    QVERIFY(!model.isLoading());
    QCOMPARE(loading.size(), 2); // on once, off once

    // The other way round: the older result landing last is dropped too.
    folder = first.path();
    model.loadLocalWallpapers();
    folder = second.path();
    model.loadLocalWallpapers();
    // Index 1 is the newer scan, which ends first and turns loading off; the older one at index 0
    // runs after it and its result is discarded.
    scheduler.runBackground(1);
    scheduler.drainMain();
    QVERIFY(!model.isLoading());
    scheduler.runBackground(0);
    scheduler.drainMain();
    QCOMPARE(names(model.localWallpapers()), QStringList{QStringLiteral("new")});
}

void TestLocalWallpaperFolder::uploadIsOneImportThenOneScan()
{
    QTemporaryDir sources;
    QTemporaryDir folder;
    QList<QUrl> urls;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        QVERIFY(MediaFixtures::picture(sources.filePath(QLatin1String(name)), QSize(4, 4), Qt::red, "PNG"));
        urls << QUrl::fromLocalFile(sources.filePath(QLatin1String(name)));
    }
    HeldScheduler scheduler;
    FakeMediaProbe probe;
    // d.mp4 holds only text; the fake probe is told to report it as a decodable video, so the
    // import's media check passes.
    QVERIFY(MediaFixtures::file(sources.filePath(QStringLiteral("d.mp4")), "film"));
    probe.setVideo(sources.filePath(QStringLiteral("d.mp4")), QSize(64, 36), 1000,
                   QImage(64, 36, QImage::Format_RGB32));
    urls << QUrl::fromLocalFile(sources.filePath(QStringLiteral("d.mp4")));
    // The model reads the folder path through the lambda each time it needs it.
    LocalWallpapersModel model(scheduler, probe, [&folder] { return folder.path(); });
    QSignalSpy imports(&model, &LocalWallpapersModel::importFinished);
    model.uploadFiles(urls);
    QVERIFY(model.isLoading());
    // uploadFiles only queues work: no scan has finished yet, so the generation is still 0.
    QCOMPARE(model.scanGeneration(), quint64(0));
    QVERIFY(probe.probed().isEmpty()); // the media check is part of the work on the worker
    // runAll runs the import, delivers its result, then runs the scan that follows it.
    scheduler.runAll();
    // One import and one scan: a single importFinished and a generation of 1.
    QCOMPARE(imports.size(), 1);
    QCOMPARE(probe.probed().first(), sources.filePath(QStringLiteral("d.mp4")));
    QCOMPARE(model.scanGeneration(), quint64(1));
    // The listing comes from the scan of the folder after the import, in name order.
    QCOMPARE(names(model.localWallpapers()),
             (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    QVERIFY(!model.isLoading());

    // A scan that lands while an import still copies does not end the loading.
    model.uploadFiles({urls.first()});
    // The plain scan is queued behind the import, so runBackground(1) runs the scan first while
    // the import still waits at index 0.
    model.loadLocalWallpapers();
    scheduler.runBackground(1);
    scheduler.drainMain();
    // The import is still pending, so the scan's result must not turn loading off.
    QVERIFY(model.isLoading());
    // Finishing the import and its follow-up work is what turns loading off.
    scheduler.runAll();
    QVERIFY(!model.isLoading());
}

MURALIS_TEST_MAIN(TestLocalWallpaperFolder)

} // namespace tst_localwallpaperfolder

#include "tst_localwallpaperfolder.moc"
