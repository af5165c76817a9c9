#include "catalog/LocalWallpaperFilter.h"
#include "catalog/LocalWallpaperImport.h"
#include "catalog/LocalWallpaperKinds.h"
#include "catalog/LocalWallpaperScan.h"
#include "catalog/LocalWallpapersModel.h"
#include "platform/GStreamerMediaProbe.h"
#include "platform/Scheduler.h"
#include "platform/fake/FakeMediaProbe.h"
#include "support/MediaFixtures.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>

using namespace muralis;
using namespace muralis::test;

namespace {

// A clock that holds background work and main-thread work until the test runs
// them, in the order the test chooses.
class HeldScheduler final : public Scheduler {
public:
    qint64 monotonicMs() const override { return 0; }
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    TaskHandle runLater(Duration, QObject* context, Task task) override
    {
        main.append({QPointer<QObject>(context), context != nullptr, std::move(task)});
        return {};
    }
    void runInBackground(Task task) override { background.append(std::move(task)); }

    void runBackground(int index) { background.takeAt(index)(); }
    void drainMain()
    {
        while (!main.isEmpty()) {
            const Entry entry = main.takeFirst();
            if (!entry.hasContext || entry.context)
                entry.task();
        }
    }
    void runAll()
    {
        while (!background.isEmpty() || !main.isEmpty()) {
            if (!background.isEmpty())
                runBackground(0);
            drainMain();
        }
    }

    struct Entry {
        QPointer<QObject> context;
        bool hasContext = false;
        Task task;
    };
    QList<Task> background;
    QList<Entry> main;
};

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The page's scan, its sizes read on the real scheduler's workers.
LocalWallpaperScan::Result scan(const QString& folder, MediaProbe& probe)
{
    return LocalWallpaperScan::scanWallpaperDirectory(folder, probe, Scheduler::shared());
}

QStringList names(const QList<LocalWallpaperItem>& items)
{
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
    void importCopiesEachFileOnce();
    void newestScanWins();
    void uploadIsOneImportThenOneScan();

private:
    QString scanned(const QString& name) const { return m_scanFolder.filePath(name); }
    QTemporaryDir m_scanFolder;
    QTemporaryDir m_outside;
    LocalWallpaperScan::Result m_scan;
};

void TestLocalWallpaperFolder::initTestCase()
{
    if (!MediaFixtures::hasFfmpeg())
        QSKIP("ffmpeg is not installed");
    const QSize picture(64, 48);
    for (const char* name : {"b.PNG", ".hidden.png"})
        QVERIFY(MediaFixtures::picture(scanned(name), picture, Qt::darkCyan, "PNG"));
    QVERIFY(MediaFixtures::picture(scanned("photo.jpeg"), picture, Qt::darkCyan, "JPEG"));
    QVERIFY(MediaFixtures::picture(scanned("photo.tiff"), picture, Qt::darkCyan, "TIFF"));
    QVERIFY(MediaFixtures::picture(scanned("photo.bmp"), picture, Qt::darkCyan, "BMP"));
    for (const char* name : {"anim.gif", "photo.webp", "photo.tif"})
        QVERIFY(MediaFixtures::picture(scanned(name), picture, Qt::darkCyan, "PNG"));
    QVERIFY(MediaFixtures::file(scanned("photo.heif"), "heif"));
    QVERIFY(MediaFixtures::file(scanned("broken.jpg"), "this is no picture"));
    QVERIFY(MediaFixtures::file(scanned("notes.txt"), "notes"));
    QVERIFY(MediaFixtures::colourClip(scanned("clip.MP4"), {Qt::red}, QSize(160, 90)));
    QVERIFY(QFile::copy(scanned("clip.MP4"), scanned("c.mov")));
    QVERIFY(QFile::copy(scanned("clip.MP4"), scanned("clip.mkv")));
    QVERIFY(QFile::copy(scanned("clip.MP4"), scanned("clip.webm")));
    QVERIFY(MediaFixtures::colourClip(scanned("portrait.mov"), {Qt::red}, QSize(320, 180), false, 90));
    QVERIFY(MediaFixtures::soundOnly(scanned("sound.m4v")));
    QVERIFY(MediaFixtures::file(scanned("notes.avi"), "not a film"));
    QVERIFY(QDir().mkpath(scanned("holiday.mp4")));
    QVERIFY(MediaFixtures::picture(m_outside.filePath("elsewhere.png"), QSize(20, 10), Qt::red, "PNG"));
    QVERIFY(QFile::link(m_outside.filePath("elsewhere.png"), scanned("link.png")));
    QVERIFY(QFile::link(m_outside.filePath("gone.png"), scanned("dangling.png")));

    GStreamerMediaProbe probe;
    m_scan = scan(m_scanFolder.path(), probe);
    QVERIFY(!m_scan.error);
}

void TestLocalWallpaperFolder::scanListsByKind_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("isVideo");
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
}

