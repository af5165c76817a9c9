#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace muralis {

// Addresses of the sizes of one catalogue photo. Decoded with the catalogue's own keys;
// encoding leaves absent optional fields out.
struct PexelsPhotoSrc {
    QString original;
    std::optional<QString> large2x;
    QString large;
    QString medium;
    QString small;
    std::optional<QString> portrait;
    std::optional<QString> landscape;
    std::optional<QString> tiny;

    QJsonObject toJson() const;
    // Nothing (and `error` set when given) when a required key is missing, null or of the wrong type.
    static std::optional<PexelsPhotoSrc> fromJson(const QJsonObject& json, QString* error = nullptr);

    friend bool operator==(const PexelsPhotoSrc&, const PexelsPhotoSrc&) = default;
};

} // namespace muralis
