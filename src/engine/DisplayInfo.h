#pragma once

#include "platform/Displays.h"

#include <QHash>
#include <QMetaType>

namespace muralis {

// One attached display. Records are the same display when their numbers are equal,
// whatever their other fields say.
struct DisplayInfo {
    quint32 id = 0;          // the display number, 0 when the system gives none
    QString name;            // the name to show
    Displays::Screen screen; // the screen as it was when the list was built
    bool isMain = false;     // it was the main screen when the list was built

    friend bool operator==(const DisplayInfo& a, const DisplayInfo& b) { return a.id == b.id; }
    friend bool operator!=(const DisplayInfo& a, const DisplayInfo& b) { return !(a == b); }
};

inline size_t qHash(const DisplayInfo& display, size_t seed = 0)
{
    return ::qHash(display.id, seed);
}

} // namespace muralis

Q_DECLARE_METATYPE(muralis::DisplayInfo)
