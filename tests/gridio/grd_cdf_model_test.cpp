// netCDF model-output grid files, made by ncgen from CDL: the variables registered with their
// codes, products enumerated over variables, times and levels, headers by the file's class,
// georeference and row order, empty products, GRIDVAR, the reference date, the grid tool's
// listing, and hostile files.
#include <gtest/gtest.h>

#include "cdf4_util.h"
#include "gfile_fixture.h"
#include "test_util.h"
#include "grd_file.h"

#include <cstdlib>
#include <sys/stat.h>
#include <string>
#include <tuple>
#include <vector>

using gfiletest::Rec;

namespace {

std::string ncgen(const vyktest::TempDir &dir, const std::string &cdl, const std::string &name = "m.nc")
{
    const std::string cdl_path = dir.file("m.cdl"), nc = dir.file(name);
    vyktest::write_file(cdl_path, cdl);
    const vyktest::RunResult r =
        vyktest::run("ncgen -b -k nc3 -o " + vyktest::quote(nc) + " " + vyktest::quote(cdl_path));
    EXPECT_EQ(r.status, 0) << "ncgen is needed (netcdf-bin): " << r.err;
    return nc;
}

/// What the header of a file that the reader refuses says (GRD_getinfo fails).
std::string refused_header(const std::string &nc)
{
    int kind = GRD_DETECT;
    const int fd = GRD_open(nc.c_str(), GRD_ACCESS_READ, &kind);
    EXPECT_GE(fd, 0) << nc;
    GRD_info info{};
    vyktest::CaptureStdio cap;
    EXPECT_EQ(GRD_getinfo(fd, &info), -1);
    cap.finish();
    GRD_close(fd);
    return cap.err();
}

/// Product num of a file read with its values into r; what the read said.
std::string read_product(const std::string &nc, int num, Rec &r)
{
    const int fd = gfiletest::open_read(nc);
    EXPECT_GE(fd, 0) << nc;
    vyktest::CaptureStdio cap;
    EXPECT_EQ(GRD_read(fd, &r.r, GRD_READ_VALUES, &num), 0) << nc;
    cap.finish();
    GRD_close(fd);
    return cap.err();
}

// Z and T on 2 forecast times and 3 levels, sea-level pressure on the times alone; 4 rows from
// 5 S to 2.5 N and 3 columns from 10 E; value = 1000 h + 100 l + 10 row + column (+ 5000 for T).
std::string model_cdl(const std::string &title = "NMC Early Trop run", const std::string &date =
                      " year = 1994 ;\n month = 6 ;\n day = 12 ;\n hour = 12 ;\n")
{
    std::string z, t, p;
    for (int h = 0; h < 2; h++)
        for (int l = 0; l < 3; l++)
            for (int s = 0; s < 4; s++)
                for (int i = 0; i < 3; i++) {
                    const int v = 1000 * h + 100 * l + 10 * s + i;
                    z += (z.empty() ? "" : ", ") + std::to_string(v);
                    t += (t.empty() ? "" : ", ") + std::to_string(v + 5000);
                }
    for (int h = 0; h < 2; h++)
        for (int s = 0; s < 4; s++)
            for (int i = 0; i < 3; i++) p += (p.empty() ? "" : ", ") + std::to_string(100000 + 10 * s + i + h);
    return "netcdf m {\ndimensions:\n rtime = UNLIMITED ;\n frtime = 2 ;\n level = 3 ;\n lat = 4 ;\n"
           " lon = 3 ;\nvariables:\n"
           " float Z(rtime, frtime, level, lat, lon) ;\n  Z:units = \"gp m\" ;\n"
           " float T(rtime, frtime, level, lat, lon) ;\n  T:units = \"kelvin\" ;\n"
           " float Psl(rtime, frtime, lat, lon) ;\n  Psl:units = \"Pa\" ;\n"
           " float lat(lat) ;\n float lon(lon) ;\n int level(level) ;\n int frtime(frtime) ;\n"
           " short grib_center(frtime) ;\n short grib_model(frtime) ;\n"
           " int year(rtime) ;\n int month(rtime) ;\n int day(rtime) ;\n int hour(rtime) ;\n"
           " float other(lat) ;\n"
           "// global attributes:\n :title = \"" + title + "\" ;\n"
           "data:\n Z = " + z + " ;\n T = " + t + " ;\n Psl = " + p + " ;\n"
           " lat = -5, -2.5, 0, 2.5 ;\n lon = 10, 12, 14 ;\n level = 1000, 850, 500 ;\n"
           " frtime = 0, 12 ;\n grib_center = 7, 7 ;\n grib_model = 39, 39 ;\n" + date +
           " other = 1, 2, 3, 4 ;\n}\n";
}

struct Header {
    int var, ltype, level, time, source, model;
};

TEST(GrdCdfModel, ProductsOverVariablesTimesAndLevels)
{
    vyktest::TempDir dir;
    const std::string nc = ncgen(dir, model_cdl());
    GRD_info info{};
    const int fd = gfiletest::open_read(nc, GRD_DETECT, &info);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(info.date.year, 1994);
    EXPECT_EQ(info.date.month, 6);
    EXPECT_EQ(info.date.day, 12);
    EXPECT_EQ(info.date.hour, 12);
    EXPECT_EQ(GRD_get_gfile(fd)->itype, 11);  // "NMC Early" and "Trop"
    EXPECT_EQ(GRD_get_gfile(fd)->var_num, 3);
    std::vector<Header> want;
    // Z in "gp m" (code 102) is geopotential height, T in kelvin (104) temperature, Psl in Pa
    // (101) pressure: variables 7, 11 and 1.
    for (int var : {7, 11})
        for (int h = 0; h < 2; h++)
            for (int l = 0; l < 3; l++) want.push_back({var, 10, l == 0 ? 1000 : l == 1 ? 850 : 500, 12 * h, 7, 39});
    for (int h = 0; h < 2; h++) want.push_back({1, 7, 0, 12 * h, 7, 39});  // class 11: type 7
    for (size_t n = 0; n < want.size(); n++) {
        SCOPED_TRACE("product " + std::to_string(n));
        Rec r;
        int num = static_cast<int>(n);
        ASSERT_EQ(GRD_read(fd, &r.r, GRD_READ_HEADER, &num), 0);
        const Header &w = want[n];
        EXPECT_EQ(r.r.var, w.var);
        EXPECT_EQ(r.r.ltype, w.ltype);
        EXPECT_EQ(r.r.level, w.level);
        EXPECT_EQ(r.r.time, w.time);
        EXPECT_EQ(r.r.source, w.source);
        EXPECT_EQ(r.r.model, w.model);
        EXPECT_EQ(r.r.type, 50);  // model 39
    }
    Rec r;
    int num = static_cast<int>(want.size());
    EXPECT_EQ(GRD_read(fd, &r.r, GRD_READ_HEADER, &num), -1);

    // Values of T at time 1, level 2 (product 11): the file's first row is the bottom row.
    num = 11;
    ASSERT_EQ(GRD_read(fd, &r.r, GRD_READ_VALUES, &num), 0);
    EXPECT_EQ(num, 11);
    const Domain &d = r.r.domain;
    EXPECT_EQ(d.proj, DOM_LATLON);
    EXPECT_EQ(d.nx, 3);
    EXPECT_EQ(d.ny, 4);
    EXPECT_FLOAT_EQ(d.dx, 2);
    EXPECT_FLOAT_EQ(d.dy, 2.5f);
    EXPECT_FLOAT_EQ(d.clat, -1.25f);
    EXPECT_FLOAT_EQ(d.clon, 12);
    for (int row = 0; row < 4; row++)
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(r.r.grid[i + 3 * row], 5000 + 1000 + 200 + 10 * (3 - row) + i) << row << ',' << i;
    EXPECT_STREQ(r.r.units, "kelvin");
    EXPECT_NE(std::string(r.r.info), "");
    EXPECT_NE(std::string(r.r.datim), "");
    // Back to an earlier variable, and product 0 again.
    for (int n : {2, 0, 13}) {
        num = n;
        ASSERT_EQ(GRD_read(fd, &r.r, GRD_READ_VALUES, &num), 0) << n;
        EXPECT_EQ(r.r.var, n == 13 ? 1 : 7);
    }
    EXPECT_EQ(r.r.grid[0], 100000 + 30 + 1);
    GRD_close(fd);
}

// The class from the title: products with a time but no level get the level type it gives.
TEST(GrdCdfModel, ClassesFromTitles)
{
    struct Case {
        const char *title;
        int itype, psl_ltype;
    };
    const Case cases[] = {
        {"NMC Early Trop run", 11, 7}, {"NMC Extended Maximum wind", 22, 6},
        {"ECMWF: analysis", 30, 12},   {"NMC Global", 40, 12},
        {"NMC Globa Trop", 41, 12},     {"other", 0, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        vyktest::TempDir dir;
        const int fd = gfiletest::open_read(ncgen(dir, model_cdl(c.title)));
        ASSERT_GE(fd, 0);
        EXPECT_EQ(GRD_get_gfile(fd)->itype, c.itype);
        Rec r;
        for (int n = 0; n <= 12; n++) {
            int num = n;
            ASSERT_EQ(GRD_read(fd, &r.r, GRD_READ_HEADER, &num), 0);
        }
        EXPECT_EQ(r.r.var, 1);
        EXPECT_EQ(r.r.ltype, c.psl_ltype);
        GRD_close(fd);
    }
}

// Latitudes from -90 to 90 every 2.5: dy 2.5 and clat 0, the southernmost row at the bottom;
// falling latitudes put the first row at the top.  A first value of 1e30 empties the header.
TEST(GrdCdfModel, GlobalGridRowsAndEmptyProducts)
{
    for (bool falling : {false, true}) {
        SCOPED_TRACE(falling ? "falling" : "rising");
        std::string lat, v;
        for (int k = 0; k < 73; k++) {
            lat += (k ? ", " : "") + std::to_string(falling ? 90 - 2.5 * k : -90 + 2.5 * k);
            v += (k ? ", " : "") + std::string(k == 0 ? "1e30, 7" : std::to_string(k) + ", 7");
        }
        vyktest::TempDir dir;
        const std::string nc = ncgen(
            dir, "netcdf g {\ndimensions:\n lat = 73 ;\n lon = 2 ;\n reftime_len = 16 ;\n"
                 "variables:\n float RH(lat, lon) ;\n float lat(lat) ;\n float lon(lon) ;\n"
                 " char reftime(reftime_len) ;\n short grib_center(lat) ;\n"
                 "data:\n RH = " + v + " ;\n lat = " + lat + " ;\n lon = 0, 5 ;\n"
                 " reftime = \"2024-03-05 06:00\" ;\n grib_center = 7 ;\n}\n");
        GRD_info info{};
        const int fd = gfiletest::open_read(nc, GRD_DETECT, &info);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(info.date.year, 2024);
        EXPECT_EQ(info.date.hour, 6);
        Rec r;
        int num = 0;
        ASSERT_EQ(GRD_read(fd, &r.r, GRD_READ_VALUES, &num), 0);
        EXPECT_EQ(r.r.source, 0);  // the first value is 1e30
        EXPECT_EQ(r.r.var, 0);
        EXPECT_FLOAT_EQ(r.r.domain.dy, 2.5f);
        EXPECT_FLOAT_EQ(r.r.domain.clat, 0);
        EXPECT_EQ(r.r.domain.ny, 73);
        // The southernmost row (first in a rising file) is the bottom row.
        const float *bottom = r.r.grid + 72 * 2, *top = r.r.grid;
        if (!falling) {
            EXPECT_EQ(bottom[0], VYK_MISS);
            EXPECT_EQ(top[0], 72);
        } else {
            EXPECT_EQ(top[0], VYK_MISS);
            EXPECT_EQ(bottom[0], 72);
        }
        EXPECT_EQ(r.r.date.year, 2024);
        GRD_close(fd);
    }
}

TEST(GrdCdfModel, GridvarComesFirst)
{
    vyktest::TempDir dir;
    std::string cdl = model_cdl();
    cdl.replace(cdl.find(" float other(lat) ;\n"), 20,
                " float other(lat, lon) ;\n  other:long_name = \"Other field\" ;\n"
                "  other:units = \"m\" ;\n");
    cdl.replace(cdl.find(" other = 1, 2, 3, 4 ;"), 21, " other = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 ;");
    const std::string nc = ncgen(dir, cdl);
    setenv("GRIDVAR", "other", 1);
    const int fd = gfiletest::open_read(nc);
    unsetenv("GRIDVAR");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(GRD_get_gfile(fd)->var_num, 4);
    Rec r;
    int num = 0;
    ASSERT_EQ(GRD_read(fd, &r.r, GRD_READ_HEADER, &num), 0);
    EXPECT_EQ(r.r.var, 0);
    num = 1;
    ASSERT_EQ(GRD_read(fd, &r.r, GRD_READ_VALUES, &num), 0);
    EXPECT_EQ(r.r.var, 7);
    EXPECT_STREQ(r.r.info, "Other field (m)");
    GRD_close(fd);
}

// Years outside 1900 to 2100 are refused, never replaced.
TEST(GrdCdfModel, YearsOutOfRangeRefused)
{
    for (const char *year : {"1850", "2101", "0"}) {
        SCOPED_TRACE(year);
        vyktest::TempDir dir;
        const std::string nc =
            ncgen(dir, model_cdl("x", std::string(" year = ") + year + " ;\n month = 6 ;\n day = 12 ;\n hour = 12 ;\n"));
        const std::string err = refused_header(nc);
        EXPECT_TRUE(vyktest::has(err, "no year from 1900 to 2100")) << err;
    }
}

// Coordinates in the units another producer states: forecast times in minutes, levels in Pa and
// longitudes west positive read as hours, hPa and degrees east; units no table holds ("fcst
// hours", "sigma") are taken as the reader's own with a warning naming file, variable and
// units; longitudes that fall are read from the west and longitudes across 0 as one axis.
// Forecast times that are no whole number of hours, packing that cannot be honoured,
// latitudes or longitudes in a unit of length (projected y or x, never taken as degrees) and
// coordinates that are not evenly spaced refuse the file, named with the variable.
TEST(GrdCdfModel, CoordinatesInTheUnitsTheFileStates)
{
    const char *const levels = " level = 1000, 850, 500 ;\n";
    const struct {
        // The declarations of frtime, level and lon (after the fixture's), and their data.
        const char *decl, *data;
        const char *said;    // after "GRD_getinfo: FILE: variable "
        bool refused;        // said refuses the file; else it is a warning and the file reads
        float clon;          // the centre longitude
        float west;          // the bottom row's westernmost value of Z at time 0, level 1
    } rows[] = {
        {" frtime:units = \"minutes\" ;\n level:units = \"Pa\" ;\n"
         " lon:units = \"degrees_west\" ;\n",
         " frtime = 0, 720 ;\n level = 100000, 85000, 50000 ;\n lon = -10, -12, -14 ;\n", "",
         false, 12, 100},
        {" frtime:units = \"days\" ;\n frtime:scale_factor = 0.25 ;\n"
         " level:units = \"millibars\" ;\n lon:units = \"degrees_east\" ;\n",
         " frtime = 0, 2 ;\n level = 1000, 850, 500 ;\n lon = 10, 12, 14 ;\n", "", false, 12, 100},
        {" level:units = \"sigma\" ;\n",
         " frtime = 0, 12 ;\n level = 1000, 850, 500 ;\n lon = 10, 12, 14 ;\n",
         "level: units \"sigma\" are not read; its values are taken as hPa\n",
         false, 12, 100},
        {" frtime:units = \"fcst hours\" ;\n",
         " frtime = 0, 12 ;\n level = 1000, 850, 500 ;\n lon = 10, 12, 14 ;\n",
         "frtime: units \"fcst hours\" are not read; its values are taken as hours\n",
         false, 12, 100},
        // Columns from the east, and across the prime meridian.
        {"", " frtime = 0, 12 ;\n level = 1000, 850, 500 ;\n lon = 14, 12, 10 ;\n", "", false,
         12, 102},
        {"", " frtime = 0, 12 ;\n level = 1000, 850, 500 ;\n lon = 358, 0, 2 ;\n", "", false,
         360, 100},
        {" frtime:units = \"minutes\" ;\n",
         " frtime = 0, 30 ;\n level = 1000, 850, 500 ;\n lon = 10, 12, 14 ;\n",
         "frtime: a forecast time of 0.5 hours is no whole number of hours; the file is not read\n",
         true, 0, 0},
        {"", " frtime = 0, 12 ;\n level = 1000, 850, 500 ;\n lon = 10, 12, 15 ;\n",
         "lon: the coordinates are not evenly spaced (12 where an even step of 2.5 puts 12.5); "
         "the file is not read\n", true, 0, 0},
        // Packing that cannot be honoured on a coordinate refuses the file as well, where its
        // products went unplaced or unlabelled with no word.
        {" level:scale_factor = 0 ;\n",
         " frtime = 0, 12 ;\n level = 1000, 850, 500 ;\n lon = 10, 12, 14 ;\n",
         "level: scale_factor is 0; the file is not read\n", true, 0, 0},
        {" frtime:valid_range = 5, 1 ;\n",
         " frtime = 0, 12 ;\n level = 1000, 850, 500 ;\n lon = 10, 12, 14 ;\n",
         "frtime: the valid range 5 to 1 holds no value; the file is not read\n", true, 0, 0},
        {" lat:scale_factor = 0.f ;\n",
         " frtime = 0, 12 ;\n level = 1000, 850, 500 ;\n lon = 10, 12, 14 ;\n",
         "lat: scale_factor is 0; the file is not read\n", true, 0, 0},
        // Degrees in every spelling read as they did; lengths are refused.
        {" lat:units = \"degree_N\" ;\n lon:units = \"Degrees\" ;\n",
         " frtime = 0, 12 ;\n level = 1000, 850, 500 ;\n lon = 10, 12, 14 ;\n", "", false, 12,
         100},
        {" lon:units = \"km\" ;\n",
         " frtime = 0, 12 ;\n level = 1000, 850, 500 ;\n lon = 10, 12, 14 ;\n",
         "lon: units \"km\" are a length (a projected x axis), which is not placed; the file is "
         "not read\n", true, 0, 0},
        {" lat:units = \"Metres\" ;\n lon:units = \"degrees_east\" ;\n",
         " frtime = 0, 12 ;\n level = 1000, 850, 500 ;\n lon = 10, 12, 14 ;\n",
         "lat: units \"Metres\" are a length (a projected y axis), which is not placed; the file "
         "is not read\n", true, 0, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.decl) + row.data);
        std::string cdl = model_cdl();
        // The fixture's coordinate data go; the row's attributes and data come in.
        for (const char *line : {" lon = 10, 12, 14 ;\n", levels, " frtime = 0, 12 ;\n"}) {
            const size_t at = cdl.find(line);
            ASSERT_NE(at, std::string::npos) << line;
            cdl.erase(at, std::string(line).size());
        }
        cdl.insert(cdl.find("// global attributes:"), row.decl);
        cdl.insert(cdl.find("data:\n") + 6, row.data);
        vyktest::TempDir dir;
        const std::string nc = ncgen(dir, cdl);
        int kind = GRD_DETECT;
        const int fd = GRD_open(nc.c_str(), GRD_ACCESS_READ, &kind);
        ASSERT_GE(fd, 0);
        GRD_info info{};
        vyktest::CaptureStdio cap;
        const int got = GRD_getinfo(fd, &info);
        cap.finish();
        EXPECT_EQ(cap.err(), row.said[0] ? "GRD_getinfo: " + nc + ": variable " + row.said : "");
        if (row.refused) {
            EXPECT_EQ(got, -1);
            GRD_close(fd);
            continue;
        }
        ASSERT_EQ(got, 0) << cap.err();
        // T at time 1, level 2 (product 11), the sea-level pressure of time 1 (product 13) and
        // Z at time 0, level 1 (product 1).
        Rec r;
        for (const auto &[num, level, time] : {std::tuple{11, 500, 12}, {13, 0, 12}, {1, 850, 0}}) {
            int n = num;
            ASSERT_EQ(GRD_read(fd, &r.r, GRD_READ_VALUES, &n), 0) << num;
            EXPECT_EQ(r.r.level, level) << num;
            EXPECT_EQ(r.r.time, time) << num;
        }
        EXPECT_FLOAT_EQ(r.r.domain.dx, 2);
        EXPECT_FLOAT_EQ(r.r.domain.clon, row.clon);
        // Z = 1000 h + 100 l + 10 row + column: the bottom row is the file's first.
        EXPECT_EQ(r.r.grid[3 * 3], row.west);
        EXPECT_EQ(r.r.grid[3 * 3 + 2], row.west == 100 ? 102 : 100);
        GRD_close(fd);
    }
}

// The grid tool lists model-output products like any other.
TEST(GrdCdfModel, GridToolListing)
{
    vyktest::TempDir dir;
    const std::string nc = ncgen(dir, model_cdl());
    const vyktest::RunResult r = vyktest::run(vyktest::tool("grid_tool") + " list " + vyktest::quote(nc));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(vyktest::count(r.out, "product "), 14) << r.out;
    EXPECT_TRUE(vyktest::has(r.out, "kind 11")) << r.out;
}

// Hostile files: variables of other shapes, sizes beyond a grid, text where numbers belong.
// Each is read or refused by name; none is listed with products it cannot read.
TEST(GrdCdfModel, HostileFiles)
{
    const char *const cases[] = {
        // longitude before latitude
        "netcdf h {\ndimensions:\n lat = 2 ;\n lon = 2 ;\nvariables:\n float T(lon, lat) ;\n"
        " float lat(lat) ;\n float lon(lon) ;\n int year ;\n"
        "data:\n T = 1, 2, 3, 4 ;\n lat = 0, 1 ;\n lon = 0, 1 ;\n year = 2000 ;\n}\n",
        // a grid far larger than any allowed, with no records behind it
        "netcdf h {\ndimensions:\n rtime = UNLIMITED ;\n lat = 20000 ;\n lon = 20000 ;\n"
        "variables:\n float T(rtime, lat, lon) ;\n int year ;\ndata:\n year = 2000 ;\n}\n",
        // latitudes as text, a single latitude
        "netcdf h {\ndimensions:\n lat = 1 ;\n lon = 1 ;\nvariables:\n float T(lat, lon) ;\n"
        " char lat(lat) ;\n int year ;\ndata:\n T = 1 ;\n lat = \"a\" ;\n year = 2000 ;\n}\n",
        // a level dimension without a level variable, time without times
        "netcdf h {\ndimensions:\n level = 2 ;\n frtime = 2 ;\n lat = 2 ;\n lon = 2 ;\n"
        "variables:\n float U(frtime, level, lat, lon) ;\n float lat(lat) ;\n float lon(lon) ;\n"
        " int year ;\ndata:\n U = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 ;\n"
        " lat = 0, 1 ;\n lon = 0, 1 ;\n year = 2000 ;\n}\n",
    };
    for (const char *cdl : cases) {
        SCOPED_TRACE(cdl);
        vyktest::TempDir dir;
        const std::string nc = ncgen(dir, cdl);
        int kind = GRD_DETECT;
        const int fd = GRD_open(nc.c_str(), GRD_ACCESS_READ, &kind);
        ASSERT_GE(fd, 0);
        GRD_info info{};
        vyktest::CaptureStdio header;
        const int got = GRD_getinfo(fd, &info);
        header.finish();
        if (got != 0) {
            EXPECT_TRUE(vyktest::has(header.err(), nc + ": no variable is left to read"))
                << header.err();
            GRD_close(fd);
            continue;
        }
        Rec r;
        vyktest::CaptureStdio cap;
        for (int n = 0; n < 8; n++) {
            int num = n;
            if (GRD_read(fd, &r.r, GRD_READ_VALUES, &num) != 0) continue;
            ASSERT_NE(r.r.grid, nullptr);
            EXPECT_GT(r.r.domain.nx, 0);
        }
        cap.finish();
        GRD_close(fd);
    }
}

}  // namespace

