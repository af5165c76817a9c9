/*
 * Tests one card of the downloads page: which picture source it settles on, when a video counts as
 * broken, the info bar texts, the size label, and its delete, set-wallpaper and download-again
 * actions. CardRig stocks a library with one record and places a card at a chosen width in a box
 * shown by the rig; the card's tap and delete callbacks append to `calls`. cardFor turns a setup
 * phrase into files on disk, record addresses and fake probe answers. Tests then read the card's
 * picture source, catalogue requests, notices and desktop calls. Two tests change the shared
 * language or the default locale and put them back afterwards.
 */
#include "DownloadsRig.h"

#include "catalog/CatalogueRenditions.h"
#include "core/LocalizationManager.h"
#include "kit/Motion.h"
#include "screens/library/DownloadedItemView.h"
#include "screens/library/DownloadedThumbnails.h"
#include "screens/library/LibraryActions.h"
#include "screens/library/LibraryCircleButton.h"
#include "support/NoticeChecks.h"
#include "support/RightToLeftText.h"
#include "support/TestMain.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScopeGuard>

namespace tst_downloadeditemview {

using namespace muralis;
using namespace muralis::test;

using Source = DownloadedItemView::PictureSource;

namespace {

// Fill colour for every picture these tests write with f.picture.
const QColor kPictureColour(0x2a, 0x7a, 0x8c);
// A card that the store's 300 x 200 thumbnail (of a 16:9 photo: 300 x 169) covers.
constexpr qreal kWithinThumbnail = 280;

// One card on its own in the rig's window over a library stocked with one record,
// with what its callbacks were asked.
struct CardRig {
    explicit CardRig(const DownloadsRig::Stock& stock) : d(stock) {}

    DownloadsRig d;
    // Appended in the order the callbacks fire, so a test can compare whole sequences.
    QStringList calls; // "tap", "delete"
    // The layout in show() reparents the card into its box, so the box owns it. After the box is
    // deleted this points at a freed card until the next show().
    DownloadedItemView* card = nullptr;

    DownloadedItem record() const { return d.stocked.first(); }

