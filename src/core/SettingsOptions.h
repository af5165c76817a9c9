/*
 * Declares the settings' option enumerations and ties each case to its name through one constant
 * table per enumeration, OptionCases<E>::Cases. The templates allCases, rawValue and fromRaw walk
 * that table linearly, so the table alone decides order, spelling and which cases exist. A case
 * added to an enum but not to its table gets an empty raw value and can never come back from
 * fromRaw. The label functions for four of the enumerations are declared here, and a hash lets
 * WallpaperSource be kept in a QSet.
 */
#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace muralis {

// The option enumerations of the settings. Each is stored by its raw value, the case
// name ("every30Minutes"); allCases<E>() lists the cases in declaration order and
// fromRaw<E>() turns an exact raw value (letter case included) back into a case.

enum class WallpaperChangeFrequency { manual, every30Minutes, hourly, every2Hours, every6Hours, daily };
enum class WallpaperChangeMode { manual, random, sequential };
enum class WallpaperSource { online, local };
enum class CacheCleanupFrequency { never, daily, weekly, monthly };
enum class EnergySavingMode { disabled, balanced, aggressive };
enum class VideoFrameRate { full, half, quarter, eighth };
enum class UpdateCheckFrequency { daily, weekly, monthly, never };

// Declared but never defined in general: calling allCases, rawValue or fromRaw for an enumeration
// without a specialization below fails to compile.
template<typename E>
struct OptionCases;

// Stringizes the case token, so the stored name is always spelled exactly as the enumerator, e.g.
// every30Minutes becomes "every30Minutes".
#define MURALIS_OPTION_CASE(E, name)                                                                                   \
    std::pair<E, const char*>                                                                                          \
    {                                                                                                                  \
        E::name, #name                                                                                                 \
    }

template<>
struct OptionCases<WallpaperChangeFrequency> {
    // The element type and size of std::array are deduced from the initializers, so each table
    // holds pairs of the case and its name.
    static constexpr std::array Cases{
        MURALIS_OPTION_CASE(WallpaperChangeFrequency, manual),
        MURALIS_OPTION_CASE(WallpaperChangeFrequency, every30Minutes),
        MURALIS_OPTION_CASE(WallpaperChangeFrequency, hourly),
        MURALIS_OPTION_CASE(WallpaperChangeFrequency, every2Hours),
        MURALIS_OPTION_CASE(WallpaperChangeFrequency, every6Hours),
        MURALIS_OPTION_CASE(WallpaperChangeFrequency, daily),
    };
};
template<>
struct OptionCases<WallpaperChangeMode> {
    static constexpr std::array Cases{
        MURALIS_OPTION_CASE(WallpaperChangeMode, manual),
        MURALIS_OPTION_CASE(WallpaperChangeMode, random),
        MURALIS_OPTION_CASE(WallpaperChangeMode, sequential),
    };
};
template<>
struct OptionCases<WallpaperSource> {
    static constexpr std::array Cases{
        MURALIS_OPTION_CASE(WallpaperSource, online),
        MURALIS_OPTION_CASE(WallpaperSource, local),
    };
};
template<>
struct OptionCases<CacheCleanupFrequency> {
    static constexpr std::array Cases{
        MURALIS_OPTION_CASE(CacheCleanupFrequency, never),
        MURALIS_OPTION_CASE(CacheCleanupFrequency, daily),
        MURALIS_OPTION_CASE(CacheCleanupFrequency, weekly),
        MURALIS_OPTION_CASE(CacheCleanupFrequency, monthly),
    };
};
template<>
struct OptionCases<EnergySavingMode> {
    static constexpr std::array Cases{
        MURALIS_OPTION_CASE(EnergySavingMode, disabled),
        MURALIS_OPTION_CASE(EnergySavingMode, balanced),
        MURALIS_OPTION_CASE(EnergySavingMode, aggressive),
    };
};
template<>
struct OptionCases<VideoFrameRate> {
    static constexpr std::array Cases{
        MURALIS_OPTION_CASE(VideoFrameRate, full),
        MURALIS_OPTION_CASE(VideoFrameRate, half),
        MURALIS_OPTION_CASE(VideoFrameRate, quarter),
        MURALIS_OPTION_CASE(VideoFrameRate, eighth),
    };
};
template<>
struct OptionCases<UpdateCheckFrequency> {
    static constexpr std::array Cases{
        MURALIS_OPTION_CASE(UpdateCheckFrequency, daily),
        MURALIS_OPTION_CASE(UpdateCheckFrequency, weekly),
        MURALIS_OPTION_CASE(UpdateCheckFrequency, monthly),
        MURALIS_OPTION_CASE(UpdateCheckFrequency, never),
    };
};

#undef MURALIS_OPTION_CASE

// Returns a new list on each call, in table order; for UpdateCheckFrequency that is daily, weekly,
// monthly, never.
template<typename E>
QList<E> allCases()
{
    QList<E> list;
    for (const auto& [value, name] : OptionCases<E>::Cases)
        list.append(value);
    return list;
}

// Gives an empty string for a value not found in the table, such as an integer cast to the
// enumeration.
template<typename E>
QString rawValue(E value)
{
    for (const auto& [v, name] : OptionCases<E>::Cases)
        if (v == value)
            return QString::fromLatin1(name);
    return {};
}

// Compares the whole string, letter case included, so "Daily" or " daily" gives std::nullopt.
template<typename E>
std::optional<E> fromRaw(const QString& raw)
{
    for (const auto& [value, name] : OptionCases<E>::Cases)
        if (raw == QLatin1String(name))
            return value;
    return std::nullopt;
}

// The label in the current language; the settings page labels the other three
// enumerations itself.
QString displayName(WallpaperChangeFrequency value);
QString displayName(CacheCleanupFrequency value);
QString displayName(VideoFrameRate value);
QString displayName(UpdateCheckFrequency value);

// The string-table key of each label above.
QString displayNameKey(WallpaperChangeFrequency value);
QString displayNameKey(CacheCleanupFrequency value);
QString displayNameKey(VideoFrameRate value);
QString displayNameKey(UpdateCheckFrequency value);

// Hashes the underlying integer with the given seed; QSet needs this overload, found in the same
// namespace as the enumeration.
inline size_t qHash(WallpaperSource source, size_t seed = 0) noexcept
{
    return ::qHash(int(source), seed);
}
using WallpaperSourceSet = QSet<WallpaperSource>;

} // namespace muralis
