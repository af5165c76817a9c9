/*
 * Drives the downloads page through DownloadsRig: the rig stocks records and their files, serves
 * pictures and fakes the media probe, and PageRig shows the page and pumps events until it
 * settles. Each test builds a PageRig from names like "photo_1" and shows the page. It then clicks
 * chips, cards or buttons, or changes the store through the rig's downloads and library, and
 * checks which cards, sheets and dialogs follow. Motion is switched off once, before every test.
 * The deletion test steps the rig's scheduler by hand, so the pending item can be seen both before
 * and after its delay.
 */
#include "DownloadsRig.h"

#include "app/PageRegistry.h"
#include "kit/Motion.h"
#include "kit/SymbolView.h"
#include "screens/ScreenPages.h"
#include "screens/library/CustomDeleteConfirmationView.h"
#include "screens/library/DownloadedItemPreviewView.h"
#include "screens/library/DownloadedItemView.h"
#include "screens/library/DownloadsView.h"
#include "screens/library/FilterChip.h"
#include "screens/library/LibraryCircleButton.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>

#include <cmath>

namespace tst_downloadsview {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

namespace {

using Content = DownloadsView::Content;

// Palette picked by index. A stocked photo takes the colour at its position in the stocked list. A
// video's frame takes the colour at its number plus two, wrapped: "video_5" gives (5 + 2) % 6 = 1.
const QList<QColor> kColours{QColor(0x3a, 0x6e, 0xa5), QColor(0xc0, 0x6a, 0x3d), QColor(0x5b, 0x8c, 0x5a),
                             QColor(0x8a, 0x5a, 0x9c), QColor(0x2f, 0x4f, 0x6f), QColor(0xb8, 0x8a, 0x2e)};

// Stocks the records named like "photo_1" or "video_2", in that order, each with
// its file (a video's frame comes from the fake media stack).
DownloadsRig::Stock stockOf(const QStringList& names)
{
    // Captures names by value, so the returned stock holds its own copy of the list when the rig
    // later runs it with its folders.
    return [names](const DownloadFolders& f) {
        QList<DownloadedItem> records;
        for (const QString& name : names) {
            const bool video = name.startsWith(QStringLiteral("video"));
            // The field after the first underscore becomes the record number: "video_2" gives 2
            // with video set. A name with no underscore yields an empty section, which toInt turns
            // into 0.
            DownloadedItem record = f.record(name.section(u'_', 1).toInt(), video);
            if (video)
                MediaFixtures::file(record.filePath, "video data");
            else
                f.picture(record, kColours.at(records.size() % kColours.size()), true);
            records.append(record);
        }
        return records;
    };
}

// The downloads page over a stocked library.
struct PageRig {
    // Stocks the named records, serves their pictures, then gives the probe a 1920 by 1080 answer
    // and a 640 by 360 frame for each stocked video. The page is not created until show().
    explicit PageRig(const QStringList& names = {}) : d(stockOf(names))
    {
        d.servePictures();
        for (const DownloadedItem& record : d.stocked) {
            if (!record.wallpaper.isVideo)
                continue;
            QImage frame(640, 360, QImage::Format_RGB32);
            // The colour comes from the wallpaper id, not the file. "video_2" gives (2 + 2) % 6 =
            // 4.
            frame.fill(kColours.at((record.wallpaper.id.section(u'_', 1).toInt() + 2) % kColours.size()));
            d.rig.mediaProbe.setVideo(record.filePath, QSize(1920, 1080), 12000, frame);
        }
    }

    DownloadsRig d;
    // Null until show() runs. shownIds, card and picturesLoaded all dereference it, so each of
    // them needs show() first.
    DownloadsView* page = nullptr;