    // Each call builds a new card and box. The window is 80 px larger than the card on each axis,
    // at a 16:9 card height: 360 gives 440 x 282, from int(202.5) + 80. The stretch keeps the card
    // at its own width instead of filling the row.
    DownloadedItemView& show(qreal width = 360)
    {
        card = new DownloadedItemView(
            LibraryServices::from(d.pageServices()), record(), [this] { calls << QStringLiteral("tap"); },
            [this] { calls << QStringLiteral("delete"); });
        card->setCardWidth(width);
        auto* box = new QWidget;
        auto* layout = new QHBoxLayout(box);
        layout->addWidget(card);
        layout->addStretch(1);
        d.rig.show(box, QSize(int(width) + 80, int(width * 9 / 16) + 80));
        return *card;
    }
    bool settled()
    {
        // False if the thumbnail is still loading when the pump gives up.
        return d.rig.pumpUntil([this] { return !card->isThumbnailLoading(); });
    }
};

// A solid 640 x 360 frame that the fake probe hands back as a video's extracted frame.
QImage frameOf(QColor color)
{
    QImage frame(640, 360, QImage::Format_RGB32);
    frame.fill(color);
    return frame;
}

// Stocks one record for `setup` and tells the fake media stack what to answer.
CardRig* cardFor(const QString& setup)
{
    const bool video = setup.startsWith(QStringLiteral("video"));
    auto* r = new CardRig([setup, video](const DownloadFolders& f) {
        DownloadedItem record = f.record(1, video);
        // The two address branches make a record the card can only fall back on: no address, a
        // plain http one, or only the preview address.
        if (setup.contains(QStringLiteral("no address"))) {
            record.wallpaper.thumbnailUrl.clear();
            record.wallpaper.previewUrl.clear();
        } else if (setup.contains(QStringLiteral("not https"))) {
            record.wallpaper.thumbnailUrl = QStringLiteral("http://images.example.invalid/a.jpg");
            record.wallpaper.previewUrl = record.wallpaper.thumbnailUrl;
        } else if (setup.contains(QStringLiteral("only a preview address"))) {
            record.wallpaper.thumbnailUrl.clear();
        }
        // The "address" test matches "no address" and "only a preview address"; "not https" rows
        // always also say "missing". Any of these leaves no picture file. For example, "picture
        // missing, only a preview address" writes nothing.
        if (!video && !setup.contains(QStringLiteral("missing")) && !setup.contains(QStringLiteral("address"))) {
            f.picture(record, kPictureColour, true);
            if (setup.contains(QStringLiteral("thumbnail gone")))
                QFile::remove(*record.thumbnailPath);
            if (setup.contains(QStringLiteral("thumbnail damaged")))
                MediaFixtures::file(*record.thumbnailPath, "not a picture");
            // The thumbnail is removed as well, so the card cannot stop at the thumbnail before
            // reaching the damaged picture.
            if (setup.contains(QStringLiteral("picture damaged"))) {
                QFile::remove(*record.thumbnailPath);
                MediaFixtures::file(record.filePath, "not a picture");
            }
        }
        // Videos get placeholder bytes; what the card makes of them comes only from the probe
        // answers below.
        if (video && !setup.contains(QStringLiteral("missing")))
            MediaFixtures::file(record.filePath, "video data");
        return QList<DownloadedItem>{record};
    });
    r->d.servePictures();
    const QString path = r->record().filePath;
    FakeMediaProbe& probe = r->d.rig.mediaProbe;
    MediaInfo info;
    if (setup == QStringLiteral("video frame"))
        probe.setVideo(path, QSize(1920, 1080), 8000, frameOf(Qt::darkGreen));
    else if (setup == QStringLiteral("video of no length"))
        probe.setVideo(path, QSize(1920, 1080), 0, frameOf(Qt::darkGreen));
    else if (setup == QStringLiteral("video whose frame fails"))
        probe.setVideo(path, QSize(1920, 1080), 8000);
    else if (setup == QStringLiteral("video the stack cannot tell")) {
        // The media stack gives no verdict; the table expects this not to count as broken.
        info.outcome = MediaInfo::Outcome::undetermined;
        probe.setInfo(path, info);
    } else if (setup == QStringLiteral("video without a decoder here")) {
        // A video with a length but no decoder on this machine, which the table also expects not
        // to count as broken.
        info.outcome = MediaInfo::Outcome::video;
        info.durationMs = 8000;
        info.hasDecoder = false;
        probe.setInfo(path, info);
    } else if (setup == QStringLiteral("video the stack cannot open")) {
        // The stack cannot open the file at all; the table expects this to count as broken.
        info.outcome = MediaInfo::Outcome::unreadable;
        probe.setInfo(path, info);
    }
    return r;
}

} // namespace

// One card of the downloads page: where its picture comes from, when a video
// counts as broken, its info bar and its two actions.
class TestDownloadedItemView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::setEnabled(false); }
    void picksThePictureAlongTheChain_data();
    void picksThePictureAlongTheChain();
    void thumbnailKeepsThePhotosProportions();
    void readsThePictureAgainWhenTheCardGrows_data();
    void readsThePictureAgainWhenTheCardGrows();
    void takesTheFrameAtATenthOfTheLengthAtMostOneSecond_data();
    void takesTheFrameAtATenthOfTheLengthAtMostOneSecond();
    void revisitTakesTheRemotePictureFromTheCache();
    void infoBarAndActionFollowTheVideoState();
    void sizeTextIsPlainDigits();
    void sizeIsTheKeptFilesSize_data();
    void sizeIsTheKeptFilesSize();
    void sizeTextReadsWidthFirstInRightToLeftText();
    void deleteButtonWorksWithoutHover();
    void setsOnlyAFileThatIsThere();
    void ignoresPressesWhileSetting();
    void downloadAgainNoticeEndsWithTheDownload_data();
    void downloadAgainNoticeEndsWithTheDownload();
    void screenshots();
};

