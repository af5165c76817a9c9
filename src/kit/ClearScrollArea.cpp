#include "kit/ClearScrollArea.h"

#include "kit/CircularProgressView.h"
#include "kit/GlobalFloatingNotification.h"

#include <algorithm>

namespace muralis {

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
    if (clearance == m_clearance)
        return;
    m_clearance = clearance;
    setViewportMargins(0, 0, 0, clearance);
}

} // namespace muralis
