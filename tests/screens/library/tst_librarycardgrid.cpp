/*
 * Checks how LibraryCardGrid reuses, makes, replaces and hides cards as its record lists change,
 * using a rig whose hooks count each card made and can refuse to reuse one. update takes all
 * records and the records to show, matched by key. A card whose key stays keeps its widget even
 * when filtered out, while cards no longer needed are hidden and deleted later, so tests flush
 * deferred deletes before counting. Cards are told they appear only while the rig's visibility
 * hook returns true.
 */
#include "screens/library/LibraryCardGrid.h"
#include "support/TestMain.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

namespace tst_librarycardgrid {

using namespace muralis;

namespace {

// version lets a test see whether a kept card was handed the newer record.
struct Record {
    QString key;
    int version = 0;
};

// Records the last record it was given and counts appearOnScreen calls, while painting and taps do
// nothing.
class TestCard final : public LibraryCard {
public:
    explicit TestCard(const Record& shown) : LibraryCard(Look{}, {}, {}, nullptr), record(shown) {}
    Record record;
    int appearances = 0;
    void appearOnScreen() override { ++appearances; }

protected:
    void paintFace(QPainter&, const QRectF&) override {}
    void handleTap() override {}
};

// A grid in a shown window of 900 x 600, whose cards note what was made and refreshed.
struct GridRig {
    QWidget window;
    // Read by the grid's visibility hook, and false makes the grid act as if it were not on
    // screen.
    bool showsGrid = true;
    // When true, the refresh hook refuses a record whose version differs from the card's, which
    // makes the grid build a new card.
    bool replaceOnNewVersion = false;
    int made = 0;
    // The hooks come in order: the key of a record, making a card, and refreshing a kept card,
    // which returns false when it cannot show the record.
    LibraryCardGrid<Record, TestCard> grid{
        QStringLiteral("testScroll"), &window,
        LibraryCardGrid<Record, TestCard>::Hooks{[](const Record& r) { return r.key; },
                                                 [this](const Record& r) {
                                                     ++made;
                                                     return new TestCard(r);
                                                 },
                                                 [this](TestCard* card, const Record& r) {
                                                     if (replaceOnNewVersion && r.version != card->record.version)
                                                         return false;
                                                     card->record = r;
                                                     return true;
                                                 }},
        [this] { return showsGrid; }};

    GridRig()
    {
        window.resize(900, 600);
        grid.scrollArea()->setGeometry(window.rect());
        window.show();
    }

