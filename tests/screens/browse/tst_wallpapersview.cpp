#include "app/ContentView.h"
#include "app/PageRegistry.h"
#include "app/display/WallpaperActionButton.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "kit/ActivitySpinner.h"
#include "kit/CircularProgressView.h"
#include "kit/GlobalFloatingNotification.h"
#include "kit/Motion.h"
#include "platform/fake/FakeDesktopBackground.h"
#include "screens/ScreenPages.h"
#include "screens/browse/BottomBarNoticeClearance.h"
#include "screens/browse/EmptyStateView.h"
#include "screens/browse/ErrorView.h"
#include "screens/browse/PageButton.h"
#include "screens/browse/PaginationView.h"
#include "screens/browse/WallpaperFilterChip.h"
#include "screens/browse/WallpaperFilterView.h"
#include "screens/browse/WallpapersLoadingOverlay.h"
#include "screens/browse/WallpapersPageRig.h"
#include "screens/browse/WallpapersView.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>

namespace tst_wallpapersview {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

class TestWallpapersView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::setEnabled(false); }
    void countsColumns_data();
    void countsColumns();
    void firstSearchOnAppearanceShowsThumbnails();
    void filterChangesSearch();
    void textChangesSearchHalfASecondLater();
    void fastTypingNeverLeavesOlderResults();
    void paginationMovesBetweenPages();
    void showsLoadingErrorAndEmptyStates();
    void emptyStateHoldsItsWholeText_data();
    void emptyStateHoldsItsWholeText();
    void errorWithoutAKeyLeadsToTheKeyRow_data();
    void errorWithoutAKeyLeadsToTheKeyRow();
    void errorCardOutlivesItsOwnRetryClick();
    void scrollRuleCollapsesTheFilter_data();
    void scrollRuleCollapsesTheFilter();
    void scrollingTheGridCollapsesTheFilter();
    void orientationChangesColumnsAtOnce();
    void cardsStartAtTheRightInARightToLeftWindow();
    void cardSetButtonSetsTheItem();
    void pageKeepsItsState_data();
    void pageKeepsItsState();
    void pagerStaysClearOfTheNotice_data();
    void pagerStaysClearOfTheNotice();
    void screenshots();
};

void TestWallpapersView::countsColumns_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("not measured") << false << 0.0 << 3;
    QTest::newRow("not measured, vertical") << true << 0.0 << 4;
    QTest::newRow("vertical 1000") << true << 1000.0 << 4;
    QTest::newRow("vertical 1177") << true << 1177.0 << 4;
    QTest::newRow("vertical 1178") << true << 1178.0 << 5;
    QTest::newRow("vertical 1200") << true << 1200.0 << 5;
    QTest::newRow("vertical 1404") << true << 1404.0 << 6;
    QTest::newRow("vertical 5000: at most 6") << true << 5000.0 << 6;
    QTest::newRow("horizontal 1200") << false << 1200.0 << 3;
    QTest::newRow("horizontal 1231") << false << 1231.0 << 3;
    QTest::newRow("horizontal 1232") << false << 1232.0 << 4;
    QTest::newRow("horizontal 1528") << false << 1528.0 << 5;
    QTest::newRow("horizontal 1824") << false << 1824.0 << 6;
    QTest::newRow("horizontal 3000") << false << 3000.0 << 6;
    // Narrower than three cards at their smallest (280, or 210 upright, with 16
    // between and 24 at each side), as on a small screen: as many as fit.
    QTest::newRow("horizontal 919: two") << false << 919.0 << 2;
    QTest::newRow("horizontal 920: three") << false << 920.0 << 3;
    QTest::newRow("horizontal 684, the smallest window: two") << false << 684.0 << 2;
    QTest::newRow("horizontal 300: one") << false << 300.0 << 1;
    QTest::newRow("vertical 935: three") << true << 935.0 << 3;
    QTest::newRow("vertical 936: four") << true << 936.0 << 4;
    QTest::newRow("vertical 684: two") << true << 684.0 << 2;
}

void TestWallpapersView::countsColumns()
{
    QFETCH(bool, vertical);
    QFETCH(qreal, width);
    QFETCH(int, columns);
    QCOMPARE(WallpapersView::columnCount(vertical ? WallpaperOrientation::vertical : WallpaperOrientation::horizontal,
                                         width),
             columns);
    if (!vertical)
        QCOMPARE(WallpapersView::columnCount(WallpaperOrientation::allOrientations, width), columns);
}