// The rows trace the fallback order: thumbnail file, then the picture file, then the remote
// address, then none. A video tries its extracted frame before the remote address. `fetches`
// counts catalogue requests, and an http-only or empty address is never requested. A broken video
// still gets a remote picture.
void TestDownloadedItemView::picksThePictureAlongTheChain_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<Source>("source");
    QTest::addColumn<bool>("videoError");
    QTest::addColumn<int>("fetches");
    QTest::newRow("thumbnail file") << "picture" << Source::thumbnailFile << false << 0;
    QTest::newRow("thumbnail gone: the picture") << "picture, thumbnail gone" << Source::mediaFile << false << 0;
    QTest::newRow("thumbnail damaged: the picture") << "picture, thumbnail damaged" << Source::mediaFile << false << 0;
    QTest::newRow("picture missing: fetched") << "picture missing" << Source::remote << false << 1;
    QTest::newRow("picture damaged: fetched") << "picture damaged" << Source::remote << false << 1;
    QTest::newRow("video frame") << "video frame" << Source::videoFrame << false << 0;
    QTest::newRow("video without a video stream") << "video without a stream" << Source::remote << true << 1;
    QTest::newRow("video of no length") << "video of no length" << Source::remote << true << 1;
    QTest::newRow("video whose frame fails") << "video whose frame fails" << Source::remote << true << 1;
    QTest::newRow("video the stack cannot open") << "video the stack cannot open" << Source::remote << true << 1;
    QTest::newRow("media stack cannot tell: not broken")
        << "video the stack cannot tell" << Source::remote << false << 1;
    QTest::newRow("no decoder here: not broken") << "video without a decoder here" << Source::remote << false << 1;
    QTest::newRow("video file missing: not broken") << "video missing" << Source::remote << false << 1;
    QTest::newRow("no address: placeholder") << "picture missing, no address" << Source::none << false << 0;
    QTest::newRow("plain http elsewhere is not fetched") << "picture missing, not https" << Source::none << false << 0;
    QTest::newRow("the preview address when no thumbnail address")
        << "picture missing, only a preview address" << Source::remote << false << 1;
}

void TestDownloadedItemView::picksThePictureAlongTheChain()
{
    QFETCH(QString, setup);
    QFETCH(Source, source);
    QFETCH(bool, videoError);
    QFETCH(int, fetches);
    std::unique_ptr<CardRig> r(cardFor(setup));
    // 280 px is a card the stored thumbnail covers, so the thumbnail is not skipped for being too
    // small.
    DownloadedItemView& card = r->show(kWithinThumbnail);
    QVERIFY(r->settled());
    QCOMPARE(card.pictureSource(), source);
    QCOMPARE(card.hasThumbnail(), source != Source::none);
    QCOMPARE(card.hasVideoError(), videoError);
    QCOMPARE(r->d.catalogue.requestCount(), fetches);
    // A record with only a preview address is fetched from the large2x path; any other fetch asks
    // for the medium picture.
    if (fetches == 1 && setup.contains(QStringLiteral("preview")))
        QCOMPARE(r->d.catalogue.requests().first().path, QStringLiteral("/photos/1/large2x.jpg"));
    else if (fetches == 1)
        QVERIFY(r->d.catalogue.requests().first().path.endsWith(QStringLiteral("/medium.jpg")));
}

// The store's thumbnail is the photo stretched to 300 x 200; the card shows it in
// the photo's own proportions, cropped to the card, like the photo itself.
void TestDownloadedItemView::thumbnailKeepsThePhotosProportions()
{
    CardRig r([](const DownloadFolders& f) {
        DownloadedItem record = f.record(1, false);
        QImage photo(1920, 1080, QImage::Format_RGB32);
        photo.fill(kPictureColour);
        // The red band fills rows 0 to 107, the top tenth of the 1080 rows.
        QPainter(&photo).fillRect(0, 0, 1920, 108, Qt::red); // a band over the top tenth
        photo.save(record.filePath);
        record.thumbnailPath = f.thumbnails + QStringLiteral("/thumb_photo_1.jpg");
        // The store's own thumbnail generator makes the 300 x 200 file, so the test covers the
        // card's handling of its real output.
        LibraryStore::generateThumbnail(record.filePath, *record.thumbnailPath);
        return QList<DownloadedItem>{record};
    });
    DownloadedItemView& card = r.show(kWithinThumbnail);
    QVERIFY(r.settled());
    QCOMPARE(card.pictureSource(), Source::thumbnailFile);
    const QImage shown = card.thumbnailImage();
    // A sample at 6% of the height must fall in the band and one at 15% below it. That holds only
    // if the band keeps about its tenth of the shown height.
    const QColor band = shown.pixelColor(shown.width() / 2, int(shown.height() * 0.06));
    QVERIFY2(band.red() > 200 && band.green() < 60, qPrintable(band.name()));
    const QColor below = shown.pixelColor(shown.width() / 2, int(shown.height() * 0.15));
    QVERIFY2(below.red() < 80, qPrintable(below.name()));
}