void TestLocalWallpaperFolder::scanListsByKind()
{
    QFETCH(QString, file);
    QFETCH(bool, listed);
    QFETCH(bool, isVideo);
    QFETCH(QSize, size);
    const auto found = std::find_if(m_scan.items.cbegin(), m_scan.items.cend(),
                                    [&](const LocalWallpaperItem& item) { return item.imagePath == scanned(file); });
    QCOMPARE(found != m_scan.items.cend(), listed);
    if (!listed)
        return;
    QCOMPARE(found->name, QFileInfo(file).completeBaseName());
    QCOMPARE(found->isVideo, isVideo);
    QCOMPARE(QSize(int(found->width), int(found->height)), size);
}

void TestLocalWallpaperFolder::scanNumbersEveryEntryInNameOrder()
{
    QTemporaryDir folder;
    for (const char* name : {"notes.txt", "img10.jpg", "b.PNG", "Img3.jpg", "img2.jpg", "my.photo.png"})
        QVERIFY(MediaFixtures::picture(folder.filePath(name), QSize(8, 8), Qt::blue, "PNG"));
    FakeMediaProbe probe;
    const LocalWallpaperScan::Result result = scan(folder.path(), probe);
    QVERIFY(!result.error);
    // b, img2, Img3, img10, my.photo, notes: the text file uses up position 5 but is not listed.
    QCOMPARE(names(result.items), (QStringList{"b", "img2", "Img3", "img10", "my.photo"}));
    QStringList ids;
    for (const LocalWallpaperItem& item : result.items)
        ids << item.id;
    QCOMPARE(ids, (QStringList{"0", "1", "2", "3", "4"}));

    QVERIFY(MediaFixtures::file(folder.filePath("a.txt"), "first"));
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
    QString folder = dir.filePath("wallpapers");
    if (setup == "empty")
        QVERIFY(QDir().mkpath(folder));
    else if (setup == "file")
        QVERIFY(MediaFixtures::file(folder, "x"));
    else if (setup == "unset")
        folder.clear();
    if (fails)
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Error loading local wallpapers: .+"));
    FakeMediaProbe probe;
    const LocalWallpaperScan::Result result = scan(folder, probe);
    QVERIFY(result.items.isEmpty());
    QCOMPARE(result.error.has_value(), fails);
}

void TestLocalWallpaperFolder::oneListOfKindsForScanPanelAndDrop()
{
    const LocalWallpaperKinds::KindList& kinds = LocalWallpaperKinds::localPage();
    const QStringList all = kinds.allExtensions();
    QCOMPARE(all, (QStringList{"mov", "mp4", "m4v", "avi", "jpg", "jpeg", "png", "heic", "tiff", "bmp"}));
    const QStringList filters = kinds.nameFilters();
    for (const QString& extension : all) {
        QVERIFY(filters.contains("*." + extension));
        QVERIFY(filters.contains("*." + extension.toUpper()));
    }
    QCOMPARE(kinds.kindOf("x.Mp4"), LocalWallpaperKinds::Kind::video);
    QCOMPARE(kinds.kindOf("x.mp4.txt"), std::nullopt);
    QCOMPARE(kinds.kindOf("mp4"), std::nullopt);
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
    const auto kindName = [&file](const LocalWallpaperKinds::KindList& kinds) {
        const std::optional<LocalWallpaperKinds::Kind> kind = kinds.kindOf(file);
        return !kind                                    ? QStringLiteral("-")
            : *kind == LocalWallpaperKinds::Kind::video ? QStringLiteral("video")
                                                        : QStringLiteral("image");
    };
    QCOMPARE(kindName(LocalWallpaperKinds::localPage()), onThePage);
    QCOMPARE(kindName(LocalWallpaperKinds::randomChange()), inRandomChanges);
}

