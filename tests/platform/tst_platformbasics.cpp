#include "support/TestMain.h"

#include "base/FileNames.h"
#include "base/LogCategories.h"
#include "platform/FreedesktopTrash.h"
#include "platform/JsonUserDefaults.h"
#include "platform/PictureLimits.h"
#include "platform/Places.h"
#include "platform/RegularFileRead.h"
#include "platform/ScaledPictureRead.h"
#include "platform/fake/FakeScheduler.h"
#include "support/CatalogueFixtures.h"
#include "support/MediaFixtures.h"
#include "support/ProcessFigures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace tst_platformbasics {

using namespace muralis;
using namespace std::chrono_literals;

class TestPlatformBasics : public QObject {
    Q_OBJECT
private slots:
    void userDefaultsKeepTypesAcrossReload();
    void unreadablePreferencesAreKeptAside_data();
    void unreadablePreferencesAreKeptAside();
    void unchangedPreferencesAreNotRewritten();
    void failedPreferencesWriteIsRetried();
    void failedPreferencesWriteGoesBackToTheFile();
    void preferencesAreWrittenOncePerTurnInOrder();
    void fakeSchedulerRunsInTimeOrderAndHonoursCancel();
    void fakeSchedulersWorkerRunsBesideTheMainThread();
    void placesNeverLeaveTheFolder_data();
    void placesNeverLeaveTheFolder();
    void trashKeepsWhatItTakes_data();
    void trashKeepsWhatItTakes();
    void trashTakesNamesByTheirBytes_data();
    void trashTakesNamesByTheirBytes();
    void picturesBeyondTheirBudgetAreRefusedQuickly_data();
    void picturesBeyondTheirBudgetAreRefusedQuickly();
    void progressiveJpegsAreHeldToTheDecodersBudget_data();
    void progressiveJpegsAreHeldToTheDecodersBudget();
};

namespace {
const QDateTime when = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// One value of each type the defaults keep.
void storeOneOfEachType(UserDefaults& defaults)
{
    defaults.setValue(QStringLiteral("text"), QStringLiteral("fr"));
    defaults.setValue(QStringLiteral("flag"), false);
    defaults.setValue(QStringLiteral("whole"), 42);
    defaults.setValue(QStringLiteral("number"), 0.5);
    defaults.setValue(QStringLiteral("date"), when);
    defaults.setValue(QStringLiteral("list"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
}
} // namespace

void TestPlatformBasics::userDefaultsKeepTypesAcrossReload()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.json"));
    {
        JsonUserDefaults defaults(path);
        storeOneOfEachType(defaults);
    }
    JsonUserDefaults reloaded(path);
    QCOMPARE(reloaded.value(QStringLiteral("text")).typeId(), QMetaType::QString);
    QCOMPARE(reloaded.value(QStringLiteral("flag")).typeId(), QMetaType::Bool);
    QCOMPARE(reloaded.value(QStringLiteral("flag")).toBool(), false);
    QCOMPARE(reloaded.value(QStringLiteral("whole")).toLongLong(), 42);
    QCOMPARE(reloaded.value(QStringLiteral("number")).typeId(), QMetaType::Double);
    QCOMPARE(reloaded.value(QStringLiteral("date")).toDateTime(), when);
    QCOMPARE(reloaded.value(QStringLiteral("list")).toStringList(),
             (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    QVERIFY(!reloaded.value(QStringLiteral("absent")).isValid());
    reloaded.remove(QStringLiteral("text"));
    reloaded.flush();
    QVERIFY(!JsonUserDefaults(path).contains(QStringLiteral("text")));
}

void TestPlatformBasics::unreadablePreferencesAreKeptAside_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("not JSON") << "text";
    QTest::newRow("JSON, not an object") << "list";
    QTest::newRow("a folder in the file's place") << "folder";
    // Never opened, or never read whole: a FIFO would block the start, a device fill memory.
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a link to /dev/zero") << "zero";
    QTest::newRow("larger than the limit") << "large";
}

// What cannot be the preferences is kept aside whole, and the next change is saved
// in a new file.
void TestPlatformBasics::unreadablePreferencesAreKeptAside()
{
    QFETCH(QString, entry);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.json"));
    QString kept = path;
    if (entry == QStringLiteral("fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (entry == QStringLiteral("zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else {
        if (entry == QStringLiteral("folder")) {
            QVERIFY(QDir().mkpath(path));
            kept = path + QStringLiteral("/notes.txt");
        }
        QFile file(kept);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (entry == QStringLiteral("large")) // good preferences, more of them than the limit takes
            file.write(R"({"pad": {"type": "text", "value": ")" + QByteArray(JsonUserDefaults::MaxBytes, 'x')
                       + R"("}})");
        else
            file.write(entry == QStringLiteral("list") ? "[1, 2]" : "{ not json");
        file.close();
    }

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Preferences \".*\" .* kept aside as \"")));
    JsonUserDefaults defaults(path);
    QVERIFY(defaults.keys().isEmpty());
    const QStringList aside
        = QDir(dir.path()).entryList({QStringLiteral("prefs.json.corrupt-*")}, QDir::AllEntries | QDir::System);
    QCOMPARE(aside.size(), 1);
    QVERIFY(QFileInfo::exists(dir.filePath(aside.first()) + kept.mid(path.size()))
            || QFileInfo(dir.filePath(aside.first())).isSymLink());
    // Said, so that the person learns where the old file went.
    QCOMPARE(defaults.keptAsideAtStart(), std::optional<QString>(dir.filePath(aside.first())));

    int failures = 0;
    defaults.setSaveFailedHandler([&failures](const FileProblem&) { ++failures; });
    defaults.setValue(QStringLiteral("text"), QStringLiteral("fr"));
    defaults.flush();
    QCoreApplication::processEvents();
    QCOMPARE(failures, 0);
    // Once: the next start reads the new file and has nothing to tell.
    JsonUserDefaults next(path);
    QCOMPARE(next.value(QStringLiteral("text")).toString(), QStringLiteral("fr"));
    QCOMPARE(next.keptAsideAtStart(), std::nullopt);
}

