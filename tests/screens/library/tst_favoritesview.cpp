/*
 * Drives the favourites page against the application's real library and a local HTTP server. Each
 * test builds a FavoritesRig, adds favourites through the library's toggle, then builds the page
 * with showPage and checks its count text, cards, thumbnails, preview sheet and empty state. The
 * rig's scheduler is a clock the tests move by hand, so thumbnailsIn and settle step it in small
 * increments while pumping events until the cards have caught up. Favourites can be added before
 * or after showPage, since the page follows library changes at once, but card, thumbnailsIn and
 * settle read through page and need showPage first.
 */
#include "app/GradientAnimationBackground.h"
#include "app/MenuItem.h"
#include "app/PageRegistry.h"
#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"
#include "core/LocalizationManager.h"
#include "kit/Motion.h"
#include "screens/ScreenPages.h"
#include "screens/browse/PreviewRig.h"
#include "screens/library/FavoriteItemView.h"
#include "screens/library/FavoritesView.h"
#include "screens/library/LibraryGridView.h"
#include "support/TestMain.h"

#include <QBuffer>
#include <QLabel>
#include <QScrollArea>

namespace tst_favoritesview {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

namespace {

using Content = FavoritesView::Content;
// Every served thumbnail is filled with this colour, and the pixel checks compare a card's green
// channel against it within a tolerance of 12.
const QColor kThumbnailColour(0x2a, 0x9a, 0x4c);

// The favourites page over every real service: favourites are added through the
// library as the preview's heart does, their thumbnails served by the local server.
struct FavoritesRig : PreviewRig {
    // Stays null until showPage builds a page, and card, thumbnailsIn and settle all read through
    // it.
    FavoritesView* page = nullptr;

    FavoritesRig()
    {
        // Encodes a single 320 x 180 PNG of the thumbnail colour up front, so every /thumbs/
        // request gets the same bytes.
        QImage solid(320, 180, QImage::Format_RGB32);
        solid.fill(kThumbnailColour);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        solid.save(&buffer, "PNG");
        // Any path under /thumbs/ gets the picture, while /notapicture/ answers with text that can
        // be fetched but not decoded as an image.
        server.route("GET", QStringLiteral("/thumbs/*"), HttpResponse::bytes(png, "image/png"));
        server.route("GET", QStringLiteral("/notapicture/*"), HttpResponse::text("hello"));
    }

    // A photo (or video) whose thumbnail is the solid picture, unless `thumbnail` says otherwise.
    WallpaperItem item(qint64 id, bool isVideo = false, std::optional<QString> thumbnail = {})
    {
        // The catalogue id follows the kind, and the tests expect photo_11 for photo id 11 and
        // video_22 for video id 22.
        WallpaperItem made = isVideo ? video(id) : photo(id);
        // Any given thumbnail replaces the server address, even an empty string. Only an absent
        // optional keeps the route, so item(5) asks for /thumbs/5.png.
        made.thumbnailUrl = thumbnail ? *thumbnail : server.url(QStringLiteral("/thumbs/%1.png").arg(id)).toString();
        // The long description gives the card text that wraps and is then cut off, as the
        // screenshots show.
        made.alt = QStringLiteral("Favourite number %1 with a description long enough to wrap onto a second line "
                                  "and then be cut off")
                       .arg(id);
        return made;
    }
    // This is a toggle, so calling it with an item already favoured removes it, which
    // changesKeepTheOtherCards relies on.
    void favorite(const WallpaperItem& wallpaper) { app().library().toggleFavorite(wallpaper); }

