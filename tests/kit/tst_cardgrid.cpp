#include "support/TestMain.h"

#include "kit/CardGrid.h"
#include "kit/FocusOrder.h"
#include "kit/FocusRing.h"
#include "kit/Motion.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tst_cardgrid {

using namespace muralis;

namespace {

// A card with two buttons that show while it shows its hover look.
class Card final : public QWidget {
public:
    explicit Card(int number, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("card%1").arg(number));
        setAccessibleName(QStringLiteral("Card %1").arg(number));
        setFixedSize(100, 80);
        for (const char* name : {"first", "second"}) {
            auto* button = new QPushButton(QString::fromLatin1(name), this);
            button->setObjectName(QString::fromLatin1(name));
            button->hide();
            buttons.append(button);
        }
        buttons.at(1)->move(50, 0);
    }
    void setLook(bool shown)
    {
        look = shown;
        for (QPushButton* button : std::as_const(buttons))
            button->setVisible(shown);
    }
    QList<QPushButton*> buttons;
    bool look = false;
    bool pointer = false;
    int opened = 0;
};

// Cards in rows of `columns`, placed by hand as the real grids place theirs.
class Grid final : public CardGrid {
public:
    Grid(int count, int columns) : m_columns(columns)
    {
        for (int i = 0; i < count; ++i) {
            auto* card = new Card(i, this);
            card->move(10 + (i % columns) * 110, 10 + (i / columns) * 90);
            m_cards.append(card);
        }
        setMinimumSize(20 + columns * 110, 20 + ((count + columns - 1) / columns) * 90);
        cardsChanged();
    }
    QList<QWidget*> gridCards() const override { return {m_cards.cbegin(), m_cards.cend()}; }
    // The card goes (deleted, filtered out), as the pages' grids let cards go.
    void removeCard(int i)
    {
        Card* card = m_cards.takeAt(i);
        card->hide();
        cardsChanged();
        card->deleteLater();
    }
    int gridColumnCount() const override { return m_columns; }
    Card* card(int i) const { return m_cards.at(i); }
    int shownLooks() const
    {
        return int(std::count_if(m_cards.cbegin(), m_cards.cend(), [](Card* c) { return c->look || c->pointer; }));
    }

protected:
    void activateCard(QWidget* card) override { ++static_cast<Card*>(card)->opened; }
    QList<QWidget*> cardActionWidgets(QWidget* card) const override
    {
        const auto& buttons = static_cast<Card*>(card)->buttons;
        return {buttons.cbegin(), buttons.cend()};
    }
    void fillCardMenu(QWidget* card, QMenu& menu) override
    {
        for (QPushButton* button : static_cast<Card*>(card)->buttons)
            menu.addAction(button->text());
    }
    void showCardFocus(QWidget* card, bool shown) override { static_cast<Card*>(card)->setLook(shown); }
    void recheckPointer(QWidget* card, bool blocked) override
    {
        auto* c = static_cast<Card*>(card);
        c->pointer = !blocked && c->rect().contains(c->mapFromGlobal(QCursor::pos()));
    }

private:
    QList<Card*> m_cards;
    int m_columns;
};

// A window: a field, the grid in a scroll area 200 high, a button after it.
struct Window {
    explicit Window(int count, int columns = 3, Qt::LayoutDirection direction = Qt::LeftToRight)
    {
        window.setLayoutDirection(direction);
        auto* column = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        column->addWidget(field);
        scroll = new QScrollArea(&window);
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setFixedHeight(200);
        grid = new Grid(count, columns);
        scroll->setWidget(grid);
        column->addWidget(scroll);
        after = new QPushButton(QStringLiteral("after"), &window);
        column->addWidget(after);
        window.resize(420, 320);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
    }
    QWidget window;
    QLineEdit* field = nullptr;
    QScrollArea* scroll = nullptr;
    Grid* grid = nullptr;
    QPushButton* after = nullptr;
};

} // namespace

