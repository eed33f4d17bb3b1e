// GRIB edition 2 grid definition templates: section 3 into a domain, its scanning and its
// rows.
//
// Each template is a row of a table (its number and its reader); each reader names the octets
// it reads, counted from the start of the section as the standard counts them.  A grid whose
// size is not known, or too large, is refused before any value is allocated; a flag the
// domain cannot honour (offset rows, rows against their latitudes, two poles, an ellipsoid)
// leaves the grid unplaced with a warning naming it, and its values are not unpacked.
// Longitudes are never averaged across the date line: a grid spans from its first point along
// its columns' direction.
#include "grib2_internal.h"
#include "dom.h"
#include "grib2.h"
#include "map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr M_type M_TRACE = M_DEBUG_C;   // templates
constexpr M_type M_GRID = 0xF0000000;   // the grid definition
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

/// Templates 3.0 to 3.3 and 3.40 to 3.43 (latitude-longitude and Gaussian, plain, rotated,
/// stretched, both): the unit of their angles and increments, the basic angle of the initial
/// production domain and its subdivisions.
namespace angle_at {
constexpr size_t BASIC = 39, SUBDIVISIONS = 43;  // 4 octets each
}  // namespace angle_at

/// Template 3.0, latitude-longitude.
namespace latlon_at {
constexpr size_t LA1 = 47, LO1 = 51, LA2 = 56, LO2 = 60;
constexpr size_t SCAN = 72;  // scanning mode
constexpr size_t ROWS = 73;  // points of each quasi-regular row
}  // namespace latlon_at

