#pragma once

#include "catalog/PexelsPhoto.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace muralis {

// One page of a catalogue photo search. Decoded with the catalogue's own keys;
// encoding leaves absent optional fields out.
struct PexelsPhotosResponse {
    qint64 page = 0;
    qint64 perPage = 0;
    QList<PexelsPhoto> photos;
    qint64 totalResults = 0;
    std::optional<QString> nextPage;
    std::optional<QString> prevPage;

    QJsonObject toJson() const;
    // Nothing (and `error` set when given) when a required key is missing, null or of the wrong type.
    static std::optional<PexelsPhotosResponse> fromJson(const QJsonObject& json, QString* error = nullptr);

    friend bool operator==(const PexelsPhotosResponse&, const PexelsPhotosResponse&) = default;
};

} // namespace muralis
