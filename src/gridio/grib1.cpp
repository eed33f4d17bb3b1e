// GRIB edition 1 decoding: product definition, grid description, bit map and binary data
// sections of one message into a grid record (the product's name and its time code are made in
// grib_name.cpp and grib_time.cpp).
//
// Every section is taken by the length it states: octets a section holds beyond what is
// decoded are stepped over, and nothing is read past a section's end.  Every flag of the
// sections is honoured or refuses the product with a warning naming it: a grid that cannot be
// decoded faithfully (spherical harmonics, second-order packing, a matrix of values, Gaussian
// latitudes, points stored column by column, reserved scanning bits, rows that run against
// their latitudes, a bipolar projection or the oblate earth, a data section shorter than its
// values) is refused rather than unpacked as garbage; IEEE values are read as they stand.
// Packed values are unpacked one at a time from the stream through a 64-bit accumulator fed
// by a bounded buffer; the data section is never held whole.
#include "grib_state_internal.h"
#include "grib1.h"
#include "grib_table.h"
#include "map.h"
#include "vykvar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Section sizes.
constexpr int PDS_FIRST = 20;    // octets read first after the indicator section
constexpr int PDS_MIN_1 = 28;    // shortest PDS of edition 1
constexpr int PDS_MIN_0 = 24;    // shortest PDS of edition 0
constexpr int PDS_DECODED = 55;  // octets a PDS in memory holds at least (GRIB_decode_PDB)
constexpr int PDS_LOCAL_MAX = 64; // the last octet a local definition is read to
constexpr int GDS_HEAD = 32;     // octets of every GDS decoded
constexpr int GDS_MAX = 65536;   // longest GDS taken
constexpr int BMS_HEAD = 6;
constexpr int BDS_HEAD = 11;
constexpr int SIDE_MAX = 2000;   // points along one side
constexpr int BITS_MAX = 32;     // widest packed value
constexpr unsigned MISSING_U16 = 0xFFFF;
// Degrees by which a stated increment times the steps may miss the span of the first and last
// points and still be the grid's spacing: the two agree to the millidegree they are written in.
constexpr float LATLON_SLACK = 0.0005f;
// A projected grid's lengths in metres on edition 1's spherical earth are placed on the plot's
// sphere as plot units: so many per metre.
constexpr double PLOT_PER_METRE = VYK_EARTH_RADIUS / GRIB_EARTH_RADIUS_1;

// Flags.
constexpr unsigned PDS_GDS = 0x80, PDS_BMS = 0x40;                 // PDS octet 8
constexpr unsigned SCAN_WEST = 0x80, SCAN_NORTH = 0x40, SCAN_COLUMNS = 0x20,
                   SCAN_RESERVED = 0x1F;                           // GDS octet 28
constexpr unsigned RES_GIVEN = 0x80, RES_OBLATE = 0x40;            // GDS octet 17
constexpr unsigned POLE_SOUTH = 0x80, POLE_BIPOLAR = 0x40;         // GDS octet 27
constexpr unsigned BDS_HARMONICS = 0x80, BDS_SECOND_ORDER = 0x40,  // BDS octet 4
                   BDS_INTEGER = 0x20, BDS_MORE_FLAGS = 0x10;
constexpr int BDS_IEEE_HEAD = 12;  // the IEEE packing's header: the precision in octet 12

// Grid types of GDS octet 6.
enum { GDS_LATLON = 0, GDS_MERCATOR = 1, GDS_LAMBERT = 3, GDS_GAUSSIAN = 4, GDS_POLAR = 5 };

/// Names of the grid types (code table 6) this decoder does not place, for its warnings.
struct GridKind {
    int type;
    const char *name;
};
constexpr GridKind UNPLACED_KINDS[] = {
    {2, "gnomonic"},
    {4, "Gaussian: rows on the Gaussian latitudes"},
    {6, "Universal Transverse Mercator"},
    {7, "simple polyconic"},
    {8, "Albers equal-area"},
    {9, "Miller cylindrical"},
    {10, "rotated latitude-longitude"},
    {13, "oblique Lambert conformal"},
    {14, "rotated Gaussian"},
    {20, "stretched latitude-longitude"},
    {24, "stretched Gaussian"},
    {30, "stretched and rotated latitude-longitude"},
    {34, "stretched and rotated Gaussian"},
    {50, "spherical harmonics"},
    {60, "rotated spherical harmonics"},
    {70, "stretched spherical harmonics"},
    {80, "stretched and rotated spherical harmonics"},
    {90, "space view"},
};

const char *unplaced_kind(int type)
{
    for (const GridKind &k : UNPLACED_KINDS)
        if (k.type == type) return k.name;
    return "unknown";
}
// Predefined grids with special layouts.
constexpr int GRID_50 = 50;
constexpr int ECMWF = 98, NCEP = 7;
// NCEP's generating process 44, whose surface heights are variable 161 (process numbers are
// each centre's own).
constexpr int NCEP_MODEL_44 = 44;
constexpr int LTYPE_SURFACE = 1, LTYPE_MAX_WIND = 6, LTYPE_TROPOPAUSE = 7;

// Debug traces.
constexpr M_type M_OCTETS = M_DEBUG_D;  // octets and section headers
constexpr M_type M_VALUES = M_DEBUG_C;  // values

void trace_octets(const unsigned char *p, int n)
{
    for (int i = 0; i < n; i++)
        MESS_print(M_OCTETS, (i % 8 == 7) ? "[%2.2X]\n" : "[%2.2X]", p[i]);
}

// ---------------------------------------------------------------------------------------------
// Product definition
// ---------------------------------------------------------------------------------------------

struct LevelRule {
    int kind;  // 0: level 0; 1: o11*256 + o12; 2: o11*1000 + o12
    int types[11];
};
constexpr LevelRule LEVEL_RULES[] = {
    {0, {1, 4, 6, 7, 102, 200}},
    // 115: a pressure difference from the ground in hPa, of two octets as edition 2's reads.
    {1, {5, 100, 103, 105, 107, 109, 111, 113, 115, 117, 119}},
    {2, {101, 104, 106, 108, 112, 114, 116, 120}},
};

