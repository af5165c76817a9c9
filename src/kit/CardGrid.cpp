#include "kit/CardGrid.h"

#include "kit/FocusOrder.h"
#include "kit/FocusRing.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>

namespace muralis {

namespace {

// The grid as a list, its cards in reading order.
class GridAccessible final : public QAccessibleWidget {
public:
    explicit GridAccessible(CardGrid* grid) : QAccessibleWidget(grid, QAccessible::List) {}

    int childCount() const override { return int(grid()->gridCards().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> cards = grid()->gridCards();
        return index >= 0 && index < cards.size() ? QAccessible::queryAccessibleInterface(cards.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        return int(grid()->gridCards().indexOf(qobject_cast<QWidget*>(child->object())));
    }
    QAccessibleInterface* focusChild() const override
    {
        if (grid()->hasFocus() && grid()->currentCard())
            return QAccessible::queryAccessibleInterface(grid()->currentCard());
        return QAccessibleWidget::focusChild();
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = true;
        return state;
    }

private:
    CardGrid* grid() const { return static_cast<CardGrid*>(widget()); }
};

// One card as an item of the list: focused and selected while current; pressing
// it opens it, and its menu holds its actions.
class CardAccessible final : public QAccessibleWidget {
public:
    explicit CardAccessible(QWidget* card) : QAccessibleWidget(card, QAccessible::ListItem) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = true;
        state.selectable = true;
        if (CardGrid* g = grid(); g && g->currentCard() == widget()) {
            state.selected = true;
            state.focused = g->hasFocus();
        }
        return state;
    }
    QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }
    void doAction(const QString& actionName) override
    {
        CardGrid* g = grid();
        if (!g)
            return;
        g->setCurrentCard(widget());
        if (actionName == pressAction())
            g->activateCurrentCard();
        else if (actionName == showMenuAction())
            g->openCardMenu();
    }

private:
    CardGrid* grid() const { return qobject_cast<CardGrid*>(widget()->parentWidget()); }
};

QAccessibleInterface* gridFactory(const QString&, QObject* object)
{
    if (auto* grid = qobject_cast<CardGrid*>(object))
        return new GridAccessible(grid);
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && !widget->isWindow() && qobject_cast<CardGrid*>(widget->parentWidget()))
        return new CardAccessible(widget);
    return nullptr;
}

QScrollArea* scrollAreaOf(QWidget* widget)
{
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w))
            return area;
    }
    return nullptr;
}

} // namespace

