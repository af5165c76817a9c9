#include "core/DownloadStats.h"

#include "core/LocalizationManager.h"

#include <QLocale>

#include <cmath>

namespace muralis {

namespace {
// Spans of more seconds than this cannot be counted in 64 bits; they read as unknown.
constexpr double kLargestCountableSeconds = 9.0e18;

QString unknownTime()
{
    return QStringLiteral("--:--");
}

// Two digits at least, in the interface language's digits.
QString twoDigits(const QLocale& locale, qint64 value)
{
    QString text = locale.toString(value);
    while (text.size() < 2 * locale.zeroDigit().size())
        text.prepend(locale.zeroDigit());
    return text;
}

// "mm:ss" of seconds / 60 and seconds % 60, in the interface language's digits.
QString minutesAndSeconds(qint64 seconds)
{
    QLocale locale = LocalizationManager::locale(LocalizationManager::shared().currentLanguage());
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return twoDigits(locale, seconds / 60) + u':' + twoDigits(locale, seconds % 60);
}
} // namespace

QString DownloadStats::formattedSpeed() const
{
    return formattedSpeed(LocalizationManager::shared().currentLanguage());
}

QString DownloadStats::formattedSpeed(SupportedLanguage language) const
{
    // Units step by 1024 and carry the language's own names and digits ("849,2 ko/s").
    const double s = std::isfinite(downloadSpeed) ? std::max(0.0, downloadSpeed) : 0.0;
    const QString size = LocalizationManager::formattedDataSize(qint64(std::llround(std::min(s, 9.0e18))), language);
    QString rate = LocalizationManager::shared().localizedString(QStringLiteral("data_rate"), language);
    return rate.replace(QStringLiteral("{size}"), size);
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
    // Rounded up: while bytes are missing the time left is never 00:00.
    return minutesAndSeconds(std::max<qint64>(1, qint64(std::ceil(remaining))));
}

} // namespace muralis
