// GRIB edition 1 decoding, cross-checked with eccodes: files made by grib_set and grib_filter
// from eccodes' samples (latitude-longitude in every scanning direction, polar stereographic,
// Lambert conformal, Mercator, thinned rows; with and without bit maps; bit widths from 0
// to 30; decimal and binary scales) decode to grib_get_data's values at grib_get_data's
// places, with grib_get's date, level, parameter and centre.  Then the product definition's
// codes and names as a table, the corrupt-data check, hostile messages, and the variants of a
// field of the corpus that eccodes writes with the flags of each section.
#include <gtest/gtest.h>

#include "gfile_fixture.h"
#include "grib_fixture.h"
#include "test_util.h"
#include "grib.h"
#include "grib1.h"

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

// The file's own names: the test programs are compiled a batch of files at a time.
namespace grib1_test {

namespace {

/// Deterministic values with structure along both axes.
std::vector<double> field(int n, double base, double amp, int missing_every = 0)
{
    std::vector<double> v(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
        v[size_t(i)] = base + amp * std::sin(i * 0.37) + 0.01 * i;
        if (missing_every && i % missing_every == 3) v[size_t(i)] = gribtest::MISSING;
    }
    return v;
}

struct GenCase {
    const char *name;
    const char *sample;
    std::string keys;
    std::string pre, post;
    int nx, ny;            // 0: from the file (thinned)
    double base, amp;
    int missing_every;     // a bit map with every such value missing
    bool latlon;           // places checked on the domain
    double metres = 0;     // a projected grid's spacing (its corners checked), 0: none
};

const std::string NCEP = "centre=7,table2Version=2,generatingProcessIdentifier=96,"
                         "indicatorOfParameter=11,indicatorOfTypeOfLevel=100,level=850,"
                         "dataDate=20261211,dataTime=600,unitOfTimeRange=1,P1=12,";
const std::string LL16x11 =
    "Ni=16,Nj=11,iDirectionIncrementInDegrees=2.5,jDirectionIncrementInDegrees=2,";

const std::vector<GenCase> &gen_cases()
{
    static const std::vector<GenCase> cases = {
        {"latlon north to south, 16 bits, decimal scale", "GRIB1",
         NCEP + LL16x11 + "latitudeOfFirstGridPointInDegrees=60,latitudeOfLastGridPointInDegrees=40,"
                "longitudeOfFirstGridPointInDegrees=-20,longitudeOfLastGridPointInDegrees=17.5",
         "set bitsPerValue = 16;", "set decimalScaleFactor = 2;", 16, 11, 280, 30, 0, true},
        {"latlon south to north, 12 bits, bit map", "GRIB1",
         NCEP + LL16x11 + "jScansPositively=1,latitudeOfFirstGridPointInDegrees=40,"
                "latitudeOfLastGridPointInDegrees=60,longitudeOfFirstGridPointInDegrees=-20,"
                "longitudeOfLastGridPointInDegrees=17.5",
         "set bitsPerValue = 12;", "", 16, 11, 1000, 20, 7, true},
        {"latlon east to west, 24 bits", "GRIB1",
         NCEP + LL16x11 + "iScansNegatively=1,latitudeOfFirstGridPointInDegrees=60,"
                "latitudeOfLastGridPointInDegrees=40,longitudeOfFirstGridPointInDegrees=17.5,"
                "longitudeOfLastGridPointInDegrees=-20",
         "set bitsPerValue = 24;", "", 16, 11, 5, 2, 0, true},
        {"latlon east to west and south to north, 8 bits, binary scale", "GRIB1",
         NCEP + LL16x11 + "iScansNegatively=1,jScansPositively=1,"
                "latitudeOfFirstGridPointInDegrees=-10,latitudeOfLastGridPointInDegrees=10,"
                "longitudeOfFirstGridPointInDegrees=350,longitudeOfLastGridPointInDegrees=312.5",
         "set bitsPerValue = 8;", "", 16, 11, -50000, 40000, 0, true},
        {"latlon, 1 bit", "GRIB1",
         NCEP + LL16x11 + "latitudeOfFirstGridPointInDegrees=60,latitudeOfLastGridPointInDegrees=40,"
                "longitudeOfFirstGridPointInDegrees=0,longitudeOfLastGridPointInDegrees=37.5",
         "set bitsPerValue = 1;", "", 16, 11, 0.5, 0.6, 0, true},
        {"latlon, 30 bits, bit map", "GRIB1",
         NCEP + LL16x11 + "latitudeOfFirstGridPointInDegrees=60,latitudeOfLastGridPointInDegrees=40,"
                "longitudeOfFirstGridPointInDegrees=0,longitudeOfLastGridPointInDegrees=37.5",
         "set bitsPerValue = 30;", "", 16, 11, 101325, 3000, 5, true},
        {"latlon constant, 0 bits", "GRIB1",
         NCEP + LL16x11 + "latitudeOfFirstGridPointInDegrees=60,latitudeOfLastGridPointInDegrees=40,"
                "longitudeOfFirstGridPointInDegrees=0,longitudeOfLastGridPointInDegrees=37.5",
         "set bitsPerValue = 16;", "", 16, 11, 273.15, 0, 0, true},
        {"ECMWF temperature", "GRIB1",
         "indicatorOfParameter=130,Ni=9,Nj=5,iDirectionIncrementInDegrees=1,"
         "jDirectionIncrementInDegrees=1,latitudeOfFirstGridPointInDegrees=50,"
         "latitudeOfLastGridPointInDegrees=46,longitudeOfFirstGridPointInDegrees=0,"
         "longitudeOfLastGridPointInDegrees=8",
         "set bitsPerValue = 16;", "", 9, 5, 250, 10, 0, true},
        {"polar stereographic", "polar_stereographic_sfc_grib1",
         NCEP + "Nx=15,Ny=11,DxInMetres=100000,DyInMetres=100000,"
                "orientationOfTheGridInDegrees=-105,latitudeOfFirstGridPointInDegrees=35,"
                "longitudeOfFirstGridPointInDegrees=-115,jScansPositively=1",
         "set bitsPerValue = 16;", "", 15, 11, 290, 8, 0, false, 100000},
        {"Lambert conformal", "GRIB1",
         NCEP + "gridType=lambert,Nx=21,Ny=15,latitudeOfFirstGridPointInDegrees=30,"
                "longitudeOfFirstGridPointInDegrees=-110,LoVInDegrees=-95,DxInMetres=50000,"
                "DyInMetres=50000,Latin1InDegrees=35,Latin2InDegrees=45,jScansPositively=1",
         "set bitsPerValue = 14;", "", 21, 15, 1500, 100, 0, false, 50000},
        // Grids of some thousand kilometres, as NCEP's Stage IV precipitation (1121 x 881 at
        // 4762.5 m, here every tenth point), a NAM-style Lambert grid (NCEP's grid 218 at a
        // tenth of its points) and CMC's 60 km polar stereographic grid lay them out.
        {"polar stereographic of Stage IV", "polar_stereographic_sfc_grib1",
         NCEP + "Nx=113,Ny=89,DxInMetres=47625,DyInMetres=47625,"
                "orientationOfTheGridInDegrees=-105,latitudeOfFirstGridPointInDegrees=23.117,"
                "longitudeOfFirstGridPointInDegrees=-119.023,jScansPositively=1",
         "set bitsPerValue = 16;", "", 113, 89, 5, 5, 0, false, 47625},
        {"Lambert conformal of NAM", "GRIB1",
         NCEP + "gridType=lambert,Nx=62,Ny=43,latitudeOfFirstGridPointInDegrees=12.19,"
                "longitudeOfFirstGridPointInDegrees=-133.459,LoVInDegrees=-95,"
                "DxInMetres=121910,DyInMetres=121910,Latin1InDegrees=25,Latin2InDegrees=25,"
                "jScansPositively=1",
         "set bitsPerValue = 16;", "", 62, 43, 280, 20, 0, false, 121910},
        {"polar stereographic of CMC at 60 km", "polar_stereographic_sfc_grib1",
         "centre=54,table2Version=2,generatingProcessIdentifier=35,indicatorOfParameter=11,"
         "indicatorOfTypeOfLevel=100,level=850,dataDate=20261211,dataTime=600,"
         "unitOfTimeRange=1,P1=12,Nx=93,Ny=71,DxInMetres=60000,DyInMetres=60000,"
         "orientationOfTheGridInDegrees=-111,latitudeOfFirstGridPointInDegrees=18.15,"
         "longitudeOfFirstGridPointInDegrees=-142.6,jScansPositively=1",
         "set bitsPerValue = 16;", "", 93, 71, 280, 20, 0, false, 60000},
        {"Mercator", "GRIB1",
         // (eccodes places Mercator rows by its own earth: the values alone are compared)
         NCEP + "gridType=mercator,Ni=10,Nj=9,jScansPositively=1,"
                "latitudeOfFirstGridPointInDegrees=10,longitudeOfFirstGridPointInDegrees=-100,"
                "latitudeOfLastGridPointInDegrees=30,longitudeOfLastGridPointInDegrees=-80,"
                "LaDInDegrees=20,DiInMetres=200000,DjInMetres=250000",
         "set bitsPerValue = 20;", "", 10, 9, 10, 3, 0, false},
    };
    return cases;
}

/// Our array index of eccodes' k-th point: the data run along rows in the scanning direction.
size_t our_index(size_t k, int nx, int ny, int scan)
{
    const int i = int(k % size_t(nx)), j = int(k / size_t(nx));
    const int row = (scan & 0x40) ? ny - 1 - j : j;
    const int col = (scan & 0x80) ? nx - 1 - i : i;
    return size_t(col) + size_t(row) * size_t(nx);
}

double wrap(double lon)
{
    while (lon > 180) lon -= 360;
    while (lon <= -180) lon += 360;
    return lon;
}

/// Reads product 0 of a file with its values.
int read_values(const std::string &file, gribtest::Rec &rec)
{
    gribtest::Open g(file);
    if (g.info_result != 0) return -1;
    int num = 0;
    return GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num);
}

}  // namespace

