// GRIB edition 2 levels: the fixed surfaces of a product definition (section 4 octets 23 to
// 34) into the system's level type and level.
//
// Each surface type is a row of a table (its level type and value for a single surface and
// for a layer, and how a value is stated in a product's name).  A level whose value no int
// holds is missing; one that the level code cannot hold (a value it does not count whole, a
// surface without its value, a type that would read as another) is named as stated and has no
// code.
#include "grib2_internal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

namespace pds = g2_pds;

constexpr M_type M_TRACE = M_DEBUG_C;
constexpr int MISS_CODE = VYK_MISS;
constexpr int SURFACE_MISSING = 255;

// ---------------------------------------------------------------------------------------------
// Levels
// ---------------------------------------------------------------------------------------------

/// The whole numbers a level is made of, truncated as C truncates; a value that is not finite
/// or lies beyond an int (a scale factor can make one) marks the level as one that cannot be
/// (bad).  A value that is no whole number of the unit the level code counts it in (0.07 hPa,
/// a layer of 0 to 10 m in hundreds of metres), or a layer's second surface beyond the three
/// digits the code keeps for it, marks the level as one the code cannot hold (uncoded).
struct LevelNumber {
    bool bad = false;
    bool uncoded = false;
    long long operator()(float x)
    {
        if (!(double(x) > -2147483649.0 && double(x) < 2147483648.0)) {
            bad = true;
            return 0;
        }
        return static_cast<long long>(x);
    }
    /// x as a whole number (to a part in WHOLE_SLACK).
    long long whole(double x)
    {
        if (!(x > -2147483649.0 && x < 2147483648.0)) {
            bad = true;
            return 0;
        }
        const double r = std::round(x);
        if (std::fabs(x - r) > WHOLE_SLACK * std::max(1.0, std::fabs(x))) uncoded = true;
        return static_cast<long long>(r);
    }
    /// The code of a layer: the first surface's number times 1000 plus the second's.
    long long layer(long long first, long long second)
    {
        if (first < 0 || second < 0 || second > LAYER_PART_MAX) uncoded = true;
        return first * 1000 + second;
    }
    static constexpr double WHOLE_SLACK = 1e-5;
    static constexpr long long LAYER_PART_MAX = 999;
};

// The level value of a surface type from its first (a) and second (b) scaled values, in the
// units the level types count in.
using LevelValue = long long (*)(LevelNumber &n, float a, float b);

long long level_none(LevelNumber &, float, float) { return 0; }
long long level_whole(LevelNumber &n, float a, float) { return n(a); }
long long level_rounded(LevelNumber &n, float a, float) { return n(a + 0.5f); }
long long level_hecto(LevelNumber &n, float a, float) { return n.whole(double(a) / 100); }
long long level_centi(LevelNumber &n, float a, float) { return n(a * 100 + 0.01f); }
long long level_sigma(LevelNumber &n, float a, float) { return n(a * 10000 + 0.01f); }
long long level_micro(LevelNumber &n, float a, float)
{
    return a > 0 ? n(a * 1000000 + 0.01f) : n(a * 1000000 - 0.01f);
}
long long layer_kilo(LevelNumber &n, float a, float b)
{
    return n.layer(n.whole(double(a) / 1000), n.whole(double(b) / 1000));
}
long long layer_hecto(LevelNumber &n, float a, float b)
{
    return n.layer(n.whole(double(a) / 100), n.whole(double(b) / 100));
}
long long layer_centi(LevelNumber &n, float a, float b)
{
    return n.layer(n(a * 100 + 0.01f), n(b * 100 + 0.01f));
}

/// One surface type (code table 4.5): the level type and value of a single surface, and of a
/// layer when a second surface is given; how a value is stated in a product's name (divided
/// by `per`, then the unit); whether the surface carries a value.
struct SurfaceType {
    int code;
    int level_type;
    LevelValue level;
    int layer_type;
    LevelValue layer;
    double per;
    const char *unit;
};
constexpr SurfaceType SURFACE_TYPES[] = {
    {100, 100, level_hecto, 101, layer_kilo, 100, "mb"},       // isobaric surface, Pa
    {101, 102, level_none, 102, level_none, 1, ""},            // mean sea level
    {102, 103, level_whole, 104, layer_hecto, 1, "m"},         // altitude above mean sea level
    {103, 105, level_rounded, 106, layer_hecto, 1, "m AG"},    // height above ground, m
    {104, 107, level_sigma, 108, layer_centi, 1, "sigma"},     // sigma
    {105, 109, level_whole, 109, level_whole, 1, "lev"},       // hybrid level
    {106, 111, level_centi, 112, layer_centi, 1, "m BG"},      // depth below land surface, m
    {107, 113, level_whole, 114, level_whole, 1, "K"},         // isentropic level, K
    {108, 115, level_hecto, 116, layer_hecto, 100, "mb AG"},   // pressure difference from
                                                               // ground, Pa
    {109, 117, level_micro, 117, level_micro, 1, "PVU"},       // potential vorticity surface
    {111, 119, level_whole, 120, level_whole, 1, "eta"},       // eta level
    {10, 200, level_none, 200, level_none, 1, ""},             // entire atmosphere
};
// Surface types of edition 2 that stand for the whole atmosphere: the entire atmosphere (10),
// and a layer from the ground (1) to the nominal top (8).
constexpr int SURFACE_GROUND = 1, SURFACE_TOP = 8;
// Level types of the level code (edition 1 code table 3) that count values: an edition-2
// surface type of that range without a row here (a mixed layer depth, 117, or a hybrid height
// level, 119) would read as another kind of level there (potential vorticity, eta).
constexpr int VALUED_TYPES_FIRST = 100, VALUED_TYPES_LAST = 120;