// A model file written by python's netCDF4 module (CDF-5) with packed, filled and unsigned
// variables: each read as the values written (a value written masked is missing), and a
// variable whose packing cannot be honoured left out, named with the file.
TEST(GrdCdfModel, NumbersAsTheirAttributesSayTheyAreStored)
{
    vyktest::TempDir dir;
    const std::string nc = dir.file("packed.nc");
    const std::string script =
        "import sys, numpy, netCDF4\n"
        "ds = netCDF4.Dataset(sys.argv[1], 'w', format='NETCDF3_64BIT_DATA')\n"
        "for name, size in (('rtime', None), ('frtime', 1), ('lat', 3), ('lon', 4)):\n"
        "    ds.createDimension(name, size)\n"
        "dims = ('rtime', 'frtime', 'lat', 'lon')\n"
        "t = ds.createVariable('T', 'i2', dims, fill_value=numpy.int16(-32767))\n"
        "t.scale_factor = numpy.float32(0.01)\n"
        "t.add_offset = numpy.float32(273.15)\n"
        "t.units = 'kelvin'\n"
        "v = numpy.arange(12).reshape(1, 1, 3, 4) * 0.37 + 250.0\n"
        "t[0:1] = numpy.ma.masked_array(v, mask=(v > 254))\n"
        "rh = ds.createVariable('RH', 'u1', dims)\n"
        "rh.valid_max = numpy.uint8(100)\n"
        "rh[0:1] = numpy.arange(12).reshape(1, 1, 3, 4) * 20\n"
        "bad = ds.createVariable('U', 'i2', dims)\n"
        "bad[0:1] = numpy.zeros((1, 1, 3, 4))\n"
        "bad.scale_factor = 'tenths'\n"
        "ds.createVariable('lat', 'f4', ('lat',))[:] = [10, 12.5, 15]\n"
        "ds.createVariable('lon', 'f4', ('lon',))[:] = [100, 102, 104, 106]\n"
        "ds.createVariable('frtime', 'i4', ('frtime',))[:] = [6]\n"
        "ds.createVariable('grib_center', 'i2', ('frtime',))[:] = [7]\n"
        "for name, value in (('year', 2024), ('month', 5), ('day', 14), ('hour', 12)):\n"
        "    ds.createVariable(name, 'i4', ('rtime',))[0:1] = [value]\n"
        "ds.close()\n";
    const vyktest::RunResult w =
        vyktest::run("/usr/bin/python3 -c " + vyktest::quote(script) + " " + vyktest::quote(nc));
    ASSERT_EQ(w.status, 0) << "python3-netcdf4 must be installed: " << w.err;
    vyktest::CaptureStdio cap;
    GRD_info info{};
    const int fd = gfiletest::open_read(nc, GRD_DETECT, &info);
    cap.finish();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(cap.err(),
              "GRD_getinfo: " + nc + ": variable U: scale_factor is not a number; left out\n");
    EXPECT_EQ(GRD_get_gfile(fd)->var_num, 2);
    Rec r;
    int num = 0;
    ASSERT_EQ(GRD_read(fd, &r.r, GRD_READ_VALUES, &num), 0);
    EXPECT_EQ(r.r.var, 11);
    EXPECT_EQ(r.r.source, 7);
    // Record row j (0 the top) is the file's row 2 - j: the latitudes rise.
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 4; i++) {
            const int k = (2 - j) * 4 + i;
            const double written = k * 0.37 + 250.0;
            const float got = r.r.grid[j * 4 + i];
            if (written > 254)
                EXPECT_EQ(got, VYK_MISS) << k;
            else
                EXPECT_NEAR(got, written, 0.005 + 1e-4) << k;
        }
    num = 1;
    ASSERT_EQ(GRD_read(fd, &r.r, GRD_READ_VALUES, &num), 0);
    EXPECT_EQ(r.r.var, 52);
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 4; i++) {
            const int k = (2 - j) * 4 + i;
            EXPECT_EQ(r.r.grid[j * 4 + i], k * 20 > 100 ? VYK_MISS : k * 20.0f) << k;
        }
    GRD_close(fd);
}

