#pragma once

#include "catalog/CatalogueRenditions.h"
#include "catalog/WallpaperItem.h"

#include <QList>
#include <QWidget>

namespace muralis {

class DownloadQueue;
class LibraryStore;
class DisplayManager;

// The small dark panel in a previewed video's bottom-trailing corner: up to five of
// the item's renditions, largest first, each with a green check when the library
// holds a download of the item that fetched that rendition's file. An item without
// a list of renditions shows the five standard sizes, checked by their keys.
// The checks are worked out when the library's downloads or the screens change (a
// download at "original" names a rendition by the main screen's size), never while
// painting, which happens for every frame of the video beneath.
class VideoResolutionOverlay final : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaxRows = 5;
    static constexpr int Padding = 12;
    static constexpr int Spacing = 8;
    static constexpr int RowSpacing = 4;
    static constexpr qreal CornerRadius = 12;
    static constexpr qreal TitleSize = 12;
    static constexpr qreal LabelSize = 13;
    static constexpr qreal CheckSize = 12;
    static constexpr int RowPaddingX = 8;
    static constexpr int RowPaddingY = 4;
    static constexpr qreal RowCornerRadius = 6;
    static constexpr int RowContentSpacing = 8;

    // A rendition, or a standard size for an item without renditions.
    using Row = CatalogueRenditions::Resolution;

    VideoResolutionOverlay(const WallpaperItem& wallpaper, LibraryStore& library, DownloadQueue& downloads,
                           DisplayManager& displays, QWidget* parent = nullptr);

    // The rows on show (at most five) and whether each has its check (false for a
    // row that is not on show).
    QList<Row> shownRows() const { return m_rows; }
    bool isMarked(const Row& row) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Works out the checks again from the library's records; redraws when one changed.
    void updateMarks();

    WallpaperItem m_wallpaper;
    LibraryStore& m_library;
    DownloadQueue& m_downloads;
    QList<Row> m_rows;
    QList<bool> m_marks; // one per row of m_rows
};

} // namespace muralis
