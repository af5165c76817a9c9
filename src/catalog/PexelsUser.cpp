/*
 * Converts the author of a catalogue video to and from JSON: id and name are required, and url is
 * optional both ways.
 */
#include "catalog/PexelsUser.h"

#include "catalog/JsonFields.h"

#include <QJsonArray>

namespace muralis {

QJsonObject PexelsUser::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("name"), name);
    // An unset url leaves the key out rather than writing null.
    if (url)
        json.insert(QStringLiteral("url"), *url);
    return json;
}

std::optional<PexelsUser> PexelsUser::fromJson(const QJsonObject& json, QString* error)
{
    JsonFields fields(json);
    PexelsUser decoded;
    decoded.id = fields.integer(QStringLiteral("id"));
    decoded.name = fields.text(QStringLiteral("name"));
    decoded.url = fields.optionalText(QStringLiteral("url"));
    if (!fields.ok()) {
        if (error)
            *error = fields.error();
        return std::nullopt;
    }
    return decoded;
}

} // namespace muralis
