#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace muralis {

// The subject filter of a catalogue search. Made from its raw value (the case
// name); any other text makes none. Its search terms are added to the user's query.
class WallpaperCategory {
public:
    enum Case {
        all,
        nature,
        city,
        abstract,
        space,
        ocean,
        mountain,
        forest,
        lifestyle,
        minimal,
        cartoon,
        game,
        star,
        pet
    };

    constexpr WallpaperCategory(Case value = all) : m_case(value) {}

    // In the order the filter bar lists them; the first is the default.
    static QList<WallpaperCategory> allCases();
    static std::optional<WallpaperCategory> fromRawValue(const QString& rawValue);

    Case value() const { return m_case; }
    QString rawValue() const;
    // The string-table key of the label: "filter_" followed by the raw value.
    QString labelKey() const;
    // The label in the current interface language.
    QString localizedName() const;
    // Words added to the query; empty for `all`.
    QString searchTerms() const;

    friend bool operator==(WallpaperCategory a, WallpaperCategory b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};

inline size_t qHash(WallpaperCategory category, size_t seed = 0)
{
    return qHash(category.rawValue(), seed);
}

} // namespace muralis
