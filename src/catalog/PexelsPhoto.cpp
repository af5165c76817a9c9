/*
 * Converts one catalogue photo between the struct and a JSON object that uses the catalogue's
 * snake_case keys. toJson always writes the required fields and the nested src object, and adds
 * avg_color and alt only when they hold a value. fromJson reads every key through one JsonFields
 * reader, and a single check at the end decides whether any photo comes back.
 */
#include "catalog/PexelsPhoto.h"

#include "catalog/JsonFields.h"

#include <QJsonArray>

namespace muralis {

QJsonObject PexelsPhoto::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("width"), width);
    json.insert(QStringLiteral("height"), height);
    json.insert(QStringLiteral("url"), url);
    json.insert(QStringLiteral("photographer"), photographer);
    json.insert(QStringLiteral("photographer_url"), photographerUrl);
    json.insert(QStringLiteral("photographer_id"), photographerId);
    // An unset optional leaves its key out entirely rather than writing null.
    if (avgColor)
        json.insert(QStringLiteral("avg_color"), *avgColor);
    json.insert(QStringLiteral("src"), src.toJson());
    json.insert(QStringLiteral("liked"), liked);
    if (alt)
        json.insert(QStringLiteral("alt"), *alt);
    return json;
}

std::optional<PexelsPhoto> PexelsPhoto::fromJson(const QJsonObject& json, QString* error)
{
    // No read is checked on its own: every key is read, then the one ok() test below decides the
    // result.
    JsonFields fields(json);
    PexelsPhoto decoded;
    decoded.id = fields.integer(QStringLiteral("id"));
    decoded.width = fields.integer(QStringLiteral("width"));
    decoded.height = fields.integer(QStringLiteral("height"));
    decoded.url = fields.text(QStringLiteral("url"));
    decoded.photographer = fields.text(QStringLiteral("photographer"));
    decoded.photographerUrl = fields.text(QStringLiteral("photographer_url"));
    decoded.photographerId = fields.integer(QStringLiteral("photographer_id"));
    decoded.avgColor = fields.optionalText(QStringLiteral("avg_color"));
    // The nested src object is decoded through the same reader, so a failure inside it also fails
    // the photo.
    decoded.src = fields.record<PexelsPhotoSrc>(QStringLiteral("src"));
    decoded.liked = fields.flag(QStringLiteral("liked"));
    decoded.alt = fields.optionalText(QStringLiteral("alt"));
    // Any failed key discards the whole record; error receives the reader's message only when a
    // pointer was given.
    if (!fields.ok()) {
        if (error)
            *error = fields.error();
        return std::nullopt;
    }
    return decoded;
}

} // namespace muralis
