// The catalogue's rules for which size or rendition of an item the views show and
// offer, as tables.
#include "catalog/CatalogueRenditions.h"
#include "core/LocalizationManager.h"
#include "support/TestMain.h"

#include <QSize>

namespace tst_cataloguerenditions {

using namespace muralis;

namespace {

// Only sizes, quality and link matter to the rendition rules; the other fields keep their
// defaults.
PexelsVideoFile file(std::optional<qint64> width, std::optional<qint64> height, std::optional<QString> quality,
                     const QString& link)
{
    PexelsVideoFile f;
    f.width = width;
    f.height = height;
    f.quality = quality;
    f.link = link;
    return f;
}

PexelsVideoFile file(std::optional<qint64> width, std::optional<qint64> height, const QString& link)
{
    return file(width, height, std::nullopt, link);
}

} // namespace

class TestCatalogueRenditions : public QObject {
    Q_OBJECT
private slots:
    void menuOffersWhatTheItemHas_data();
    void menuOffersWhatTheItemHas();
    void customSizeTakesTheSmallestSizeThatCovers_data();
    void customSizeTakesTheSmallestSizeThatCovers();
    void listsRenditionsLargestFirst_data();
    void listsRenditionsLargestFirst();
    void previewSheetFetchesTheOriginalOfPortraitPhotos_data();
    void previewSheetFetchesTheOriginalOfPortraitPhotos();
    void hoverPreviewTakesTheSmallRendition_data();
    void hoverPreviewTakesTheSmallRendition();
};

// Each row gives the menu rows expected for an item, largest first. Photos get the original plus
// each standard size that fits inside it, turned upright for upright photos. A video gets one row
// per file, ordered by size, with keys given by position.
void TestCatalogueRenditions::menuOffersWhatTheItemHas_data()
{
    using Files = QList<PexelsVideoFile>;
    QTest::addColumn<bool>("isVideo");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Files>("files");
    // The original's label is localised text, so the test blanks it out before comparing.
    QTest::addColumn<QStringList>("labels"); // "" for the original's label
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("links");
    const QString o = QStringLiteral("https://img.example.invalid/p.jpeg");
    // Standard sizes link to the original's address with a w, h and fit=crop query added.
    auto at = [o](int w, int h) -> QString { return o + QStringLiteral("?w=%1&h=%2&fit=crop").arg(w).arg(h); };
    QTest::newRow("a large photo: every size")
        << false << QSize(6000, 4000) << Files{}
        << QStringList{QStringLiteral(""),          QStringLiteral("5760×3240"), QStringLiteral("2880×1620"),
                       QStringLiteral("1920×1080"), QStringLiteral("1280×720"),  QStringLiteral("640×360")}
        << QStringList{QStringLiteral("original"), QStringLiteral("large3x"), QStringLiteral("large2x"),
                       QStringLiteral("large"),    QStringLiteral("medium"),  QStringLiteral("small")}
        << QStringList{o, at(5760, 3240), at(2880, 1620), at(1920, 1080), at(1280, 720), at(640, 360)};
    // 1920×1280 cannot hold 2880×1620 or 5760×3240, but 1920×1080 fits inside it, so three
    // standard sizes remain.
    QTest::newRow("nothing larger than the original")
        << false << QSize(1920, 1280) << Files{}
        << QStringList{QStringLiteral(""), QStringLiteral("1920×1080"), QStringLiteral("1280×720"),
                       QStringLiteral("640×360")}
        << QStringList{QStringLiteral("original"), QStringLiteral("large"), QStringLiteral("medium"),
                       QStringLiteral("small")}
        << QStringList{o, at(1920, 1080), at(1280, 720), at(640, 360)};
    // Upright sizes swap width and height. 3240×5760 is wider than 2560 and is dropped, while
    // 1620×2880 fits inside 2560×3840.
    QTest::newRow("an upright photo: the sizes upright")
        << false << QSize(2560, 3840) << Files{}
        << QStringList{QStringLiteral(""), QStringLiteral("1620×2880"), QStringLiteral("1080×1920"),
                       QStringLiteral("720×1280"), QStringLiteral("360×640")}
        << QStringList{QStringLiteral("original"), QStringLiteral("large2x"), QStringLiteral("large"),
                       QStringLiteral("medium"), QStringLiteral("small")}
        << QStringList{o, at(1620, 2880), at(1080, 1920), at(720, 1280), at(360, 640)};
    // With a size of 0×0 no standard size fits, so only the original is offered.
    QTest::newRow("a photo of no known size: the original")
        << false << QSize(0, 0) << Files{} << QStringList{QStringLiteral("")} << QStringList{QStringLiteral("original")}
        << QStringList{o};
    // Rows follow the files' sizes, not their order. The keys original, large2x and large are
    // given by position, not by quality.
    QTest::newRow("a video: each rendition once, by its own size")
        << true << QSize(1920, 1080)
        << Files{file(1920, 1080, QStringLiteral("hd"), QStringLiteral("fullhd")),
                 file(960, 540, QStringLiteral("sd"), QStringLiteral("sd")),
                 file(3840, 2160, QStringLiteral("uhd"), QStringLiteral("uhd"))}
        << QStringList{QStringLiteral("3840×2160"), QStringLiteral("1920×1080"), QStringLiteral("960×540")}
        << QStringList{QStringLiteral("original"), QStringLiteral("large2x"), QStringLiteral("large")}
        << QStringList{QStringLiteral("uhd"), QStringLiteral("fullhd"), QStringLiteral("sd")};
    QTest::newRow("a video with one rendition: one row")
        << true << QSize(1280, 720) << Files{file(1280, 720, QStringLiteral("hd"), QStringLiteral("only"))}
        << QStringList{QStringLiteral("1280×720")} << QStringList{QStringLiteral("original")}
        << QStringList{QStringLiteral("only")};
}

void TestCatalogueRenditions::menuOffersWhatTheItemHas()
{
    using Files = QList<PexelsVideoFile>;
    QFETCH(bool, isVideo);
    QFETCH(QSize, size);
    QFETCH(Files, files);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, links);
    WallpaperItem item;
    item.id = isVideo ? QStringLiteral("video_1") : QStringLiteral("photo_1");
    item.isVideo = isVideo;
    item.width = size.width();
    item.height = size.height();
    item.originalUrl = QStringLiteral("https://img.example.invalid/p.jpeg");
    if (isVideo)
        item.videoFiles = files;
    QStringList gotLabels, gotKeys, gotLinks;
    for (const CatalogueRenditions::Resolution& row :
         CatalogueRenditions::downloadResolutions(item, QSize(1920, 1080))) {
        gotLabels << (row.label == L(QStringLiteral("original_size")) ? QString() : row.label);
        gotKeys << row.key;
        gotLinks << row.link;
    }
    QCOMPARE(gotLabels, labels);
    QCOMPARE(gotKeys, keys);
    QCOMPARE(gotLinks, links);
}