    DownloadsView& show()
    {
        // Each call builds a new page on the rig's context. It settles before returning, so the
        // first grid or empty state is already built.
        page = new DownloadsView(d.rig.context);
        d.rig.show(page);
        d.settle();
        return *page;
    }
    QStringList shownIds() const
    {
        // Ids in the order shownCards() gives, which the tests compare against the expected store
        // order.
        QStringList ids;
        for (DownloadedItemView* card : page->shownCards())
            ids << card->item().wallpaper.id;
        return ids;
    }
    // Returns the first shown card carrying that wallpaper id. It returns nullptr when the record
    // is filtered out or deleted.
    DownloadedItemView* card(const QString& originalId) const
    {
        for (DownloadedItemView* card : page->shownCards())
            if (card->item().wallpaper.id == originalId)
                return card;
        return nullptr;
    }
    bool picturesLoaded()
    {
        // Passes when every shown card has finished loading and holds a picture. An empty grid
        // passes at once. The result is whatever pumpUntil reports.
        return d.rig.pumpUntil([this] {
            for (DownloadedItemView* card : page->shownCards())
                if (card->isThumbnailLoading() || !card->hasThumbnail())
                    return false;
            return true;
        });
    }
};

void clickCard(DownloadedItemView* card)
{
    // Clicks at the centre of cardRect(), the area the card reports as its card, rather than at
    // the widget's own centre.
    QTest::mouseClick(card, Qt::LeftButton, {}, card->cardRect().center().toPoint());
}

} // namespace

// The downloads page: its filters and empty states, a grid that follows the store
// record by record, the preview of a tapped card, and deleting after a confirmation.
class TestDownloadsView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::setEnabled(false); }
    void isTheDownloadsPage();
    void filterRawValuesAreExact();
    void filtersAndEmptyStates_data();
    void filtersAndEmptyStates();
    void gridFollowsTheStoreByRecord();
    void picturesCoverTheCardsDevicePixels();
    void cardOfAVideoDownloadedAgainIsReadAgain();
    void tapOpensThePreviewOfThatRecord();
    void deletesAfterConfirmation_data();
    void deletesAfterConfirmation();
    void screenshots();
};

// The registry must build a DownloadsView for MenuItem::downloads. It is made with no parent, so
// the test deletes it.
void TestDownloadsView::isTheDownloadsPage()
{
    PageRig r;
    PageRegistry registry;
    registerScreenPages(registry);
    QWidget* made = registry.make(MenuItem::downloads, r.d.rig.context, nullptr);
    QVERIFY(qobject_cast<DownloadsView*>(made));
    delete made;
}

// Raw values match only whole and with exact case: "Type_video" and a bare "all" both give
// nullopt.
void TestDownloadsView::filterRawValuesAreExact()
{
    QCOMPARE(DownloadFilters::fromRawValue(QStringLiteral("filter_all")), std::optional(DownloadFilter::all));
    QCOMPARE(DownloadFilters::fromRawValue(QStringLiteral("type_photo")), std::optional(DownloadFilter::images));
    QCOMPARE(DownloadFilters::fromRawValue(QStringLiteral("type_video")), std::optional(DownloadFilter::videos));
    QCOMPARE(DownloadFilters::fromRawValue(QStringLiteral("Type_video")), std::nullopt);
    QCOMPARE(DownloadFilters::fromRawValue(QStringLiteral("all")), std::nullopt);
}

void TestDownloadsView::filtersAndEmptyStates_data()
{
    // Chip column holds indices 0, 1 and 2, which line up with DownloadFilters::allCases(). The
    // symbol and title columns are checked only when "shown" is empty.
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<int>("chip");
    QTest::addColumn<QStringList>("shown"); // empty: the empty state
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("title");
    const QStringList both{QStringLiteral("photo_1"), QStringLiteral("video_2"), QStringLiteral("photo_3"),
                           QStringLiteral("video_4")};
    const QStringList videos{QStringLiteral("video_2"), QStringLiteral("video_4")};
    QTest::newRow("nothing, all") << QStringList{} << 0 << QStringList{} << "arrow.down.circle"
                                  << "No Downloads";
    QTest::newRow("nothing, photos") << QStringList{} << 1 << QStringList{} << "photo"
                                     << "No Photo Downloads";
    QTest::newRow("nothing, videos") << QStringList{} << 2 << QStringList{} << "video"
                                     << "No Video Downloads";
    QTest::newRow("only videos, photos") << videos << 1 << QStringList{} << "photo"
                                         << "No Photo Downloads";
    // Only videos with the video filter shows the grid, so symbol and title stay blank and
    // unchecked.
    QTest::newRow("only videos, videos") << videos << 2 << videos << ""
                                         << "";
    QTest::newRow("both, all: the store's order") << both << 0 << both << ""
                                                  << "";
    // Photos keep their relative store order once videos are filtered out.
    QTest::newRow("both, photos") << both << 1 << QStringList{QStringLiteral("photo_1"), QStringLiteral("photo_3")}
                                  << ""
                                  << "";
    QTest::newRow("both, videos") << both << 2 << videos << ""
                                  << "";
}

