#pragma once

#include "catalog/WallpaperItem.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace muralis {

// Rules for what a download may fetch and where it may store it.
namespace DownloadAddress {

// The six resolution keys, largest first.
const QStringList& resolutionKeys();
bool isResolutionKey(const QString& key);
// Catalogue ids are "photo_" or "video_" and the catalogue number.
bool isCatalogueId(const QString& id);
// Names this program gives its files: a download, "<item id>_<resolution key>" with
// ".jpg" for a photo and ".mp4" for a video, and a photo's thumbnail, "thumb_<item id>.jpg";
// either with a number (" (2)") before its extension where a file the program did not
// make had the name.
bool isDownloadFileName(const QString& name);
bool isThumbnailFileName(const QString& name);

// The address fetched for `item` at `resolution`. A photo at "original" is its
// original file; at the other keys the catalogue's image service makes it the key's
// size (photoSize) from the original. A video always takes one of its video
// renditions (never its still picture): videoFileFor.
QString addressFor(const WallpaperItem& item, const QString& resolution, const std::optional<QSize>& screenPixels);

// The size a photo at a standard key arrives in: the key's size ("large" 1920 x 1080
// ... "small" 640 x 360), turned upright for an upright photo, and scaled down to fit
// inside a smaller photo (nothing is blown up). None at "original" (the photo's own
// size) and for anything else.
std::optional<QSize> photoSize(const WallpaperItem& item, const QString& resolution);
// The key's own size, upright for an upright photo, whatever the photo's size.
std::optional<QSize> keySize(const WallpaperItem& item, const QString& resolution);
// The photo's address asking the image service for exactly `size` pixels (`w`, `h`
// and `fit=crop`, in place of those the address has, and without a `dpr` that
// would multiply them).
QString photoAddressAt(const WallpaperItem& item, QSize size);

// The rendition a video takes at `resolution`: at "original" the smallest one that
// covers the main screen (`screenPixels`, absent when there is no screen), at
// "large3x" the preferred one, and at the smaller keys the largest one whose short
// side fits the key's size (else the smallest). None for an item without renditions.
std::optional<PexelsVideoFile> videoFileFor(const WallpaperItem& item, const QString& resolution,
                                            const std::optional<QSize>& screenPixels);

} // namespace DownloadAddress

} // namespace muralis
