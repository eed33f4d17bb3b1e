// GRIB edition 2 templates: the grid definition templates of section 3 into a domain, its
// scanning and its rows, and the product definition templates of section 4 into the system's
// model, time, level and variable codes.
//
// Each template is a row of a table (its number and its reader); each reader names the octets
// it reads, counted from the start of the section as the standard counts them.  A grid whose
// size is not known, or too large, is refused before any value is allocated; a flag the
// domain cannot honour (offset rows, rows against their latitudes, two poles, an ellipsoid)
// leaves the grid unplaced with a warning naming it, and its values are not unpacked.  Forecast
// times of every unit are turned into the system's hours (grib_time.cpp).
#include "grib2_internal.h"
#include "vykdate.h"
#include "dom.h"
#include "grib1.h"
#include "grib2.h"
#include "map.h"
#include "vykstr.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

namespace {

constexpr M_type M_TRACE = M_DEBUG_C;   // templates
constexpr M_type M_GRID = 0xF0000000;   // the grid definition
constexpr int MISS_CODE = VYK_MISS;
constexpr int SIDE_MAX_LATLON = 10000;  // rows of a latitude-longitude grid
constexpr int SIDE_MAX_PROJ = 2000;     // rows of a projected grid
constexpr uint32_t ALL_ONES = 0xFFFFFFFFu;

// ---------------------------------------------------------------------------------------------
// Octets of section 3
// ---------------------------------------------------------------------------------------------

/// Every grid definition: the template number, the shape of the earth, the list of numbers at
/// the section's end, and the size and first point of the templates that give them at the same
/// octets (every template below but the first point of 3.0).
namespace gds {
constexpr size_t LIST_OCTETS = 11;     // octets of each number of the list (0: none)
constexpr size_t LIST_MEANING = 12;    // what the list gives (code table 3.11)
constexpr size_t TEMPLATE = 13;        // 2 octets
constexpr size_t EARTH = 15;           // shape of the earth (code table 3.2)
constexpr size_t EARTH_RADIUS = 16;    // its radius: scale factor and scaled value (4 octets)
constexpr size_t NI = 31, NJ = 35;     // points along a row and along a column, 4 octets each
constexpr size_t LA1 = 39, LO1 = 43;   // first point (projected templates)
constexpr size_t SHORTEST = 14;        // octets up to the template number
}  // namespace gds

/// Template 3.0, latitude-longitude.
namespace latlon_at {
constexpr size_t LA1 = 47, LO1 = 51, LA2 = 56, LO2 = 60;
constexpr size_t SCAN = 72;  // scanning mode
constexpr size_t ROWS = 73;  // points of each quasi-regular row
}  // namespace latlon_at

/// Template 3.10, Mercator.
namespace mercator_at {
constexpr size_t LA2 = 52, LO2 = 56;
constexpr size_t SCAN = 60;
}  // namespace mercator_at

/// Templates 3.20 (polar stereographic) and 3.30 (Lambert conformal), which share their first
/// octets.
namespace conic_at {
constexpr size_t LAD = 48;         // latitude where Dx and Dy are given
constexpr size_t LOV = 52;         // orientation of the grid
constexpr size_t DX = 56, DY = 60; // spacing, millimetres
constexpr size_t CENTRE = 64;      // projection centre flag
constexpr size_t SCAN = 65;
constexpr size_t LATIN1 = 66, LATIN2 = 70;  // 3.30: the secant latitudes
}  // namespace conic_at

// Flags of the scanning mode (flag table 3.4) and of the projection centre (flag table 3.5).
constexpr int SCAN_WEST = 0x80, SCAN_NORTH = 0x40, SCAN_COLUMNS = 0x20, SCAN_ALTERNATE = 0x10;
constexpr int SCAN_OFFSETS = 0x0F;  // rows or columns offset by half a step, and their counts
constexpr int CENTRE_SOUTH = 0x80;
// What the list of numbers at the end of section 3 gives (code table 3.11): the points of each
// row around a full circle, or between the grid's first and last columns.
constexpr int LIST_FULL_CIRCLES = 1, LIST_BETWEEN_EXTREMES = 2;

/// What a template reader makes of a definition.
enum Placed {
    PLACED = 1,      // the domain, scanning and rows are set
    TOO_LARGE = 0,   // a size that is not known or too large
    NOT_PLACED = -1, // a flag or a value this decoder does not place (a warning was printed)
};

// ---------------------------------------------------------------------------------------------
// Grid definition templates
// ---------------------------------------------------------------------------------------------

/// An angle in millionths of a degree (sign and magnitude).
float deg(const G2_section &s, size_t n) { return float(s.s(n, 4)) / 1e6f; }

/// The sphere the projected templates' lengths are measured on, as a factor that turns them
/// into lengths on the plot's sphere; 0 (a warning) for an ellipsoid, which the projections of
/// the plot do not place.
double sphere_factor(const G2_section &s)
{
    double radius;
    const int shape = s(gds::EARTH);
    switch (shape) {
    case 0: radius = 6367470.0; break;
    case 1: {
        const int f = s.s(gds::EARTH_RADIUS, 1);
        radius = double(s.u(gds::EARTH_RADIUS + 1, 4)) * std::pow(10.0, -f);
        break;
    }
    case 6: radius = 6371229.0; break;
    case 8: radius = 6371200.0; break;
    default: radius = 0; break;
    }
    if (!(radius > 1e6 && radius < 1e8)) {
        grib_warn("GRIB_GDS: a projected grid on an earth of shape %d (code table 3.2) is not "
                  "placed: the plot's projections are on a sphere", shape);
        return 0;
    }
    return MAP_EARTH_RADIUS * 1e5 / radius;
}

/// A length in millimetres as plot units of 100 km on the plot's sphere.
float hundred_km(const G2_section &s, size_t n, double sphere)
{
    return float(double(s.u(n, 4)) * 1e-8 * sphere);
}

/// The scanning mode: false (a warning) for offset rows or columns, which no domain places.
bool scanning(G2_grid &grid, int mode)
{
    grid.ydir = (mode & SCAN_NORTH) ? 1 : -1;
    grid.xalt = (mode & SCAN_ALTERNATE) ? 1 : 0;
    grid.west = (mode & SCAN_WEST) != 0;
    grid.columns = (mode & SCAN_COLUMNS) != 0;
    MESS_print(M_TRACE, grid.ydir == 1 ? "Gridpoint direction: %x : south to north\n"
                                       : "Gridpoint direction: %x : north to south\n",
               mode);
    if (!(mode & SCAN_OFFSETS)) return true;
    grib_warn("GRIB_GDS: scanning mode 0x%02X offsets rows or columns by half a step (0x%02X): "
              "the grid is not placed", unsigned(mode), unsigned(mode & SCAN_OFFSETS));
    return false;
}

/// false (a warning) when the scanning mode has the rows run one way and the first and last
/// latitudes the other.
bool rows_agree(const G2_grid &grid, float la1, float la2)
{
    if (grid.dv.ny < 2 || (la2 - la1) * float(grid.ydir) >= 0) return true;
    grib_warn("GRIB_GDS: the scanning mode has the rows run %s, but the first row lies at %.3f "
              "and the last at %.3f: the grid is not placed",
              grid.ydir == 1 ? "south to north" : "north to south", double(la1), double(la2));
    return false;
}

/// The projection centre flag: the pole on the projection plane (plat); false (a warning) for
/// a bipolar projection or reserved bits.
bool one_pole(const G2_section &s, Domain &d)
{
    const int flag = s(conic_at::CENTRE);
    d.plat = (flag & CENTRE_SOUTH) ? -90.0f : 90.0f;
    if (!(flag & ~CENTRE_SOUTH)) return true;
    grib_warn("GRIB_GDS: projection centre flag 0x%02X (a bipolar projection, or reserved bits) "
              "is not placed", unsigned(flag));
    return false;
}

/// The centre of a projected grid from its first point.
void projected_centre(const G2_grid &grid, Domain &d, float la1, float lo1)
{
    grib_projected_centre(d, la1, lo1, grid.west ? -1.0f : 1.0f, float(grid.ydir));
}

/// The points of each quasi-regular row, from the list at the section's end: PLACED (nx the
/// longest row), TOO_LARGE, or NOT_PLACED for a list this decoder does not read.
Placed row_list(const G2_section &s, G2_grid &grid, uint32_t nj)
{
    const size_t k = size_t(s(gds::LIST_OCTETS));
    const int meaning = s(gds::LIST_MEANING);
    if (k < 1 || k > 4 || (meaning != LIST_FULL_CIRCLES && meaning != LIST_BETWEEN_EXTREMES)) {
        grib_warn("GRIB_GDS: quasi-regular rows listed in %zu octets each with meaning %d (code "
                  "table 3.11) are not placed", k, meaning);
        return NOT_PLACED;
    }
    if (grid.columns) {
        grib_warn("GRIB_GDS: quasi-regular rows stored column by column are not placed");
        return NOT_PLACED;
    }
    if (s.size() < latlon_at::ROWS - 1 + size_t(nj) * k) return TOO_LARGE;
    grid.thin = true;
    grid.circle = meaning == LIST_FULL_CIRCLES;
    grid.rows.resize(nj);
    uint32_t longest = 0;
    for (size_t j = 0; j < nj; j++) {
        const uint32_t n = s.u(latlon_at::ROWS + j * k, int(k));
        if (n > uint32_t(SIDE_MAX_LATLON) * 10) return TOO_LARGE;
        grid.rows[j] = int(n);
        longest = std::max(longest, n);
    }
    grid.dv.nx = int(longest);
    return PLACED;
}

Placed latlon(const G2_section &s, G2_grid &grid)
{
    Domain &d = grid.dv;
    MESS_print(M_TRACE, "Lat-lon Grid\n");
    if (s.size() < latlon_at::SCAN) return TOO_LARGE;
    const uint32_t ni = s.u(gds::NI, 4), nj = s.u(gds::NJ, 4);
    if (nj == 0 || nj > uint32_t(SIDE_MAX_LATLON)) return TOO_LARGE;
    d.ny = int(nj);
    if (!scanning(grid, s(latlon_at::SCAN))) return NOT_PLACED;
    if (ni == ALL_ONES) {
        const Placed r = row_list(s, grid, nj);
        if (r != PLACED) return r;
    } else {
        if (ni == 0 || ni > uint32_t(SIDE_MAX_LATLON) * 10) return TOO_LARGE;
        d.nx = int(ni);
    }
    if (d.nx < 1) return TOO_LARGE;
    const float la1 = deg(s, latlon_at::LA1), la2 = deg(s, latlon_at::LA2);
    if (!rows_agree(grid, la1, la2)) return NOT_PLACED;
    // The western and eastern columns: the first and last points' unless the columns run west.
    const float lo1 = grib_lon180(deg(s, latlon_at::LO1)), lo2 = grib_lon180(deg(s, latlon_at::LO2));
    const float w = grid.west ? lo2 : lo1;
    float e = grid.west ? lo1 : lo2;
    if (e < w) e += 360;
    d.proj = DOM_LATLON;
    d.plat = 0;
    d.plon = d.clon = grib_lon180((w + e) / 2);
    d.clat = (la1 + la2) / 2;
    d.dx = d.nx > 1 ? (e - w) / float(d.nx - 1) : 0.0f;
    d.dy = d.ny > 1 ? std::fabs(la2 - la1) / float(d.ny - 1) : 0.0f;
    if (grid.thin && grid.circle && !(d.nx > 1 && std::fabs(e - w + d.dx - 360) < d.dx / 2)) {
        grib_warn("GRIB_GDS: quasi-regular rows of full circles on a grid that is not global are "
                  "not placed");
        return NOT_PLACED;
    }
    MESS_print(M_GRID, "Grid locate: %3.2f N, %3.2f E - %3.2f N %3.2f E %3.2f - %d %d\n",
               double(la1), double(lo1), double(la2), double(lo2), double(d.dx), d.nx, d.ny);
    DOM_print(M_GRID, &d);
    return PLACED;
}

bool size_of(const G2_section &s, Domain &d)
{
    const uint32_t ni = s.u(gds::NI, 4), nj = s.u(gds::NJ, 4);
    if (ni == 0 || nj == 0 || ni > uint32_t(SIDE_MAX_PROJ) * 10 || nj > uint32_t(SIDE_MAX_PROJ))
        return false;
    d.nx = int(ni);
    d.ny = int(nj);
    return true;
}

Placed mercator(const G2_section &s, G2_grid &grid)
{
    Domain &d = grid.dv;
    MESS_print(M_TRACE, "Mercator Grid\n");
    if (s.size() < mercator_at::SCAN || !size_of(s, d)) return TOO_LARGE;
    if (!scanning(grid, s(mercator_at::SCAN)) || sphere_factor(s) == 0) return NOT_PLACED;
    const float la1 = deg(s, gds::LA1), lo1 = grib_lon180(deg(s, gds::LO1));
    const float la2 = deg(s, mercator_at::LA2), lo2 = grib_lon180(deg(s, mercator_at::LO2));
    if (!rows_agree(grid, la1, la2)) return NOT_PLACED;
    d.proj = DOM_MERC;
    d.plat = 0;
    d.plon = (lo1 + lo2) / 2;
    grib_mercator_grid(d, la1, lo1, la2, lo2);
    return PLACED;
}

Placed polar(const G2_section &s, G2_grid &grid)
{
    Domain &d = grid.dv;
    MESS_print(M_TRACE, "Polar Stereographic Grid\n");
    if (s.size() < conic_at::SCAN || !size_of(s, d)) return TOO_LARGE;
    const double sphere = sphere_factor(s);
    if (!scanning(grid, s(conic_at::SCAN)) || !one_pole(s, d) || sphere == 0) return NOT_PLACED;
    d.proj = DOM_PSTEREO;
    d.plon = grib_lon180(deg(s, conic_at::LOV));
    // The latitude of true scale lies on the hemisphere of the pole the flag puts on the
    // projection plane, whatever sign LaD is written with.
    d.param[0] = std::fabs(deg(s, conic_at::LAD)) * (d.plat < 0 ? -1.0f : 1.0f);
    d.dx = hundred_km(s, conic_at::DX, sphere);
    d.dy = hundred_km(s, conic_at::DY, sphere);
    projected_centre(grid, d, deg(s, gds::LA1), grib_lon180(deg(s, gds::LO1)));
    return PLACED;
}

Placed lambert(const G2_section &s, G2_grid &grid)
{
    Domain &d = grid.dv;
    MESS_print(M_TRACE, "Lambert Conformal Grid\n");
    if (s.size() < conic_at::LATIN2 + 3 || !size_of(s, d)) return TOO_LARGE;
    const double sphere = sphere_factor(s);
    if (!scanning(grid, s(conic_at::SCAN)) || !one_pole(s, d) || sphere == 0) return NOT_PLACED;
    d.proj = DOM_LAMB;
    d.plon = grib_lon180(deg(s, conic_at::LOV));
    d.param[0] = deg(s, conic_at::LATIN1);
    d.param[1] = deg(s, conic_at::LATIN2);
    d.param[2] = 1;
    MESS_print(M_TRACE, "Grid parallels: %3.2f N, %3.2f N\n", double(d.param[0]),
               double(d.param[1]));
    d.dx = hundred_km(s, conic_at::DX, sphere);
    d.dy = hundred_km(s, conic_at::DY, sphere);
    const float la1 = deg(s, gds::LA1), lo1 = grib_lon180(deg(s, gds::LO1));
    MESS_print(M_TRACE, "Grid start: %3.2f N, %3.2f E\n", double(la1), double(lo1));
    projected_centre(grid, d, la1, lo1);
    return PLACED;
}

/// One grid template: its number and the reader of its domain, scanning and rows.
struct GridTemplate {
    int num;
    Placed (*read)(const G2_section &, G2_grid &);
};
constexpr GridTemplate GRID_TEMPLATES[] = {
    {0, latlon}, {10, mercator}, {20, polar}, {30, lambert}};

/// The grid number a definition is known by.
int grid_number(const G2_section &s, int temp)
{
    const bool ll = temp == 0;
    const int32_t lat = s.s(ll ? latlon_at::LA1 : gds::LA1, 4);
    const int32_t lon = s.s(ll ? latlon_at::LO1 : gds::LO1, 4);
    const long long a = std::llabs(lat) / 10000000;
    long long b = std::llabs(lon) / 10000000;
    if (lon < 0) b = 36 - b;
    if (lat < 0) b += 36;
    const uint32_t ni = s.u(gds::NI, 4);
    long long d;
    if (ll) {
        const double lo1 = s.s(latlon_at::LO1, 4) / 1e6;
        double lo2 = s.s(latlon_at::LO2, 4) / 1e6;
        if (lo2 <= lo1) lo2 += 360;
        d = ni > 1 && ni != ALL_ONES ? (long long)(10 * (lo2 - lo1) / double(ni - 1)) : 0;
    } else {
        d = s.u(conic_at::DX, 4) / 1000000;
    }
    const long long n = ni == ALL_ONES ? 0 : ni;
    const long long t = temp * 10000000LL + a * 1000000 + b * 10000 + (n / 10) * 100 + d;
    return t > 2147483647LL ? 2147483647 : int(t);
}

// ---------------------------------------------------------------------------------------------
// Octets of section 4
// ---------------------------------------------------------------------------------------------

/// Every product template read here: the parameter, the generating process, the forecast time
/// and the two fixed surfaces.
namespace pds {
constexpr size_t TEMPLATE = 8;        // 2 octets
constexpr size_t CATEGORY = 10, NUMBER = 11;
constexpr size_t PROCESS_TYPE = 12;   // type of generating process
constexpr size_t PROCESS_ID = 14;     // generating process identifier
constexpr size_t TIME_UNIT = 18;      // indicator of unit of time range
constexpr size_t FORECAST_TIME = 19;  // 4 octets
constexpr size_t SURFACE1 = 23, SURFACE1_VALUE = 24;  // type; scale factor and scaled value
constexpr size_t SURFACE2 = 29, SURFACE2_VALUE = 30;
constexpr size_t SHORTEST = 11;       // octets up to the parameter
constexpr size_t SHORTEST_HORIZONTAL = 34;  // octets up to the second surface
}  // namespace pds

/// Ensemble and probability octets of templates 4.1, 4.2, 4.5, 4.9, 4.11 and 4.12.
namespace ens_at {
constexpr size_t TYPE = 35;          // type of ensemble forecast (4.1, 4.11)
constexpr size_t PERTURBATION = 36;  // perturbation number (4.1, 4.11)
constexpr size_t DERIVED = 35;       // derived forecast (4.2, 4.12)
constexpr size_t PROBABILITY = 37;   // probability type (4.5, 4.9)
constexpr size_t LOWER = 38, UPPER = 43;  // limits: scale factor and scaled value
}  // namespace ens_at

/// Octets of a statistically processed time range: the statistical process, the unit of the
/// range's length and the length (4 octets).
struct StatAt {
    size_t process, unit, length;
};
constexpr StatAt STAT_4_8 = {47, 49, 50}, STAT_4_9 = {60, 62, 63}, STAT_4_11 = {50, 52, 53},
                 STAT_4_12 = {49, 51, 52}, STAT_4_10 = {48, 50, 51};
namespace end_at {  // template 4.8: the end of the overall time interval
constexpr size_t YEAR = 35, MONTH = 37, DAY = 38, HOUR = 39, MINUTE = 40, SECOND = 41;
}  // namespace end_at

// The indicator of unit of time range (code table 4.4) of an hour, and the statistical process
// (code table 4.10) that is missing.
constexpr int UNIT_HOUR = 1;
constexpr int PROCESS_MISSING = 255;
constexpr int SURFACE_MISSING = 255;
constexpr int EDITION = 2;  // the code tables of the units of time

// ---------------------------------------------------------------------------------------------
// Levels
// ---------------------------------------------------------------------------------------------

/// A scaled value: octet n the scale factor, n+1..n+4 the value; -9999 when missing.
float scaled(const G2_section &s, size_t n)
{
    if (s(n) == 255 || (s(n + 1) == 255 && s(n + 2) == 255)) return float(MISS_CODE);
    const int f = s.s(n, 1);
    const double v = double(s.s(n + 1, 4)) * std::pow(10.0, -f);
    // A scale factor can make a value no float holds: it is infinite.
    if (std::fabs(v) > double(FLT_MAX)) return v > 0 ? HUGE_VALF : -HUGE_VALF;
    return float(v);
}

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
void level_uncoded(GRD_report *grd, const char *stated, int t1, int t2)
{
    grib_level_uncoded(stated);
    grib_warn("GRIB_PDS: the level %s (surface types %d and %d, code table 4.5) is not one the "
              "level code holds: the product has no level, its name gives it as stated",
              stated, t1, t2);
    grd->ltype = grd->level = MISS_CODE;
}

/// Level type and value of the edition-2 surface types; any other type keeps its code and the
/// first value.  A level whose value no int holds is missing; one that the code cannot hold
/// (a value it does not count whole, a surface without its value, a type that would read as
/// another) is named as stated.
void level_of(const G2_section &s, GRD_report *grd)
{
    const int t1 = s(pds::SURFACE1), t2 = s(pds::SURFACE2);
    const float a = scaled(s, pds::SURFACE1_VALUE), b = scaled(s, pds::SURFACE2_VALUE);
    const bool pair = t2 != SURFACE_MISSING;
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
        level_uncoded(grd, stated, t1, t2);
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
        level_uncoded(grd, stated, t1, t2);
        return;
    }
    if (n.bad || lv > 2147483647LL || lv < -2147483647LL) lv = MISS_CODE;
    // A surface (a level type without a value) is level 0.
    if (a == float(MISS_CODE) && !valued) lv = 0;
    if (t1 == 1) lv = 0;
    grd->ltype = lt;
    grd->level = int(lv);
}

