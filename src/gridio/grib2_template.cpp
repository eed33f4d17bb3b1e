// GRIB edition 2 templates: the grid definition templates of section 3 into a domain, its
// scanning and its rows, and the product definition templates of section 4 into the system's
// model, time, level and variable codes.
//
// Each template is a row of a table (its number and its reader); each reader names the octets
// it reads, counted from the start of the section as the standard counts them.  A grid whose
// size is not known, or too large, is refused before any value is allocated.
#include "grib2_internal.h"
#include "vykdate.h"
#include "dom.h"
#include "grib1.h"
#include "grib2.h"
#include "vykstr.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace {

constexpr M_type M_TRACE = M_DEBUG_C;   // templates
constexpr M_type M_GRID = 0xF0000000;   // the grid definition
constexpr int MISS_CODE = VYK_MISS;
constexpr int SIDE_MAX_LATLON = 10000;  // rows of a latitude-longitude grid
constexpr int SIDE_MAX_PROJ = 2000;     // rows of a projected grid
constexpr uint32_t ALL_ONES = 0xFFFFFFFFu;
constexpr int VAR_PROB = 191;

// ---------------------------------------------------------------------------------------------
// Octets of section 3
// ---------------------------------------------------------------------------------------------

/// Every grid definition: the template number, and the size and first point of the templates
/// that give them at the same octets (every template below but the first point of 3.0).
namespace gds {
constexpr size_t TEMPLATE = 13;   // 2 octets
constexpr size_t NI = 31, NJ = 35;  // points along a row and along a column, 4 octets each
constexpr size_t LA1 = 39, LO1 = 43;  // first point (projected templates)
constexpr size_t SHORTEST = 14;   // octets up to the template number
}  // namespace gds

