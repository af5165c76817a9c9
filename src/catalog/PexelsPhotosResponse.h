#pragma once

#include "catalog/PexelsPhoto.h"
#include "catalog/PexelsSearchPaging.h"

namespace muralis {

// One page of a catalogue photo search. Decoded with the catalogue's own keys;
// encoding leaves absent optional fields out.
struct PexelsPhotosResponse : PexelsSearchPaging {
    QList<PexelsPhoto> photos;

    QJsonObject toJson() const { return pageJson(QStringLiteral("photos"), photos); }
    // Nothing (and `error` set when given) when a required key is missing, null or of the wrong type.
    static std::optional<PexelsPhotosResponse> fromJson(const QJsonObject& json, QString* error = nullptr)
    {
        return decodePage(json, QStringLiteral("photos"), &PexelsPhotosResponse::photos, error);
    }

    friend bool operator==(const PexelsPhotosResponse&, const PexelsPhotosResponse&) = default;
};

} // namespace muralis