void TestWallpapersView::firstSearchOnAppearanceShowsThumbnails()
{
    PageRig rig;
    rig.servePhotos(15, 1, 200);
    WallpapersView& page = rig.show();
    QCOMPARE(rig.server.requestCount(), 0);
    rig.scheduler.advance(99ms);
    QCOMPARE(rig.server.requestCount(), 0);
    rig.scheduler.advance(1ms);
    QVERIFY(rig.server.waitForRequests(1));
    const HttpRequest request = rig.server.requests().first();
    QCOMPARE(request.path, QStringLiteral("/v1/search"));
    QCOMPARE(request.queryValue(QStringLiteral("query")), QStringLiteral("nature photography"));
    QCOMPARE(request.queryValue(QStringLiteral("page")), QStringLiteral("1"));
    QCOMPARE(request.queryValue(QStringLiteral("per_page")), QStringLiteral("15"));

    QVERIFY(rig.searchDone());
    QCOMPARE(rig.shownIds(), photoIds(1, 15));
    QVERIFY(rig.thumbnailsShown());
    QVERIFY(!page.errorView());
    QVERIFY(!page.emptyStateView());
    QVERIFY(!page.loadingOverlay()->isLoading());
    QVERIFY(page.isPaginationShown());
    QCOMPARE(page.paginationView()->totalResults(), 200);
    QCOMPARE(page.paginationView()->currentPage(), 1);
    // The grid fits its room: no card reaches past the scroll area's right edge.
    const int right = page.scrollArea()->viewport()->width();
    for (WallpaperGridItem* card : page.gridView()->cards())
        QVERIFY2(card->geometry().right() <= right, qPrintable(card->wallpaper().id));

    // Hiding and showing the page again searches again.
    page.hide();
    page.show();
    rig.scheduler.advance(100ms);
    QVERIFY(rig.server.waitForRequests(2));
}

void TestWallpapersView::filterChangesSearch()
{
    PageRig rig;
    rig.servePhotos(3);
    SearchLog log;
    WallpapersView& page = rig.show();
    QVERIFY(rig.firstSearchDone());
    log.queries.clear();

    // A new category: once from the change, once from the chip's own search.
    rig.page->filterView()->categoryChips().at(1)->click();
    QCOMPARE(page.selectedCategory(), WallpaperCategory::nature);
    QCOMPARE(log.queries.size(), 2);
    QVERIFY(rig.server.waitForRequests(2));
    QVERIFY(rig.searchDone());
    QVERIFY(rig.lastSearch().queryValue(QStringLiteral("query")).startsWith(QStringLiteral("nature photography ")));

    // The category already selected: only the chip's search.
    log.queries.clear();
    rig.page->filterView()->categoryChips().at(1)->click();
    QCOMPARE(log.queries.size(), 1);

    // A new type and a new orientation search too; videos go to the video search.
    rig.server.route(
        "GET", QStringLiteral("/videos/search"),
        HttpResponse::json(CatalogueFixtures::videosPage({CatalogueFixtures::video(9, rig.server.url())})));
    QVERIFY(rig.searchDone());
    log.queries.clear();
    const int before = rig.server.requestCount();
    page.filterView()->typeChips().at(2)->click();
    QCOMPARE(page.selectedType(), WallpaperType::video);
    QCOMPARE(log.queries.size(), 2);
    QVERIFY(rig.searchDone());
    QVERIFY(rig.pumpUntil([&] { return rig.shownIds() == QStringList{QStringLiteral("video_9")}; }));
    QVERIFY(rig.server.requestCount() > before);
    QCOMPARE(rig.lastSearch().path, QStringLiteral("/videos/search"));

    log.queries.clear();
    page.filterView()->orientationChips().at(2)->click();
    QCOMPARE(page.selectedOrientation(), WallpaperOrientation::vertical);
    QCOMPARE(log.queries.size(), 2);
    QVERIFY(rig.searchDone());
    QCOMPARE(rig.lastSearch().queryValue(QStringLiteral("orientation")), QStringLiteral("portrait"));
}