namespace {
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void overwrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}
} // namespace

void TestPlatformBasics::unchangedPreferencesAreNotRewritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.json"));
    JsonUserDefaults defaults(path);
    storeOneOfEachType(defaults);
    defaults.flush();

    // A marker in place of the file shows whether anything was written since.
    const QByteArray marker("untouched");
    overwrite(path, marker);
    storeOneOfEachType(defaults);
    // Stored the same way: a whole number of another width, the same moment in local time.
    defaults.setValue(QStringLiteral("whole"), qint64(42));
    defaults.setValue(QStringLiteral("date"), when.toLocalTime());
    defaults.remove(QStringLiteral("absent"));
    defaults.setValue(QStringLiteral("absent"), QVariant());
    QCoreApplication::processEvents();
    defaults.flush();
    QCOMPARE(contents(path), marker);

    // The same text under another type is a change.
    defaults.setValue(QStringLiteral("flag"), QStringLiteral("false"));
    defaults.flush();
    QVERIFY(contents(path) != marker);
    QCOMPARE(JsonUserDefaults(path).value(QStringLiteral("flag")).typeId(), QMetaType::QString);

    overwrite(path, marker);
    defaults.setValue(QStringLiteral("whole"), 43);
    defaults.flush();
    QCOMPARE(JsonUserDefaults(path).value(QStringLiteral("whole")).toLongLong(), 43);
    overwrite(path, marker);
    defaults.remove(QStringLiteral("text"));
    defaults.flush();
    QVERIFY(!JsonUserDefaults(path).contains(QStringLiteral("text")));
    QVERIFY(JsonUserDefaults(path).contains(QStringLiteral("list")));
}

