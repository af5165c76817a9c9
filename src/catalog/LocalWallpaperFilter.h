#pragma once

#include "catalog/LocalWallpaperItem.h"

#include <QList>
#include <QString>

namespace muralis {

// The type filter of the local page.
enum class LocalWallpaperFilter {
    all,
    images,
    videos,
};

namespace LocalWallpaperFilters {

// all, images, videos.
QList<LocalWallpaperFilter> allCases();
// The key of the filter's chip title: "filter_all", "type_photo", "type_video".
QString titleKey(LocalWallpaperFilter filter);
// Whether the filter keeps `item`.
bool keeps(LocalWallpaperFilter filter, const LocalWallpaperItem& item);
// `items` that the filter keeps, in their order.
QList<LocalWallpaperItem> filtered(const QList<LocalWallpaperItem>& items, LocalWallpaperFilter filter);

} // namespace LocalWallpaperFilters

} // namespace muralis