void TestWallpapersView::textChangesSearchHalfASecondLater()
{
    PageRig rig;
    rig.servePhotos(3);
    SearchLog log;
    WallpapersView& page = rig.show();
    QVERIFY(rig.firstSearchDone());
    log.queries.clear();

    // Three keystrokes 200 ms apart: one search, 500 ms after the last keystroke,
    // with the whole word.
    QLineEdit* field = page.filterView()->searchField();
    QTest::keyClicks(field, QStringLiteral("s"));
    rig.scheduler.advance(200ms);
    QTest::keyClicks(field, QStringLiteral("e"));
    rig.scheduler.advance(200ms);
    QTest::keyClicks(field, QStringLiteral("a"));
    QCOMPARE(page.searchText(), QStringLiteral("sea"));
    rig.scheduler.advance(499ms);
    QVERIFY(log.queries.isEmpty());
    rig.scheduler.advance(1ms);
    QCOMPARE(log.queries, QStringList{QStringLiteral("sea")});
    rig.scheduler.advance(2s);
    QCOMPARE(log.queries, QStringList{QStringLiteral("sea")});

    // A word typed quickly, then Return: one search, at once.
    log.queries.clear();
    QTest::keyClicks(field, QStringLiteral(" montagne"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(log.queries, QStringList{QStringLiteral("sea montagne")});
    rig.scheduler.advance(2s);
    QCOMPARE(log.queries, QStringList{QStringLiteral("sea montagne")});

    // Erasing the text searches the default; blanks are sent as they are.
    log.queries.clear();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    rig.scheduler.advance(500ms);
    QCOMPARE(log.queries, QStringList{QStringLiteral("nature photography")});
    QTest::keyClicks(field, QStringLiteral("  "));
    rig.scheduler.advance(500ms);
    QCOMPARE(log.queries.last(), QStringLiteral("  "));
    QVERIFY(rig.searchDone());
    QCOMPARE(rig.lastSearch().queryValue(QStringLiteral("query")), QStringLiteral("  "));
}

void TestWallpapersView::fastTypingNeverLeavesOlderResults()
{
    PageRig rig;
    rig.servePhotos(3, 1);
    WallpapersView& page = rig.show();
    QVERIFY(rig.firstSearchDone());
    QCOMPARE(rig.shownIds(), photoIds(1, 3));

    // The search for "c" answers late, the one for "ca" at once.
    rig.server.route("GET", QStringLiteral("/v1/search"), [&rig](const HttpRequest& request) {
        const bool older = request.queryValue(QStringLiteral("query")) == QLatin1String("c");
        HttpResponse answer
            = HttpResponse::json(CatalogueFixtures::photosPage(rig.photos(3, older ? 100 : 200), 1, 15, 90));
        answer.delayMs = older ? 800 : 0;
        return answer;
    });
    QLineEdit* field = page.filterView()->searchField();
    QTest::keyClicks(field, QStringLiteral("c"));
    rig.scheduler.advance(500ms);
    QVERIFY(rig.server.waitForRequests(2)); // "c" is on its way
    QTest::keyClicks(field, QStringLiteral("a"));
    rig.scheduler.advance(500ms);
    QVERIFY(rig.pumpUntil([&] { return rig.shownIds() == photoIds(200, 3); }));
    // The older search's transfer ended when the newer one began: with no transfer of
    // the catalogue left, its late answer has nowhere to come.
    QVERIFY(rig.pumpUntil([&] { return rig.catalogue.findChildren<QNetworkReply*>().isEmpty(); }));
    rig.scheduler.runPending();
    QCOMPARE(rig.shownIds(), photoIds(200, 3));
    QVERIFY(!page.loadingOverlay()->isLoading());
}

void TestWallpapersView::paginationMovesBetweenPages()
{
    PageRig rig;
    rig.server.route("GET", QStringLiteral("/v1/search"), [&rig](const HttpRequest& request) {
        const qint64 page = request.queryValue(QStringLiteral("page")).toLongLong();
        return HttpResponse::json(CatalogueFixtures::photosPage(rig.photos(15, page * 100), page, 15, 100));
    });
    WallpapersView& page = rig.show();
    QVERIFY(rig.firstSearchDone());
    QCOMPARE(page.paginationView()->lastPage(), 7);

    // The bar spans the page between its margins, the page information at its trailing end.
    QVERIFY(rig.pumpUntil([&] { return page.isPaginationShown() && page.paginationView()->isVisible(); }));
    const QWidget* bar = page.findChild<QWidget*>(QStringLiteral("wallpapersPagination"));
    QVERIFY(bar);
    const QRect pagination = page.paginationView()->geometry();
    QCOMPARE(pagination.left(), WallpapersView::PaginationPaddingX);
    QCOMPARE(pagination.width(), bar->width() - 2 * WallpapersView::PaginationPaddingX);
    const auto* info = page.paginationView()->findChild<QLabel*>(QStringLiteral("pageInfo"));
    QVERIFY(info);
    QVERIFY2(page.paginationView()->width() - info->geometry().right() < 60,
             qPrintable(QString::number(info->geometry().right())));

    PageButton* second = nullptr;
    for (PageButton* button : page.paginationView()->pageButtons())
        if (button->text() == QLatin1String("2"))
            second = button;
    QVERIFY(second);
    second->click();
    QVERIFY(rig.searchDone());
    QVERIFY(rig.pumpUntil([&] { return rig.shownIds() == photoIds(200, 15); }));
    QCOMPARE(rig.lastSearch().queryValue(QStringLiteral("page")), QStringLiteral("2"));
    QCOMPARE(page.paginationView()->currentPage(), 2);

    page.paginationView()->navigationButton(QStringLiteral("lastPage"))->click();
    QVERIFY(rig.pumpUntil([&] { return rig.shownIds() == photoIds(700, 15); }));
    QCOMPARE(page.paginationView()->currentPage(), 7);
    // A new page starts at the top of the grid.
    QCOMPARE(page.scrollArea()->verticalScrollBar()->value(), 0);
}

void TestWallpapersView::showsLoadingErrorAndEmptyStates()
{
    PageRig rig;
    rig.servePhotos(3, 1, 3);
    rig.server.setHolding(true);
    WallpapersView& page = rig.show();
    // Nothing searched yet: the empty state waits for the first answer.
    QVERIFY(page.emptyStateView());
    QCOMPARE(page.emptyStateView()->title(), L(QStringLiteral("loading_wallpapers")));
    QCOMPARE(page.emptyStateView()->message(), L(QStringLiteral("loading_please_wait")));
    rig.scheduler.advance(100ms);
    QVERIFY(rig.server.waitForRequests(1));
    // While the search runs: the loading card, no empty state, no pagination.
    QVERIFY(page.loadingOverlay()->isLoading());
    QVERIFY(page.loadingOverlay()->isVisible());
    QVERIFY(!page.emptyStateView());
    QVERIFY(!page.isPaginationShown());
    rig.server.releaseAll();
    rig.server.setHolding(false);
    QVERIFY(rig.searchDone());
    QVERIFY(!page.loadingOverlay()->isVisible());
    QVERIFY(page.isPaginationShown());

    // A failure over shown results: the error card over them, results and pagination stay.
    rig.server.route("GET", QStringLiteral("/v1/search"), HttpResponse::json("{}", 500));
    page.performSearch();
    QVERIFY(rig.searchDone());
    QVERIFY(page.errorView());
    QVERIFY(page.errorView()->isVisible());
    QCOMPARE(rig.shownIds(), photoIds(1, 3));
    QVERIFY(page.isPaginationShown());
    // The card is centred over the results and does not cover them all.
    const QRect card = page.errorView()->geometry();
    QVERIFY(card.width() < page.width());
    QVERIFY(qAbs(card.center().x() - page.width() / 2) <= 2);

    // Retry searches page 1 again and clears the error.
    rig.servePhotos(0, 1, 0);
    const int before = rig.server.requestCount();
    page.errorView()->retryButton()->click();
    QVERIFY(rig.server.waitForRequests(before + 1));
    QCOMPARE(rig.lastSearch().queryValue(QStringLiteral("page")), QStringLiteral("1"));
    QVERIFY(rig.searchDone());
    QVERIFY(!page.errorView());
    // Nothing found: the empty state says so, and no pagination. The page's own
    // default search is no words of the person's: none are quoted.
    QVERIFY(page.emptyStateView());
    QCOMPARE(page.emptyStateView()->title(), QStringLiteral("No wallpapers found"));
    QCOMPARE(page.emptyStateView()->message(), QStringLiteral("Try other words, or another category or type."));
    // The card grew with its longer text: all of it is inside.
    const QLabel* title = page.emptyStateView()->findChild<QLabel*>();
    QVERIFY(title);
    QVERIFY2(page.emptyStateView()->width()
                 >= title->fontMetrics().horizontalAdvance(page.emptyStateView()->title()) + 2 * StatusCard::Padding,
             qPrintable(QString::number(page.emptyStateView()->width())));
    QVERIFY(!page.isPaginationShown());
    // Another word that finds nothing: the card names it.
    QTest::keyClicks(page.filterView()->searchField(), QStringLiteral("zzqx"));
    QTest::keyClick(page.filterView()->searchField(), Qt::Key_Return);
    QVERIFY(rig.searchDone());
    QVERIFY(page.emptyStateView());
    QCOMPARE(page.emptyStateView()->title(), QStringLiteral("No results for “zzqx”"));
    QVERIFY(!page.loadingOverlay()->isLoading());

    // Results with a total of 0 show no pagination either.
    rig.servePhotos(2, 1, 0);
    page.performSearch();
    QVERIFY(rig.searchDone());
    QVERIFY(rig.pumpUntil([&] { return rig.shownIds().size() == 2; }));
    QVERIFY(!page.emptyStateView());
    QVERIFY(!page.isPaginationShown());
}

void TestWallpapersView::emptyStateHoldsItsWholeText_data()
{
    QTest::addColumn<LocalizationManager::SupportedLanguage>("language");
    QTest::newRow("English") << LocalizationManager::SupportedLanguage::english;
    QTest::newRow("French") << LocalizationManager::SupportedLanguage::french;
    QTest::newRow("Arabic, right to left") << LocalizationManager::SupportedLanguage::arabic;
}

void TestWallpapersView::emptyStateHoldsItsWholeText()
{
    QFETCH(LocalizationManager::SupportedLanguage, language);
    PageRig rig;
    LocalizationManager& localization = LocalizationManager::shared();
    localization.setLanguage(language);
    qApp->setLayoutDirection(LocalizationManager::layoutDirection(language));
    const auto restore = qScopeGuard([&] {
        localization.setLanguage(LocalizationManager::SupportedLanguage::english);
        qApp->setLayoutDirection(Qt::LeftToRight);
    });
    rig.servePhotos(0, 1, 0);
    WallpapersView& page = rig.show();
    QVERIFY(rig.firstSearchDone());
    EmptyStateView* empty = page.emptyStateView();
    QVERIFY(empty);
    // Not the words the page sends when nothing is typed, in English in every language.
    QVERIFY(!empty->title().contains(QStringLiteral("nature photography")));
    QCOMPARE(empty->title(), L(QStringLiteral("no_results")));
    QCoreApplication::processEvents(); // the layouts settle
    // Each text lies whole inside the card, and the card inside the page's room.
    for (const QLabel* label : empty->findChildren<QLabel*>()) {
        const QRect inCard(label->mapTo(empty, QPoint(0, 0)), label->size());
        QVERIFY2(empty->rect().contains(inCard), qPrintable(label->text()));
        QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()) || label->wordWrap(),
                 qPrintable(label->text()));
    }
    QVERIFY(rig.host->grab().save(
        outputFolder() + QStringLiteral("/wallpapers_empty_%1.png").arg(LocalizationManager::rawValue(language))));
}

