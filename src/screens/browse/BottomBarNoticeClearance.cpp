/*
 * Lifts a bar above any floating notice card in its window by growing the bottom contents margin
 * of the bar's layout. The object is owned by the bar and watches the bar's events. On Show it
 * subscribes to the notice layers the window then has. Show, Move and Resize on the bar, and every
 * coveredAreaChanged from a followed notice, run update, which sets the margin only when it
 * differs.
 */
#include "screens/browse/BottomBarNoticeClearance.h"

#include "kit/CircularProgressView.h"
#include "kit/GlobalFloatingNotification.h"

#include <QBoxLayout>
#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace muralis {

BottomBarNoticeClearance::BottomBarNoticeClearance(QWidget* bar, QBoxLayout* layout, int padding)
    : QObject(bar)
    , m_bar(bar)
    , m_layout(layout)
    , m_padding(padding)
{
    bar->installEventFilter(this);
}

int BottomBarNoticeClearance::bottomMargin() const
{
    return m_layout->contentsMargins().bottom();
}

bool BottomBarNoticeClearance::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_bar) {
        switch (event->type()) {
        case QEvent::Show:
            // Notice layers are searched for on each Show rather than once at construction, so a
            // layer added to the window after the page is still found.
            followNotices();
            update();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            update();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void BottomBarNoticeClearance::followNotices()
{
    // The notice layers of the bar's window; they may come after the page.
    for (GlobalFloatingNotification* notice : m_bar->window()->findChildren<GlobalFloatingNotification*>()) {
        // Skipping notices already in the list keeps repeated shows from connecting the same
        // notice twice.
        if (m_followed.contains(notice))
            continue;
        m_followed.append(notice);
        connect(notice, &GlobalFloatingNotification::coveredAreaChanged, this, &BottomBarNoticeClearance::update);
    }
}

void BottomBarNoticeClearance::update()
{
    QWidget* window = m_bar->window();
    // In the window's coordinates, where the bar's bottom edge stays as the bar
    // grows: the bar's content as it sits at its own padding.
    const QMargins margins = m_layout->contentsMargins();
    // The current margins are taken out, so the content height stays the same whatever margin an
    // earlier update set. For example, a 60-high bar with margins 8 and 20 has content 32.
    const int contentHeight = std::max(0, m_bar->height() - margins.top() - margins.bottom());
    const QPoint origin = m_bar->mapTo(window, QPoint(0, 0));
    const int bottom = origin.y() + m_bar->height();
    // Where the content plus padding would sit at the bar's bottom edge. With bottom 700, padding
    // 12 and content 32 it spans y 656 to 700, independent of any margin already applied.
    const QRect resting(origin.x(), bottom - m_padding - contentHeight, m_bar->width(), contentHeight + m_padding);
    int margin = m_padding;
    if (m_bar->isVisible()) {
        for (const QPointer<GlobalFloatingNotification>& notice : std::as_const(m_followed)) {
            if (!notice || !notice->isVisible() || notice->window() != window)
                continue;
            const QRect covered = notice->coveredArea();
            if (covered.isEmpty())
                continue;
            const QRect card(notice->mapTo(window, covered.topLeft()), covered.size());
            // A card whose top is at 640 against bottom 700 gives a margin of 700 - 640 + 8 = 68.
            if (card.intersects(resting))
                margin = std::max(margin, bottom - card.top() + NoticeGap);
        }
        // However large the card, the bar stays within the lower half of what holds it.
        if (const QWidget* holder = m_bar->parentWidget())
            margin = std::min(margin, std::max(m_padding, holder->height() / 2 - contentHeight));
    }
    // setContentsMargins resizes the bar, which sends Resize and so runs update again. This early
    // return ends that round once the margin is stable.
    if (margin == margins.bottom())
        return;
    m_layout->setContentsMargins(margins.left(), margins.top(), margins.right(), margin);
}

} // namespace muralis