void TestPlatformBasics::failedPreferencesWriteIsRetried()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.json"));
    JsonUserDefaults defaults(path);
    // A folder in the file's place makes the write fail.
    QVERIFY(QDir().mkpath(path));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot write")));
    defaults.setValue(QStringLiteral("text"), QStringLiteral("fr"));
    defaults.flush();
    QVERIFY(QDir().rmdir(path));
    // The same value again: the file does not hold it yet, so it is written now.
    defaults.setValue(QStringLiteral("text"), QStringLiteral("fr"));
    defaults.flush();
    QCOMPARE(JsonUserDefaults(path).value(QStringLiteral("text")).toString(), QStringLiteral("fr"));
}

// What the program reads after a failed write is what the file holds, not the change
// that never reached it; the handler is told once the values are back.
void TestPlatformBasics::failedPreferencesWriteGoesBackToTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.json"));
    JsonUserDefaults defaults(path);
    QVariant valueWhenTold;
    defaults.setSaveFailedHandler(
        [&](const FileProblem&) { valueWhenTold = defaults.value(QStringLiteral("HideDesktopIcons")); });
    defaults.setValue(QStringLiteral("HideDesktopIcons"), false);
    defaults.flush();
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkpath(path)); // a folder in the file's place makes the next write fail

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot write")));
    defaults.setValue(QStringLiteral("HideDesktopIcons"), true);
    defaults.setValue(QStringLiteral("AppLanguage"), QStringLiteral("fr"));
    defaults.flush();
    QVERIFY(defaults.value(QStringLiteral("HideDesktopIcons")).toBool()); // until the failure is told
    QTRY_VERIFY(valueWhenTold.isValid());
    QCOMPARE(valueWhenTold, QVariant(false));
    QCOMPARE(defaults.value(QStringLiteral("HideDesktopIcons")), QVariant(false));
    QVERIFY(!defaults.contains(QStringLiteral("AppLanguage")));
}

// A save changes many keys at once: the caller never waits for the disk, and the
// changes of one turn make one write of the whole file; later turns write later,
// so the file ends with the newest values.
void TestPlatformBasics::preferencesAreWrittenOncePerTurnInOrder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.json"));
    JsonUserDefaults defaults(path);
    storeOneOfEachType(defaults);
    defaults.setValue(QStringLiteral("text"), QStringLiteral("de"));
    defaults.remove(QStringLiteral("flag"));
    QVERIFY(!QFileInfo::exists(path)); // nothing written while the caller waits
    QCOMPARE(defaults.value(QStringLiteral("text")).toString(), QStringLiteral("de"));
    QTRY_COMPARE(defaults.writeCount(), 1);
    defaults.flush(); // whatever else was due is written now: nothing was
    QCOMPARE(defaults.writeCount(), 1);
    JsonUserDefaults written(path);
    QCOMPARE(written.value(QStringLiteral("text")).toString(), QStringLiteral("de"));
    QVERIFY(!written.contains(QStringLiteral("flag")));
    QCOMPARE(written.keys().size(), 5);

    for (int i = 0; i < 20; ++i) {
        defaults.setValue(QStringLiteral("whole"), i);
        QCoreApplication::processEvents();
    }
    defaults.flush();
    QCOMPARE(JsonUserDefaults(path).value(QStringLiteral("whole")).toLongLong(), 19);
}

void TestPlatformBasics::fakeSchedulerRunsInTimeOrderAndHonoursCancel()
{
    FakeScheduler scheduler;
    QStringList order;
    scheduler.runLater(2000ms, nullptr, [&] { order << QStringLiteral("2s"); });
    scheduler.runLater(500ms, nullptr, [&] {
        order << QStringLiteral("0.5s");
        scheduler.runLater(500ms, nullptr, [&] { order << QStringLiteral("1s"); });
    });
    const auto cancelled = scheduler.runLater(700ms, nullptr, [&] { order << QStringLiteral("never"); });
    auto* context = new QObject;
    scheduler.runLater(800ms, context, [&] { order << QStringLiteral("gone"); });
    delete context;
    cancelled.cancel();
    scheduler.advance(1999ms);
    QCOMPARE(order, (QStringList{QStringLiteral("0.5s"), QStringLiteral("1s")}));
    QCOMPARE(scheduler.monotonicMs(), 1999);
    scheduler.advance(1ms);
    QCOMPARE(order.last(), QStringLiteral("2s"));
    QCOMPARE(scheduler.pendingCount(), 0);
}

