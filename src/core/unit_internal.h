// unit_internal.h: the spellings of units that data files write, which the unit component
// holds for the readers of those files (cdf_units.cpp); not for callers of the core.
#ifndef UNIT_INTERNAL_H
#define UNIT_INTERNAL_H

#include <cstddef>
#include <string>
#include <string_view>

/// One spelling of a quantity: value in base units = value * factor + offset.  A neutral
/// spelling says the quantity but not its direction (a longitude in "degrees"): it is taken
/// in the reader's own units.
struct Unit_spelling {
    std::string_view text;  // folded (see fold)
    double factor = 1, offset = 0;
    bool neutral = false;
};

/// Texts folded: lower case, '_' as a blank, runs of blanks as one, none at the ends nor beside
/// a '/', and the exponent marks "^" and "**" left out (udunits reads "m s**-1", "m s^-1" and
/// "m s-1" alike).
std::string unit_fold(std::string_view text);
/// The spellings of one quantity.
struct Unit_spellings {
    const Unit_spelling *rows;
    size_t n;
};
template <size_t N> constexpr Unit_spellings unit_spellings(const Unit_spelling (&rows)[N])
{
    return {rows, N};
}
/// The quantities whose spellings the vocabulary holds, by their base units: speeds (m/s),
/// lengths and heights (m), pressures (hPa), temperatures (degrees C), latitudes (degrees
/// north), longitudes (degrees east), directions (degrees), rain rates (mm/h), relative
/// humidities (per cent) and durations (seconds).
extern const Unit_spellings UNIT_SPEEDS, UNIT_LENGTHS, UNIT_PRESSURES, UNIT_TEMPERATURES,
    UNIT_LATITUDES, UNIT_LONGITUDES, UNIT_DIRECTIONS, UNIT_RAIN_RATES, UNIT_HUMIDITIES,
    UNIT_DURATIONS;
/// The spelling of table whose folded text is folded: true, with its factor and offset to the
/// quantity's base units, when the table holds it.
bool unit_spelling(const Unit_spellings &table, const std::string &folded, Unit_spelling *out);

#endif
