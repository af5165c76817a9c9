/*
 * Converts the size addresses of one catalogue photo to and from JSON. original, large, medium and
 * small are always written and must be present when read. large2x, portrait, landscape and tiny
 * are optional both ways: they are left out of the output when unset and stay unset when absent
 * from the input.
 */
#include "catalog/PexelsPhotoSrc.h"

#include "catalog/JsonFields.h"

#include <QJsonArray>

namespace muralis {

QJsonObject PexelsPhotoSrc::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("original"), original);
    // Each optional address is written only when it holds a value, so a decoded record encodes
    // back to the same keys.
    if (large2x)
        json.insert(QStringLiteral("large2x"), *large2x);
    json.insert(QStringLiteral("large"), large);
    json.insert(QStringLiteral("medium"), medium);
    json.insert(QStringLiteral("small"), small);
    if (portrait)
        json.insert(QStringLiteral("portrait"), *portrait);
    if (landscape)
        json.insert(QStringLiteral("landscape"), *landscape);
    if (tiny)
        json.insert(QStringLiteral("tiny"), *tiny);
    return json;
}

std::optional<PexelsPhotoSrc> PexelsPhotoSrc::fromJson(const QJsonObject& json, QString* error)
{
    JsonFields fields(json);
    PexelsPhotoSrc decoded;
    decoded.original = fields.text(QStringLiteral("original"));
    decoded.large2x = fields.optionalText(QStringLiteral("large2x"));
    decoded.large = fields.text(QStringLiteral("large"));
    decoded.medium = fields.text(QStringLiteral("medium"));
    decoded.small = fields.text(QStringLiteral("small"));
    decoded.portrait = fields.optionalText(QStringLiteral("portrait"));
    decoded.landscape = fields.optionalText(QStringLiteral("landscape"));
    decoded.tiny = fields.optionalText(QStringLiteral("tiny"));
    // A failure on any one of the eight keys discards the whole record, not just that address.
    if (!fields.ok()) {
        if (error)
            *error = fields.error();
        return std::nullopt;
    }
    return decoded;
}

} // namespace muralis
