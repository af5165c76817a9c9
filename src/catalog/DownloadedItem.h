#pragma once

#include "catalog/WallpaperItem.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QSize>
#include <QString>

#include <optional>

namespace muralis {

// One downloaded media file of the library, identified by its own `id`. Kept in
// "downloaded_items.json": the catalogue item's fields under their own names (its id
// as "originalId") beside the record's own below. The library holds at most one
// record per catalogue item.
struct DownloadedItem {
    QString id;                           // upper-case UUID text; kept by later downloads of the item
    WallpaperItem wallpaper;              // the catalogue item downloaded
    QString fileName;                     // "<item id>_<resolution>.jpg" or ".mp4"
    QString filePath;                     // absolute path of that file
    std::optional<QString> thumbnailPath; // photos only
    QDateTime downloadDate;               // when the record was first stored
    QString resolution;                   // one of the six resolution keys
    qint64 fileSize = 0;                  // bytes; 0 when unknown
    // The kept file's own width and height in pixels ("pixelWidth", "pixelHeight"),
    // which the resolution key does not tell: a size chosen by the user is kept under
    // the smallest key that holds it. Absent in records of earlier versions until the
    // file is measured.
    std::optional<QSize> pixelSize;
    // The file was fetched at a size the user chose ("customSize", kept only when
    // true), not at the key's own size, which the catalogue may serve a little off.
    bool customSize = false;

    // The size the file is shown as: its own when measured, else the catalogue item's.
    QSize shownPixelSize() const;

    QJsonObject toJson() const;
    // Nothing (and `error` set) when a field is missing or of the wrong type.
    static std::optional<DownloadedItem> fromJson(const QJsonObject& json, QString* error = nullptr);
};

} // namespace muralis

Q_DECLARE_METATYPE(muralis::DownloadedItem)
