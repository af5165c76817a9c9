#pragma once

#include "catalog/PexelsVideoFile.h"
#include "catalog/WallpaperItem.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QSize>
#include <QString>

#include <optional>

namespace muralis {

// One downloaded media file of the library, identified by its own `id`. Kept in
// "downloaded_items.json" under the field names below. The library holds at most
// one record per catalogue item.
struct DownloadedItem {
    QString id;                           // upper-case UUID text; kept by later downloads of the item
    QString originalId;                   // the catalogue item's id
    QString fileName;                     // "<item id>_<resolution>.jpg" or ".mp4"
    QString filePath;                     // absolute path of that file
    std::optional<QString> thumbnailPath; // photos only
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
    QDateTime downloadDate; // when the record was first stored
    QString resolution;     // one of the six resolution keys
    qint64 fileSize = 0;    // bytes; 0 when unknown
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

    // The catalogue item this record was downloaded from.
    WallpaperItem wallpaperItem() const;
    // Copies the catalogue fields (width to videoFiles) from `item`.
    void setCatalogueFields(const WallpaperItem& item);

    QJsonObject toJson() const;
    // Nothing (and `error` set) when a field is missing or of the wrong type.
    static std::optional<DownloadedItem> fromJson(const QJsonObject& json, QString* error = nullptr);
};

} // namespace muralis

Q_DECLARE_METATYPE(muralis::DownloadedItem)
