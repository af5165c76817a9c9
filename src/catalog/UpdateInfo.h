#pragma once

#include <QByteArray>
#include <QDate>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>

namespace muralis {

// The update service's answer: the newest version and what the about page shows of it.
struct UpdateInfo {
    QString version;         // "version", dotted numbers such as 1.4.2
    QString downloadUrl;     // "download_url"
    QString releaseNotes;    // "release_notes"
    QString releaseDate;     // "release_date", shown as text
    QString fileSize;        // "file_size", shown as text
    bool pexelsShow = false; // "pexels_show", optional; absent or null means false

    // Nothing when a required key is missing or holds a value of the wrong type.
    static std::optional<UpdateInfo> fromJson(const QJsonObject& json);
    static std::optional<UpdateInfo> fromJson(const QByteArray& body);
    // All six keys, "pexels_show" as true or false.
    QJsonObject toJson() const;

    // The release date when the service gives a calendar date ("2026-12-01"), so
    // that it can be shown in the language's form; none for any other text.
    std::optional<QDate> releaseDay() const;
    // The file's size in bytes when the service gives a number of bytes or a number
    // with a unit of 1024 steps ("42 MB", "1.5 GB"); none for any other text.
    std::optional<qint64> fileSizeBytes() const;

    friend bool operator==(const UpdateInfo&, const UpdateInfo&) = default;
};

} // namespace muralis

Q_DECLARE_METATYPE(muralis::UpdateInfo)