// ---------------------------------------------------------------------------------------------
// Times
// ---------------------------------------------------------------------------------------------

/// Statistical process code of the time code (code table 4.10), 2 for any other.
int process_code(int k)
{
    switch (k) {
    case 0: return 3;
    case 1: return 4;
    case 2: return 6;
    case 3: return 7;
    case 4: return 5;
    default: return 2;
    }
}

/// The forecast time P in the unit of octet 18: signed (sign and magnitude), since a
/// statistic over the hours before the reference time (an analysed accumulation) starts
/// before it.
long long forecast_count(const G2_section &s) { return s.s(pds::FORECAST_TIME, 4); }

/// The time code of a forecast time: P in the unit of octet 18.
int forecast_time(const G2_section &s)
{
    GRIB_time_span t;
    grib_time_add(t, t.start, forecast_count(s), EDITION, s(pds::TIME_UNIT));
    return grib_time_code(t);
}

/// The time code of a range from P to P + L with the statistic `code`: L as the octets of at
/// give it, or `hours` when that is not negative.
int range_time(const G2_section &s, StatAt at, int code, long long hours = -1)
{
    GRIB_time_span t;
    t.stat = code;
    const long long p = forecast_count(s);
    const int u = s(pds::TIME_UNIT);
    grib_time_add(t, t.start, p, EDITION, u);
    grib_time_add(t, t.end, p, EDITION, u);
    if (hours >= 0) grib_time_add(t, t.end, hours, EDITION, UNIT_HOUR);
    else grib_time_add(t, t.end, s.u(at.length, 4), EDITION, s(at.unit));
    return grib_time_code(t);
}

