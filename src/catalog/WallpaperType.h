#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace muralis {

// The content filter of a catalogue search: "all_types" and "image" search
// photos, "video" searches videos.
class WallpaperType {
public:
    enum Case { allTypes, image, video };

    constexpr WallpaperType(Case value = allTypes) : m_case(value) {}

    static QList<WallpaperType> allCases();
    static std::optional<WallpaperType> fromRawValue(const QString& rawValue);

    Case value() const { return m_case; }
    QString rawValue() const;
    // The string-table key the filter bar shows.
    QString labelKey() const;
    // Whether a search of this type goes to the video search (else the photo search).
    bool searchesVideos() const { return m_case == video; }

    friend bool operator==(WallpaperType a, WallpaperType b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};

inline size_t qHash(WallpaperType type, size_t seed = 0)
{
    return qHash(type.rawValue(), seed);
}

} // namespace muralis