class TestCardGrid : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void keysMoveTheCurrentCard_data();
    void keysMoveTheCurrentCard();
    void enterOpensAndMenuKeyListsTheActions();
    void tabGoesIntoTheCurrentCardsButtonsThenOn();
    void pointerLookFollowsTheRealPointer();
    void screenReaderSeesAListOfNamedItems();
    void readingOrderFollowsLayoutsNotCreation();
    void currentCardComesIntoViewWithTheFocus();
    void focusStaysInTheGridWhenItsCardGoes();
    void cardMenuOpensOverTheCardOnScreen();
    void focusGoesOnFromAControlThatWentAway_data();
    void focusGoesOnFromAControlThatWentAway();
};

void TestCardGrid::initTestCase()
{
    Motion::setEnabled(false);
    FocusRing::install();
}

void TestCardGrid::keysMoveTheCurrentCard_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("rightToLeft");
    QTest::addColumn<int>("expected");
    // Seven cards in rows of three: 0 1 2 / 3 4 5 / 6.
    QTest::newRow("right") << 7 << 1 << int(Qt::Key_Right) << false << 2;
    QTest::newRow("right wraps to the next row") << 7 << 2 << int(Qt::Key_Right) << false << 3;
    QTest::newRow("right at the last card stays") << 7 << 6 << int(Qt::Key_Right) << false << 6;
    QTest::newRow("left") << 7 << 4 << int(Qt::Key_Left) << false << 3;
    QTest::newRow("left at the first card stays") << 7 << 0 << int(Qt::Key_Left) << false << 0;
    QTest::newRow("right to left: right goes back") << 7 << 4 << int(Qt::Key_Right) << true << 3;
    QTest::newRow("right to left: left goes on") << 7 << 4 << int(Qt::Key_Left) << true << 5;
    QTest::newRow("down") << 7 << 1 << int(Qt::Key_Down) << false << 4;
    QTest::newRow("down into a shorter row") << 7 << 5 << int(Qt::Key_Down) << false << 6;
    QTest::newRow("down in the last row stays") << 7 << 6 << int(Qt::Key_Down) << false << 6;
    QTest::newRow("up") << 7 << 4 << int(Qt::Key_Up) << false << 1;
    QTest::newRow("up in the first row stays") << 7 << 2 << int(Qt::Key_Up) << false << 2;
    QTest::newRow("home") << 7 << 5 << int(Qt::Key_Home) << false << 0;
    QTest::newRow("end") << 7 << 1 << int(Qt::Key_End) << false << 6;
    // 30 cards, rows 90 apart in a view 200 high: a page is two rows.
    QTest::newRow("page down") << 30 << 1 << int(Qt::Key_PageDown) << false << 7;
    QTest::newRow("page down near the end") << 30 << 25 << int(Qt::Key_PageDown) << false << 29;
    QTest::newRow("page up") << 30 << 10 << int(Qt::Key_PageUp) << false << 4;
    QTest::newRow("page up near the top keeps the column") << 30 << 4 << int(Qt::Key_PageUp) << false << 1;
}

void TestCardGrid::keysMoveTheCurrentCard()
{
    QFETCH(int, count);
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(bool, rightToLeft);
    QFETCH(int, expected);
    Window w(count, 3, rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    w.grid->setFocus(Qt::TabFocusReason);
    w.grid->setCurrentCard(w.grid->card(from));
    QTest::keyClick(w.grid, Qt::Key(key));
    QCOMPARE(w.grid->currentIndex(), expected);
    // The current card is in view.
    const QRect shown(w.grid->card(expected)->mapTo(w.scroll->viewport(), QPoint(0, 0)),
                      w.grid->card(expected)->size());
    QVERIFY(w.scroll->viewport()->rect().contains(shown));
}

void TestCardGrid::enterOpensAndMenuKeyListsTheActions()
{
    Window w(5);
    w.grid->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.grid, Qt::Key_Right);
    QTest::keyClick(w.grid, Qt::Key_Return);
    QTest::keyClick(w.grid, Qt::Key_Space);
    QCOMPARE(w.grid->card(1)->opened, 2);
    QCOMPARE(w.grid->card(0)->opened, 0);

    QTest::keyClick(w.grid, Qt::Key_Menu);
    QMenu* menu = w.grid->cardMenu();
    QVERIFY(menu);
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QStringList titles;
    for (QAction* action : menu->actions())
        titles << action->text();
    QCOMPARE(titles, QStringList({QStringLiteral("first"), QStringLiteral("second")}));
    // The keyboard's context menu event that follows the key opens no second menu.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), w.grid->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(w.grid, &event);
    QCOMPARE(w.grid->cardMenu(), menu);
    // Escape closes it, and the focus is back on the grid.
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!w.grid->cardMenu());
    QTRY_COMPARE(QApplication::focusWidget(), w.grid);
}