/// A statistical process the time code has no statistic for: no time, named as stated.
int uncoded_process(const G2_section &s, StatAt at)
{
    GRIB_time_span t;
    t.stat = -1;  // a range without a statistic's word
    const long long p = forecast_count(s);
    grib_time_add(t, t.start, p, EDITION, s(pds::TIME_UNIT));
    grib_time_add(t, t.end, p, EDITION, s(pds::TIME_UNIT));
    grib_time_add(t, t.end, s.u(at.length, 4), EDITION, s(at.unit));
    char named[64], detail[160];
    std::snprintf(named, sizeof named, "%s process %d", grib_time_stated(t).c_str(),
                  s(at.process));
    std::snprintf(detail, sizeof detail, "statistical process %d (code table 4.10) over %s",
                  s(at.process), grib_time_stated(t).c_str());
    grib_time_uncoded(named, detail);
    return MISS_CODE;
}

/// Template 4.8: the overall time interval ends at the octets end_at names (ref_date: the
/// message's reference time).
int time_s8(const G2_section &s, const Date &ref_date)
{
    const int k = s(STAT_4_8.process), u = s(pds::TIME_UNIT);
    const long long p = forecast_count(s), l = s.u(STAT_4_8.length, 4);
    if (k == PROCESS_MISSING && u == UNIT_HOUR && l > 250) {
        Date end{int(s.u(end_at::YEAR, 2)), s(end_at::MONTH), s(end_at::DAY), 0, 0,
                 s(end_at::HOUR), s(end_at::MINUTE), s(end_at::SECOND)};
        Date ref = ref_date;
        ref.sec = 0;
        const long long hours = (DATE_num_sec(&end) - DATE_num_sec(&ref)) / 3600 - p;
        return range_time(s, STAT_4_8, process_code(k), hours < 0 ? 0 : hours);
    }
    return range_time(s, STAT_4_8, process_code(k));
}

