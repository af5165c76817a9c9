#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace muralis {

// One still picture of a catalogue video. Decoded with the catalogue's own keys;
// encoding leaves absent optional fields out.
struct PexelsVideoPicture {
    qint64 id = 0;
    QString picture;
    qint64 nr = 0;

    QJsonObject toJson() const;
    // Nothing (and `error` set when given) when a required key is missing, null or of the wrong type.
    static std::optional<PexelsVideoPicture> fromJson(const QJsonObject& json, QString* error = nullptr);

    friend bool operator==(const PexelsVideoPicture&, const PexelsVideoPicture&) = default;
};

} // namespace muralis
