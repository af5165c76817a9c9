/*
 * Converts one still picture of a catalogue video to and from JSON; id, picture and nr are all
 * required and always written.
 */
#include "catalog/PexelsVideoPicture.h"

#include "catalog/JsonFields.h"

#include <QJsonArray>

namespace muralis {

QJsonObject PexelsVideoPicture::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("picture"), picture);
    json.insert(QStringLiteral("nr"), nr);
    return json;
}

std::optional<PexelsVideoPicture> PexelsVideoPicture::fromJson(const QJsonObject& json, QString* error)
{
    JsonFields fields(json);
    PexelsVideoPicture decoded;
    decoded.id = fields.integer(QStringLiteral("id"));
    decoded.picture = fields.text(QStringLiteral("picture"));
    // nr is read as an integer, and a missing or mistyped nr fails the whole picture.
    decoded.nr = fields.integer(QStringLiteral("nr"));
    if (!fields.ok()) {
        if (error)
            *error = fields.error();
        return std::nullopt;
    }
    return decoded;
}

} // namespace muralis
