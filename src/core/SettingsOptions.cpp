/*
 * Maps four option enumerations to the string-table keys of their labels, and to the labels
 * themselves in the current language. The change frequency has keys of its own, while the other
 * three reuse the raw case name from SettingsOptions.h, the frame rate with a suffix.
 */
#include "core/SettingsOptions.h"

#include "core/LocalizationManager.h"

namespace muralis {

QString displayNameKey(WallpaperChangeFrequency value)
{
    switch (value) {
    case WallpaperChangeFrequency::manual:
        return QStringLiteral("manual");
    case WallpaperChangeFrequency::every30Minutes:
        return QStringLiteral("interval_30min");
    case WallpaperChangeFrequency::hourly:
        return QStringLiteral("interval_1hour");
    case WallpaperChangeFrequency::every2Hours:
        return QStringLiteral("interval_2hours");
    case WallpaperChangeFrequency::every6Hours:
        return QStringLiteral("interval_6hours");
    case WallpaperChangeFrequency::daily:
        return QStringLiteral("interval_1day");
    }
    // Reached only for a value outside the declared cases, such as one cast from an integer; the
    // key is then empty.
    return {};
}

QString displayNameKey(CacheCleanupFrequency value)
{
    return rawValue(value); // "never", "daily", "weekly", "monthly"
}

QString displayNameKey(VideoFrameRate value)
{
    // For example VideoFrameRate::half gives the key "half_framerate".
    return rawValue(value) + QStringLiteral("_framerate");
}

QString displayNameKey(UpdateCheckFrequency value)
{
    return rawValue(value); // "daily", "weekly", "monthly", "never"
}

QString displayName(WallpaperChangeFrequency value)
{
    return L(displayNameKey(value));
}

QString displayName(CacheCleanupFrequency value)
{
    return L(displayNameKey(value));
}

QString displayName(VideoFrameRate value)
{
    return L(displayNameKey(value));
}

QString displayName(UpdateCheckFrequency value)
{
    return L(displayNameKey(value));
}

} // namespace muralis
