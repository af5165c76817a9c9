#include "kit/ClearScrollArea.h"

#include "kit/CircularProgressView.h"
#include "kit/GlobalFloatingNotification.h"

#include <QApplication>
#include <QEvent>

#include <algorithm>

namespace muralis {

namespace {
const char* const kFloatsOverPages = "muralisFloatsOverPages";
} // namespace

void ClearScrollArea::floatOverPages(QWidget* widget)
{
    widget->setProperty(kFloatsOverPages, true);
}

ClearScrollArea::ClearScrollArea(QWidget* parent) : QScrollArea(parent)
{}

void ClearScrollArea::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    followNotices();
    updateClearance();
}

void ClearScrollArea::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    updateClearance();
}

void ClearScrollArea::followNotices()
{
    // The notice layers of the window this area is in (the main window's content,
    // or a sheet of its own); they may come after the page.
    for (GlobalFloatingNotification* notice : window()->findChildren<GlobalFloatingNotification*>()) {
        if (m_followed.contains(notice))
            continue;
        m_followed.append(notice);
        connect(notice, &GlobalFloatingNotification::coveredAreaChanged, this, &ClearScrollArea::updateClearance);
    }
    for (QWidget* floating : window()->findChildren<QWidget*>()) {
        if (!floating->property(kFloatsOverPages).toBool() || m_floating.contains(floating))
            continue;
        m_floating.append(floating);
        floating->installEventFilter(this);
    }
}

bool ClearScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (m_floating.contains(qobject_cast<QWidget*>(watched)))
            updateClearance();
        break;
    default:
        break;
    }
    return QScrollArea::eventFilter(watched, event);
}

int ClearScrollArea::floatingClearance() const
{
    int clearance = 0;
    for (const QPointer<QWidget>& floating : m_floating) {
        if (!floating || !floating->isVisible() || floating->window() != window())
            continue;
        const QRect here(mapFrom(window(), floating->mapTo(window(), QPoint(0, 0))), floating->size());
        // Only what lies over the area's top edge; lower down it is the page's own affair.
        if (!here.intersects(rect()) || here.top() > rect().top() + here.height())
            continue;
        clearance = std::max(clearance, here.bottom() + 1 - rect().top() + NoticeGap);
    }
    return clearance;
}

void ClearScrollArea::updateClearance()
{
    int clearance = 0;
    bool nested = false;
    for (QWidget* ancestor = parentWidget(); ancestor && !nested; ancestor = ancestor->parentWidget())
        nested = qobject_cast<ClearScrollArea*>(ancestor) != nullptr;
    if (!nested && isVisible()) {
        for (const QPointer<GlobalFloatingNotification>& notice : std::as_const(m_followed)) {
            if (!notice || !notice->isVisible())
                continue;
            const QRect covered = notice->coveredArea();
            if (covered.isEmpty())
                continue;
            // Through the window, which holds both.
            if (notice->window() != window())
                continue;
            const QRect here(mapFrom(window(), notice->mapTo(window(), covered.topLeft())), covered.size());
            if (!here.intersects(rect()))
                continue;
            clearance = std::max(clearance, rect().bottom() + 1 - here.top() + NoticeGap);
        }
        // However large the card, the area keeps half its height for its content.
        clearance = std::clamp(clearance, 0, height() / 2);
    }
    const int top = !nested && isVisible() ? std::clamp(floatingClearance(), 0, height() / 4) : 0;
    if (clearance == m_clearance && top == m_topClearance)
        return;
    m_clearance = clearance;
    m_topClearance = top;
    setViewportMargins(0, top, 0, clearance);
    // The control the keyboard is on stays in sight when a notice takes the bottom.
    if (QWidget* focus = QApplication::focusWidget(); focus && widget() && widget()->isAncestorOf(focus))
        ensureWidgetVisible(focus, FocusMargin, FocusMargin);
}

} // namespace muralis