void TestDownloadedItemView::readsThePictureAgainWhenTheCardGrows_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<Source>("source");
    QTest::addColumn<Source>("grownSource");
    QTest::addColumn<int>("fetches");
    QTest::newRow("thumbnail file, then the photo beyond its size")
        << "picture" << Source::thumbnailFile << Source::mediaFile << 0;
    QTest::newRow("picture file") << "picture, thumbnail gone" << Source::mediaFile << Source::mediaFile << 0;
    QTest::newRow("video frame") << "video frame" << Source::videoFrame << Source::videoFrame << 0;
    // Only one fetch in all: the remote picture is kept as first read rather than requested again
    // at the larger size.
    QTest::newRow("remote picture: kept whole, not fetched again")
        << "picture missing" << Source::remote << Source::remote << 1;
}

// A card read at one size and then made larger (the grid laid out, the window
// enlarged) shows its picture at the new size, not stretched from the old one.
void TestDownloadedItemView::readsThePictureAgainWhenTheCardGrows()
{
    QFETCH(QString, setup);
    QFETCH(Source, source);
    QFETCH(Source, grownSource);
    QFETCH(int, fetches);
    std::unique_ptr<CardRig> r(cardFor(setup));
    // At 40 px the stored thumbnail covers the card, so the first read picks the smallest adequate
    // source.
    DownloadedItemView& card = r->show(40);
    QVERIFY(r->settled());
    QCOMPARE(card.pictureSource(), source);
    const QSize small = card.thumbnailImage().size();
    card.setCardWidth(360);
    // Growing the card can start a new read, so the test waits for the thumbnail, then for the
    // rest of the rig's work, then for the thumbnail again.
    QVERIFY(r->settled());
    r->d.settle();
    QVERIFY(r->settled());
    QCOMPARE(card.pictureSource(), grownSource);
    QCOMPARE(r->d.catalogue.requestCount(), fetches);
    const QSize shown = card.thumbnailImage().size();
    if (source == Source::remote) {
        QCOMPARE(shown, small);
        return;
    }
    // 360 x 202 is the grown card, from 360 × 9 / 16 = 202.5 truncated, so the picture was read
    // again rather than stretched.
    QVERIFY2(shown.width() >= 360 && shown.height() >= 202,
             qPrintable(QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())));
}

void TestDownloadedItemView::takesTheFrameAtATenthOfTheLengthAtMostOneSecond_data()
{
    QTest::addColumn<qint64>("durationMs");
    QTest::addColumn<qint64>("frameMs");
    // The frame is taken at min(length / 10, 1000 ms): 4000 gives 400, 9990 gives 999, 10000 and
    // 60000 give 1000, and 500 gives 50.
    QTest::newRow("4 s: at 0.4 s") << qint64(4000) << qint64(400);
    QTest::newRow("just under 10 s") << qint64(9990) << qint64(999);
    QTest::newRow("10 s: at 1 s") << qint64(10000) << qint64(1000);
    QTest::newRow("60 s: still at 1 s") << qint64(60000) << qint64(1000);
    QTest::newRow("half a second") << qint64(500) << qint64(50);
}

void TestDownloadedItemView::takesTheFrameAtATenthOfTheLengthAtMostOneSecond()
{
    QFETCH(qint64, durationMs);
    QFETCH(qint64, frameMs);
    std::unique_ptr<CardRig> r(cardFor(QStringLiteral("video")));
    r->d.rig.mediaProbe.setVideo(r->record().filePath, QSize(3840, 2160), durationMs, frameOf(Qt::darkCyan));
    // Default 360 px card; the probe is asked for a frame of at most 400 x 225 and an exact seek.
    DownloadedItemView& card = r->show();
    QVERIFY(r->settled());
    QCOMPARE(card.pictureSource(), Source::videoFrame);
    const QList<FakeMediaProbe::FrameRequest> asked = r->d.rig.mediaProbe.frameRequests();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().positionMs, frameMs);
    QCOMPARE(asked.first().maxSize, QSize(400, 225));
    QCOMPARE(asked.first().seek, MediaProbe::Seek::exact);
}