    QStringList shownKeys() const
    {
        QStringList keys;
        for (TestCard* card : grid.shownCards())
            keys.append(card->record.key);
        return keys;
    }
    // Counts TestCard children of the grid widget, including hidden ones still waiting to be
    // deleted.
    int cardsUnderGrid() const { return int(grid.gridView()->findChildren<TestCard*>().size()); }
};

QList<Record> records(const QStringList& keys, int version = 0)
{
    QList<Record> list;
    for (const QString& key : keys)
        list.append({key, version});
    return list;
}

} // namespace

class TestLibraryCardGrid : public QObject {
    Q_OBJECT
private slots:
    void keepsCardsOfRecordsThatStay();
    void replacesCardThatCannotShowItsRecord();
    void firstRecordOfAKeyHasTheOnlyCard();
    void tellsCardsInViewWhileTheGridIsShown();
};

void TestLibraryCardGrid::keepsCardsOfRecordsThatStay()
{
    GridRig r;
    // The first list is every record and the second is the ones shown, in the order shown.
    r.grid.update(records({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}),
                  records({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    QPointer<TestCard> a = r.grid.card(QStringLiteral("a"));
    TestCard* b = r.grid.card(QStringLiteral("b"));
    QCOMPARE(r.made, 3);

    // "a" is gone, "d" is new, "b" is filtered out but keeps its card.
    r.grid.update(records({QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}, 1),
                  records({QStringLiteral("d"), QStringLiteral("c")}, 1));
    // Only d is made, while b and c reuse their cards and take version 1.
    QCOMPARE(r.made, 4);
    QCOMPARE(r.grid.card(QStringLiteral("b")), b);
    QCOMPARE(b->record.version, 1);
    QVERIFY(b->isHidden());
    // The shown order follows the second list, so d comes before c.
    QCOMPARE(r.shownKeys(), QStringList({QStringLiteral("d"), QStringLiteral("c")}));
    QVERIFY(!r.grid.card(QStringLiteral("a")));
    QVERIFY(a && a->isHidden());
    // The card for a is only hidden here, so deferred deletes are flushed before checking that it
    // is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!a);
    // Cards for b, c and d remain under the grid, b among them though hidden.
    QCOMPARE(r.cardsUnderGrid(), 3);
}

void TestLibraryCardGrid::replacesCardThatCannotShowItsRecord()
{
    GridRig r;
    r.replaceOnNewVersion = true;
    r.grid.update(records({QStringLiteral("a"), QStringLiteral("b")}),
                  records({QStringLiteral("a"), QStringLiteral("b")}));
    QPointer<TestCard> old = r.grid.card(QStringLiteral("a"));
    TestCard* b = r.grid.card(QStringLiteral("b"));

    // Version 2 of a makes the refresh hook refuse, so a gets a new card, while b's unchanged
    // version keeps its card.
    r.grid.update({{QStringLiteral("a"), 2}, {QStringLiteral("b"), 0}},
                  {{QStringLiteral("a"), 2}, {QStringLiteral("b"), 0}});
    QVERIFY(r.grid.card(QStringLiteral("a")) != old.data());
    QCOMPARE(r.grid.card(QStringLiteral("a"))->record.version, 2);
    QCOMPARE(r.grid.card(QStringLiteral("b")), b);
    QCOMPARE(r.shownKeys(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!old);
    QCOMPARE(r.cardsUnderGrid(), 2);
}

void TestLibraryCardGrid::firstRecordOfAKeyHasTheOnlyCard()
{
    GridRig r;
    // Key a appears twice, and only its first record, version 1, gets a card.
    const QList<Record> twice = {{QStringLiteral("a"), 1}, {QStringLiteral("b"), 0}, {QStringLiteral("a"), 2}};
    r.grid.update(twice, twice);
    QCOMPARE(r.made, 2);
    QCOMPARE(r.grid.card(QStringLiteral("a"))->record.version, 1);
    QCOMPARE(r.shownKeys(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));

    r.grid.update(twice, twice); // nothing is made again or left behind
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(r.made, 2);
    QCOMPARE(r.cardsUnderGrid(), 2);
}

void TestLibraryCardGrid::tellsCardsInViewWhileTheGridIsShown()
{
    GridRig r;
    QStringList keys;
    for (int i = 0; i < 30; ++i)
        keys.append(QString::number(i));
    // With the grid reported hidden, filling it must not tell any card it appears.
    r.showsGrid = false;
    r.grid.update(records(keys), records(keys));
    QCoreApplication::processEvents();
    QCOMPARE(r.grid.card(QStringLiteral("0"))->appearances, 0);

    r.showsGrid = true;
    // reveal tells the cards in view that they appear, and card 29 is too far below to be one of
    // them.
    r.grid.reveal();
    QVERIFY(r.grid.card(QStringLiteral("0"))->appearances > 0);
    QCOMPARE(r.grid.card(QStringLiteral("29"))->appearances, 0); // far below the visible area

    QScrollBar* bar = r.grid.scrollArea()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // Scrolling to the bottom tells the cards now in view, card 29 included.
    bar->setValue(bar->maximum());
    QVERIFY(r.grid.card(QStringLiteral("29"))->appearances > 0);
}

MURALIS_TEST_MAIN(TestLibraryCardGrid)

} // namespace tst_librarycardgrid

#include "tst_librarycardgrid.moc"
