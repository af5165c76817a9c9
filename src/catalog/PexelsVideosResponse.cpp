/*
 * Encodes and decodes one page of video search results. A page holds the paging numbers, the total
 * count, optional next and previous page addresses, and the videos array. Each video goes through
 * PexelsVideo's own toJson and fromJson.
 */
#include "catalog/PexelsVideosResponse.h"

#include "catalog/JsonFields.h"

#include <QJsonArray>

namespace muralis {

QJsonObject PexelsVideosResponse::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("page"), page);
    json.insert(QStringLiteral("per_page"), perPage);
    QJsonArray videosJson;
    // Videos are encoded in list order, so a page that is decoded and encoded again keeps its
    // order.
    for (const auto& element : videos)
        videosJson.append(element.toJson());
    json.insert(QStringLiteral("videos"), videosJson);
    json.insert(QStringLiteral("total_results"), totalResults);
    if (nextPage)
        json.insert(QStringLiteral("next_page"), *nextPage);
    if (prevPage)
        json.insert(QStringLiteral("prev_page"), *prevPage);
    return json;
}

std::optional<PexelsVideosResponse> PexelsVideosResponse::fromJson(const QJsonObject& json, QString* error)
{
    JsonFields fields(json);
    PexelsVideosResponse decoded;
    decoded.page = fields.integer(QStringLiteral("page"));
    decoded.perPage = fields.integer(QStringLiteral("per_page"));
    // The list read reports to the same reader, so any failure it records leaves no page at all.
    decoded.videos = fields.list<PexelsVideo>(QStringLiteral("videos"));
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
