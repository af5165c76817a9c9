/*
 * Turns catalogue photo and video records into the single item type used everywhere, and writes it
 * to and reads it back from JSON. The id prefixes keep a photo and a video with the same catalogue
 * number apart. Photos and videos fill the same fields with different fallbacks, and only videos
 * carry a duration and their list of files.
 */
#include "catalog/WallpaperItem.h"

#include "catalog/JsonFields.h"
#include "catalog/PexelsPhoto.h"
#include "catalog/PexelsVideo.h"

#include <QJsonArray>

namespace muralis {

namespace {
constexpr auto kPhotoIdPrefix = "photo_";
constexpr auto kVideoIdPrefix = "video_";
constexpr auto kMissingPhotoColor = "#000000";
constexpr auto kVideoColor = "#2C2C2E";
constexpr auto kVideoAltPrefix = "Video by ";
} // namespace

WallpaperItem WallpaperItem::fromPhoto(const PexelsPhoto& photo)
{
    WallpaperItem item;
    // Photo 42 becomes "photo_42"; the prefix keeps it distinct from video 42.
    item.id = QLatin1String(kPhotoIdPrefix) + QString::number(photo.id);
    item.width = photo.width;
    item.height = photo.height;
    item.photographer = photo.photographer;
    item.photographerUrl = photo.photographerUrl;
    // A photo without an average colour gets black; without alt text it gets MissingPhotoAlt.
    item.avgColor = photo.avgColor.value_or(QLatin1String(kMissingPhotoColor));
    item.thumbnailUrl = photo.src.medium;
    // The preview prefers the large2x rendition and falls back to large when it is absent.
    item.previewUrl = photo.src.large2x.value_or(photo.src.large);
    item.originalUrl = photo.src.original;
    item.alt = photo.alt.value_or(QLatin1String(MissingPhotoAlt));
    item.isVideo = false;
    return item;
}

// Videos have no average colour, so every video gets the same fixed colour; the still image serves
// as both thumbnail and preview.
WallpaperItem WallpaperItem::fromVideo(const PexelsVideo& video)
{
    WallpaperItem item;
    item.id = QLatin1String(kVideoIdPrefix) + QString::number(video.id);
    item.width = video.width;
    item.height = video.height;
    item.photographer = video.user.name;
    item.photographerUrl = video.user.url.value_or(QString());
    item.avgColor = QLatin1String(kVideoColor);
    item.thumbnailUrl = video.image;
    item.previewUrl = video.image;
    // originalUrl is the link of the first file in preference order, or empty when the video has
    // no files; videoFiles itself keeps the catalogue order.
    const QList<PexelsVideoFile> preferred = sortVideoFilesByPreference(video.videoFiles);
    item.originalUrl = preferred.isEmpty() ? QString() : preferred.first().link;
    // A user named "Ann" gives the alt text "Video by Ann".
    item.alt = QLatin1String(kVideoAltPrefix) + video.user.name;
    item.isVideo = true;
    item.duration = video.duration;
    item.videoFiles = video.videoFiles;
    return item;
}

QJsonObject WallpaperItem::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("width"), width);
    json.insert(QStringLiteral("height"), height);
    json.insert(QStringLiteral("photographer"), photographer);
    json.insert(QStringLiteral("photographerUrl"), photographerUrl);
    json.insert(QStringLiteral("avgColor"), avgColor);
    json.insert(QStringLiteral("thumbnailUrl"), thumbnailUrl);
    json.insert(QStringLiteral("previewUrl"), previewUrl);
    json.insert(QStringLiteral("originalUrl"), originalUrl);
    json.insert(QStringLiteral("alt"), alt);
    json.insert(QStringLiteral("isVideo"), isVideo);
    // Optional fields are left out when absent rather than written as null, so fromJson reads them
    // back as absent.
    if (duration)
        json.insert(QStringLiteral("duration"), *duration);
    if (videoFiles) {
        QJsonArray files;
        for (const PexelsVideoFile& file : *videoFiles)
            files.append(file.toJson());
        json.insert(QStringLiteral("videoFiles"), files);
    }
    return json;
}

// Every field is read before checking, so the error text is whatever JsonFields gathered across
// the whole object.
std::optional<WallpaperItem> WallpaperItem::fromJson(const QJsonObject& json, QString* error)
{
    JsonFields fields(json);
    WallpaperItem item;
    item.id = fields.text(QStringLiteral("id"));
    item.width = fields.integer(QStringLiteral("width"));
    item.height = fields.integer(QStringLiteral("height"));
    item.photographer = fields.text(QStringLiteral("photographer"));
    item.photographerUrl = fields.text(QStringLiteral("photographerUrl"));
    item.avgColor = fields.text(QStringLiteral("avgColor"));
    item.thumbnailUrl = fields.text(QStringLiteral("thumbnailUrl"));
    item.previewUrl = fields.text(QStringLiteral("previewUrl"));
    item.originalUrl = fields.text(QStringLiteral("originalUrl"));
    item.alt = fields.text(QStringLiteral("alt"));
    item.isVideo = fields.flag(QStringLiteral("isVideo"));
    item.duration = fields.optionalInteger(QStringLiteral("duration"));
    item.videoFiles = fields.optionalList<PexelsVideoFile>(QStringLiteral("videoFiles"));
    // No partial item escapes: any bad or missing required field gives nullopt, and the error is
    // written only when the caller asked for it.
    if (!fields.ok()) {
        if (error)
            *error = fields.error();
        return std::nullopt;
    }
    return item;
}

} // namespace muralis
