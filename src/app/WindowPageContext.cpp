#include "app/WindowPageContext.h"

#include "app/MainWindow.h"

#include <QApplication>
#include <QWidget>

namespace muralis {

QWidget* WindowPageContext::window()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* widget : windows)
        if (widget->objectName() == MainWindow::ObjectName && qobject_cast<MainWindow*>(widget))
            return widget;
    return nullptr;
}

void WindowPageContext::showPage(MenuItem item)
{
    if (auto* main = qobject_cast<MainWindow*>(window()))
        main->showPage(item);
}

void WindowPageContext::presentSheet(QWidget* sheet)
{
    if (QWidget* main = window()) {
        sheet->setParent(main, Qt::Dialog);
        sheet->setWindowModality(Qt::WindowModal);
    }
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
    sheet->raise();
    sheet->activateWindow();
}

} // namespace muralis
