#include "support/TestMain.h"

#include "BuildConfig.h"
#include "base/AppConfig.h"
#include "base/FileNames.h"
#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "platform/PictureLimits.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"

#include <QBuffer>
#include <QImageReader>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>

namespace tst_baselibrary {

using namespace muralis;

class TestBaseLibrary : public QObject {
    Q_OBJECT
private slots:
    void makersValuesComeFromTheEnvironment();
    void versionComesFromTheProject();
    void fileNamesAreQuotedInLogLines_data();
    void fileNamesAreQuotedInLogLines();
    void namesKeepTheirBytes_data();
    void namesKeepTheirBytes();
    void logAreasAreTurnedUpAndDownByRules();
};

void TestBaseLibrary::makersValuesComeFromTheEnvironment()
{
    // Built with none: empty unless the environment gives one, trimmed.
    for (const char* name : {"MURALIS_CONTACT_EMAIL", "MURALIS_WEBSITE_HOST", "MURALIS_CREDIT_LINE"})
        qunsetenv(name);
    AppConfig config = AppConfig::fromEnvironment();
    QVERIFY(config.contactEmail.isEmpty());
    QVERIFY(config.websiteHost.isEmpty());
    QVERIFY(config.creditLine.isEmpty());

    qputenv("MURALIS_CONTACT_EMAIL", " hello@muralis.example ");
    qputenv("MURALIS_WEBSITE_HOST", "muralis.example");
    qputenv("MURALIS_CREDIT_LINE", QStringLiteral("Gemacht mit Sorgfalt — \"Muralis\"").toUtf8());
    config = AppConfig::fromEnvironment();
    QCOMPARE(config.contactEmail, QStringLiteral("hello@muralis.example"));
    QCOMPARE(config.websiteHost, QStringLiteral("muralis.example"));
    QCOMPARE(config.creditLine, QStringLiteral("Gemacht mit Sorgfalt — \"Muralis\""));
    for (const char* name : {"MURALIS_CONTACT_EMAIL", "MURALIS_WEBSITE_HOST", "MURALIS_CREDIT_LINE"})
        qunsetenv(name);
}

void TestBaseLibrary::versionComesFromTheProject()
{
    // The project's own version (CMake's project VERSION), as built.
    QCOMPARE(currentAppVersion(AppConfig::fromEnvironment()), QStringLiteral(MURALIS_VERSION));
    AppConfig config;
    config.version = QStringLiteral(" 2.4.1 ");
    QCOMPARE(currentAppVersion(config), QStringLiteral("2.4.1"));
    config.version.clear();
    QCOMPARE(currentAppVersion(config), QStringLiteral("1.0"));
}

// A name in a log line stays one line and cannot pass for another entry, whatever it holds.
void TestBaseLibrary::fileNamesAreQuotedInLogLines_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << "photo_1_large.jpg"
                           << "\"photo_1_large.jpg\"";
    QTest::newRow("spaces and accents stay") << "été à la mer.jpg"
                                             << "\"été à la mer.jpg\"";
    QTest::newRow("a line break") << "a\n[DataManager] Removed x.jpg"
                                  << "\"a\\n[DataManager] Removed x.jpg\"";
    QTest::newRow("a carriage return and a tab") << "a\rb\tc"
                                                 << "\"a\\rb\\tc\"";
    QTest::newRow("quotes and backslashes") << "say \"hi\"\\.jpg"
                                            << "\"say \\\"hi\\\"\\\\.jpg\"";
    QTest::newRow("a right-to-left override") << QStringLiteral("gpj.\u202Eexe") << "\"gpj.\\u202eexe\"";
    QTest::newRow("a line separator") << QStringLiteral("a\u2028b") << "\"a\\u2028b\"";
    QTest::newRow("an escape character") << QStringLiteral("a\x1b[2Jb") << "\"a\\u001b[2Jb\"";
}

void TestBaseLibrary::fileNamesAreQuotedInLogLines()
{
    QFETCH(QString, name);
    QFETCH(QString, quoted);
    QCOMPARE(quotedFileName(name), quoted);
    QVERIFY(!quotedFileName(name).contains(u'\n'));
}

