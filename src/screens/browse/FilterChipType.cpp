/*
 * Maps each filter chip kind to its palette accent colour; a value outside the four kinds falls
 * through the switch to blue.
 */
#include "screens/browse/FilterChipType.h"

#include "kit/Palette.h"

namespace muralis {

QColor accentColor(FilterChipType type)
{
    switch (type) {
    case FilterChipType::category:
        return Palette::purple();
    case FilterChipType::orientation:
        return Palette::orange();
    case FilterChipType::type:
        return Palette::green();
    case FilterChipType::download:
        return Palette::blue();
    }
    return Palette::blue();
}

} // namespace muralis