// Without a catalogue key a retry cannot help: the card also leads to the settings
// row where the key is entered. A failure with a key offers the retry alone.
void TestWallpapersView::errorWithoutAKeyLeadsToTheKeyRow_data()
{
    QTest::addColumn<bool>("withKey");
    QTest::newRow("no key") << false;
    QTest::newRow("a key, the catalogue failed") << true;
}

void TestWallpapersView::errorWithoutAKeyLeadsToTheKeyRow()
{
    QFETCH(bool, withKey);
    ServicesRig::Options options;
    if (!withKey)
        options.configure = [](AppConfig& config) { config.defaultApiKey.clear(); };
    PageRig rig(options);
    rig.server.route("GET", QStringLiteral("/v1/search"), HttpResponse::json("{}", 500));
    QStringList revealed;
    QObject::connect(&rig.context.routes(), &PageRoutes::revealSettingsRow,
                     [&](const QString& row) { revealed << row; });
    WallpapersView& page = rig.show();
    QVERIFY(rig.firstSearchDone());
    QVERIFY(rig.pumpUntil([&] { return page.errorView() != nullptr; }));
    ErrorView* card = page.errorView();
    QVERIFY(card->retryButton()->isVisible());
    if (withKey) {
        QVERIFY(!card->keySettingsButton());
        return;
    }
    QAbstractButton* toKey = card->keySettingsButton();
    QVERIFY(toKey && toKey->isVisible());
    QCOMPARE(toKey->text(), L(QStringLiteral("open_api_key_settings")));
    QTest::mouseClick(toKey, Qt::LeftButton);
    QCOMPARE(rig.context.shownPages, QList<MenuItem>{MenuItem::settings});
    QCOMPARE(revealed, QStringList{QStringLiteral("PexelsApiKeySetting")});
    QCOMPARE(rig.server.requestCount(), 0); // nothing was sent without a key
}