namespace {

/// Runs a python script (with netCDF4, numpy and xarray) with the arguments given.
void python(const std::string &script, const std::string &args)
{
    const vyktest::RunResult w =
        vyktest::run("/usr/bin/python3 -c " + vyktest::quote(script) + " " + args);
    ASSERT_EQ(w.status, 0) << "python3-netcdf4 and python3-xarray must be installed: " << w.err;
}

/// The headers of every product of a file, read in turn from the first and again from the
/// last: a product reads the same whatever was read before it.
std::vector<Header> headers(int fd, int count)
{
    std::vector<Header> got(static_cast<size_t>(count));
    for (bool back : {false, true})
        for (int k = 0; k < count; k++) {
            const int n = back ? count - 1 - k : k;
            Rec r;
            int num = n;
            EXPECT_EQ(GRD_read(fd, &r.r, GRD_READ_VALUES, &num), 0) << n;
            const Header h{r.r.var, r.r.ltype, r.r.level, r.r.time, r.r.source, r.r.model};
            if (back) {
                const Header &w = got[static_cast<size_t>(n)];
                EXPECT_EQ(std::tie(h.var, h.ltype, h.level, h.time),
                          std::tie(w.var, w.ltype, w.level, w.time)) << n;
            } else {
                got[static_cast<size_t>(n)] = h;
            }
        }
    return got;
}

}  // namespace

