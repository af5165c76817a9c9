/*
 * Maps each local-page type filter to its chip title key and to a test on a scanned item's isVideo
 * flag, then filters a list with that test, keeping the list's order.
 */
#include "catalog/LocalWallpaperFilter.h"

namespace muralis::LocalWallpaperFilters {

QList<LocalWallpaperFilter> allCases()
{
    return {LocalWallpaperFilter::all, LocalWallpaperFilter::images, LocalWallpaperFilter::videos};
}

QString titleKey(LocalWallpaperFilter filter)
{
    switch (filter) {
    case LocalWallpaperFilter::all:
        return QStringLiteral("filter_all");
    case LocalWallpaperFilter::images:
        return QStringLiteral("type_photo");
    case LocalWallpaperFilter::videos:
        return QStringLiteral("type_video");
    }
    // Reached only for a value outside the three enumerators, which gets an empty key.
    return {};
}

bool keeps(LocalWallpaperFilter filter, const LocalWallpaperItem& item)
{
    switch (filter) {
    case LocalWallpaperFilter::all:
        return true;
    case LocalWallpaperFilter::images:
        return !item.isVideo;
    case LocalWallpaperFilter::videos:
        return item.isVideo;
    }
    // A value outside the three enumerators keeps no item.
    return false;
}

QList<LocalWallpaperItem> filtered(const QList<LocalWallpaperItem>& items, LocalWallpaperFilter filter)
{
    QList<LocalWallpaperItem> kept;
    for (const LocalWallpaperItem& item : items)
        if (keeps(filter, item))
            kept.append(item);
    return kept;
}

} // namespace muralis::LocalWallpaperFilters