// The retry click starts a search, which clears the error and so ends the card:
// the card goes only after its own click has been delivered.
void TestWallpapersView::errorCardOutlivesItsOwnRetryClick()
{
    PageRig rig;
    rig.server.route("GET", QStringLiteral("/v1/search"), HttpResponse::json("{}", 500));
    WallpapersView& page = rig.show();
    QVERIFY(rig.firstSearchDone());
    QPointer<ErrorView> card = page.errorView();
    QVERIFY(card);

    rig.servePhotos(3, 1, 3);
    bool clicking = false;
    bool goneDuringClick = false;
    connect(card, &QObject::destroyed, this, [&] { goneDuringClick = clicking; });
    QAbstractButton* retry = card->retryButton();
    clicking = true;
    QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
    clicking = false;
    QVERIFY(!goneDuringClick);
    QVERIFY(!page.errorView()); // no longer the page's card
    QVERIFY(rig.pumpUntil([&] { return !card; }));
    QVERIFY(rig.searchDone());
    QVERIFY(rig.pumpUntil([&] { return rig.shownIds() == photoIds(1, 3); }));
}

void TestWallpapersView::scrollRuleCollapsesTheFilter_data()
{
    QTest::addColumn<QList<qreal>>("offsets");
    QTest::addColumn<QList<bool>>("collapsed");
    QTest::newRow("first report: recorded, stays open") << QList<qreal>{200} << QList<bool>{false};
    QTest::newRow("down by 31 collapses") << QList<qreal>{200, 169} << QList<bool>{false, true};
    QTest::newRow("down by 30 does not") << QList<qreal>{200, 170} << QList<bool>{false, false};
    QTest::newRow("two moves of 20 add up") << QList<qreal>{200, 180, 160} << QList<bool>{false, false, true};
    QTest::newRow("back up by 30 stays collapsed") << QList<qreal>{200, 100, 130} << QList<bool>{false, true, true};
    QTest::newRow("back up by 31 expands") << QList<qreal>{200, 100, 131} << QList<bool>{false, true, false};
}

void TestWallpapersView::scrollRuleCollapsesTheFilter()
{
    QFETCH(QList<qreal>, offsets);
    QFETCH(QList<bool>, collapsed);
    PageRig rig;
    WallpapersView page(rig.context);
    for (int i = 0; i < offsets.size(); ++i) {
        page.handleScrollOffset(offsets.at(i));
        QCOMPARE(page.shouldCollapseFilter(), collapsed.at(i));
        QCOMPARE(page.filterView()->shouldCollapse(), collapsed.at(i));
    }
}

void TestWallpapersView::scrollingTheGridCollapsesTheFilter()
{
    PageRig rig;
    rig.servePhotos(15);
    WallpapersView& page = rig.show(QSize(1000, 700));
    QVERIFY(rig.firstSearchDone());
    QVERIFY(!page.shouldCollapseFilter());
    QVERIFY(page.lastScrollOffset() > 30); // the grid sits below the filter panel
    QScrollBar* bar = page.scrollArea()->verticalScrollBar();
    QVERIFY(bar->maximum() > 200);
    QCoreApplication::processEvents(); // the grid has settled
    // The panel never folds away under the focus; here the person is in the grid.
    page.gridView()->setFocus(Qt::OtherFocusReason);
    bar->setValue(20);
    QVERIFY(!page.shouldCollapseFilter());
    bar->setValue(60);
    QVERIFY(page.shouldCollapseFilter());
    QVERIFY(page.filterView()->isCollapsed());
    // The panel's own change of height moves the grid; that is not scrolling.
    const int expandedHeight = page.filterView()->height();
    QTRY_VERIFY(page.filterView()->height() < expandedHeight - 30);
    QVERIFY(page.shouldCollapseFilter());
    QCoreApplication::processEvents();
    bar->setValue(0);
    QVERIFY(!page.shouldCollapseFilter());
    QVERIFY(!page.filterView()->isCollapsed());
    QTRY_COMPARE(page.filterView()->height(), expandedHeight);
    QVERIFY(!page.shouldCollapseFilter());

    // At the very end of the list the panel stays closed, though closing it shortens the range.
    QCoreApplication::processEvents();
    bar->setValue(bar->maximum());
    QVERIFY(page.shouldCollapseFilter());
    QTRY_VERIFY(page.filterView()->height() < expandedHeight - 30);
    QCoreApplication::processEvents(); // the shorter range moves the value back, which is not scrolling
    QVERIFY(page.shouldCollapseFilter());
    QVERIFY(bar->value() == bar->maximum());
}

