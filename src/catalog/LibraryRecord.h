#pragma once

#include "catalog/WallpaperItem.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace muralis {

// A library record's JSON (downloads and favourites) starts from its catalogue item's
// fields under their own names, with the record's own "id" over the item's and the
// item's id kept as "originalId".
inline QJsonObject recordJson(const QString& recordId, const WallpaperItem& item)
{
    QJsonObject json = item.toJson();
    json.insert(QStringLiteral("id"), recordId);
    json.insert(QStringLiteral("originalId"), item.id);
    return json;
}

// The catalogue item kept in a record's JSON ("originalId" read as the item's id).
inline std::optional<WallpaperItem> recordItemFromJson(const QJsonObject& json, QString* error)
{
    QJsonObject catalogue = json;
    catalogue.insert(QStringLiteral("id"), json.value(QStringLiteral("originalId")));
    return WallpaperItem::fromJson(catalogue, error);
}

} // namespace muralis
