/*
 * Turns a transparent widget into a drag handle for its window. A left press first asks the
 * platform to move the window. Only when that is refused does it follow the mouse itself, moving
 * the window by the offset stored at the press until the button is released.
 */
#include "app/WindowDragArea.h"

#include <QMouseEvent>
#include <QWindow>

namespace muralis {

WindowDragArea::WindowDragArea(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
}

void WindowDragArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Let the window manager move the window; where it cannot, move it by hand.
    QWindow* handle = window()->windowHandle();
    m_manualDrag = !(handle && handle->startSystemMove());
    // Keeps the pressed point under the cursor: a press at (500,300) on a frame at (400,280)
    // stores (100,20).
    m_pressOffset = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
    event->accept();
}

void WindowDragArea::mouseMoveEvent(QMouseEvent* event)
{
    if (m_manualDrag && (event->buttons() & Qt::LeftButton)) {
        window()->move(event->globalPosition().toPoint() - m_pressOffset);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void WindowDragArea::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared on any button's release, so later moves no longer drag.
    m_manualDrag = false;
    QWidget::mouseReleaseEvent(event);
}

} // namespace muralis