void TestWallpapersView::orientationChangesColumnsAtOnce()
{
    PageRig rig;
    rig.servePhotos(6);
    rig.server.setHolding(true);
    WallpapersView& page = rig.show(QSize(1300, 800));
    const qreal width = page.availableWidth();
    QCOMPARE(width, qreal(page.scrollArea()->viewport()->width()));
    QCOMPARE(page.gridView()->columnCount(), WallpapersView::columnCount(WallpaperOrientation::allOrientations, width));
    page.filterView()->orientationChips().at(2)->click();
    // The column rule changes before the new search ends.
    QVERIFY(rig.catalogue.isLoading());
    QCOMPARE(page.gridView()->columnCount(), WallpapersView::columnCount(WallpaperOrientation::vertical, width));
    QCOMPARE(page.gridView()->columnCount(), 5);
    rig.server.releaseAll();
    rig.server.setHolding(false);

    // The column count follows the width.
    rig.host->resize(1000, 800);
    QTRY_COMPARE(page.gridView()->columnCount(), 4);
}

void TestWallpapersView::cardsStartAtTheRightInARightToLeftWindow()
{
    PageRig rig;
    rig.servePhotos(7); // two rows
    WallpapersView& page = rig.show(QSize(1300, 800));
    rig.scheduler.advance(100ms);
    QVERIFY(rig.searchDone());
    const QList<WallpaperGridItem*> cards = page.gridView()->cards();
    QCOMPARE(cards.size(), 7);
    QVERIFY(page.gridView()->columnCount() < 7);
    const int gridWidth = page.gridView()->width();
    QList<QRect> before;
    for (WallpaperGridItem* card : cards)
        before << card->geometry();
    QVERIFY(before.at(0).left() < before.at(1).left());

    page.setLayoutDirection(Qt::RightToLeft);
    // The mirror of the left-to-right grid: the first card of each row at the right.
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const QRect mirrored(gridWidth - before.at(i).right() - 1, before.at(i).top(), before.at(i).width(),
                             before.at(i).height());
        QVERIFY(std::abs(cards.at(i)->geometry().left() - mirrored.left()) <= 1); // rounding
        QCOMPARE(cards.at(i)->geometry().top(), mirrored.top());
    }
    QVERIFY(cards.at(0)->geometry().left() > cards.at(1)->geometry().left());
}

void TestWallpapersView::cardSetButtonSetsTheItem()
{
    // The real engine and download store behind the page, with a fake desktop.
    PageRig rig;
    rig.displays.setScreens({FakeDisplays::screen(1, QStringLiteral("Left"), {0, 0, 1920, 1080}),
                             FakeDisplays::screen(2, QStringLiteral("Right"), {1920, 0, 1280, 1024})});
    rig.scheduler.runPending();
    FakeDesktopBackground& desktop = rig.desktop;
    QVERIFY(rig.pumpUntil([&] { return rig.app().library().isLoaded(); }));
    rig.servePhotos(2);
    rig.show();
    QVERIFY(rig.firstSearchDone());
    QVERIFY(rig.pumpUntil([&] { return rig.page->gridView()->cards().size() == 2; }));

    // Two displays: the pill's menu offers each; choosing one sets only that one.
    WallpaperGridItem* card = rig.page->gridView()->card(QStringLiteral("photo_2"));
    QVERIFY(card);
    QVERIFY(card->setWallpaperButton()->hasMultipleDisplays());
    DisplayTarget right = DisplayTarget::all();
    for (const DisplayTarget& target : rig.displayManager.allTargets())
        if (target.kind() == DisplayTarget::Kind::specific && target.display().name == QLatin1String("Right"))
            right = target;
    card->setWallpaperButton()->setWallpaper(right);
    QVERIFY(rig.waitForSuccessNotice());
    const QString file = desktop.image(2);
    QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
    QVERIFY(file.startsWith(rig.dir.filePath(QStringLiteral("data"))));
    QVERIFY(desktop.image(1).isEmpty());
    QVERIFY(rig.app().library().isDownloaded(card->wallpaper(),
                                             rig.app().wallpapers().preferredResolution(card->wallpaper(), right)));

    // A click on the pill sets every display.
    card->setWallpaperButton()->click();
    QVERIFY(rig.pumpUntil([&] {
        rig.scheduler.advance(100ms);
        return !desktop.image(1).isEmpty();
    }));
}

void TestWallpapersView::pageKeepsItsState_data()
{
    QTest::addColumn<bool>("languageSwitch");
    QTest::newRow("Downloads and back") << false;
    QTest::newRow("language switch") << true;
}

