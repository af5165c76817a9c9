// The preview sheet's rules as tables: which progress reports it follows, what its
// preview area shows, which photo it fetches, the custom size, and the renditions
// of its video list.
#include "core/LocalizationManager.h"
#include "screens/browse/CustomResolutionView.h"
#include "screens/browse/VideoResolutionOverlay.h"
#include "screens/browse/WallpaperPreviewView.h"
#include "support/TestMain.h"

using namespace muralis;

using State = WallpaperPreviewView::PreviewAreaState;
Q_DECLARE_METATYPE(State)

namespace {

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

} // namespace

class TestPreviewRules : public QObject {
    Q_OBJECT
private slots:
    void followsOnlyTheItemsProgress_data();
    void followsOnlyTheItemsProgress();
    void choosesWhatThePreviewAreaShows_data();
    void choosesWhatThePreviewAreaShows();
    void fetchesTheOriginalOfPortraitPhotos_data();
    void fetchesTheOriginalOfPortraitPhotos();
    void offersSixDownloadSizes();
    void readsWholeNumbers_data();
    void readsWholeNumbers();
    void acceptsOnlySizesOfAtLeastOne_data();
    void acceptsOnlySizesOfAtLeastOne();
    void downloadsTheSmallestSizeThatCovers_data();
    void downloadsTheSmallestSizeThatCovers();
    void listsRenditionsLargestFirst_data();
    void listsRenditionsLargestFirst();
    void measuresLabels_data();
    void measuresLabels();
    void fitsTheSheetOnTheScreen_data();
    void fitsTheSheetOnTheScreen();
};

void TestPreviewRules::followsOnlyTheItemsProgress_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("downloadId");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("its download") << "photo_1"
                                  << "photo_1_large" << true;
    QTest::newRow("photo_12 is not photo_1") << "photo_1"
                                             << "photo_12_large" << false;
    QTest::newRow("the id alone") << "photo_1"
                                  << "photo_1" << false;
    QTest::newRow("its video preview fetch") << "video_5"
                                             << "video_video_5_medium" << true;
    QTest::newRow("a download of the video") << "video_5"
                                             << "video_5_original" << true;
    QTest::newRow("another video's fetch") << "video_5"
                                           << "video_video_55_medium" << false;
    QTest::newRow("a notice key, not a download id") << "photo_1"
                                                     << "download_photo_1_large" << false;
}

void TestPreviewRules::followsOnlyTheItemsProgress()
{
    QFETCH(QString, item);
    QFETCH(QString, downloadId);
    QFETCH(bool, accepted);
    QCOMPARE(WallpaperPreviewView::acceptsProgress(item, downloadId), accepted);
}

void TestPreviewRules::choosesWhatThePreviewAreaShows_data()
{
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("downloading");
    QTest::addColumn<bool>("setting");
    QTest::addColumn<State>("state");
    QTest::newRow("loading") << true << false << false << State::spinner;
    QTest::newRow("a download wins over loading") << true << true << false << State::downloadProgress;
    QTest::newRow("downloading") << false << true << false << State::downloadProgress;
    QTest::newRow("nothing runs") << false << false << false << State::media;
    QTest::newRow("setting while loading") << true << false << true << State::media;
    QTest::newRow("setting while downloading") << false << true << true << State::media;
    QTest::newRow("all three") << true << true << true << State::media;
}

void TestPreviewRules::choosesWhatThePreviewAreaShows()
{
    QFETCH(bool, loading);
    QFETCH(bool, downloading);
    QFETCH(bool, setting);
    QFETCH(State, state);
    QCOMPARE(WallpaperPreviewView::previewAreaState(loading, downloading, setting), state);
}

void TestPreviewRules::fetchesTheOriginalOfPortraitPhotos_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("address");
    QTest::newRow("landscape: the preview size") << QSize(1920, 1080) << "preview";
    QTest::newRow("square: the preview size") << QSize(1000, 1000) << "preview";
    QTest::newRow("portrait: the original") << QSize(1080, 1920) << "original";
    QTest::newRow("one pixel taller than wide") << QSize(1000, 1001) << "original";
}

