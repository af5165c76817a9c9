/*
 * Describes the three content-type filters by one table row each, holding the raw value and the
 * string-table key, read by enum value.
 */
#include "catalog/WallpaperType.h"

#include <array>

namespace muralis {

namespace {
struct TypeInfo {
    WallpaperType::Case value;
    const char* rawValue;
    const char* labelKey;
};

// Order must equal the enum's, because rawValue and labelKey index the table by enum value.
constexpr std::array<TypeInfo, 3> kTypes{{
    {WallpaperType::allTypes, "all_types", "type_all"},
    {WallpaperType::image, "image", "type_photo"},
    {WallpaperType::video, "video", "type_video"},
}};
} // namespace

QList<WallpaperType> WallpaperType::allCases()
{
    QList<WallpaperType> cases;
    for (const TypeInfo& info : kTypes)
        cases.append(info.value);
    return cases;
}

// Case-sensitive exact match; any other text, including an empty string, gives nullopt.
std::optional<WallpaperType> WallpaperType::fromRawValue(const QString& rawValue)
{
    for (const TypeInfo& info : kTypes) {
        if (rawValue == QLatin1String(info.rawValue))
            return WallpaperType(info.value);
    }
    return std::nullopt;
}

QString WallpaperType::rawValue() const
{
    return QString::fromLatin1(kTypes.at(static_cast<size_t>(m_case)).rawValue);
}

QString WallpaperType::labelKey() const
{
    return QString::fromLatin1(kTypes.at(static_cast<size_t>(m_case)).labelKey);
}

} // namespace muralis