// Variables of the layout written by xarray, classic and netCDF-4 (detected by the HDF5
// signature, no kind given): the layout's old codes become the variable numbers the products
// are named by (T in kelvin and in Celsius temperature 11, U 33, RH 52, precip 61, Zsfc 7,
// omega 39, SST in degrees C water temperature 80), the units being the file's.
TEST(GrdCdfModel, LayoutVariablesWrittenByXarrayAreNamedAsWhatTheyHold)
{
    const struct {
        const char *name, *units;
        bool levels;  // on frtime and level; else on frtime alone
        int var, ltype;
    } rows[] = {
        {"T", "K", true, 11, 10},         {"temp", "celsius", true, 11, 10},
        {"U", "m/s", true, 33, 10},       {"RH", "percent", true, 52, 10},
        {"omega", "Pa/s", true, 39, 10},  {"precip", "kg/m2", false, 61, 1},
        {"Zsfc", "gp m", false, 7, 1},    {"SST", "degC", false, 80, 9},
    };
    std::string vars;
    for (const auto &row : rows)
        vars += std::string("('") + row.name + "', '" + row.units + "', " +
                (row.levels ? "True" : "False") + "), ";
    const std::string script =
        "import sys, numpy as np, xarray as xr\n"
        "data = {}\n"
        "for k, (name, units, levels) in enumerate([" + vars + "]):\n"
        "    dims = ('frtime', 'level', 'lat', 'lon') if levels else ('frtime', 'lat', 'lon')\n"
        "    shape = (2, 2, 4, 3) if levels else (2, 4, 3)\n"
        "    data[name] = (dims, np.full(shape, k, 'f4'), {'units': units})\n"
        "ds = xr.Dataset(data, coords={'lat': np.array([-5, -2.5, 0, 2.5], 'f4'),\n"
        "    'lon': np.array([10, 12, 14], 'f4'), 'level': np.array([1000, 500], 'i4'),\n"
        "    'frtime': np.array([0, 12], 'i4')})\n"
        "for name, v in (('year', 2024), ('month', 3), ('day', 5), ('hour', 6)):\n"
        "    ds[name] = xr.DataArray(np.int32(v))\n"
        "ds.to_netcdf(sys.argv[1], format='NETCDF3_CLASSIC')\n"
        "ds.to_netcdf(sys.argv[2], format='NETCDF4')\n";
    vyktest::TempDir dir;
    const std::string classic = dir.file("xa.nc"), nc4 = dir.file("xa4.nc");
    python(script, vyktest::quote(classic) + " " + vyktest::quote(nc4));
    for (const std::string &nc : {classic, nc4}) {
        SCOPED_TRACE(nc);
        EXPECT_EQ(GRD_chktype(nc.c_str()), GRD_NETCDF);
        const int fd = gfiletest::open_read(nc);
        ASSERT_GE(fd, 0);
        int count = 0;
        for (const auto &row : rows) count += row.levels ? 4 : 2;
        const std::vector<Header> got = headers(fd, count);
        size_t n = 0;
        for (const auto &row : rows)
            for (int h = 0; h < 2; h++)
                for (int l = 0; l < (row.levels ? 2 : 1); l++, n++) {
                    SCOPED_TRACE(std::string(row.name) + " product " + std::to_string(n));
                    EXPECT_EQ(got[n].var, row.var);
                    EXPECT_EQ(got[n].ltype, row.ltype);
                    EXPECT_EQ(got[n].level, row.levels ? (l == 0 ? 1000 : 500) : 0);
                    EXPECT_EQ(got[n].time, 12 * h);
                }
        Rec r;
        int num = 0;
        ASSERT_EQ(GRD_read(fd, &r.r, GRD_READ_VALUES, &num), 0);
        EXPECT_STREQ(r.r.units, "K");
        GRD_close(fd);
    }
}

