/*
 * Converts one catalogue video to and from JSON. The author is nested as an object, the renditions
 * go in the video_files array and the stills in video_pictures. Nested values use the element
 * types' own toJson and fromJson. All reads report to one JsonFields reader, whose state is
 * checked once after the last read.
 */
#include "catalog/PexelsVideo.h"

#include "catalog/JsonFields.h"

#include <QJsonArray>

namespace muralis {

QJsonObject PexelsVideo::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("width"), width);
    json.insert(QStringLiteral("height"), height);
    json.insert(QStringLiteral("url"), url);
    json.insert(QStringLiteral("image"), image);
    json.insert(QStringLiteral("duration"), duration);
    json.insert(QStringLiteral("user"), user.toJson());
    // Both arrays are written even when their lists are empty, and they keep list order.
    QJsonArray videoFilesJson;
    for (const auto& element : videoFiles)
        videoFilesJson.append(element.toJson());
    json.insert(QStringLiteral("video_files"), videoFilesJson);
    QJsonArray videoPicturesJson;
    for (const auto& element : videoPictures)
        videoPicturesJson.append(element.toJson());
    json.insert(QStringLiteral("video_pictures"), videoPicturesJson);
    return json;
}

std::optional<PexelsVideo> PexelsVideo::fromJson(const QJsonObject& json, QString* error)
{
    JsonFields fields(json);
    PexelsVideo decoded;
    decoded.id = fields.integer(QStringLiteral("id"));
    decoded.width = fields.integer(QStringLiteral("width"));
    decoded.height = fields.integer(QStringLiteral("height"));
    decoded.url = fields.text(QStringLiteral("url"));
    decoded.image = fields.text(QStringLiteral("image"));
    decoded.duration = fields.integer(QStringLiteral("duration"));
    // The author and both lists are read through the same reader as the plain fields, so their
    // failures land in the single check below.
    decoded.user = fields.record<PexelsUser>(QStringLiteral("user"));
    decoded.videoFiles = fields.list<PexelsVideoFile>(QStringLiteral("video_files"));
    decoded.videoPictures = fields.list<PexelsVideoPicture>(QStringLiteral("video_pictures"));
    // A bad field anywhere, nested ones included, ends here with no video.
    if (!fields.ok()) {
        if (error)
            *error = fields.error();
        return std::nullopt;
    }
    return decoded;
}

} // namespace muralis
