#pragma once

#include "catalog/PexelsVideo.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace muralis {

// One page of a catalogue video search. Decoded with the catalogue's own keys;
// encoding leaves absent optional fields out.
struct PexelsVideosResponse {
    qint64 page = 0;
    qint64 perPage = 0;
    QList<PexelsVideo> videos;
    qint64 totalResults = 0;
    std::optional<QString> nextPage;
    std::optional<QString> prevPage;

    QJsonObject toJson() const;
    // Nothing (and `error` set when given) when a required key is missing, null or of the wrong type.
    static std::optional<PexelsVideosResponse> fromJson(const QJsonObject& json, QString* error = nullptr);

    friend bool operator==(const PexelsVideosResponse&, const PexelsVideosResponse&) = default;
};

} // namespace muralis
