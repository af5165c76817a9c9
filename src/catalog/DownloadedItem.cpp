/*
 * Turns a downloaded-item record into JSON and back. toJson starts from recordJson's object (the
 * catalogue item's fields with the record id) and adds the record's own fields, writing optional
 * ones only when present. fromJson reads those fields through JsonFields, gives up before the
 * catalogue item is parsed if any failed, then takes the item from recordItemFromJson and keeps a
 * stored pixel size only when it is plausible.
 */
#include "catalog/DownloadedItem.h"

#include "catalog/JsonFields.h"
#include "catalog/LibraryFile.h"
#include "catalog/LibraryRecord.h"

namespace muralis {

namespace {
const QString kFileName = QStringLiteral("fileName");
const QString kFilePath = QStringLiteral("filePath");
const QString kThumbnailPath = QStringLiteral("thumbnailPath");
const QString kDownloadDate = QStringLiteral("downloadDate");
const QString kResolution = QStringLiteral("resolution");
const QString kFileSize = QStringLiteral("fileSize");
const QString kPixelWidth = QStringLiteral("pixelWidth");
const QString kPixelHeight = QStringLiteral("pixelHeight");
const QString kCustomSize = QStringLiteral("customSize");
} // namespace

QSize DownloadedItem::shownPixelSize() const
{
    // With no measured size, the catalogue item's width and height are shown instead, cast to int.
    return pixelSize.value_or(QSize(int(wallpaper.width), int(wallpaper.height)));
}

QJsonObject DownloadedItem::toJson() const
{
    QJsonObject json = recordJson(id, wallpaper);
    json.insert(kFileName, fileName);
    json.insert(kFilePath, filePath);
    if (thumbnailPath)
        json.insert(kThumbnailPath, *thumbnailPath);
    json.insert(kDownloadDate, toReferenceSeconds(downloadDate));
    json.insert(kResolution, resolution);
    json.insert(kFileSize, fileSize);
    if (pixelSize) {
        json.insert(kPixelWidth, pixelSize->width());
        json.insert(kPixelHeight, pixelSize->height());
    }
    if (customSize)
        json.insert(kCustomSize, true);
    return json;
}

std::optional<DownloadedItem> DownloadedItem::fromJson(const QJsonObject& json, QString* error)
{
    JsonFields fields(json);
    DownloadedItem record;
    record.id = fields.text(QStringLiteral("id"));
    // Read only so that a missing or mistyped "originalId" fails the record; its value is not kept
    // here.
    fields.text(QStringLiteral("originalId"));
    record.fileName = fields.text(kFileName);
    record.filePath = fields.text(kFilePath);
    record.resolution = fields.text(kResolution);
    record.thumbnailPath = fields.optionalText(kThumbnailPath);
    record.downloadDate = fromReferenceSeconds(fields.number(kDownloadDate));
    record.fileSize = fields.integer(kFileSize);
    const std::optional<qint64> pixelWidth = fields.optionalInteger(kPixelWidth);
    const std::optional<qint64> pixelHeight = fields.optionalInteger(kPixelHeight);
    // The record's own fields are checked before recordItemFromJson runs, so `error` then comes
    // from JsonFields.
    if (!fields.ok()) {
        if (error)
            *error = fields.error();
        return std::nullopt;
    }
    auto item = recordItemFromJson(json, error);
    if (!item)
        return std::nullopt;
    record.wallpaper = std::move(*item);
    // A size that is not a picture's is left to be measured again.
    constexpr qint64 kLargestSide = 1'000'000;
    // Both sides must be present and within 1..1,000,000. A width of 0 or of 2,000,000 leaves
    // pixelSize empty, so shownPixelSize falls back to the catalogue size until the file is
    // measured again. The bound also keeps both values within int before the cast.
    if (pixelWidth && pixelHeight && *pixelWidth >= 1 && *pixelHeight >= 1 && *pixelWidth <= kLargestSide
        && *pixelHeight <= kLargestSide)
        record.pixelSize = QSize(int(*pixelWidth), int(*pixelHeight));
    // Read directly with a default of false, not through JsonFields, because toJson leaves the key
    // out when it is false.
    record.customSize = json.value(kCustomSize).toBool(false);
    return record;
}

} // namespace muralis