// File names are bytes: one that is not valid UTF-8 (written in Latin-1 by an older
// system, or any bytes at all) keeps them on its way through the program, so that its
// file is found, read, handed on and named in log lines as itself. Valid names read as
// Qt reads them.
void TestBaseLibrary::namesKeepTheirBytes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("raw");
    QTest::addColumn<QString>("quoted"); // in a log line
    QTest::newRow("Latin-1") << QByteArray("caf\xe9.png") << true << QStringLiteral("\"caf\\xe9.png\"");
    QTest::newRow("no UTF-8 at all") << QByteArray("\xff\xfe.png") << true << QStringLiteral("\"\\xff\\xfe.png\"");
    QTest::newRow("a sequence cut short")
        << QByteArray("a\xe2\x82.png") << true << QStringLiteral("\"a\\xe2\\x82.png\"");
    QTest::newRow("an overlong slash") << QByteArray("\xc0\xaf.png") << true << QStringLiteral("\"\\xc0\\xaf.png\"");
    QTest::newRow("an encoded surrogate")
        << QByteArray("\xed\xa0\x80.png") << true << QStringLiteral("\"\\xed\\xa0\\x80.png\"");
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80.png") << true
                                   << QStringLiteral("\"\\xf4\\x90\\x80\\x80.png\"");
    // U+1F0A1's second half is one of the code points that stand for raw bytes.
    QTest::newRow("valid: accents and a card")
        << QByteArray("caf\xc3\xa9 \xf0\x9f\x82\xa1.png") << false << QStringLiteral("\"caf\u00e9 \U0001F0A1.png\"");
}

void TestBaseLibrary::namesKeepTheirBytes()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, raw);
    QFETCH(QString, quoted);
    const QString decoded = FileNames::decodeName(name);
    QCOMPARE(FileNames::encodeName(decoded), name);
    QCOMPARE(FileNames::hasRawBytes(decoded), raw);
    if (!raw)
        QCOMPARE(decoded, QFile::decodeName(name));
    QCOMPARE(FileNames::displayName(decoded), QString::fromUtf8(name));
    QCOMPARE(quotedFileName(decoded), quoted);

    // The file is reached by its own bytes, and a URI of it decodes back to them.
    QTemporaryDir dir;
    const QString path = dir.filePath(decoded);
    QVERIFY(test::MediaFixtures::picture(path, QSize(8, 6), Qt::red, "PNG"));
    const auto removeRaw = qScopeGuard([&] { test::MediaFixtures::remove(path); });
    QCOMPARE(FileNames::kindOf(path), FileNames::Kind::regularFile);
    QVERIFY(FileNames::isReadable(path));
    QCOMPARE(FileNames::kindOf(dir.filePath(QString::fromUtf8(name))),
             raw ? FileNames::Kind::missing : FileNames::Kind::regularFile);
    const std::unique_ptr<QFile> file = PictureLimits::stoppableFile(path);
    QImageReader reader(file.get());
    QCOMPARE(reader.read().size(), QSize(8, 6));
    const QString uri = FileNames::fileUri(path);
    QVERIFY(QUrl(uri, QUrl::StrictMode).isValid());
    QCOMPARE(QByteArray::fromPercentEncoding(uri.toLatin1()), "file://" + FileNames::encodeName(path));
}

// Each area is turned up and down on its own by logging rules (QT_LOGGING_RULES
// holds the same rules): debug lines are off until asked for, and a refusal is a
// warning in its caller's area, so it still shows with that area's info lines off.
void TestBaseLibrary::logAreasAreTurnedUpAndDownByRules()
{
    struct ResetRules {
        ~ResetRules() { QLoggingCategory::setFilterRules({}); }
    } reset;
    QVERIFY(lcEngine().isInfoEnabled());
    QVERIFY(!lcEngine().isDebugEnabled());
    QLoggingCategory::setFilterRules(QStringLiteral("muralis.engine.debug=true"));
    QVERIFY(lcEngine().isDebugEnabled());
    QVERIFY(!lcVideo().isDebugEnabled());
    QVERIFY(!lcCatalog().isDebugEnabled());

    QLoggingCategory::setFilterRules(QStringLiteral("muralis.*.info=false"));
    QByteArray header("P5\n20000 20000\n255\n"); // a grey picture of 400 million pixels, by its header
    QBuffer file(&header);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QImageReader reader(&file, "pgm");
    test::LogCapture log;
    QVERIFY(!PictureLimits::allows(reader, lcLibrary));
    const QList<test::LogCapture::Line> lines = log.lines(QStringLiteral("Not decoded"));
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().type, QtWarningMsg);
    QCOMPARE(lines.first().category, QStringLiteral("muralis.library"));
}

MURALIS_TEST_MAIN(TestBaseLibrary)

} // namespace tst_baselibrary

#include "tst_baselibrary.moc"