void TestDownloadedItemView::revisitTakesTheRemotePictureFromTheCache()
{
    std::unique_ptr<CardRig> r(cardFor(QStringLiteral("picture missing")));
    r->show();
    QVERIFY(r->settled());
    QCOMPARE(r->d.catalogue.requestCount(), 1);
    // The page is shown again later: a new card for the same record.
    delete r->card->parentWidget();
    DownloadedItemView& again = r->show();
    QVERIFY(r->settled());
    QCOMPARE(again.pictureSource(), Source::remote);
    // Still one request, so the second card took the remote picture from the cache.
    QCOMPARE(r->d.catalogue.requestCount(), 1);
}

void TestDownloadedItemView::infoBarAndActionFollowTheVideoState()
{
    std::unique_ptr<CardRig> sound(cardFor(QStringLiteral("video frame")));
    DownloadedItemView& good = sound->show();
    QVERIFY(sound->settled());
    // The action button is shown only while hovered.
    QVERIFY(!good.isActionButtonShown());
    good.setHovered(true);
    QVERIFY(good.isActionButtonShown());
    // A video is named after its author, whatever title its record holds.
    QCOMPARE(good.infoTitle(), QStringLiteral("Video by ") + sound->record().wallpaper.photographer);
    QCOMPARE(good.infoSubtitle(), isolatedValue(CatalogueRenditions::sizeLabel(1920, 1080)));
    // A sound video's action sets the wallpaper, while a broken one's offers to download again.
    QCOMPARE(good.actionButton()->look().symbol, QStringLiteral("desktopcomputer"));

    std::unique_ptr<CardRig> broken(cardFor(QStringLiteral("video without a stream")));
    DownloadedItemView& bad = broken->show();
    QVERIFY(broken->settled());
    bad.setHovered(true);
    // For a broken video the error takes the title and the author line moves down to the subtitle.
    QCOMPARE(bad.infoTitle(), QStringLiteral("Video playback error"));
    QCOMPARE(bad.infoSubtitle(), QStringLiteral("Video by ") + broken->record().wallpaper.photographer);
    QCOMPARE(bad.actionButton()->look().symbol, QStringLiteral("arrow.clockwise"));
    bad.setHovered(false);
    QVERIFY(!bad.isActionButtonShown());
}

void TestDownloadedItemView::sizeTextReadsWidthFirstInRightToLeftText()
{
    LocalizationManager& localization = LocalizationManager::shared();
    localization.setLanguage(SupportedLanguage::arabic);
    // The guard puts English back even if the comparison below fails and returns early.
    const auto restore = qScopeGuard([&] { localization.setLanguage(SupportedLanguage::english); });
    // isolatedValue wraps the label so that in right-to-left text it still reads width first.
    QCOMPARE(shownLeftToRight(isolatedValue(CatalogueRenditions::sizeLabel(1280, 720))), QStringLiteral("1280×720"));
}

void TestDownloadedItemView::sizeTextIsPlainDigits()
{
    // No grouping, whatever the locale: the numbers go into the text as digits.
    const QLocale before;
    // German groups thousands with a dot, which would show 12000 as "12.000" if the card formatted
    // the numbers through the locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    CardRig r([](const DownloadFolders& f) {
        DownloadedItem record = f.record(1, false);
        record.wallpaper.width = 12000;
        record.wallpaper.height = 8000;
        return QList<DownloadedItem>{record};
    });
    // Each show() builds a new card, so both checks see a card created under the German default.
    QCOMPARE(r.show().infoSubtitle(), isolatedValue(CatalogueRenditions::sizeLabel(12000, 8000)));
    QVERIFY(r.show().infoSubtitle().contains(QStringLiteral("12000×8000")));
    QLocale::setDefault(before);
}