CardGrid::CardGrid(QWidget* parent) : QWidget(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(gridFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    FocusRing::install();
    setFocusPolicy(Qt::NoFocus); // a stop of the Tab order once it holds cards
    connect(qApp, &QApplication::focusChanged, this, [this] { updateFocusLook(); });
}

CardGrid::~CardGrid() = default;

int CardGrid::currentIndex() const
{
    return m_current ? int(gridCards().indexOf(m_current.data())) : -1;
}

void CardGrid::setCurrentCard(QWidget* card)
{
    if (card == m_current)
        return;
    m_current = card;
    m_lastIndex = std::max(0, currentIndex());
    FocusRing::setTarget(this, card);
    updateActionFocus();
    revealCurrent();
    updateFocusLook();
    announceCurrent();
    emit currentCardChanged(card);
}

void CardGrid::activateCurrentCard()
{
    if (m_current)
        activateCard(m_current);
}

QMenu* CardGrid::openCardMenu()
{
    if (!m_current)
        return nullptr;
    if (m_menu)
        m_menu->close();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("cardMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillCardMenu(m_current, *menu);
    if (menu->isEmpty()) {
        delete menu;
        return nullptr;
    }
    m_menu = menu;
    // At the card's middle, or the middle of what shows of it: never outside the
    // part of the grid on screen.
    const QRect shown = visibleRegion().boundingRect();
    const QRect card = m_current->geometry().intersected(shown);
    menu->popup(mapToGlobal(card.isEmpty() ? shown.center() : card.center()));
    return menu;
}

void CardGrid::cardsChanged(bool newList)
{
    const QList<QWidget*> cards = gridCards();
    for (QWidget* card : cards) {
        if (card->property("muralisGridCard").toBool())
            continue;
        card->setProperty("muralisGridCard", true);
        card->installEventFilter(this);
        // A card asked for before it came into the grid was taken for a plain
        // widget; it is a list item now.
        if (QAccessibleInterface* known = QAccessible::queryAccessibleInterface(card);
            known && !dynamic_cast<CardAccessible*>(known))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
    }
    const bool hadFocus = holdsFocus();
    setFocusPolicy(cards.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
    if (cards.isEmpty() && hadFocus)
        passFocusOn();
    if (newList || !m_current || !cards.contains(m_current.data())) {
        // A new list starts at its first card; a card gone leaves its place to its neighbour.
        const int at = newList ? 0 : std::clamp(m_lastIndex, 0, int(cards.size()) - 1);
        m_current = nullptr;
        setCurrentCard(cards.isEmpty() ? nullptr : cards.at(at));
    } else {
        updateActionFocus();
        updateFocusLook();
    }
    if (QAccessible::isActive()) {
        QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
}

void CardGrid::keyPressEvent(QKeyEvent* event)
{
    const QList<QWidget*> cards = gridCards();
    if (cards.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int count = int(cards.size());
    const int index = std::max(0, currentIndex());
    const int columns = std::max(1, gridColumnCount());
    const int lastRowStart = (count - 1) / columns * columns;
    const bool mirrored = isRightToLeft();
    int to = index;
    switch (event->key()) {
    case Qt::Key_Right:
        to = index + (mirrored ? -1 : 1);
        break;
    case Qt::Key_Left:
        to = index + (mirrored ? 1 : -1);
        break;
    case Qt::Key_Down:
        // Into a shorter last row: its last card.
        to = index < lastRowStart ? std::min(index + columns, count - 1) : index;
        break;
    case Qt::Key_Up:
        to = index - columns;
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = count - 1;
        break;
    case Qt::Key_PageDown: {
        const int step = columns * rowsPerPage();
        to = index + step < count ? index + step : (index < lastRowStart ? count - 1 : index);
        break;
    }
    case Qt::Key_PageUp: {
        const int step = columns * rowsPerPage();
        to = index - step >= 0 ? index - step : index % columns;
        break;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
        if (event->isAutoRepeat())
            break;
        activateCurrentCard();
        return;
    case Qt::Key_Menu:
        openCardMenu();
        return;
    case Qt::Key_F10:
        if (event->modifiers() & Qt::ShiftModifier) {
            openCardMenu();
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    case Qt::Key_Escape: {
        // From a card's button back to the card.
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus != this && isAncestorOf(focus)) {
            setFocus(Qt::OtherFocusReason);
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    m_pointerTookOver = false;
    if (to >= 0 && to < count && to != index) {
        setCurrentCard(cards.at(to));
    } else {
        if (!m_current)
            setCurrentCard(cards.at(index));
        revealCurrent();
        updateFocusLook();
    }
    event->accept();
}

void CardGrid::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu key: unless its press opened the menu already.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        if (!m_menu)
            openCardMenu();
        event->accept();
        return;
    }
    QWidget::contextMenuEvent(event);
}

void CardGrid::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Scrolled (or pushed) under a pointer that may not have moved.
    recheckAll();
}

bool CardGrid::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (!m_current && !gridCards().isEmpty())
            setCurrentCard(gridCards().first());
        FocusRing::setTarget(this, m_current);
        revealCurrent();
        // After the grid's own announcement, the card's.
        QTimer::singleShot(0, this, [this] { announceCurrent(); });
        break;
    case QEvent::Show:
    case QEvent::ParentChange:
        watchWindow();
        break;
    case QEvent::KeyPress:
        m_pointerTookOver = false;
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool CardGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow) {
        if (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked) {
            m_windowBlocked = event->type() == QEvent::WindowBlocked;
            recheckAll();
        } else if (event->type() == QEvent::Leave && isVisible()) {
            // Out of the window: no card is under the pointer, whatever it last heard.
            for (QWidget* card : gridCards())
                recheckPointer(card, true);
        }
        return QWidget::eventFilter(watched, event);
    }
    auto* card = qobject_cast<QWidget*>(watched);
    if (card && card->parentWidget() == this) {
        switch (event->type()) {
        case QEvent::Hide: {
            // A card going away (deleted, filtered out) with the focus on one of its
            // buttons: the focus stays in the grid, which makes a neighbour current.
            QWidget* focus = QApplication::focusWidget();
            if (focus && (focus == card || card->isAncestorOf(focus)) && isVisible())
                setFocus(Qt::OtherFocusReason);
            break;
        }
        case QEvent::MouseButtonPress:
            setCurrentCard(card);
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // Laid out anew (cards came or went, the window changed size) under a
            // pointer that may not have moved.
            if (isVisible())
                recheckPointer(card, m_windowBlocked);
            break;
        case QEvent::Enter:
            // The pointer is on this card and on no other, also one that took its
            // look from a recheck and so never hears that the pointer left.
            for (QWidget* other : gridCards())
                if (other != card)
                    recheckPointer(other, true);
            // The pointer's card wins over the keyboard's look, unless the focus
            // is on one of the keyboard card's buttons.
            if (m_focusShownOn && m_focusShownOn != card && QApplication::focusWidget() == this) {
                m_pointerTookOver = true;
                updateFocusLook();
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

int CardGrid::rowsPerPage() const
{
    const QList<QWidget*> cards = gridCards();
    const QScrollArea* area = scrollAreaOf(const_cast<CardGrid*>(this));
    if (cards.isEmpty() || !area)
        return 1;
    const int columns = std::max(1, gridColumnCount());
    const int pitch = cards.size() > columns ? cards.at(columns)->y() - cards.first()->y() : cards.first()->height();
    return std::max(1, area->viewport()->height() / std::max(1, pitch));
}

void CardGrid::updateFocusLook()
{
    QWidget* focus = QApplication::focusWidget();
    // While another window has the keyboard (a sheet or menu opened from a card's
    // button), the card keeps the look of the focus its own window gives back: the
    // button that opened it stays shown, to take the focus again when it closes.
    if (!focus || focus->window() != window())
        focus = window()->focusWidget();
    QWidget* shown = nullptr;
    if (focus && focus != this && isAncestorOf(focus)) {
        // On one of a card's own buttons: that card keeps its look.
        for (QWidget* w = focus; w && w != this; w = w->parentWidget())
            if (w->parentWidget() == this)
                shown = w;
    } else if (focus == this && FocusRing::isKeyboardFocus() && !m_pointerTookOver) {
        shown = m_current;
    }
    if (shown == m_focusShownOn)
        return;
    QPointer<QWidget> old = m_focusShownOn;
    m_focusShownOn = shown;
    if (old)
        showCardFocus(old, false);
    if (shown)
        showCardFocus(shown, true);
}

void CardGrid::updateActionFocus()
{
    // Only the current card's buttons are on the Tab path (right after the grid).
    for (QWidget* card : gridCards()) {
        const Qt::FocusPolicy policy = card == m_current ? Qt::TabFocus : Qt::NoFocus;
        for (QWidget* action : cardActionWidgets(card))
            action->setFocusPolicy(policy);
    }
}

void CardGrid::watchWindow()
{
    QWidget* top = window();
    if (top == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    if (top && top != this)
        top->installEventFilter(this);
}

void CardGrid::recheckAll()
{
    if (!isVisible())
        return;
    for (QWidget* card : gridCards())
        recheckPointer(card, m_windowBlocked);
}

QVariant CardGrid::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImCursorRectangle && m_current && m_current->parentWidget() == this)
        return m_current->geometry();
    return QWidget::inputMethodQuery(query);
}

void CardGrid::revealCurrent()
{
    // A click leaves the view where the pointer has it.
    if (!m_current || !hasFocus() || !FocusRing::isKeyboardFocus())
        return;
    if (QScrollArea* area = scrollAreaOf(this))
        area->ensureWidgetVisible(m_current, 0, 0);
}

bool CardGrid::holdsFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

void CardGrid::passFocusOn()
{
    FocusOrder::focusNear(this);
}

void CardGrid::announceCurrent()
{
    if (!m_current || !hasFocus() || !QAccessible::isActive())
        return;
    QAccessibleEvent focus(m_current, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

} // namespace muralis
