#pragma once

#include "catalog/DownloadedItem.h"

#include <QList>
#include <QString>

#include <optional>

namespace muralis {

// The type filter of the downloads page. Its raw value is also the key of the
// chip's title.
enum class DownloadFilter {
    all,
    images,
    videos,
};

namespace DownloadFilters {

// all, images, videos.
QList<DownloadFilter> allCases();
// "filter_all", "type_photo", "type_video".
QString rawValue(DownloadFilter filter);
// The case of exactly one of the three raw values; none for any other text.
std::optional<DownloadFilter> fromRawValue(const QString& raw);
// The records the filter keeps, in the store's order.
QList<DownloadedItem> filtered(const QList<DownloadedItem>& items, DownloadFilter filter);

} // namespace DownloadFilters

} // namespace muralis
