#pragma once

#include "catalog/WallpaperItem.h"

#include <QList>
#include <QString>

namespace muralis {

// Which size or rendition of a catalogue item a view shows or offers.
namespace CatalogueRenditions {

struct Resolution {
    QString label; // "1920×1080"
    QString key;   // a resolution key, or a video rendition's quality ("" without one)
    QString link;  // a rendition's address; empty for the standard sizes
    bool operator==(const Resolution&) const = default;
};

// The sizes a download may ask for: "original" (labelled "original_size"), then the
// five standard sizes, largest first.
QList<Resolution> downloadResolutions();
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