void TestDownloadsView::filtersAndEmptyStates()
{
    QFETCH(QStringList, stored);
    QFETCH(int, chip);
    QFETCH(QStringList, shown);
    QFETCH(QString, symbol);
    QFETCH(QString, title);
    PageRig r(stored);
    DownloadsView& page = r.show();
    // Every row expects exactly three chips, with "Photo" second.
    QCOMPARE(page.chips().size(), 3);
    QCOMPARE(page.chips().at(1)->text(), QStringLiteral("Photo"));
    QTest::mouseClick(page.chips().at(chip), Qt::LeftButton);
    QCOMPARE(page.selectedFilter(), DownloadFilters::allCases().at(chip));
    // Exactly one chip is selected: the clicked one.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(page.chips().at(i)->isSelected(), i == chip);

    // The empty state and the scroll area are never visible together, and content() names
    // whichever is shown.
    QCOMPARE(page.content(), shown.isEmpty() ? Content::empty : Content::grid);
    QCOMPARE(page.emptyState()->isVisible(), shown.isEmpty());
    QCOMPARE(page.scrollArea()->isVisible(), !shown.isEmpty());
    if (shown.isEmpty()) {
        QCOMPARE(page.emptySymbol()->symbol(), symbol);
        QCOMPARE(page.emptyTitle()->text(), title);
        // The caption is the same for every filter. Only the symbol and the title change with the
        // chip.
        QCOMPARE(page.emptyCaption()->text(), QStringLiteral("Wallpapers you download will show up here"));
    } else {
        QCOMPARE(r.shownIds(), shown);
    }
}

// The page builds its cards before it is laid out, when they are tiny: each card
// reads its picture again at its real size, so none is drawn blown up.
void TestDownloadsView::picturesCoverTheCardsDevicePixels()
{
    PageRig r({QStringLiteral("photo_1"), QStringLiteral("photo_2"), QStringLiteral("video_3")});
    DownloadsView& page = r.show();
    QVERIFY(r.picturesLoaded());
    QCOMPARE(page.shownCards().size(), 3);
    for (DownloadedItemView* card : page.shownCards()) {
        // Needed device pixels are rounded up. A card 150.3 wide at a ratio of 2 needs ceil(300.6)
        // = 301.
        const qreal dpr = card->devicePixelRatioF();
        const QSize needed(int(std::ceil(card->cardSize().width() * dpr)),
                           int(std::ceil(card->cardSize().height() * dpr)));
        // Makes sure the cards have their laid-out size. A picture read at the tiny pre-layout
        // size could not pass the check below.
        QVERIFY(needed.width() > 200);
        QVERIFY(r.d.rig.pumpUntil([&] {
            const QSize shown = card->thumbnailImage().size();
            return !card->isThumbnailLoading() && shown.width() >= needed.width() && shown.height() >= needed.height();
        }));
    }
}