void TestPlatformBasics::fakeSchedulersWorkerRunsBesideTheMainThread()
{
    FakeScheduler scheduler(FakeScheduler::BackgroundWork::onWorkerThread);
    QVERIFY(scheduler.hasWorkerThread());
    const QThread* main = QThread::currentThread();
    QObject context;
    std::atomic<const QThread*> workThread = nullptr;
    const QThread* doneThread = nullptr;
    QStringList order;
    // The work really runs elsewhere, and only once it returned does its answer run,
    // on the main thread, when the test moves the clock.
    scheduler.runInBackground(
        &context,
        [&workThread] {
            workThread = QThread::currentThread();
            return 7;
        },
        [&](int value) {
            doneThread = QThread::currentThread();
            order << QString::number(value);
        });
    // Work a worker hands back with a delay waits for the virtual clock.
    scheduler.runInBackground([&] { scheduler.runLater(1000ms, nullptr, [&] { order << QStringLiteral("1s"); }); });
    QVERIFY(order.isEmpty());
    scheduler.advance(999ms);
    QVERIFY(workThread.load() && workThread.load() != main);
    QCOMPARE(doneThread, main);
    QCOMPARE(order, QStringList{QStringLiteral("7")});
    scheduler.advance(1ms);
    QCOMPARE(order.last(), QStringLiteral("1s"));
    QCOMPARE(scheduler.pendingCount(), 0);

    // Several calls at once, each index once.
    std::vector<std::atomic_int> calls(40);
    std::mutex threadsLock;
    QSet<const QThread*> threads;
    scheduler.runInBackground([&] {
        scheduler.runConcurrently(qsizetype(calls.size()), [&](qsizetype index) {
            ++calls[size_t(index)];
            std::lock_guard lock(threadsLock);
            threads << QThread::currentThread();
        });
    });
    scheduler.finishBackgroundWork();
    QVERIFY(std::all_of(calls.begin(), calls.end(), [](const std::atomic_int& n) { return n == 1; }));
    QVERIFY(!threads.contains(main));
}

void TestPlatformBasics::placesNeverLeaveTheFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("inside");
    QTest::newRow("plain") << "photo_1.jpg" << true;
    QTest::newRow("sub folder") << "Thumbnails/a.jpg" << true;
    QTest::newRow("climbs out") << "../escape.jpg" << false;
    QTest::newRow("absolute") << "/etc/passwd" << true; // joined below the folder, not the root
    QTest::newRow("the folder itself") << "." << false;
}

void TestPlatformBasics::placesNeverLeaveTheFolder()
{
    QFETCH(QString, name);
    QFETCH(bool, inside);
    const QString joined = Places::child(QStringLiteral("/data/muralis"), name);
    QCOMPARE(!joined.isEmpty(), inside);
    if (inside)
        QVERIFY(joined.startsWith(QStringLiteral("/data/muralis/")));
}

// The desktop's Trash as file managers use it: on the home folder's drive, a file
// goes to the home Trash with its record of where it came from, the path
// percent-encoded as the freedesktop Trash wants it (else a file manager's
// "Restore" fails for names with spaces, accents or '%').
void TestPlatformBasics::trashKeepsWhatItTakes_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "IMG_0001.jpg";
    QTest::newRow("spaces and brackets") << "foto (2).jpg";
    QTest::newRow("accents") << "café été.jpg";
    QTest::newRow("a percent sign") << "100% sea.jpg";
}

