#pragma once

#include "screens/library/LibraryCard.h"
#include "screens/library/LibraryGridArea.h"
#include "screens/library/LibraryGridView.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace muralis {

// The grid part of a library page with one card per record, kept by the record's
// key. When the records change, a new record gets a card, a record that is gone
// loses its card, and the others keep theirs (and their pictures); the grid shows
// the cards of the records asked for, in their order.
template<class Record, class Card>
class LibraryCardGrid final : public LibraryGridArea {
public:
    struct Hooks {
        // A record's identity: the card stays while a record of this key does.
        std::function<QString(const Record&)> key;
        // The card of a new record.
        std::function<Card*(const Record&)> make;
        // Hands a kept card its record's newer state; false when the card cannot
        // show that record, and a new card takes its place.
        std::function<bool(Card*, const Record&)> refresh;
    };

    // The scroll area is named `scrollName` and made a child of `parent`;
    // `showsGrid` says whether the page shows the grid now (only then are cards
    // told they appear).
    LibraryCardGrid(const QString& scrollName, QWidget* parent, Hooks hooks, std::function<bool()> showsGrid,
                    int paddingY = LibraryGridView::PaddingY)
        : LibraryGridArea(scrollName, parent, std::move(showsGrid), paddingY)
        , m_hooks(std::move(hooks))
    {}

    // Brings the cards in line with `records` (every record the page knows) and
    // shows those of `shown` in the grid. The first of several records with the
    // same key has the card.
    void update(const QList<Record>& records, const QList<Record>& shown)
    {
        QHash<QString, Card*> kept;
        for (const Record& record : records) {
            const QString key = m_hooks.key(record);
            if (kept.contains(key))
                continue;
            Card* card = m_cards.take(key);
            if (card && !m_hooks.refresh(card, record)) {
                discard(card);
                card = nullptr;
            }
            if (!card) {
                card = m_hooks.make(record);
                card->hide();
                card->setParent(gridView());
                card->setLoadsWhenShown(false);
            }
            kept.insert(key, card);
        }
        for (Card* gone : std::as_const(m_cards))
            discard(gone);
        m_cards = kept;

        QList<LibraryCard*> shownCards;
        for (const Record& record : shown) {
            Card* card = m_cards.value(m_hooks.key(record));
            if (card && !shownCards.contains(card))
                shownCards.append(card);
        }
        gridView()->setCards(shownCards);
        reveal();
    }

    // The card of the record with `key`, if any.
    Card* card(const QString& key) const { return m_cards.value(key); }
    // Every record's card, shown or not.
    QList<Card*> allCards() const { return m_cards.values(); }
    // The cards in the grid, in order.
    QList<Card*> shownCards() const
    {
        QList<Card*> cards;
        for (LibraryCard* card : gridView()->cards())
            cards.append(static_cast<Card*>(card));
        return cards;
    }

private:
    static void discard(Card* card)
    {
        card->hide();
        card->deleteLater();
    }

    Hooks m_hooks;
    QHash<QString, Card*> m_cards;
};

} // namespace muralis