void TestLocalWallpaperFolder::filtersByType()
{
    const QList<LocalWallpaperItem> items{{"0", "a", "/a.png", false, 1, 1}, {"1", "b", "/b.mp4", true, 1, 1}};
    QCOMPARE(names(LocalWallpaperFilters::filtered(items, LocalWallpaperFilter::all)), (QStringList{"a", "b"}));
    QCOMPARE(names(LocalWallpaperFilters::filtered(items, LocalWallpaperFilter::images)), QStringList{"a"});
    QCOMPARE(names(LocalWallpaperFilters::filtered(items, LocalWallpaperFilter::videos)), QStringList{"b"});
    QStringList keys;
    for (LocalWallpaperFilter filter : LocalWallpaperFilters::allCases())
        keys << LocalWallpaperFilters::titleKey(filter);
    QCOMPARE(keys, (QStringList{"filter_all", "type_photo", "type_video"}));
}

void TestLocalWallpaperFolder::importsFiles_data()
{
    QTest::addColumn<QString>("source");      // what is imported
    QTest::addColumn<QString>("destination"); // what the folder holds at that name before
    QTest::addColumn<QString>("outcome");     // "copied", "unchanged" or "failed"
    QTest::addColumn<QByteArray>("after");    // the folder's file afterwards ("<missing>": none)
    QTest::newRow("new file") << "file"
                              << "none"
                              << "copied" << QByteArray("new");
    QTest::newRow("clash: the new file replaces the old") << "file"
                                                          << "file"
                                                          << "copied" << QByteArray("new");
    QTest::newRow("the file onto itself") << "self"
                                          << "file"
                                          << "unchanged" << QByteArray("old");
    QTest::newRow("failed copy keeps the old file") << "unreadable"
                                                    << "file"
                                                    << "failed" << QByteArray("old");
    QTest::newRow("failed copy leaves nothing new") << "unreadable"
                                                    << "none"
                                                    << "failed" << QByteArray("<missing>");
    QTest::newRow("remote address refused") << "remote"
                                            << "none"
                                            << "failed" << QByteArray("<missing>");
    QTest::newRow("folder refused") << "folder"
                                    << "none"
                                    << "failed" << QByteArray("<missing>");
    QTest::newRow("missing file refused") << "missing"
                                          << "none"
                                          << "failed" << QByteArray("<missing>");
    QTest::newRow("kind the folder does not list refused") << "gif"
                                                           << "none"
                                                           << "failed" << QByteArray("<missing>");
    QTest::newRow("folder in the way stays") << "file"
                                             << "folder"
                                             << "failed" << QByteArray("<missing>");
    QTest::newRow("link in the way: replaced, its target kept") << "file"
                                                                << "link"
                                                                << "copied" << QByteArray("new");
}

void TestLocalWallpaperFolder::importsFiles()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, outcome);
    QFETCH(QByteArray, after);
    QTemporaryDir sources;
    QTemporaryDir folder;
    const QString name = source == "gif" ? QStringLiteral("a.gif") : QStringLiteral("a.png");
    const QString target = folder.filePath(name);
    const QString linkTarget = m_outside.filePath("target.png");
    QVERIFY(MediaFixtures::file(linkTarget, "target"));

    if (destination == "file")
        QVERIFY(MediaFixtures::file(target, "old"));
    else if (destination == "folder")
        QVERIFY(QDir().mkpath(target));
    else if (destination == "link")
        QVERIFY(QFile::link(linkTarget, target));

    QUrl url = QUrl::fromLocalFile(sources.filePath(name));
    if (source == "file" || source == "gif")
        QVERIFY(MediaFixtures::file(sources.filePath(name), "new"));
    else if (source == "self")
        url = QUrl::fromLocalFile(target);
    else if (source == "unreadable") // opens, then fails on the first read
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), sources.filePath(name)));
    else if (source == "remote")
        url = QUrl(QStringLiteral("https://example.com/a.png"));
    else if (source == "folder")
        QVERIFY(QDir().mkpath(sources.filePath(name)));

    if (outcome == "failed")
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Upload file failed: a\\.(png|gif), error: .+"));
    const LocalWallpaperImport::Report report = LocalWallpaperImport::importFiles({url}, folder.path());
    QCOMPARE(report.copied.size(), outcome == "copied" ? 1 : 0);
    QCOMPARE(report.unchanged.size(), outcome == "unchanged" ? 1 : 0);
    QCOMPARE(report.failed.size(), outcome == "failed" ? 1 : 0);
    if (destination == "folder")
        QVERIFY(QFileInfo(target).isDir());
    else
        QCOMPARE(contents(target), after);
    QCOMPARE(contents(linkTarget), QByteArray("target"));
    // Nothing half-written is left behind.
    const QStringList left = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(left, QFileInfo::exists(target) || QFileInfo(target).isSymLink() ? QStringList{name} : QStringList{});
}