void TestPlatformBasics::trashKeepsWhatItTakes()
{
    QFETCH(QString, name);
    QTemporaryDir pictures(QDir::home().filePath(QStringLiteral("Pictures-XXXXXX")));
    const QString path = pictures.filePath(name);
    overwrite(path, "first");
    FreedesktopTrash trash;
    QCOMPARE(trash.moveToTrash(path), std::nullopt);
    QVERIFY(!QFile::exists(path));
    const QString home = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash");
    QCOMPARE(contents(home + QStringLiteral("/files/") + name), QByteArray("first"));
    const QByteArray info = contents(home + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
    QVERIFY2(info.startsWith("[Trash Info]\n"), info.constData());
    const QList<QByteArray> lines = info.split('\n');
    QVERIFY2(lines.contains("Path=" + QUrl::toPercentEncoding(path, "/")), info.constData());
    QVERIFY2(std::any_of(lines.cbegin(), lines.cend(),
                         [](const QByteArray& line) { return line.startsWith("DeletionDate="); }),
             info.constData());

    // Another file of that name: both stay in the Trash.
    overwrite(path, "second");
    QCOMPARE(trash.moveToTrash(path), std::nullopt);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(contents(home + QStringLiteral("/files/") + name), QByteArray("first"));

    // Nothing there: a reason, and nothing else happens.
    const int inTrash = QDir(home + QStringLiteral("/files")).entryList(QDir::Files).size();
    QVERIFY(trash.moveToTrash(path).has_value());
    QCOMPARE(QDir(home + QStringLiteral("/files")).entryList(QDir::Files).size(), inTrash);
}

// A name that is not valid UTF-8 goes to the Trash as itself, and its record of where it
// came from holds its bytes, percent-encoded, so that restoring puts it back.
void TestPlatformBasics::trashTakesNamesByTheirBytes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("Latin-1") << QByteArray("caf\xe9.jpg");
    QTest::newRow("no UTF-8 at all") << QByteArray("\xff\xfe.jpg");
}

void TestPlatformBasics::trashTakesNamesByTheirBytes()
{
    QFETCH(QByteArray, name);
    QTemporaryDir pictures(QDir::home().filePath(QStringLiteral("Pictures-XXXXXX")));
    const QString decoded = FileNames::decodeName(name);
    const QString path = pictures.filePath(decoded);
    QVERIFY(test::MediaFixtures::file(path, "raw"));
    QCOMPARE(FreedesktopTrash().moveToTrash(path), std::nullopt);
    QCOMPARE(FileNames::kindOf(path), FileNames::Kind::missing);
    const QString home = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash");
    const QString trashed = home + QStringLiteral("/files/") + decoded;
    const QString record = home + QStringLiteral("/info/") + decoded + QStringLiteral(".trashinfo");
    const auto removeRaw = qScopeGuard([&] {
        test::MediaFixtures::remove(trashed);
        test::MediaFixtures::remove(record);
    });
    QCOMPARE(RegularFileRead::of(trashed, 100).bytes, QByteArray("raw"));
    const RegularFileRead info = RegularFileRead::of(record, 4096);
    QVERIFY(info.isRead());
    QVERIFY2(info.bytes.split('\n').contains("Path=" + FileNames::encodeName(path).toPercentEncoding("/")),
             info.bytes.constData());
}

// A picture whose data is out of all proportion to its pixels (a PNG of 100 x 100
// pixels whose compressed data inflates to 6 GiB, 16 s of a core) is refused before
// decoding, from its size alone; one that keeps within the proportion but still would
// take many seconds stops at the decode's budget of processor time. Real pictures of
// the same sizes decode, from memory and from a file.
void TestPlatformBasics::picturesBeyondTheirBudgetAreRefusedQuickly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("allowed"); // by its header and size, before decoding
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<int>("withinMs"); // of processor time
    constexpr qint64 GiB = 1024LL * 1024 * 1024;
    QTest::newRow("PNG bomb, 6 GiB behind 100 x 100 pixels")
        << test::CatalogueFixtures::pngBomb(QSize(100, 100), 6 * GiB) << false << false << 1000;
    QTest::newRow("PNG bomb, 6 GiB behind 1000 x 1000 pixels")
        << test::CatalogueFixtures::pngBomb(QSize(1000, 1000), 6 * GiB) << true << false
        << int(PictureLimits::DecodeBudget.count()) + 1000;
    QTest::newRow("a picture of 100 x 100 pixels")
        << test::CatalogueFixtures::png(QSize(100, 100)) << true << true << 1000;
    QTest::newRow("a picture of 1000 x 1000 pixels")
        << test::CatalogueFixtures::png(QSize(1000, 1000)) << true << true << 1000;
}