void TestDownloadedItemView::sizeIsTheKeptFilesSize_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("shown");
    // A size recorded for the file wins; a record without one gets its file measured; with no file
    // the catalogue item's 1920 x 1080 is shown.
    QTest::newRow("a size of the user's own, as recorded") << "recorded 800x600"
                                                           << "800×600";
    QTest::newRow("a record of an earlier version: its file measured") << "picture"
                                                                       << "640×360";
    QTest::newRow("no file to measure: the item's size") << "missing"
                                                         << "1920×1080";
}

// The card names the size of the file kept, which a size of the user's own or a
// standard size makes other than the catalogue item's (1920 x 1080 here).
void TestDownloadedItemView::sizeIsTheKeptFilesSize()
{
    QFETCH(QString, setup);
    QFETCH(QString, shown);
    CardRig r([setup](const DownloadFolders& f) {
        DownloadedItem record = f.record(1, false);
        if (setup == u"recorded 800x600") {
            f.picture(record, kPictureColour);
            record.pixelSize = QSize(800, 600);
        } else if (setup == u"picture") {
            f.picture(record, kPictureColour); // 640 x 360, with no size in the record
        }
        return QList<DownloadedItem>{record};
    });
    // The card of the record as the library holds it.
    QVERIFY(r.d.rig.pumpUntil([&] { return r.d.app().library().downloadedItems().size() == 1; }));
    r.d.stocked.first() = r.d.app().library().downloadedItems().first();
    QCOMPARE(r.show().infoSubtitle(),
             isolatedValue(CatalogueRenditions::sizeLabel(shown.section(u'×', 0, 0).toLongLong(),
                                                          shown.section(u'×', 1, 1).toLongLong())));
}

void TestDownloadedItemView::deleteButtonWorksWithoutHover()
{
    std::unique_ptr<CardRig> r(cardFor(QStringLiteral("picture")));
    DownloadedItemView& card = r->show();
    QVERIFY(!card.isHovered());
    // The delete button is visible and clickable with no hover, unlike the action button.
    QVERIFY(card.deleteButton()->isVisible());
    QTest::mouseClick(card.deleteButton(), Qt::LeftButton);
    QCOMPARE(r->calls, QStringList{QStringLiteral("delete")});
    // A click at the card's centre, after delete, fires tap; the order in `calls` proves each
    // click reached only its own callback.
    QTest::mouseClick(&card, Qt::LeftButton, {}, card.cardRect().center().toPoint());
    QCOMPARE(r->calls, (QStringList{QStringLiteral("delete"), QStringLiteral("tap")}));
}

void TestDownloadedItemView::setsOnlyAFileThatIsThere()
{
    std::unique_ptr<CardRig> present(cardFor(QStringLiteral("picture")));
    DownloadedItemView& card = present->show();
    card.setHovered(true);
    QTest::mouseClick(card.actionButton(), Qt::LeftButton);
    QVERIFY(present->d.rig.pumpUntil([&] { return present->d.rig.desktop.image(1) == present->record().filePath; }));

    std::unique_ptr<CardRig> gone(cardFor(QStringLiteral("picture missing")));
    DownloadedItemView& missing = gone->show();
    missing.setAsWallpaper();
    gone->d.settle();
    // The missing file is caught before the desktop is asked: one error notice, no desktop call,
    // and no "setting_wallpaper" notice.
    QCOMPARE(errorNotices(gone->d.app().notices()), QStringList{QStringLiteral("File Does Not Exist")});
    QVERIFY(gone->d.rig.desktop.calls().isEmpty());
    QVERIFY(!gone->d.app().notices().notification(QStringLiteral("setting_wallpaper")));
}

void TestDownloadedItemView::ignoresPressesWhileSetting()
{
    std::unique_ptr<CardRig> r(cardFor(QStringLiteral("picture")));
    DownloadedItemView& card = r->show();
    card.setAsWallpaper();
    QVERIFY(card.isSettingWallpaper());
    // The second press arrives while the first is still setting, so it is dropped and the desktop
    // is called only once.
    card.setAsWallpaper();
    QVERIFY(r->d.rig.pumpUntil([&] { return !card.isSettingWallpaper(); }));
    r->d.settle();
    QCOMPARE(r->d.rig.desktop.calls().size(), 1);
}

