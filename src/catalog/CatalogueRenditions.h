#pragma once

#include "catalog/WallpaperItem.h"

#include <QList>
#include <QSize>
#include <QString>

#include <optional>

namespace muralis {

// Which size or rendition of a catalogue item a view shows or offers.
namespace CatalogueRenditions {

struct Resolution {
    QString label; // "1920×1080"
    QString key;   // a resolution key, or a video rendition's quality ("" without one)
    QString link;  // the address the row fetches; empty for the standard sizes
    bool operator==(const Resolution&) const = default;
};

// What the download menu offers for `item`, each row named by the size it arrives
// in and carrying the address it fetches. A photo: its original, then the standard
// sizes that fit inside it (turned upright for an upright photo), largest first. A
// video: the renditions that the six keys fetch (DownloadAddress::videoFileFor,
// with the main screen's `screenPixels`), each once under the first key that
// fetches it, named by its width and height, largest first; the standard sizes for
// a video without renditions.
QList<Resolution> downloadResolutions(const WallpaperItem& item, const std::optional<QSize>& screenPixels);
// "1920×1080": a size's width, "×" and height, as every text names a size (kept
// in that order in a right-to-left paragraph by isolatedValue).
QString sizeLabel(qint64 width, qint64 height);
QString sizeLabel(QSize size);
// The five standard sizes below "original", largest first: "5760×3240" ("large3x")
// down to "640×360" ("small").
QList<Resolution> standardResolutions();
// What a video offers: its renditions whose two sides are known, largest area first
// (a stable sort); the standard sizes for an item without a list of renditions.
QList<Resolution> videoResolutions(const WallpaperItem& item);
// The smallest standard resolution that covers `width` x `height` in either
// orientation, else "original".
QString resolutionCovering(qint64 width, qint64 height);

// The picture a preview sheet shows: the original of a portrait photo (its preview
// size is too small to fill the sheet), else the preview address.
QString previewImageAddress(const WallpaperItem& item);
// The rendition a card's hover preview plays: the first file between 300 x 220 and
// 500 x 360 pixels, else the file whose area is nearest to 120000 pixels (the
// earliest on a tie), else the item's preview address.
QString hoverPreviewAddress(const WallpaperItem& item);

} // namespace CatalogueRenditions

} // namespace muralis