// A layer between two depths below the land surface (octets 11 and 12 in cm), a depth below it
// (cm), and the octet of a layer's bottom that is missing.
constexpr int LTYPE_SOIL_LAYER = 112, LTYPE_SOIL_DEPTH = 111, LAYER_BOTTOM_MISSING = 255;

int level_code(int ltype, int o11, int o12)
{
    for (const LevelRule &r : LEVEL_RULES)
        for (int t : r.types)
            if (t != 0 && t == ltype)
                return r.kind == 0 ? 0 : r.kind == 1 ? o11 * 256 + o12 : o11 * 1000 + o12;
    return VYK_MISS;
}

/// ECMWF's isobaric surfaces in Pa (its level type 210, which cdo writes for levels that are no
/// whole hPa): a whole hPa is the isobaric level; any other has no level of the level code (a
/// warning), its name stating it.  NCEP's type 210 is a cloud top, and keeps its code.
constexpr int LTYPE_ECMWF_PA = 210, LTYPE_ISOBARIC = 100;

void isobaric_in_pa(GRIB_product &p, GRD_report *grd, int pa)
{
    if (pa % 100 == 0) {
        grd->ltype = LTYPE_ISOBARIC;
        grd->level = pa / 100;
        return;
    }
    char stated[32];
    std::snprintf(stated, sizeof stated, "%g mb", pa / 100.0);
    grib_level_uncoded(p, stated);
    grib_warn("GRIB_PDB: the level %s (type %d, isobaric in Pa) is not one the level code holds: "
              "the product has no level, its name gives it as stated", stated, LTYPE_ECMWF_PA);
    grd->ltype = grd->level = VYK_MISS;
}

/// The reference time: a product whose year is missing has no date (a warning), never a day
/// made of the missing octets.
void reference_date(const GRIB1_message &st, GRD_report *grd)
{
    const int century = grd->version == 1 ? st.oct(25) : 0;
    if (grd->version == 1 && grib1_year_missing(st.oct(13), century)) {
        grib_warn("GRIB_PDB: the reference time has no year (octets 13 and 25 missing): the "
                  "product has no date");
        DATE_init(&grd->date);
        return;
    }
    grd->date.year = grib_year(st.oct(13), century);
    grd->date.month = st.oct(14);
    grd->date.day = st.oct(15);
    grd->date.hour = st.oct(16);
    grd->date.min = st.oct(17);
}

/// The ensemble state: the local part of the section (grib1_local.cpp), and the probability of
/// NCEP's extension for the probability parameters.
void decode_ensemble(GRIB1_message &st, GRD_report *grd, long held)
{
    GRIB_ensemble &en = st.product.en;
    grib1_local_ensemble(st.product, st.pds, held, grd->source, st.oct(26));
    if (grd->var == GRIB_VAR_PROB || grd->var == GRIB_VAR_NORM_PROB) {
        en.ens_prob_var = st.oct(46);
        const int var = grd->var;
        grd->var = en.ens_prob_var;
        grib_units(grd, &st.product);
        grd->var = var;
        en.ens_prob_type = st.oct(47);
        en.ens_prob_low = GRIB_flt_conv(st.pds + 48);
        en.ens_prob_up = GRIB_flt_conv(st.pds + 52);
    }
}

// ---------------------------------------------------------------------------------------------
// Grid description
// ---------------------------------------------------------------------------------------------

/// The GDS in memory: g(m) is octet m, 0 beyond its end.
struct Gds {
    std::vector<unsigned char> o;
    int operator()(int m) const { return m >= 1 && size_t(m) <= o.size() ? o[size_t(m - 1)] : 0; }
    int u2(int m) const { return (*this)(m) * 256 + (*this)(m + 1); }
    int u3(int m) const { return ((*this)(m) << 16) | ((*this)(m + 1) << 8) | (*this)(m + 2); }
    /// A 3-octet sign-and-magnitude number of millidegrees.
    int millideg(int m) const
    {
        const int v = u3(m);
        const int mag = v & 0x7FFFFF;
        return (v & 0x800000) ? -mag : mag;
    }
    /// The same in degrees (a longitude beyond 180 east taken west).
    float deg(int m) const { return grib_angle(millideg(m), 1000); }
    float lon(int m) const { return grib_angle(millideg(m), 1000, true); }
};

/// false (a warning) when the scanning mode has the rows run one way and the first and last
/// latitudes the other.
bool rows_agree(const GRIB1_message &st, float la1, float la2, int ny)
{
    if (ny < 2 || (la2 - la1) * float(st.ydir) >= 0) return true;
    grib_refuse_read("rows that run against their latitudes",
                     "GRIB_GDB: the scanning mode has the rows run %s, but the first row lies "
                     "at %.3f and the last at %.3f: the grid is not decoded",
                     st.ydir == 1 ? "south to north" : "north to south", double(la1),
                     double(la2));
    return false;
}

/// The spacing of n points that span `span` degrees; a stated increment (millidegrees; below
/// 0 none) is kept where it spans the points as they are written.  An increment of no whole
/// millidegree (a sixteenth or a twelfth of a degree) is stored rounded and would misplace the
/// grid's far points by the rounding times the steps: the first and last points and the count
/// place the grid then.
float spacing(int stated, float span, int n)
{
    if (n < 2) return stated >= 0 ? float(stated) / 1000.0f : 0.0f;
    const float spanned = span / float(n - 1);
    if (stated < 0) return spanned;
    const float dx = float(stated) / 1000.0f;
    return std::fabs(dx * float(n - 1) - span) <= LATLON_SLACK ? dx : spanned;
}

