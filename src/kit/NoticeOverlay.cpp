#include "kit/NoticeOverlay.h"

#include "core/GlobalNotificationManager.h"
#include "kit/AccessibleRole.h"
#include "kit/Announcement.h"
#include "kit/Motion.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

namespace muralis {

namespace {
// Every notice layer alive, and the windows that hold them, the one shown last at the end.
QList<NoticeOverlay*>& allOverlays()
{
    static QList<NoticeOverlay*> overlays;
    return overlays;
}

QList<QPointer<QWidget>>& hostWindows()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

// Every overlay that shows a new message offers to announce it; in a later turn
// one of them does, the one in the active window if any: a notice is told once
// however many windows show it.
class NoticeAlerts final {
public:
    void offer(QWidget* overlay, const QString& message)
    {
        if (message == m_announced)
            return;
        if (message != m_pending) {
            m_pending = message;
            m_offers.clear();
        }
        m_offers.append(overlay);
        if (m_scheduled)
            return;
        m_scheduled = true;
        QTimer::singleShot(0, qApp, [this] { announcePending(); });
    }
    // The notice centre is empty: a message that comes again is new.
    void forget()
    {
        m_announced.clear();
        m_pending.clear();
        m_offers.clear();
    }

private:
    void announcePending()
    {
        m_scheduled = false;
        QWidget* chosen = nullptr;
        for (const QPointer<QWidget>& offer : std::as_const(m_offers)) {
            if (!offer || !offer->isVisible())
                continue;
            if (offer->isActiveWindow()) {
                chosen = offer;
                break;
            }
            if (!chosen)
                chosen = offer;
        }
        m_offers.clear();
        if (!chosen || m_pending.isEmpty())
            return;
        m_announced = m_pending;
        m_pending.clear();
        Announcement::announce(chosen, m_announced);
    }

    QString m_announced;
    QString m_pending;
    QList<QPointer<QWidget>> m_offers;
    bool m_scheduled = false;
};

NoticeAlerts& noticeAlerts()
{
    static NoticeAlerts alerts;
    return alerts;
}

} // namespace

NoticeOverlay::NoticeOverlay(GlobalNotificationManager& notices, int stackingOrder, qreal springResponse,
                             qreal springDamping, bool blocksClicks, QWidget* parent)
    : QWidget(parent)
    , m_notices(notices)
    , m_stackingOrder(stackingOrder)
    , m_blocksClicks(blocksClicks)
    , m_transition(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_transition->setDuration(Motion::springDurationMs(springResponse));
    m_transition->setEasingCurve(Motion::spring(springDamping));
    connect(m_transition, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_amount = value.toDouble();
        update();
    });
    connect(m_transition, &QVariantAnimation::finished, this, &NoticeOverlay::transitionEnded);
    connect(&m_notices, &GlobalNotificationManager::activeNotificationsChanged, this, &NoticeOverlay::refresh);
    m_mapWasEmpty = m_notices.activeNotifications().isEmpty();
    allOverlays().append(this);
    attachToParent();
    applyVisibility();
}

NoticeOverlay::~NoticeOverlay()
{
    allOverlays().removeAll(this);
}

void NoticeOverlay::windowsChanged(QWidget* shown)
{
    QList<QPointer<QWidget>>& windows = hostWindows();
    windows.removeAll(nullptr);
    if (shown) {
        windows.removeAll(shown);
        windows.append(shown);
    }
    for (NoticeOverlay* overlay : QList<NoticeOverlay*>(allOverlays()))
        overlay->refresh();
}

bool NoticeOverlay::inFrontWindow() const
{
    const QList<QPointer<QWidget>>& windows = hostWindows();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if (*it && (*it)->isVisible())
            return *it == window();
    }
    return true;
}

bool NoticeOverlay::coveredBySibling() const
{
    const QWidget* parent = parentWidget();
    if (!parent)
        return false;
    for (const NoticeOverlay* other : allOverlays())
        if (other != this && other->parentWidget() == parent && other->stackingOrder() > m_stackingOrder
            && other->wantsCard())
            return true;
    return false;
}

bool NoticeOverlay::showsCardNow() const
{
    return wantsCard() && inFrontWindow() && !coveredBySibling();
}

bool NoticeOverlay::isTransitionRunning() const
{
    return m_transition->state() == QAbstractAnimation::Running;
}

void NoticeOverlay::finishTransition()
{
    if (isTransitionRunning())
        m_transition->setCurrentTime(m_transition->duration());
}

void NoticeOverlay::setCard(QWidget* card)
{
    m_card = card;
    AccessibleRole::set(m_card, QAccessible::StatusBar);
    m_card->hide();
}

void NoticeOverlay::announce(const QString& message)
{
    if (!m_card)
        return;
    if (m_card->accessibleName() != message)
        m_card->setAccessibleName(message);
    if (!message.isEmpty())
        noticeAlerts().offer(this, message);
}

