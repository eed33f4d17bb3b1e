// grd_record_internal.h: the grid record's rules that the grid components share with its own
// operations (grd_record.cpp): the count of a domain's values and the owners of value arrays.
#ifndef GRD_RECORD_INTERNAL_H
#define GRD_RECORD_INTERNAL_H

#include "grd_record.h"

#include <cstddef>

/// The number of values of a domain: nx x ny, or 0 for a size that is not positive or beyond
/// GRD_MAX_POINTS.
size_t grd_domain_points(const Domain &d);
/// The number of values a record holds: 0 without values.
inline size_t grd_points(const GRD_report *grid)
{
    return grid && grid->grid ? grd_domain_points(grid->domain) : 0;
}

/// Releases values that the record grid held before it took new ones (an operation whose
/// output is its input), as GRD_free would: values another record owns are left alone.
void grd_release_old(const GRD_report *grid, float *old);
/// Gives grid a new array of n values (uninitialised) that it owns, whatever its domain says;
/// false when n is 0 or beyond GRD_MAX_POINTS or memory runs out (the record then has none).
bool grd_alloc_points(GRD_report *grid, size_t n);
/// True when grid's values are registered as its own (it allocated them or was handed them);
/// false without values or for values shared from another record.
bool grd_owns(const GRD_report *grid);

#endif
