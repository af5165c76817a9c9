#include "LibraryTestKit.h"

#include "catalog/DownloadAddress.h"
#include "support/TestMain.h"

using namespace muralis;
using namespace muralis::test;

class TestDownloadAddress : public QObject {
    Q_OBJECT
private slots:
    void photoTakesTheCatalogueSizeOfTheKey_data();
    void photoTakesTheCatalogueSizeOfTheKey();
    void videoAtOriginalCoversTheMainScreen_data();
    void videoAtOriginalCoversTheMainScreen();
    void idsAndKeysThatBecomeFileNames_data();
    void idsAndKeysThatBecomeFileNames();
};

void TestDownloadAddress::photoTakesTheCatalogueSizeOfTheKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("file");
    QTest::newRow("original") << "original"
                              << "original.jpg";
    QTest::newRow("large3x") << "large3x"
                             << "original.jpg";
    QTest::newRow("large2x") << "large2x"
                             << "large2x.jpg";
    QTest::newRow("large") << "large"
                           << "large2x.jpg";
    QTest::newRow("medium") << "medium"
                            << "medium.jpg";
    QTest::newRow("small") << "small"
                           << "medium.jpg";
}

void TestDownloadAddress::photoTakesTheCatalogueSizeOfTheKey()
{
    QFETCH(QString, key);
    QFETCH(QString, file);
    const WallpaperItem photo = photoItem(1, QUrl(QStringLiteral("https://images.example.invalid")));
    QCOMPARE(DownloadAddress::addressFor(photo, key, QSize(1920, 1080)),
             QStringLiteral("https://images.example.invalid/photos/1/") + file);
}

void TestDownloadAddress::videoAtOriginalCoversTheMainScreen_data()
{
    QTest::addColumn<QList<PexelsVideoFile>>("files");
    QTest::addColumn<std::optional<QSize>>("screen");
    QTest::addColumn<QString>("expected");
    const PexelsVideoFile fullHd = videoFile(1, "fullhd", "hd", 1920, 1080);
    const PexelsVideoFile uhd = videoFile(2, "uhd", "HD", 3840, 2160);
    const PexelsVideoFile sd = videoFile(3, "sd", "sd", 4096, 2304);
    QTest::newRow("retina screen takes 4K") << QList{fullHd, uhd} << std::optional(QSize(2880, 1800)) << "uhd";
    QTest::newRow("small screen: first covering in preference order")
        << QList{fullHd, uhd} << std::optional(QSize(1440, 900)) << "uhd";
    QTest::newRow("quality wins over size when both cover")
        << QList{sd, fullHd} << std::optional(QSize(1280, 720)) << "fullhd";
    QTest::newRow("hd too small: the larger sd covers")
        << QList{fullHd, sd} << std::optional(QSize(2560, 1440)) << "sd";
    QTest::newRow("nothing covers: first in preference order")
        << QList{sd, fullHd} << std::optional(QSize(5120, 2880)) << "fullhd";
    QTest::newRow("no screen: first in catalogue order") << QList{sd, fullHd} << std::optional<QSize>() << "sd";
    QTest::newRow("no renditions: the item's address")
        << QList<PexelsVideoFile>{} << std::optional(QSize(1920, 1080)) << "original";
}

void TestDownloadAddress::videoAtOriginalCoversTheMainScreen()
{
    QFETCH(QList<PexelsVideoFile>, files);
    QFETCH(std::optional<QSize>, screen);
    QFETCH(QString, expected);
    WallpaperItem video = videoItem(1, QUrl(QStringLiteral("https://v.example.invalid")));
    video.videoFiles = files;
    video.originalUrl = QStringLiteral("original");
    QCOMPARE(DownloadAddress::addressFor(video, QStringLiteral("original"), screen), expected);
}

void TestDownloadAddress::idsAndKeysThatBecomeFileNames_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("photo at large2x") << "photo_123"
                                      << "large2x" << true;
    QTest::newRow("video at original") << "video_9"
                                       << "original" << true;
    QTest::newRow("id with a path") << "photo_1/../../x"
                                    << "large" << false;
    QTest::newRow("id without number") << "photo_"
                                       << "large" << false;
    QTest::newRow("unknown kind") << "audio_1"
                                  << "large" << false;
    QTest::newRow("unknown key") << "photo_1"
                                 << "tiny" << false;
    QTest::newRow("key in capitals") << "photo_1"
                                     << "Large" << false;
}

void TestDownloadAddress::idsAndKeysThatBecomeFileNames()
{
    QFETCH(QString, id);
    QFETCH(QString, key);
    QFETCH(bool, accepted);
    QCOMPARE(DownloadAddress::isCatalogueId(id) && DownloadAddress::isResolutionKey(key), accepted);
}

MURALIS_TEST_MAIN(TestDownloadAddress)
#include "tst_downloadaddress.moc"
