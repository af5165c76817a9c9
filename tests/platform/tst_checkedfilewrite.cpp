/*
 * Checks what the program's file savers report when a write cannot finish, and how a FileProblem
 * is worded. Each saver (the CheckedFileWrite helper, LibraryFile and JsonUserDefaults) saves 3000
 * bytes onto a small file system that test::FullDisk has filled. Each must report no space while
 * keeping the old file byte for byte and leaving nothing new beside it. /dev/full checks writeAll
 * on a device whose writes fail. The wording test publishes a LocalizationManager in the chosen
 * language and compares fileProblemText and changeNotSavedText.
 */
#include "support/FullDisk.h"
#include "support/TestMain.h"

#include "catalog/LibraryFile.h"
#include "core/FileProblemText.h"
#include "platform/CheckedFileWrite.h"
#include "platform/JsonUserDefaults.h"
#include "platform/fake/FakeUserDefaults.h"

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

namespace tst_checkedfilewrite {

using namespace muralis;

class TestCheckedFileWrite : public QObject {
    Q_OBJECT
private slots:
    void saveOnAFullDiskKeepsTheOldFile_data();
    void saveOnAFullDiskKeepsTheOldFile();
    void deviceThatFailsTheWriteIsReported();
    void problemsAreToldInTheInterfaceLanguage_data();
    void problemsAreToldInTheInterfaceLanguage();
};

namespace {
// Returns the whole file as bytes, or an empty array when the file cannot be opened.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each way this program saves a file, run against a full disk: what it reported.
enum class Saver { helper, libraryFile, preferences };

// Returns the problem a saver reported, or nullopt if it reported none. The helper and the library
// file return their problem directly. The preferences break out of the switch and report through
// their save-failed handler instead.
std::optional<FileProblem> save(Saver saver, const QString& path)
{
    // Every saver writes the same 3000 bytes; for the preferences they become the AppLanguage
    // text.
    const QByteArray bytes(3000, 'n');
    switch (saver) {
    case Saver::helper:
        return CheckedFileWrite::replace(path, bytes);
    case Saver::libraryFile:
        return LibraryFile::writeNow(path, bytes);
    case Saver::preferences:
        break;
    }
    JsonUserDefaults defaults(path);
    std::optional<FileProblem> told;
    // The handler keeps the last problem it is told.
    defaults.setSaveFailedHandler([&told](const FileProblem& problem) { told = problem; });
    defaults.setValue(QStringLiteral("AppLanguage"), QString::fromUtf8(bytes));
    defaults.flush();
    QCoreApplication::processEvents(); // the failure is told on this thread, in a later turn
    return told;
}
} // namespace

// The old contents are a JSON list for the helper and the library file, and a preferences document
// holding AppLanguage for the third saver.
void TestCheckedFileWrite::saveOnAFullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<Saver>("saver");
    QTest::addColumn<QByteArray>("old");
    QTest::newRow("the save helper") << Saver::helper << QByteArray("[\n    {\"id\": \"kept\"}\n]\n");
    QTest::newRow("a library list") << Saver::libraryFile << QByteArray("[\n    {\"id\": \"kept\"}\n]\n");
    QTest::newRow("the preferences") << Saver::preferences
                                     << QByteArray("{\"AppLanguage\": {\"type\": \"text\", \"value\": \"fr\"}}");
}

void TestCheckedFileWrite::saveOnAFullDiskKeepsTheOldFile()
{
    QFETCH(Saver, saver);
    QFETCH(QByteArray, old);
    test::FullDisk disk;
    if (!disk.mounted())
        QSKIP("This system does not let the test mount a small file system");
    const QString path = disk.filePath(QStringLiteral("list.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(old);
    file.close();
    // The disk is filled only after the old file is in place, so the save itself meets the full
    // disk.
    disk.fill();

    const std::optional<FileProblem> problem = save(saver, path);
    QVERIFY(problem);
    // On failure, the system's own text for the problem is printed.
    QVERIFY2(problem->isNoSpace(), qPrintable(problem->systemText()));
    QCOMPARE(contents(path), old);
    // Nothing half-written is left beside it.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TestCheckedFileWrite::deviceThatFailsTheWriteIsReported()
{
    // The system's own full device takes bytes into the buffer and fails the flush.
    QFile device(QStringLiteral("/dev/full"));
    if (!device.open(QIODevice::WriteOnly))
        QSKIP("No /dev/full here");
    const std::optional<FileProblem> problem
        = CheckedFileWrite::writeAll(device, QByteArray(100, 'x'), QStringLiteral("/dev"));
    QVERIFY(problem);
    QVERIFY(problem->isNoSpace());
}

void TestCheckedFileWrite::problemsAreToldInTheInterfaceLanguage_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");
    // This is the C library's own text for EACCES, which the row expects unchanged.
    const QString denied = QString::fromLocal8Bit(std::strerror(EACCES));
    QTest::newRow("full disk") << ENOSPC << "en"
                               << "There is no space left on the disk";
    QTest::newRow("full disk, in German") << ENOSPC << "de"
                                          << "Auf dem Datenträger ist kein Speicherplatz mehr frei";
    // A used-up quota is worded the same as a full disk.
    QTest::newRow("quota used up") << EDQUOT << "en"
                                   << "There is no space left on the disk";
    QTest::newRow("read-only folder: the system's words") << EACCES << "en" << denied;
}

void TestCheckedFileWrite::problemsAreToldInTheInterfaceLanguage()
{
    QFETCH(int, error);
    QFETCH(QString, language);
    QFETCH(QString, expected);
    FakeUserDefaults defaults;
    defaults.setValue(QStringLiteral("AppLanguage"), language);
    // The LocalizationManager reads AppLanguage from fake defaults set to the row's language.
    LocalizationManager localization(defaults, {language});
    // The manager stays published while `published` lives, to the end of this test, for the text
    // functions called below.
    SharedInstance<LocalizationManager>::Publication published(localization);
    QCOMPARE(fileProblemText(FileProblem::fromErrno(error)), expected);
    // changeNotSavedText is the "change_not_saved" text with its {error} placeholder replaced by
    // the same wording.
    QCOMPARE(changeNotSavedText(FileProblem::fromErrno(error)),
             L(QStringLiteral("change_not_saved")).replace(QStringLiteral("{error}"), expected));
}

MURALIS_TEST_MAIN(TestCheckedFileWrite)

} // namespace tst_checkedfilewrite

#include "tst_checkedfilewrite.moc"
