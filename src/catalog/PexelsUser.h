#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace muralis {

// The author of a catalogue video. Decoded with the catalogue's own keys;
// encoding leaves absent optional fields out.
struct PexelsUser {
    qint64 id = 0;
    QString name;
    std::optional<QString> url;

    QJsonObject toJson() const;
    // Nothing (and `error` set when given) when a required key is missing, null or of the wrong type.
    static std::optional<PexelsUser> fromJson(const QJsonObject& json, QString* error = nullptr);

    friend bool operator==(const PexelsUser&, const PexelsUser&) = default;
};

} // namespace muralis
