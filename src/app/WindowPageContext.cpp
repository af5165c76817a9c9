#include "app/WindowPageContext.h"

#include "app/MainWindow.h"
#include "kit/FocusOrder.h"

#include <QWidget>

namespace muralis {

QWidget* WindowPageContext::window()
{
    return &m_window;
}

void WindowPageContext::showPage(MenuItem item)
{
    m_window.showPage(item);
}

void WindowPageContext::presentSheet(QWidget* sheet)
{
    // When the sheet goes, the control that opened it has the keyboard again.
    FocusOrder::returnFocusWhenHidden(sheet);
    sheet->setParent(&m_window, Qt::Dialog);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
    sheet->raise();
    sheet->activateWindow();
}

} // namespace muralis