TEST(Grib1, EveryGeneratedFileEqualsEccodes)
{
    vyktest::TempDir dir;
    for (const GenCase &c : gen_cases()) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file("f.grib1");
        gribtest::make(file, gribtest::sample(c.sample), c.keys, c.pre,
                       field(c.nx * c.ny, c.base, c.amp, c.missing_every), c.post,
                       c.missing_every > 0);
        const std::vector<gribtest::Point> pts = gribtest::points(file);
        ASSERT_EQ(pts.size(), size_t(c.nx * c.ny));
        std::istringstream k(gribtest::keys(
            file, "dataDate,dataTime,indicatorOfTypeOfLevel:i,level,indicatorOfParameter:i,"
                  "centre:i,generatingProcessIdentifier,scanningMode"));
        long date = 0;
        int hhmm = 0, ltype = 0, level = 0, param = 0, centre = 0, model = 0, scan = 0;
        ASSERT_TRUE(k >> date >> hhmm >> ltype >> level >> param >> centre >> model >> scan);

        gribtest::Rec rec;
        ASSERT_EQ(read_values(file, rec), 0);
        const GRD_report &g = rec.r;
        ASSERT_NE(g.grid, nullptr);
        EXPECT_EQ(g.date.year * 10000 + g.date.month * 100 + g.date.day, date);
        EXPECT_EQ(g.date.hour * 100 + g.date.min, hhmm);
        EXPECT_EQ(g.ltype, ltype);
        EXPECT_EQ(g.level, level);
        EXPECT_EQ(g.source, centre);
        EXPECT_EQ(g.model, model);
        if (centre == 98) {
            EXPECT_EQ(param, 130);
            EXPECT_EQ(g.var, 11);  // ECMWF's temperature renumbered
            EXPECT_STREQ(g.units, "K");
        } else {
            EXPECT_EQ(g.var, param);
            EXPECT_EQ(g.time, 12);
        }
        EXPECT_EQ(g.domain.nx, c.nx);
        EXPECT_EQ(g.domain.ny, c.ny);
        EXPECT_NE(g.info[0], '\0');
        EXPECT_NE(g.datim[0], '\0');

        const Domain &d = g.domain;
        for (size_t n = 0; n < pts.size(); n++) {
            const gribtest::Point &p = pts[n];
            const size_t at = our_index(n, c.nx, c.ny, scan);
            const float v = g.grid[at];
            if (p.missing) {
                EXPECT_EQ(v, -9999.0f) << n;
            } else {
                EXPECT_NEAR(v, p.value, 1e-5 * std::max(1.0, std::fabs(p.value))) << n;
            }
            if (c.latlon) {
                // The place of our point from the domain: north row first, west to east.
                const int row = int(at / size_t(c.nx)), col = int(at % size_t(c.nx));
                const double lat = d.clat + d.dy * ((c.ny - 1) / 2.0 - row);
                const double lon = d.clon + d.dx * (col - (c.nx - 1) / 2.0);
                EXPECT_NEAR(lat, p.lat, 1e-3) << n;
                EXPECT_NEAR(wrap(lon - p.lon), 0, 1e-3) << n;
            }
        }
        if (!c.latlon && (c.nx % 2) && (c.ny % 2)) {
            // The centre of a projected grid is its middle point.
            const gribtest::Point &mid = pts[size_t(c.ny / 2 * c.nx + c.nx / 2)];
            EXPECT_NEAR(d.clat, mid.lat, 0.05);
            EXPECT_NEAR(wrap(d.clon - mid.lon), 0, 0.05);
        }
    }
}

// A Lambert conformal or polar stereographic grid lies on edition 1's earth (a sphere of
// 6367.47 km): its spacing in metres is as long on the plot's sphere (6371.22 km), so that,
// placed through its domain, each corner is within half a thousandth of a degree of where
// eccodes places it.  The domain's ratio of true to plot distance is that of the grids of
// edition 2: 1 on the Lambert conformal grids, none on the polar stereographic ones.
TEST(Grib1, ProjectedGridsLieOnTheFilesEarth)
{
    vyktest::TempDir dir;
    for (const GenCase &c : gen_cases()) {
        if (c.metres == 0) continue;
        SCOPED_TRACE(c.name);
        const std::string file = dir.file("p.grib1");
        gribtest::make(file, gribtest::sample(c.sample), c.keys, c.pre,
                       field(c.nx * c.ny, c.base, c.amp), c.post);
        const std::vector<gribtest::Point> pts = gribtest::points(file);
        ASSERT_EQ(pts.size(), size_t(c.nx * c.ny));
        const int scan = std::stoi(gribtest::keys(file, "scanningMode"));
        gribtest::Rec rec;
        ASSERT_EQ(read_values(file, rec), 0);
        const Domain &d = rec.r.domain;
        const double on_plot = c.metres * 6371.22 / 6367.47;
        EXPECT_NEAR(double(d.dx) * 1e5, on_plot, 1e-5 * c.metres);
        EXPECT_NEAR(double(d.dy) * 1e5, on_plot, 1e-5 * c.metres);
        EXPECT_EQ(d.param[2], d.proj == DOM_LAMB ? 1.0f : -9999.0f);
        const MAP_keep keep;
        Domain placed = d;
        ASSERT_EQ(MAP_domain(&placed), 0);
        const size_t last = pts.size() - 1, row = size_t(c.nx);
        for (const size_t k : {size_t(0), row - 1, last - (row - 1), last}) {
            const size_t at = our_index(k, c.nx, c.ny, scan);
            float x = 0, y = 0, lat = 0, lon = 0;
            MAP_grid_tran(float(at % row), float(at / row), &x, &y);
            MAP_untran(x, y, &lat, &lon);
            EXPECT_NEAR(lat, pts[k].lat, 5e-4) << "corner " << k;
            EXPECT_NEAR(wrap(lon - pts[k].lon), 0, 5e-4) << "corner " << k;
        }
    }
}

TEST(Grib1, ProjectedGridsGetTheirDomain)
{
    vyktest::TempDir dir;
    const std::string file = dir.file("l.grib1");
    const GenCase &lam = gen_cases()[9];
    gribtest::make(file, gribtest::sample(lam.sample), lam.keys, lam.pre,
                   field(lam.nx * lam.ny, 1, 1), lam.post);
    gribtest::Rec rec;
    ASSERT_EQ(read_values(file, rec), 0);
    const Domain &d = rec.r.domain;
    EXPECT_EQ(d.proj, 4);
    EXPECT_FLOAT_EQ(d.plon, -95);
    EXPECT_FLOAT_EQ(d.plat, 90);
    EXPECT_FLOAT_EQ(d.param[0], 35);
    EXPECT_FLOAT_EQ(d.param[1], 45);
    // 50 km on edition 1's earth, as long on the plot's sphere.
    EXPECT_FLOAT_EQ(d.dx, float(0.5 * 6371.22 / 6367.47));
    EXPECT_FLOAT_EQ(d.dy, float(0.5 * 6371.22 / 6367.47));
    EXPECT_FLOAT_EQ(d.param[2], 1);
}

/// Thinned latitude-longitude rows of 36, 24, 1, 12 and 0 points, each widened to the longest
/// row: around the whole earth each row is a full circle of points, on a regional grid the
/// points of a row lie between the grid's first and last columns; each widened point lies
/// between eccodes' two points around it by longitude, a row of one point is that value, a row
/// of none is missing.
TEST(Grib1, ThinnedRowsWidenedAsEccodesPlacesThem)
{
    vyktest::TempDir dir;
    for (const int last : {350, 105}) {
        SCOPED_TRACE(last);
        const std::string file = dir.file("r.grib1");
        gribtest::make(file, gribtest::sample("reduced_ll_sfc_grib1"),
                       NCEP.substr(0, NCEP.size() - 1),
                       "set Nj = 5; set latitudeOfFirstGridPointInDegrees = 50;\n"
                       "set latitudeOfLastGridPointInDegrees = 46;\n"
                       "set jDirectionIncrementInDegrees = 1;\n"
                       "set longitudeOfFirstGridPointInDegrees = 0;\n"
                       "set longitudeOfLastGridPointInDegrees = " + std::to_string(last) + ";\n"
                       "set pl = {36, 24, 1, 12, 0};\nset bitsPerValue = 16;",
                       field(73, 250, 30));
        const std::vector<gribtest::Point> pts = gribtest::points(file);
        ASSERT_EQ(pts.size(), 73u);
        gribtest::Rec rec;
        ASSERT_EQ(read_values(file, rec), 0);
        ASSERT_EQ(rec.r.domain.nx, 36);
        ASSERT_EQ(rec.r.domain.ny, 5);
        const gribtest::Agreement a = gribtest::thin_agree(rec.r, pts, last == 350);
        EXPECT_EQ(a.wrong, 0u) << a.first;
    }
}

