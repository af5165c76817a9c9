/*
 * Checks how DownloadAddress turns a catalogue item, a resolution key and a screen size into the
 * address to fetch, and which ids and keys it accepts as parts of file names. Photo rows build the
 * expected address from the original plus a w, h and fit=crop query. Video rows expect the link of
 * one rendition from the item's list. Each slot fills a fresh item from the helper builders, so no
 * state is shared between rows.
 */
#include "LibraryTestKit.h"

#include "catalog/DownloadAddress.h"
#include "support/TestMain.h"

namespace tst_downloadaddress {

using namespace muralis;
using namespace muralis::test;

class TestDownloadAddress : public QObject {
    Q_OBJECT
private slots:
    void photoAsksForTheSizeOfTheKey_data();
    void photoAsksForTheSizeOfTheKey();
    void videoKeysTakeRenditions_data();
    void videoKeysTakeRenditions();
    void videoAtOriginalCoversTheMainScreen_data();
    void videoAtOriginalCoversTheMainScreen();
    void idsAndKeysThatBecomeFileNames_data();
    void idsAndKeysThatBecomeFileNames();
};

void TestDownloadAddress::photoAsksForTheSizeOfTheKey_data()
{
    QTest::addColumn<QString>("original"); // the photo's original address
    QTest::addColumn<QSize>("size");       // the photo's own size
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    const QString plain = QStringLiteral("https://images.example.invalid/photos/1/original.jpg");
    const QSize landscape(6000, 4000);
    QTest::newRow("original: the file as it is") << plain << landscape << "original" << plain;
    // Each key asks for a fixed 16:9 box, traced here on a 6000 x 4000 photo: 5760x3240,
    // 2880x1620, 1920x1080, 1280x720 and 640x360, every one inside the photo.
    QTest::newRow("large3x") << plain << landscape << "large3x"
                             << QString(plain + QStringLiteral("?w=5760&h=3240&fit=crop"));
    QTest::newRow("large2x") << plain << landscape << "large2x"
                             << QString(plain + QStringLiteral("?w=2880&h=1620&fit=crop"));
    QTest::newRow("large") << plain << landscape << "large"
                           << QString(plain + QStringLiteral("?w=1920&h=1080&fit=crop"));
    QTest::newRow("medium") << plain << landscape << "medium"
                            << QString(plain + QStringLiteral("?w=1280&h=720&fit=crop"));
    QTest::newRow("small") << plain << landscape << "small" << QString(plain + QStringLiteral("?w=640&h=360&fit=crop"));
    // An upright photo swaps the box, so medium becomes 720 x 1280 rather than 1280 x 720.
    QTest::newRow("an upright photo: the size upright")
        << plain << QSize(4000, 6000) << "medium" << QString(plain + QStringLiteral("?w=720&h=1280&fit=crop"));
    // large2x wants 2880 x 1620, but the photo is only 2000 wide: the widest 16:9 box inside is
    // 2000 x 1125, since 2000 * 9 / 16 = 1125.
    QTest::newRow("a key larger than the photo: the largest of its shape inside it")
        << plain << QSize(2000, 1333) << "large2x" << QString(plain + QStringLiteral("?w=2000&h=1125&fit=crop"));
    // dpr, h, w and fit already on the address are dropped, while auto and cs keep their order;
    // the new w, h and fit=crop go after them.
    QTest::newRow("the address's own size and scale give way, the rest stays")
        << QString(plain + QStringLiteral("?auto=compress&cs=tinysrgb&dpr=2&h=650&w=940&fit=max")) << landscape
        << "medium" << QString(plain + QStringLiteral("?auto=compress&cs=tinysrgb&w=1280&h=720&fit=crop"));
}

void TestDownloadAddress::photoAsksForTheSizeOfTheKey()
{
    QFETCH(QString, original);
    QFETCH(QSize, size);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // The address given to photoItem does not matter here, as originalUrl is overwritten with the
    // row's address below.
    WallpaperItem photo = photoItem(1, QUrl(QStringLiteral("https://images.example.invalid")));
    photo.originalUrl = original;
    photo.width = size.width();
    photo.height = size.height();
    QCOMPARE(DownloadAddress::addressFor(photo, key, QSize(1920, 1080)), expected);
}

void TestDownloadAddress::videoKeysTakeRenditions_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // 4K, full HD and a 960 x 540 rendition, on a full HD screen.
    QTest::newRow("original: the first covering the screen in preference order") << "original"
                                                                                 << "uhd";
    QTest::newRow("large3x: the preferred one") << "large3x"
                                                << "uhd";
    QTest::newRow("large2x: short side up to 1080") << "large2x"
                                                    << "fullhd";
    QTest::newRow("large: short side up to 720") << "large"
                                                 << "sd";
    QTest::newRow("medium: short side up to 540") << "medium"
                                                  << "sd";
    QTest::newRow("small: none fits, the smallest") << "small"
                                                    << "sd";
}