// A search, two chips, a page and a place in the grid: the page built anew, after a
// visit to another page or in a new language, shows them again, searches the same
// page again and keeps its cards where they were.
void TestWallpapersView::pageKeepsItsState()
{
    QFETCH(bool, languageSwitch);
    PageRegistry pages; // outlives the window that builds its pages
    registerScreenPages(pages);
    PageRig rig;
    rig.server.route("GET", QStringLiteral("/v1/search"), [&rig](const HttpRequest& request) {
        const qint64 page = request.queryValue(QStringLiteral("page")).toLongLong();
        return HttpResponse::json(CatalogueFixtures::photosPage(rig.photos(15, page * 100), page, 15, 500));
    });
    const auto restore = qScopeGuard([&rig] { rig.app().localization().setLanguage(SupportedLanguage::english); });
    auto* content = new ContentView(MenuItem::wallpapers, pages, rig.context, rig.scheduler);
    rig.ServicesRig::show(content, QSize(1280, 720));
    const auto shownPage = [&] { return content->findChild<WallpapersView*>(); };
    QVERIFY(rig.firstSearchDone());
    WallpapersView* page = shownPage();
    QVERIFY(page);
    rig.page = page;

    QTest::keyClicks(page->filterView()->searchField(), QStringLiteral("forest"));
    rig.scheduler.advance(500ms);
    QVERIFY(rig.searchDone());
    page->filterView()->categoryChips().at(3)->click();
    page->filterView()->orientationChips().at(2)->click();
    QVERIFY(rig.searchDone());
    page->loadPage(3);
    QVERIFY(rig.searchDone());
    QVERIFY(rig.pumpUntil([&] { return rig.shownIds() == photoIds(300, 15); }));
    const WallpaperCategory category = page->selectedCategory();
    QVERIFY(category != WallpaperCategory::all);
    QScrollBar* scroll = page->scrollArea()->verticalScrollBar();
    QVERIFY(rig.pumpUntil([&] { return scroll->maximum() > 200; }));
    scroll->setValue(200);
    QList<WallpaperItem> shown = page->gridView()->wallpapers();
    const int searches = rig.server.requestCount();

    const QPointer<WallpapersView> before = page;
    rig.page = nullptr;
    if (languageSwitch) {
        rig.app().localization().setLanguage(SupportedLanguage::french);
    } else {
        content->setSelectedMenuItem(MenuItem::downloads);
        QVERIFY(rig.pumpUntil([&] { return !before; }));
        content->setSelectedMenuItem(MenuItem::wallpapers);
    }
    QVERIFY(rig.pumpUntil([&] { return !before && shownPage(); }));
    page = shownPage();
    rig.page = page;
    // As it was, at once: the text, the chips, the cards of page 3 in their order, the place.
    QCOMPARE(page->filterView()->searchField()->text(), QStringLiteral("forest"));
    QCOMPARE(page->filterView()->selectedCategory(), category);
    QCOMPARE(page->filterView()->selectedOrientation(), WallpaperOrientation::vertical);
    QCOMPARE(page->gridView()->wallpapers(), shown);
    QCOMPARE(page->paginationView()->currentPage(), 3);
    scroll = page->scrollArea()->verticalScrollBar();
    QVERIFY(rig.pumpUntil([&] { return scroll->value() == 200; }));

    // Its search again asks for the same page, and the same cards stay where they were.
    rig.scheduler.advance(100ms);
    QVERIFY(rig.server.waitForRequests(searches + 1));
    QVERIFY(rig.searchDone());
    const HttpRequest again = rig.lastSearch();
    QVERIFY2(again.queryValue(QStringLiteral("query")).startsWith(QStringLiteral("forest")),
             qPrintable(again.queryValue(QStringLiteral("query"))));
    QCOMPARE(again.queryValue(QStringLiteral("page")), QStringLiteral("3"));
    QCOMPARE(again.queryValue(QStringLiteral("orientation")), QStringLiteral("portrait"));
    QCOMPARE(page->gridView()->wallpapers(), shown);
    QCOMPARE(scroll->value(), 200);

    // A new search starts from page 1 again, at the top.
    page->filterView()->categoryChips().at(0)->click();
    QVERIFY(rig.searchDone());
    QCOMPARE(rig.lastSearch().queryValue(QStringLiteral("page")), QStringLiteral("1"));
    QVERIFY(rig.pumpUntil([&] { return rig.shownIds() == photoIds(100, 15); }));
    QCOMPARE(scroll->value(), 0);
}

void TestWallpapersView::pagerStaysClearOfTheNotice_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("results");
    QTest::addColumn<bool>("download");
    // Few pages: the navigator on one row, its Go button at the trailing end.
    QTest::newRow("1024x768, 3 pages, a success") << QSize(1024, 768) << 45 << false;
    QTest::newRow("1024x768, 3 pages, a download running") << QSize(1024, 768) << 45 << true;
    QTest::newRow("1024x640, 534 pages, a download running") << QSize(1024, 640) << 8000 << true;
    QTest::newRow("1024x768, 534 pages, a success") << QSize(1024, 768) << 8000 << false;
    QTest::newRow("1280x720, 534 pages, a success") << QSize(1280, 720) << 8000 << false;
    QTest::newRow("1280x720, 3 pages, a download running") << QSize(1280, 720) << 45 << true;
}