TEST(Grib1, GridToolListsAndDumps)
{
    vyktest::TempDir dir;
    const GenCase &c = gen_cases()[0];
    const std::string one = dir.file("one.grib1"), two = dir.file("two.grib1");
    gribtest::make(one, gribtest::sample(c.sample), c.keys, c.pre, field(c.nx * c.ny, 280, 30),
                   c.post);
    gribtest::make(two, gribtest::sample(c.sample), c.keys + ",level=500", c.pre,
                   field(c.nx * c.ny, 250, 30), c.post);
    const std::string both = dir.file("both.grib1");
    vyktest::write_file(both, "junk" + vyktest::read_file(one) + "\n" + vyktest::read_file(two));
    const vyktest::RunResult list = vyktest::run(vyktest::tool("grid_tool") + " list " + both);
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("kind 21 (GRIB)"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("product 0 |"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("| 7 1 96 255 100 850 12 11 | K | 2 50 -1.25 "), std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("| 7 1 96 255 100 500 12 11 |"), std::string::npos) << list.out;
    EXPECT_EQ(list.out.find("product 2"), std::string::npos);
    const vyktest::RunResult dump = vyktest::run(vyktest::tool("grid_tool") + " dump " + both + " 1");
    EXPECT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(vyktest::count(dump.out, "\n"), 2 + c.ny) << dump.out;
    EXPECT_NE(dump.out.find("product 1 |"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Product definition codes and names
// ---------------------------------------------------------------------------------------------

namespace {

/// A product definition: octet m at [m].
struct Pds {
    unsigned char o[64] = {};
    Pds()
    {
        o[3] = 56;   // length
        o[4] = 2;    // table
        o[5] = 7;    // centre
        o[6] = 96;   // model
        o[7] = 255;  // grid
        o[9] = 11;   // parameter
        o[10] = 100;
        o[11] = 0x03;
        o[12] = 0x52;
        o[13] = 26;
        o[14] = 12;
        o[15] = 11;
        o[16] = 6;
        o[18] = 1;
        o[19] = 12;
    }
};

struct PdsCase {
    const char *name;
    std::vector<std::pair<int, int>> octets;
    int time, ltype, level, var, year;
    const char *units;
    const char *info_part;  // text the name holds
};

}  // namespace

TEST(Grib1, ProductDefinitionCodes)
{
    const std::vector<PdsCase> cases = {
        {"plain", {}, 12, 100, 850, 11, 2026, "K", "850"},
        {"accumulation 0-6 h", {{21, 4}, {18, 1}, {19, 0}, {20, 6}}, 4000006, 100, 850, 11, 2026, "K", ""},
        // Times in the system's hours, whatever unit they are stated in; one the code cannot
        // hold is missing, and the name states it.
        {"accumulation in days", {{21, 4}, {18, 2}, {19, 1}, {20, 2}}, 4024048, 100, 850, 11, 2026, "K", ""},
        {"accumulation of 40 days", {{21, 4}, {18, 2}, {19, 0}, {20, 40}}, 4800840, 100, 850, 11, 2026, "K", ""},
        {"forecast in days", {{18, 2}, {19, 2}}, 48, 100, 850, 11, 2026, "K", ""},
        {"forecast in months", {{18, 3}, {19, 2}}, 902, 100, 850, 11, 2026, "K", ""},
        {"whole hours in minutes", {{18, 0}, {19, 120}}, 2, 100, 850, 11, 2026, "K", ""},
        {"30 minutes", {{18, 0}, {19, 30}}, -9999, 100, 850, 11, 2026, "K", "30 minutes "},
        {"3-hour units", {{18, 10}, {19, 4}}, 12, 100, 850, 11, 2026, "K", ""},
        {"6-hour units", {{18, 11}, {19, 2}}, 12, 100, 850, 11, 2026, "K", ""},
        {"15-minute units", {{18, 13}, {19, 8}}, 2, 100, 850, 11, 2026, "K", ""},
        {"30-minute units", {{18, 14}, {19, 3}}, -9999, 100, 850, 11, 2026, "K", "90 minutes "},
        {"seconds in two octets", {{21, 10}, {18, 254}, {19, 0x1C}, {20, 0x20}}, 2, 100, 850, 11, 2026, "K", ""},
        {"200 seconds", {{18, 254}, {19, 200}}, -9999, 100, 850, 11, 2026, "K", "200 seconds "},
        {"a unit without a length", {{18, 200}, {19, 5}}, -9999, 100, 850, 11, 2026, "K", "time unit 200"},
        {"accumulation in minutes", {{21, 4}, {18, 0}, {19, 0}, {20, 30}}, -9999, 100, 850, 11, 2026, "K", "0-30 minutes acc "},
        {"average of 4 analyses", {{21, 113}, {18, 1}, {19, 0}, {22, 0}, {23, 4}, {20, 6}}, 13000024, 100, 850, 11, 2026, "K", ""},
        {"accumulation of forecasts", {{21, 114}, {19, 6}, {23, 4}, {20, 6}}, -9999, 100, 850, 11, 2026, "K", "time range 114 "},
        // The century octet.
        {"1948", {{25, 20}, {13, 48}}, 12, 100, 850, 11, 1948, "K", ""},
        {"2050", {{25, 21}, {13, 50}}, 12, 100, 850, 11, 2050, "K", ""},
        {"2000 as year 100", {{25, 20}, {13, 100}}, 12, 100, 850, 11, 2000, "K", ""},
        {"2000 as year 0", {{25, 21}, {13, 0}}, 12, 100, 850, 11, 2000, "K", ""},
        {"monthly mean", {{21, 118}, {18, 3}, {19, 0}, {22, 0}, {23, 12}, {20, 1}}, 18900912, 100, 850, 11, 2026, "K", ""},
        {"twelve-hour units", {{18, 12}, {19, 2}}, 24, 100, 850, 11, 2026, "K", ""},
        {"two-octet period", {{21, 10}, {19, 1}, {20, 2}}, 258, 100, 850, 11, 2026, "K", ""},
        {"analysis product", {{21, 1}}, 0, 100, 850, 11, 2026, "K", ""},
        {"unknown time range", {{21, 77}}, -9999, 100, 850, 11, 2026, "K", ""},
        {"layer between heights", {{10, 101}, {11, 50}, {12, 70}}, 12, 101, 50070, 11, 2026, "K", ""},
        {"surface", {{10, 1}, {11, 9}, {12, 9}}, 12, 1, 0, 11, 2026, "K", ""},
        {"unknown level type", {{10, 8}}, 12, 8, -9999, 11, 2026, "K", ""},
        {"30 hPa above ground", {{10, 115}, {11, 0}, {12, 30}}, 12, 115, 30, 11, 2026, "K", ""},
        {"year 49 without a century", {{13, 49}}, 12, 100, 850, 11, 2049, "K", ""},
        {"year 50 without a century", {{13, 50}}, 12, 100, 850, 11, 1950, "K", ""},
        {"radar table", {{4, 129}, {9, 212}}, 12, 100, 850, 491, 2026, "dBZ", ""},
        {"parameter 177", {{9, 177}}, 12, 100, 850, 571, 2026, "deg", ""},
        {"ensemble member",
         {{9, 7}, {26, 2}, {41, 1}, {42, 3}, {43, 2}, {44, 1}}, 12, 100, 850, 19342007, 2026, "m", "Ens[+2] "},
        {"ensemble mean", {{9, 7}, {26, 2}, {42, 1}, {44, 2}}, 12, 100, 850, 19000007, 2026, "m", "Ens mean "},
        {"ensemble spread", {{9, 7}, {26, 2}, {42, 1}, {44, 11}}, 12, 100, 850, 19001007, 2026, "m", "Ens std dev "},
        // Probability of precipitation (61, kg/m^2) below 0.254: IBM float 0x40 0x41 0x06 0x25.
        {"probability",
         {{9, 191}, {26, 2}, {42, 1}, {44, 0}, {46, 61}, {47, 1}, {48, 0x40}, {49, 0x41}, {50, 0x06}, {51, 0x25}},
         12, 100, 850, 1910611000 + 954, 2026, "%", " below 0.25 kg/m^2"},
        {"surface height of model 44", {{9, 7}, {10, 1}, {6, 44}}, 12, 1, 0, 161, 2026, "m", ""},
    };
    for (const PdsCase &c : cases) {
        SCOPED_TRACE(c.name);
        Pds p;
        for (auto [m, v] : c.octets) p.o[m] = static_cast<unsigned char>(v);
        gribtest::Rec rec;
        rec.r.version = 1;
        // A product decoded before must leave nothing behind.
        Pds before;
        before.o[10] = 105;
        before.o[11] = 0;
        before.o[12] = 2;
        before.o[21] = 4;
        GRIB_decode_PDB(before.o, &rec.r);
        EXPECT_EQ(GRIB_decode_PDB(p.o, &rec.r), 1);
        EXPECT_EQ(GRIB_set_var(&rec.r), 0);
        EXPECT_EQ(rec.r.source, 7);
        EXPECT_EQ(rec.r.type, 255);
        EXPECT_EQ(rec.r.time, c.time);
        EXPECT_EQ(rec.r.ltype, c.ltype);
        EXPECT_EQ(rec.r.level, c.level);
        EXPECT_EQ(rec.r.var, c.var);
        EXPECT_EQ(rec.r.date.year, c.year);
        EXPECT_STREQ(rec.r.units, c.units);
        EXPECT_NE(std::string(rec.r.info).find(c.info_part), std::string::npos) << rec.r.info;
    }
}

// ---------------------------------------------------------------------------------------------
// Corrupt data and hostile messages
// ---------------------------------------------------------------------------------------------

namespace {

uint32_t u3(const std::string &m, size_t at)
{
    return (uint32_t(uint8_t(m[at])) << 16) | (uint32_t(uint8_t(m[at + 1])) << 8) |
           uint32_t(uint8_t(m[at + 2]));
}

void put3(std::string &m, size_t at, uint32_t v)
{
    m[at] = char(v >> 16);
    m[at + 1] = char(v >> 8);
    m[at + 2] = char(v);
}

/// Where the sections of an edition-1 message begin.
struct Sections {
    size_t pds = 8, gds = 0, bms = 0, bds = 0;
    explicit Sections(const std::string &m)
    {
        const uint8_t flags = uint8_t(m[pds + 7]);
        size_t at = pds + u3(m, pds);
        if (flags & 0x80) {
            gds = at;
            at += u3(m, at);
        }
        if (flags & 0x40) {
            bms = at;
            at += u3(m, at);
        }
        bds = at;
    }
};

/// Gives the section at `at` the length len: octets of zero added at its end, or its last
/// octets removed; the total length follows.
void resize_section(std::string &m, size_t at, uint32_t len)
{
    const uint32_t old = u3(m, at);
    if (len > old)
        m.insert(at + old, std::string(len - old, '\0'));
    else
        m.erase(at + len, old - len);
    put3(m, at, len);
    put3(m, 4, uint32_t(m.size()));
}

/// Reads every product of a stream: headers counted, then values of each; the warnings.
struct ReadAll {
    int headers = 0;
    std::vector<int> values;  // GRD_read's result with values, per product
    std::vector<float> first;  // first value of each product read
    std::string err;
};

ReadAll read_all(const std::string &file)
{
    ReadAll r;
    vyktest::CaptureStdio cap;
    {
        gribtest::Open g(file);
        if (g.info_result == 0) {
            r.headers = gribtest::count_products(g.slot);
            for (int n = 0; n < r.headers; n++) {
                gribtest::Rec rec;
                int num = n;
                r.values.push_back(GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num));
                r.first.push_back(rec.r.grid ? rec.r.grid[0] : -1.0f);
            }
        }
    }
    cap.finish();
    r.err = cap.err();
    return r;
}

/// The octets of a good message: the first generated case with a smooth field, made by eccodes
/// in dir.
std::string base_message(const vyktest::TempDir &dir)
{
    const GenCase &c = gen_cases()[0];
    const std::string base = dir.file("base.grib1");
    gribtest::make(base, gribtest::sample(c.sample), c.keys, c.pre, field(c.nx * c.ny, 280, 30),
                   c.post);
    return gribtest::octets(base);
}

struct HostileCase {
    const char *name;
    void (*patch)(std::string &m);
    int headers;          // products a header scan finds in patched + good
    int first_values;     // GRD_read with values of product 0
    const char *warning;  // part of the warnings
};

}  // namespace

TEST(Grib1, HostileMessagesAreSkippedWithAWarning)
{
    vyktest::TempDir dir;
    const std::string good = base_message(dir);
    const std::vector<HostileCase> cases = {
        {"total length 0", [](std::string &m) { put3(m, 4, 0); }, 1, 0, "Invalid product size: 0"},
        // A length past any message: read to the end section its sections lead to.
        {"total length 2^24 - 1", [](std::string &m) { put3(m, 4, 0xFFFFFF); }, 2, 0,
         "states a length of 16777215 octets, but its sections end at its end section"},
        {"0 bits per value: a constant field", [](std::string &m) { m[Sections(m).bds + 10] = 0; },
         2, 0, ""},
        {"255 bits per value", [](std::string &m) { m[Sections(m).bds + 10] = char(255); }, 2, -1,
         "255 bits per value"},
        // IEEE values take no width from the octet of bits per value, which may hold anything.
        {"IEEE values with 255 bits per value",
         [](std::string &m) {
             const size_t b = Sections(m).bds;
             m[b + 3] |= char(0x30);
             m[b + 10] = char(255);
             m[b + 11] = 1;
         },
         2, -1, "shorter than the values it declares"},
        {"spherical harmonics", [](std::string &m) { m[Sections(m).bds + 3] |= char(0x80); }, 2, -1,
         "spherical harmonics"},
        {"second-order packing", [](std::string &m) { m[Sections(m).bds + 3] |= char(0x40); }, 2,
         -1, "second-order packing"},
        {"65535 columns", [](std::string &m) { m[Sections(m).gds + 6] = m[Sections(m).gds + 7] = char(0xFF); },
         1, 0, "65535 by 11 points"},
        {"0 rows", [](std::string &m) { m[Sections(m).gds + 8] = m[Sections(m).gds + 9] = 0; }, 1, 0,
         "16 by 0 points"},
        {"2000 by 2000 points, data for 176",
         [](std::string &m) {
             const size_t g = Sections(m).gds;
             m[g + 6] = m[g + 8] = char(2000 >> 8);
             m[g + 7] = m[g + 9] = char(2000 & 0xff);
         },
         2, -1, "shorter than the values it declares"},
        {"data section cut short", [](std::string &m) { resize_section(m, Sections(m).bds, 11 + 100); },
         2, -1, "shorter than the values it declares"},
        {"data section shorter than its header", [](std::string &m) { put3(m, Sections(m).bds, 5); },
         2, -1, "shorter than its header"},
        {"points stored column by column", [](std::string &m) { m[Sections(m).gds + 27] |= char(0x20); },
         1, 0, "column by column"},
        // A grid kind the decoder does not place would decode with no georeference at all.
        {"rotated latitude-longitude grid", [](std::string &m) { m[Sections(m).gds + 5] = 10; },
         1, 0, "grids of type 10 (rotated latitude-longitude) are not decoded"},
        {"space view grid", [](std::string &m) { m[Sections(m).gds + 5] = 90; }, 1, 0,
         "grids of type 90 (space view) are not decoded"},
        {"product definition of 600 octets",
         [](std::string &m) { resize_section(m, Sections(m).pds, 600); }, 2, 0, ""},
        {"product definition of 10 octets", [](std::string &m) { put3(m, 8, 10); }, 1, 0,
         "too short"},
        {"grid description longer than decoded",
         [](std::string &m) { resize_section(m, Sections(m).gds, u3(m, Sections(m).gds) + 40); }, 2,
         0, ""},
        {"grid description of 2^24 - 1 octets", [](std::string &m) { put3(m, Sections(m).gds, 0xFFFFFF); },
         1, 0, "grid description of 16777215 octets"},
    };
    for (const HostileCase &h : cases) {
        SCOPED_TRACE(h.name);
        std::string m = good;
        h.patch(m);
        const std::string file = dir.file("h.grib1");
        gribtest::put_octets(file, m + good);
        const ReadAll r = read_all(file);
        EXPECT_EQ(r.headers, h.headers) << r.err;
        EXPECT_NE(r.err.find(h.warning), std::string::npos) << r.err;
        ASSERT_FALSE(r.values.empty()) << r.err;
        EXPECT_EQ(r.values[0], h.first_values) << r.err;
        // The good message after it reads with its values.
        EXPECT_EQ(r.values.back(), 0) << r.err;
    }
}

/// eccodes' rotated latitude-longitude sample is refused as a whole, never listed without a
/// place; a good message after it still reads.
TEST(Grib1, RotatedGridOfEccodesIsNotDecoded)
{
    vyktest::TempDir dir;
    const std::string file = dir.file("r.grib1");
    gribtest::put_octets(file, gribtest::octets(gribtest::sample("rotated_ll_sfc_grib1")) +
                                   base_message(dir));
    const ReadAll r = read_all(file);
    EXPECT_EQ(r.headers, 1) << r.err;
    EXPECT_TRUE(vyktest::has(r.err, "(rotated latitude-longitude) are not decoded")) << r.err;
    ASSERT_EQ(r.values.size(), 1u);
    EXPECT_EQ(r.values[0], 0);
}

TEST(Grib1, TruncatedLastMessage)
{
    vyktest::TempDir dir;
    const std::string good = base_message(dir);
    const std::string file = dir.file("t.grib1");
    for (size_t cut : {good.size() - 10, size_t(Sections(good).bds + 5), size_t(40), size_t(9)}) {
        SCOPED_TRACE(cut);
        gribtest::put_octets(file, good + good.substr(0, cut));
        const ReadAll r = read_all(file);
        ASSERT_GE(r.headers, 1);
        EXPECT_LE(r.headers, 2);
        EXPECT_EQ(r.values[0], 0);
        if (r.headers == 2) {
            EXPECT_EQ(r.values[1], -1);
            EXPECT_NE(r.err.find("GRIB"), std::string::npos) << r.err;  // a warning
        }
    }
}

TEST(Grib1, BitMapShorterThanTheGrid)
{
    vyktest::TempDir dir;
    const GenCase &c = gen_cases()[1];
    const std::string base = dir.file("base.grib1");
    gribtest::make(base, gribtest::sample(c.sample), c.keys, c.pre,
                   field(c.nx * c.ny, c.base, c.amp, c.missing_every), c.post, true);
    std::string m = gribtest::octets(base);
    const Sections s(m);
    ASSERT_NE(s.bms, 0u);
    // 80 bits for 176 points; no octets at all, yet 15 unused bits said to end them.
    for (const uint32_t octets : {10u, 0u}) {
        SCOPED_TRACE(octets);
        std::string b = m;
        resize_section(b, s.bms, 6 + octets);
        if (octets == 0) b[s.bms + 3] = char(15);
        const std::string file = dir.file("b.grib1");
        gribtest::put_octets(file, b);
        const ReadAll r = read_all(file);
        ASSERT_EQ(r.headers, 1);
        EXPECT_EQ(r.values[0], 0);
        EXPECT_NE(r.err.find("bit map is shorter than the grid"), std::string::npos) << r.err;
    }
}

TEST(Grib1, CorruptDataCheck)
{
    gfiletest::KeepSettings keep;
    // Values of 8 bits that jump by more than half their range six times within a row: with
    // the check at 5 the rest of the data section is missing; with the check off it is not.
    vyktest::TempDir dir;
    const std::string file = dir.file("c.grib1");
    std::vector<double> v(16 * 11, 100);
    for (int i = 4; i < 16; i++) v[size_t(i)] = (i % 2) ? 0 : 255;
    const GenCase &c = gen_cases()[0];
    gribtest::make(file, gribtest::sample(c.sample), c.keys, "set bitsPerValue = 8;", v);
    {
        gribtest::Rec rec;
        ASSERT_EQ(read_values(file, rec), 0);
        for (size_t i = 0; i < v.size(); i++) EXPECT_NEAR(rec.r.grid[i], v[i], 1.0) << i;
    }
    GRIB_set_max_bad(5);
    gribtest::Rec rec;
    ASSERT_EQ(read_values(file, rec), 0);
    for (size_t i = 0; i < 9; i++) EXPECT_NEAR(rec.r.grid[i], v[i], 1.0) << i;
    for (size_t i = 9; i < v.size(); i++) EXPECT_EQ(rec.r.grid[i], -9999.0f) << i;
}

// The bit reader reads the data section of the message last read from the stream it was read
// from: the slot given must be that message's, another file's slot reads nothing.
TEST(Grib1, BitReaderReadsOnlyTheSlotOfTheMessageLastRead)
{
    vyktest::TempDir dir;
    const GenCase &c = gen_cases()[0];
    const size_t n = size_t(c.nx * c.ny);
    std::vector<double> v(n);
    for (size_t k = 0; k < n; k++) v[k] = double(k % 200);
    const std::string base = dir.file("base.grib1");
    gribtest::make(base, gribtest::sample(c.sample), c.keys, "set bitsPerValue = 8;", v);
    // Octets after the values, which the data section holds and the reader steps over.
    std::string m = gribtest::octets(base);
    const Sections s(m);
    const uint32_t bds_len = u3(m, s.bds);
    ASSERT_EQ(uint8_t(m[s.bds + 10]), 8);  // bits per value
    ASSERT_GE(bds_len, 11 + n);
    resize_section(m, s.bds, bds_len + 2);
    m[s.bds + bds_len] = char(0x5A);
    m[s.bds + bds_len + 1] = char(0xA5);
    const std::string after = m.substr(s.bds + 11 + n, bds_len + 2 - 11 - n);
    const std::string padded = dir.file("padded.grib1");
    gribtest::put_octets(padded, m);
    gribtest::Open other(base);
    gribtest::Open g(padded);
    ASSERT_EQ(other.info_result, 0);
    ASSERT_EQ(g.info_result, 0);
    gribtest::Rec rec;
    int num = 0;
    ASSERT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num), 0);
    EXPECT_EQ(GRIB_bit_read(other.slot), -1);
    for (char o : after) EXPECT_EQ(GRIB_bit_read(g.slot), long(uint8_t(o)));
    EXPECT_EQ(GRIB_bit_read(g.slot), -1);
}

// ---------------------------------------------------------------------------------------------
// Predefined grids named by number alone (no grid description)
// ---------------------------------------------------------------------------------------------

namespace {

/// A message of grid number `grid` without a grid description whose data are the n values v
/// (16 bits): eccodes packs them as a row of n points, then the description is taken out.
std::string predefined(const vyktest::TempDir &dir, int grid, const std::vector<double> &v)
{
    const std::string file = dir.file("row.grib1");
    gribtest::make(file, gribtest::sample("GRIB1"),
                   "centre=7,indicatorOfParameter=11,Ni=" + std::to_string(v.size()) +
                       ",Nj=1,iDirectionIncrementInDegrees=0.001,"
                       "latitudeOfFirstGridPointInDegrees=0,latitudeOfLastGridPointInDegrees=0,"
                       "longitudeOfFirstGridPointInDegrees=0,longitudeOfLastGridPointInDegrees=" +
                       std::to_string(0.001 * double(v.size() - 1)),
                   "set bitsPerValue = 16;", v);
    std::string m = gribtest::octets(file);
    const Sections s(m);
    m.erase(s.gds, u3(m, s.gds));
    m[s.pds + 6] = char(grid);
    m[s.pds + 7] = 0;  // no grid description, no bit map
    put3(m, 4, uint32_t(m.size()));
    return m;
}

/// The values eccodes decodes from the row message (in data order).
std::vector<double> packed(const vyktest::TempDir &dir)
{
    std::vector<double> v;
    for (const gribtest::Point &p : gribtest::points(dir.file("row.grib1"))) v.push_back(p.value);
    return v;
}

}  // namespace

TEST(Grib1, PredefinedGridLayouts)
{
    vyktest::TempDir dir;
    struct Case {
        int grid, values;
    };
    for (const Case c : {Case{21, 36 * 37 + 1}, Case{23, 36 * 37 + 1}, Case{25, 18 * 72 + 1},
                         Case{50, 0}}) {
        SCOPED_TRACE(c.grid);
        int count = c.values;
        if (c.grid == 50)
            for (int j = 0; j < 33; j++) count += 36 - 2 * std::max(0, (j - 1) / 4);
        const std::string file = dir.file("p.grib1");
        gribtest::put_octets(file, predefined(dir, c.grid, field(count, 500, 100)));
        const std::vector<double> v = packed(dir);
        ASSERT_EQ(v.size(), size_t(count));
        gribtest::Rec rec;
        ASSERT_EQ(read_values(file, rec), 0);
        const int nx = rec.r.domain.nx, ny = rec.r.domain.ny;
        const float *g = rec.r.grid;
        auto at = [&](int row, int col) { return double(g[size_t(row) * size_t(nx) + size_t(col)]); };
        size_t k = 0;
        switch (c.grid) {
        case 21:  // rows from the equator north, the pole last: the first array row
        case 23:  // the pole first, rows north to the equator: the last array row
            ASSERT_EQ(nx, 37);
            ASSERT_EQ(ny, 37);
            if (c.grid == 23) {
                for (int i = 0; i < nx; i++) EXPECT_NEAR(at(36, i), v[0], 1e-3);
            }
            k = c.grid == 23 ? 1 : 0;
            for (int r = c.grid == 23 ? 1 : 0; r < (c.grid == 23 ? 37 : 36); r++)
                for (int i = 0; i < nx; i++) EXPECT_NEAR(at(36 - r, i), v[k++], 1e-3) << r;
            if (c.grid == 21) {
                for (int i = 0; i < nx; i++) EXPECT_NEAR(at(0, i), v[k], 1e-3);
            }
            break;
        case 25:  // each row's last point repeats its first
            ASSERT_EQ(nx, 73);
            ASSERT_EQ(ny, 19);
            for (int r = 0; r < 18; r++) {
                for (int i = 0; i < 72; i++) EXPECT_NEAR(at(18 - r, i), v[k++], 1e-3);
                EXPECT_EQ(at(18 - r, 72), at(18 - r, 0));
            }
            for (int i = 0; i < nx; i++) EXPECT_NEAR(at(0, i), v[k], 1e-3);
            break;
        case 50:  // rows narrowing to the south, missing points at both ends
            ASSERT_EQ(nx, 36);
            ASSERT_EQ(ny, 33);
            for (int j = 32; j >= 0; j--) {
                const int m = std::max(0, (j - 1) / 4);
                for (int i = 0; i < nx; i++) {
                    if (i < m || i >= nx - m)
                        EXPECT_EQ(at(j, i), -9999.0);
                    else
                        EXPECT_NEAR(at(j, i), v[k++], 1e-3);
                }
            }
            EXPECT_EQ(k, v.size());
            break;
        }
        EXPECT_EQ(rec.r.type, c.grid);
    }
}

TEST(Grib1, OtherMessagesArePassedOver)
{
    // A GRID message and a BUFR message before a product: one product.
    vyktest::TempDir dir;
    std::string bufr = "BUFR";
    bufr += std::string("\0\0\x40\x04", 4) + std::string(52, 'x') + "7777";
    const std::string file = dir.file("o.grib");
    gribtest::put_octets(file, "GRID 1 2 3\n7777\n" + bufr + base_message(dir));
    const ReadAll r = read_all(file);
    EXPECT_EQ(r.headers, 1);
    ASSERT_EQ(r.values.size(), 1u);
    EXPECT_EQ(r.values[0], 0);
    EXPECT_NE(r.err.find("a GRID message"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("a BUFR message"), std::string::npos) << r.err;
    // A message that cannot be read between two good ones: grid_tool lists the good ones as
    // products 0 and 1, and the warning names the file and the message's offset and says that
    // the products after it are numbered without it; the list is not whole (status 1).
    const std::string good = base_message(dir);
    const std::string three = dir.file("three.grib");
    gribtest::put_octets(three, good + gribtest::octets(gribtest::sample("regular_gg_sfc_grib1")) +
                                    good);
    const vyktest::RunResult list =
        vyktest::run(vyktest::tool("grid_tool") + " list " + vyktest::quote(three));
    EXPECT_EQ(list.status, 1) << list.err;
    EXPECT_TRUE(vyktest::has(list.err, "grid_tool: 1 product of " + three + " refused")) << list.err;
    EXPECT_TRUE(vyktest::has(list.out, "product 1 |")) << list.out;
    EXPECT_FALSE(vyktest::has(list.out, "product 2 |")) << list.out;
    EXPECT_TRUE(vyktest::has(list.err, "the products after it are numbered without it (" + three +
                                           ", message at offset " + std::to_string(good.size()) +
                                           ")"))
        << list.err;
}

// ---------------------------------------------------------------------------------------------
// Peer-written variants: a field of the corpus turned into edition 1 by eccodes and rewritten by
// grib_set with the flags of its sections (and eccodes' samples for the grids the corpus lacks);
// each read through the grid-file layer agrees with eccodes point by point, place by place,
// with its date, forecast time and parameter, or is refused with a message that names the file
// (grid_tool ends with status 1).
// ---------------------------------------------------------------------------------------------

namespace {

/// The JMA field of the corpus in edition 1: WMO table 2, a forecast at P1 (6 hours).
std::string jma_edition_1(const vyktest::TempDir &dir)
{
    const std::string two = gribtest::jma_field(dir), out = dir.file("jma.grib1");
    const vyktest::RunResult r =
        vyktest::run("grib_set -s edition=1,table2Version=3,timeRangeIndicator=0 " +
                     vyktest::quote(two) + " " + vyktest::quote(out));
    EXPECT_EQ(r.status, 0) << r.err;
    return out;
}

struct Variant1 {
    const char *name;
    const char *sample;     // nullptr: the corpus field; else an eccodes sample
    std::string keys;       // grib_set -s keys ("": as it is)
    const char *refused;    // the reason the product is refused for, or nullptr: read
    int time = 6;
    long date = 20170221;
    const char *note = "";  // a warning the read prints, or "" (none from the decoder)
    bool repack = false;    // grib_set -r (the keys change the packing)
    int var = 11;           // the variable number read
    const char *info = "";  // a text the product's name holds
};

const std::vector<Variant1> &variants1()
{
    static const std::vector<Variant1> v = {
        {"as written", nullptr, "", nullptr},
        {"east to west", nullptr, "swapScanningX=1", nullptr},
        {"south to north", nullptr, "swapScanningY=1", nullptr},
        {"no increments", nullptr, "ijDirectionIncrementGiven=0", nullptr},
        {"IEEE values", nullptr, "packingType=grid_ieee", nullptr, 6, 20170221, "", true},
        {"a matrix of values", nullptr, "packingType=grid_simple_matrix", "matrix of values",
         6, 20170221, "", true},
        {"column by column", nullptr, "jPointsAreConsecutive=1", "column by column"},
        {"rows said to run north that lie south", nullptr, "jScansPositively=1",
         "the scanning mode has the rows run south to north"},
        {"reserved scanning bits", nullptr, "scanningMode=2", "reserved bits"},
        // Dates of other centuries.
        {"1948", nullptr, "dataDate=19480315", nullptr, 6, 19480315},
        {"2050", nullptr, "dataDate=20500101", nullptr, 6, 20500101},
        // Units of time and time ranges.
        {"2 hours in minutes", nullptr, "unitOfTimeRange=0,P1=120", nullptr, 2},
        {"30 minutes", nullptr, "unitOfTimeRange=0,P1=30", nullptr, -9999, 20170221,
         "forecast time 30 minutes"},
        {"3-hour units", nullptr, "unitOfTimeRange=10,P1=4", nullptr, 12},
        {"6-hour units", nullptr, "unitOfTimeRange=11,P1=2", nullptr, 12},
        {"12-hour units", nullptr, "unitOfTimeRange=12,P1=1", nullptr, 12},
        {"15-minute units", nullptr, "unitOfTimeRange=13,P1=8", nullptr, 2},
        {"30-minute units", nullptr, "unitOfTimeRange=14,P1=3", nullptr, -9999, 20170221,
         "forecast time 90 minutes"},
        {"seconds", nullptr, "unitOfTimeRange=254,P1=200", nullptr, -9999, 20170221,
         "forecast time 200 seconds"},
        {"days", nullptr, "unitOfTimeRange=2,P1=2", nullptr, 48},
        // Past 799 hours the code counts whole days: 850 hours (P1 of two octets) has no code,
        // since 850 reads as 50 days.
        {"45 days", nullptr, "unitOfTimeRange=2,P1=45", nullptr, 845},
        {"850 hours", nullptr, "timeRangeIndicator=10,P1=3,P2=82", nullptr, -9999, 20170221,
         "forecast time 850 hours"},
        {"accumulation 0-6 hours", nullptr, "timeRangeIndicator=4,P1=0,P2=6", nullptr, 4000006},
        {"accumulation over 30 minutes", nullptr,
         "timeRangeIndicator=4,unitOfTimeRange=0,P1=0,P2=30", nullptr, -9999, 20170221,
         "0-30 minutes acc"},
        {"accumulation of N forecasts", nullptr, "timeRangeIndicator=114", nullptr, -9999,
         20170221, "time range indicator 114"},
        // ECMWF's local parameters: renumbered, or read from its tables.
        {"ECMWF 2 m temperature", nullptr, "centre=98,table2Version=128,indicatorOfParameter=167",
         nullptr, 6, 20170221, "", false, 11, "2 m AG Temperature"},
        {"ECMWF geopotential height", nullptr,
         "centre=98,table2Version=128,indicatorOfParameter=156", nullptr, 6, 20170221, "", false,
         7, "Surface Geopotential height (gpm)"},
        // Grids no domain places, and flags the placement cannot honour.
        {"regular Gaussian", "regular_gg_sfc_grib1", "", "Gaussian"},
        {"reduced Gaussian", "reduced_gg_pl_32_grib1", "", "Gaussian"},
        {"bipolar polar stereographic", "polar_stereographic_sfc_grib1",
         "projectionCenterFlag=64,Nx=15,Ny=11,DxInMetres=100000,DyInMetres=100000",
         "bipolar projection"},
        {"polar stereographic on the oblate earth", "polar_stereographic_sfc_grib1",
         "earthIsOblate=1,Nx=15,Ny=11,DxInMetres=100000,DyInMetres=100000", "oblate earth"},
    };
    return v;
}

}  // namespace

TEST(Grib1Peers, VariantsReadAsEccodesOrAreRefused)
{
    RES_put("file_path", VYK_SOURCE_DIR "/etc");  // the variable table names the products
    vyktest::TempDir dir;
    const std::string base = jma_edition_1(dir);
    for (const Variant1 &c : variants1()) {
        SCOPED_TRACE(c.name);
        const std::string from = c.sample ? gribtest::sample(c.sample) : base;
        const std::string file = dir.file("v.grib1");
        gribtest::variant(from, c.keys, file, c.repack);
        if (HasFatalFailure()) return;
        if (c.refused) {
            gribtest::expect_refused(file, c.refused);
            continue;
        }
        gribtest::Rec rec;
        vyktest::CaptureStdio cap;
        const int read = read_values(file, rec);
        cap.finish();
        ASSERT_EQ(read, 0) << cap.err();
        if (*c.note) {
            EXPECT_TRUE(vyktest::has(cap.err(), c.note)) << cap.err();
            EXPECT_TRUE(vyktest::has(cap.err(), file)) << cap.err();
        } else {
            EXPECT_FALSE(vyktest::has(cap.err(), "GRIB")) << cap.err();
        }
        const GRD_report &g = rec.r;
        EXPECT_EQ(g.time, c.time);
        EXPECT_EQ(g.var, c.var);
        EXPECT_TRUE(vyktest::has(g.info, c.info)) << g.info;
        EXPECT_EQ(g.date.year * 10000L + g.date.month * 100 + g.date.day, c.date);
        EXPECT_EQ(g.date.hour, 12);
        const gribtest::Agreement a = gribtest::agree(g, gribtest::points(file));
        EXPECT_EQ(a.points, size_t(g.domain.nx) * size_t(g.domain.ny));
        EXPECT_EQ(a.off_grid + a.wrong, 0u) << a.first;
    }
}

// ---------------------------------------------------------------------------------------------
// Grids that cdo writes in edition 1: increments of no whole millidegree (stored rounded) are
// placed by the first and last points, as eccodes places them; grids the decoder cannot place
// are refused by name, and grid_tool's list then ends with status 1.
// ---------------------------------------------------------------------------------------------

namespace {

struct CdoGrid {
    const char *name;
    int nx, ny;  // a regular grid of cdo's grid description: the size, first point, increments
    double xfirst, xinc, yfirst, yinc;
    const char *refused = nullptr;  // the reason the product is refused for, or nullptr: read
    const char *named = nullptr;    // a grid cdo names instead ("n8")
};

const std::vector<CdoGrid> &cdo_grids()
{
    static const std::vector<CdoGrid> v = {
        {"a sixteenth of a degree", 33, 5, 147.969, 0.0625, 30, 0.0625},
        {"a twelfth of a degree", 25, 4, 10, 1 / 12.0, 50, 1 / 12.0},
        {"a quarter of a degree", 20, 6, -10, 0.25, -5, 0.25},
        {"Gaussian", 0, 0, 0, 0, 0, 0, "grids of type 4 (Gaussian", "n8"},
        {"a row of 2880 points", 2880, 2, 0, 0.125, 10, 0.125,
         "a grid of 2880 by 2 points is not decoded"},
    };
    return v;
}

/// A field over the grid in edition 1, written by cdo: values that vary along both axes.
std::string cdo_field(const vyktest::TempDir &dir, const CdoGrid &c)
{
    std::string grid = c.named ? c.named : dir.file("grid.txt");
    if (!c.named) {
        std::ostringstream d;
        d.precision(15);
        d << "gridtype=lonlat\nxsize=" << c.nx << "\nysize=" << c.ny << "\nxfirst=" << c.xfirst
          << "\nxinc=" << c.xinc << "\nyfirst=" << c.yfirst << "\nyinc=" << c.yinc << "\n";
        vyktest::write_file(grid, d.str());
    }
    const std::string out = dir.file("cdo.grb");
    std::remove(out.c_str());
    const std::string cmd = "cdo -s -f grb -setcode,11 -expr,'const=clon(const)*10+clat(const)' "
                            "-const,1," + grid + " " + vyktest::quote(out);
    const vyktest::RunResult r = vyktest::run(cmd);
    EXPECT_EQ(r.status, 0) << cmd << "\n" << r.err;
    return out;
}

}  // namespace

// The peers read the stored increments differently (cdo takes both, eccodes lists longitudes
// between the first and last points and latitudes by the stored increment): the places are
// those of the grid cdo was asked to write, the values eccodes' in its order.
TEST(Grib1Peers, CdoGridsPlacedByTheirPointsOrRefused)
{
    vyktest::TempDir dir;
    for (const CdoGrid &c : cdo_grids()) {
        SCOPED_TRACE(c.name);
        const std::string file = cdo_field(dir, c);
        const vyktest::RunResult list =
            vyktest::run(vyktest::tool("grid_tool") + " list " + vyktest::quote(file));
        if (c.refused) {
            EXPECT_EQ(list.status, 1);
            EXPECT_TRUE(vyktest::has(list.err, c.refused)) << list.err;
            EXPECT_TRUE(vyktest::has(list.err, "(" + file + ", message at offset 0)")) << list.err;
            EXPECT_TRUE(vyktest::has(list.err, "grid_tool: 1 product of " + file + " refused"))
                << list.err;
            EXPECT_FALSE(vyktest::has(list.out, "product 0 |")) << list.out;
            gribtest::expect_refused(file, c.refused);
            continue;
        }
        EXPECT_EQ(list.status, 0) << list.err;
        gribtest::Rec rec;
        vyktest::CaptureStdio cap;
        const int read = read_values(file, rec);
        cap.finish();
        ASSERT_EQ(read, 0) << cap.err();
        const GRD_report &g = rec.r;
        ASSERT_EQ(g.domain.nx, c.nx);
        ASSERT_EQ(g.domain.ny, c.ny);
        EXPECT_NEAR(g.domain.dx, c.xinc, 1e-6);
        EXPECT_NEAR(g.domain.dy, c.yinc, 1e-6);
        // The eastern and northern edges where the grid ends.
        EXPECT_NEAR(g.domain.clon + g.domain.dx * (c.nx - 1) / 2, c.xfirst + c.xinc * (c.nx - 1),
                    1e-3);
        EXPECT_NEAR(g.domain.clat + g.domain.dy * (c.ny - 1) / 2, c.yfirst + c.yinc * (c.ny - 1),
                    1e-3);
        std::vector<gribtest::Point> pts = gribtest::points(file);
        ASSERT_EQ(pts.size(), size_t(c.nx) * size_t(c.ny));
        for (size_t k = 0; k < pts.size(); k++) {
            pts[k].lon = c.xfirst + c.xinc * double(k % size_t(c.nx));
            pts[k].lat = c.yfirst + c.yinc * double(k / size_t(c.nx));
        }
        const gribtest::Agreement a = gribtest::agree(g, pts);
        EXPECT_EQ(a.off_grid + a.wrong, 0u) << a.first;
    }
}

// Pressure levels of a netCDF file (in Pa) that cdo writes in editions 1 (levels that are no
// whole hPa as ECMWF's isobaric surfaces in Pa) and 2: whole hPa are isobaric levels, the others
// have no level of the level code and are named as stated, never as another kind of level.
TEST(Grib1Peers, CdoPressureLevelsBelowOneHectopascal)
{
    RES_put("file_path", VYK_SOURCE_DIR "/etc");
    vyktest::TempDir dir;
    const std::string nc = dir.file("p.nc"), cdl = dir.file("p.cdl");
    vyktest::write_file(cdl, "netcdf p {\ndimensions: lon = 2 ; lat = 2 ; plev = 3 ;\n"
                             "variables:\n"
                             "double lon(lon) ; lon:units = \"degrees_east\" ;\n"
                             "double lat(lat) ; lat:units = \"degrees_north\" ;\n"
                             "double plev(plev) ; plev:units = \"Pa\" ; plev:axis = \"Z\" ;\n"
                             "plev:standard_name = \"air_pressure\" ;\n"
                             "float t(plev, lat, lon) ; t:code = 11 ;\n"
                             "data: lon = 0, 1 ; lat = 0, 1 ; plev = 7, 150, 85000 ;\n"
                             "t = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 ;\n}\n");
    ASSERT_EQ(vyktest::run("ncgen -o " + vyktest::quote(nc) + " " + vyktest::quote(cdl)).status, 0);
    struct Level {
        int ltype, level;
        const char *info;  // what the product's name begins with
    };
    const Level levels[] = {{VYK_MISS, VYK_MISS, "0.07 mb "}, {VYK_MISS, VYK_MISS, "1.5 mb "},
                            {100, 850, "850 mb "}};
    for (const char *format : {"grb", "grb2"}) {
        SCOPED_TRACE(format);
        const std::string file = dir.file(std::string("p.") + format);
        const vyktest::RunResult w = vyktest::run(std::string("cdo -s -f ") + format + " copy " +
                                                  vyktest::quote(nc) + " " + vyktest::quote(file));
        ASSERT_EQ(w.status, 0) << w.err;
        vyktest::CaptureStdio cap;
        {
            gribtest::Open g(file);
            ASSERT_EQ(g.info_result, 0);
            for (int n = 0; n < 3; n++) {
                gribtest::Rec rec;
                int num = n;
                ASSERT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_HEADER, &num), 0);
                EXPECT_EQ(rec.r.ltype, levels[n].ltype) << n;
                EXPECT_EQ(rec.r.level, levels[n].level) << n;
                EXPECT_EQ(std::string(rec.r.info).rfind(levels[n].info, 0), 0u) << rec.r.info;
            }
        }
        cap.finish();
        for (const char *stated : {"the level 0.07 mb ", "the level 1.5 mb "})
            EXPECT_TRUE(vyktest::has(cap.err(), stated)) << cap.err();
        EXPECT_TRUE(vyktest::has(cap.err(), file)) << cap.err();
    }
}

