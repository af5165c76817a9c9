/*
 * Describes the three orientation filters by one table row each: raw value and string-table key.
 * The catalogue value is chosen separately by a switch. Rows are indexed by the enum value, so the
 * table order must match the enum.
 */
#include "catalog/WallpaperOrientation.h"

#include <array>

namespace muralis {

namespace {
struct OrientationInfo {
    WallpaperOrientation::Case value;
    const char* rawValue;
    const char* labelKey;
};

// Order must equal the enum's, as rawValue and labelKey index by enum value; the label keys differ
// from the raw values, so horizontal shows "orientation_landscape".
constexpr std::array<OrientationInfo, 3> kOrientations{{
    {WallpaperOrientation::allOrientations, "all_orientations", "orientation_all"},
    {WallpaperOrientation::horizontal, "horizontal", "orientation_landscape"},
    {WallpaperOrientation::vertical, "vertical", "orientation_portrait"},
}};
} // namespace

QList<WallpaperOrientation> WallpaperOrientation::allCases()
{
    QList<WallpaperOrientation> cases;
    for (const OrientationInfo& info : kOrientations)
        cases.append(info.value);
    return cases;
}

// Case-sensitive exact match; "Vertical" or an empty string gives nullopt.
std::optional<WallpaperOrientation> WallpaperOrientation::fromRawValue(const QString& rawValue)
{
    for (const OrientationInfo& info : kOrientations) {
        if (rawValue == QLatin1String(info.rawValue))
            return WallpaperOrientation(info.value);
    }
    return std::nullopt;
}

QString WallpaperOrientation::rawValue() const
{
    return QString::fromLatin1(kOrientations.at(static_cast<size_t>(m_case)).rawValue);
}

QString WallpaperOrientation::labelKey() const
{
    return QString::fromLatin1(kOrientations.at(static_cast<size_t>(m_case)).labelKey);
}

QString WallpaperOrientation::catalogueValue() const
{
    // allOrientations falls through to the empty string, so the search sends no orientation at
    // all.
    switch (m_case) {
    case horizontal:
        return QStringLiteral("landscape");
    case vertical:
        return QStringLiteral("portrait");
    case allOrientations:
        break;
    }
    return {};
}

} // namespace muralis