// The window's notice card sits in its bottom corner, where the navigator's Go
// button is at a 1024-wide window: the navigator rises above the card while it
// shows, and goes back down once it has gone.
void TestWallpapersView::pagerStaysClearOfTheNotice()
{
    QFETCH(QSize, window);
    QFETCH(int, results);
    QFETCH(bool, download);
    PageRegistry pages;
    registerScreenPages(pages);
    PageRig rig;
    rig.servePhotos(15, 1, results);
    auto* content = new ContentView(MenuItem::wallpapers, pages, rig.context, rig.scheduler);
    auto* notice = new GlobalFloatingNotification(rig.app().notices(), nullptr);
    content->setNoticeLayers(notice, nullptr);
    rig.ServicesRig::show(content, window);
    QVERIFY(rig.firstSearchDone());
    auto* page = content->findChild<WallpapersView*>();
    QVERIFY(page);
    QVERIFY(rig.pumpUntil([&] { return page->isPaginationShown(); }));
    QPushButton* go = page->paginationView()->jumpButton();
    QVERIFY(go->isVisible());
    const auto goRect = [&] { return QRect(go->mapTo(content, QPoint(0, 0)), go->size()); };
    // Where it rests once the page has its results and the navigator its layout.
    for (int i = 0; i < 5; ++i) {
        rig.scheduler.advance(100ms);
        QCoreApplication::processEvents();
    }
    const QRect resting = goRect();

    if (download) {
        DownloadStats stats{40'000, 100'000, 99.3 * 1024, rig.scheduler.now()};
        rig.app().notices().showDownloading(QStringLiteral("download_photo_1_large2x"),
                                            L(QStringLiteral("downloading_photo")), 0.4, stats);
    } else {
        rig.app().notices().showSuccess(L(QStringLiteral("wallpaper_set_success")));
    }
    rig.scheduler.runPending();
    QVERIFY(notice->isCardShown());
    notice->finishTransition();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(); // the page laid out again
    const QRect card(notice->mapTo(content, notice->coveredArea().topLeft()), notice->coveredArea().size());
    QVERIFY(!card.isEmpty());
    QVERIFY2(!goRect().intersects(card),
             qPrintable(QStringLiteral("Go at (%1, %2) %3x%4, the card at (%5, %6) %7x%8")
                            .arg(goRect().x())
                            .arg(goRect().y())
                            .arg(goRect().width())
                            .arg(goRect().height())
                            .arg(card.x())
                            .arg(card.y())
                            .arg(card.width())
                            .arg(card.height())));
    // Still within the page, above the card, and clickable.
    QVERIFY(go->isVisible());
    QVERIFY(content->rect().contains(goRect()));
    const QString name = QStringLiteral("/wallpapers_pager_notice_%1x%2_%3_%4.png")
                             .arg(window.width())
                             .arg(window.height())
                             .arg(results)
                             .arg(download ? QStringLiteral("download") : QStringLiteral("success"));
    QVERIFY(content->grab().save(outputFolder() + name));

    // The card gone, the navigator is back in its place.
    if (download)
        rig.app().notices().hideDownloading(QStringLiteral("photo_1_large2x"));
    QVERIFY2(rig.pumpUntil([&] {
        rig.scheduler.advance(500ms);
        notice->finishTransition();
        return notice->coveredArea().isEmpty() && goRect() == resting;
    }),
             qPrintable(QStringLiteral("Go at %1, %2 (was %3, %4), the card %5")
                            .arg(goRect().x())
                            .arg(goRect().y())
                            .arg(resting.x())
                            .arg(resting.y())
                            .arg(notice->coveredArea().isEmpty())));
    QCOMPARE(page->paginationClearance()->bottomMargin(), WallpapersView::PaginationPaddingBottom);
}

void TestWallpapersView::screenshots()
{
    PageRig rig;
    rig.servePhotos(15, 1, 240);
    rig.server.setHolding(true);
    WallpapersView& page = rig.show(QSize(1100, 820));
    rig.scheduler.advance(100ms);
    QVERIFY(rig.server.waitForRequests(1));
    QVERIFY(page.loadingOverlay()->isVisible());
    QVERIFY(rig.host->grab().save(outputFolder() + QStringLiteral("/wallpapers_loading.png")));

    rig.server.releaseAll();
    rig.server.setHolding(false);
    QVERIFY(rig.searchDone());
    QVERIFY(rig.thumbnailsShown());
    QVERIFY(rig.host->grab().save(outputFolder() + QStringLiteral("/wallpapers_results.png")));

    WallpaperGridItem* card = page.gridView()->cards().at(1);
    card->handleHover(true);
    QTRY_VERIFY(card->isHovered());
    QVERIFY(card->grab().save(outputFolder() + QStringLiteral("/wallpapers_card_hovered.png")));
    QVERIFY(rig.host->grab().save(outputFolder() + QStringLiteral("/wallpapers_results_hovered.png")));
    card->handleHover(false);

    page.gridView()->setFocus(Qt::OtherFocusReason);
    page.scrollArea()->verticalScrollBar()->setValue(200);
    QVERIFY(page.shouldCollapseFilter());
    QCoreApplication::processEvents(); // the panel's new height
    QVERIFY(rig.host->grab().save(outputFolder() + QStringLiteral("/wallpapers_scrolled.png")));
    page.scrollArea()->verticalScrollBar()->setValue(0);

    rig.server.route("GET", QStringLiteral("/v1/search"), HttpResponse::json("{}", 500));
    page.performSearch();
    QVERIFY(rig.searchDone());
    QVERIFY(page.errorView());
    QVERIFY(rig.host->grab().save(outputFolder() + QStringLiteral("/wallpapers_error.png")));

    rig.servePhotos(0, 1, 0);
    page.performSearch();
    QVERIFY(rig.searchDone());
    QVERIFY(page.emptyStateView());
    QVERIFY(rig.host->grab().save(outputFolder() + QStringLiteral("/wallpapers_empty.png")));
}

MURALIS_TEST_MAIN(TestWallpapersView)

} // namespace tst_wallpapersview

#include "tst_wallpapersview.moc"