// resolutionCovering picks the smallest standard size that covers both sides, whichever way round
// the request is turned, and falls back to original when none does.
void TestCatalogueRenditions::customSizeTakesTheSmallestSizeThatCovers_data()
{
    QTest::addColumn<qint64>("width");
    QTest::addColumn<qint64>("height");
    QTest::addColumn<QString>("key");
    QTest::newRow("tiny") << qint64(100) << qint64(100) << "small";
    QTest::newRow("exactly 640x360") << qint64(640) << qint64(360) << "small";
    // 641 is wider than small's 640, so the next size up, medium at 1280×720, covers it.
    QTest::newRow("one pixel more") << qint64(641) << qint64(360) << "medium";
    QTest::newRow("full HD") << qint64(1920) << qint64(1080) << "large";
    // Turned round, 1080×1920 is covered by 1920×1080.
    QTest::newRow("portrait full HD, either way round") << qint64(1080) << qint64(1920) << "large";
    // 2880×1620 is too small for 3840×2160, so large3x at 5760×3240 is taken.
    QTest::newRow("4K") << qint64(3840) << qint64(2160) << "large3x";
    QTest::newRow("larger than all: the original") << qint64(8000) << qint64(6000) << "original";
    // 6000 is longer than every standard size's longer side of 5760, so nothing but the original
    // covers it.
    QTest::newRow("tall and narrow: only the original") << qint64(100) << qint64(6000) << "original";
}