bool latlon_domain(GRIB1_message &st, const Gds &g, Domain &d)
{
    MESS_print(M_OCTETS, "Lat-Lon Grid\n");
    d.proj = DOM_LATLON;
    const float la1 = g.deg(11), lo1 = g.deg(14), la2 = g.deg(18), lo2 = g.deg(21);
    if (!rows_agree(st, la1, la2, d.ny)) return false;
    st.lat = la1;
    MESS_print(M_OCTETS, "Res/comp flag: %X\n", g(17));
    MESS_print(M_OCTETS, "Grid locate: %3.2f N, %3.2f E\n", double(la1), double(lo1));
    // Without increments the grid spans its first and last points.
    const float span = grib_lon_span(lo1, lo2, st.west, d.nx);
    const bool given = (g(17) & RES_GIVEN) && unsigned(g.u2(24)) != MISSING_U16;
    if (given && st.thin) {
        d.dx = float(g.u2(24)) / 1000.0f;
        d.dy = float(g.u2(26)) / 1000.0f;
    } else {
        d.dx = spacing(given ? g.u2(24) : -1, span, d.nx);
        d.dy = spacing(given ? g.u2(26) : -1, std::fabs(la2 - la1), d.ny);
    }
    if (st.grid_id >= 37 && st.grid_id <= 44 && d.dx > 30) d.dx = 1.25f;
    // Thinned rows around the whole earth are full circles: a row of n points has them 360/n
    // degrees apart.
    st.circle = st.thin && std::fabs(span + d.dx - 360.0f) < d.dx / 2;
    MESS_print(M_OCTETS, "Grid size: %3.2fx%3.2f\n", double(d.dx), double(d.dy));
    const float xdir = st.west ? -1.0f : 1.0f;
    d.clon = grib_lon180(lo1 + xdir * d.dx * float(d.nx - 1) / 2.0f);
    d.clat = la1 + d.dy * float(st.ydir) * float(d.ny - 1) / 2.0f;
    return true;
}

/// false (a warning) for a projected grid on the oblate earth (resolution and component flags,
/// octet 17): the plot's projections are on a sphere.
bool on_sphere(const Gds &g)
{
    if (!(g(17) & RES_OBLATE)) return true;
    grib_refuse_read("a projected grid on the oblate earth",
                     "GRIB_GDB: a projected grid on the oblate earth (resolution flags 0x%02X) "
                     "is not decoded: the plot's projections are on a sphere", unsigned(g(17)));
    return false;
}

/// false (a warning) for a bipolar projection (projection centre flag, octet 27).
bool one_pole(const Gds &g)
{
    if (!(g(27) & POLE_BIPOLAR)) return true;
    grib_refuse_read("a bipolar projection",
                     "GRIB_GDB: a bipolar projection (projection centre flag 0x%02X) is not "
                     "decoded", unsigned(g(27)));
    return false;
}

/// A Lambert conformal or polar stereographic grid: its first point (octets 11-16), its
/// orientation LoV (18-20), its spacing Dx and Dy in metres on edition 1's earth (21-26) and
/// its pole (27).
GRIB_conic conic(const GRIB1_message &st, const Gds &g)
{
    GRIB_conic c;
    c.la1 = g.deg(11);
    c.lo1 = g.lon(14);
    c.lov = g.lon(18);
    c.south = g(27) & POLE_SOUTH;
    c.dx_mm = double(g.u3(21)) * 1000;
    c.dy_mm = double(g.u3(24)) * 1000;
    c.xdir = st.west ? -1.0f : 1.0f;
    c.ydir = float(st.ydir);
    return c;
}

bool mercator_domain(const GRIB1_message &st, const Gds &g, Domain &d)
{
    MESS_print(M_OCTETS, "Mercator Grid\n");
    GRIB_mercator m;
    m.la1 = g.deg(11);
    m.lo1 = g.deg(14);
    m.la2 = g.deg(18);
    m.lo2 = g.deg(21);
    if (!rows_agree(st, m.la1, m.la2, d.ny) || !on_sphere(g)) return false;
    m.west = st.west;
    m.ydir = st.ydir;
    m.lad = g.deg(24);
    // Di and Dj in metres on edition 1's spherical earth, as lengths on the plot's sphere.
    m.di = g.u3(29) * PLOT_PER_METRE;
    m.dj = g.u3(32) * PLOT_PER_METRE;
    grib_mercator_grid(d, m);
    return true;
}

bool lambert_domain(const GRIB1_message &st, const Gds &g, Domain &d)
{
    MESS_print(M_OCTETS, "Lambert Conformal Grid\n");
    if (!one_pole(g) || !on_sphere(g)) return false;
    d.proj = DOM_LAMB;
    d.param[0] = g.deg(29);
    d.param[1] = g.deg(32);
    d.param[2] = 1;
    MESS_print(M_OCTETS, "Grid parallels: %3.2f N, %3.2f N\n", double(d.param[0]),
               double(d.param[1]));
    grib_conic_grid(d, conic(st, g));
    return true;
}

bool polar_domain(const GRIB1_message &st, const Gds &g, Domain &d, int source)
{
    MESS_print(M_OCTETS, "Polar Stereographic Grid\n");
    if (!one_pole(g) || !on_sphere(g)) return false;
    d.proj = DOM_PSTEREO;
    GRIB_conic c = conic(st, g);
    if (source == ECMWF && st.grid_id == 45) c.lov = 0;
    d.param[0] = c.south ? -60.0f : 60.0f;
    MESS_print(M_DEBUG, "Grid locate: %3.2f N, %3.2f E - %3.2f E %f %f\n", double(c.la1),
               double(c.lo1), double(c.lov), c.dx_mm * 1e-8, c.dy_mm * 1e-8);
    grib_conic_grid(d, c);
    MESS_print(M_DEBUG, "Grid locate: %3.2f N, %3.2f E - %3.2f E %f %f\n", double(d.clat),
               double(d.clon), double(d.plon), double(d.dx), double(d.dy));
    return true;
}