/// Template 3.10, Mercator.
namespace mercator_at {
constexpr size_t LAD = 48;          // latitude where Di and Dj are given
constexpr size_t LA2 = 52, LO2 = 56;
constexpr size_t SCAN = 60;
constexpr size_t DI = 65, DJ = 69;  // increments, millimetres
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

/// An angle of the projected templates, in degrees (a longitude beyond 180 east taken west).
float angle(const G2_section &s, size_t n) { return grib_angle(s.s(n, 4), 1000000); }
float lon_angle(const G2_section &s, size_t n) { return grib_angle(s.s(n, 4), 1000000, true); }

/// The unit of the angles and increments of a template that states a basic angle and its
/// subdivisions (templates 3.0 to 3.3 and 3.40 to 3.43, octets 39 to 46): basic angle /
/// subdivisions of a degree.  A basic angle of 0 (or missing) counts as 1 and subdivisions of 0
/// (or missing) as a million, as the standard has ordinary grids code them, so that a grid that
/// states neither is in millionths of a degree.
struct AngleUnit {
    double basic = 1, subdivisions = 1e6;
    AngleUnit() = default;  // millionths of a degree
    explicit AngleUnit(const G2_section &s)
    {
        const uint32_t b = s.u(angle_at::BASIC, 4), n = s.u(angle_at::SUBDIVISIONS, 4);
        if (b != 0 && b != ALL_ONES) basic = b;
        if (n != 0 && n != ALL_ONES) subdivisions = n;
    }
    bool millionths() const { return basic == 1 && subdivisions == 1e6; }
    /// An angle (sign and magnitude) at octet n, in degrees.
    double degrees(const G2_section &s, size_t n) const
    {
        return double(s.s(n, 4)) * basic / subdivisions;
    }
    /// The same in millionths of a degree, whole (truncated; exact for a grid in millionths),
    /// held within a long long.
    long long micro(const G2_section &s, size_t n) const
    {
        const double v = std::trunc(double(s.s(n, 4)) * basic * 1e6 / subdivisions);
        return (long long)std::clamp(v, -9e18, 9e18);
    }
    /// The same as a float: in millionths exactly as deg() reads it.
    float operator()(const G2_section &s, size_t n) const
    {
        return millionths() ? deg(s, n) : float(degrees(s, n));
    }
};

/// The radius (metres) of the sphere the projected templates' lengths are measured on; 0 (a
/// warning) for an ellipsoid, which the projections of the plot do not place.
double sphere_radius(const G2_section &s)
{
    double radius;
    const int shape = s(gds::EARTH);
    switch (shape) {
    case 0: radius = GRIB_EARTH_RADIUS_1; break;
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
        grib_refuse_read("a projected grid on an ellipsoid",
                         "GRIB_GDS: a projected grid on an earth of shape %d (code table 3.2) is "
                         "not placed: the plot's projections are on a sphere", shape);
        return 0;
    }
    return radius;
}

/// A length in millimetres on the sphere of the radius as plot units of 100 km on the plot's
/// sphere.
float hundred_km(const G2_section &s, size_t n, double radius)
{
    return grib_plot_length(double(s.u(n, 4)), radius);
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
    grib_refuse_read("rows or columns offset by half a step",
                     "GRIB_GDS: scanning mode 0x%02X offsets rows or columns by half a step "
                     "(0x%02X): the grid is not placed",
                     unsigned(mode), unsigned(mode & SCAN_OFFSETS));
    return false;
}

/// false (a warning) when the scanning mode has the rows run one way and the first and last
/// latitudes the other.
bool rows_agree(const G2_grid &grid, float la1, float la2)
{
    if (grid.dv.ny < 2 || (la2 - la1) * float(grid.ydir) >= 0) return true;
    grib_refuse_read("rows that run against their latitudes",
                     "GRIB_GDS: the scanning mode has the rows run %s, but the first row lies at "
                     "%.3f and the last at %.3f: the grid is not placed",
                     grid.ydir == 1 ? "south to north" : "north to south", double(la1),
                     double(la2));
    return false;
}

/// The projection centre flag: the pole on the projection plane (plat); false (a warning) for
/// a bipolar projection or reserved bits.
bool one_pole(const G2_section &s, Domain &d)
{
    const int flag = s(conic_at::CENTRE);
    d.plat = (flag & CENTRE_SOUTH) ? -90.0f : 90.0f;
    if (!(flag & ~CENTRE_SOUTH)) return true;
    grib_refuse_read("a bipolar projection centre flag",
                     "GRIB_GDS: projection centre flag 0x%02X (a bipolar projection, or reserved "
                     "bits) is not placed", unsigned(flag));
    return false;
}

/// The points of each quasi-regular row, from the list at the section's end: PLACED (nx the
/// longest row), TOO_LARGE, or NOT_PLACED for a list this decoder does not read.
Placed row_list(const G2_section &s, G2_grid &grid, uint32_t nj)
{
    const size_t k = size_t(s(gds::LIST_OCTETS));
    const int meaning = s(gds::LIST_MEANING);
    if (k < 1 || k > 4 || (meaning != LIST_FULL_CIRCLES && meaning != LIST_BETWEEN_EXTREMES)) {
        grib_refuse_read("a list of quasi-regular rows not read",
                         "GRIB_GDS: quasi-regular rows listed in %zu octets each with meaning %d "
                         "(code table 3.11) are not placed", k, meaning);
        return NOT_PLACED;
    }
    if (grid.columns) {
        grib_refuse_read("quasi-regular rows stored column by column",
                         "GRIB_GDS: quasi-regular rows stored column by column are not placed");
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
    const AngleUnit unit(s);
    const float la1 = unit(s, latlon_at::LA1), la2 = unit(s, latlon_at::LA2);
    if (!rows_agree(grid, la1, la2)) return NOT_PLACED;
    // The western and eastern columns: the first and last points' unless the columns run west.
    const float lo1 = grib_lon180(unit(s, latlon_at::LO1)),
                lo2 = grib_lon180(unit(s, latlon_at::LO2));
    const float w = grid.west ? lo2 : lo1;
    const float e = w + grib_lon_span(lo1, lo2, grid.west, d.nx);
    d.proj = DOM_LATLON;
    d.plat = 0;
    d.plon = d.clon = grib_lon180((w + e) / 2);
    d.clat = (la1 + la2) / 2;
    d.dx = d.nx > 1 ? (e - w) / float(d.nx - 1) : 0.0f;
    d.dy = d.ny > 1 ? std::fabs(la2 - la1) / float(d.ny - 1) : 0.0f;
    if (grid.thin && grid.circle && !(d.nx > 1 && std::fabs(e - w + d.dx - 360) < d.dx / 2)) {
        grib_refuse_read("quasi-regular full circles on a grid not global",
                         "GRIB_GDS: quasi-regular rows of full circles on a grid that is not "
                         "global are not placed");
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
    const double radius = sphere_radius(s);
    if (!scanning(grid, s(mercator_at::SCAN)) || radius == 0) return NOT_PLACED;
    GRIB_mercator m;
    m.la1 = deg(s, gds::LA1);
    m.lo1 = deg(s, gds::LO1);
    m.la2 = deg(s, mercator_at::LA2);
    m.lo2 = deg(s, mercator_at::LO2);
    if (!rows_agree(grid, m.la1, m.la2)) return NOT_PLACED;
    m.west = grid.west;
    m.ydir = grid.ydir;
    m.lad = deg(s, mercator_at::LAD);
    m.di = hundred_km(s, mercator_at::DI, radius);
    m.dj = hundred_km(s, mercator_at::DJ, radius);
    grib_mercator_grid(d, m);
    return PLACED;
}

/// The first point, orientation, spacing and sphere of template 3.20 or 3.30 (whose octets
/// agree), the pole as one_pole read it.
GRIB_conic conic(const G2_section &s, const G2_grid &grid, double radius)
{
    GRIB_conic c;
    c.la1 = angle(s, gds::LA1);
    c.lo1 = lon_angle(s, gds::LO1);
    c.lov = lon_angle(s, conic_at::LOV);
    c.south = grid.dv.plat < 0;
    c.dx_mm = double(s.u(conic_at::DX, 4));
    c.dy_mm = double(s.u(conic_at::DY, 4));
    c.radius = radius;
    c.xdir = grid.west ? -1.0f : 1.0f;
    c.ydir = float(grid.ydir);
    return c;
}

Placed polar(const G2_section &s, G2_grid &grid)
{
    Domain &d = grid.dv;
    MESS_print(M_TRACE, "Polar Stereographic Grid\n");
    if (s.size() < conic_at::SCAN || !size_of(s, d)) return TOO_LARGE;
    const double radius = sphere_radius(s);
    if (!scanning(grid, s(conic_at::SCAN)) || !one_pole(s, d) || radius == 0) return NOT_PLACED;
    d.proj = DOM_PSTEREO;
    // The latitude of true scale lies on the hemisphere of the pole the flag puts on the
    // projection plane, whatever sign LaD is written with.
    d.param[0] = std::fabs(angle(s, conic_at::LAD)) * (d.plat < 0 ? -1.0f : 1.0f);
    grib_conic_grid(d, conic(s, grid, radius));
    return PLACED;
}

Placed lambert(const G2_section &s, G2_grid &grid)
{
    Domain &d = grid.dv;
    MESS_print(M_TRACE, "Lambert Conformal Grid\n");
    if (s.size() < conic_at::LATIN2 + 3 || !size_of(s, d)) return TOO_LARGE;
    const double radius = sphere_radius(s);
    if (!scanning(grid, s(conic_at::SCAN)) || !one_pole(s, d) || radius == 0) return NOT_PLACED;
    d.proj = DOM_LAMB;
    d.param[0] = angle(s, conic_at::LATIN1);
    d.param[1] = angle(s, conic_at::LATIN2);
    d.param[2] = 1;
    MESS_print(M_TRACE, "Grid parallels: %3.2f N, %3.2f N\n", double(d.param[0]),
               double(d.param[1]));
    const GRIB_conic c = conic(s, grid, radius);
    MESS_print(M_TRACE, "Grid start: %3.2f N, %3.2f E\n", double(c.la1), double(c.lo1));
    grib_conic_grid(d, c);
    return PLACED;
}

/// One grid template: its number and the reader of its domain, scanning and rows.
struct GridTemplate {
    int num;
    Placed (*read)(const G2_section &, G2_grid &);
};
constexpr GridTemplate GRID_TEMPLATES[] = {
    {0, latlon}, {10, mercator}, {20, polar}, {30, lambert}};

/// The largest step in tenths of a degree a grid number holds (far beyond any grid's).
constexpr double STEP_MAX = 1e15;

/// The grid number a definition is known by.
int grid_number(const G2_section &s, int temp)
{
    const bool ll = temp == 0;
    // The first point in whole millionths of a degree (latitude-longitude: in the grid's unit).
    const AngleUnit unit = ll ? AngleUnit(s) : AngleUnit();
    const long long lat = unit.micro(s, ll ? latlon_at::LA1 : gds::LA1);
    const long long lon = unit.micro(s, ll ? latlon_at::LO1 : gds::LO1);
    const long long a = std::llabs(lat) / 10000000;
    long long b = std::llabs(lon) / 10000000;
    if (lon < 0) b = 36 - b;
    if (lat < 0) b += 36;
    const uint32_t ni = s.u(gds::NI, 4);
    long long d;
    if (ll) {
        const double lo1 = unit.degrees(s, latlon_at::LO1);
        double lo2 = unit.degrees(s, latlon_at::LO2);
        if (lo2 <= lo1) lo2 += 360;
        // (Angles in a unit of their own may span more than a long long holds: the step is
        // held within a bound that keeps the number's sum too.)
        const double step = ni > 1 && ni != ALL_ONES ? 10 * (lo2 - lo1) / double(ni - 1) : 0;
        d = (long long)std::clamp(step, -STEP_MAX, STEP_MAX);
    } else {
        d = s.u(conic_at::DX, 4) / 1000000;
    }
    const long long n = ni == ALL_ONES ? 0 : ni;
    const long long t = temp * 10000000LL + a * 1000000 + b * 10000 + (n / 10) * 100 + d;
    return t > 2147483647LL ? 2147483647 : int(t);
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
        grib_refuse_read(("grid template 3." + std::to_string(temp)).c_str(),
                         "GRIB_GDS: grid template 3.%d is not supported: the field's values are "
                         "not unpacked\n", temp);
        return 1;
    }
    const Placed placed = row->read(s, grid);
    if (placed != PLACED) {
        if (placed == TOO_LARGE)
            grib_refuse_read("a grid whose size is not known or too large",
                             "GRIB_GDS: a grid of template 3.%d whose size is not known or too "
                             "large is refused\n", temp);
        grid = G2_grid{};
        DOM_init(&grid.dv);
        return placed == NOT_PLACED ? 1 : 0;
    }
    const size_t points = size_t(grid.dv.nx) * size_t(grid.dv.ny);
    if (points > GRD_MAX_POINTS) {
        grib_refuse_read("a grid of too many points",
                         "GRIB_GDS: a grid of %zu points is refused\n", points);
        DOM_init(&grid.dv);
        return 0;
    }
    grid.known = true;
    grid.type = grid_number(s, temp);
    return 1;
}

