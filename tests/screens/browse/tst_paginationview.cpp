/*
 * Tests the page bar of the browse screen: how many pages a result count gives, which seven page
 * numbers show around the current page, when the first/previous and next/last buttons appear, what
 * each button and the jump field ask for, and that the bar can rebuild itself from inside its own
 * click. Each bar is built from a current page, a result count, a page size and a callback taking
 * the requested page; the tests record those requests and compare them. The last test saves page
 * 50 of 100 with one hovered button as an image.
 */
#include "kit/Motion.h"
#include "screens/browse/PageButton.h"
#include "screens/browse/PaginationView.h"
#include "support/TestMain.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

namespace tst_paginationview {

using namespace muralis;

class TestPaginationView : public QObject {
    Q_OBJECT
private slots:
    void countsPages_data();
    void countsPages();
    void showsPagesAndNavigation_data();
    void showsPagesAndNavigation();
    void buttonsRequestTheirPages();
    void jumpAcceptsOnlyPagesInRange_data();
    void jumpAcceptsOnlyPagesInRange();
    void jumpFieldFollowsTheCurrentPage();
    void rebuildingFromInsideAClickIsSafe();
    void screenshot();
};

void TestPaginationView::countsPages_data()
{
    // The count is results over page size rounded up: 16 at 15 per page gives 2; a page size or a
    // count of zero or less gives 0.
    QTest::addColumn<qint64>("results");
    QTest::addColumn<qint64>("perPage");
    QTest::addColumn<qint64>("pages");
    QTest::newRow("no results") << qint64(0) << qint64(15) << qint64(0);
    QTest::newRow("one full page") << qint64(15) << qint64(15) << qint64(1);
    QTest::newRow("one more") << qint64(16) << qint64(15) << qint64(2);
    QTest::newRow("page size 0 is no pages, not a crash") << qint64(100) << qint64(0) << qint64(0);
    QTest::newRow("negative page size") << qint64(100) << qint64(-3) << qint64(0);
    QTest::newRow("negative results") << qint64(-5) << qint64(15) << qint64(0);
    // The largest qint64 is odd, so halving it leaves one result over and the count is max/2 + 1;
    // the row checks that rounding up at the type's limit still gives that.
    QTest::newRow("largest count does not overflow")
        << std::numeric_limits<qint64>::max() << qint64(2) << std::numeric_limits<qint64>::max() / 2 + 1;
}

void TestPaginationView::countsPages()
{
    QFETCH(qint64, results);
    QFETCH(qint64, perPage);
    QFETCH(qint64, pages);
    QCOMPARE(PaginationView::totalPages(results, perPage), pages);
}

// Inclusive at both ends: range(47, 53) is the seven pages 47 to 53.
static QList<qint64> range(qint64 from, qint64 to)
{
    QList<qint64> pages;
    for (qint64 p = from; p <= to; ++p)
        pages.append(p);
    return pages;
}

void TestPaginationView::showsPagesAndNavigation_data()
{
    QTest::addColumn<qint64>("current");
    QTest::addColumn<qint64>("results");
    QTest::addColumn<QList<qint64>>("pages");
    QTest::addColumn<bool>("backward"); // first and previous shown
    QTest::addColumn<bool>("forward");  // next and last shown
    QTest::addColumn<qint64>("last");

    // Every row uses 15 per page. With no results the bar still shows page 1, as both the only
    // page and the last.
    QTest::newRow("0 results") << qint64(1) << qint64(0) << range(1, 1) << false << false << qint64(1);
    QTest::newRow("2 pages, page 1") << qint64(1) << qint64(16) << range(1, 2) << false << true << qint64(2);
    // At most seven numbers show, the current page in the middle (50 gives 47 to 53); near either
    // end the window is pinned to 1 to 7 or 94 to 100 instead of running off the range.
    QTest::newRow("100 pages, page 1") << qint64(1) << qint64(1500) << range(1, 7) << false << true << qint64(100);
    QTest::newRow("100 pages, page 50") << qint64(50) << qint64(1500) << range(47, 53) << true << true << qint64(100);
    QTest::newRow("100 pages, page 98") << qint64(98) << qint64(1500) << range(94, 100) << true << true << qint64(100);
    QTest::newRow("100 pages, page 100") << qint64(100) << qint64(1500) << range(94, 100) << true << false
                                         << qint64(100);
    QTest::newRow("8 pages, page 1") << qint64(1) << qint64(120) << range(1, 7) << false << true << qint64(8);
    QTest::newRow("8 pages, page 8") << qint64(8) << qint64(120) << range(2, 8) << true << false << qint64(8);
    // A current page past the last is shown like the last: the window 94 to 100 and no forward
    // buttons.
    QTest::newRow("page beyond the last")
        << qint64(120) << qint64(1500) << range(94, 100) << true << false << qint64(100);
    // Page 0 without results hides the backward buttons but keeps next and last, with page 1 as
    // the last.
    QTest::newRow("page 0 without results") << qint64(0) << qint64(0) << range(1, 1) << false << true << qint64(1);
}

void TestPaginationView::showsPagesAndNavigation()
{
    QFETCH(qint64, current);
    QFETCH(qint64, results);
    QFETCH(QList<qint64>, pages);
    QFETCH(bool, backward);
    QFETCH(bool, forward);
    QFETCH(qint64, last);

    QList<qint64> requested;
    PaginationView bar(current, results, 15, [&](qint64 page) { requested.append(page); });
    QCOMPARE(bar.visiblePages(), pages);
    QCOMPARE(bar.lastPage(), last);
    QList<qint64> shown;
    for (PageButton* button : bar.pageButtons()) {
        shown.append(button->text().toLongLong());
        QCOMPARE(button->isActive(), button->text().toLongLong() == current);
        // A screen reader hears "Page 3", not a bare number.
        QCOMPARE(button->accessibleName(), QStringLiteral("Page %1").arg(button->text()));
    }
    QCOMPARE(shown, pages);
    QCOMPARE(bar.navigationButton(QStringLiteral("firstPage")) != nullptr, backward);
    QCOMPARE(bar.navigationButton(QStringLiteral("previousPage")) != nullptr, backward);
    QCOMPARE(bar.navigationButton(QStringLiteral("nextPage")) != nullptr, forward);
    QCOMPARE(bar.navigationButton(QStringLiteral("lastPage")) != nullptr, forward);
    // When the forward buttons exist, last asks for the last page and next for current + 1; for
    // page 50 of 100 that records 100, then 51.
    if (forward) {
        bar.navigationButton(QStringLiteral("lastPage"))->click();
        bar.navigationButton(QStringLiteral("nextPage"))->click();
        QCOMPARE(requested, (QList<qint64>{last, current + 1}));
    }
}

void TestPaginationView::buttonsRequestTheirPages()
{
    QList<qint64> requested;
    // Page 50 of 100: first asks for 1, previous for 49; among the number buttons 50 is the active
    // page and 52 another.
    PaginationView bar(50, 1500, 15, [&](qint64 page) { requested.append(page); });
    bar.navigationButton(QStringLiteral("firstPage"))->click();
    bar.navigationButton(QStringLiteral("previousPage"))->click();
    for (PageButton* button : bar.pageButtons()) {
        if (button->text() == QStringLiteral("50") || button->text() == QStringLiteral("52"))
            button->click();
    }
    // The active page does nothing; another number asks for exactly that page.
    QCOMPARE(requested, (QList<qint64>{1, 49, 52}));
}

void TestPaginationView::jumpAcceptsOnlyPagesInRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint64>>("requested");
    QTest::addColumn<QString>("shown"); // the field afterwards; empty: as typed
    // The bar is on page 3 of 10.
    QTest::newRow("empty") << "" << QList<qint64>{} << "";
    QTest::newRow("letters") << "abc" << QList<qint64>{} << "";
    // Any text that is not an optional plus followed by ASCII digits is refused: no request, and
    // the field keeps the text.
    QTest::newRow("leading space") << " 4" << QList<qint64>{} << "";
    QTest::newRow("trailing space") << "4 " << QList<qint64>{} << "";
    QTest::newRow("fraction") << "4.5" << QList<qint64>{} << "";
    QTest::newRow("zero") << "0" << QList<qint64>{} << "";
    QTest::newRow("negative") << "-2" << QList<qint64>{} << "";
    // A number past the last page is clamped to 10, requested, and written back into the field,
    // even when it does not fit in 64 bits.
    QTest::newRow("beyond the last page: the last") << "11" << QList<qint64>{10} << "10";
    QTest::newRow("far beyond, with a plus") << "+500" << QList<qint64>{10} << "10";
    QTest::newRow("beyond 64 bits: the last") << "99999999999999999999" << QList<qint64>{10} << "10";
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("٤") << QList<qint64>{} << "";
    QTest::newRow("plus sign") << "+4" << QList<qint64>{4} << "";
    QTest::newRow("leading zeros") << "007" << QList<qint64>{7} << "";
    QTest::newRow("last page") << "10" << QList<qint64>{10} << "";
    // The page already shown is still requested through the jump, unlike a click on the active
    // page button.
    QTest::newRow("current page again") << "3" << QList<qint64>{3} << "";
}