/// The row lengths of a thinned grid: false (a warning) when they cannot be used.
bool thinned_rows(GRIB1_message &st, const Gds &g, int ny, int *nx)
{
    MESS_print(M_OCTETS, "Thinning grid\n");
    // The list follows the vertical coordinate parameters (4 octets each), when there are any.
    const int at = g(5) + 4 * g(4);
    if (ny < 1 || ny > SIDE_MAX || size_t(at + 2 * ny - 1) > g.o.size()) {
        grib_refuse_read("thinned rows outside the grid description",
                         "GRIB_GDB: the row lengths of the thinned grid lie outside its "
                         "description\n");
        return false;
    }
    st.rows.resize(size_t(ny));
    int longest = 0;
    for (int j = 0; j < ny; j++) {
        const int n = g.u2(at + 2 * j);
        if (n > SIDE_MAX) {
            grib_refuse_read("a thinned row too long",
                             "GRIB_GDB: a thinned row of %d points is not decoded\n", n);
            return false;
        }
        st.rows[size_t(j)] = n;
        if (n > longest) longest = n;
    }
    if (longest < 1) {
        grib_refuse_read("a thinned grid of no points",
                         "GRIB_GDB: a thinned grid of no points is not decoded");
        return false;
    }
    *nx = longest;
    st.thin = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Data
// ---------------------------------------------------------------------------------------------

/// A decoded value as it is stored: one that a float cannot hold is missing.
inline float stored(double v)
{
    return std::fabs(v) <= double(std::numeric_limits<float>::max()) ? float(v) : VYK_MISS_F;
}

/// GRIB_bit_read and GRIB_BMB_read of the decoder's state, which the value loops take once.
long bit_read(GRIB1_message &st);
int bmb_read(GRIB1_message &st);

/// The next value of a grid point: missing where the bit map says so (no packed value is then
/// consumed) and while the data section is judged corrupt.
struct Unpack {
    GRIB1_message &st;   // the message's state, taken once for the whole grid
    double a, b;   // value = a * X + b
    int ieee = 0;  // octets of an IEEE value (4 or 8), which is the value itself; 0 packed
    float next()
    {
        if (!bmb_read(st)) return VYK_MISS_F;
        if (ieee) return next_ieee();
        const long x = bit_read(st);
        if (x < 0 || st.bad == 1) return VYK_MISS_F;
        return stored(a * double(x) + b);
    }
    float next_ieee()
    {
        uint64_t u = 0;
        for (int k = 0; k < ieee / 4; k++) {
            const long x = st.bits.read(32);
            if (x < 0) return VYK_MISS_F;
            u = (u << 32) | uint64_t(x);
        }
        if (ieee == 4) {
            float f;
            const uint32_t w = uint32_t(u);
            std::memcpy(&f, &w, sizeof f);
            return stored(double(f));
        }
        double v;
        std::memcpy(&v, &u, sizeof v);
        return stored(v);
    }
};

void start_row(GRIB1_message &st)
{
    st.bad_test = 0;
    st.valid.fill(false);
}

/// Array row of data row r: the array runs north row first.
int array_row(const GRIB1_message &st, int r, int ny) { return st.ydir == -1 ? r : ny - 1 - r; }

void put(const GRIB1_message &st, float *row, int nx, int i, float v)
{
    row[st.west ? nx - 1 - i : i] = v;
}

void fill(float *row, int nx, float v)
{
    for (int i = 0; i < nx; i++) row[i] = v;
}

/// Rows of nx values, one value for a pole row.
void unpack_regular(float *grid, const Domain &d, Unpack &u)
{
    GRIB1_message &st = u.st;
    const int nx = d.nx, ny = d.ny;
    const bool repeat_first = st.grid_id == 25 || st.grid_id == 26;
    int r = 0;
    auto at_pole = [&st] { return std::fabs(st.lat) == 90.0f; };
    if (st.pole && at_pole()) {
        start_row(st);
        fill(grid + size_t(array_row(st, r, ny)) * size_t(nx), nx, u.next());
        r++;
        st.lat += float(st.ydir) * d.dy;
    }
    // Without a bit map, the check or reversed columns, and with every value within a float's
    // range, rows are unpacked in one go.
    const double top = u.a * (std::ldexp(1.0, st.bpval) - 1) + u.b;
    const double most = double(std::numeric_limits<float>::max());
    const bool fast = !st.has_bmb && !st.west && GRIB_get_max_bad() <= 0 && !repeat_first &&
                      !u.ieee && std::fabs(u.b) <= most && std::fabs(top) <= most;
    for (; r < ny && (!st.pole || !at_pole()); r++) {
        float *row = grid + size_t(array_row(st, r, ny)) * size_t(nx);
        start_row(st);
        if (fast) {
            const int got = st.bits.values(row, nx, st.bpval, u.a, u.b);
            for (int i = got; i < nx; i++) row[i] = VYK_MISS_F;
        } else {
            const int packed = repeat_first ? nx - 1 : nx;
            for (int i = 0; i < packed; i++) put(st, row, nx, i, u.next());
            if (repeat_first) put(st, row, nx, nx - 1, row[st.west ? nx - 1 : 0]);
        }
        st.lat += float(st.ydir) * d.dy;
    }
    if (st.pole && r < ny && at_pole()) {
        start_row(st);
        fill(grid + size_t(array_row(st, r, ny)) * size_t(nx), nx, u.next());
        r++;
    }
    for (; r < ny; r++)
        fill(grid + size_t(array_row(st, r, ny)) * size_t(nx), nx, VYK_MISS_F);
}

/// Grid 50: rows narrowing to the south, padded with missing points.
void unpack_grid50(float *grid, const Domain &d, Unpack &u)
{
    const int nx = d.nx;
    for (int j = d.ny - 1; j >= 0; j--) {
        int m = 0;
        for (int k = 1; 4 * k < j; k++) m++;
        if (2 * m > nx) m = nx / 2;
        float *row = grid + size_t(j) * size_t(nx);
        start_row(u.st);
        for (int i = 0; i < nx; i++) row[i] = (i < m || i >= nx - m) ? VYK_MISS_F : u.next();
    }
}

/// Thinned rows, each widened along x to nx points.
void unpack_thinned(float *grid, const Domain &d, Unpack &u)
{
    GRIB1_message &st = u.st;
    const int nx = d.nx, ny = d.ny;
    std::vector<float> vals, wide(static_cast<size_t>(nx));
    for (int r = 0; r < ny; r++) {
        const size_t n = size_t(st.rows[size_t(r)]);
        vals.resize(n);
        start_row(st);
        for (size_t k = 0; k < n; k++) {
            if (k == 2) start_row(st);  // the check starts again after the row's first two values
            vals[k] = u.next();
        }
        grib_widen_row(vals.data(), n, wide.data(), size_t(nx), st.circle, double(d.dx));
        float *row = grid + size_t(array_row(st, r, ny)) * size_t(nx);
        for (int i = 0; i < nx; i++) put(st, row, nx, i, wide[size_t(i)]);
    }
}

void release_maps(GRIB1_message &st)
{
    st.bmb.clear();
    st.bmb.shrink_to_fit();
    st.has_bmb = false;
    st.rows.clear();
    st.thin = st.circle = false;
}

/// The values a BDS cannot give: a warning, the section stepped over, no values.
int refuse_data(GRIB1_message &st, FILE *fp, GRD_report *grd, long rest, const char *why)
{
    grib_refuse_read(why, "GRIB_BDB: %s\n", why);
    grib_skip(fp, rest);
    grd_drop_values(grd);
    release_maps(st);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The sections of one message, each read into the message's record
// ---------------------------------------------------------------------------------------------

/// Decodes the PDS held in st.pds into grd.
int decode_pdb(GRIB1_message &st, GRD_report *grd)
{
    grd->source = st.oct(5);
    grd->model = st.oct(6);
    st.grid_id = grd->type = st.oct(7);
    st.product = GRIB_product{};  // nothing of an earlier product names this one
    grd->time = grib1_time_code(st.product, st.oct(18), st.oct(19), st.oct(20), st.oct(21),
                                st.oct(22) * 256 + st.oct(23));
    reference_date(st, grd);
    grd->ltype = st.oct(10);
    grd->level = level_code(grd->ltype, st.oct(11), st.oct(12));
    if (grd->ltype == LTYPE_SOIL_LAYER && st.oct(12) == LAYER_BOTTOM_MISSING) {
        // A soil layer whose bottom is missing (ECMWF's deepest layer, whose bottom no octet
        // holds): the depth of its top.
        grd->ltype = LTYPE_SOIL_DEPTH;
        grd->level = st.oct(11);
    }
    if (grd->source == ECMWF && grd->ltype == LTYPE_ECMWF_PA)
        isobaric_in_pa(st.product, grd, st.oct(11) * 256 + st.oct(12));
    const int param = st.oct(9);
    if (grd->version == 1) {
        grib1_parameter(st.product, grd, st.oct(4), param, st.oct(26));
    } else {
        const int table = st.oct(4);
        grd->var = table == 129 && param == 212 ? 491 : table != 129 && param == 177 ? 571 : param;
        grib_units(grd, &st.product);
    }
    st.dscale = 1;
    decode_ensemble(st, grd, std::min<long>(grib_uint(st.pds + 1, 3), GRIB1_PDS_MAX));
    if (grd->version == 1) {
        if (grd->source == NCEP && grd->ltype == LTYPE_SURFACE && grd->model == NCEP_MODEL_44 &&
            grd->var == 7)
            grd->var = 161;
        const int d = ((st.oct(27) & 0x7F) << 8) | st.oct(28);
        st.dscale = std::pow(10.0, (st.oct(27) & 0x80) ? d : -d);
    }
    DOM_init(&grd->domain);
    MESS_print(M_OCTETS, "Level: [%d %d %d] %d\n", grd->ltype, st.oct(11), st.oct(12), grd->level);
    MESS_print(M_OCTETS, "Variable: [%d] %d %s\n", param, grd->var, grd->units);
    st.ydir = 1;
    st.west = false;
    st.pole = 0;
    GRIB_set_domain(st.grid_id, &grd->domain);
    const int g = st.grid_id;
    if ((g >= 21 && g <= 26) || (g >= 61 && g <= 64)) st.pole = 1;
    if (g == 21 || g == 22 || g == 25 || g == 61 || g == 62) st.lat = 0;
    if (g == 23 || g == 24 || g == 26 || g == 63 || g == 64) st.lat = -90;
    return 1;
}

/// GRIB_PDB of one message, whose indicator section (as its framing found it) is ind.
int read_pdb(GRIB1_message &st, const unsigned char *ind, FILE *fp, GRD_report *grd)
{
    if (!ind || !fp || !grd) return -1;
    const int edition = ind[7];
    grd->version = edition;
    std::memset(st.pds, 0, sizeof st.pds);
    // Edition 1: the PDS begins at message octet 9; edition 0: at octet 5, so its first four
    // octets came with the indicator section.
    int have = 0;
    if (edition != 1) {
        std::memcpy(st.pds + 1, ind + 4, 4);
        have = 4;
    }
    if (!grib_read(fp, st.pds + 1 + have, PDS_FIRST)) return -1;
    have += PDS_FIRST;
    const long len = long(grib_uint(st.pds + 1, 3));
    if (len < (edition == 1 ? PDS_MIN_1 : PDS_MIN_0)) {
        grib_refuse_read("a product definition too short",
                         "GRIB_PDB: a product definition of %ld octets is too short\n", len);
        return 0;
    }
    const long keep = len < GRIB1_PDS_MAX ? len : GRIB1_PDS_MAX;
    if (keep > have && !grib_read(fp, st.pds + 1 + have, size_t(keep - have))) return -1;
    if (len > keep && !grib_skip(fp, len - keep)) return -1;
    trace_octets(st.pds + 1, 32);
    decode_pdb(st, grd);
    grib_set_name(st.product, grd);
    grib_date_label(grd);
    return 1;
}

/// GRIB_GDB of one message.
int read_gds(GRIB1_message &st, FILE *fp, GRD_report *grd)
{
    st.thin = st.circle = false;
    st.rows.clear();
    if (!(st.oct(8) & PDS_GDS)) return 1;
    if (!fp || !grd) return -1;
    Gds g;
    g.o.resize(GDS_HEAD);
    if (!grib_read(fp, g.o.data(), GDS_HEAD)) return -1;
    const long len = g.u3(1);
    if (len < GDS_HEAD || len > GDS_MAX) {
        grib_refuse_read("a grid description of a length not decoded",
                         "GRIB_GDB: a grid description of %ld octets is not decoded\n", len);
        return 0;
    }
    g.o.resize(size_t(len));
    if (!grib_read(fp, g.o.data() + GDS_HEAD, size_t(len - GDS_HEAD))) return -1;
    MESS_print(M_OCTETS, "Grid description block\n");
    trace_octets(g.o.data(), GDS_HEAD);
    const int type = g(6);
    MESS_print(M_OCTETS, "Grid type: %d\n", type);
    const int scan = g(28);
    st.ydir = (scan & SCAN_NORTH) ? 1 : -1;
    st.west = scan & SCAN_WEST;
    MESS_print(M_OCTETS, "Gridpoint direction: %x : %s\n", unsigned(scan),
               st.ydir == 1 ? "south to north" : "north to south");
    if (scan & SCAN_COLUMNS) {
        grib_refuse_read("grids stored column by column",
                         "GRIB_GDB: grids stored column by column are not decoded\n");
        return 0;
    }
    if (scan & SCAN_RESERVED) {
        grib_refuse_read("a scanning mode of reserved bits",
                         "GRIB_GDB: scanning mode 0x%02X sets reserved bits (0x%02X): the grid "
                         "is not decoded", unsigned(scan), unsigned(scan) & SCAN_RESERVED);
        return 0;
    }
    Domain &d = grd->domain;
    int nx = g.u2(7), ny = g.u2(9);
    if (g(5) != 0 && g(5) != 255 && unsigned(nx) == MISSING_U16 && !thinned_rows(st, g, ny, &nx))
        return 0;
    if (nx < 1 || nx > SIDE_MAX || ny < 1 || ny > SIDE_MAX) {
        grib_refuse_read("a grid of a size not decoded",
                         "GRIB_GDB: a grid of %d by %d points is not decoded\n", nx, ny);
        return 0;
    }
    d.nx = nx;
    d.ny = ny;
    MESS_print(M_OCTETS, "Number of gridpoints: %dx%d\n", nx, ny);
    bool placed = true;
    switch (type) {
    case GDS_LATLON: placed = latlon_domain(st, g, d); break;
    case GDS_MERCATOR: placed = mercator_domain(st, g, d); break;
    case GDS_LAMBERT: placed = lambert_domain(st, g, d); break;
    case GDS_POLAR: placed = polar_domain(st, g, d, grd->source); break;
    default:
        // The rest of the domain is that of the predefined grid; a grid kind without one would
        // have no place at all (nor has a Gaussian grid, whose rows lie on latitudes no domain
        // spaces alike): the product is not decoded.
        if (VYK_is_miss(d.proj) || type == GDS_GAUSSIAN) {
            const std::string kind = "grids of type " + std::to_string(type) + " (" +
                                     unplaced_kind(type) + ")";
            grib_refuse_read(kind.c_str(),
                             "GRIB_GDB: grids of type %d (%s) are not decoded\n", type,
                             unplaced_kind(type));
            return 0;
        }
        break;
    }
    return placed ? 1 : 0;
}

/// GRIB_BMB of one message.
int read_bms(GRIB1_message &st, FILE *fp)
{
    st.bmb.clear();
    st.has_bmb = false;
    st.bmoff = st.bm_bits = 0;
    st.bm_overrun = false;
    if (!(st.oct(8) & PDS_BMS)) return 1;
    if (!fp) return -1;
    MESS_print(M_OCTETS, "Bit Map section\n");
    unsigned char h[BMS_HEAD];
    if (!grib_read(fp, h, sizeof h)) return -1;
    const long len = long(grib_uint(h, 3));
    if (len < BMS_HEAD) {
        grib_refuse_read("a bit map shorter than its header",
                         "GRIB_BMB: a bit map of %ld octets is not decoded\n", len);
        return 0;
    }
    if (grib_uint(h + 4, 2) != 0) {
        grib_refuse_read("a predefined bit map",
                         "GRIB_BMB: predefined bit map %u is not known\n", grib_uint(h + 4, 2));
        grib_skip(fp, len - BMS_HEAD);
        return 0;
    }
    // Keep the bits the largest grid can use; step over the rest.
    const long most = long(SIDE_MAX) * SIDE_MAX / 8 + 1;
    const long keep = len - BMS_HEAD < most ? len - BMS_HEAD : most;
    st.bmb.resize(size_t(keep));
    if (!grib_read(fp, st.bmb.data(), size_t(keep))) return -1;
    if (!grib_skip(fp, len - BMS_HEAD - keep)) return -1;
    // The unused bits at the end of the last octet (none of a bit map of no octets).
    const long unused = keep == len - BMS_HEAD ? std::min<long>(h[3] & 0x0F, keep * 8) : 0;
    st.bm_bits = size_t(keep * 8 - unused);
    st.has_bmb = true;
    return 1;
}

/// The precision octet of a data section of IEEE values (the flags h[3] announce them), read
/// from fp into *precision; the octets left after it, or -1 when it is not there.
long read_precision(FILE *fp, const unsigned char *h, long rest, int *precision)
{
    *precision = 0;
    if ((h[3] & (BDS_MORE_FLAGS | BDS_INTEGER)) != (BDS_MORE_FLAGS | BDS_INTEGER)) return rest;
    unsigned char octet = 0;
    if (rest < BDS_IEEE_HEAD - BDS_HEAD || !grib_read(fp, &octet, 1)) return -1;
    *precision = octet;
    return rest - (BDS_IEEE_HEAD - BDS_HEAD);
}

/// Why the values of a data section are not decoded, or nullptr when they are: h its first 11
/// octets, rest the octets after its header (-1 where an IEEE precision octet was missing),
/// precision that octet, d the product's grid.
const char *values_refused(const unsigned char *h, long rest, int precision, const Domain &d,
                           char *why, size_t size)
{
    const int flags = h[3];
    if (long(grib_uint(h, 3)) < BDS_HEAD) return "a data section shorter than its header";
    if (flags & BDS_HARMONICS) return "spherical harmonics are not decoded";
    if (flags & BDS_SECOND_ORDER) return "second-order packing is not decoded";
    // Additional flags: with integer values, the values themselves in IEEE floating point
    // (the precision in octet 12); else a matrix of values at each point.
    if (flags & BDS_MORE_FLAGS) {
        if (!(flags & BDS_INTEGER))
            return "a data section with additional flags at octet 14 (a matrix of values at "
                   "each point) is not decoded";
        if (rest < 0) return "a data section of IEEE values without its precision";
        if (precision != 1 && precision != 2) {
            std::snprintf(why, size, "IEEE values of precision %d are not decoded", precision);
            return why;
        }
    } else if (h[10] > BITS_MAX) {
        return "packed values wider than 32 bits are not decoded";
    }
    if (d.nx < 1 || d.ny < 1 || d.nx > SIDE_MAX || d.ny > SIDE_MAX)
        return "the product names no grid of a known size";
    return nullptr;
}

/// The reason why the values of the message at fp (its stream after the grid section) would be
/// refused, read from the heads of its bit map and data sections, the stream left where it
/// was; nullptr when they would be read, or when the stream cannot be read ahead.  *stop: where
/// a read of the values would leave the stream, by the lengths those sections state (at least
/// their heads; the end of a bit map it refuses), or -1 when the stream cannot be read ahead.
const char *values_refused_ahead(const GRIB1_message &st, FILE *fp, const Domain &d, char *why,
                                 size_t size, long *stop)
{
    const long here = fp ? std::ftell(fp) : -1;
    *stop = here;
    if (here < 0) return nullptr;
    const char *r = nullptr;
    unsigned char h[BDS_HEAD] = {};
    bool read = true;
    long data = here;  // the data section's start
    if (st.oct(8) & PDS_BMS) {
        read = grib_read(fp, h, BMS_HEAD);
        const long len = long(grib_uint(h, 3));
        data = here + std::max<long>(len, BMS_HEAD);
        *stop = data;
        // (A bit map of fewer octets than its head, or a predefined one, ends a values read.)
        if (!read || len < BMS_HEAD || grib_uint(h + 4, 2) != 0) data = -1;
        read = read && len >= BMS_HEAD && grib_skip(fp, len - BMS_HEAD);
    }
    if (read && grib_read(fp, h, sizeof h)) {
        int precision = 0;
        const long rest = read_precision(fp, h, long(grib_uint(h, 3)) - BDS_HEAD, &precision);
        r = values_refused(h, rest, precision, d, why, size);
    }
    if (data >= 0) *stop = data + std::max<long>(long(grib_uint(h, 3)), BDS_HEAD);
    if (!grib_seek(fp, here)) {
        *stop = -1;
        return nullptr;
    }
    return r;
}

/// GRIB_BDB of one message.
int read_bds(GRIB1_message &st, FILE *fp, GRD_report *grd)
{
    if (!fp || !grd) return -1;
    unsigned char h[BDS_HEAD];
    if (!grib_read(fp, h, sizeof h)) {
        release_maps(st);
        return -1;
    }
    const long len = long(grib_uint(h, 3));
    st.sfac = GRIB_scl_conv(h + 4);
    st.ref = GRIB_flt_conv(h + 6);
    st.bpval = h[10];
    if (len < BDS_HEAD) return refuse_data(st, fp, grd, 0, "a data section shorter than its header");
    int precision = 0;
    long rest = read_precision(fp, h, len - BDS_HEAD, &precision);
    char why[96];
    if (const char *r = values_refused(h, rest, precision, grd->domain, why, sizeof why)) {
        if (!(h[3] & BDS_MORE_FLAGS) && st.bpval > BITS_MAX)
            grib_refuse_read("bits per value beyond 32", "GRIB_BDB: %d bits per value\n",
                             st.bpval);
        return refuse_data(st, fp, grd, rest < 0 ? len - BDS_HEAD : rest, r);
    }
    const int ieee = precision == 1 ? 4 : precision == 2 ? 8 : 0;
    Domain &d = grd->domain;
    // Maximum-wind and tropopause products jump between neighbours by nature: every jump is
    // accepted there, in every data section.
    const int lt = grd->ltype;
    const bool relaxed = lt == LTYPE_MAX_WIND || lt == LTYPE_TROPOPAUSE;
    // IEEE values are never checked for jumps, and their octet of bits per value may hold
    // anything: no limit is taken from it.
    st.bad_limit = ieee || st.bpval == 0 ? 0 : long(1) << (relaxed ? st.bpval : st.bpval - 1);
    st.bad = 0;
    st.valid.fill(false);
    st.prev = -1;
    st.bad_test = 0;
    MESS_print(M_OCTETS, "Decimal Scale factor: %f\n", st.dscale);
    MESS_print(M_OCTETS, "Scale factor: %f\n", st.sfac);
    MESS_print(M_OCTETS, "Reference value: %f\n", st.ref);
    MESS_print(M_OCTETS, "Bits per value: %d\n", st.bpval);
    MESS_print(M_OCTETS, "Bad limit value: %ld\n", st.bad_limit);
    const size_t points = size_t(d.nx) * size_t(d.ny);
    if (!grd_values(grd, points)) {
        grib_skip(fp, rest);
        release_maps(st);
        return 0;
    }
    st.bits.begin(fp, rest);
    Unpack u{st, st.dscale * st.sfac, st.dscale * st.ref, ieee};
    if (st.thin)
        unpack_thinned(grd->grid, d, u);
    else if (st.grid_id == GRID_50 && d.nx == 36 && d.ny == 33)
        unpack_grid50(grd->grid, d, u);
    else
        unpack_regular(grd->grid, d, u);
    if (st.bits.ended)
        return refuse_data(st, fp, grd, st.bits.left,
                           "a data section shorter than the values it declares is skipped");
    if (st.bm_overrun)
        grib_warn("GRIB_BDB: the bit map is shorter than the grid; the points "
                           "beyond it are missing\n");
    MESS_print(M_VALUES, "Values: %zu, first %g\n", points, double(grd->grid[0]));
    grib_skip(fp, st.bits.left);
    release_maps(st);
    return 1;
}

long bit_read(GRIB1_message &st)
{
    const long v = st.bits.read(st.bpval);
    if (v < 0) return -1;
    const int bad_max = GRIB_get_max_bad();
    if (bad_max > 0) {
        const size_t slot = size_t(st.bad_test % GRIB1_RING);
        st.valid[slot] = false;
        if (st.bad_test > 0 && st.prev >= 0 && std::labs(v - st.prev) > st.bad_limit) {
            st.valid[slot] = true;
            int count = 0;
            for (bool b : st.valid) count += b ? 1 : 0;
            if (count > bad_max) st.bad = 1;
            MESS_print(M_OCTETS, "BAD: %6ld %6ld %6ld %2d %2d\n", st.bad_limit, st.prev, v, count,
                       st.bad);
        }
        st.bad_test++;
    }
    st.prev = v;
    return v;
}

int bmb_read(GRIB1_message &st)
{
    if (!st.has_bmb) return 1;
    if (st.bmoff >= st.bm_bits) {
        st.bm_overrun = true;
        return 0;
    }
    const int bit = (st.bmb[st.bmoff >> 3] >> (7 - (st.bmoff & 7))) & 1;
    st.bmoff++;
    return bit;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The operations: the sections of the message last read
// ---------------------------------------------------------------------------------------------

int GRIB_PDB(int grd_fd, GRD_report *grd, int /*rep_type*/)
{
    const GRIB_state *s = grib_state(grd_fd);
    return read_pdb(grib_last().ed1, s ? s->found.ind : nullptr, grib_stream(grd_fd), grd);
}

int GRIB_decode_PDB(const unsigned char *data, GRD_report *grd)
{
    GRIB1_message &st = grib_last().ed1;
    if (data != st.pds) {
        // Octets 1 to 55, and those of a longer section up to the last a local part is read to.
        const long len = long(grib_uint(data + 1, 3));
        std::memset(st.pds, 0, sizeof st.pds);
        const long n = std::clamp<long>(len, PDS_DECODED, PDS_LOCAL_MAX);
        std::memcpy(st.pds + 1, data + 1, size_t(n));
    }
    return decode_pdb(st, grd);
}

int GRIB_GDB(int grd_fd, GRD_report *grd)
{
    return read_gds(grib_last().ed1, grib_stream(grd_fd), grd);
}

int GRIB_BMB(int grd_fd) { return read_bms(grib_last().ed1, grib_stream(grd_fd)); }

int GRIB_BDB(int grd_fd, GRD_report *grd)
{
    return read_bds(grib_last().ed1, grib_stream(grd_fd), grd);
}

int GRIB_set_var(GRD_report *grd)
{
    grib_set_name(grib_last().ed1.product, grd);
    return 0;
}

long GRIB_bit_read(int grd_fd)
{
    GRIB1_message &st = grib_last().ed1;
    // The data section being read is the last message's, on the stream it was read from.
    FILE *fp = grib_stream(grd_fd);
    if (!fp || fp != st.bits.fp) return -1;
    return bit_read(st);
}

int GRIB_BMB_read() { return bmb_read(grib_last().ed1); }

// ---------------------------------------------------------------------------------------------
// The row of editions 0 and 1 in the GRIB back end
// ---------------------------------------------------------------------------------------------

namespace {

/// The sections of the message at the stream (ind: its indicator section; checked_end: just
/// after its end section when that stood where its length put it, else -1) into a record of its
/// own.
int decode_message(GRIB1_message &st, const unsigned char *ind, long checked_end, FILE *fp,
                   GRD_report *grd, int rep_type)
{
    int r = read_pdb(st, ind, fp, grd);
    if (r < 1) return r < 0 ? GRIB_SHORT : GRIB_NO_PRODUCT;
    r = read_gds(st, fp, grd);
    if (r < 1) return r < 0 ? GRIB_SHORT : GRIB_NO_PRODUCT;
    // A header read refuses what a read of the values would refuse, for the same reason.  A
    // bit map or data section that states more octets than the message holds (its end section
    // where its length puts it) refuses the values, and its octets are not read: the message
    // stays a product for both reads, which count the same products.
    char why[96];
    long stop = -1;
    const char *refused = values_refused_ahead(st, fp, grd->domain, why, sizeof why, &stop);
    const bool overrun = checked_end >= 0 && stop > checked_end;
    if (!refused && overrun) refused = "the bit map or data section runs past the end section 7777";
    if (rep_type != GRD_READ_VALUES || overrun) {
        if (!refused) return GRIB_DECODED;
        grib_refuse_read(refused, "GRIB_BDB: %s\n", refused);
        if (rep_type == GRD_READ_VALUES) grd_drop_values(grd);
        return GRIB_NO_VALUES;
    }
    r = read_bms(st, fp);
    if (r < 1) {
        release_maps(st);
        grd_drop_values(grd);
        return r < 0 ? GRIB_SHORT : GRIB_NO_VALUES;
    }
    r = read_bds(st, fp, grd);
    return r < 0 ? GRIB_SHORT : r == 0 ? GRIB_NO_VALUES : GRIB_DECODED;
}

/// A message decoded with a record of its own, which then is the message read last.
int decode_edition_1(int grd_fd, GRD_report *grd, int rep_type, const GRIB_end &end)
{
    const GRIB_state *s = grib_state(grd_fd);
    GRIB1_message &last = grib_last().ed1;
    GRIB1_message st;
    st.bits.buf.swap(last.bits.buf);  // one bit buffer from message to message
    const int r = decode_message(st, s ? s->found.ind : nullptr, end.checked,
                                 grib_stream(grd_fd), grd, rep_type);
    last = std::move(st);
    return r;
}

}  // namespace

const GRIB_edition grib_edition_1 = {0, 1, "GRIB edition 1", decode_edition_1};