/// Template 3.0, latitude-longitude.
namespace latlon_at {
constexpr size_t LA1 = 47, LO1 = 51, LA2 = 56, LO2 = 60;
constexpr size_t SCAN = 72;  // scanning mode
constexpr size_t ROWS = 73;  // points of each quasi-regular row, one octet each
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

// Flags of the scanning mode and of the projection centre.
constexpr int SCAN_NORTH = 0x40, SCAN_ALTERNATE = 0x10, SCAN_NORTH_ALT = 0x02;
constexpr int CENTRE_SOUTH = 0x80;

// ---------------------------------------------------------------------------------------------
// Grid definition templates
// ---------------------------------------------------------------------------------------------

/// An angle in millionths of a degree (sign and magnitude).
float deg(const G2_section &s, size_t n) { return float(s.s(n, 4)) / 1e6f; }
/// A length in millimetres as plot units of 100 km.
float hundred_km(const G2_section &s, size_t n) { return float(s.u(n, 4)) * 1e-8f; }

void scanning(G2_grid &grid, int mode)
{
    grid.ydir = (mode & SCAN_NORTH) || (mode & SCAN_NORTH_ALT) ? 1 : -1;
    grid.xalt = (mode & SCAN_ALTERNATE) ? 1 : 0;
    MESS_print(M_TRACE, grid.ydir == 1 ? "Gridpoint direction: %x : south to north\n"
                                       : "Gridpoint direction: %x : north to south\n",
               mode);
}

/// The centre of a projected grid from its first point (the columns run west to east).
void projected_centre(const G2_grid &grid, Domain &d, float la1, float lo1)
{
    grib_projected_centre(d, la1, lo1, 1.0f, float(grid.ydir));
}

bool latlon(const G2_section &s, G2_grid &grid)
{
    Domain &d = grid.dv;
    MESS_print(M_TRACE, "Lat-lon Grid\n");
    if (s.size() < latlon_at::SCAN) return false;
    const uint32_t ni = s.u(gds::NI, 4), nj = s.u(gds::NJ, 4);
    if (nj == 0 || nj > uint32_t(SIDE_MAX_LATLON)) return false;
    d.ny = int(nj);
    scanning(grid, s(latlon_at::SCAN));
    if (ni == ALL_ONES) {
        // Quasi-regular rows: one octet per row gives its points.
        if (s.size() < latlon_at::SCAN + size_t(nj)) return false;
        grid.thin = true;
        grid.rows.resize(nj);
        int longest = 0;
        for (size_t j = 0; j < nj; j++) {
            grid.rows[j] = s(latlon_at::ROWS + j);
            if (grid.rows[j] > longest) longest = grid.rows[j];
        }
        d.nx = longest;
    } else {
        if (ni == 0 || ni > uint32_t(SIDE_MAX_LATLON) * 10) return false;
        d.nx = int(ni);
    }
    if (d.nx < 1) return false;
    const float la1 = deg(s, latlon_at::LA1), la2 = deg(s, latlon_at::LA2);
    const float lo1 = grib_lon180(deg(s, latlon_at::LO1));
    float lo2 = grib_lon180(deg(s, latlon_at::LO2));
    if (lo2 < lo1) lo2 += 360;
    d.proj = DOM_LATLON;
    d.plat = 0;
    d.plon = d.clon = grib_lon180((lo1 + lo2) / 2);
    d.clat = (la1 + la2) / 2;
    d.dx = d.nx > 1 ? std::fabs(lo2 - lo1) / float(d.nx - 1) : 0.0f;
    d.dy = d.ny > 1 ? std::fabs(la2 - la1) / float(d.ny - 1) : 0.0f;
    MESS_print(M_GRID, "Grid locate: %3.2f N, %3.2f E - %3.2f N %3.2f E %3.2f - %d %d\n",
               double(la1), double(lo1), double(la2), double(lo2), double(d.dx), d.nx, d.ny);
    DOM_print(M_GRID, &d);
    return true;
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

bool mercator(const G2_section &s, G2_grid &grid)
{
    Domain &d = grid.dv;
    MESS_print(M_TRACE, "Mercator Grid\n");
    if (s.size() < mercator_at::SCAN || !size_of(s, d)) return false;
    scanning(grid, s(mercator_at::SCAN));
    const float la1 = deg(s, gds::LA1), lo1 = grib_lon180(deg(s, gds::LO1));
    const float la2 = deg(s, mercator_at::LA2), lo2 = grib_lon180(deg(s, mercator_at::LO2));
    d.proj = DOM_MERC;
    d.plat = 0;
    d.plon = (lo1 + lo2) / 2;
    grib_mercator_grid(d, la1, lo1, la2, lo2);
    return true;
}

bool polar(const G2_section &s, G2_grid &grid)
{
    Domain &d = grid.dv;
    MESS_print(M_TRACE, "Polar Stereographic Grid\n");
    if (s.size() < conic_at::SCAN || !size_of(s, d)) return false;
    scanning(grid, s(conic_at::SCAN));
    d.proj = DOM_PSTEREO;
    d.plon = grib_lon180(deg(s, conic_at::LOV));
    d.plat = (s(conic_at::CENTRE) & CENTRE_SOUTH) ? -90.0f : 90.0f;
    d.param[0] = deg(s, conic_at::LAD);
    d.dx = hundred_km(s, conic_at::DX);
    d.dy = hundred_km(s, conic_at::DY);
    projected_centre(grid, d, deg(s, gds::LA1), grib_lon180(deg(s, gds::LO1)));
    return true;
}

bool lambert(const G2_section &s, G2_grid &grid)
{
    Domain &d = grid.dv;
    MESS_print(M_TRACE, "Lambert Conformal Grid\n");
    if (s.size() < conic_at::LATIN2 + 3 || !size_of(s, d)) return false;
    scanning(grid, s(conic_at::SCAN));
    d.proj = DOM_LAMB;
    d.plon = grib_lon180(deg(s, conic_at::LOV));
    d.plat = (s(conic_at::CENTRE) & CENTRE_SOUTH) ? -90.0f : 90.0f;
    d.param[0] = deg(s, conic_at::LATIN1);
    d.param[1] = deg(s, conic_at::LATIN2);
    d.param[2] = 1;
    MESS_print(M_TRACE, "Grid parallels: %3.2f N, %3.2f N\n", double(d.param[0]),
               double(d.param[1]));
    d.dx = hundred_km(s, conic_at::DX);
    d.dy = hundred_km(s, conic_at::DY);
    const float la1 = deg(s, gds::LA1), lo1 = grib_lon180(deg(s, gds::LO1));
    MESS_print(M_TRACE, "Grid start: %3.2f N, %3.2f E\n", double(la1), double(lo1));
    projected_centre(grid, d, la1, lo1);
    return true;
}

/// One grid template: its number and the reader of its domain, scanning and rows (false: a
/// grid that is too large or whose size cannot be known).
struct GridTemplate {
    int num;
    bool (*read)(const G2_section &, G2_grid &);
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

/// Octets of a statistically processed time range: the end of the overall interval (4.8), the
/// statistical process and the length of the range.
struct StatAt {
    size_t process, length;
};
constexpr StatAt STAT_4_8 = {47, 50}, STAT_4_9 = {60, 63}, STAT_4_11 = {50, 53},
                 STAT_4_12 = {49, 52};
namespace end_at {  // template 4.8: the end of the overall time interval
constexpr size_t YEAR = 35, MONTH = 37, DAY = 38, HOUR = 39, MINUTE = 40, SECOND = 41;
}  // namespace end_at

// Indicators of unit of time range (code table 4.4) and statistical processes (code table
// 4.10) that the time rules name.
enum { UNIT_HOUR = 1, UNIT_DAY = 2, UNIT_MONTH = 3, UNIT_3H = 10, UNIT_6H = 11, UNIT_12H = 12 };
constexpr int PROCESS_MISSING = 255;
constexpr int SURFACE_MISSING = 255;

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
/// or lies beyond an int (a scale factor can make one) marks the level as one that cannot be.
struct LevelNumber {
    bool bad = false;
    long long operator()(float x)
    {
        if (!(double(x) > -2147483649.0 && double(x) < 2147483648.0)) {
            bad = true;
            return 0;
        }
        return static_cast<long long>(x);
    }
};

// The level value of a surface type from its first (a) and second (b) scaled values, in the
// units the level types count in.
using LevelValue = long long (*)(LevelNumber &n, float a, float b);

long long level_none(LevelNumber &, float, float) { return 0; }
long long level_whole(LevelNumber &n, float a, float) { return n(a); }
long long level_rounded(LevelNumber &n, float a, float) { return n(a + 0.5f); }
long long level_hecto(LevelNumber &n, float a, float) { return n(a / 100); }
long long level_centi(LevelNumber &n, float a, float) { return n(a * 100 + 0.01f); }
long long level_sigma(LevelNumber &n, float a, float) { return n(a * 10000 + 0.01f); }
long long level_micro(LevelNumber &n, float a, float)
{
    return a > 0 ? n(a * 1000000 + 0.01f) : n(a * 1000000 - 0.01f);
}
long long layer_kilo(LevelNumber &n, float a, float b) { return n(a / 1000) * 1000 + n(b / 1000); }
long long layer_hecto(LevelNumber &n, float a, float b) { return n(a / 100) * 1000 + n(b / 100); }
long long layer_hundreds(LevelNumber &n, float a, float b)
{
    return (n(a) / 100) * 1000 + n(b) / 100;
}
long long layer_centi(LevelNumber &n, float a, float b)
{
    return n(a * 100 + 0.01f) * 1000 + n(b * 100 + 0.01f);
}

/// One surface type (code table 4.5): the level type and value of a single surface, and of a
/// layer when a second surface is given.
struct SurfaceType {
    int code;
    int level_type;
    LevelValue level;
    int layer_type;
    LevelValue layer;
};
constexpr SurfaceType SURFACE_TYPES[] = {
    {100, 100, level_hecto, 101, layer_kilo},        // isobaric surface, Pa
    {101, 102, level_none, 102, level_none},         // mean sea level
    {102, 103, level_whole, 104, layer_hundreds},    // altitude above mean sea level, m
    {103, 105, level_rounded, 106, layer_hundreds},  // height above ground, m
    {104, 107, level_sigma, 108, layer_centi},       // sigma
    {105, 109, level_whole, 109, level_whole},       // hybrid level
    {106, 111, level_centi, 112, layer_centi},       // depth below land surface, m
    {107, 113, level_whole, 114, level_whole},       // isentropic level, K
    {108, 115, level_hecto, 116, layer_hecto},       // pressure difference from ground, Pa
    {109, 117, level_micro, 117, level_micro},       // potential vorticity surface
    {111, 119, level_whole, 120, level_whole},       // eta level
};

/// Level type and value of the edition-2 surface types; any other type keeps its code and the
/// first value.  A level whose value no int holds is missing.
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
        if (t.code == t1) type = &t;
    if (!type) {
        lv = n(a);
    } else if (pair) {
        lt = type->layer_type;
        lv = type->layer(n, a, b);
    } else {
        lt = type->level_type;
        lv = type->level(n, a, b);
    }
    if (n.bad || lv > 2147483647LL || lv < -2147483647LL) lv = MISS_CODE;
    // A surface (a level type without a value) is level 0.
    if (a == float(MISS_CODE) && t1 != 100 && t1 != 102 && t1 != 103) lv = 0;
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

int time_code(int code, long long p, long long l)
{
    const long long t = code * 1000000LL + p * 1001 + l;
    return t > 2147483647LL || t < -2147483647LL ? MISS_CODE : int(t);
}

/// Template 4.8: the overall time interval ends at the octets end_at names (ref_date: the
/// message's reference time).
int time_s8(const G2_section &s, const Date &ref_date)
{
    const int k = s(STAT_4_8.process), u = s(pds::TIME_UNIT);
    long long p = s.u(pds::FORECAST_TIME, 4), l = s.u(STAT_4_8.length, 4);
    if (k == PROCESS_MISSING && u == UNIT_HOUR && l > 250) {
        Date end{int(s.u(end_at::YEAR, 2)), s(end_at::MONTH), s(end_at::DAY), 0, 0,
                 s(end_at::HOUR), s(end_at::MINUTE), s(end_at::SECOND)};
        Date ref = ref_date;
        ref.sec = 0;
        l = (DATE_num_sec(&end) - DATE_num_sec(&ref)) / 3600 - p;
    }
    if (u == UNIT_3H) p *= 3;
    else if (u == UNIT_6H) p *= 6;
    else if (u == UNIT_12H) p *= 12;
    return time_code(process_code(k), p, l);
}

/// Time of the templates with a statistical process and a length at the octets of at.
int time_stat(const G2_section &s, StatAt at, int prev)
{
    const int k = s(at.process);
    if (k > 4) return prev;
    return time_code(process_code(k), s.u(pds::FORECAST_TIME, 4), s.u(at.length, 4));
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

void probability(const G2_section &s, int temp)
{
    GRIB_ensemble &en = grib_ensemble();
    en.ens = 1;
    en.ens_type = 5;
    en.ens_id = 0;
    en.ens_prod = 0;
    en.ens_smooth = 0;
    const int gen = s(pds::PROCESS_TYPE), pt = s(ens_at::PROBABILITY);
    int code = -1;
    if (gen == 4 || ((gen == 5 || gen == 2) && temp == 5)) {
        if (pt <= 2) code = pt + 1;
    } else if (gen == 5 && temp == 9) {
        if (pt <= 2) code = pt + 4;
    } else if (gen == 2 && temp == 9) {
        if (pt <= 4) code = pt + 4;
    }
    if (code > 0) en.ens_prob_type = code;
    en.ens_prob_low = limit(s, ens_at::LOWER);
    en.ens_prob_up = limit(s, ens_at::UPPER);
}

void member(const G2_section &s)
{
    GRIB_ensemble &en = grib_ensemble();
    en.ens = 1;
    const int t = s(ens_at::TYPE);
    if (t == 0 || t == 1) en.ens_type = 1;
    else if (t == 2) en.ens_type = 2;
    else if (t == 3) en.ens_type = 3;
    en.ens_id = s(ens_at::PERTURBATION);
    en.ens_prod = 1;
    en.ens_smooth = 0;
}

void derived(const G2_section &s)
{
    GRIB_ensemble &en = grib_ensemble();
    en.ens = 1;
    if (s(ens_at::DERIVED) == 1) en.ens_prod = 2;
    else if (s(ens_at::DERIVED) == 2) en.ens_prod = 11;
}

// ---------------------------------------------------------------------------------------------
// Product definition templates: the ensemble description and the time code
// ---------------------------------------------------------------------------------------------

int forecast_time(const G2_section &s) { return int(s.u(pds::FORECAST_TIME, 4)); }

void analysis(const G2_section &s, const Date &, GRD_report *grd) { grd->time = forecast_time(s); }

void member_at(const G2_section &s, const Date &, GRD_report *grd)
{
    member(s);
    grd->time = forecast_time(s);
}

void derived_at(const G2_section &s, const Date &, GRD_report *grd)
{
    GRIB_ensemble &en = grib_ensemble();
    en.ens_type = 5;
    en.ens_id = 0;
    en.ens_smooth = 0;
    derived(s);
    grd->time = forecast_time(s);
}

void probability_at(const G2_section &s, const Date &, GRD_report *grd)
{
    probability(s, 5);
    grd->time = forecast_time(s);
}

void statistics(const G2_section &s, const Date &ref_date, GRD_report *grd)
{
    grd->time = time_s8(s, ref_date);
}

void probability_over(const G2_section &s, const Date &, GRD_report *grd)
{
    probability(s, 9);
    const int k = s(STAT_4_9.process);
    if (k <= 4) {
        long long p = s.u(pds::FORECAST_TIME, 4);
        if (s(pds::TIME_UNIT) == UNIT_DAY) p += 800;
        else if (s(pds::TIME_UNIT) == UNIT_MONTH) p += 900;
        grd->time = time_code(process_code(k), p, s.u(STAT_4_9.length, 4));
    }
}

void member_over(const G2_section &s, const Date &, GRD_report *grd)
{
    member(s);
    grd->time = time_stat(s, STAT_4_11, grd->time);
}

void derived_over(const G2_section &s, const Date &, GRD_report *grd)
{
    derived(s);
    grd->time = time_stat(s, STAT_4_12, grd->time);
}

/// One product template: its number and title, whether its field is a probability, and the
/// reader of its ensemble and time (ref_date: the message's reference time).
struct ProductTemplate {
    int num;
    const char *title;
    bool probability;
    void (*read)(const G2_section &s, const Date &ref_date, GRD_report *grd);
};
constexpr ProductTemplate PRODUCT_TEMPLATES[] = {
    {0, "Analysis or forecast on horizontal level at a fixed time", false, analysis},
    {1, "Individual ensemble member, horizontal level, fixed time", false, member_at},
    {2, "Derived forecast based on all ensemble members, horizontal level, fixed time", false,
     derived_at},
    {5, "Probability forecast, horizontal level, fixed time", true, probability_at},
    {8, "Average, accumulation or extreme value on horizontal level at a fixed time", false,
     statistics},
    {9, "Probability forecast, horizontal level/layer, time range", true, probability_over},
    {11, "Individual ensemble member, horizontal level, time range", false, member_over},
    {12, "Derived forecast based on all ensemble members, horizontal level, time range", false,
     derived_over},
};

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
        MESS_print(M_WARN, "GRIB_GDS: grid template 3.%d is not supported: the field's values "
                           "are not unpacked\n", temp);
        return 1;
    }
    if (!row->read(s, grid)) {
        MESS_print(M_WARN, "GRIB_GDS: a grid of template 3.%d whose size is not known or too "
                           "large is refused\n", temp);
        DOM_init(&grid.dv);
        grid.thin = false;
        grid.rows.clear();
        return 0;
    }
    const size_t points = size_t(grid.dv.nx) * size_t(grid.dv.ny);
    if (points > GRD_MAX_POINTS) {
        MESS_print(M_WARN, "GRIB_GDS: a grid of %zu points is refused\n", points);
        DOM_init(&grid.dv);
        return 0;
    }
    grid.known = true;
    grid.type = grid_number(s, temp);
    return 1;
}

int g2_product_template(const G2_section &s, const G2_origin &o, GRD_report *grd)
{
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
        if (s.size() < pds::SHORTEST_HORIZONTAL) return 1;
        const GribParam p =
            GRIB_get_ver2_param(o.source, o.discipline, s(pds::CATEGORY), s(pds::NUMBER));
        const ProductTemplate *t = product_template(temp);
        if (!t) {
            MESS_print(M_WARN, "GRIB_PDS: product template 4.%d is not supported\n", temp);
            return 1;
        }
        MESS_print(M_TRACE, "4.%d: %s\n", t->num, t->title);
        t->read(s, o.date, grd);
        if (t->probability) {
            grd->var = VAR_PROB;
            grib_ensemble().ens_prob_var = p.ind;
        } else {
            grd->var = p.ind;
        }
        strfcpy(grd->units, sizeof grd->units, p.units);
        grd->model = s(pds::PROCESS_ID);
        level_of(s, grd);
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
    DATE_make_label_for_time(grd->time, grd->source * 1000 + grd->model, &grd->date, grd->datim,
                             sizeof grd->datim);
    return 1;
}
