#pragma once

#include "catalog/PexelsSearchPaging.h"
#include "catalog/PexelsVideo.h"

namespace muralis {

// One page of a catalogue video search. Decoded with the catalogue's own keys;
// encoding leaves absent optional fields out.
struct PexelsVideosResponse : PexelsSearchPaging {
    QList<PexelsVideo> videos;

    QJsonObject toJson() const { return pageJson(QStringLiteral("videos"), videos); }
    // Nothing (and `error` set when given) when a required key is missing, null or of the wrong type.
    static std::optional<PexelsVideosResponse> fromJson(const QJsonObject& json, QString* error = nullptr)
    {
        return decodePage(json, QStringLiteral("videos"), &PexelsVideosResponse::videos, error);
    }

    friend bool operator==(const PexelsVideosResponse&, const PexelsVideosResponse&) = default;
};

} // namespace muralis
