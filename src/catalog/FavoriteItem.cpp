#include "catalog/FavoriteItem.h"

#include "catalog/LibraryFile.h"

#include <QUuid>

namespace muralis {

namespace {
const QString kId = QStringLiteral("id");
const QString kOriginalId = QStringLiteral("originalId");
const QString kFavoriteDate = QStringLiteral("favoriteDate");
} // namespace

QString newRecordId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

FavoriteItem FavoriteItem::make(const WallpaperItem& item, const QDateTime& now)
{
    FavoriteItem favorite;
    favorite.id = newRecordId();
    favorite.originalId = item.id;
    favorite.width = item.width;
    favorite.height = item.height;
    favorite.photographer = item.photographer;
    favorite.photographerUrl = item.photographerUrl;
    favorite.avgColor = item.avgColor;
    favorite.thumbnailUrl = item.thumbnailUrl;
    favorite.previewUrl = item.previewUrl;
    favorite.originalUrl = item.originalUrl;
    favorite.alt = item.alt;
    favorite.isVideo = item.isVideo;
    favorite.duration = item.duration;
    favorite.videoFiles = item.videoFiles;
    favorite.favoriteDate = now;
    return favorite;
}

WallpaperItem FavoriteItem::wallpaperItem() const
{
    WallpaperItem item;
    item.id = originalId;
    item.width = width;
    item.height = height;
    item.photographer = photographer;
    item.photographerUrl = photographerUrl;
    item.avgColor = avgColor;
    item.thumbnailUrl = thumbnailUrl;
    item.previewUrl = previewUrl;
    item.originalUrl = originalUrl;
    item.alt = alt;
    item.isVideo = isVideo;
    item.duration = duration;
    item.videoFiles = videoFiles;
    return item;
}

QJsonObject FavoriteItem::toJson() const
{
    // The catalogue fields under their own names, then the favourite's own.
    QJsonObject json = wallpaperItem().toJson();
    json.insert(kId, id);
    json.insert(kOriginalId, originalId);
    json.insert(kFavoriteDate, toReferenceSeconds(favoriteDate));
    return json;
}

std::optional<FavoriteItem> FavoriteItem::fromJson(const QJsonObject& json, QString* error)
{
    auto fail = [error](const QString& text) -> std::optional<FavoriteItem> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    const QJsonValue id = json.value(kId);
    const QJsonValue originalId = json.value(kOriginalId);
    const QJsonValue date = json.value(kFavoriteDate);
    if (!id.isString())
        return fail(QStringLiteral("key \"id\" missing or not a string"));
    if (!originalId.isString())
        return fail(QStringLiteral("key \"originalId\" missing or not a string"));
    if (!date.isDouble())
        return fail(QStringLiteral("key \"favoriteDate\" missing or not a number"));

    QJsonObject catalogue = json;
    catalogue.insert(kId, originalId);
    const auto item = WallpaperItem::fromJson(catalogue, error);
    if (!item)
        return std::nullopt;
    FavoriteItem favorite = make(*item, fromReferenceSeconds(date.toDouble()));
    favorite.id = id.toString();
    return favorite;
}

} // namespace muralis
