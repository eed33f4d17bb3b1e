// vykunit.h: unit conversion (unit.cpp).
//
// Results: UNIT_cvt the converted value, or -9999 with one warning for a pair it cannot convert;
// the label calls 0, or -1 for a text they cannot take.
#ifndef VYKUNIT_H
#define VYKUNIT_H

#include <cstddef>

// A unit text is an optional numeric factor ("100 m", "1e-05 K/m", "10^-3 kg", "-Pa") and a
// bare name; letter case does not matter and '_' equals a blank.  Different names convert
// through the lookup file "units.lup" on the file_path resource, read once.
//
// The system's units are one vocabulary kept by this component in two parts, whose factors
// differ on purpose for one unit, the knot:
// - "units.lup" converts the values the system shows (labels, plots, listings, products): its
//   factors are the system's own, knots = m/s * 1.944 as every picture has always shown it
//   (and as the compiled wind conversions of soundings and profiler variables take it,
//   VYK_KNOTS_PER_MS of vykconst.h).
// - the spellings of units that data files write (netCDF "units" attributes, read by the
//   netCDF access layer) convert what is read by the exact definitions, those of udunits: a
//   knot is 1852/3600 m/s, a foot 0.3048 m (VYK_KNOT, VYK_FOOT).  A value read from a file is
//   the value the file holds, whatever the display convention; rounding the input to the
//   display factor would move every wind read from a file by 0.008 per cent.

/// value converted from iunit to ounit.  -9999 passes through; equal texts, or an empty text on
/// either side, return value.  A pair that cannot be converted (no "units.lup", no entry, a zero
/// or unusable factor) gives -9999 with one warning (mask 192).
float UNIT_cvt(float value, const char *iunit, const char *ounit);
/// Writes "%.0e %s%s" (in's factor times scale, in's bare name, mstr) into out (size bytes).
int UNIT_scale(const char *in, float scale, const char *mstr, char *out, size_t size);
template <size_t N> int UNIT_scale(const char *in, float scale, const char *mstr, char (&out)[N])
{
    return UNIT_scale(in, scale, mstr, out, N);
}
/// Splits "name (units)": var gets the text before the first '(' without trailing blanks, units
/// the text between it and the next ')'; both cut to their buffers.
int UNIT_parse(const char *str, char *var, size_t var_size, char *units, size_t units_size);
template <size_t N, size_t M> int UNIT_parse(const char *str, char (&var)[N], char (&units)[M])
{
    return UNIT_parse(str, var, N, units, M);
}
/// Rewrites the label str (size bytes) as "%s (%s)" with its name and the new units.
int UNIT_change(char *str, size_t size, const char *units);
template <size_t N> int UNIT_change(char (&str)[N], const char *units)
{
    return UNIT_change(str, N, units);
}

#endif