// A netCDF-4 file whose grids are deflated, and whose second step a model run has not written
// yet, holds far fewer bytes than its grid has values: its values come from the file's classic
// copy, which holds every one, the step not written as an empty product of missing values.
TEST(GrdCdfModel, DeflatedNetCdf4GridsRead)
{
    const std::string script =
        "import sys, numpy as np, netCDF4\n"
        "ds = netCDF4.Dataset(sys.argv[1], 'w', format='NETCDF4')\n"
        "for name, size in (('frtime', 2), ('lat', 300), ('lon', 300)):\n"
        "    ds.createDimension(name, size)\n"
        "lat = ds.createVariable('lat', 'f4', ('lat',))\n"
        "lat.units = 'degrees_north'\n"
        "lat[:] = np.arange(300) * 0.5 - 74.75\n"
        "lon = ds.createVariable('lon', 'f4', ('lon',))\n"
        "lon.units = 'degrees_east'\n"
        "lon[:] = np.arange(300) * 0.5\n"
        "ds.createVariable('frtime', 'i4', ('frtime',))[:] = [0, 12]\n"
        "for name, v in (('year', 2024), ('month', 3), ('day', 5), ('hour', 6)):\n"
        "    ds.createVariable(name, 'i4', ())[...] = v\n"
        "t = ds.createVariable('T', 'f4', ('frtime', 'lat', 'lon'), zlib=True,\n"
        "                      chunksizes=(1, 300, 300))\n"
        "t.units = 'K'\n"
        "t[0] = np.repeat(np.arange(300, dtype='f4'), 300).reshape(300, 300)\n"
        "ds.close()\n";
    vyktest::TempDir dir;
    const std::string nc = dir.file("deflated.nc");
    python(script, vyktest::quote(nc));
    struct stat sb {};
    ASSERT_EQ(stat(nc.c_str(), &sb), 0);
    EXPECT_LT(sb.st_size, 300 * 300);
    Rec r;
    std::string said = read_product(nc, 0, r);
    EXPECT_FALSE(vyktest::has(said, "GRD_read")) << said;
    ASSERT_EQ(r.r.domain.nx, 300);
    ASSERT_EQ(r.r.domain.ny, 300);
    EXPECT_EQ(r.r.var, 11);
    // The northern row (the file's last) first.
    EXPECT_EQ(r.r.grid[0], 299);
    EXPECT_EQ(r.r.grid[300 * 300 - 1], 0);
    said = read_product(nc, 1, r);
    EXPECT_FALSE(vyktest::has(said, "GRD_read")) << said;
    EXPECT_EQ(r.r.var, 0);
    EXPECT_EQ(gfiletest::values_of(r.r), std::vector<float>(300 * 300, VYK_MISS_F));
}

// Dimensions the layout does not name: cdo's "time" (hours since a date) and "plev" (Pa) place
// each slice at its forecast time from the reference time and its level; a dimension of one
// slice is none; a member dimension and a second time dimension leave the variable out by name.
TEST(GrdCdfModel, OtherDimensionsPlaceEachSliceOrLeaveTheVariableOut)
{
    const std::string script =
        "import sys, numpy as np, netCDF4\n"
        "ds = netCDF4.Dataset(sys.argv[1], 'w', format='NETCDF3_CLASSIC')\n"
        "for name, size in (('time', None), ('plev', 2), ('lat', 4), ('lon', 3),\n"
        "                   ('member', 3), ('frtime', 2), ('one', 1)):\n"
        "    ds.createDimension(name, size)\n"
        "t = ds.createVariable('time', 'f8', ('time',))\n"
        "t.units = 'hours since 2024-03-05 00:00:00'\n"
        "t.calendar = 'standard'\n"
        "t[:] = [6, 12]\n"
        "p = ds.createVariable('plev', 'f8', ('plev',))\n"
        "p.units = 'Pa'\n"
        "p[:] = [100000, 50000]\n"
        "ds.createVariable('lat', 'f8', ('lat',))[:] = [-5, -2.5, 0, 2.5]\n"
        "ds.createVariable('lon', 'f8', ('lon',))[:] = [10, 12, 14]\n"
        "ds.createVariable('frtime', 'i4', ('frtime',))[:] = [0, 12]\n"
        "v = ds.createVariable('T', 'f4', ('time', 'plev', 'lat', 'lon'))\n"
        "v.units = 'K'\n"
        "v[:] = 200 + 10 * np.arange(4).reshape(2, 2, 1, 1) + np.zeros((2, 2, 4, 3))\n"
        "if len(sys.argv) > 2:\n"
        "    ds.createVariable('U', 'f4', ('member', 'lat', 'lon'))[:] = np.zeros((3, 4, 3))\n"
        "    ds.createVariable('V', 'f4', ('time', 'frtime', 'lat', 'lon'))[:] = np.zeros((2, 2, 4, 3))\n"
        "    ds.createVariable('RH', 'f4', ('one', 'lat', 'lon'))[:] = np.full((1, 4, 3), 50)\n"
        "ds.close()\n";
    const std::string dated =
        "import sys, netCDF4\n"
        "ds = netCDF4.Dataset(sys.argv[1], 'a')\n"
        "for name, v in (('year', 2024), ('month', 3), ('day', 5), ('hour', 0)):\n"
        "    ds.createVariable(name, 'i4', ())[...] = v\n"
        "ds.close()\n";
    vyktest::TempDir dir;
    const std::string made = dir.file("p.nc"), cdo = dir.file("cdo.nc"), more = dir.file("more.nc");
    python(script, vyktest::quote(made));
    const vyktest::RunResult c =
        vyktest::run("cdo -s -f nc copy " + vyktest::quote(made) + " " + vyktest::quote(cdo));
    ASSERT_EQ(c.status, 0) << "cdo is needed: " << c.err;
    python(dated, vyktest::quote(cdo));
    python(script, vyktest::quote(more) + " more");
    python(dated, vyktest::quote(more));
    for (const std::string &nc : {cdo, more}) {
        SCOPED_TRACE(nc);
        vyktest::CaptureStdio cap;
        const int fd = gfiletest::open_read(nc);
        cap.finish();
        ASSERT_GE(fd, 0);
        const bool others = nc == more;
        EXPECT_EQ(cap.err(), others ? "GRD_getinfo: " + nc + ": variable U: dimension member of 3 "
                                      "is neither a forecast time nor a pressure level; left out\n"
                                      "GRD_getinfo: " + nc + ": variable V: dimensions time and "
                                      "frtime are both times; left out\n"
                                    : "");
        const std::vector<Header> got = headers(fd, others ? 5 : 4);
        for (int n = 0; n < 4; n++) {
            SCOPED_TRACE(n);
            EXPECT_EQ(got[static_cast<size_t>(n)].var, 11);
            EXPECT_EQ(got[static_cast<size_t>(n)].ltype, 10);
            EXPECT_EQ(got[static_cast<size_t>(n)].level, n % 2 ? 500 : 1000);
            EXPECT_EQ(got[static_cast<size_t>(n)].time, n < 2 ? 6 : 12);
            Rec r;
            int num = n;
            ASSERT_EQ(GRD_read(fd, &r.r, GRD_READ_VALUES, &num), 0);
            EXPECT_EQ(r.r.grid[5], 200 + 10 * n);
        }
        if (others) {
            EXPECT_EQ(got[4].var, 52);
            EXPECT_EQ(got[4].time, 0);
        }
        Rec r;
        int num = others ? 5 : 4;
        EXPECT_EQ(GRD_read(fd, &r.r, GRD_READ_HEADER, &num), -1);
        GRD_close(fd);
    }
    // A file whose every variable is left out is not read.
    const std::string only = ncgen(
        dir, "netcdf o {\ndimensions:\n member = 3 ;\n lat = 2 ;\n lon = 2 ;\n"
             "variables:\n float U(member, lat, lon) ;\n int year ;\ndata:\n year = 2000 ;\n}\n",
        "only.nc");
    int kind = GRD_DETECT;
    const int fd = GRD_open(only.c_str(), GRD_ACCESS_READ, &kind);
    ASSERT_GE(fd, 0);
    GRD_info info{};
    vyktest::CaptureStdio cap;
    EXPECT_EQ(GRD_getinfo(fd, &info), -1);
    cap.finish();
    EXPECT_TRUE(vyktest::has(cap.err(), "GRD_getinfo: " + only + ": no variable is left to read; "
                                        "the file is not read\n")) << cap.err();
    GRD_close(fd);
}

