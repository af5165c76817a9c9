#pragma once

#include "core/LocalizationManager.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <algorithm>
#include <optional>

namespace muralis {

// Transfer statistics of one download, built by every downloader and shown by the
// progress ring and the notice cards. Immutable once built.
struct DownloadStats {
    qint64 bytesDownloaded = 0;
    qint64 totalBytes = 0;
    double downloadSpeed = 0.0; // bytes per second
    QDateTime startTime;

    // "512 bytes/s", "1.5 kB/s", "2.0 MB/s" in English: units step by 1024, in the
    // interface language's (or the given language's) unit names and digits.
    QString formattedSpeed() const;
    QString formattedSpeed(LocalizationManager::SupportedLanguage language) const;
    // Whole seconds since startTime as "mm:ss" (in the interface language's digits);
    // minutes do not wrap into hours.
    QString formattedElapsedTime(const QDateTime& now) const;
    // Time left at the current speed as "mm:ss", rounded up to a whole second, or
    // "--:--" when it cannot be told (nothing arriving, or no size known).
    QString formattedRemainingTime() const;

    bool operator==(const DownloadStats&) const = default;
};

// Where one running download (of the library, or of a preview) stands.
struct DownloadProgress {
    QString downloadId;
    double progress = 0.0; // 0 to 1
    std::optional<DownloadStats> stats;

    bool operator==(const DownloadProgress&) const = default;

    // The share of `expected` bytes that `written` is, 0 to 1; 0 while the size is
    // unknown (`expected` below 1).
    static double fraction(qint64 written, qint64 expected)
    {
        return expected >= 1 ? std::clamp(double(written) / double(expected), 0.0, 1.0) : 0.0;
    }
};

} // namespace muralis

Q_DECLARE_METATYPE(muralis::DownloadStats)
Q_DECLARE_METATYPE(muralis::DownloadProgress)