/// Time of the templates with a statistical process and a length at the octets of at.
int time_stat(const G2_section &s, StatAt at)
{
    const int k = s(at.process);
    if (k > 4) return uncoded_process(s, at);
    return range_time(s, at, process_code(k));
}

// ---------------------------------------------------------------------------------------------
// Ensembles and probabilities
// ---------------------------------------------------------------------------------------------

/// A probability limit: octet n the scale factor, n+1..n+4 the value; -9999 when missing or
/// not finite.
float limit(const G2_section &s, size_t n)
{
    const float v = scaled(s, n);
    return std::isfinite(v) ? v : float(MISS_CODE);
}

// Types of generating process (code table 4.3) whose probabilities are an ensemble's.
constexpr int PROCESS_ENSEMBLE = 4, PROCESS_ENSEMBLE_CORRECTED = 11;

/// The probability kinds of the variable codes for the probability types of code table 4.9
/// (below the lower limit, above the upper, between them, above the lower, below the upper):
/// an ensemble's (1 to 3: template 4.5, and ensembles' 4.9) or another forecast's (4 to 6) for
/// the first three, one kind each for the last two.
constexpr int ENSEMBLE_KINDS[] = {1, 2, 3, 7, 8}, FORECAST_KINDS[] = {4, 5, 6, 7, 8};