/// A value as a product's name states it: divided by per, or "missing".
std::string stated_value(float v, double per)
{
    if (v == float(MISS_CODE)) return "missing";
    char t[32];
    std::snprintf(t, sizeof t, "%.6g", double(v) / per);
    return t;
}

/// A level the level code cannot hold: no level type nor level (-9999, which no selector
/// matches), a warning, and the product's name states it.
void level_uncoded(GRIB_product &p, GRD_report *grd, const char *stated, int t1, int t2)
{
    grib_level_uncoded(p, stated);
    grib_warn("GRIB_PDS: the level %s (surface types %d and %d, code table 4.5) is not one the "
              "level code holds: the product has no level, its name gives it as stated",
              stated, t1, t2);
    grd->ltype = grd->level = MISS_CODE;
}

}  // namespace

float g2_scaled(const G2_section &s, size_t n)
{
    if (s(n) == 255 || (s(n + 1) == 255 && s(n + 2) == 255)) return float(MISS_CODE);
    const int f = s.s(n, 1);
    const double v = double(s.s(n + 1, 4)) * std::pow(10.0, -f);
    // A scale factor can make a value no float holds: it is infinite.
    if (std::fabs(v) > double(FLT_MAX)) return v > 0 ? HUGE_VALF : -HUGE_VALF;
    return float(v);
}

void g2_level(GRIB_product &p, const G2_section &s, GRD_report *grd)
{
    const int t1 = s(pds::SURFACE1), t2 = s(pds::SURFACE2);
    const float a = g2_scaled(s, pds::SURFACE1_VALUE), b = g2_scaled(s, pds::SURFACE2_VALUE);
    // A layer whose second surface, of the first one's type, has no value (a soil layer whose
    // bottom is missing) is its first surface.
    const bool pair = t2 != SURFACE_MISSING &&
                      !(t2 == t1 && b == float(MISS_CODE) && a != float(MISS_CODE));
    MESS_print(M_TRACE, "LEV %d %d %f %f\n", t1, t2, double(a), double(b));
    LevelNumber n;
    int lt = t1;
    long long lv = 0;
    const SurfaceType *type = nullptr;
    for (const SurfaceType &t : SURFACE_TYPES)
        if (t.code == (t1 == SURFACE_GROUND && t2 == SURFACE_TOP ? 10 : t1)) type = &t;
    char stated[96];
    if (!type && t1 >= VALUED_TYPES_FIRST && t1 <= VALUED_TYPES_LAST) {
        std::snprintf(stated, sizeof stated, pair ? "surface type %d at %s to type %d at %s"
                                                  : "surface type %d at %s",
                      t1, stated_value(a, 1).c_str(), t2, stated_value(b, 1).c_str());
        level_uncoded(p, grd, stated, t1, t2);
        return;
    }
    const bool valued = type && type->level != level_none;
    if (valued && (a == float(MISS_CODE) || (pair && b == float(MISS_CODE)))) n.uncoded = true;
    if (!type) {
        lv = n(a);
    } else if (pair && valued) {
        lt = type->layer_type;
        lv = type->layer(n, a, b);
    } else {
        lt = pair ? type->layer_type : type->level_type;
        lv = type->level(n, a, b);
    }
    if (n.uncoded && !n.bad) {
        if (pair)
            std::snprintf(stated, sizeof stated, "%s-%s %s", stated_value(a, type->per).c_str(),
                          stated_value(b, type->per).c_str(), type->unit);
        else
            std::snprintf(stated, sizeof stated, "%s %s", stated_value(a, type->per).c_str(),
                          type->unit);
        level_uncoded(p, grd, stated, t1, t2);
        return;
    }
    if (n.bad || lv > 2147483647LL || lv < -2147483647LL) lv = MISS_CODE;
    // A surface (a level type without a value) is level 0.
    if (a == float(MISS_CODE) && !valued) lv = 0;
    if (t1 == 1) lv = 0;
    grd->ltype = lt;
    grd->level = int(lv);
}
