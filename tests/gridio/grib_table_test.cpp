// GRIB parameter units and predefined grids: the renumbering of ECMWF's local parameters and of
// edition-0 elements, the units of edition 1, the NCEP grids, the old grid variable codes.
#include <gtest/gtest.h>

#include "grib_fixture.h"
#include "test_util.h"
#include "grd_kin.h"
#include "grib_table.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

TEST(GribTable, UnitsAndRenumbering)
{
    // The variable table tells the numbers of other numberings that would name another
    // variable.
    RES_put("file_path", VYK_SOURCE_DIR "/etc");
    struct Case {
        int source, version, var;
        int want_var;
        const char *units;
        int ltype, level;  // -1: as before (3 and 4)
        bool message;      // "Invalid GRIB variable"
    };
    const Case cases[] = {
        {98, 1, 167, 11, "K", 105, 2, false},
        {98, 1, 164, 71, "%", 200, 0, false},
        {98, 1, 151, 1, "Pa", 102, 4, false},  // the level type alone
        {98, 1, 172, 81, "", 3, 4, false},
        {98, 1, 200, 200, "", 3, 4, true},
        {98, 1, 156, -9999, "", 3, 4, true},   // geopotential height: 156 is another variable
        {98, 1, 128, 128, "Pa", 3, 4, false},  // not local: the edition-1 table
        {7, 0, 2, 7, "10 m", 3, 4, false},
        {7, 0, 76, 108, "s", 3, 4, false},
        {7, 0, 9, -9999, "", 3, 4, true},      // 9 names another variable
        {7, 0, 200, 200, "", 3, 4, true},      // a number of no variable stays
        {98, 0, 2, 2, "", 3, 4, false},        // edition 0 of centre 98: no units
        {7, 1, 19300007, 19300007, "m", 3, 4, false},
        {7, 1, 999, 999, "-", 3, 4, false},
        {7, 1, 491, 491, "dBZ", 3, 4, false},
        {7, 1, 11, 11, "K", 3, 4, false},
        {7, 1, 22, 22, "", 3, 4, false},
        {7, 1, 208, 208, "kg-m/m^2-s", 3, 4, false},
        {7, 1, -5, -5, "-", 3, 4, false},
        {7, 2, 7, 7, "", 3, 4, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + " " + std::to_string(c.version) + " " +
                     std::to_string(c.var));
        gribtest::Rec rec;
        rec.r.source = c.source;
        rec.r.version = c.version;
        rec.r.var = c.var;
        rec.r.ltype = 3;
        rec.r.level = 4;
        std::strcpy(rec.r.units, "old");
        vyktest::CaptureStdio cap;
        EXPECT_EQ(GRIB_units(&rec.r), 0);
        cap.finish();
        EXPECT_EQ(rec.r.var, c.want_var);
        EXPECT_STREQ(rec.r.units, c.units);
        EXPECT_EQ(rec.r.ltype, c.ltype);
        EXPECT_EQ(rec.r.level, c.level);
        EXPECT_EQ(cap.err().find("Invalid GRIB variable: " + std::to_string(c.var)) !=
                      std::string::npos,
                  c.message)
            << cap.err();
    }
}