void TestDownloadedItemView::downloadAgainNoticeEndsWithTheDownload_data()
{
    QTest::addColumn<bool>("serverFails");
    QTest::newRow("the server fails: the old file stays") << true;
    QTest::newRow("the new file replaces the old one") << false;
}

// A broken video is downloaded again from its card: the notice under the item's
// id shows until the download ends, and the old file goes only for a whole new one.
void TestDownloadedItemView::downloadAgainNoticeEndsWithTheDownload()
{
    QFETCH(bool, serverFails);
    std::unique_ptr<CardRig> r(cardFor(QStringLiteral("video without a stream")));
    const QByteArray fresh = CatalogueFixtures::mp4Bytes("a whole new video");
    // The fresh bytes are described to the probe as a good 1920 x 1080 video, so the replacement
    // file reads as sound.
    r->d.rig.mediaProbe.setVideoContent(fresh, QSize(1920, 1080), 8000, frameOf(Qt::darkGreen));
    r->d.catalogue.route("GET", QStringLiteral("/videos/1/hd.mp4"), [serverFails, fresh](const HttpRequest& request) {
        // When the row asks for failure every GET gets a 500, so the old file must stay in place.
        if (serverFails && request.method == "GET")
            return HttpResponse::text("server trouble", 500);
        return HttpResponse::bytes(fresh, "video/mp4");
    });
    DownloadedItemView& card = r->show();
    QVERIFY(r->settled());
    QVERIFY(card.hasVideoError());
    card.setHovered(true);
    QTest::mouseClick(card.actionButton(), Qt::LeftButton);

    const std::optional<NotificationItem> notice
        = r->d.app().notices().notification(QStringLiteral("download_video_1_large2x"));
    QVERIFY(notice);
    QCOMPARE(notice->message, QStringLiteral("Downloading wallpaper again..."));
    // The download under the id "video_1_large2x" must already be running right after the click.
    QVERIFY(r->d.downloads().isDownloading(QStringLiteral("video_1_large2x")));
    QVERIFY(r->d.rig.pumpUntil([&] { return !r->d.downloads().isDownloading(QStringLiteral("video_1_large2x")); }));
    r->d.settle();
    QVERIFY(!r->d.app().notices().notification(QStringLiteral("download_video_1_large2x")));
    QVERIFY(r->d.catalogue.requests().last().path == QStringLiteral("/videos/1/hd.mp4"));

    QFile file(r->record().filePath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The old placeholder bytes stay when the server fails; otherwise the file is exactly the new
    // download.
    QCOMPARE(file.readAll(), serverFails ? QByteArray("video data") : fresh);
    QCOMPARE(r->d.library().downloadedItems().size(), 1);
    // Downloading again keeps the same single record under its id either way; only a failure adds
    // an error notice.
    QCOMPARE(r->d.library().downloadedItems().first().id, r->record().id);
    QCOMPARE(errorNotices(r->d.app().notices()).size(), serverFails ? 1 : 0);
}

void TestDownloadedItemView::screenshots()
{
    const QString out = outputFolder();
    // The real pointer is moved off the window, so only setHovered decides which screenshots show
    // hover.
    QCursor::setPos(QPoint(-100, -100));
    {
        std::unique_ptr<CardRig> r(cardFor(QStringLiteral("picture")));
        DownloadedItemView& card = r->show();
        QVERIFY(r->settled());
        card.setHovered(true);
        QVERIFY(r->d.rig.host->grab().save(out + QStringLiteral("/download_card_hovered.png")));
    }
    {
        std::unique_ptr<CardRig> r(cardFor(QStringLiteral("video without a stream")));
        DownloadedItemView& card = r->show();
        QVERIFY(r->settled());
        QVERIFY(r->d.rig.host->grab().save(out + QStringLiteral("/download_card_broken_video.png")));
        card.setHovered(true);
        QVERIFY(r->d.rig.host->grab().save(out + QStringLiteral("/download_card_broken_video_hovered.png")));
    }
}

MURALIS_TEST_MAIN(TestDownloadedItemView)

} // namespace tst_downloadeditemview

#include "tst_downloadeditemview.moc"
