/*
 * Makes favourite records and turns them into JSON and back. newRecordId gives each record a fresh
 * upper-case UUID, and toJson adds the date to recordJson's fields. fromJson checks "id",
 * "originalId" and the date before parsing the catalogue item with recordItemFromJson.
 */
#include "catalog/FavoriteItem.h"

#include "catalog/JsonFields.h"
#include "catalog/LibraryFile.h"
#include "catalog/LibraryRecord.h"

#include <QUuid>

namespace muralis {

namespace {
const QString kFavoriteDate = QStringLiteral("favoriteDate");
} // namespace

QString newRecordId()
{
    // WithoutBraces gives the hyphenated 36-character form, upper-cased to match the ids the
    // records keep.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

FavoriteItem FavoriteItem::make(const WallpaperItem& item, const QDateTime& now)
{
    return FavoriteItem{newRecordId(), item, now};
}

QJsonObject FavoriteItem::toJson() const
{
    QJsonObject json = recordJson(id, wallpaper);
    json.insert(kFavoriteDate, toReferenceSeconds(favoriteDate));
    return json;
}

std::optional<FavoriteItem> FavoriteItem::fromJson(const QJsonObject& json, QString* error)
{
    JsonFields fields(json);
    const QString id = fields.text(QStringLiteral("id"));
    // Only checked; its value is not kept here.
    fields.text(QStringLiteral("originalId"));
    const double date = fields.number(kFavoriteDate);
    if (!fields.ok()) {
        if (error)
            *error = fields.error();
        return std::nullopt;
    }
    auto item = recordItemFromJson(json, error);
    if (!item)
        return std::nullopt;
    return FavoriteItem{id, std::move(*item), fromReferenceSeconds(date)};
}

} // namespace muralis