void TestPreviewRules::fetchesTheOriginalOfPortraitPhotos()
{
    QFETCH(QSize, size);
    QFETCH(QString, address);
    WallpaperItem item;
    item.width = size.width();
    item.height = size.height();
    item.previewUrl = "preview";
    item.originalUrl = "original";
    QCOMPARE(WallpaperPreviewView::imageAddress(item), address);
}

void TestPreviewRules::offersSixDownloadSizes()
{
    const DownloadMenu::Resolutions rows = WallpaperPreviewView::downloadResolutions();
    QStringList keys, labels;
    for (const auto& [label, key] : rows) {
        keys << key;
        labels << label;
    }
    QCOMPARE(keys, QStringList({"original", "large3x", "large2x", "large", "medium", "small"}));
    QCOMPARE(labels.mid(1), QStringList({"5760×3240", "2880×1620", "1920×1080", "1280×720", "640×360"}));
    QCOMPARE(labels.first(), L("original_size"));
}

void TestPreviewRules::readsWholeNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<qint64>("value");
    QTest::newRow("plain") << "1920" << true << qint64(1920);
    QTest::newRow("plus sign") << "+1920" << true << qint64(1920);
    QTest::newRow("minus sign") << "-5" << true << qint64(-5);
    QTest::newRow("zero") << "0" << true << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("a sign alone") << "+" << false << qint64(0);
    QTest::newRow("letters") << "19a0" << false << qint64(0);
    QTest::newRow("leading blank") << " 1920" << false << qint64(0);
    QTest::newRow("trailing blank") << "1920 " << false << qint64(0);
    QTest::newRow("decimal") << "19.5" << false << qint64(0);
    QTest::newRow("largest 64-bit") << "9223372036854775807" << true << qint64(9223372036854775807LL);
    QTest::newRow("beyond 64 bits") << "9223372036854775808" << false << qint64(0);
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("١٢٣") << false << qint64(0);
}

void TestPreviewRules::readsWholeNumbers()
{
    QFETCH(QString, text);
    QFETCH(bool, parses);
    QFETCH(qint64, value);
    const std::optional<qint64> parsed = CustomResolutionView::parseWholeNumber(text);
    QCOMPARE(parsed.has_value(), parses);
    if (parses)
        QCOMPARE(*parsed, value);
}

void TestPreviewRules::acceptsOnlySizesOfAtLeastOne_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("the item's size") << "3840"
                                     << "2160" << true;
    QTest::newRow("one by one") << "1"
                                << "1" << true;
    QTest::newRow("zero width") << "0"
                                << "1080" << false;
    QTest::newRow("negative height") << "1920"
                                     << "-5" << false;
    QTest::newRow("empty width") << ""
                                 << "1080" << false;
    QTest::newRow("letters") << "abc"
                             << "1080" << false;
}

void TestPreviewRules::acceptsOnlySizesOfAtLeastOne()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(bool, accepted);
    QCOMPARE(CustomResolutionView::isAcceptableSize(width, height), accepted);
}

void TestPreviewRules::downloadsTheSmallestSizeThatCovers_data()
{
    QTest::addColumn<qint64>("width");
    QTest::addColumn<qint64>("height");
    QTest::addColumn<QString>("key");
    QTest::newRow("tiny") << qint64(100) << qint64(100) << "small";
    QTest::newRow("exactly 640x360") << qint64(640) << qint64(360) << "small";
    QTest::newRow("one pixel more") << qint64(641) << qint64(360) << "medium";
    QTest::newRow("full HD") << qint64(1920) << qint64(1080) << "large";
    QTest::newRow("portrait full HD, either way round") << qint64(1080) << qint64(1920) << "large";
    QTest::newRow("4K") << qint64(3840) << qint64(2160) << "large3x";
    QTest::newRow("larger than all: the original") << qint64(8000) << qint64(6000) << "original";
    QTest::newRow("tall and narrow: only the original") << qint64(100) << qint64(6000) << "original";
}