// ---------------------------------------------------------------------------------------------
// What a number means depends on who wrote it: ensemble members told apart by the local
// definitions of section 1 (ECMWF's, and those of the centres that name ECMWF their sub-centre),
// parameters read by centre and table version, NCEP's reference minutes and ECMWF's deepest
// soil layer.  Each kind is made by grib_set from eccodes' GRIB1 sample (ECMWF's, with its local
// definition 1), cross-checked with what eccodes reads (the member's number, the parameter's
// name), and read alone and after every other kind in one file, forwards and back.
// ---------------------------------------------------------------------------------------------

namespace {

struct Kind1 {
    const char *name;
    std::string keys;      // grib_set -s keys on eccodes' GRIB1 sample
    long long var;         // -9999: no variable number
    int ltype, level;
    const char *words;     // in the product's name
    const char *units;
    const char *absent;    // not in the name ("": nothing)
    const char *eccodes;   // eccodes' key the name gives ("number" as Ens[N], "name"; "": none)
    const char *datim = "";  // in the date label
};

const std::string T500 = "indicatorOfParameter=130,";
const std::string DETERMINISTIC = "number=0,numberOfForecastsInEnsemble=0,";
const std::string NO_LOCAL = "deleteLocalDefinition=1,";

const std::vector<Kind1> &kinds1()
{
    static const std::vector<Kind1> v = {
        {"deterministic", DETERMINISTIC + T500 + "marsType=fc", 11, 100, 500, "500 mb Temperature",
         "K", "Ens", ""},
        {"member 3 of 10", T500 + "marsType=pf,number=3,numberOfForecastsInEnsemble=10",
         19303011, 100, 500, "500 mb Ens[3] Temperature", "K", "", "number"},
        {"member 7 of 10", T500 + "marsType=pf,number=7,numberOfForecastsInEnsemble=10",
         19307011, 100, 500, "Ens[7] Temperature", "K", "", "number"},
        {"member 0 of an ensemble of analyses",
         T500 + "marsType=an,number=0,numberOfForecastsInEnsemble=10", 19300011, 100, 500,
         "Ens[0] Temperature", "K", "", "number"},
        {"member 25 of 51", T500 + "marsType=pf,number=25,numberOfForecastsInEnsemble=51",
         VYK_MISS, 100, 500, "Ens[25] Temperature", "K", "", "number"},
        {"ensemble mean", T500 + "marsType=em,numberOfForecastsInEnsemble=51", 19000011, 100,
         500, "Ens mean Temperature", "K", "", ""},
        {"seasonal member of the UK Met Office",
         "centre=74,subCentre=98,localDefinitionNumber=16,number=7,"
         "numberOfForecastsInEnsemble=42,indicatorOfParameter=167,indicatorOfTypeOfLevel=1",
         19307011, 105, 2, "2 m AG Ens[7] Temperature", "K", "", "number"},
        {"seasonal member of NCEP", "centre=7,subCentre=98,localDefinitionNumber=15,number=12,"
         "numberOfForecastsInEnsemble=40," + T500.substr(0, T500.size() - 1),
         19312011, 100, 500, "Ens[12] Temperature", "K", "", "number"},
        // Clusters, tubes and quantiles of the members are numbered in layouts not read; the
        // name says so, whole, where one is numbered, and a product numbered 0 of none is the
        // parameter.
        {"cluster mean", T500 + "localDefinitionNumber=2,clusterNumber=3", VYK_MISS, 100, 500,
         "500 mb Unread member (def. 2 of centre 98) Temperature (K)", "K", "", ""},
        {"tube 2 of 5", T500 + "localDefinitionNumber=10,tubeNumber=2,totalNumberOfTubes=5",
         VYK_MISS, 100, 500, "500 mb Unread member (def. 10 of centre 98) Temperature (K)", "K",
         "", ""},
        {"quantile 90 of an extreme forecast index", T500 + "localDefinitionNumber=19,"
         "number=90,ensembleSize=51", VYK_MISS, 100, 500,
         "500 mb Unread member (def. 19 of centre 98) Temperature (K)", "K", "", ""},
        {"cluster 0 of none", T500 + "localDefinitionNumber=2,clusterNumber=0,"
         "totalNumberOfClusters=0", 11, 100, 500, "500 mb Temperature", "K", "Unread", "name"},
        // Ocean model data (definition 4) state no count: a single analysis or forecast
        // numbered 0 is the parameter, a product numbered 0 in a stream of ensembles (the ocean
        // reanalysis) or numbered otherwise is a member.  Coupled means (23) count theirs.
        {"analysis of ocean model data", T500 + "localDefinitionNumber=4,marsType=an", 11, 100,
         500, "500 mb Temperature", "K", "Unread", "name"},
        {"forecast of ocean model data", T500 + "localDefinitionNumber=4,marsType=fc", 11, 100,
         500, "500 mb Temperature", "K", "Unread", "name"},
        {"member 0 of the ocean reanalysis", T500 + "localDefinitionNumber=4,marsStream=ocea,"
         "marsType=an", VYK_MISS, 100, 500,
         "500 mb Unread member (def. 4 of centre 98) Temperature (K)", "K", "", ""},
        {"member 3 of a seasonal forecast of the ocean", T500 + "localDefinitionNumber=4,"
         "marsStream=seas,marsType=fc,perturbationNumber=3", VYK_MISS, 100, 500,
         "500 mb Unread member (def. 4 of centre 98) Temperature (K)", "K", "", ""},
        {"coupled means", T500 + "localDefinitionNumber=23,marsType=an", 11, 100, 500,
         "500 mb Temperature", "K", "Unread", "name"},
        {"member 2 of 10 of coupled means", T500 + "localDefinitionNumber=23,marsType=fc,"
         "perturbationNumber=2,numberOfForecastsInEnsemble=10", VYK_MISS, 100, 500,
         "500 mb Unread member (def. 23 of centre 98) Temperature (K)", "K", "", ""},
        // ECMWF's definitions that number no members (re-analysis labelling, supplementary
        // data of the analysis) say nothing of the product.
        {"re-analysis labelling", T500 + "localDefinitionNumber=8", 11, 100, 500,
         "500 mb Temperature", "K", "Unread", "name"},
        {"supplementary data of the analysis", T500 + "localDefinitionNumber=11", 11, 100, 500,
         "500 mb Temperature", "K", "Unread", "name"},
        // Definitions that keep the member's number and the ensemble's size in octets 50 and
        // 51, as definition 1 does (wave spectra, surface temperature and sea ice, limited
        // areas, member states, DWD's products encoded by ECMWF): members, and the parameter
        // where they number none.
        {"wave spectra", T500 + "localDefinitionNumber=13", 11, 100, 500,
         "500 mb Temperature", "K", "Unread", "name"},
        {"member 2 of 10 of wave spectra", T500 + "localDefinitionNumber=13,number=2,"
         "numberOfForecastsInEnsemble=10", 19302011, 100, 500, "500 mb Ens[2] Temperature", "K",
         "", "number"},
        {"surface temperature or sea ice", T500 + "localDefinitionNumber=17," + DETERMINISTIC
         + "marsType=fc", 11, 100, 500, "500 mb Temperature (K)", "K", "Unread", "name"},
        {"limited area", T500 + "localDefinitionNumber=40," + DETERMINISTIC + "marsType=fc", 11,
         100, 500, "500 mb Temperature (K)", "K", "Unread", "name"},
        {"member 4 of 20 of a limited area", T500 + "localDefinitionNumber=40,marsType=pf,"
         "number=4,numberOfForecastsInEnsemble=20", 19304011, 100, 500,
         "500 mb Ens[4] Temperature", "K", "", "number"},
        {"member state", T500 + "localDefinitionNumber=50," + DETERMINISTIC + "marsType=fc", 11,
         100, 500, "500 mb Temperature (K)", "K", "Unread", "name"},
        {"DWD's product encoded by ECMWF", T500 + "centre=78,subCentre=98,"
         "localDefinitionNumber=50," + DETERMINISTIC.substr(0, DETERMINISTIC.size() - 1), 11,
         100, 500, "500 mb Temperature (K)", "K", "Unread", "name"},
        {"soil type", DETERMINISTIC + "indicatorOfParameter=43,indicatorOfTypeOfLevel=1",
         1098128043, 1, 0, "Surface Soil type", "", "Vorticity", "name"},
        {"volumetric soil water layer 1", DETERMINISTIC + "indicatorOfParameter=39,"
         "indicatorOfTypeOfLevel=112,topLevel=0,bottomLevel=7", 1098128039, 112, 7,
         "Volumetric soil water layer 1 (m^3/m^3)", "m^3/m^3", "velocity", "name"},
        {"deepest soil layer, its bottom missing", DETERMINISTIC + "indicatorOfParameter=42,"
         "indicatorOfTypeOfLevel=112,topLevel=100,bottomLevel=255", 1098128042, 111, 100,
         "100 cm BG Volumetric soil water layer 4", "m^3/m^3", "255", "name"},
        {"CAMS flux", DETERMINISTIC + "table2Version=228,indicatorOfParameter=83", 1098228083,
         100, 500, "Flux of Carbon Dioxide Net Ecosystem Exchange (kg/m^2/s)", "kg/m^2/s", "",
         "name"},
        {"mean rate", DETERMINISTIC + "table2Version=172,indicatorOfParameter=228", 1098172228,
         100, 500, "Mean total precipitation rate (m/s)", "m/s", "", "name"},
        {"skin temperature", DETERMINISTIC + "indicatorOfParameter=235", 1098128235, 100, 500,
         "Skin temperature (K)", "K", "", "name"},
        {"specific humidity", DETERMINISTIC + "indicatorOfParameter=133", 51, 100, 500,
         "Specific humidity", "kg/kg", "", ""},
        {"the UK Met Office's table 128", NO_LOCAL + "centre=74,indicatorOfParameter=167,"
         "indicatorOfTypeOfLevel=1", 11, 105, 2, "2 m AG Temperature", "K", "W/m^2", ""},
        {"NCEP's own parameter of table 128", NO_LOCAL + "centre=7,indicatorOfParameter=141",
         1007128141, 100, 500, "500 mb v1007128141", "", "(", ""},
        {"a centre's own number in WMO's table",
         NO_LOCAL + "centre=74,table2Version=2,indicatorOfParameter=160", 160, 100, 500,
         "500 mb v160 (W/m^2)", "W/m^2", "", ""},
        {"NCEP's number in WMO's table", NO_LOCAL + "centre=7,table2Version=2,"
         "indicatorOfParameter=157", 157, 100, 500, "Convective available potential energy",
         "J/kg", "", ""},
        {"NCEP member at 00:06", NO_LOCAL + "centre=7,table2Version=2,indicatorOfParameter=11,"
         "hour=0,minute=6,P1=6,timeRangeIndicator=0", 11, 100, 500, "500 mb Temperature", "K",
         "", "", "valid 0606Z"},
        {"NCEP member at 00:12", NO_LOCAL + "centre=7,table2Version=2,indicatorOfParameter=11,"
         "hour=0,minute=12,P1=6,timeRangeIndicator=0", 11, 100, 500, "500 mb Temperature", "K",
         "", "", "valid 0612Z"},
        // Generating process numbers are each centre's own: NCEP's process 44 renames its
        // surface heights; another centre's process 44 is no such.
        {"surface height of NCEP's process 44", NO_LOCAL + "centre=7,table2Version=2,"
         "generatingProcessIdentifier=44,indicatorOfParameter=7,indicatorOfTypeOfLevel=1", 161,
         1, 0, "Surface v161", "m", "Geopotential", ""},
        {"surface height of another centre's process 44", NO_LOCAL + "centre=74,"
         "table2Version=2,generatingProcessIdentifier=44,indicatorOfParameter=7,"
         "indicatorOfTypeOfLevel=1", 7, 1, 0, "Surface Geopotential height", "m", "", ""},
    };
    return v;
}

/// What a product reads as, its values aside.
struct Read1 {
    long long var = 0;
    int ltype = 0, level = 0;
    std::string info, units, datim;
    bool operator==(const Read1 &) const = default;
};
std::ostream &operator<<(std::ostream &o, const Read1 &r)
{
    return o << r.var << " L" << r.ltype << "/" << r.level << " \"" << r.info << "\" " << r.units
             << " | " << r.datim;
}

Read1 read1(int slot, int n)
{
    gribtest::Rec rec;
    int num = n;
    EXPECT_EQ(GRD_read(slot, &rec.r, GRD_READ_VALUES, &num), 0) << "product " << n;
    return {rec.r.var, rec.r.ltype, rec.r.level, rec.r.info, rec.r.units, rec.r.datim};
}

}  // namespace

