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
// ".jpg" for a photo and ".mp4" for a video, and a photo's thumbnail, "thumb_<item id>.jpg".
bool isDownloadFileName(const QString& name);
bool isThumbnailFileName(const QString& name);

// The address fetched for `item` at `resolution`. A photo takes its catalogue
// sizes; a video always takes one of its video renditions (never its still picture):
// at "original" the smallest rendition that covers the main screen (`screenPixels`,
// absent when there is no screen), at "large3x" the preferred rendition, and at the
// smaller keys the largest rendition whose short side fits the key's size.
QString addressFor(const WallpaperItem& item, const QString& resolution, const std::optional<QSize>& screenPixels);

// The rendition of a video at "original" (with the log lines of the choice).
QString bestVideoURL(const WallpaperItem& item, const std::optional<QSize>& screenPixels);

} // namespace DownloadAddress

} // namespace muralis