void TestCardGrid::tabGoesIntoTheCurrentCardsButtonsThenOn()
{
    Window w(6);
    w.field->setFocus(Qt::OtherFocusReason);
    const auto tab = [&](bool next) { QVERIFY(FocusOrder::focusNextPrevChild(&w.window, next)); };
    // Tab from the field lands on the grid; with the keyboard the card shows its look.
    QTest::keyClick(w.field, Qt::Key_A); // a key press: the focus moves with the keyboard
    tab(true);
    QCOMPARE(QApplication::focusWidget(), w.grid);
    QCOMPARE(w.grid->currentIndex(), 0);
    QVERIFY(w.grid->card(0)->look);
    QVERIFY(FocusRing::isShownAround(w.grid->card(0)));
    QTest::keyClick(w.grid, Qt::Key_Right);
    QVERIFY(!w.grid->card(0)->look);
    QVERIFY(w.grid->card(1)->look);
    QVERIFY(FocusRing::isShownAround(w.grid->card(1)));
    // Into the current card's buttons, then out of the grid: other cards' buttons are not on the way.
    tab(true);
    QCOMPARE(QApplication::focusWidget(), w.grid->card(1)->buttons.at(0));
    tab(true);
    QCOMPARE(QApplication::focusWidget(), w.grid->card(1)->buttons.at(1));
    QVERIFY(w.grid->card(1)->look); // the card keeps its look while its buttons have the focus
    tab(true);
    QCOMPARE(QApplication::focusWidget(), w.after);
    QVERIFY(!w.grid->card(1)->look);
    // Back onto the grid (its card's buttons show once it has the focus), into them again.
    tab(false);
    QCOMPARE(QApplication::focusWidget(), w.grid);
    QVERIFY(w.grid->card(1)->look);
    tab(true);
    tab(true);
    QCOMPARE(QApplication::focusWidget(), w.grid->card(1)->buttons.at(1));
    // Escape on a card's button goes back to the card.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), w.grid);
    QCOMPARE(w.grid->currentIndex(), 1);
    tab(false);
    QCOMPARE(QApplication::focusWidget(), w.field);

    // A click on a card makes it current without the keyboard's look or ring.
    QTest::mouseClick(w.grid->card(4), Qt::LeftButton, {}, QPoint(30, 60));
    QCOMPARE(QApplication::focusWidget(), w.grid);
    QCOMPARE(w.grid->currentIndex(), 4);
    QCOMPARE(w.grid->shownLooks(), 0);
    QVERIFY(!FocusRing::isShownAround(w.grid->card(4)));
}

