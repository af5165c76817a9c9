#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace muralis {

// The orientation filter of a catalogue search. "all_orientations" asks the
// catalogue for landscape pictures, as "horizontal" does.
class WallpaperOrientation {
public:
    enum Case { allOrientations, horizontal, vertical };

    constexpr WallpaperOrientation(Case value = allOrientations) : m_case(value) {}

    static QList<WallpaperOrientation> allCases();
    static std::optional<WallpaperOrientation> fromRawValue(const QString& rawValue);

    Case value() const { return m_case; }
    QString rawValue() const;
    // The string-table key the filter bar shows.
    QString labelKey() const;
    // The "orientation" value sent to the catalogue: "landscape" or "portrait"; empty
    // for all orientations, which the catalogue is not told of.
    QString catalogueValue() const;

    friend bool operator==(WallpaperOrientation a, WallpaperOrientation b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};

inline size_t qHash(WallpaperOrientation orientation, size_t seed = 0)
{
    return qHash(orientation.rawValue(), seed);
}

} // namespace muralis
