#pragma once

#include "catalog/PexelsPhotoSrc.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace muralis {

// One photo of a catalogue search answer. Decoded with the catalogue's own keys;
// encoding leaves absent optional fields out.
struct PexelsPhoto {
    qint64 id = 0;
    qint64 width = 0;
    qint64 height = 0;
    QString url;
    QString photographer;
    QString photographerUrl;
    qint64 photographerId = 0;
    std::optional<QString> avgColor;
    PexelsPhotoSrc src;
    bool liked = false;
    std::optional<QString> alt;

    QJsonObject toJson() const;
    // Nothing (and `error` set when given) when a required key is missing, null or of the wrong type.
    static std::optional<PexelsPhoto> fromJson(const QJsonObject& json, QString* error = nullptr);

    friend bool operator==(const PexelsPhoto&, const PexelsPhoto&) = default;
};

} // namespace muralis
