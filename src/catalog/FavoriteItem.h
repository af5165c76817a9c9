#pragma once

#include "catalog/WallpaperItem.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>

namespace muralis {

// One favourite of the library, identified by its own `id`. Kept in
// "favorite_items.json": the catalogue item's fields under their own names (its id
// as "originalId") beside "id" and "favoriteDate".
struct FavoriteItem {
    QString id;              // upper-case UUID text, made when the favourite is added
    WallpaperItem wallpaper; // the catalogue item
    QDateTime favoriteDate;

    // A new favourite of `item`, dated `now`.
    static FavoriteItem make(const WallpaperItem& item, const QDateTime& now);

    QJsonObject toJson() const;
    // Nothing (and `error` set) when a field is missing or of the wrong type.
    static std::optional<FavoriteItem> fromJson(const QJsonObject& json, QString* error = nullptr);
};

// A new random UUID in upper case, as the library records keep them.
QString newRecordId();

} // namespace muralis

Q_DECLARE_METATYPE(muralis::FavoriteItem)
