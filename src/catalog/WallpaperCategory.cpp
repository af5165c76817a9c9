/*
 * Describes each catalogue category by one row of a table: its raw value (the name it is stored
 * and matched under) and the words added to the search. Rows are indexed by the enum value, so the
 * table's order is the enum's order; allCases, fromRawValue and the getters all read the same
 * table.
 */
#include "catalog/WallpaperCategory.h"

#include "core/LocalizationManager.h"

#include <array>

namespace muralis {

namespace {
struct CategoryInfo {
    WallpaperCategory::Case value;
    const char* rawValue;
    const char* searchTerms;
};

// Row order must match the enum exactly, because infoOf indexes by enum value; it is also the
// order allCases returns, with `all` first and its search terms empty.
constexpr std::array<CategoryInfo, 14> kCategories{{
    {WallpaperCategory::all, "all", ""},
    {WallpaperCategory::nature, "nature", "nature landscape"},
    {WallpaperCategory::city, "city", "city urban architecture"},
    {WallpaperCategory::abstract, "abstract", "abstract art"},
    {WallpaperCategory::space, "space", "space galaxy stars"},
    {WallpaperCategory::ocean, "ocean", "ocean sea water"},
    {WallpaperCategory::mountain, "mountain", "mountain peak"},
    {WallpaperCategory::forest, "forest", "forest trees"},
    {WallpaperCategory::lifestyle, "lifestyle", "sunset sunrise"},
    {WallpaperCategory::minimal, "minimal", "minimal simple"},
    {WallpaperCategory::cartoon, "cartoon", "cartoon anime"},
    {WallpaperCategory::game, "game", "game character"},
    {WallpaperCategory::star, "star", "celebrity star"},
    {WallpaperCategory::pet, "pet", "pet animal"},
}};

const CategoryInfo& infoOf(WallpaperCategory::Case value)
{
    // at() throws rather than reading past the table if a value without a row ever arrives.
    return kCategories.at(static_cast<size_t>(value));
}
} // namespace

QList<WallpaperCategory> WallpaperCategory::allCases()
{
    QList<WallpaperCategory> cases;
    for (const CategoryInfo& info : kCategories)
        cases.append(info.value);
    return cases;
}

// Exact, case-sensitive match: "nature" gives nature, while "Nature" or an empty string gives no
// category.
std::optional<WallpaperCategory> WallpaperCategory::fromRawValue(const QString& rawValue)
{
    for (const CategoryInfo& info : kCategories) {
        if (rawValue == QLatin1String(info.rawValue))
            return WallpaperCategory(info.value);
    }
    return std::nullopt;
}

QString WallpaperCategory::rawValue() const
{
    return QString::fromLatin1(infoOf(m_case).rawValue);
}

QString WallpaperCategory::labelKey() const
{
    // For example, city gives "filter_city".
    return QStringLiteral("filter_") + rawValue();
}

QString WallpaperCategory::localizedName() const
{
    return L(labelKey());
}

QString WallpaperCategory::searchTerms() const
{
    // For example, space gives "space galaxy stars", and all gives an empty string.
    return QString::fromLatin1(infoOf(m_case).searchTerms);
}

} // namespace muralis