    FavoritesView& showPage(QSize size = QSize(1100, 820))
    {
        // Each call builds a new page from the rig's context, the way choosing the sidebar entry
        // does. revisitTakesThumbnailsFromTheCache deletes the previous page itself before calling
        // again.
        page = new FavoritesView(context);
        show(page, size);
        return *page;
    }
    // Lets the thumbnails come in (fetched, decoded and scaled for the cards).
    bool thumbnailsIn()
    {
        // Each poll moves the test clock 10 ms before looking, so work timed on the scheduler can
        // run. It succeeds once every shown card holds a thumbnail, and at once when there are no
        // cards.
        return pumpUntil([&] {
            scheduler.advance(10ms);
            for (FavoriteItemView* card : page->shownCards())
                if (!card->hasThumbnail())
                    return false;
            return true;
        });
    }
    // Lets the clock move on, and every request under way end: a card that asks for
    // its thumbnail waits, loading, until the answer came.
    bool settle()
    {
        // Thirty steps of 20 ms (600 ms in all), each followed by event processing, let timers and
        // replies in flight run. Without them, a card that has not yet started loading would be
        // taken as finished.
        for (int i = 0; i < 30; ++i) {
            scheduler.advance(20ms);
            QCoreApplication::processEvents();
        }
        // It then keeps stepping until no shown card is still waiting. Success does not mean every
        // card has a thumbnail, only that none is still loading.
        return pumpUntil([&] {
            scheduler.advance(20ms);
            const QList<FavoriteItemView*> cards = page->shownCards();
            return std::none_of(cards.cbegin(), cards.cend(),
                                [](const FavoriteItemView* card) { return card->isThumbnailLoading(); });
        });
    }
    // QList::value returns null for an index past the end, so asking for a card that is not there
    // yields a null pointer rather than a crash.
    FavoriteItemView* card(int index) const { return page->shownCards().value(index); }
};

// Clicks the centre of the card's face rather than the widget's centre, so the tap lands where the
// card draws itself.
void clickCard(FavoriteItemView* card)
{
    QTest::mouseClick(card, Qt::LeftButton, {}, card->cardRect().center().toPoint());
}

QImage cardImage(FavoriteItemView* card)
{
    // The grab is converted to RGB32 so that pixelColor reads plain colours whatever format the
    // grab came back in.
    return card->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// The favourites page: its count, its cards and their thumbnails, the way into
// the preview sheet and the empty state.
class TestFavoritesView : public QObject {
    Q_OBJECT
private slots:
    // Motion is turned off once for every test in this class.
    void initTestCase() { Motion::setEnabled(false); }
    void isTheFavouritesPage();
    void countFillsTheNumberIntoTheTranslatedText_data();
    void countFillsTheNumberIntoTheTranslatedText();
    void withoutFavouritesShowsTheEmptyState();
    void clickOpensThePreviewOfTheCatalogueItem();
    void marksVideosAndFavourites_data();
    void marksVideosAndFavourites();
    void unusableThumbnailKeepsTheSpinner_data();
    void unusableThumbnailKeepsTheSpinner();
    void revisitTakesThumbnailsFromTheCache();
    void changesKeepTheOtherCards();
    void cardsStartAtTheRightInARightToLeftWindow();
    void everythingOverTheGradientLetsItThrough();
    void removingTheLastFavouriteInTheSheetShowsTheEmptyState();
    void screenshots();
};

void TestFavoritesView::isTheFavouritesPage()
{
    FavoritesRig r;
    PageRegistry registry;
    registerScreenPages(registry);
    // Builds the page through the same registry the sidebar uses, with no parent, so the test
    // deletes it itself.
    QWidget* made = registry.make(MenuItem::favorites, r.context, nullptr);
    QVERIFY(qobject_cast<FavoritesView*>(made));
    delete made;
}

void TestFavoritesView::countFillsTheNumberIntoTheTranslatedText_data()
{
    QTest::addColumn<SupportedLanguage>("language");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("withOneMore");
    // Each row gives the text before and after one more favourite, covering singular and plural
    // forms and languages that put the number first or last.
    QTest::newRow("none, then one") << SupportedLanguage::english << 0 << "Total 0 items"
                                    << "Total 1 item";
    QTest::newRow("one, then two") << SupportedLanguage::english << 1 << "Total 1 item"
                                   << "Total 2 items";
    QTest::newRow("three") << SupportedLanguage::english << 3 << "Total 3 items"
                           << "Total 4 items";
    QTest::newRow("German one") << SupportedLanguage::german << 1 << "Insgesamt 1 Element"
                                << "Insgesamt 2 Elemente";
    QTest::newRow("number last (Polish)") << SupportedLanguage::polish << 2 << QStringLiteral("Łącznie elementów: 2")
                                          << QStringLiteral("Łącznie elementów: 3");
    QTest::newRow("number first (French)") << SupportedLanguage::french << 12 << QStringLiteral("12 éléments au total")
                                           << QStringLiteral("13 éléments au total");
}

void TestFavoritesView::countFillsTheNumberIntoTheTranslatedText()
{
    QFETCH(SupportedLanguage, language);
    QFETCH(int, count);
    QFETCH(QString, expected);
    QFETCH(QString, withOneMore);
    FavoritesRig r;
    r.app().localization().setLanguage(language);
    // Adds favourites with ids 100 to 100 + count - 1, and none when count is 0.
    for (int i = 0; i < count; ++i)
        r.favorite(r.item(100 + i));
    FavoritesView& page = r.showPage();
    QCOMPARE(page.countLabel()->text(), expected);
    QVERIFY(page.countLabel()->isVisible());
    // It follows the library at once.
    r.favorite(r.item(999));
    // Id 999 is outside that range, so the toggle adds a favourite instead of removing one, and
    // the label changes without rebuilding the page.
    QCOMPARE(page.countLabel()->text(), withOneMore);
}

void TestFavoritesView::withoutFavouritesShowsTheEmptyState()
{
    FavoritesRig r;
    FavoritesView& page = r.showPage();
    // With no favourites, the page shows the empty state and hides the scroll area, while the
    // count label still reads zero.
    QCOMPARE(page.content(), Content::empty);
    QVERIFY(page.emptyState()->isVisible());
    QVERIFY(!page.scrollArea()->isVisible());
    QCOMPARE(page.countLabel()->text(), QStringLiteral("Total 0 items"));
    QStringList texts;
    for (QLabel* label : page.emptyState()->findChildren<QLabel*>())
        texts << label->text();
    // On failure, the message joins every label's text with | so the actual wording can be read.
    QVERIFY2(texts.contains(u"No Favorites Yet")
                 && texts.contains(u"Wallpapers you add to your favorites will show up here"),
             qPrintable(texts.join(u'|')));
    QVERIFY(page.shownCards().isEmpty());
}

void TestFavoritesView::clickOpensThePreviewOfTheCatalogueItem()
{
    FavoritesRig r;
    const WallpaperItem photo = r.item(11);
    const WallpaperItem video = r.item(22, true);
    r.favorite(photo);
    r.favorite(video);
    FavoritesView& page = r.showPage();
    // The card holds the favourite record, which has an id of its own, and the catalogue item sits
    // inside it as wallpaper.
    QCOMPARE(page.shownCards().size(), 2);
    QCOMPARE(r.card(0)->favoriteItem().wallpaper.id, photo.id);
    QVERIFY(r.card(0)->favoriteItem().id != photo.id); // the favourite has its own id

    clickCard(r.card(0));
    // sheets records each sheet opened through the context, so one click adds exactly one.
    QCOMPARE(r.context.sheets.size(), 1);
    QPointer<WallpaperPreviewView> first = page.previewSheet();
    QVERIFY(first);
    QCOMPARE(first->wallpaper(), photo); // the catalogue item again, under its catalogue id
    QCOMPARE(page.selectedWallpaper()->id, QStringLiteral("photo_11"));

    // While it is open, another card does not open a second sheet.
    clickCard(r.card(1));
    QCOMPARE(r.context.sheets.size(), 1);

    // Dismissing clears the selection at once, but the sheet object goes away later, hence
    // QTRY_VERIFY waits for the QPointer to clear.
    first->dismiss();
    QVERIFY(!page.selectedWallpaper());
    QTRY_VERIFY(!first);
    clickCard(r.card(1));
    // The count reaches 2 because the dismissed sheet is still in the list. A second sheet could
    // only open after the first was dismissed.
    QCOMPARE(r.context.sheets.size(), 2);
    QVERIFY(page.previewSheet());
    QCOMPARE(page.previewSheet()->wallpaper(), video);
    QCOMPARE(page.selectedWallpaper()->id, QStringLiteral("video_22"));
    r.sheet = page.previewSheet(); // the rig closes it
}

void TestFavoritesView::marksVideosAndFavourites_data()
{
    QTest::addColumn<bool>("isVideo");
    QTest::newRow("photo: heart only") << false;
    QTest::newRow("video: heart and play mark") << true;
}

void TestFavoritesView::marksVideosAndFavourites()
{
    QFETCH(bool, isVideo);
    FavoritesRig r;
    // The favourite is given id 7, and only its kind changes between rows.
    r.favorite(r.item(7, isVideo));
    r.showPage();
    // The test waits for the thumbnail before grabbing, because until then the card shows its
    // spinner and the pixel checks would read that instead.
    QVERIFY(r.thumbnailsIn());
    FavoriteItemView* card = r.card(0);
    QVERIFY(!card->isSpinnerShown());
    const QImage image = cardImage(card);
    const QRectF face = card->cardRect();

    // Away from the marks, the thumbnail itself.
    const QColor plain = image.pixelColor(face.center().toPoint());
    // Compares only the green channel, which must be within 12 of the thumbnail's 0x9a.
    QVERIFY2(std::abs(plain.green() - kThumbnailColour.green()) < 12, qPrintable(plain.name()));

    // The heart's white disc at the top leading corner, on every card.
    const QRectF heart = FavoriteItemView::favoriteMarkRect(face);
    // Eight pixels above the heart's centre lies its white disc, while the centre itself must be
    // the symbol: mostly red, with little green.
    const QColor disc = image.pixelColor((heart.center() + QPointF(0, -8)).toPoint());
    QVERIFY2(disc.red() > 200 && disc.green() > 200 && disc.blue() > 200, qPrintable(disc.name()));
    const QColor symbol = image.pixelColor(heart.center().toPoint());
    QVERIFY2(symbol.red() > 150 && symbol.green() < 120, qPrintable(symbol.name()));

    // The play mark's dark disc at the top trailing corner, only on a video.
    const QRectF play = FavoriteItemView::videoMarkRect(face);
    // Thirteen pixels below the play mark's centre lies its dark disc. On a video, green there
    // drops below 70% of the thumbnail's; on a photo, the thumbnail shows through unchanged.
    const QColor ring = image.pixelColor((play.center() + QPointF(0, 13)).toPoint());
    if (isVideo)
        QVERIFY2(ring.green() < kThumbnailColour.green() * 0.7, qPrintable(ring.name()));
    else
        QVERIFY2(std::abs(ring.green() - kThumbnailColour.green()) < 12, qPrintable(ring.name()));
}

void TestFavoritesView::unusableThumbnailKeepsTheSpinner_data()
{
    // asksServer says whether the address gets as far as a request to the local server. The first
    // four rows are turned away before any request is made.
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("asksServer");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("malformed") << QStringLiteral("http://[::1") << false;
    QTest::newRow("no scheme") << QStringLiteral("thumbs/5.png") << false;
    QTest::newRow("plain http off this machine") << QStringLiteral("http://example.com/5.png") << false;
    // Paths starting with / are made absolute against the local server. /missing/ has no route,
    // and /notapicture/ returns text.
    QTest::newRow("not found") << QStringLiteral("/missing/5.png") << true;
    QTest::newRow("not a picture") << QStringLiteral("/notapicture/5.png") << true;
}

void TestFavoritesView::unusableThumbnailKeepsTheSpinner()
{
    QFETCH(QString, address);
    QFETCH(bool, asksServer);
    FavoritesRig r;
    const QString thumbnail = address.startsWith(u'/') ? r.server.url(address).toString() : address;
    r.favorite(r.item(5, false, thumbnail));
    r.favorite(r.item(6)); // a good neighbour, to know the requests have run
    r.showPage();
    // Waiting for the good neighbour's thumbnail shows the fetches have run, so an empty first
    // card is not simply slow.
    QVERIFY(r.pumpUntil([&] {
        r.scheduler.advance(10ms);
        return r.card(1)->hasThumbnail();
    }));
    QVERIFY(r.settle());
    FavoriteItemView* card = r.card(0);
    QVERIFY(!card->hasThumbnail());
    QVERIFY(!card->isThumbnailLoading());
    QVERIFY(card->isSpinnerShown());
    // requestsFor matches the /5.png fragment, which only the first card's address can contain.
    QCOMPARE(r.requestsFor(QStringLiteral("/5.png")) > 0, asksServer);
    // Scrolling it into view again does not ask again.
    const int asked = r.requestsFor(QStringLiteral("/5.png"));
    // The grid calls appearOnScreen as a card scrolls into view. A card whose thumbnail failed
    // must not fetch again, so the request count stays where it was.
    card->appearOnScreen();
    QVERIFY(r.settle());
    QCOMPARE(r.requestsFor(QStringLiteral("/5.png")), asked);
}

void TestFavoritesView::revisitTakesThumbnailsFromTheCache()
{
    FavoritesRig r;
    r.favorite(r.item(31));
    r.favorite(r.item(32, true));
    r.showPage();
    QVERIFY(r.thumbnailsIn());
    // One request per favourite, including the video's.
    QCOMPARE(r.requestsFor(QStringLiteral("/thumbs/")), 2);

    // The page is built anew each time its sidebar entry is chosen.
    delete r.page;
    // The second page is a new widget with new cards.
    r.showPage();
    QVERIFY(r.thumbnailsIn());
    QVERIFY(r.settle());
    // Still two requests after the new page shows both thumbnails, because its cards took them
    // from the cache rather than the server.
    QCOMPARE(r.requestsFor(QStringLiteral("/thumbs/")), 2);
}

void TestFavoritesView::changesKeepTheOtherCards()
{
    FavoritesRig r;
    const WallpaperItem first = r.item(41);
    const WallpaperItem second = r.item(42);
    r.favorite(first);
    r.favorite(second);
    FavoritesView& page = r.showPage();
    QVERIFY(r.thumbnailsIn());
    // The QPointer would clear if the card for 42 were destroyed during the changes.
    QPointer<FavoriteItemView> kept = r.card(1);

    r.favorite(r.item(43, true)); // added at the end
    r.favorite(first);            // removed
    // Adding 43 and removing 41 leaves two cards. The card for 42 moves to the front as the same
    // widget and keeps its thumbnail.
    QCOMPARE(page.shownCards().size(), 2);
    QCOMPARE(r.card(0), kept.data());
    QVERIFY(kept->hasThumbnail());
    QCOMPARE(r.card(1)->favoriteItem().wallpaper.id, QStringLiteral("video_43"));
    QVERIFY(r.thumbnailsIn());
    // Three fetches in all, because only the new card asked and 42's thumbnail was not fetched
    // again.
    QCOMPARE(r.requestsFor(QStringLiteral("/thumbs/")), 3);
}

void TestFavoritesView::cardsStartAtTheRightInARightToLeftWindow()
{
    FavoritesRig r;
    for (qint64 id : {51, 52, 53, 54})
        r.favorite(r.item(id));
    FavoritesView& page = r.showPage();
    // Gives a card's left edge in page coordinates.
    const auto left = [&](int index) { return r.card(index)->mapTo(&page, QPoint(0, 0)).x(); };
    // At 1100 pixels wide, the first three cards share a row in left-to-right order.
    QVERIFY(left(0) < left(1) && left(1) < left(2));
    const int firstFromLeft = left(0);
    const int pageWidth = page.width();

    page.setLayoutDirection(Qt::RightToLeft);
    // After mirroring, the order runs right to left. The next check wants W - (x + w) of the first
    // card (page width W, earlier left edge x, width w) to equal x within a pixel.
    QVERIFY(left(0) > left(1) && left(1) > left(2));
    // A mirror of the left-to-right grid; the fourth card starts the next row at the right.
    QVERIFY(std::abs(pageWidth - (left(0) + r.card(0)->width()) - firstFromLeft) <= 1); // rounding
    // The fourth card lines up under the first, so each row holds three cards whichever way the
    // page runs.
    QCOMPARE(left(3), left(0));
}

void TestFavoritesView::everythingOverTheGradientLetsItThrough()
{
    // A widget over the gradient that counts as opaque keeps the gradient's frames
    // from reaching what lies under it: that part of the page would stop drifting.
    FavoritesRig r;
    r.favorite(r.item(71));
    FavoritesView& page = r.showPage();
    QVERIFY(page.scrollArea()->isVisible());
    // Walks every descendant of the background. Either autoFillBackground or WA_OpaquePaintEvent
    // counts as filling, and a failure names the widget's class and object name.
    for (QWidget* widget : page.background()->findChildren<QWidget*>()) {
        const bool fills = widget->autoFillBackground() || widget->testAttribute(Qt::WA_OpaquePaintEvent);
        QVERIFY2(
            !fills,
            qPrintable(QLatin1String(widget->metaObject()->className()) + QStringLiteral(" ") + widget->objectName()));
    }
}

void TestFavoritesView::removingTheLastFavouriteInTheSheetShowsTheEmptyState()
{
    FavoritesRig r;
    r.favorite(r.item(51));
    FavoritesView& page = r.showPage();
    QCOMPARE(page.content(), Content::grid);
    clickCard(r.card(0));
    QPointer<WallpaperPreviewView> sheet = page.previewSheet();
    QVERIFY(sheet);
    r.sheet = sheet;

    // Unfavouriting from the sheet empties the library and the page switches to its empty state at
    // once, while the sheet stays open and the selection is kept.
    sheet->toggleFavorite(); // the sheet's heart
    QVERIFY(r.app().library().favoriteItems().isEmpty());
    QCOMPARE(page.content(), Content::empty);
    QVERIFY(page.emptyState()->isVisible());
    QCOMPARE(page.countLabel()->text(), QStringLiteral("Total 0 items"));
    QVERIFY(sheet);
    QVERIFY(!sheet->isClosed());
    QVERIFY(sheet->isVisible());
    QVERIFY(page.selectedWallpaper());

    // Favoured again from the same sheet, it comes back behind it.
    sheet->toggleFavorite();
    // Favouring again from the same sheet brings back one card in the grid behind it.
    QCOMPARE(page.content(), Content::grid);
    QCOMPARE(page.shownCards().size(), 1);
    sheet->dismiss();
    // Dismissing the sheet is what clears the selection, not the empty state.
    QVERIFY(!page.selectedWallpaper());
}

void TestFavoritesView::screenshots()
{
    const QString folder = outputFolder();
    {
        FavoritesRig r;
        r.favorite(r.item(61));
        r.favorite(r.item(62, true));
        WallpaperItem plain = r.item(63);
        // Clearing the description shows a card with no text.
        plain.alt.clear();
        r.favorite(plain);
        r.favorite(r.item(64, false, QString())); // no thumbnail: spinner
        r.favorite(r.item(65, true));
        FavoritesView& page = r.showPage();
        // Waits only on the first and last cards, because card 3 has no thumbnail address and
        // never gets one.
        QVERIFY(r.pumpUntil([&] {
            r.scheduler.advance(10ms);
            return r.card(0)->hasThumbnail() && r.card(4)->hasThumbnail();
        }));
        QVERIFY(page.grab().save(folder + QStringLiteral("/favorites_items.png")));
        // The second card, a video, is shown hovered for the second shot.
        r.card(1)->setHovered(true);
        QVERIFY(page.grab().save(folder + QStringLiteral("/favorites_hovered.png")));
    }
    {
        // A separate rig with no favourites provides the empty-state shot.
        FavoritesRig r;
        FavoritesView& page = r.showPage();
        QVERIFY(page.grab().save(folder + QStringLiteral("/favorites_empty.png")));
    }
}

MURALIS_TEST_MAIN(TestFavoritesView)

} // namespace tst_favoritesview

#include "tst_favoritesview.moc"
