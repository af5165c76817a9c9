#pragma once

#include "catalog/PexelsUser.h"
#include "catalog/PexelsVideoFile.h"
#include "catalog/PexelsVideoPicture.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace muralis {

// One video of a catalogue search answer. Decoded with the catalogue's own keys;
// encoding leaves absent optional fields out.
struct PexelsVideo {
    qint64 id = 0;
    qint64 width = 0;
    qint64 height = 0;
    QString url;
    QString image;
    qint64 duration = 0;
    PexelsUser user;
    QList<PexelsVideoFile> videoFiles;
    QList<PexelsVideoPicture> videoPictures;

    QJsonObject toJson() const;
    // Nothing (and `error` set when given) when a required key is missing, null or of the wrong type.
    static std::optional<PexelsVideo> fromJson(const QJsonObject& json, QString* error = nullptr);

    friend bool operator==(const PexelsVideo&, const PexelsVideo&) = default;
};

} // namespace muralis
