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

/// std::isfinite of a float given by its bits (all exponent bits set is an infinity or NaN),
/// which loops vectorise without a branch.
inline bool grd_finite_bits(uint32_t bits) { return (bits & 0x7f800000u) != 0x7f800000u; }

/// A value that takes no part in extremes, statistics and interpolation: missing, or not a
/// finite number.  An int of the bits, so that loops over rows vectorise without a branch.
inline int grd_absent(float v)
{
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    return static_cast<int>(VYK_is_miss(v)) | static_cast<int>(!grd_finite_bits(bits));
}
/// A value that takes part in extremes, statistics and interpolation: not missing, a number.
inline bool grd_present(float v) { return grd_absent(v) == 0; }

/// A computed value as it is stored: a value that is not a finite float is missing, and -0 is 0.
/// Written as a selection without a branch, so that loops over rows of results vectorise.
inline float grd_result(double v)
{
    const uint32_t bits = std::bit_cast<uint32_t>(static_cast<float>(v) + 0.0f);
    return std::bit_cast<float>(grd_finite_bits(bits) ? bits : std::bit_cast<uint32_t>(static_cast<float>(VYK_MISS)));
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