void TestCatalogueRenditions::customSizeTakesTheSmallestSizeThatCovers()
{
    QFETCH(qint64, width);
    QFETCH(qint64, height);
    QFETCH(QString, key);
    QCOMPARE(CatalogueRenditions::resolutionCovering(width, height), key);
}

// videoResolutions lists a video's files by area, largest first, and leaves out files missing a
// width or height. Keys come from each file's quality, empty when it has none. A photo, or a video
// with no file list, gets the five standard sizes instead.
void TestCatalogueRenditions::listsRenditionsLargestFirst_data()
{
    using Files = QList<PexelsVideoFile>;
    QTest::addColumn<bool>("isVideo");
    QTest::addColumn<std::optional<Files>>("files");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("full HD before 4K: 4K first")
        << true
        << std::optional<Files>(Files{file(1920, 1080, QStringLiteral("hd"), QStringLiteral("a")),
                                      file(3840, 2160, QStringLiteral("uhd"), QStringLiteral("b"))})
        << QStringList{QStringLiteral("3840×2160"), QStringLiteral("1920×1080")}
        << QStringList{QStringLiteral("uhd"), QStringLiteral("hd")};
    QTest::newRow("files without a size are left out")
        << true
        << std::optional<Files>(Files{file(std::nullopt, 1080, QStringLiteral("hd"), QStringLiteral("a")),
                                      file(640, 360, std::nullopt, QStringLiteral("b"))})
        << QStringList{QStringLiteral("640×360")} << QStringList{QStringLiteral("")};
    // Both cover 2,073,600 pixels, so the input order decides.
    QTest::newRow("equal areas keep their order")
        << true
        << std::optional<Files>(Files{file(1080, 1920, QStringLiteral("a"), QStringLiteral("a")),
                                      file(1920, 1080, QStringLiteral("b"), QStringLiteral("b"))})
        << QStringList{QStringLiteral("1080×1920"), QStringLiteral("1920×1080")}
        << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("no sizes at all: no rows")
        << true
        << std::optional<Files>(Files{file(std::nullopt, std::nullopt, QStringLiteral("hd"), QStringLiteral("a"))})
        << QStringList{} << QStringList{};
    const QStringList standard{QStringLiteral("5760×3240"), QStringLiteral("2880×1620"), QStringLiteral("1920×1080"),
                               QStringLiteral("1280×720"), QStringLiteral("640×360")};
    const QStringList standardKeys{QStringLiteral("large3x"), QStringLiteral("large2x"), QStringLiteral("large"),
                                   QStringLiteral("medium"), QStringLiteral("small")};
    QTest::newRow("no file list: the five standard sizes")
        << true << std::optional<Files>() << standard << standardKeys;
    // A photo's file list is ignored.
    QTest::newRow("a photo: the five standard sizes")
        << false << std::optional<Files>(Files{file(1, 1, QStringLiteral("x"), QStringLiteral("a"))}) << standard
        << standardKeys;
}

void TestCatalogueRenditions::listsRenditionsLargestFirst()
{
    using Files = QList<PexelsVideoFile>;
    QFETCH(bool, isVideo);
    QFETCH(std::optional<Files>, files);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, keys);
    WallpaperItem item;
    item.isVideo = isVideo;
    item.videoFiles = files;
    QStringList gotLabels, gotKeys;
    for (const CatalogueRenditions::Resolution& row : CatalogueRenditions::videoResolutions(item)) {
        gotLabels << row.label;
        gotKeys << row.key;
    }
    QCOMPARE(gotLabels, labels);
    QCOMPARE(gotKeys, keys);
}

// Portrait photos fetch the original and all other shapes fetch the preview; a square counts as
// not portrait.
void TestCatalogueRenditions::previewSheetFetchesTheOriginalOfPortraitPhotos_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("address");
    QTest::newRow("landscape: the preview size") << QSize(1920, 1080) << "preview";
    QTest::newRow("square: the preview size") << QSize(1000, 1000) << "preview";
    QTest::newRow("portrait: the original") << QSize(1080, 1920) << "original";
    // One pixel of height over width is enough for portrait.
    QTest::newRow("one pixel taller than wide") << QSize(1000, 1001) << "original";
}

