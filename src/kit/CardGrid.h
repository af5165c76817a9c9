#pragma once

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace muralis {

// What the grids of cards share: the keyboard and the screen reader's view of them,
// as a list view has it. The grid is one stop of the Tab order; inside it one card
// is current. The arrow keys move between the cards in reading order (mirrored
// right to left), Home and End go to the first and the last, Page Up and Page Down
// a screenful; Enter or Space opens the current card. While the focus came with
// the keyboard the current card shows its hover look and the focus ring, and Tab
// goes on into its own buttons before it leaves the grid; the menu key (or
// Shift+F10) opens the same actions as a menu. A screen reader sees a list whose
// items are the cards shown, named by the cards themselves, the current one
// focused and selected.
//
// The cards are child widgets that paint themselves and react to the pointer. A
// card's look under the pointer follows where the pointer really is: when the
// grid scrolls or its cards are laid out anew under a still pointer, or a sheet
// opens over the window, each card takes its hover from the pointer's true place.
class CardGrid : public QWidget {
    Q_OBJECT
public:
    // The cards shown, in reading order.
    virtual QList<QWidget*> gridCards() const = 0;
    // How many cards one row holds.
    virtual int gridColumnCount() const = 0;

    QWidget* currentCard() const { return m_current; }
    int currentIndex() const;
    // Makes `card` current and scrolls it into view.
    void setCurrentCard(QWidget* card);
    // Whether `card` shows the keyboard's focus now.
    bool showsKeyboardFocus(const QWidget* card) const { return card && card == m_focusShownOn; }
    // What Enter does: opens the current card.
    void activateCurrentCard();
    // Opens the menu of the current card's actions; null when there is no card.
    QMenu* openCardMenu();
    QMenu* cardMenu() const { return m_menu; }

    // Where the keyboard's attention is inside the grid: the current card. A scroll
    // area that brings the focused grid into view brings this part.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    void currentCardChanged(QWidget* card);

protected:
    explicit CardGrid(QWidget* parent = nullptr);
    ~CardGrid() override;

    // To be called after the cards were added, removed or reordered; `newList` when
    // they show other things than before (a new search), which starts at the first card.
    void cardsChanged(bool newList = false);

    // Enter or Space on the current card.
    virtual void activateCard(QWidget* card) = 0;
    // The card's own buttons, in reading order: Tab reaches those of the current card.
    virtual QList<QWidget*> cardActionWidgets(QWidget* card) const = 0;
    // Fills `menu` with the card's actions.
    virtual void fillCardMenu(QWidget* card, QMenu& menu) = 0;
    // The card starts or stops showing the keyboard's focus (its hover look).
    virtual void showCardFocus(QWidget* card, bool shown) = 0;
    // The pointer may stand elsewhere than the card last heard (the grid moved
    // under it, or a window now takes the input, `blocked`): the card takes its
    // hover from where the pointer really is (none while `blocked`).
    virtual void recheckPointer(QWidget* card, bool blocked) = 0;

    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void moveCurrent(int index);
    int rowsPerPage() const;
    void updateFocusLook();
    void updateActionFocus();
    void watchWindow();
    void recheckAll();
    void announceCurrent();
    // Scrolls the current card into view while the grid has the focus.
    void revealCurrent();
    // The grid holds the focus (it, or a button of one of its cards).
    bool holdsFocus() const;
    // The grid lost its last card while it held the focus: the focus goes to the
    // first control of the page around it.
    void passFocusOn();

    QPointer<QWidget> m_current;
    QPointer<QWidget> m_focusShownOn;
    QPointer<QWidget> m_watchedWindow;
    QPointer<QMenu> m_menu;
    int m_lastIndex = 0;
    bool m_windowBlocked = false;
    // The pointer went onto another card: the keyboard's look waits for the next key.
    bool m_pointerTookOver = false;
};

} // namespace muralis