void TestPaginationView::jumpAcceptsOnlyPagesInRange()
{
    QFETCH(QString, text);
    QFETCH(QList<qint64>, requested);
    QFETCH(QString, shown);
    QList<qint64> seen;
    // 150 results at 15 per page make 10 pages, with page 3 current.
    PaginationView bar(3, 150, 15, [&](qint64 page) { seen.append(page); });
    bar.jumpField()->setText(text);
    bar.jumpButton()->click();
    QCOMPARE(seen, requested);
    QCOMPARE(bar.jumpToPage(), shown.isEmpty() ? text : shown); // a rejected entry stays as typed
    // Return in the field does the same.
    seen.clear();
    // Set again because an accepted jump past the last page rewrote the field to 10.
    bar.jumpField()->setText(text);
    bar.jumpField()->setFocus();
    // Return must give the same requests and the same field text as the button, so each row runs
    // both ways.
    QTest::keyClick(bar.jumpField(), Qt::Key_Return);
    QCOMPARE(seen, requested);
    QCOMPARE(bar.jumpToPage(), shown.isEmpty() ? text : shown);
}

void TestPaginationView::jumpFieldFollowsTheCurrentPage()
{
    PaginationView bar(
        3, 150, 15, [](qint64) {}, QString());
    QCOMPARE(bar.jumpToPage(), QStringLiteral("3"));
    bar.jumpField()->setText(QStringLiteral("8"));
    // A changed result count with the same page leaves the typed text alone; only a new page
    // resets the field to that page.
    bar.setValues(3, 300, 15); // same page: the typed text stays
    QCOMPARE(bar.jumpToPage(), QStringLiteral("8"));
    bar.setValues(4, 300, 15);
    QCOMPARE(bar.jumpToPage(), QStringLiteral("4"));
}

