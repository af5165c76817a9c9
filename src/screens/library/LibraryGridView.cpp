/*
 * Lays out a library page's cards in three equal 16:9 columns, keeps its minimum height at what
 * the rows need, and tells cards in or near the visible area to appear. setCards, resizes and
 * layout-direction changes all run relayout. relayout sizes and moves each card, then re-reveals
 * against the last visible rectangle stored by revealCards. The CardGrid overrides forward
 * keyboard activation, focus, menus and pointer rechecks to the LibraryCard itself.
 */
#include "screens/library/LibraryGridView.h"

#include "core/LocalizationManager.h"
#include "screens/library/LibraryCard.h"

#include <QAbstractButton>
#include <QMenu>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace muralis {

LibraryGridView::LibraryGridView(QWidget* parent) : CardGrid(parent)
{
    setObjectName(QStringLiteral("libraryGrid"));
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

qreal LibraryGridView::columnWidth(qreal gridWidth)
{
    // Example: at width 1000 the room is 1000 - 40 - 32 = 928, so each column is about 309.3 wide
    // and each card 174 high.
    const qreal room = gridWidth - 2 * PaddingX - (Columns - 1) * ColumnSpacing;
    return std::max(MinimumColumnWidth, room / Columns);
}

int LibraryGridView::contentHeight(int count, qreal gridWidth, int paddingY)
{
    if (count <= 0)
        return 0;
    // Rounds up, so 7 cards need 3 rows.
    const int rows = (count + Columns - 1) / Columns;
    const qreal cardHeight = columnWidth(gridWidth) / LibraryCard::AspectRatio;
    // With 7 cards at width 1000 and padding 16, this gives 32 + 3 * 174 + 2 * 16 = 586.
    return int(std::ceil(2 * paddingY + rows * cardHeight + (rows - 1) * RowSpacing));
}

void LibraryGridView::setPaddingY(int padding)
{
    if (padding == m_paddingY)
        return;
    m_paddingY = padding;
    relayout();
    updateGeometry();
}

void LibraryGridView::setCards(const QList<LibraryCard*>& cards)
{
    // Only cards that leave the grid are hidden; they are not deleted here.
    for (LibraryCard* old : std::as_const(m_cards))
        if (!cards.contains(old))
            old->hide();
    m_cards = cards;
    for (LibraryCard* card : std::as_const(m_cards)) {
        // Cards in the grid wait for revealCards instead of reading their picture as soon as they
        // are shown.
        card->setLoadsWhenShown(false);
        if (card->parentWidget() != this)
            card->setParent(this);
    }
    // Layout runs before show, so each card already has its size and position when it first
    // appears.
    relayout();
    for (LibraryCard* card : std::as_const(m_cards))
        card->show();
    updateGeometry();
    // A null rectangle means no visible area has been reported yet, so nothing is revealed until
    // the scroll area gives one.
    if (!m_lastVisible.isNull())
        revealCards(m_lastVisible);
    cardsChanged();
}

QList<QWidget*> LibraryGridView::gridCards() const
{
    return {m_cards.cbegin(), m_cards.cend()};
}

void LibraryGridView::activateCard(QWidget* card)
{
    static_cast<LibraryCard*>(card)->tap();
}

QList<QWidget*> LibraryGridView::cardActionWidgets(QWidget* card) const
{
    return static_cast<LibraryCard*>(card)->actionWidgets();
}

void LibraryGridView::fillCardMenu(QWidget* card, QMenu& menu)
{
    // What a click on the card does, then what its buttons do, by their names.
    QPointer<LibraryCard> tapped = static_cast<LibraryCard*>(card);
    // QPointer guards the action: if the card is deleted while the menu is open, the action does
    // nothing.
    menu.addAction(L(QStringLiteral("preview")), this, [tapped] {
        if (tapped)
            tapped->tap();
    });
    for (QWidget* widget : static_cast<LibraryCard*>(card)->actionWidgets()) {
        QPointer<QAbstractButton> button = qobject_cast<QAbstractButton*>(widget);
        // Hidden, disabled or unnamed buttons get no entry, because each entry is labelled with
        // the button's accessible name.
        if (!button || button->isHidden() || !button->isEnabled() || button->accessibleName().isEmpty())
            continue;
        menu.addAction(button->accessibleName(), this, [button] {
            if (button)
                button->click();
        });
    }
}

void LibraryGridView::showCardFocus(QWidget* card, bool shown)
{
    static_cast<LibraryCard*>(card)->setKeyboardFocus(shown);
}

void LibraryGridView::recheckPointer(QWidget* card, bool blocked)
{
    static_cast<LibraryCard*>(card)->recheckPointer(blocked);
}

QSize LibraryGridView::sizeHint() const
{
    const int width = std::max(this->width(), 3 * 200);
    return QSize(width, contentHeight(int(m_cards.size()), width, m_paddingY));
}

void LibraryGridView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void LibraryGridView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        relayout();
}

void LibraryGridView::relayout()
{
    const qreal width = columnWidth(this->width());
    const qreal height = width / LibraryCard::AspectRatio;
    const int needed = contentHeight(int(m_cards.size()), this->width(), m_paddingY);
    // The minimum height keeps the scroll content from being squeezed below the rows the cards
    // need.
    if (minimumHeight() != needed)
        setMinimumHeight(needed);
    for (int i = 0; i < m_cards.size(); ++i) {
        LibraryCard* card = m_cards.at(i);
        card->setCardWidth(width);
        const int row = i / Columns;
        const int column = i % Columns;
        const qreal fromStart = PaddingX + column * (width + ColumnSpacing);
        // Right to left, the first card of a row sits at the right edge.
        const qreal x = isRightToLeft() ? this->width() - fromStart - width : fromStart;
        const qreal y = m_paddingY + row * (height + RowSpacing);
        // Each card widget is moved up and left by its Margin, so the card itself lands at x and y
        // while its margins overlap the spacing around it.
        card->move(int(std::round(x)) - LibraryCard::Margin, int(std::round(y)) - LibraryCard::Margin);
    }
    if (!m_lastVisible.isNull())
        revealCards(m_lastVisible);
}

void LibraryGridView::revealCards(const QRect& visible)
{
    m_lastVisible = visible;
    // Example: a 600-high visible area is widened by 300 above and 300 below.
    const int ahead = int(visible.height() * LookAhead);
    const QRect area = visible.adjusted(0, -ahead, 0, ahead);
    for (LibraryCard* card : std::as_const(m_cards)) {
        // geometry() includes the card's margin, so a card counts as in view as soon as its margin
        // enters the widened area.
        if (card->isVisibleTo(this) && card->geometry().intersects(area))
            card->appearOnScreen();
    }
}

} // namespace muralis
