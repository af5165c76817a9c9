/*
 * Checks FlowLayout, which places child sizes left to right in rows and wraps to a new row when
 * the next child would pass the width. arrangeSubviews and sizeThatFits are tested as plain
 * functions on lists of sizes; FlowLayoutView then places real widgets through its layout,
 * including hidden children and a right-to-left direction. The expected frames show a 10-pixel gap
 * between children and between rows, with each row as tall as its tallest child.
 */
#include "kit/FlowLayout.h"
#include "kit/FlowLayoutView.h"
#include "support/TestMain.h"

#include <limits>

namespace tst_flowlayout {

using namespace muralis;

namespace {

// A child with a fixed ideal size.
class Block final : public QWidget {
public:
    // A widget whose only behaviour is a fixed sizeHint, giving the layout known sizes.
    explicit Block(QSize size) : m_size(size) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

} // namespace

class TestFlowLayout : public QObject {
    Q_OBJECT
private slots:
    void arrangesRows_data();
    void arrangesRows();
    void reportsProposedWidthAndRowsHeight();
    void placesWidgetsAndAnswersHeightForWidth();
    void rowsStartAtTheRightInARightToLeftLayout();
};

void TestFlowLayout::arrangesRows_data()
{
    QTest::addColumn<QList<QSizeF>>("sizes");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<QList<QRectF>>("frames");
    QTest::addColumn<QSizeF>("size");

    const qreal infinity = std::numeric_limits<qreal>::infinity();
    // With no children the height is 0 and the width is the one proposed.
    QTest::newRow("no children") << QList<QSizeF>{} << 200.0 << QList<QRectF>{} << QSizeF(200, 0);
    // 40 + 10 + 50 = 100 fits in 110; adding 10 + 60 reaches 170, so the third child wraps to y =
    // 30 + 10 = 40, and the height is 40 + 30 = 70.
    QTest::newRow("third child wraps") << QList<QSizeF>{{40, 30}, {50, 30}, {60, 30}} << 110.0
                                       << QList<QRectF>{{0, 0, 40, 30}, {50, 0, 50, 30}, {0, 40, 60, 30}}
                                       << QSizeF(110, 70);
    // 50 + 10 + 50 = 110 equals the width, so the second child stays on the row.
    QTest::newRow("child ending exactly at the edge stays")
        << QList<QSizeF>{{50, 20}, {50, 20}} << 110.0 << QList<QRectF>{{0, 0, 50, 20}, {60, 0, 50, 20}}
        << QSizeF(110, 20);
    QTest::newRow("one pixel beyond the edge wraps")
        << QList<QSizeF>{{50, 20}, {51, 20}} << 110.0 << QList<QRectF>{{0, 0, 50, 20}, {0, 30, 51, 20}}
        << QSizeF(110, 50);
    // A child wider than the row is still placed, overflowing; the reported width stays 100.
    QTest::newRow("wide first child overflows, next starts a row")
        << QList<QSizeF>{{300, 20}, {10, 20}} << 100.0 << QList<QRectF>{{0, 0, 300, 20}, {0, 30, 10, 20}}
        << QSizeF(100, 50);
    // The first row is 40 tall, so the second starts at 40 + 10 = 50.
    QTest::newRow("rows as tall as their tallest child, top aligned")
        << QList<QSizeF>{{30, 10}, {30, 40}, {30, 20}} << 75.0
        << QList<QRectF>{{0, 0, 30, 10}, {40, 0, 30, 40}, {0, 50, 30, 20}} << QSizeF(75, 70);
    // Here the reported width is 10 and every child gets its own row: y = 0, 20, 40, height 50.
    QTest::newRow("unspecified width puts each child on its own row")
        << QList<QSizeF>{{30, 10}, {30, 10}, {30, 10}} << FlowLayout::UnspecifiedWidth
        << QList<QRectF>{{0, 0, 30, 10}, {0, 20, 30, 10}, {0, 40, 30, 10}} << QSizeF(10, 50);
    // An infinite width never wraps, and the reported width stays infinite.
    QTest::newRow("infinite width keeps one row")
        << QList<QSizeF>{{30, 10}, {30, 10}} << infinity << QList<QRectF>{{0, 0, 30, 10}, {40, 0, 30, 10}}
        << QSizeF(infinity, 10);
}

void TestFlowLayout::arrangesRows()
{
    QFETCH(QList<QSizeF>, sizes);
    QFETCH(qreal, width);
    QFETCH(QList<QRectF>, frames);
    QFETCH(QSizeF, size);
    const FlowLayout::Arrangement arrangement = FlowLayout::arrangeSubviews(sizes, width);
    QCOMPARE(arrangement.frames, frames);
    // Compared part by part: a fuzzy compare of infinite sizes never matches.
    QCOMPARE(arrangement.size.width(), size.width());
    QCOMPARE(arrangement.size.height(), size.height());
}

void TestFlowLayout::reportsProposedWidthAndRowsHeight()
{
    const QList<QSizeF> sizes{{40, 30}, {50, 30}, {60, 30}};
    // The same three sizes as the wrapping row: two rows, 70 tall.
    QCOMPARE(FlowLayout::sizeThatFits(sizes, 110.0), QSizeF(110, 70));
    // Without a proposal the width is 10: three rows.
    QCOMPARE(FlowLayout::sizeThatFits(sizes, std::nullopt), QSizeF(10, 110));
}

void TestFlowLayout::placesWidgetsAndAnswersHeightForWidth()
{
    FlowLayoutView view;
    auto* a = new Block(QSize(40, 30));
    auto* b = new Block(QSize(50, 30));
    auto* hidden = new Block(QSize(70, 30));
    auto* c = new Block(QSize(60, 30));
    view.addChild(a);
    view.addChild(b);
    view.addChild(hidden);
    view.addChild(c);
    hidden->hide();

    // The hidden child is skipped everywhere; the one-row size hint below is 40 + 10 + 50 + 10 +
    // 60 = 170.
    QVERIFY(view.flowLayout()->hasHeightForWidth());
    // 110 pixels give two rows (70); 1000 pixels give one row (30).
    QCOMPARE(view.flowLayout()->heightForWidth(110), 70);
    QCOMPARE(view.flowLayout()->heightForWidth(1000), 30);
    // The preferred size is one row; a hidden child takes no place.
    QCOMPARE(view.flowLayout()->sizeHint(), QSize(170, 30));

    view.resize(110, 70);
    view.show();
    // activate() applies the layout at once, so the geometries can be read without waiting for
    // events.
    view.flowLayout()->activate();
    QCOMPARE(a->geometry(), QRect(0, 0, 40, 30));
    QCOMPARE(b->geometry(), QRect(50, 0, 50, 30));
    QCOMPARE(c->geometry(), QRect(0, 40, 60, 30));
}

void TestFlowLayout::rowsStartAtTheRightInARightToLeftLayout()
{
    FlowLayoutView view;
    view.setLayoutDirection(Qt::RightToLeft);
    auto* a = new Block(QSize(40, 30));
    auto* b = new Block(QSize(50, 30));
    auto* c = new Block(QSize(60, 30));
    view.addChild(a);
    view.addChild(b);
    view.addChild(c);

    view.resize(110, 70);
    view.show();
    view.flowLayout()->activate();
    // The first child sits at the right edge and the row runs leftwards.
    QCOMPARE(a->geometry(), QRect(70, 0, 40, 30));
    // Each frame is mirrored within the 110-pixel width: x = 110 - x - width, so a: 110 - 0 - 40 =
    // 70, b: 110 - 50 - 50 = 10, c: 110 - 0 - 60 = 50.
    QCOMPARE(b->geometry(), QRect(10, 0, 50, 30));
    QCOMPARE(c->geometry(), QRect(50, 40, 60, 30));
}

MURALIS_TEST_MAIN(TestFlowLayout)

} // namespace tst_flowlayout

#include "tst_flowlayout.moc"
