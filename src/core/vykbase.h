// vykbase.h: the conventions every component shares.
//
// Results follow one convention: 0 for success and -1 for failure, predicates 1 or 0, lookups a
// pointer or NULL.  VYK_MISS (-9999) marks a value that is not known.
//
// A failing call prints its own name and the cause through MESS_print and returns its failure
// value; nothing is thrown.
#ifndef VYKBASE_H
#define VYKBASE_H

/// The missing value: the value of every int or float field and result that has no value.
constexpr int VYK_MISS = -9999;
/// The missing value of a float field or result (grid points, station values, levels).
constexpr float VYK_MISS_F = static_cast<float>(VYK_MISS);
/// The missing-value test.
constexpr bool VYK_is_miss(float v) { return v == VYK_MISS_F; }

#endif
