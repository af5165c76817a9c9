/*
 * Names the three type filters of the downloads page, maps each to the string key that also titles
 * its chip and back, and narrows a list of downloaded records to one filter. `fromRawValue`
 * reverses `rawValue` by searching `allCases`.
 */
#include "screens/library/DownloadFilter.h"

namespace muralis::DownloadFilters {

QList<DownloadFilter> allCases()
{
    return {DownloadFilter::all, DownloadFilter::images, DownloadFilter::videos};
}

QString rawValue(DownloadFilter filter)
{
    switch (filter) {
    case DownloadFilter::all:
        return QStringLiteral("filter_all");
    case DownloadFilter::images:
        return QStringLiteral("type_photo");
    case DownloadFilter::videos:
        return QStringLiteral("type_video");
    }
    // Reached only by a value outside the three enumerators.
    return {};
}

std::optional<DownloadFilter> fromRawValue(const QString& raw)
{
    // Compares exactly, so case or spacing differences give none.
    for (DownloadFilter filter : allCases())
        if (rawValue(filter) == raw)
            return filter;
    return std::nullopt;
}

QList<DownloadedItem> filtered(const QList<DownloadedItem>& items, DownloadFilter filter)
{
    // The input comes back as it stands for all.
    if (filter == DownloadFilter::all)
        return items;
    QList<DownloadedItem> kept;
    for (const DownloadedItem& item : items)
        if (item.wallpaper.isVideo == (filter == DownloadFilter::videos))
            kept.append(item);
    return kept;
}

} // namespace muralis::DownloadFilters