// A netCDF-4 model file (python3-netCDF4) is copied for the variables the reader reads, in any
// case ("rh" for RH), with the coordinates of its other dimensions: a large variable it never
// reads costs nothing, and the file reads within a cap that the file copied whole passes.
TEST(GrdCdfModel, NetCdf4FileIsCopiedForTheVariablesRead)
{
    const std::string script =
        "import sys, numpy as np, netCDF4\n"
        "ds = netCDF4.Dataset(sys.argv[1], 'w', format='NETCDF4')\n"
        "for name, size in (('time', None), ('plev', 2), ('lat', 4), ('lon', 3)):\n"
        "    ds.createDimension(name, size)\n"
        "t = ds.createVariable('time', 'f8', ('time',))\n"
        "t.units = 'hours since 2024-03-05 00:00:00'\n"
        "t[:] = [6, 12]\n"
        "p = ds.createVariable('plev', 'f8', ('plev',))\n"
        "p.units = 'Pa'\n"
        "p[:] = [100000, 50000]\n"
        "ds.createVariable('lat', 'f8', ('lat',))[:] = [-5, -2.5, 0, 2.5]\n"
        "ds.createVariable('lon', 'f8', ('lon',))[:] = [10, 12, 14]\n"
        "k = np.arange(4).reshape(2, 2, 1, 1) + np.zeros((2, 2, 4, 3))\n"
        "v = ds.createVariable('T', 'f4', ('time', 'plev', 'lat', 'lon'))\n"
        "v.units = 'K'\n"
        "v[:] = 200 + 10 * k\n"
        "ds.createVariable('rh', 'f4', ('time', 'plev', 'lat', 'lon'))[:] = 50 + k\n"
        "for name, v in (('year', 2024), ('month', 3), ('day', 5), ('hour', 0)):\n"
        "    ds.createVariable(name, 'i4', ())[...] = v\n"
        "ds.close()\n";
    vyktest::TempDir dir;
    const std::string nc = dir.file("m4.nc");
    python(script, vyktest::quote(nc));
    cdf4test::add_unused(nc);
    const cdf4test::SmallCap cap;
    const int fd = gfiletest::open_read(nc);
    ASSERT_GE(fd, 0);
    const std::vector<Header> got = headers(fd, 8);
    for (int n = 0; n < 8; n++) {
        SCOPED_TRACE(n);
        const size_t k = static_cast<size_t>(n);
        EXPECT_EQ(got[k].var, n < 4 ? 11 : 52);
        EXPECT_EQ(got[k].ltype, 10);
        EXPECT_EQ(got[k].level, n % 2 ? 500 : 1000);
        EXPECT_EQ(got[k].time, n % 4 < 2 ? 6 : 12);
        Rec r;
        int num = n;
        ASSERT_EQ(GRD_read(fd, &r.r, GRD_READ_VALUES, &num), 0);
        EXPECT_EQ(r.r.grid[5], n < 4 ? 200 + 10 * n : 50 + n - 4);
    }
    Rec r;
    int num = 8;
    EXPECT_EQ(GRD_read(fd, &r.r, GRD_READ_HEADER, &num), -1);
    GRD_close(fd);
    EXPECT_EQ(cdf4test::whole_refused(nc), "its values pass 8 MiB");
}

// Gaussian latitudes (a hundredth of a row off an even spacing near the poles) are refused by
// name, never placed as an evenly spaced grid.
TEST(GrdCdfModel, GaussianLatitudesAreRefused)
{
    const std::string script =
        "import sys, numpy as np, netCDF4\n"
        "ds = netCDF4.Dataset(sys.argv[1], 'w', format='NETCDF3_CLASSIC')\n"
        "ds.createDimension('lat', 64)\n"
        "ds.createDimension('lon', 4)\n"
        "x, w = np.polynomial.legendre.leggauss(64)\n"
        "ds.createVariable('lat', 'f4', ('lat',))[:] = np.degrees(np.arcsin(x))[::-1]\n"
        "ds.createVariable('lon', 'f4', ('lon',))[:] = [0, 2.8125, 5.625, 8.4375]\n"
        "ds.createVariable('T', 'f4', ('lat', 'lon'))[:] = np.zeros((64, 4))\n"
        "ds.createVariable('year', 'i4', ())[...] = 2024\n"
        "ds.close()\n";
    vyktest::TempDir dir;
    const std::string nc = dir.file("gauss.nc");
    python(script, vyktest::quote(nc));
    int kind = GRD_DETECT;
    const int fd = GRD_open(nc.c_str(), GRD_ACCESS_READ, &kind);
    ASSERT_GE(fd, 0);
    GRD_info info{};
    vyktest::CaptureStdio cap;
    EXPECT_EQ(GRD_getinfo(fd, &info), -1);
    cap.finish();
    EXPECT_TRUE(vyktest::has(cap.err(), "GRD_getinfo: " + nc + ": variable lat: the coordinates "
                                        "are not evenly spaced (")) << cap.err();
    EXPECT_TRUE(vyktest::has(cap.err(), "the file is not read\n")) << cap.err();
    GRD_close(fd);
}

// Two model files read by turns: a product of one reads the same whether or not a product of
// the other was read in between (the variable being read belongs to its file), and a file
// without grib_center names no source of the product read before.
TEST(GrdCdfModel, FilesReadByTurnsKeepTheirOwnVariables)
{
    vyktest::TempDir dir;
    const std::string a = ncgen(dir, model_cdl(), "a.nc");
    const std::string b = ncgen(
        dir, "netcdf b {\ndimensions:\n level = 2 ;\n lat = 2 ;\n lon = 2 ;\n"
             "variables:\n float RH(level, lat, lon) ;\n float lat(lat) ;\n float lon(lon) ;\n"
             " int level(level) ;\n int year ;\n"
             "data:\n RH = 1, 2, 3, 4, 5, 6, 7, 8 ;\n lat = 0, 1 ;\n lon = 0, 1 ;\n"
             " level = 700, 300 ;\n year = 2000 ;\n}\n", "b.nc");
    const int fa = gfiletest::open_read(a), fb = gfiletest::open_read(b);
    ASSERT_GE(fa, 0);
    ASSERT_GE(fb, 0);
    for (const int other : {-1, fb}) {
        SCOPED_TRACE(other);
        Rec r;
        int num = 4;  // Z at time 1, level 1
        ASSERT_EQ(GRD_read(fa, &r.r, GRD_READ_VALUES, &num), 0);
        if (other >= 0) {
            num = 1;
            ASSERT_EQ(GRD_read(other, &r.r, GRD_READ_VALUES, &num), 0);
            EXPECT_EQ(r.r.level, 300);
            EXPECT_EQ(r.r.source, 0);
        }
        num = 5;  // Z at time 1, level 2
        ASSERT_EQ(GRD_read(fa, &r.r, GRD_READ_VALUES, &num), 0);
        EXPECT_EQ(r.r.var, 7);
        EXPECT_EQ(r.r.level, 500);
        EXPECT_EQ(r.r.time, 12);
        EXPECT_EQ(r.r.grid[0], 1000 + 200 + 30);
    }
    GRD_close(fa);
    GRD_close(fb);
}

