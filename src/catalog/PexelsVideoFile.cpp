/*
 * Converts one video rendition to and from JSON and ranks renditions. isHighDefinition and area
 * feed the comparison isPreferredVideoFile. sortVideoFilesByPreference hands that comparison to a
 * stable sort over a copy, so the caller's list is untouched.
 */
#include "catalog/PexelsVideoFile.h"

#include "catalog/JsonFields.h"

#include <algorithm>

namespace muralis {

QJsonObject PexelsVideoFile::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("id"), id);
    if (quality)
        json.insert(QStringLiteral("quality"), *quality);
    json.insert(QStringLiteral("file_type"), fileType);
    // width and height are optional in both directions, so a rendition without sizes encodes with
    // neither key.
    if (width)
        json.insert(QStringLiteral("width"), *width);
    if (height)
        json.insert(QStringLiteral("height"), *height);
    json.insert(QStringLiteral("link"), link);
    return json;
}

std::optional<PexelsVideoFile> PexelsVideoFile::fromJson(const QJsonObject& json, QString* error)
{
    JsonFields fields(json);
    PexelsVideoFile file;
    file.id = fields.integer(QStringLiteral("id"));
    file.quality = fields.optionalText(QStringLiteral("quality"));
    file.fileType = fields.text(QStringLiteral("file_type"));
    file.width = fields.optionalInteger(QStringLiteral("width"));
    file.height = fields.optionalInteger(QStringLiteral("height"));
    file.link = fields.text(QStringLiteral("link"));
    if (!fields.ok()) {
        if (error)
            *error = fields.error();
        return std::nullopt;
    }
    return file;
}

bool PexelsVideoFile::isHighDefinition() const
{
    // An absent quality becomes an empty string and is never high definition; "HD", "uhd" and "hd"
    // all match.
    return quality.value_or(QString()).contains(QLatin1String("hd"), Qt::CaseInsensitive);
}

qint64 PexelsVideoFile::area() const
{
    // Example: 1920 by 1080 gives 2073600, while a file missing either side gives 0 and ranks last
    // within its group.
    return width.value_or(0) * height.value_or(0);
}

bool isPreferredVideoFile(const PexelsVideoFile& a, const PexelsVideoFile& b)
{
    const bool aHd = a.isHighDefinition();
    const bool bHd = b.isHighDefinition();
    // When exactly one file is high definition it goes first, whatever the sizes.
    if (aHd != bHd)
        return aHd;
    // The test is strictly greater, so equal areas compare false both ways and the stable sort
    // keeps their input order.
    return a.area() > b.area();
}

QList<PexelsVideoFile> sortVideoFilesByPreference(const QList<PexelsVideoFile>& files)
{
    QList<PexelsVideoFile> sorted = files;
    std::stable_sort(sorted.begin(), sorted.end(), isPreferredVideoFile);
    return sorted;
}

} // namespace muralis