TEST(Grib1Peers, EachKindReadsByWhoWroteItAloneAndAfterEveryOther)
{
    RES_put("file_path", VYK_SOURCE_DIR "/etc");
    vyktest::TempDir dir;
    const std::vector<Kind1> &cases = kinds1();
    std::vector<std::string> files, said;
    std::string all;
    for (size_t k = 0; k < cases.size(); k++) {
        const Kind1 &c = cases[k];
        SCOPED_TRACE(c.name);
        files.push_back(dir.file("k" + std::to_string(k) + ".grib1"));
        gribtest::variant(gribtest::sample("GRIB1"), c.keys, files.back());
        if (HasFatalFailure()) return;
        all += gribtest::octets(files.back());
        std::string key = *c.eccodes ? gribtest::keys(files.back(), c.eccodes) : "";
        key.erase(key.find_last_not_of('\n') + 1);
        said.push_back(key);
    }
    const std::string file = dir.file("all.grib1");
    gribtest::put_octets(file, all);
    // Each alone; then all in one file, each after every other kind, forwards and back again.
    std::vector<Read1> alone;
    std::vector<std::pair<std::string, Read1>> after;
    vyktest::CaptureStdio cap;
    for (const std::string &f : files) {
        gribtest::Open g(f);
        alone.push_back(read1(g.slot, 0));
    }
    {
        gribtest::Open g(file);
        for (size_t j = 0; j < cases.size(); j++)
            for (size_t k : {j, cases.size() - 1 - j}) {
                read1(g.slot, int(j));
                after.emplace_back(std::string(cases[k].name) + " after " + cases[j].name,
                                   read1(g.slot, int(k)));
            }
    }
    cap.finish();
    for (size_t k = 0; k < cases.size(); k++) {
        const Kind1 &c = cases[k];
        const Read1 &r = alone[k];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.var, c.var) << r;
        EXPECT_EQ(r.ltype, c.ltype) << r;
        EXPECT_EQ(r.level, c.level) << r;
        EXPECT_EQ(r.units, c.units) << r;
        EXPECT_TRUE(vyktest::has(r.info, c.words)) << r;
        if (*c.absent) {
            EXPECT_FALSE(vyktest::has(r.info, c.absent)) << r;
        }
        if (*c.datim) {
            EXPECT_TRUE(vyktest::has(r.datim, c.datim)) << r;
        }
        // What eccodes reads: the member's number, the parameter's name.
        if (std::string(c.eccodes) == "number") {
            EXPECT_TRUE(vyktest::has(r.info, "Ens[" + said[k] + "]")) << r;
        } else if (*c.eccodes) {
            EXPECT_TRUE(vyktest::has(r.info, said[k])) << r << " for eccodes' " << said[k];
        }
    }
    size_t n = 0;
    for (size_t j = 0; j < cases.size(); j++)
        for (size_t k : {j, cases.size() - 1 - j}) {
            EXPECT_EQ(after[n].second, alone[k]) << after[n].first;
            n++;
        }
    // Products without a variable number say so, naming the file.
    EXPECT_TRUE(vyktest::has(cap.err(), "Unread member (def. 2 of centre 98) "
                                        "Temperature (K) has no variable number"))
        << cap.err();
    EXPECT_TRUE(vyktest::has(cap.err(), "(member 25 of variable 11) has no variable number: the "
                                        "member codes tell apart members 0 to 19 only (" + file))
        << cap.err();
}