// The hover look follows where the pointer really is, also when nothing told the
// card that the pointer left: the grid scrolled or its cards were laid out anew
// under a still pointer, or a window-modal sheet opened over the window (two
// cards enlarged at once before).
void TestCardGrid::pointerLookFollowsTheRealPointer()
{
    Window w(30);
    Grid* grid = w.grid;
    const QPoint onCard1 = grid->card(1)->mapToGlobal(QPoint(50, 40));
    QCursor::setPos(onCard1);
    grid->card(1)->pointer = true; // as the card's own enter event would have it
    // Scrolled by one row: the card under the pointer is now the one below.
    w.scroll->verticalScrollBar()->setValue(90);
    QVERIFY(!grid->card(1)->pointer);
    QVERIFY(grid->card(4)->pointer);
    QCOMPARE(grid->shownLooks(), 1);
    // Laid out anew (cards came, the window grew): the card moves from under the still pointer.
    const QPoint laidOut = grid->card(4)->pos();
    grid->card(4)->move(laidOut + QPoint(0, 200));
    QVERIFY(!grid->card(4)->pointer);
    grid->card(4)->move(laidOut);
    QVERIFY(grid->card(4)->pointer);

    // A window-modal sheet over the window: no card stays hovered under it.
    QWidget sheet(&w.window, Qt::Dialog);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.resize(100, 100);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QTRY_COMPARE(grid->shownLooks(), 0);
    sheet.close();
    QTRY_VERIFY(grid->card(4)->pointer);

    // The pointer goes onto another card: Qt tells only that card, as it never told
    // card 4 that the pointer came; card 4 lets its look go all the same.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(grid->card(5)->mapToGlobal(QPoint(5, 5))));
    QCoreApplication::sendEvent(grid->card(5), &enter);
    QVERIFY(!grid->card(4)->pointer);
    // Out of the window altogether: no card keeps it.
    grid->card(4)->pointer = true;
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&w.window, &leave);
    QCOMPARE(grid->shownLooks(), 0);
}

void TestCardGrid::screenReaderSeesAListOfNamedItems()
{
    Window w(4);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w.grid);
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->childCount(), 4);
    for (int i = 0; i < 4; ++i) {
        QAccessibleInterface* item = list->child(i);
        QCOMPARE(item->role(), QAccessible::ListItem);
        QCOMPARE(item->text(QAccessible::Name), QStringLiteral("Card %1").arg(i));
        QCOMPARE(item->parent()->object(), w.grid);
        QCOMPARE(list->indexOfChild(item), i);
    }
    w.grid->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.grid, Qt::Key_Right);
    QAccessibleInterface* current = list->child(1);
    QVERIFY(current->state().focused);
    QVERIFY(current->state().selected);
    QVERIFY(!list->child(0)->state().focused);
    QCOMPARE(list->focusChild(), current);
    // A screen reader's press opens the card; its menu action opens the menu.
    QVERIFY(current->actionInterface());
    current->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(w.grid->card(1)->opened, 1);
}

void TestCardGrid::readingOrderFollowsLayoutsNotCreation()
{
    // Made in one order, laid out in another: Tab follows the layout, mirrored right to left by the layout itself.
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* late = new QPushButton(QStringLiteral("late"), &window);
    auto* early = new QPushButton(QStringLiteral("early"), &window);
    row->addWidget(early);
    row->addWidget(late);
    auto* hidden = new QPushButton(QStringLiteral("hidden"), &window);
    hidden->hide();
    auto* loose = new QPushButton(QStringLiteral("loose"), &window);
    window.show();
    QCOMPARE(FocusOrder::tabStops(&window), QList<QWidget*>({early, late, loose}));
}

// Whether `card` shows whole in the grid's scroll area.
bool inView(const Window& w, const QWidget* card)
{
    const QRect shown(card->mapTo(w.scroll->viewport(), QPoint(0, 0)), card->size());
    return w.scroll->viewport()->rect().contains(shown);
}

