#pragma once

#include "catalog/WallpaperItem.h"

#include <QList>
#include <QWidget>

namespace muralis {

class DataManager;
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

    struct Row {
        QString label; // "1920×1080"
        QString key;   // the rendition's quality ("" without one), or a standard resolution key
        QString link;  // the rendition's address; empty for the standard sizes
        bool operator==(const Row&) const = default;
    };

    VideoResolutionOverlay(const WallpaperItem& wallpaper, DataManager& library, DisplayManager& displays,
                           QWidget* parent = nullptr);

    // The rows of `wallpaper`, largest area first (a stable sort).
    static QList<Row> availableResolutions(const WallpaperItem& wallpaper);
    // The pixel area a label such as "1920×1080" names; 0 when it names no two whole numbers.
    static qint64 pixelArea(const QString& label);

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
    DataManager& m_library;
    QList<Row> m_rows;
    QList<bool> m_marks; // one per row of m_rows
};

} // namespace muralis