void TestLocalWallpaperFolder::importCopiesEachFileOnce()
{
    QTemporaryDir sources;
    QTemporaryDir folder;
    QVERIFY(MediaFixtures::file(sources.filePath("a.jpg"), "a"));
    QVERIFY(MediaFixtures::file(sources.filePath("b.mp4"), "b"));
    QVERIFY(QFile::link(sources.filePath("a.jpg"), sources.filePath("same.jpg")));
    const QUrl a = QUrl::fromLocalFile(sources.filePath("a.jpg"));
    const LocalWallpaperImport::Report report = LocalWallpaperImport::importFiles(
        {a, QUrl::fromLocalFile(sources.filePath("b.mp4")), a, QUrl::fromLocalFile(sources.filePath("same.jpg"))},
        folder.path());
    QCOMPARE(report.copied, (QStringList{folder.filePath("a.jpg"), folder.filePath("b.mp4")}));
    QVERIFY(report.failed.isEmpty());
}

void TestLocalWallpaperFolder::newestScanWins()
{
    QTemporaryDir first;
    QTemporaryDir second;
    QVERIFY(MediaFixtures::picture(first.filePath("old.png"), QSize(4, 4), Qt::red, "PNG"));
    QVERIFY(MediaFixtures::picture(second.filePath("new.png"), QSize(4, 4), Qt::red, "PNG"));
    HeldScheduler scheduler;
    FakeMediaProbe probe;
    QString folder = first.path();
    LocalWallpapersModel model(scheduler, probe, [&folder] { return folder; });
    QSignalSpy loading(&model, &LocalWallpapersModel::isLoadingChanged);

    model.loadLocalWallpapers(); // reads the first folder now
    folder = second.path();
    model.loadLocalWallpapers();
    QVERIFY(model.isLoading());
    QCOMPARE(scheduler.background.size(), 2);

    // The older scan ends first: nothing changes and the page keeps loading.
    scheduler.runBackground(0);
    scheduler.drainMain();
    QVERIFY(model.localWallpapers().isEmpty());
    QVERIFY(model.isLoading());

    scheduler.runBackground(0);
    scheduler.drainMain();
    QCOMPARE(names(model.localWallpapers()), QStringList{"new"});
    QVERIFY(!model.isLoading());
    QCOMPARE(loading.size(), 2); // on once, off once

    // The other way round: the older result landing last is dropped too.
    folder = first.path();
    model.loadLocalWallpapers();
    folder = second.path();
    model.loadLocalWallpapers();
    scheduler.runBackground(1);
    scheduler.drainMain();
    QVERIFY(!model.isLoading());
    scheduler.runBackground(0);
    scheduler.drainMain();
    QCOMPARE(names(model.localWallpapers()), QStringList{"new"});
}

void TestLocalWallpaperFolder::uploadIsOneImportThenOneScan()
{
    QTemporaryDir sources;
    QTemporaryDir folder;
    QList<QUrl> urls;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        QVERIFY(MediaFixtures::picture(sources.filePath(name), QSize(4, 4), Qt::red, "PNG"));
        urls << QUrl::fromLocalFile(sources.filePath(name));
    }
    HeldScheduler scheduler;
    FakeMediaProbe probe;
    LocalWallpapersModel model(scheduler, probe, [&folder] { return folder.path(); });
    QSignalSpy imports(&model, &LocalWallpapersModel::importFinished);
    model.uploadFiles(urls);
    QVERIFY(model.isLoading());
    QCOMPARE(model.scanGeneration(), quint64(0));
    scheduler.runAll();
    QCOMPARE(imports.size(), 1);
    QCOMPARE(model.scanGeneration(), quint64(1));
    QCOMPARE(names(model.localWallpapers()), (QStringList{"a", "b", "c"}));
    QVERIFY(!model.isLoading());

    // A scan that lands while an import still copies does not end the loading.
    model.uploadFiles({urls.first()});
    model.loadLocalWallpapers();
    scheduler.runBackground(1);
    scheduler.drainMain();
    QVERIFY(model.isLoading());
    scheduler.runAll();
    QVERIFY(!model.isLoading());
}

MURALIS_TEST_MAIN(TestLocalWallpaperFolder)
#include "tst_localwallpaperfolder.moc"