// A model file whose dimensions a producer's tool reordered (ncpdq: longitude before latitude,
// the forecast time last, the record dimension last and another unlimited) reads every product
// as the file as written: the same headers and the same grids, each variable by its
// dimensions' names.
TEST(GrdCdfModel, ReorderedDimensionsReadAsWritten)
{
    vyktest::TempDir dir;
    const std::string source = ncgen(dir, model_cdl());
    constexpr int PRODUCTS = 14;
    const auto products = [](const std::string &nc) {
        std::vector<std::pair<Header, std::vector<float>>> out;
        const int fd = gfiletest::open_read(nc);
        EXPECT_GE(fd, 0) << nc;
        for (int n = 0; fd >= 0 && n < PRODUCTS; n++) {
            Rec r;
            int num = n;
            EXPECT_EQ(GRD_read(fd, &r.r, GRD_READ_VALUES, &num), 0) << n;
            const size_t size = r.r.grid ? static_cast<size_t>(r.r.domain.nx * r.r.domain.ny) : 0;
            out.push_back({{r.r.var, r.r.ltype, r.r.level, r.r.time, r.r.source, r.r.model},
                           std::vector<float>(r.r.grid, r.r.grid + size)});
        }
        if (fd >= 0) GRD_close(fd);
        return out;
    };
    vyktest::CaptureStdio want_cap;
    const auto want = products(source);
    want_cap.finish();
    ASSERT_EQ(want.size(), static_cast<size_t>(PRODUCTS));
    EXPECT_EQ(want[11].second[0], 5000 + 1000 + 200 + 30);
    for (const char *order : {"lon,lat", "lat,lon,frtime", "level,lat,lon,frtime,rtime"}) {
        SCOPED_TRACE(order);
        const std::string nc = dir.file("r.nc");
        const vyktest::RunResult w = vyktest::ncpdq(order, source, nc);
        ASSERT_EQ(w.status, 0) << "ncpdq is needed (nco): " << w.err;
        vyktest::CaptureStdio cap;
        const auto got = products(nc);
        cap.finish();
        EXPECT_EQ(cap.err(), want_cap.err());
        ASSERT_EQ(got.size(), want.size());
        for (size_t n = 0; n < want.size(); n++) {
            SCOPED_TRACE(n);
            const Header &a = got[n].first, &b = want[n].first;
            EXPECT_EQ(std::tie(a.var, a.ltype, a.level, a.time, a.source, a.model),
                      std::tie(b.var, b.ltype, b.level, b.time, b.source, b.model));
            EXPECT_EQ(got[n].second, want[n].second);
        }
    }
}

namespace {

/// How a producer stores a grid: its type (packed shorts: scale 0.25, offset 200), the order of
/// its latitudes and longitudes, its size, and a global grid of model 69 past 72 hours whose 72
/// longitudes the reader closes into a ring of 73.
struct Stored_grid {
    const char *name;
    const char *type;
    bool lat_falling, lon_falling;
    int ny, nx;
    bool ring;
};

const Stored_grid stored_grids[] = {
    {"FloatsSouthFirst", "f4", false, false, 301, 240, false},
    {"FloatsNorthFirst", "f4", true, false, 301, 240, false},
    {"FloatsEastFirst", "f4", false, true, 300, 240, false},
    {"PackedShortsNorthAndEastFirst", "i2", true, true, 301, 240, false},
    {"DoublesSouthFirst", "f8", false, false, 300, 240, false},
    {"FloatsRing", "f4", false, false, 37, 72, true},
    {"PackedShortsRing", "i2", true, false, 37, 72, true},
};

/// The value of the grid's point j rows from the south and i columns from the west.
float stored_value(int j, int i) { return 200 + 0.25f * static_cast<float>((7 * j + i) % 400); }

}  // namespace

// A grid reads alike whatever type a producer stores it in (floats read straight into the
// grid, other types a band of rows at a time: larger grids than a band here), whichever way its
// latitudes and longitudes run, and closed into a ring: the northernmost row at the top, each
// row from the west.
TEST(GrdCdfModel, GridsOfEveryStoredTypeAndOrderReadAlike)
{
    const std::string script =
        "import sys, numpy as np, netCDF4\n"
        "path, kind, lat_falling, lon_falling, ny, nx, ring = sys.argv[1:8]\n"
        "ny, nx, ring = int(ny), int(nx), ring == '1'\n"
        "ds = netCDF4.Dataset(path, 'w', format='NETCDF3_64BIT_OFFSET')\n"
        "for name, size in (('frtime', 1), ('lat', ny), ('lon', nx)):\n"
        "    ds.createDimension(name, size)\n"
        "j, i = np.meshgrid(np.arange(ny), np.arange(nx), indexing='ij')\n"
        "v = 200 + 0.25 * ((7 * j + i) % 400)\n"
        "step = 180.0 / (ny - 1) if ring else 0.5\n"
        "lat = -(ny - 1) * step / 2 + step * np.arange(ny)\n"
        "lon = (360.0 / nx if ring else 1.0) * np.arange(nx)\n"
        "if lat_falling == '1':\n"
        "    v, lat = v[::-1, :], lat[::-1]\n"
        "if lon_falling == '1':\n"
        "    v, lon = v[:, ::-1], lon[::-1]\n"
        "ds.createVariable('lat', 'f8', ('lat',))[:] = lat\n"
        "ds.createVariable('lon', 'f8', ('lon',))[:] = lon\n"
        "ds.createVariable('frtime', 'i4', ('frtime',))[:] = [84 if ring else 0]\n"
        "ds.createVariable('grib_model', 'i2', ('frtime',))[:] = [69 if ring else 39]\n"
        "t = ds.createVariable('T', kind, ('frtime', 'lat', 'lon'))\n"
        "t.units = 'K'\n"
        "if kind == 'i2':\n"
        "    t.scale_factor, t.add_offset = 0.25, 200.0\n"
        "t[0] = v\n"
        "for name, x in (('year', 2024), ('month', 3), ('day', 5), ('hour', 0)):\n"
        "    ds.createVariable(name, 'i4', ())[...] = x\n"
        "ds.close()\n";
    for (const Stored_grid &g : stored_grids) {
        SCOPED_TRACE(g.name);
        vyktest::TempDir dir;
        const std::string nc = dir.file("g.nc");
        python(script, vyktest::quote(nc) + " " + g.type + " " + (g.lat_falling ? "1" : "0") + " " +
                           (g.lon_falling ? "1" : "0") + " " + std::to_string(g.ny) + " " +
                           std::to_string(g.nx) + " " + (g.ring ? "1" : "0"));
        Rec r;
        read_product(nc, 0, r);
        if (HasFailure()) return;
        const int nx = g.ring ? g.nx + 1 : g.nx;
        ASSERT_EQ(r.r.domain.nx, nx);
        ASSERT_EQ(r.r.domain.ny, g.ny);
        std::vector<float> want;
        for (int row = 0; row < g.ny; row++)
            for (int i = 0; i < nx; i++) want.push_back(stored_value(g.ny - 1 - row, i % g.nx));
        EXPECT_EQ(gfiletest::values_of(r.r), want);
    }
}

