#pragma once

#include <QColor>

namespace muralis {

// The kind of a filter chip; each kind draws in its own accent colour.
enum class FilterChipType {
    category,
    orientation,
    type,
    download,
};

// Purple, orange, green and blue.
QColor accentColor(FilterChipType type);

} // namespace muralis