void TestPreviewRules::downloadsTheSmallestSizeThatCovers()
{
    QFETCH(qint64, width);
    QFETCH(qint64, height);
    QFETCH(QString, key);
    QCOMPARE(WallpaperPreviewView::resolutionCovering(width, height), key);
}

void TestPreviewRules::listsRenditionsLargestFirst_data()
{
    using Files = QList<PexelsVideoFile>;
    QTest::addColumn<bool>("isVideo");
    QTest::addColumn<std::optional<Files>>("files");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("full HD before 4K: 4K first")
        << true << std::optional<Files>(Files{file(1920, 1080, "hd", "a"), file(3840, 2160, "uhd", "b")})
        << QStringList{"3840×2160", "1920×1080"} << QStringList{"uhd", "hd"};
    QTest::newRow("files without a size are left out")
        << true << std::optional<Files>(Files{file(std::nullopt, 1080, "hd", "a"), file(640, 360, std::nullopt, "b")})
        << QStringList{"640×360"} << QStringList{""};
    QTest::newRow("equal areas keep their order")
        << true << std::optional<Files>(Files{file(1080, 1920, "a", "a"), file(1920, 1080, "b", "b")})
        << QStringList{"1080×1920", "1920×1080"} << QStringList{"a", "b"};
    QTest::newRow("no sizes at all: no rows")
        << true << std::optional<Files>(Files{file(std::nullopt, std::nullopt, "hd", "a")}) << QStringList{}
        << QStringList{};
    const QStringList standard{"5760×3240", "2880×1620", "1920×1080", "1280×720", "640×360"};
    const QStringList standardKeys{"large3x", "large2x", "large", "medium", "small"};
    QTest::newRow("no file list: the five standard sizes")
        << true << std::optional<Files>() << standard << standardKeys;
    QTest::newRow("a photo: the five standard sizes")
        << false << std::optional<Files>(Files{file(1, 1, "x", "a")}) << standard << standardKeys;
}

void TestPreviewRules::listsRenditionsLargestFirst()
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
    for (const VideoResolutionOverlay::Row& row : VideoResolutionOverlay::availableResolutions(item)) {
        gotLabels << row.label;
        gotKeys << row.key;
    }
    QCOMPARE(gotLabels, labels);
    QCOMPARE(gotKeys, keys);
}

void TestPreviewRules::measuresLabels_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<qint64>("area");
    QTest::newRow("full HD") << "1920×1080" << qint64(1920 * 1080);
    QTest::newRow("empty pieces dropped") << "×1920××1080×" << qint64(1920 * 1080);
    QTest::newRow("a letter x") << "1920x1080" << qint64(0);
    QTest::newRow("three pieces") << "1×2×3" << qint64(0);
    QTest::newRow("not a number") << "wide×1080" << qint64(0);
    QTest::newRow("signed") << "+2×-3" << qint64(-6);
}

void TestPreviewRules::measuresLabels()
{
    QFETCH(QString, label);
    QFETCH(qint64, area);
    QCOMPARE(VideoResolutionOverlay::pixelArea(label), area);
}

void TestPreviewRules::fitsTheSheetOnTheScreen_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("sheet");
    QTest::newRow("room enough") << QSize(1920, 1080) << QSize(1300, 1000);
    QTest::newRow("a laptop screen") << QSize(1366, 740) << QSize(1300, 692);
    QTest::newRow("small") << QSize(1024, 700) << QSize(992, 652);
}

void TestPreviewRules::fitsTheSheetOnTheScreen()
{
    QFETCH(QSize, available);
    QFETCH(QSize, sheet);
    QCOMPARE(WallpaperPreviewView::sheetSize(available), sheet);
}

MURALIS_TEST_MAIN(TestPreviewRules)
#include "tst_previewrules.moc"
