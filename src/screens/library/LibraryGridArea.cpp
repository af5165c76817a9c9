/*
 * Sets up a library page's scroll area around a LibraryGridView. It calls reveal() whenever the
 * vertical scroll bar's value or range changes, so cards that are scrolled into view, or left in
 * view after the content resizes, are told they appear.
 */
#include "screens/library/LibraryGridArea.h"

#include "kit/ScrollViewStyling.h"
#include "screens/library/LibraryGridView.h"

#include <QRect>
#include <QScrollArea>
#include <QScrollBar>

namespace muralis {

LibraryGridArea::LibraryGridArea(const QString& scrollName, QWidget* parent, std::function<bool()> showsGrid,
                                 int paddingY)
    : m_showsGrid(std::move(showsGrid))
{
    m_scrollArea = makeClearScrollArea(scrollName, parent);
    m_grid = new LibraryGridView;
    m_grid->setPaddingY(paddingY);
    setClearContent(m_scrollArea, m_grid);
    const QScrollBar* bar = m_scrollArea->verticalScrollBar();
    m_connections[0] = QObject::connect(bar, &QScrollBar::valueChanged, m_scrollArea, [this] { reveal(); });
    m_connections[1] = QObject::connect(bar, &QScrollBar::rangeChanged, m_scrollArea, [this] { reveal(); });
}

LibraryGridArea::~LibraryGridArea()
{
    // The scroll area outlives this object while its parent page is torn down.
    for (const QMetaObject::Connection& connection : m_connections)
        QObject::disconnect(connection);
}

void LibraryGridArea::reveal()
{
    // A null showsGrid counts as always showing.
    if (m_showsGrid && !m_showsGrid())
        return;
    const QWidget* viewport = m_scrollArea->viewport();
    // The visible rectangle in grid coordinates starts at the scroll offset: scrolled to 400 with
    // a 600-high viewport, it spans y 400 to 1000.
    m_grid->revealCards(QRect(QPoint(0, m_scrollArea->verticalScrollBar()->value()), viewport->size()));
}

} // namespace muralis
