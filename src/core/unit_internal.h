// unit_internal.h: the spellings of units that data files write, which the unit component
// holds for the readers of those files (cdf_units.cpp); not for callers of the core.
#ifndef UNIT_INTERNAL_H
#define UNIT_INTERNAL_H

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
/// The spelling of quantity q (a CDF_quantity; times take the durations) whose folded text is
/// folded: true, with its factor and offset to the quantity's base units, when the vocabulary
/// holds it.
bool unit_spelling(int q, const std::string &folded, Unit_spelling *out);

#endif