/// The kind of probability type pt of a product of template temp (4.5 or 4.9) and generating
/// process gen; 0 for a type the codes have no kind for.
int probability_kind(int gen, int temp, int pt)
{
    constexpr int types = int(std::size(ENSEMBLE_KINDS));
    if (pt < 0 || pt >= types) return 0;
    const bool ensemble = temp == 5 || gen == PROCESS_ENSEMBLE || gen == PROCESS_ENSEMBLE_CORRECTED;
    return ensemble ? ENSEMBLE_KINDS[pt] : FORECAST_KINDS[pt];
}

/// The probability of template temp (4.5 or 4.9): its own kind and limits; a type the codes
/// have no kind for is named by its number.
void probability(const G2_section &s, int temp)
{
    GRIB_ensemble &en = grib_ensemble();
    en.ens = 1;
    en.ens_type = 5;
    en.ens_id = 0;
    en.ens_prod = 0;
    en.ens_smooth = 0;
    const int pt = s(ens_at::PROBABILITY);
    en.ens_prob_type = probability_kind(s(pds::PROCESS_TYPE), temp, pt);
    if (en.ens_prob_type == 0) grib_name_kind("probability type " + std::to_string(pt));
    en.ens_prob_low = limit(s, ens_at::LOWER);
    en.ens_prob_up = limit(s, ens_at::UPPER);
}