// Tab onto a grid much taller than its view brings the current card into view,
// not the grid's middle; Home on the card that is current already brings it back.
void TestCardGrid::currentCardComesIntoViewWithTheFocus()
{
    Window w(30);
    w.field->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(w.field, Qt::Key_A); // a key press: the focus moves with the keyboard
    QVERIFY(FocusOrder::focusNextPrevChild(&w.window, true));
    QCOMPARE(QApplication::focusWidget(), w.grid);
    QVERIFY(inView(w, w.grid->currentCard()));
    // A screen reader places the current card where it shows.
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(w.grid)->focusChild();
    QCOMPARE(item->object(), w.grid->currentCard());
    QCOMPARE(item->rect(), QRect(w.grid->currentCard()->mapToGlobal(QPoint(0, 0)), w.grid->currentCard()->size()));

    // Current further down, the view elsewhere: coming back with the keyboard shows it.
    w.grid->setCurrentCard(w.grid->card(22));
    w.field->setFocus(Qt::OtherFocusReason);
    w.scroll->verticalScrollBar()->setValue(0);
    QVERIFY(FocusOrder::focusNextPrevChild(&w.window, true));
    QVERIFY(inView(w, w.grid->card(22)));

    // Scrolled away by hand: Home on the first card brings it back.
    QTest::keyClick(w.grid, Qt::Key_Home);
    QCOMPARE(w.grid->currentIndex(), 0);
    w.scroll->verticalScrollBar()->setValue(w.scroll->verticalScrollBar()->maximum());
    QVERIFY(!inView(w, w.grid->card(0)));
    QTest::keyClick(w.grid, Qt::Key_Home);
    QVERIFY(inView(w, w.grid->card(0)));
}

// A card that goes while the focus is on one of its buttons leaves the focus in the
// grid, on the card that takes its place; the last card gone, the focus goes on to
// the nearest control.
void TestCardGrid::focusStaysInTheGridWhenItsCardGoes()
{
    Window w(3);
    w.grid->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.grid, Qt::Key_Right);
    Card* next = w.grid->card(2);
    w.grid->card(1)->buttons.at(1)->setFocus(Qt::TabFocusReason);
    w.grid->removeCard(1);
    QCOMPARE(QApplication::focusWidget(), w.grid);
    QCOMPARE(w.grid->currentCard(), next);

    w.grid->removeCard(1);
    w.grid->removeCard(0);
    QVERIFY(QApplication::focusWidget());
    QVERIFY(QApplication::focusWidget() == w.field || QApplication::focusWidget() == w.after);
}

// The menu key opens the card's menu over the card, inside the part of the grid on
// screen, even when the card is scrolled out of view.
void TestCardGrid::cardMenuOpensOverTheCardOnScreen()
{
    Window w(30);
    w.grid->setCurrentCard(w.grid->card(1));
    w.scroll->verticalScrollBar()->setValue(w.scroll->verticalScrollBar()->maximum());
    QMenu* menu = w.grid->openCardMenu();
    QVERIFY(menu);
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    const QRect view(w.scroll->viewport()->mapToGlobal(QPoint(0, 0)), w.scroll->viewport()->size());
    QVERIFY2(view.contains(menu->pos()), qPrintable(QStringLiteral("%1,%2").arg(menu->x()).arg(menu->y())));
    menu->close();
}

void TestCardGrid::focusGoesOnFromAControlThatWentAway_data()
{
    QTest::addColumn<bool>("disabled");
    QTest::newRow("turned off while it works") << true;
    QTest::newRow("hidden") << false;
}

// A focused control that is turned off or hidden hands the focus to the control
// after it, not back to the window's first one.
void TestCardGrid::focusGoesOnFromAControlThatWentAway()
{
    QFETCH(bool, disabled);
    // A window whose root hands its Tab to the reading order, as the main window's does.
    class Root final : public QWidget {
    protected:
        bool focusNextPrevChild(bool next) override { return FocusOrder::focusNextPrevChild(this, next); }
    } window;
    auto* row = new QHBoxLayout(&window);
    QList<QPushButton*> buttons;
    for (const char* name : {"one", "two", "three", "four"}) {
        buttons << new QPushButton(QString::fromLatin1(name), &window);
        row->addWidget(buttons.last());
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    buttons.at(2)->setFocus(Qt::TabFocusReason);
    if (disabled)
        buttons.at(2)->setEnabled(false);
    else
        buttons.at(2)->hide();
    QCOMPARE(QApplication::focusWidget(), buttons.at(3));
}

MURALIS_TEST_MAIN(TestCardGrid)

} // namespace tst_cardgrid

#include "tst_cardgrid.moc"
