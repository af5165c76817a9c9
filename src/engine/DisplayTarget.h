#pragma once

#include "engine/DisplayInfo.h"

#include <QString>

namespace muralis {

// Where a wallpaper goes: one display, or every display.
class DisplayTarget {
public:
    enum class Kind { specific, all };

    static DisplayTarget all() { return DisplayTarget(Kind::all, {}); }
    static DisplayTarget specific(const DisplayInfo& display) { return DisplayTarget(Kind::specific, display); }

    Kind kind() const { return m_kind; }
    bool isAll() const { return m_kind == Kind::all; }
    // The display of a `specific` target; an empty record for `all`.
    const DisplayInfo& display() const { return m_display; }

    friend bool operator==(const DisplayTarget& a, const DisplayTarget& b)
    {
        if (a.m_kind != b.m_kind)
            return false;
        return a.m_kind == Kind::all || a.m_display.id == b.m_display.id;
    }
    friend bool operator!=(const DisplayTarget& a, const DisplayTarget& b) { return !(a == b); }

private:
    DisplayTarget(Kind kind, DisplayInfo display) : m_kind(kind), m_display(std::move(display)) {}
    Kind m_kind;
    DisplayInfo m_display;
};

// `all` hashes the number 0; `specific` the number 1 and then the display's number.
inline size_t qHash(const DisplayTarget& target, size_t seed = 0)
{
    if (target.isAll())
        return ::qHash(0u, seed);
    return ::qHash(target.display().id, ::qHash(1u, seed));
}

} // namespace muralis

Q_DECLARE_METATYPE(muralis::DisplayTarget)