/// The member kind of the codes (1 control, 2 negatively, 3 positively perturbed) of a type
/// of ensemble forecast (code table 4.6); 0, no kind named, for a multi-model forecast, a
/// missing or a local type.
int member_kind(int type)
{
    switch (type) {
    case 0:
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    default: return 0;
    }
}

void member(const G2_section &s)
{
    GRIB_ensemble &en = grib_ensemble();
    en.ens = 1;
    en.ens_type = member_kind(s(ens_at::TYPE));
    en.ens_id = s(ens_at::PERTURBATION);
    en.ens_prod = 1;
    en.ens_smooth = 0;
}

// Ensemble products of the codes (ens_prod): the mean and the spread.
constexpr int ENS_MEAN = 2, ENS_SPREAD = 11;

/// A derived forecast (code table 4.7): the ensemble product of the codes it is, or the words
/// that name a kind the codes have none for.
struct DerivedKind {
    int code;
    int ens_prod;       // 0: no ensemble product of the codes
    const char *words;  // the kind's name when it has none
};
constexpr DerivedKind DERIVED_KINDS[] = {
    {0, ENS_MEAN, nullptr},                  // unweighted mean of all members
    {1, ENS_MEAN, nullptr},                  // weighted mean of all members
    {2, ENS_SPREAD, nullptr},                // standard deviation about the cluster mean
    {3, 0, "Ens normalised std dev"},        // the same, normalised
    {4, 0, "Ens spread"},
    {5, 0, "Ens large anomaly index"},
    {6, 0, "Ens cluster mean"},              // unweighted mean of the cluster's members
    {7, 0, "Ens interquartile range"},
    {8, 0, "Ens min"},
    {9, 0, "Ens max"},
};

void derived(const G2_section &s)
{
    const int code = s(ens_at::DERIVED);
    const DerivedKind *kind = nullptr;
    for (const DerivedKind &k : DERIVED_KINDS)
        if (k.code == code) kind = &k;
    if (!kind || kind->ens_prod == 0) {
        grib_name_kind(kind ? kind->words : "Ens derived forecast " + std::to_string(code));
        return;
    }
    GRIB_ensemble &en = grib_ensemble();
    en.ens = 1;
    en.ens_type = 5;
    en.ens_id = 0;
    en.ens_smooth = 0;
    en.ens_prod = kind->ens_prod;
}

/// "50th percentile".
std::string percentile(int p)
{
    const char *suffix = (p % 100 >= 11 && p % 100 <= 13) ? "th"
                         : p % 10 == 1                    ? "st"
                         : p % 10 == 2                    ? "nd"
                         : p % 10 == 3                    ? "rd"
                                                          : "th";
    return std::to_string(p) + suffix + " percentile";
}