void TestDownloadAddress::videoKeysTakeRenditions()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    WallpaperItem video = videoItem(1, QUrl(QStringLiteral("https://v.example.invalid")));
    // The renditions are listed out of size order (1080, 540, 2160), so the rows show that the
    // choice goes by size and preference order, not by position.
    video.videoFiles = QList{videoFile(1, QStringLiteral("fullhd"), QStringLiteral("hd"), 1920, 1080),
                             videoFile(2, QStringLiteral("sd"), QStringLiteral("sd"), 960, 540),
                             videoFile(3, QStringLiteral("uhd"), QStringLiteral("uhd"), 3840, 2160)};
    QCOMPARE(DownloadAddress::addressFor(video, key, QSize(1920, 1080)), expected);
    // videoFileFor must pick the same rendition as addressFor, so the link it returns is compared
    // with the same expected value.
    const std::optional<PexelsVideoFile> file = DownloadAddress::videoFileFor(video, key, QSize(1920, 1080));
    QVERIFY(file);
    QCOMPARE(file->link, expected);
}

void TestDownloadAddress::videoAtOriginalCoversTheMainScreen_data()
{
    QTest::addColumn<QList<PexelsVideoFile>>("files");
    QTest::addColumn<std::optional<QSize>>("screen");
    QTest::addColumn<QString>("expected");
    // The third argument of videoFile appears as "hd", "HD" or "sd". The sd rendition here is 4096
    // x 2304, larger than uhd, so size alone cannot explain the picks.
    const PexelsVideoFile fullHd = videoFile(1, QStringLiteral("fullhd"), QStringLiteral("hd"), 1920, 1080);
    const PexelsVideoFile uhd = videoFile(2, QStringLiteral("uhd"), QStringLiteral("HD"), 3840, 2160);
    const PexelsVideoFile sd = videoFile(3, QStringLiteral("sd"), QStringLiteral("sd"), 4096, 2304);
    QTest::newRow("retina screen takes 4K") << QList{fullHd, uhd} << std::optional(QSize(2880, 1800)) << "uhd";
    // A 1440 x 900 screen is covered by both: uhd is still taken because it comes first in
    // preference order, not the smallest that covers.
    QTest::newRow("small screen: first covering in preference order")
        << QList{fullHd, uhd} << std::optional(QSize(1440, 900)) << "uhd";
    // The sd file is larger and both cover 1280 x 720: the hd one wins by preference.
    QTest::newRow("quality wins over size when both cover")
        << QList{sd, fullHd} << std::optional(QSize(1280, 720)) << "fullhd";
    QTest::newRow("hd too small: the larger sd covers")
        << QList{fullHd, sd} << std::optional(QSize(2560, 1440)) << "sd";
    // A 5120 x 2880 screen is covered by neither: the fallback is again the preferred label,
    // fullhd, not the larger sd.
    QTest::newRow("nothing covers: first in preference order")
        << QList{sd, fullHd} << std::optional(QSize(5120, 2880)) << "fullhd";
    // With no screen known, the first in the item's own list is taken, here sd.
    QTest::newRow("no screen: first in catalogue order") << QList{sd, fullHd} << std::optional<QSize>() << "sd";
    // With an empty rendition list the item's originalUrl is returned, which the test slot sets to
    // "original".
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
    // Each rejected row breaks one rule: a path in the id, no number after the kind, a kind other
    // than photo or video, a key outside the six, or a key not in lower case.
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
    // Both checks must pass for a row to count as accepted; each refused row is built to fail only
    // one of them.
    QCOMPARE(DownloadAddress::isCatalogueId(id) && DownloadAddress::isResolutionKey(key), accepted);
}

MURALIS_TEST_MAIN(TestDownloadAddress)

} // namespace tst_downloadaddress

#include "tst_downloadaddress.moc"
