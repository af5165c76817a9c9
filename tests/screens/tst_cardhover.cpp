// A card shows its hover look only while the pointer is really over it: not after
// the page scrolled it away from a still pointer, nor under a sheet opened over it.

#include "support/TestMain.h"

#include "MainWindowRig.h"
#include "kit/Motion.h"
#include "screens/browse/WallpaperGridItem.h"
#include "screens/browse/WallpaperPreviewView.h"
#include "screens/library/LibraryCard.h"

#include <QScrollArea>
#include <QScrollBar>

namespace tst_cardhover {

using namespace muralis;
using namespace muralis::test;

namespace {

bool isHovered(QWidget* card)
{
    if (auto* online = qobject_cast<WallpaperGridItem*>(card))
        return online->isHovered();
    return static_cast<LibraryCard*>(card)->isHovered();
}

QList<QWidget*> hoveredCards(CardGrid* grid)
{
    QList<QWidget*> hovered;
    for (QWidget* card : grid->gridCards())
        if (isHovered(card))
            hovered << card;
    return hovered;
}

QScrollArea* scrollAreaOf(QWidget* widget)
{
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w))
            return area;
    return nullptr;
}

// The modal sheet open over `window`, if any.
QWidget* openSheet(QWidget* window)
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != window && top->isVisible() && top->windowModality() == Qt::WindowModal)
            return top;
    return nullptr;
}

} // namespace

class TestCardHover : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::setEnabled(false); }
    void lookFollowsThePointer_data();
    void lookFollowsThePointer();
};

enum class Cause { scrolled, sheetOpened };

void TestCardHover::lookFollowsThePointer_data()
{
    QTest::addColumn<MenuItem>("page");
    QTest::addColumn<Cause>("cause");
    QTest::newRow("online: scrolled") << MenuItem::wallpapers << Cause::scrolled;
    QTest::newRow("online: preview opened") << MenuItem::wallpapers << Cause::sheetOpened;
    QTest::newRow("local: scrolled") << MenuItem::local << Cause::scrolled;
    QTest::newRow("downloads: preview opened") << MenuItem::downloads << Cause::sheetOpened;
}

void TestCardHover::lookFollowsThePointer()
{
    QFETCH(MenuItem, page);
    QFETCH(Cause, cause);
    MainWindowRig program;
    int cards = 2;
    if (page == MenuItem::downloads) {
        QVERIFY(program.stockLibrary());
    } else if (page == MenuItem::wallpapers) {
        // A full page of photos: more than the window shows.
        cards = 15;
        QList<QJsonObject> photos;
        for (int i = 1; i <= cards; ++i)
            photos << CatalogueFixtures::photo(i, program.rig.server.url());
        program.rig.server.route("GET", QStringLiteral("/v1/search"),
                                 HttpResponse::json(CatalogueFixtures::photosPage(photos, 1, 15, 60)));
    } else {
        cards = 14;
        for (int i = 3; i <= cards; ++i)
            program.localPicture(QStringLiteral("more %1.png").arg(i), QColor::fromHsv(20 * i, 120, 200));
    }
    MainWindow& window = program.open(page);
    CardGrid* grid = nullptr;
    QVERIFY(program.rig.pumpUntil([&] {
        program.rig.scheduler.advance(std::chrono::milliseconds(100));
        grid = shownGrid(&window);
        return grid && grid->gridCards().size() == cards;
    }));
    QWidget* first = grid->gridCards().first();
    // The pointer comes onto the first card from the window's corner, as a person's would.
    QTest::mouseMove(&window, QPoint(2, 2));
    QTest::mouseMove(first, first->rect().center());
    QTRY_COMPARE(hoveredCards(grid), QList<QWidget*>{first});

    if (cause == Cause::scrolled) {
        QScrollArea* area = scrollAreaOf(grid);
        QVERIFY(area);
        QScrollBar* bar = area->verticalScrollBar();
        QVERIFY(bar->maximum() >= first->height() / 2);
        // The wheel moves the page by more than half a card; the pointer stays where it was.
        bar->setValue(bar->value() + first->height() / 2 + 10);
        QTRY_VERIFY(!isHovered(first));
        const QList<QWidget*> hovered = hoveredCards(grid);
        QVERIFY(hovered.size() <= 1);
        for (QWidget* card : hovered)
            QVERIFY(card->rect().contains(card->mapFromGlobal(QCursor::pos())));
    } else {
        QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
        QWidget* sheet = nullptr;
        QVERIFY(program.rig.pumpUntil([&] { return (sheet = openSheet(&window)) != nullptr; }));
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        // Under the sheet no card keeps the look, though no leave came.
        QTRY_COMPARE(hoveredCards(grid), QList<QWidget*>{});
        sheet->close();
        QTRY_VERIFY(!openSheet(&window));
        // Back under the still pointer, the card takes its look again, and only it.
        QTRY_COMPARE(hoveredCards(grid), QList<QWidget*>{first});
    }
}

MURALIS_TEST_MAIN_ON_SCREEN(TestCardHover, 1920, 1080)

} // namespace tst_cardhover

#include "tst_cardhover.moc"
