/*
 * Converts the update service's JSON answer into UpdateInfo and back, and reads two of its
 * free-text fields as typed values. The byte-array fromJson parses the body and hands the object
 * to the object overload, which demands five string keys and accepts an optional boolean. toJson
 * writes the same six keys back, so an answer kept on disk reads in again through the same path.
 */
#include "catalog/UpdateInfo.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

#include <cmath>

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
    // Stops at the first missing or non-string key, so a numeric file_size such as 42 rejects the
    // whole answer rather than being converted.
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
    // A well-formed document whose top level is an array is refused as well.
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

std::optional<QDate> UpdateInfo::releaseDay() const
{
    // Only a full ISO date remains after trimming; any other wording gives an invalid QDate and so
    // none.
    const QDate day = QDate::fromString(releaseDate.trimmed(), Qt::ISODate);
    return day.isValid() ? std::optional(day) : std::nullopt;
}

std::optional<qint64> UpdateInfo::fileSizeBytes() const
{
    static const QRegularExpression sized(
        QStringLiteral("^\\s*(\\d{1,15}(?:\\.\\d{1,6})?)\\s*(b|bytes?|ki?b|mi?b|gi?b)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = sized.match(fileSize);
    if (!match.hasMatch())
        return std::nullopt;
    const double number = match.captured(1).toDouble();
    const QString unit = match.captured(2).toLower();
    // steps is the power of 1024: no unit, "b" or "bytes" stays 0; "1.5 GB" gives 1.5 × 1024³ =
    // 1610612736 bytes.
    int steps = 0;
    if (unit.startsWith(u'k'))
        steps = 1;
    else if (unit.startsWith(u'm'))
        steps = 2;
    else if (unit.startsWith(u'g'))
        steps = 3;
    const double bytes = number * std::pow(1024.0, steps);
    // Written as a negated comparison so a NaN is refused too; the bound keeps the value below
    // 2^53, where doubles still hold whole numbers exactly, before llround.
    if (!(bytes < 9.0e15))
        return std::nullopt;
    return qint64(std::llround(bytes));
}

} // namespace muralis