void TestPlatformBasics::picturesBeyondTheirBudgetAreRefusedQuickly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, allowed);
    QFETCH(bool, decoded);
    QFETCH(int, withinMs);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    const auto cpuMs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    };
    // From memory (a picture from the network) and from a file (a download, a local picture).
    const std::unique_ptr<QIODevice> buffer = PictureLimits::stoppableBuffer(bytes);
    const std::unique_ptr<QFile> file = PictureLimits::stoppableFile(path);
    for (QIODevice* device : {buffer.get(), static_cast<QIODevice*>(file.get())}) {
        const qint64 start = cpuMs();
        QImageReader reader(device);
        QCOMPARE(PictureLimits::allows(reader, lcLibrary), allowed);
        const QImage image = allowed ? reader.read() : QImage();
        QCOMPARE(!image.isNull(), decoded);
        QVERIFY2(cpuMs() - start < withinMs, qPrintable(QString::number(cpuMs() - start)));
    }
}

// A progressive JPEG keeps every coefficient of the whole picture while it is read,
// whatever size it is decoded at: 12000 x 12000 pixels cost libjpeg over 400 MiB
// (in full colour over 800), a picture of 1.7 MB. One past the decoder's budget is
// refused by its header, before anything is held; one within it decodes, scaled for
// a thumbnail, and memory grows by no more than the budget. A baseline JPEG of the
// same size holds a few rows only.
void TestPlatformBasics::progressiveJpegsAreHeldToTheDecodersBudget_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("allowed");
    using test::CatalogueFixtures;
    QTest::newRow("progressive, 12000 x 12000 by its header")
        << CatalogueFixtures::progressiveJpeg(QSize(64, 64), QSize(12000, 12000)) << false;
    QTest::newRow("progressive, 2400 x 1600") << CatalogueFixtures::progressiveJpeg(QSize(2400, 1600)) << true;
    QTest::newRow("baseline, 2400 x 1600") << CatalogueFixtures::jpeg(QSize(2400, 1600)) << true;
}

void TestPlatformBasics::progressiveJpegsAreHeldToTheDecodersBudget()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, allowed);
    QVERIFY(!bytes.isEmpty());
    constexpr qint64 MiB = 1024 * 1024;
    const std::unique_ptr<QIODevice> buffer = PictureLimits::stoppableBuffer(bytes);
    QImageReader reader(buffer.get());
    const QSize size = reader.size();
    const qint64 holding = PictureLimits::progressiveJpegHolding(*buffer);
    QCOMPARE(holding > PictureLimits::DecoderHoldingLimitMiB * MiB, !allowed);
    QCOMPARE(PictureLimits::allows(reader, lcLibrary), allowed);
    if (!allowed)
        return;
    // The header's reading left the reader where it was: the picture decodes whole.
    const std::optional<qint64> before = test::processStatusKiB(QStringLiteral("self"), "VmRSS");
    const QImage thumbnail = readScaledPicture(reader, size.scaled(QSize(300, 300), Qt::KeepAspectRatio));
    QCOMPARE(thumbnail.size(), size.scaled(QSize(300, 300), Qt::KeepAspectRatio));
    QVERIFY(thumbnail.pixel(150, 100) != thumbnail.pixel(10, 10));
    const std::optional<qint64> peak = test::processStatusKiB(QStringLiteral("self"), "VmHWM");
    if (before && peak)
        QVERIFY2(*peak - *before < PictureLimits::DecoderHoldingLimitMiB * 1024,
                 qPrintable(QString::number(*peak - *before)));
}

MURALIS_TEST_MAIN(TestPlatformBasics)

} // namespace tst_platformbasics

#include "tst_platformbasics.moc"