// A finished download adds one card and a deletion removes one; the other cards
// stay the same cards with their pictures.
void TestDownloadsView::gridFollowsTheStoreByRecord()
{
    PageRig r({QStringLiteral("photo_1"), QStringLiteral("photo_2")});
    // Serves photo 3's large2x picture, so the download started below can finish and add a card.
    r.d.catalogue.route("GET", QStringLiteral("/photos/3/large2x.jpg"),
                        HttpResponse::bytes(CatalogueFixtures::jpeg(QSize(640, 360), kColours.at(2)), "image/jpeg"));
    DownloadsView& page = r.show();
    QVERIFY(r.picturesLoaded());
    DownloadedItemView* first = r.card(QStringLiteral("photo_1"));
    DownloadedItemView* second = r.card(QStringLiteral("photo_2"));
    // A cache key that stays the same shows the first card's picture was not read again.
    const qint64 firstPicture = first->thumbnailImage().cacheKey();

    // record(3, false) builds photo 3's record without stocking it, so only the download brings it
    // into the store.
    r.d.downloads().downloadWallpaper(r.d.folders().record(3, false).wallpaper, QStringLiteral("large2x"));
    QVERIFY(r.d.rig.pumpUntil([&] { return page.shownCards().size() == 3; }));
    QCOMPARE(r.shownIds(),
             (QStringList{QStringLiteral("photo_1"), QStringLiteral("photo_2"), QStringLiteral("photo_3")}));
    QVERIFY(r.picturesLoaded());
    // Pointer equality: the existing card widgets survive the insertion.
    QCOMPARE(r.card(QStringLiteral("photo_1")), first);
    QCOMPARE(r.card(QStringLiteral("photo_2")), second);
    QCOMPARE(first->thumbnailImage().cacheKey(), firstPicture);

    // Deleting through the library, not the page, must still drop exactly photo_1's card while the
    // others keep their order.
    r.d.library().deleteDownloadedItem(*r.d.stored(QStringLiteral("photo_1")));
    QVERIFY(r.d.rig.pumpUntil([&] { return page.shownCards().size() == 2; }));
    QCOMPARE(r.shownIds(), (QStringList{QStringLiteral("photo_2"), QStringLiteral("photo_3")}));
    QCOMPARE(r.card(QStringLiteral("photo_2")), second);
}

// A broken video downloaded again whole: its card reads the new file and drops
// its error marks, though the record kept its id, name and path.
void TestDownloadsView::cardOfAVideoDownloadedAgainIsReadAgain()
{
    PageRig r({QStringLiteral("photo_1"), QStringLiteral("video_2")});
    const QString path = r.d.stocked.at(1).filePath;
    // The probe reports the stocked video as having no video inside, so its card starts with an
    // error.
    r.d.rig.mediaProbe.setInfo(path, noVideoInside());
    const QByteArray fresh = CatalogueFixtures::mp4Bytes("new video");
    // The fresh bytes are known to the probe by content and are served at the video's hd URL.
    // Downloading again then writes a file the probe accepts.
    r.d.rig.mediaProbe.setVideoContent(fresh, QSize(1920, 1080), 12000, QImage(64, 36, QImage::Format_RGB32));
    r.d.catalogue.route("GET", QStringLiteral("/videos/2/hd.mp4"), HttpResponse::bytes(fresh, "video/mp4"));
    DownloadsView& page = r.show();
    QVERIFY(r.picturesLoaded());
    DownloadedItemView* video = r.card(QStringLiteral("video_2"));
    QVERIFY(video->hasVideoError());
    const qint64 photoPicture = r.card(QStringLiteral("photo_1"))->thumbnailImage().cacheKey();

    // Same path as before: only the probe's answer for that path changes, so the card must read
    // the file again rather than reuse the path.
    r.d.rig.mediaProbe.setVideo(path, QSize(1920, 1080), 12000, QImage(64, 36, QImage::Format_RGB32));
    video->setHovered(true);
    // Clicks the card's action button while the card is hovered.
    QTest::mouseClick(video->actionButton(), Qt::LeftButton);
    QVERIFY(r.d.rig.pumpUntil([&] { return !video->hasVideoError() && !video->isThumbnailLoading(); }));
    // After reloading, the picture must come from a video frame.
    QCOMPARE(video->pictureSource(), DownloadedItemView::PictureSource::videoFrame);
    // The card is updated in place rather than replaced, and the photo card keeps its picture.
    QCOMPARE(r.card(QStringLiteral("video_2")), video);
    QCOMPARE(r.card(QStringLiteral("photo_1"))->thumbnailImage().cacheKey(), photoPicture);
    QCOMPARE(page.shownCards().size(), 2);
}

void TestDownloadsView::tapOpensThePreviewOfThatRecord()
{
    PageRig r({QStringLiteral("photo_1"), QStringLiteral("photo_2")});
    DownloadsView& page = r.show();
    clickCard(r.card(QStringLiteral("photo_2")));
    QVERIFY(page.previewSheet());
    QCOMPARE(page.previewSheet()->item().wallpaper.id, QStringLiteral("photo_2"));
    // Tapping sets the selected item and opens exactly one sheet on the context.
    QCOMPARE(page.selectedItem()->wallpaper.id, QStringLiteral("photo_2"));
    QCOMPARE(r.d.rig.context.sheets.size(), 1);

    page.previewSheet()->close();
    // Waits, because the sheet goes away after close() rather than at once. Once it has gone, the
    // selection is cleared too.
    QVERIFY(QTest::qWaitFor([&] { return !page.previewSheet(); }));
    QVERIFY(!page.selectedItem());
    clickCard(r.card(QStringLiteral("photo_1")));
    QCOMPARE(page.previewSheet()->item().wallpaper.id, QStringLiteral("photo_1"));
    // Closes the second sheet, so none is left open when the rig is torn down.
    page.previewSheet()->close();
}

