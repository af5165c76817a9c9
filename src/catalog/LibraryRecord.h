#pragma once

#include "catalog/WallpaperItem.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace muralis {

// What the library's records (downloads and favourites) keep of their catalogue
// item: every field but the id, which a record keeps as `originalId`.
template<typename Record>
void setCatalogueFields(Record& record, const WallpaperItem& item)
{
    record.width = item.width;
    record.height = item.height;
    record.photographer = item.photographer;
    record.photographerUrl = item.photographerUrl;
    record.avgColor = item.avgColor;
    record.thumbnailUrl = item.thumbnailUrl;
    record.previewUrl = item.previewUrl;
    record.originalUrl = item.originalUrl;
    record.alt = item.alt;
    record.isVideo = item.isVideo;
    record.duration = item.duration;
    record.videoFiles = item.videoFiles;
}

// The catalogue item again: `originalId` becomes its id.
template<typename Record>
WallpaperItem catalogueItem(const Record& record)
{
    WallpaperItem item;
    item.id = record.originalId;
    item.width = record.width;
    item.height = record.height;
    item.photographer = record.photographer;
    item.photographerUrl = record.photographerUrl;
    item.avgColor = record.avgColor;
    item.thumbnailUrl = record.thumbnailUrl;
    item.previewUrl = record.previewUrl;
    item.originalUrl = record.originalUrl;
    item.alt = record.alt;
    item.isVideo = record.isVideo;
    item.duration = record.duration;
    item.videoFiles = record.videoFiles;
    return item;
}

// A record's JSON starts from its item's fields under their own names, with the
// record's own "id" and "originalId" over them.
template<typename Record>
QJsonObject recordJson(const Record& record)
{
    QJsonObject json = catalogueItem(record).toJson();
    json.insert(QStringLiteral("id"), record.id);
    json.insert(QStringLiteral("originalId"), record.originalId);
    return json;
}

// The catalogue item kept in a record's JSON ("originalId" read as the item's id).
inline std::optional<WallpaperItem> catalogueItemFromRecordJson(const QJsonObject& json, QString* error)
{
    QJsonObject catalogue = json;
    catalogue.insert(QStringLiteral("id"), json.value(QStringLiteral("originalId")));
    return WallpaperItem::fromJson(catalogue, error);
}

} // namespace muralis
