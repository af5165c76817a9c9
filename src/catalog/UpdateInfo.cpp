#include "catalog/UpdateInfo.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace muralis {

namespace {
constexpr auto kVersion = "version";
constexpr auto kDownloadUrl = "download_url";
constexpr auto kReleaseNotes = "release_notes";
constexpr auto kReleaseDate = "release_date";
constexpr auto kFileSize = "file_size";
constexpr auto kPexelsShow = "pexels_show";

bool takeString(const QJsonObject& json, const char* key, QString& into)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (!value.isString())
        return false;
    into = value.toString();
    return true;
}
} // namespace

std::optional<UpdateInfo> UpdateInfo::fromJson(const QJsonObject& json)
{
    UpdateInfo info;
    if (!takeString(json, kVersion, info.version) || !takeString(json, kDownloadUrl, info.downloadUrl)
        || !takeString(json, kReleaseNotes, info.releaseNotes) || !takeString(json, kReleaseDate, info.releaseDate)
        || !takeString(json, kFileSize, info.fileSize))
        return std::nullopt;
    const QJsonValue show = json.value(QLatin1String(kPexelsShow));
    if (show.isBool())
        info.pexelsShow = show.toBool();
    else if (!show.isUndefined() && !show.isNull())
        return std::nullopt;
    return info;
}

std::optional<UpdateInfo> UpdateInfo::fromJson(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

QJsonObject UpdateInfo::toJson() const
{
    return QJsonObject{
        {QLatin1String(kVersion), version},           {QLatin1String(kDownloadUrl), downloadUrl},
        {QLatin1String(kReleaseNotes), releaseNotes}, {QLatin1String(kReleaseDate), releaseDate},
        {QLatin1String(kFileSize), fileSize},         {QLatin1String(kPexelsShow), pexelsShow},
    };
}

} // namespace muralis