// An ECMWF parameter its renumbering table lacks, in WMO's table version 3: the warning names
// the file and the message.
TEST(Grib1Peers, WarningsNameTheirFileAndProduct)
{
    RES_put("file_path", VYK_SOURCE_DIR "/etc");
    vyktest::TempDir dir;
    const std::string one = dir.file("one.grib1"), two = dir.file("two.grib1");
    gribtest::variant(gribtest::sample("GRIB1"), "indicatorOfParameter=130", one);
    gribtest::variant(gribtest::sample("GRIB1"), "table2Version=3,indicatorOfParameter=235", two);
    if (HasFatalFailure()) return;
    const std::string file = dir.file("both.grib1");
    const std::string first = gribtest::octets(one);
    gribtest::put_octets(file, first + gribtest::octets(two));
    gribtest::Open g(file);
    vyktest::CaptureStdio cap;
    EXPECT_EQ(gribtest::count_products(g.slot), 2);
    cap.finish();
    EXPECT_TRUE(vyktest::has(cap.err(), "Invalid GRIB variable: 235 (" + file +
                                            ", message at offset " +
                                            std::to_string(first.size()) + ")"))
        << cap.err();
}

// A local part of a centre whose definitions this decoder does not read (DWD's definition 254
// of 54 octets, Meteo-France's, the UK Met Office's own, the Italian service's)
// says nothing of the product: it is the WMO parameter it names, as eccodes reads it.
TEST(Grib1Peers, LocalPartsOfCentresNotReadArePassedOver)
{
    RES_put("file_path", VYK_SOURCE_DIR "/etc");
    vyktest::TempDir dir;
    // ECMWF's member 5 of 20 (local definition 1, 52 octets of product definition), of WMO's
    // table 2 temperature, whose centre and definition are then made another's.
    const std::string from = dir.file("member.grib1");
    gribtest::variant(gribtest::sample("GRIB1"), "table2Version=2,indicatorOfParameter=11,"
                      "marsType=pf,number=5,numberOfForecastsInEnsemble=20", from);
    if (HasFatalFailure()) return;
    const std::string member = gribtest::octets(from);
    struct Case {
        int centre, definition, extra;  // extra octets of the local part
    };
    for (const Case &c : {Case{78, 254, 2}, Case{85, 1, 0}, Case{74, 1, 0}, Case{80, 1, 0}}) {
        const std::string name = std::to_string(c.centre) + "-" + std::to_string(c.definition);
        SCOPED_TRACE(name);
        std::string m = member;
        const size_t pds = 8, len = (size_t(uint8_t(m[pds])) << 16) |
                                    (size_t(uint8_t(m[pds + 1])) << 8) | uint8_t(m[pds + 2]);
        m[pds + 4] = char(c.centre);
        m[pds + 40] = char(c.definition);
        m.insert(pds + len, std::string(size_t(c.extra), '\0'));
        const size_t pds_len = len + size_t(c.extra), total = m.size();
        for (int k = 0; k < 3; k++) {
            m[pds + size_t(k)] = char(pds_len >> (16 - 8 * k));
            m[4 + size_t(k)] = char(total >> (16 - 8 * k));
        }
        const std::string file = dir.file(name + ".grib1");
        gribtest::put_octets(file, m);
        EXPECT_EQ(gribtest::keys(file, "centre:l,shortName"), std::to_string(c.centre) + " t\n");
        gribtest::Rec rec;
        vyktest::CaptureStdio cap;
        ASSERT_EQ(read_values(file, rec), 0);
        cap.finish();
        EXPECT_EQ(rec.r.source, c.centre);
        EXPECT_EQ(rec.r.var, 11);
        EXPECT_STREQ(rec.r.units, "K");
        EXPECT_TRUE(vyktest::has(rec.r.info, "500 mb Temperature (K)")) << rec.r.info;
        EXPECT_FALSE(vyktest::has(rec.r.info, "Unread")) << rec.r.info;
        EXPECT_FALSE(vyktest::has(rec.r.info, "Ens")) << rec.r.info;
        EXPECT_EQ(cap.err(), "");
    }
}