/// Names of the statistical processes (code table 4.10) a spatial statistic is named by.
const char *process_name(int k)
{
    static const char *const names[] = {"average", "accumulation", "maximum", "minimum",
                                        "difference", "root mean square", "standard deviation"};
    return k >= 0 && k < int(std::size(names)) ? names[k] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Product definition templates: the ensemble description and the time code
// ---------------------------------------------------------------------------------------------

// Octets of the templates read here beyond those of template 4.0.
namespace own_at {
constexpr size_t PERCENTILE = 35;   // 4.6, 4.10: percentile value
constexpr size_t SPATIAL_PROCESS = 35;  // 4.15: statistical process over the area
constexpr size_t CONSTITUENT = 12;  // 4.40, 4.48: constituent or aerosol type, 2 octets
}  // namespace own_at

/// What a template reader is given: s the section in the octets of template 4.0 (its own
/// octets before the generating process taken out), own the section as it came.
using Reader = void (*)(const G2_section &s, const G2_section &own, const Date &ref_date,
                        GRD_report *grd);

void analysis(const G2_section &s, const G2_section &, const Date &, GRD_report *grd)
{
    grd->time = forecast_time(s);
}

void member_at(const G2_section &s, const G2_section &, const Date &, GRD_report *grd)
{
    member(s);
    grd->time = forecast_time(s);
}

void derived_at(const G2_section &s, const G2_section &, const Date &, GRD_report *grd)
{
    derived(s);
    grd->time = forecast_time(s);
}

void probability_at(const G2_section &s, const G2_section &, const Date &, GRD_report *grd)
{
    probability(s, 5);
    grd->time = forecast_time(s);
}

void percentile_at(const G2_section &s, const G2_section &, const Date &, GRD_report *grd)
{
    grib_name_kind(percentile(s(own_at::PERCENTILE)));
    grd->time = forecast_time(s);
}

void statistics(const G2_section &s, const G2_section &, const Date &ref_date, GRD_report *grd)
{
    grd->time = time_s8(s, ref_date);
}

void probability_over(const G2_section &s, const G2_section &, const Date &, GRD_report *grd)
{
    probability(s, 9);
    grd->time = time_stat(s, STAT_4_9);
}

void percentile_over(const G2_section &s, const G2_section &, const Date &, GRD_report *grd)
{
    grib_name_kind(percentile(s(own_at::PERCENTILE)));
    grd->time = time_stat(s, STAT_4_10);
}

void member_over(const G2_section &s, const G2_section &, const Date &, GRD_report *grd)
{
    member(s);
    grd->time = time_stat(s, STAT_4_11);
}

void derived_over(const G2_section &s, const G2_section &, const Date &, GRD_report *grd)
{
    derived(s);
    grd->time = time_stat(s, STAT_4_12);
}

void spatial_at(const G2_section &s, const G2_section &, const Date &, GRD_report *grd)
{
    const int k = s(own_at::SPATIAL_PROCESS);
    const char *name = process_name(k);
    grib_name_kind(name ? std::string("Spatial ") + name
                        : "Spatial process " + std::to_string(k));
    grd->time = forecast_time(s);
}

void constituent_at(const G2_section &s, const G2_section &own, const Date &, GRD_report *grd)
{
    grib_name_kind("Constituent " + std::to_string(own.u(own_at::CONSTITUENT, 2)));
    grd->time = forecast_time(s);
}

void aerosol_at(const G2_section &s, const G2_section &own, const Date &, GRD_report *grd)
{
    grib_name_kind("Aerosol " + std::to_string(own.u(own_at::CONSTITUENT, 2)));
    grd->time = forecast_time(s);
}

/// One product template: its number and title, whether its field is a probability, the octets
/// of its own that stand before the generating process (from octet 12), and the reader of its
/// ensemble, kind and time (ref_date: the message's reference time).
struct ProductTemplate {
    int num;
    const char *title;
    bool probability;
    size_t own_octets;
    Reader read;
};
constexpr ProductTemplate PRODUCT_TEMPLATES[] = {
    {0, "Analysis or forecast on horizontal level at a fixed time", false, 0, analysis},
    {1, "Individual ensemble member, horizontal level, fixed time", false, 0, member_at},
    {2, "Derived forecast based on all ensemble members, horizontal level, fixed time", false, 0,
     derived_at},
    {5, "Probability forecast, horizontal level, fixed time", true, 0, probability_at},
    {6, "Percentile forecast, horizontal level, fixed time", false, 0, percentile_at},
    {8, "Average, accumulation or extreme value on horizontal level at a fixed time", false, 0,
     statistics},
    {9, "Probability forecast, horizontal level/layer, time range", true, 0, probability_over},
    {10, "Percentile forecast, horizontal level/layer, time range", false, 0, percentile_over},
    {11, "Individual ensemble member, horizontal level, time range", false, 0, member_over},
    {12, "Derived forecast based on all ensemble members, horizontal level, time range", false,
     0, derived_over},
    {15, "Statistic over a spatial area, horizontal level, fixed time", false, 0, spatial_at},
    {40, "Atmospheric chemical constituent, horizontal level, fixed time", false, 2,
     constituent_at},
    {48, "Optical properties of aerosol, horizontal level, fixed time", false, 24, aerosol_at},
};

/// The section in the octets of template 4.0: the n octets of a template's own from octet 12
/// on taken out.
G2_section horizontal(const G2_section &s, size_t n)
{
    if (n == 0) return s;
    G2_section h;
    h.o = s.o;
    const size_t from = own_at::CONSTITUENT - 1;
    if (h.o.size() > from) h.o.erase(h.o.begin() + long(from),
                                     h.o.begin() + long(std::min(h.o.size(), from + n)));
    return h;
}

/// JMA's local template: the parameter alone, at the surface, at the reference time.
constexpr int JMA_LOCAL = 50008;

/// The product template numbered temp, or NULL when it is not read (JMA's local 50008 is read
/// apart).
const ProductTemplate *product_template(int temp)
{
    for (const ProductTemplate &t : PRODUCT_TEMPLATES)
        if (t.num == temp) return &t;
    return nullptr;
}

}  // namespace