void NoticeOverlay::refresh()
{
    const bool mapEmpty = m_notices.activeNotifications().isEmpty();
    // Only the change between an empty and a busy notice centre is animated.
    const bool animate = mapEmpty != m_mapWasEmpty;
    m_mapWasEmpty = mapEmpty;
    const bool wanted = showsCardNow();

    if (mapEmpty)
        noticeAlerts().forget();
    if (wanted == m_cardShown) {
        if (wanted) {
            updateCard();
            placeCard();
            if (isTransitionRunning())
                m_snapshot = snapshotCard();
        }
        return;
    }
    if (wanted) {
        updateCard();
        placeCard();
    }
    if (animate || isTransitionRunning()) {
        // A card on its way out is pictured as it was last shown.
        if (wanted || !isTransitionRunning())
            m_snapshot = snapshotCard();
        m_cardShown = wanted;
        startTransition(wanted);
    } else {
        m_cardShown = wanted;
        applyVisibility();
    }
}

void NoticeOverlay::startTransition(bool insertion)
{
    if (!Motion::isEnabled()) {
        // No motion: the card is at its end at once.
        m_transition->stop();
        transitionEnded();
        return;
    }
    const qreal from = isTransitionRunning() ? m_amount : (insertion ? 0.0 : 1.0);
    m_transition->stop();
    m_amount = from;
    m_transition->setStartValue(from);
    m_transition->setEndValue(insertion ? 1.0 : 0.0);
    m_transition->start();
    applyVisibility();
    update();
}

void NoticeOverlay::transitionEnded()
{
    m_amount = m_cardShown ? 1.0 : 0.0;
    m_snapshot = {};
    if (m_cardShown)
        placeCard();
    applyVisibility();
    update();
}

void NoticeOverlay::applyVisibility()
{
    const bool running = isTransitionRunning();
    if (m_card)
        m_card->setVisible(m_cardShown && !running);
    setAttribute(Qt::WA_TransparentForMouseEvents, !(m_blocksClicks && m_cardShown));
    cardChanged();
}

void NoticeOverlay::placeCard()
{
    if (!m_card)
        return;
    // A widget made inside a card that was never shown counts as hidden until the
    // card shows, and its layout would leave no room for it: what is not hidden on
    // purpose is marked shown before the card is measured.
    const QList<QWidget*> parts = m_card->findChildren<QWidget*>();
    for (QWidget* part : parts)
        if (part->isHidden() && !part->testAttribute(Qt::WA_WState_ExplicitShowHide))
            part->setVisible(true);
    m_card->setGeometry(cardGeometry());
    cardChanged();
}

QPixmap NoticeOverlay::snapshotCard()
{
    if (!m_card)
        return {};
    placeCard();
    return m_card->grab();
}

void NoticeOverlay::attachToParent()
{
    if (m_watchedParent == parentWidget())
        return;
    if (m_watchedParent)
        m_watchedParent->removeEventFilter(this);
    m_watchedParent = parentWidget();
    if (!m_watchedParent)
        return;
    m_watchedParent->installEventFilter(this);
    followParent();
    scheduleRestack();
}

bool NoticeOverlay::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        attachToParent();
    // The layer shows and hides with its window (it never hides by itself): the
    // window it is in now is the one shown last, or it went.
    if (event->type() == QEvent::Show)
        windowsChanged(window());
    else if (event->type() == QEvent::Hide)
        windowsChanged(nullptr);
    return QWidget::event(event);
}

void NoticeOverlay::followParent()
{
    if (QWidget* parent = parentWidget())
        setGeometry(parent->rect());
    if (m_cardShown)
        placeCard();
}

void NoticeOverlay::scheduleRestack()
{
    // Once now, and once more when the new sibling has been set up.
    restack(parentWidget());
    if (m_restackPending)
        return;
    m_restackPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_restackPending = false;
            restack(parentWidget());
        },
        Qt::QueuedConnection);
}

void NoticeOverlay::restack(QWidget* parent)
{
    if (!parent)
        return;
    QList<NoticeOverlay*> overlays;
    for (QObject* child : parent->children())
        if (auto* overlay = qobject_cast<NoticeOverlay*>(child))
            overlays << overlay;
    std::stable_sort(overlays.begin(), overlays.end(), [](const NoticeOverlay* a, const NoticeOverlay* b) {
        return a->stackingOrder() < b->stackingOrder();
    });
    for (NoticeOverlay* overlay : overlays)
        overlay->raise();
}

bool NoticeOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            followParent();
        else if (event->type() == QEvent::ChildAdded)
            scheduleRestack();
    }
    return QWidget::eventFilter(watched, event);
}

void NoticeOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (isTransitionRunning()) {
        const QRect geometry = m_card ? m_card->geometry() : QRect();
        paintTransition(p, m_amount, m_snapshot, geometry);
    } else if (m_cardShown) {
        paintBackdrop(p);
    }
}

} // namespace muralis
