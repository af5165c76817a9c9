#include "kit/ScrollViewStyling.h"

#include "kit/ClearScrollArea.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

namespace muralis {

namespace {

constexpr const char* kScrollBarStyle
    = "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0px; border: none; }"
      "QScrollBar::handle:vertical { background: rgba(0, 0, 0, 90); border-radius: 4px; min-height: 32px; }"
      "QScrollBar::handle:vertical:hover { background: rgba(0, 0, 0, 130); }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: none; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }";

} // namespace

void styleScrollView(QAbstractScrollArea* area)
{
    // An area whose bar is off on purpose (the sidebar) keeps it off, and its width.
    if (area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
        return;
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (QScrollBar* bar = area->verticalScrollBar()) {
        bar->setAttribute(Qt::WA_TranslucentBackground);
        bar->setStyleSheet(QString::fromLatin1(kScrollBarStyle));
    }
}

QScrollArea* makeClearScrollArea(const QString& objectName, QWidget* parent)
{
    auto* area = new ClearScrollArea(parent);
    area->setObjectName(objectName);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // Not a stop of its own: Tab reaches what it holds, scrolled into view.
    area->setFocusPolicy(Qt::NoFocus);
    // Styled at once too: the window-wide pass finds nothing while another program has the focus.
    styleScrollView(area);
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

void setClearContent(QScrollArea* area, QWidget* content)
{
    area->setWidget(content);
    content->setAutoFillBackground(false);
}

void styleScrollViewsRecursively(QWidget* view)
{
    if (!view)
        return;
    for (QObject* child : view->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow())
            continue;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) {
            styleScrollView(area);
            continue; // what lies inside a styled area keeps its own settings
        }
        styleScrollViewsRecursively(widget);
    }
}

void styleKeyWindowScrollViews()
{
    QWidget* window = QApplication::activeWindow();
    if (!window)
        return;
    styleScrollViewsRecursively(window);
}

void nameScrollBars(QAbstractScrollArea* area, const QString& what)
{
    area->verticalScrollBar()->setAccessibleName(what);
    area->horizontalScrollBar()->setAccessibleName(what);
}

} // namespace muralis