int g2_grid_template(const G2_section &s, G2_grid &grid)
{
    if (s.size() < gds::SHORTEST) return 0;
    const int temp = int(s.u(gds::TEMPLATE, 2));
    MESS_print(M_TRACE, "GDS: %d\n", temp);
    const GridTemplate *row = nullptr;
    for (const GridTemplate &t : GRID_TEMPLATES)
        if (t.num == temp) row = &t;
    if (!row) {
        grib_warn("GRIB_GDS: grid template 3.%d is not supported: the field's values "
                           "are not unpacked\n", temp);
        return 1;
    }
    const Placed placed = row->read(s, grid);
    if (placed != PLACED) {
        if (placed == TOO_LARGE)
            grib_warn("GRIB_GDS: a grid of template 3.%d whose size is not known or too large "
                      "is refused\n", temp);
        grid = G2_grid{};
        DOM_init(&grid.dv);
        return placed == NOT_PLACED ? 1 : 0;
    }
    const size_t points = size_t(grid.dv.nx) * size_t(grid.dv.ny);
    if (points > GRD_MAX_POINTS) {
        grib_warn("GRIB_GDS: a grid of %zu points is refused\n", points);
        DOM_init(&grid.dv);
        return 0;
    }
    grid.known = true;
    grid.type = grid_number(s, temp);
    return 1;
}

int g2_product_template(const G2_section &s, const G2_origin &o, GRD_report *grd)
{
    // Nothing of an earlier product is carried into this one.
    grib_time_clear();
    grib_name_clear();
    grib_ensemble() = GRIB_ensemble{};
    if (s.size() < pds::SHORTEST) return 0;
    const int temp = int(s.u(pds::TEMPLATE, 2));
    if (temp == JMA_LOCAL) {
        MESS_print(M_TRACE, "JMA local sect 50008\n");
        const GribParam p = GRIB_get_ver2_param(o.source, 0, s(pds::CATEGORY), s(pds::NUMBER));
        grd->var = p.ind;
        strfcpy(grd->units, sizeof grd->units, p.units);
        grd->ltype = 1;
        grd->level = 0;
        grd->time = 0;
    } else {
        const ProductTemplate *t = product_template(temp);
        if (!t) {
            grib_warn("GRIB_PDS: product template 4.%d is not supported: the product has no "
                      "time, level or variable, and its values are not unpacked", temp);
            return 0;
        }
        const G2_section h = horizontal(s, t->own_octets);
        if (h.size() < pds::SHORTEST_HORIZONTAL) {
            grib_warn("GRIB_PDS: a section of %zu octets is too short for product template "
                      "4.%d: its values are not unpacked", s.size(), temp);
            return 0;
        }
        const GribParam p =
            GRIB_get_ver2_param(o.source, o.discipline, s(pds::CATEGORY), s(pds::NUMBER));
        MESS_print(M_TRACE, "4.%d: %s\n", t->num, t->title);
        t->read(h, s, o.date, grd);
        if (t->probability) {
            grd->var = GRIB_VAR_PROB;
            grib_ensemble().ens_prob_var = p.ind;
        } else {
            grd->var = p.ind;
        }
        strfcpy(grd->units, sizeof grd->units, p.units);
        grd->model = h(pds::PROCESS_ID);
        level_of(h, grd);
    }
    MESS_print(M_TRACE, "Source: %d\n", grd->source);
    MESS_print(M_TRACE, "Model: %d\n", grd->model);
    MESS_print(M_TRACE, "Init time: %d/%d/%d %2.2d:%2.2d\n", grd->date.year, grd->date.month,
               grd->date.day, grd->date.hour, grd->date.min);
    MESS_print(M_TRACE, "Grid type: %d\n", grd->type);
    MESS_print(M_TRACE, "Grid time: %d\n", grd->time);
    MESS_print(M_TRACE, "Level type: %d\n", grd->ltype);
    MESS_print(M_TRACE, "Level: %d\n", grd->level);
    MESS_print(M_TRACE, "Variable: %d %s\n", grd->var, grd->units);
    GRIB_set_var(grd);
    grib_date_label(grd);
    return 1;
}
