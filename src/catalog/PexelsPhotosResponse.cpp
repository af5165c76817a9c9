/*
 * Encodes and decodes one page of photo search results. A page holds the paging numbers, the total
 * count, optional next and previous page addresses, and the photos array. Each photo goes through
 * PexelsPhoto's own toJson and fromJson.
 */
#include "catalog/PexelsPhotosResponse.h"

#include "catalog/JsonFields.h"

#include <QJsonArray>

namespace muralis {

QJsonObject PexelsPhotosResponse::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("page"), page);
    json.insert(QStringLiteral("per_page"), perPage);
    QJsonArray photosJson;
    // Photos are encoded in list order, so a page that is decoded and encoded again keeps its
    // order.
    for (const auto& element : photos)
        photosJson.append(element.toJson());
    json.insert(QStringLiteral("photos"), photosJson);
    json.insert(QStringLiteral("total_results"), totalResults);
    if (nextPage)
        json.insert(QStringLiteral("next_page"), *nextPage);
    if (prevPage)
        json.insert(QStringLiteral("prev_page"), *prevPage);
    return json;
}

std::optional<PexelsPhotosResponse> PexelsPhotosResponse::fromJson(const QJsonObject& json, QString* error)
{
    JsonFields fields(json);
    PexelsPhotosResponse decoded;
    decoded.page = fields.integer(QStringLiteral("page"));
    decoded.perPage = fields.integer(QStringLiteral("per_page"));
    // The list read reports to the same reader, so any failure it records leaves no page at all.
    decoded.photos = fields.list<PexelsPhoto>(QStringLiteral("photos"));
    decoded.totalResults = fields.integer(QStringLiteral("total_results"));
    decoded.nextPage = fields.optionalText(QStringLiteral("next_page"));
    decoded.prevPage = fields.optionalText(QStringLiteral("prev_page"));
    if (!fields.ok()) {
        if (error)
            *error = fields.error();
        return std::nullopt;
    }
    return decoded;
}

} // namespace muralis
