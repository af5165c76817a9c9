#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace muralis {

// One rendition of a catalogue video. Decoded from the catalogue's answers and
// stored in the library files with the same keys ("id", "quality", "file_type",
// "width", "height", "link"); absent optional fields are left out when encoded.
struct PexelsVideoFile {
    qint64 id = 0;
    std::optional<QString> quality;
    QString fileType;
    std::optional<qint64> width;
    std::optional<qint64> height;
    QString link;

    QJsonObject toJson() const;
    // Nothing (and `error` set when given) when a required key is missing, null or of the wrong type.
    static std::optional<PexelsVideoFile> fromJson(const QJsonObject& json, QString* error = nullptr);

    // True when `quality` contains "hd", in any letter case.
    bool isHighDefinition() const;
    // width times height; an absent side counts as 0.
    qint64 area() const;

    friend bool operator==(const PexelsVideoFile&, const PexelsVideoFile&) = default;
};

// The preference order of two renditions: true when `a` goes before `b`. High
// definition first, then the larger picture.
bool isPreferredVideoFile(const PexelsVideoFile& a, const PexelsVideoFile& b);

// A new list ordered by isPreferredVideoFile; equal files keep their input order.
QList<PexelsVideoFile> sortVideoFilesByPreference(const QList<PexelsVideoFile>& files);

} // namespace muralis