// Variables on no grid the file places are left out by name as variables of dimensions that
// place no slice are: a variable of no dimensions (a pressure), a grid of projected x and y in
// metres that no latitudes place.  A file left with no variable, or that registers none, is
// refused by name, at its header and by the grid tool's listing, never listed empty.
TEST(GrdCdfModel, VariablesOnNoPlacedGridAreLeftOut)
{
    const std::string date = " int year ;\n int month ;\n int day ;\n int hour ;\n";
    const std::string dated = " year = 2024 ;\n month = 3 ;\n day = 5 ;\n hour = 0 ;\n";
    vyktest::TempDir dir;
    const std::string scalar = ncgen(
        dir, "netcdf s {\ndimensions:\n frtime = 1 ;\n lat = 2 ;\n lon = 3 ;\nvariables:\n"
             " float pressure ;\n  pressure:units = \"Pa\" ;\n float T(frtime, lat, lon) ;\n"
             "  T:units = \"K\" ;\n float lat(lat) ;\n float lon(lon) ;\n int frtime(frtime) ;\n" +
             date + "data:\n pressure = 101325 ;\n T = 1, 2, 3, 4, 5, 6 ;\n lat = 0, 1 ;\n"
             " lon = 10, 11, 12 ;\n frtime = 0 ;\n" + dated + "}\n",
        "scalar.nc");
    {
        vyktest::CaptureStdio cap;
        const int fd = gfiletest::open_read(scalar);
        cap.finish();
        ASSERT_GE(fd, 0);
        EXPECT_EQ(cap.err(), "GRD_getinfo: " + scalar + ": variable pressure: it lies on no "
                             "latitude and longitude dimensions; left out\n");
        const std::vector<Header> got = headers(fd, 1);
        EXPECT_EQ(got[0].var, 11);
        Rec r;
        int num = 0;
        ASSERT_EQ(GRD_read(fd, &r.r, GRD_READ_VALUES, &num), 0);
        EXPECT_EQ(r.r.domain.proj, DOM_LATLON);
        EXPECT_EQ(r.r.grid[0], 4);  // the northern row first
        num = 1;
        EXPECT_EQ(GRD_read(fd, &r.r, GRD_READ_HEADER, &num), -1);
        GRD_close(fd);
    }
    const std::string projected = ncgen(
        dir, "netcdf p {\ndimensions:\n y = 2 ;\n x = 3 ;\nvariables:\n double x(x) ;\n"
             "  x:units = \"m\" ;\n  x:standard_name = \"projection_x_coordinate\" ;\n"
             " double y(y) ;\n  y:units = \"m\" ;\n  y:standard_name = \"projection_y_coordinate\" ;\n"
             " float lat(y, x) ;\n float lon(y, x) ;\n float T(y, x) ;\n  T:units = \"K\" ;\n" +
             date + "data:\n x = 0, 3000, 6000 ;\n y = 0, 3000 ;\n lat = 40, 40, 40, 41, 41, 41 ;\n"
             " lon = 10, 11, 12, 10, 11, 12 ;\n T = 1, 2, 3, 4, 5, 6 ;\n" + dated + "}\n",
        "projected.nc");
    const std::string none = ncgen(
        dir, "netcdf n {\ndimensions:\n lat = 2 ;\n lon = 3 ;\nvariables:\n float tas(lat, lon) ;\n"
             " float lat(lat) ;\n float lon(lon) ;\n" + date + "data:\n tas = 1, 2, 3, 4, 5, 6 ;\n"
             " lat = 0, 1 ;\n lon = 10, 11, 12 ;\n" + dated + "}\n",
        "none.nc");
    const std::string left_out = "GRD_getinfo: " + projected + ": variable T: no latitudes and "
                                 "longitudes place its dimensions y and x; left out\n";
    for (const auto &[nc, said] : {std::pair{projected, left_out}, std::pair{none, std::string()}}) {
        SCOPED_TRACE(nc);
        const std::string refused = said + "GRD_getinfo: " + nc + ": no variable is left to read; "
                                           "the file is not read\n";
        EXPECT_EQ(refused_header(nc), refused);
        const vyktest::RunResult r =
            vyktest::run(vyktest::tool("grid_tool") + " list " + vyktest::quote(nc));
        EXPECT_NE(r.status, 0);
        EXPECT_TRUE(vyktest::has(r.err, refused)) << r.err;
        EXPECT_FALSE(vyktest::has(r.out, "product ")) << r.out;
    }
}

// A product of a level type the labels have no words for (sea-level pressure on the forecast
// times alone, of a file of no class) is named without a level, the warning naming the file.
TEST(GrdCdfModel, LevelTypeWithoutWordsIsNamedWithTheFile)
{
    RES_put("file_path", VYK_SOURCE_DIR "/etc");
    vyktest::TempDir dir;
    const std::string nc = ncgen(dir, model_cdl("GFS run"));
    Rec r;
    EXPECT_EQ(read_product(nc, 12, r), "GRD_read: " + nc + ": level type 12 has no words in "
                                       "the labels: the name of product 12 gives no level\n");
    EXPECT_EQ(r.r.ltype, 12);
    EXPECT_EQ(r.r.var, 1);
    EXPECT_NE(r.r.info[0], '\0');
}

// Files of other producers (xarray, and cdo's copy) that carry their times as "hours since"
// on the time axis alone, without the layout's reference time: refused at the header and by
// the grid tool's listing, naming what the layout needs.
TEST(GrdCdfModel, FileWithoutTheLayoutsDateIsRefusedNamingWhatItNeeds)
{
    const std::string script =
        "import sys, numpy as np, xarray as xr\n"
        "t = xr.DataArray(np.zeros((2, 4, 3), 'f4'), dims=('time', 'lat', 'lon'),\n"
        "    attrs={'units': 'K'})\n"
        "ds = xr.Dataset({'T': t}, coords={'lat': np.array([-5, -2.5, 0, 2.5], 'f4'),\n"
        "    'lon': np.array([10, 12, 14], 'f4'),\n"
        "    'time': np.array(['2024-03-05T06', '2024-03-05T12'], 'datetime64[ns]')})\n"
        "ds.time.encoding['units'] = 'hours since 2024-03-05 00:00:00'\n"
        "ds.to_netcdf(sys.argv[1], format='NETCDF3_CLASSIC')\n";
    vyktest::TempDir dir;
    const std::string xa = dir.file("xa.nc"), cdo = dir.file("cdo.nc");
    python(script, vyktest::quote(xa));
    const vyktest::RunResult c =
        vyktest::run("cdo -s -f nc copy " + vyktest::quote(xa) + " " + vyktest::quote(cdo));
    ASSERT_EQ(c.status, 0) << "cdo is needed: " << c.err;
    for (const std::string &nc : {xa, cdo}) {
        SCOPED_TRACE(nc);
        const std::string said = ": netCDF grid file " + nc + " has no reference time: neither "
                                 "the variables \"year\", \"month\", \"day\" and \"hour\" nor "
                                 "\"reftime\"\n";
        EXPECT_EQ(refused_header(nc), "GRD_getinfo" + said);
        const vyktest::RunResult r =
            vyktest::run(vyktest::tool("grid_tool") + " list " + vyktest::quote(nc));
        EXPECT_NE(r.status, 0);
        EXPECT_TRUE(vyktest::has(r.err, "GRD_getinfo" + said)) << r.err;
    }
}

// Times in units no table holds ("fortnights since"): a time axis of the file's own, even of one
// step, leaves its variables out by name, and the layout's forecast times so refuse the file,
// where they were read as an analysis (or as hours) with status 0.
TEST(GrdCdfModel, TimesInUnitsNotReadAreRefusedByName)
{
    const std::string script =
        "import sys, numpy as np, netCDF4\n"
        "ds = netCDF4.Dataset(sys.argv[1], 'w', format='NETCDF3_CLASSIC')\n"
        "for name, size in (('time', None), ('frtime', 1), ('lat', 4), ('lon', 3)):\n"
        "    ds.createDimension(name, size)\n"
        "t = ds.createVariable(sys.argv[2], 'f8', (sys.argv[2],))\n"
        "t.units = 'fortnights since 2024-03-05 00:00:00'\n"
        "t[0:1] = [0]\n"
        "ds.createVariable('lat', 'f8', ('lat',))[:] = [-5, -2.5, 0, 2.5]\n"
        "ds.createVariable('lon', 'f8', ('lon',))[:] = [10, 12, 14]\n"
        "ds.createVariable('T', 'f4', (sys.argv[2], 'lat', 'lon'))[0:1] = np.zeros((1, 4, 3))\n"
        "for name, v in (('year', 2024), ('month', 3), ('day', 5), ('hour', 0)):\n"
        "    ds.createVariable(name, 'i4', ())[...] = v\n"
        "ds.close()\n";
    const struct {
        const char *axis;
        const char *said;  // after "GRD_getinfo: FILE: "
    } rows[] = {
        {"time", "variable T: dimension time: units \"fortnights since 2024-03-05 00:00:00\" are "
                 "not read; left out\nGRD_getinfo: FILE: no variable is left to read; the file "
                 "is not read\n"},
        {"frtime", "variable frtime: units \"fortnights since 2024-03-05 00:00:00\" are not "
                   "read; the file is not read\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.axis);
        vyktest::TempDir dir;
        const std::string nc = dir.file("f.nc");
        python(script, vyktest::quote(nc) + " " + row.axis);
        std::string said = std::string("GRD_getinfo: FILE: ") + row.said;
        for (size_t at; (at = said.find("FILE")) != std::string::npos;) said.replace(at, 4, nc);
        EXPECT_EQ(refused_header(nc), said);
    }
}
