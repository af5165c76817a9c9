#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace muralis {

class GlobalNotificationManager;

// A layer over the whole of its parent that shows one notice card of the notice
// centre. It follows its parent's size and keeps itself above the parent's other
// children; several overlays in one parent stack by their stacking order (higher on
// top). The card comes and goes with a spring transition when the notice centre
// turns from empty to busy or back, and at once otherwise. The layer stays shown
// and lets every click through while it draws nothing. A screen reader finds the
// card as a status bar named by its message; a new message is announced as an
// alert once, by the overlay in the window the person is in, however many
// windows show the notice.
//
// A notice shows once: only the layers of the window shown last of those that hold
// notice layers (a preview sheet over the main window) show their cards, and a
// layer leaves its card out while a layer stacked above it in the same parent shows
// one (the centre card's notice is not repeated in the corner).
class NoticeOverlay : public QWidget {
    Q_OBJECT
public:
    ~NoticeOverlay() override;

    int stackingOrder() const { return m_stackingOrder; }
    // Whether the card is part of the view (it may still be sliding in).
    bool isCardShown() const { return m_cardShown; }
    bool isTransitionRunning() const;
    // Ends a running transition at once.
    void finishTransition();
    // Whether this layer's card is to show now: the notice centre calls for it, its
    // window is the front one, and no layer above it in its parent shows a card.
    bool showsCardNow() const;
    // Builds the view anew from the notice centre's state.
    void refresh();

protected:
    // `blocksClicks`: whether the layer takes the clicks while its card is shown.
    NoticeOverlay(GlobalNotificationManager& notices, int stackingOrder, qreal springResponse, qreal springDamping,
                  bool blocksClicks, QWidget* parent);

    GlobalNotificationManager& notices() const { return m_notices; }
    // The card widget, a child of this overlay, set once by the subclass.
    void setCard(QWidget* card);
    QWidget* card() const { return m_card; }
    // The card now says `message`: it becomes the card's accessible name and, when it
    // is new, is announced. Called from updateCard().
    void announce(const QString& message);

    // Whether the notice centre's state calls for the card.
    virtual bool wantsCard() const = 0;
    // Fills the card from the notice centre's state.
    virtual void updateCard() = 0;
    // Where the card goes in this overlay, at its current size.
    virtual QRect cardGeometry() const = 0;
    // Paints the overlay while the card comes or goes: `amount` runs from 0 (gone)
    // to 1 (in place) and may overshoot a little; `snapshot` is the card's picture.
    virtual void paintTransition(QPainter& painter, qreal amount, const QPixmap& snapshot, const QRect& geometry) = 0;
    // Paints what lies under the card while it is in place.
    virtual void paintBackdrop(QPainter&) {}
    // The card was placed, shown or hidden.
    virtual void cardChanged() {}

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void attachToParent();
    // The window holding this layer came or went: every layer looks again.
    static void windowsChanged(QWidget* shown);
    bool inFrontWindow() const;
    bool coveredBySibling() const;
    void followParent();
    void scheduleRestack();
    static void restack(QWidget* parent);
    void placeCard();
    QPixmap snapshotCard();
    void startTransition(bool insertion);
    void transitionEnded();
    void applyVisibility();

    GlobalNotificationManager& m_notices;
    int m_stackingOrder;
    bool m_blocksClicks;
    QWidget* m_card = nullptr;
    QPointer<QWidget> m_watchedParent;
    bool m_cardShown = false;
    bool m_mapWasEmpty = true;
    bool m_restackPending = false;
    QVariantAnimation* m_transition = nullptr;
    qreal m_amount = 0.0;
    QPixmap m_snapshot;
};

} // namespace muralis
