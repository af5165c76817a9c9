#pragma once

#include "catalog/PexelsVideoFile.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace muralis {

struct PexelsPhoto;
struct PexelsVideo;

// One catalogue photo or video as every screen and service sees it. Identified by
// `id` ("photo_<n>" or "video_<n>"), equal to another item only when every field is.
struct WallpaperItem {
    QString id;
    qint64 width = 0;
    qint64 height = 0;
    QString photographer;
    QString photographerUrl; // may be empty
    QString avgColor;        // "#RRGGBB"
    QString thumbnailUrl;
    QString previewUrl;
    QString originalUrl; // the photo, or the preferred video rendition; may be empty for a video
    QString alt;
    bool isVideo = false;
    std::optional<qint64> duration;                   // whole seconds; videos only
    std::optional<QList<PexelsVideoFile>> videoFiles; // catalogue order; videos only

    // The `alt` a photo without a title is given (shownTitle() shows it in the interface language).
    static constexpr auto MissingPhotoAlt = "Wallpaper";

    static WallpaperItem fromPhoto(const PexelsPhoto& photo);
    static WallpaperItem fromVideo(const PexelsVideo& video);

    // The fields under their own names ("id", "width", ..., "videoFiles"), as the
    // library files keep them; absent optional fields are left out.
    QJsonObject toJson() const;
    // Reads what toJson writes; extra keys (such as a library record's own) are ignored.
    static std::optional<WallpaperItem> fromJson(const QJsonObject& json, QString* error = nullptr);

    friend bool operator==(const WallpaperItem&, const WallpaperItem&) = default;
};

} // namespace muralis

Q_DECLARE_METATYPE(muralis::WallpaperItem)
