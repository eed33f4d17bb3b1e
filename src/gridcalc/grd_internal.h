// grd_internal.h: rules of the grid record shared by the grid components.
#ifndef GRD_INTERNAL_H
#define GRD_INTERNAL_H

#include "grd_tool.h"
#include "map.h"
#include "grd_record_internal.h"

#include <cmath>
#include <bit>
#include <cstddef>
#include <cstdint>

// grd_present, grd_absent and grd_finite_bits, the rule of a value that takes part in
// extremes, statistics and interpolation, are the grid record's (grd_record_internal.h).

/// A computed value as it is stored: a value that is not a finite float is missing, and -0 is 0.
/// Written as a selection without a branch, so that loops over rows of results vectorise.
inline float grd_result(double v)
{
    const uint32_t bits = std::bit_cast<uint32_t>(static_cast<float>(v) + 0.0f);
    return std::bit_cast<float>(grd_finite_bits(bits) ? bits : std::bit_cast<uint32_t>(VYK_MISS_F));
}

/// The plot positions of a grid's points on its own map (which the caller has made current):
/// the centre projected, the first point of the top row half the extents away, x growing by dx
/// along a row and y falling by dy from row to row, present or missing.  ok is false when the
/// map cannot place the centre.
struct GridWalk {
    bool ok = false;
    double left = 0, top = 0, dx = 0, dy = 0;
    float x(int i) const { return static_cast<float>(left + dx * i); }
    float y(int j) const { return static_cast<float>(top - dy * j); }
};
GridWalk grd_walk(const Domain &d);

#endif
