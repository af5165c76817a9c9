#include "catalog/DownloadedItem.h"

#include "catalog/LibraryFile.h"

#include <cmath>

namespace muralis {

namespace {
const QString kId = QStringLiteral("id");
const QString kOriginalId = QStringLiteral("originalId");
const QString kFileName = QStringLiteral("fileName");
const QString kFilePath = QStringLiteral("filePath");
const QString kThumbnailPath = QStringLiteral("thumbnailPath");
const QString kDownloadDate = QStringLiteral("downloadDate");
const QString kResolution = QStringLiteral("resolution");
const QString kFileSize = QStringLiteral("fileSize");

// A JSON number that holds a whole 64-bit value.
std::optional<qint64> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::floor(number) != number)
        return std::nullopt;
    return value.toInteger();
}
} // namespace

WallpaperItem DownloadedItem::wallpaperItem() const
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

void DownloadedItem::setCatalogueFields(const WallpaperItem& item)
{
    width = item.width;
    height = item.height;
    photographer = item.photographer;
    photographerUrl = item.photographerUrl;
    avgColor = item.avgColor;
    thumbnailUrl = item.thumbnailUrl;
    previewUrl = item.previewUrl;
    originalUrl = item.originalUrl;
    alt = item.alt;
    isVideo = item.isVideo;
    duration = item.duration;
    videoFiles = item.videoFiles;
}

QJsonObject DownloadedItem::toJson() const
{
    QJsonObject json = wallpaperItem().toJson();
    json.insert(kId, id);
    json.insert(kOriginalId, originalId);
    json.insert(kFileName, fileName);
    json.insert(kFilePath, filePath);
    if (thumbnailPath)
        json.insert(kThumbnailPath, *thumbnailPath);
    json.insert(kDownloadDate, toReferenceSeconds(downloadDate));
    json.insert(kResolution, resolution);
    json.insert(kFileSize, fileSize);
    return json;
}

std::optional<DownloadedItem> DownloadedItem::fromJson(const QJsonObject& json, QString* error)
{
    auto fail = [error](const QString& text) -> std::optional<DownloadedItem> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    for (const QString& key : {kId, kOriginalId, kFileName, kFilePath, kResolution}) {
        if (!json.value(key).isString())
            return fail(QStringLiteral("key \"%1\" missing or not a string").arg(key));
    }
    const QJsonValue thumbnail = json.value(kThumbnailPath);
    if (!thumbnail.isUndefined() && !thumbnail.isNull() && !thumbnail.isString())
        return fail(QStringLiteral("key \"thumbnailPath\" not a string"));
    const QJsonValue date = json.value(kDownloadDate);
    if (!date.isDouble())
        return fail(QStringLiteral("key \"downloadDate\" missing or not a number"));
    const auto size = wholeNumber(json.value(kFileSize));
    if (!size)
        return fail(QStringLiteral("key \"fileSize\" missing or not an integer"));

    QJsonObject catalogue = json;
    catalogue.insert(kId, json.value(kOriginalId));
    const auto item = WallpaperItem::fromJson(catalogue, error);
    if (!item)
        return std::nullopt;

    DownloadedItem record;
    record.id = json.value(kId).toString();
    record.originalId = item->id;
    record.fileName = json.value(kFileName).toString();
    record.filePath = json.value(kFilePath).toString();
    if (thumbnail.isString())
        record.thumbnailPath = thumbnail.toString();
    record.setCatalogueFields(*item);
    record.downloadDate = fromReferenceSeconds(date.toDouble());
    record.resolution = json.value(kResolution).toString();
    record.fileSize = *size;
    return record;
}

} // namespace muralis
