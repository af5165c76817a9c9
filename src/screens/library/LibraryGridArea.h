#pragma once

#include <QMetaObject>
#include <QString>

#include <functional>

class QScrollArea;
class QWidget;

namespace muralis {

class LibraryGridView;

// Where a library page shows its cards: a clear scroll area holding a
// LibraryGridView. Whenever the view scrolls or the grid changes, and while the
// page shows the grid, the cards in (or just beyond) the visible area are told
// they appear on screen.
class LibraryGridArea {
public:
    // The scroll area is named `scrollName` and made a child of `parent`;
    // `showsGrid` says whether the page shows the grid now.
    LibraryGridArea(const QString& scrollName, QWidget* parent, std::function<bool()> showsGrid, int paddingY);
    virtual ~LibraryGridArea();
    LibraryGridArea(const LibraryGridArea&) = delete;
    LibraryGridArea& operator=(const LibraryGridArea&) = delete;

    QScrollArea* scrollArea() const { return m_scrollArea; }
    LibraryGridView* gridView() const { return m_grid; }

    // Tells the cards in view that they appear, while the page shows the grid.
    void reveal();

private:
    std::function<bool()> m_showsGrid;
    QScrollArea* m_scrollArea = nullptr;
    LibraryGridView* m_grid = nullptr;
    QMetaObject::Connection m_connections[2];
};

} // namespace muralis