void TestDownloadsView::deletesAfterConfirmation_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("cancelled") << false;
    QTest::newRow("confirmed") << true;
}

void TestDownloadsView::deletesAfterConfirmation()
{
    QFETCH(bool, confirm);
    PageRig r({QStringLiteral("photo_1"), QStringLiteral("video_2"), QStringLiteral("photo_3")});
    DownloadsView& page = r.show();
    const DownloadedItem target = *r.d.stored(QStringLiteral("video_2"));
    QTest::mouseClick(r.card(QStringLiteral("video_2"))->deleteButton(), Qt::LeftButton);
    // The delete button only raises the confirmation. It names the target record and is laid over
    // the page's whole rect.
    QVERIFY(page.showDeleteConfirmation());
    QCOMPARE(page.itemToDelete()->id, target.id);
    CustomDeleteConfirmationView* dialog = page.deleteConfirmation();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->geometry(), page.rect());
    QCOMPARE(dialog->item().id, target.id);

    QTest::mouseClick(confirm ? dialog->deleteButton() : dialog->cancelButton(), Qt::LeftButton);
    // Either button hides the dialog at once, but itemToDelete stays set until 100 ms of scheduler
    // time pass.
    QVERIFY(!page.showDeleteConfirmation());
    QVERIFY(page.itemToDelete());
    r.d.rig.scheduler.advance(100ms);
    QVERIFY(!page.itemToDelete());
    r.d.settle();
    QCOMPARE(r.shownIds(),
             confirm ? (QStringList{QStringLiteral("photo_1"), QStringLiteral("photo_3")})
                     : (QStringList{QStringLiteral("photo_1"), QStringLiteral("video_2"), QStringLiteral("photo_3")}));
    // Polls, because the file is removed after the grid changes. After a cancel, the loop waits
    // for the file to still exist.
    QVERIFY(r.d.rig.pumpUntil([&] { return QFile::exists(target.filePath) != confirm; }));
}

void TestDownloadsView::screenshots()
{
    const QString out = outputFolder();
    // Parks the real cursor off-screen, so only setHovered decides which card looks hovered.
    QCursor::setPos(QPoint(-100, -100));
    {
        PageRig r({QStringLiteral("photo_1"), QStringLiteral("video_2"), QStringLiteral("photo_3"),
                   QStringLiteral("photo_4"), QStringLiteral("video_5"), QStringLiteral("photo_6")});
        // Index 4 is video_5. Its probe reports no video, so the first capture shows a card in its
        // error state.
        r.d.rig.mediaProbe.setInfo(r.d.stocked.at(4).filePath, noVideoInside());
        DownloadsView& page = r.show();
        QVERIFY(r.picturesLoaded());
        QVERIFY(r.d.rig.host->grab().save(out + QStringLiteral("/downloads_page.png")));
        r.card(QStringLiteral("photo_3"))->setHovered(true);
        QVERIFY(r.d.rig.host->grab().save(out + QStringLiteral("/downloads_page_hovered.png")));
        r.card(QStringLiteral("photo_3"))->setHovered(false);
        // Leaves the delete confirmation for photo_4 open for the third capture.
        QTest::mouseClick(r.card(QStringLiteral("photo_4"))->deleteButton(), Qt::LeftButton);
        QVERIFY(r.d.rig.host->grab().save(out + QStringLiteral("/downloads_page_delete.png")));
        Q_UNUSED(page);
    }
    {
        // A rig with no records captures the page's "all" empty state.
        PageRig r;
        r.show();
        QVERIFY(r.d.rig.host->grab().save(out + QStringLiteral("/downloads_page_empty.png")));
    }
}

MURALIS_TEST_MAIN(TestDownloadsView)

} // namespace tst_downloadsview

#include "tst_downloadsview.moc"
