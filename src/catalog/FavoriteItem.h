#pragma once

#include "catalog/PexelsVideoFile.h"
#include "catalog/WallpaperItem.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace muralis {

// One favourite of the library, identified by its own `id`. Kept in
// "favorite_items.json" under the field names below.
struct FavoriteItem {
    QString id;         // upper-case UUID text, made when the favourite is added
    QString originalId; // the catalogue item's id
    qint64 width = 0;
    qint64 height = 0;
    QString photographer;
    QString photographerUrl;
    QString avgColor;
    QString thumbnailUrl;
    QString previewUrl;
    QString originalUrl;
    QString alt;
    bool isVideo = false;
    std::optional<qint64> duration;
    std::optional<QList<PexelsVideoFile>> videoFiles;
    QDateTime favoriteDate;

    // A new favourite of `item`, dated `now`.
    static FavoriteItem make(const WallpaperItem& item, const QDateTime& now);
    // The catalogue item again: `originalId` becomes `id`; the favourite's own id and date are dropped.
    WallpaperItem wallpaperItem() const;

    QJsonObject toJson() const;
    // Nothing (and `error` set) when a field is missing or of the wrong type.
    static std::optional<FavoriteItem> fromJson(const QJsonObject& json, QString* error = nullptr);
};

// A new random UUID in upper case, as the library records keep them.
QString newRecordId();

} // namespace muralis

Q_DECLARE_METATYPE(muralis::FavoriteItem)