// A reference time whose year is missing (octets 13 and 25 all ones) dates nothing: the product
// and the file are undated, as eccodes gives no year either, with a warning naming the file and
// the message.
TEST(Grib1, ReferenceTimeWithoutAYearDatesNothing)
{
    vyktest::TempDir dir;
    const std::string from = dir.file("dated.grib1");
    gribtest::variant(gribtest::sample("GRIB1"), NCEP + "deleteLocalDefinition=1", from);
    if (HasFatalFailure()) return;
    std::string m = gribtest::octets(from);
    m[8 + 12] = char(0xFF);  // year of the century
    m[8 + 24] = char(0xFF);  // century
    const std::string file = dir.file("undated.grib1");
    gribtest::put_octets(file, m);
    EXPECT_EQ(gribtest::keys(file, "dataDate"), "1211\n");  // eccodes: no year
    gribtest::Open g(file);
    ASSERT_EQ(g.info_result, 0);
    EXPECT_EQ(g.info.date.year, VYK_MISS);
    EXPECT_STREQ(g.info.datim, "undated");
    gribtest::Rec rec;
    int num = 0;
    vyktest::CaptureStdio cap;
    ASSERT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num), 0);
    cap.finish();
    EXPECT_EQ(rec.r.date.year, VYK_MISS);
    EXPECT_EQ(rec.r.date.month, VYK_MISS);
    EXPECT_TRUE(vyktest::has(rec.r.datim, "undated")) << rec.r.datim;
    EXPECT_TRUE(vyktest::has(cap.err(), "the reference time has no year (octets 13 and 25 "
                                        "missing): the product has no date (" + file +
                                        ", message at offset 0)"))
        << cap.err();
    // The dated file reads as ever.
    gribtest::Rec dated;
    ASSERT_EQ(read_values(from, dated), 0);
    EXPECT_EQ(dated.r.date.year, 2026);
}

}  // namespace grib1_test