void TestCatalogueRenditions::previewSheetFetchesTheOriginalOfPortraitPhotos()
{
    QFETCH(QSize, size);
    QFETCH(QString, address);
    WallpaperItem item;
    item.width = size.width();
    item.height = size.height();
    item.previewUrl = QStringLiteral("preview");
    item.originalUrl = QStringLiteral("original");
    QCOMPARE(CatalogueRenditions::previewImageAddress(item), address);
}

// Rows give the link expected for the hover preview, either a file that fits within bounds or the
// file whose area lies nearest 120,000 pixels.
void TestCatalogueRenditions::hoverPreviewTakesTheSmallRendition_data()
{
    QTest::addColumn<QList<PexelsVideoFile>>("files"); // empty: no list at all
    QTest::addColumn<QString>("expected");
    QTest::newRow("the one within bounds")
        << QList<PexelsVideoFile>{file(1920, 1080, QStringLiteral("a")), file(960, 540, QStringLiteral("b")),
                                  file(426, 240, QStringLiteral("c"))}
        << "c";
    // Traced: 1280×720 is 921,600 pixels, 801,600 off 120,000, while 1920×1080 is 2,073,600 and
    // 1,953,600 off, so b wins.
    QTest::newRow("none within: the area nearest 120000")
        << QList<PexelsVideoFile>{file(1920, 1080, QStringLiteral("a")), file(1280, 720, QStringLiteral("b"))} << "b";
    // A file with no size counts as area 0, which is 120,000 off and still nearer than full HD.
    QTest::newRow("no sizes count as 0, nearer than full HD")
        << QList<PexelsVideoFile>{file(std::nullopt, std::nullopt, QStringLiteral("a")),
                                  file(1920, 1080, QStringLiteral("b"))}
        << "a";
    QTest::newRow("500 x 360 is within") << QList<PexelsVideoFile>{file(1920, 1080, QStringLiteral("a")),
                                                                   file(500, 360, QStringLiteral("b"))}
                                         << "b";
    // Traced: 501×360 is 180,360 pixels, 60,360 off, while 300×220 is 66,000, 54,000 off.
    QTest::newRow("501 wide is not") << QList<PexelsVideoFile>{file(501, 360, QStringLiteral("a")),
                                                               file(300, 220, QStringLiteral("b"))}
                                     << "b";
    QTest::newRow("361 high is not") << QList<PexelsVideoFile>{file(500, 361, QStringLiteral("a")),
                                                               file(300, 220, QStringLiteral("b"))}
                                     << "b";
    // 299×220 is 65,780 pixels, 54,220 off, which still beats full HD by far.
    QTest::newRow("299 x 220 is not, nearest wins")
        << QList<PexelsVideoFile>{file(1920, 1080, QStringLiteral("a")), file(299, 220, QStringLiteral("b"))} << "b";
    // Both files are within bounds, so list order wins over size.
    QTest::newRow("two within: the first")
        << QList<PexelsVideoFile>{file(400, 300, QStringLiteral("a")), file(480, 270, QStringLiteral("b"))} << "a";
    // Both files cover 100,000 pixels, equally near 120,000, and the earlier one is expected.
    QTest::newRow("a tie: the earliest") << QList<PexelsVideoFile>{file(200, 500, QStringLiteral("a")),
                                                                   file(500, 200, QStringLiteral("b"))}
                                         << "a";
    QTest::newRow("no list: the preview address") << QList<PexelsVideoFile>{} << "preview";
}

// An empty row stands for an absent list. That case is run again with a present but empty list,
// and both must fall back to the preview address.
void TestCatalogueRenditions::hoverPreviewTakesTheSmallRendition()
{
    QFETCH(QList<PexelsVideoFile>, files);
    QFETCH(QString, expected);
    WallpaperItem item;
    item.isVideo = true;
    item.previewUrl = QStringLiteral("preview");
    if (!files.isEmpty())
        item.videoFiles = files;
    QCOMPARE(CatalogueRenditions::hoverPreviewAddress(item), expected);
    if (files.isEmpty()) {
        item.videoFiles = QList<PexelsVideoFile>{};
        QCOMPARE(CatalogueRenditions::hoverPreviewAddress(item), QStringLiteral("preview"));
    }
}

MURALIS_TEST_MAIN(TestCatalogueRenditions)

} // namespace tst_cataloguerenditions

#include "tst_cataloguerenditions.moc"
