#include "core/DownloadStats.h"

#include <cmath>

namespace muralis {

namespace {
constexpr double kKilobyte = 1024.0;
constexpr double kMegabyte = 1024.0 * 1024.0;
// Spans of more seconds than this cannot be counted in 64 bits; they read as unknown.
constexpr double kLargestCountableSeconds = 9.0e18;

QString unknownTime()
{
    return QStringLiteral("--:--");
}

// "%02d:%02d" of seconds / 60 and seconds % 60, without C's locale-dependent printf.
QString minutesAndSeconds(qint64 seconds)
{
    const QChar zero(u'0');
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, zero).arg(seconds % 60, 2, 10, zero);
}
} // namespace

QString DownloadStats::formattedSpeed() const
{
    const double s = downloadSpeed;
    if (s < kKilobyte)
        return QString::number(s, 'f', 0) + QStringLiteral(" B/s");
    if (s < kMegabyte)
        return QString::number(s / kKilobyte, 'f', 1) + QStringLiteral(" KB/s");
    return QString::number(s / kMegabyte, 'f', 1) + QStringLiteral(" MB/s");
}

QString DownloadStats::formattedElapsedTime(const QDateTime& now) const
{
    if (!startTime.isValid() || !now.isValid())
        return minutesAndSeconds(0);
    // Truncated toward zero; a start time in the future (clock change) reads 00:00.
    const qint64 seconds = std::max<qint64>(0, startTime.msecsTo(now) / 1000);
    return minutesAndSeconds(seconds);
}

QString DownloadStats::formattedRemainingTime() const
{
    if (!(downloadSpeed > 0.0) || bytesDownloaded >= totalBytes)
        return unknownTime();
    const double remaining = double(totalBytes - bytesDownloaded) / downloadSpeed;
    if (!(remaining < kLargestCountableSeconds))
        return unknownTime();
    return minutesAndSeconds(qint64(std::trunc(remaining)));
}

} // namespace muralis