TEST(GribTable, PredefinedGrids)
{
    struct Case {
        int type, proj, nx, ny;
        float dx, dy, clat, clon;
        double near = 0;  // degrees the centre may miss (eccodes prints three decimals); 0 exact
    };
    // The Lambert conformal grids as their GRIB1 descriptions place them: Dx (81271 and 20318 m
    // on GRIB1's earth of 6367.47 km) as long on the plot's sphere of 6371.22 km, centred where
    // eccodes puts their middle point.
    const float per_metre = float(6371.22 / 6367.47 / 1e5);
    const Case cases[] = {
        {21, 2, 37, 37, 5, 2.5f, 45, 90},
        {26, 2, 73, 19, 5, 5, -45, 180},
        {50, 2, 36, 33, 2.5f, 1.25f, 40, -96.25f},
        {64, 2, 91, 46, 2, 2, -45, -90},
        {211, 4, 93, 65, 81271 * per_metre, 81271 * per_metre, 40.620f, -100.530f, 5e-4},
        {215, 4, 369, 257, 20318 * per_metre, 20318 * per_metre, 40.620f, -100.530f, 5e-4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        Domain d;
        DOM_init(&d);
        EXPECT_EQ(GRIB_set_domain(c.type, &d), 1);
        EXPECT_EQ(d.proj, c.proj);
        EXPECT_EQ(d.nx, c.nx);
        EXPECT_EQ(d.ny, c.ny);
        EXPECT_FLOAT_EQ(d.dx, c.dx);
        EXPECT_FLOAT_EQ(d.dy, c.dy);
        if (c.near > 0) {
            EXPECT_NEAR(d.clat, c.clat, c.near);
            EXPECT_NEAR(d.clon, c.clon, c.near);
        } else {
            EXPECT_FLOAT_EQ(d.clat, c.clat);
            EXPECT_FLOAT_EQ(d.clon, c.clon);
        }
        if (c.proj == 4) {
            EXPECT_FLOAT_EQ(d.plat, 90);
            EXPECT_FLOAT_EQ(d.plon, -95);
            EXPECT_FLOAT_EQ(d.param[0], 25);
            EXPECT_FLOAT_EQ(d.param[1], 25);
            EXPECT_FLOAT_EQ(d.param[2], 1);
        } else {
            EXPECT_FLOAT_EQ(d.plon, -9999);
        }
    }
    Domain d, before;
    DOM_init(&d);
    before = d;
    EXPECT_EQ(GRIB_set_domain(5, &d), 1);
    EXPECT_EQ(std::memcmp(&d, &before, sizeof d), 0);
}

TEST(GribTable, OldGridVariableUnits)
{
    EXPECT_STREQ(GRIB_cdf_units(104), "kelvin");
    EXPECT_STREQ(GRIB_cdf_units(15), "celsius");
    EXPECT_STREQ(GRIB_cdf_units(175), "degrees");
    EXPECT_EQ(GRIB_cdf_units(3), nullptr);
}

// ---------------------------------------------------------------------------------------------
// One grid, one domain: a Lambert conformal or polar stereographic grid read from its GRIB1
// message, from the GRIB2 form eccodes makes of it (grib_set -s edition=2) and, for NCEP's
// predefined grids, from an index label that names it by number gets one domain, field by
// field; its corners lie where eccodes places them, and its map factors and derivatives are
// the same whichever edition it came in.
// ---------------------------------------------------------------------------------------------

namespace {

struct OneGrid {
    const char *name;
    int predefined;  // the NCEP grid number an index label names it by, 0 none
    std::string keys;
    int nx, ny;
};

const std::string NCEP_T500 = "centre=7,table2Version=2,generatingProcessIdentifier=89,"
                              "indicatorOfParameter=11,indicatorOfTypeOfLevel=100,level=500,"
                              "deleteLocalDefinition=1,";
/// NCEP's Lambert conformal grids 211, 212 and 215 (Office Note 388): the first point at
/// 12.19 N 133.459 W, oriented along 95 W, tangent at 25 N, south to north.
std::string ncep_lambert(int grid, int nx, int ny, int metres)
{
    return NCEP_T500 + "gridDefinition=" + std::to_string(grid) +
           ",gridType=lambert,Nx=" + std::to_string(nx) + ",Ny=" + std::to_string(ny) +
           ",latitudeOfFirstGridPointInDegrees=12.19,longitudeOfFirstGridPointInDegrees=226.541,"
           "LoVInDegrees=265,DxInMetres=" + std::to_string(metres) + ",DyInMetres=" +
           std::to_string(metres) + ",Latin1InDegrees=25,Latin2InDegrees=25,jScansPositively=1";
}

const std::vector<OneGrid> &one_grids()
{
    static const std::vector<OneGrid> v = {
        {"NCEP grid 211", 211, ncep_lambert(211, 93, 65, 81271), 93, 65},
        {"NCEP grid 212", 212, ncep_lambert(212, 185, 129, 40635), 185, 129},
        {"NCEP grid 215", 215, ncep_lambert(215, 369, 257, 20318), 369, 257},
        {"secant Lambert conformal", 0,
         NCEP_T500 + "gridType=lambert,Nx=62,Ny=43,latitudeOfFirstGridPointInDegrees=21.5,"
                     "longitudeOfFirstGridPointInDegrees=237.3,LoVInDegrees=262.5,"
                     "DxInMetres=60000,DyInMetres=60000,Latin1InDegrees=33,Latin2InDegrees=45,"
                     "jScansPositively=1",
         62, 43},
        {"north polar stereographic", 0,
         NCEP_T500 + "gridType=polar_stereographic,Nx=113,Ny=89,DxInMetres=47625,"
                     "DyInMetres=47625,orientationOfTheGridInDegrees=255,"
                     "latitudeOfFirstGridPointInDegrees=23.117,"
                     "longitudeOfFirstGridPointInDegrees=240.977,jScansPositively=1",
         113, 89},
    };
    return v;
}

/// Values with structure along both axes.
std::vector<double> ramp(int n)
{
    std::vector<double> v(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) v[size_t(i)] = 250 + 20 * std::sin(i * 0.37) + 0.01 * i;
    return v;
}

/// Product 0 of a GRIB file (with an index file when one is named): its values unless
/// header only.
void read_product(const std::string &file, const std::string &index, GRD_report *r, int rep)
{
    gribtest::Open g(file, index);
    ASSERT_EQ(g.info_result, 0);
    int num = 0;
    ASSERT_EQ(GRD_read(g.slot, r, rep, &num), 0);
}

/// a and b are the same domain, field by field.
void expect_same_domain(const Domain &a, const Domain &b, const char *what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(a.proj, b.proj);
    EXPECT_EQ(a.plat, b.plat);
    EXPECT_EQ(a.plon, b.plon);
    for (int k = 0; k < 5; k++) EXPECT_EQ(a.param[k], b.param[k]) << "param " << k;
    EXPECT_EQ(a.clat, b.clat);
    EXPECT_EQ(a.clon, b.clon);
    EXPECT_EQ(a.dx, b.dx);
    EXPECT_EQ(a.dy, b.dy);
    EXPECT_EQ(a.nx, b.nx);
    EXPECT_EQ(a.ny, b.ny);
    EXPECT_EQ(a.ellipse, b.ellipse);
    Domain x = a, y = b;
    EXPECT_EQ(DOM_comp(&x, &y), 1);
}

double wrap180(double lon)
{
    while (lon > 180) lon -= 360;
    while (lon <= -180) lon += 360;
    return lon;
}

/// The map factor at the domain's centre, the domain current for the while.
float centre_factor(const Domain &d)
{
    const MAP_keep keep;
    Domain c = d;
    MAP_domain(&c);
    return MAP_factor(d.clat, d.clon);
}

}  // namespace

TEST(GribTable, OneGridOneDomainWhicheverWayItIsRead)
{
    vyktest::TempDir dir;
    for (const OneGrid &c : one_grids()) {
        SCOPED_TRACE(c.name);
        const std::string one = dir.file("g.grib1"), two = dir.file("g.grib2");
        gribtest::make(one, gribtest::sample("GRIB1"), c.keys, "set bitsPerValue = 16;",
                       ramp(c.nx * c.ny));
        gribtest::variant(one, "edition=2", two);
        if (HasFatalFailure()) return;
        gribtest::Rec r1, r2;
        read_product(one, "", &r1.r, GRD_READ_VALUES);
        read_product(two, "", &r2.r, GRD_READ_VALUES);
        if (HasFatalFailure()) return;
        const Domain &d = r1.r.domain;
        expect_same_domain(d, r2.r.domain, "GRIB2 form");
        if (c.predefined) {
            const std::string idx = dir.file("g.idx");
            vyktest::write_file(idx, "0 / GRIB1 S7 M89 G" + std::to_string(c.predefined) +
                                         " T0 L100 H500 V11\n");
            gribtest::Rec ri;
            read_product(one, idx, &ri.r, GRD_READ_HEADER);
            if (HasFatalFailure()) return;
            EXPECT_EQ(ri.r.type, c.predefined);
            expect_same_domain(d, ri.r.domain, "index label");
        }
        // The ratio of true to plot distance: 1 on the Lambert conformal grids, none on the
        // polar stereographic ones.
        EXPECT_EQ(d.param[2], d.proj == DOM_LAMB ? 1.0f : -9999.0f);
        // The corners where eccodes places them.
        const std::vector<gribtest::Point> pts = gribtest::points(one);
        ASSERT_EQ(pts.size(), size_t(c.nx * c.ny));
        {
            const MAP_keep keep;
            Domain placed = d;
            ASSERT_EQ(MAP_domain(&placed), 0);
            const size_t row = size_t(c.nx), last = pts.size() - 1;
            for (const size_t k : {size_t(0), row - 1, last - (row - 1), last}) {
                // eccodes lists the rows south to north; the array holds the north row first.
                const size_t i = k % row, j = size_t(c.ny) - 1 - k / row;
                float x = 0, y = 0, lat = 0, lon = 0;
                MAP_grid_tran(float(i), float(j), &x, &y);
                MAP_untran(x, y, &lat, &lon);
                EXPECT_NEAR(lat, pts[k].lat, 5e-4) << "corner " << k;
                EXPECT_NEAR(wrap180(lon - pts[k].lon), 0, 5e-4) << "corner " << k;
            }
        }
        // Map factors and derivatives alike in both editions.
        EXPECT_EQ(centre_factor(d), centre_factor(r2.r.domain));
        ASSERT_NE(r1.r.grid, nullptr);
        ASSERT_NE(r2.r.grid, nullptr);
        const size_t n = size_t(c.nx) * size_t(c.ny);
        ASSERT_TRUE(std::equal(r1.r.grid, r1.r.grid + n, r2.r.grid));
        gribtest::Rec d1, d2;
        ASSERT_EQ(GRD_dx(&r1.r, &d1.r), 0);
        ASSERT_EQ(GRD_dx(&r2.r, &d2.r), 0);
        EXPECT_TRUE(std::equal(d1.r.grid, d1.r.grid + n, d2.r.grid));
    }
}