void TestPaginationView::rebuildingFromInsideAClickIsSafe()
{
    PaginationView* barPtr = nullptr;
    // The callback rebuilds the bar with the requested page, so the bar replaces its buttons from
    // inside the clicked button's handler.
    PaginationView bar(1, 1500, 15, [&](qint64 page) { barPtr->setValues(page, 1500, 15); });
    barPtr = &bar;
    bar.show();
    bar.navigationButton(QStringLiteral("nextPage"))->click();
    QCOMPARE(bar.currentPage(), qint64(2));
    // Runs the pending deleteLater deletions, so buttons dropped by the rebuild are gone before
    // the next click uses the new set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // On page 2 the window is still 1 to 7, so index 4 is the button for page 5.
    bar.pageButtons().at(4)->click();
    QCOMPARE(bar.currentPage(), qint64(5));
    // Page 5 shows 2 to 8, still seven buttons.
    QCOMPARE(bar.pageButtons().size(), qsizetype(7));
}

void TestPaginationView::screenshot()
{
    // The hovered button drawn as it ends up, not halfway through its motion.
    Motion::setEnabled(false);
    // Motion is a global setting, so it is turned back on when the test ends.
    const auto motion = qScopeGuard([] { Motion::setEnabled(true); });
    PaginationView bar(50, 1500, 15, [](qint64) {});
    bar.resize(1100, bar.sizeHint().height());
    bar.show();
    // Index 1 is page 48 in the window 47 to 53.
    bar.pageButtons().at(1)->setHovered(true);
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QVERIFY(bar.grab().save(muralis::test::outputFolder() + QStringLiteral("/pagination_page50.png")));
}

MURALIS_TEST_MAIN(TestPaginationView)

} // namespace tst_paginationview

#include "tst_paginationview.moc"
