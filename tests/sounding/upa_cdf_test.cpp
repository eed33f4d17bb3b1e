// The netCDF layouts of upper-air files: both written, checked with ncdump and read back; files
// made by ncgen for the layouts the writer does not make (no 925 mb entry, the old layout, a
// date under its older name); hostile files.
#include "cdf4_util.h"
#include "upa_file_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// The file's own names: the test programs are compiled a batch of files at a time.
namespace upa_cdf_test {

using namespace upatest;
using vyktest::has;
using vyktest::read_file;
using vyktest::run;
using vyktest::TempDir;
using vyktest::write_file;

namespace {

std::string ncdump(const std::string &args, const std::string &path)
{
    const vyktest::RunResult r = run("ncdump " + args + " " + vyktest::quote(path));
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

/// A small file of the given layout made by ncgen from CDL: one station with mandatory entries
/// p (heights and temperatures from the pressure), and the given global attributes.
std::string make_cdl_file(const TempDir &dir, const std::string &name, const std::vector<float> &p,
                          const std::string &globals, bool metric = false)
{
    const std::string rec = metric ? "report" : "station";
    auto var = [&](const char *lower, const char *upper) { return std::string(metric ? upper : lower); };
    std::string cdl = "netcdf t {\ndimensions:\n " + rec + " = UNLIMITED ;\n mant_level = 25 ;\n"
                      " sigt_level = 200 ;\n sigw_level = 100 ;\n string_len = 11 ;\nvariables:\n"
                      " char id(" + rec + ", string_len) ;\n int idn(" + rec + ") ;\n"
                      " float lat(" + rec + ") ;\n float lon(" + rec + ") ;\n"
                      " int num_mant(" + rec + ") ;\n int num_sigt(" + rec + ") ;\n int num_sigw(" + rec + ") ;\n";
    for (const auto &[l, u] : std::vector<std::pair<const char *, const char *>>{
             {"p_man", "P_man"}, {"z_man", "Z_man"}, {"t_man", "T_man"}, {"td_man", "TD_man"},
             {"dir_man", "DIR_man"}, {"spd_man", "SPD_man"}})
        cdl += " float " + var(l, u) + "(" + rec + ", mant_level) ;\n";
    cdl += globals + "data:\n id = \"ABC\" ;\n idn = 72520 ;\n lat = 40.5 ;\n lon = 80.25 ;\n";
    cdl += " num_mant = " + std::to_string(p.size()) + " ;\n num_sigt = 0 ;\n num_sigw = 0 ;\n";
    auto row = [&](const std::string &v, auto f) {
        cdl += " " + v + " = ";
        for (int k = 0; k < 25; k++)
            cdl += (k < static_cast<int>(p.size()) ? std::to_string(f(p[k], k)) : "-9999") + (k < 24 ? ", " : " ;\n");
    };
    row(var("p_man", "P_man"), [](float v, int) { return v; });
    row(var("z_man", "Z_man"), [](float, int k) { return 100.0f * k; });
    row(var("t_man", "T_man"), [](float, int k) { return 20.0f - k; });
    row(var("td_man", "TD_man"), [](float, int k) { return 10.0f - k; });
    row(var("dir_man", "DIR_man"), [](float, int k) { return 10.0f * k; });
    row(var("spd_man", "SPD_man"), [](float, int k) { return 1.0f * k; });
    cdl += "}\n";
    const std::string cdl_path = dir.file(name + ".cdl"), nc = dir.file(name + ".nc");
    write_file(cdl_path, cdl);
    const vyktest::RunResult r = run("ncgen -o " + vyktest::quote(nc) + " " + vyktest::quote(cdl_path));
    EXPECT_EQ(r.status, 0) << r.err;
    return nc;
}

}  // namespace

TEST(UpaCdf, BothLayoutsReadBackWhatTheyWrote)
{
    TempDir dir;
    for (int kind : {UPA_FILE_CDF_STN, UPA_FILE_CDF_REP}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const std::string path = dir.file("upa" + std::to_string(kind) + ".nc");
        UPA_report a = sample_report("PIT", 72520, 200, 100), b = sample_report("KBUF", 72528, 3, 4);
        strfcpy(a.area, "NA");
        ASSERT_EQ(write_reports(path, kind, {a, b}), 0);
        int detected = 0;
        UPA_info info{};
        const std::vector<UPA_report> got = read_reports(path, UPA_READ_ALL, &detected, &info);
        EXPECT_EQ(detected, kind);
        EXPECT_STREQ(info.datim, "12Z 15 MAR 96");
        EXPECT_EQ(info.date.day, 15);
        ASSERT_EQ(got.size(), 2u);
        const float tol = kind == UPA_FILE_CDF_REP ? 0.1f : 0.001f;
        for (int s = 0; s < 2; s++) {
            const UPA_report &want = s == 0 ? a : b;
            EXPECT_STREQ(got[s].id, want.id);
            EXPECT_EQ(got[s].wmo, want.wmo);
            EXPECT_FLOAT_EQ(got[s].lat, want.lat);
            EXPECT_FLOAT_EQ(got[s].lon, want.lon);
            EXPECT_EQ(got[s].numman, UPA_NUM_MAN);
            EXPECT_EQ(got[s].elev, want.man[0].h);
            expect_same_levels(want, got[s], tol);
        }
        EXPECT_STREQ(got[0].area, "NA");

        const std::string header = ncdump("-h", path);
        const char *rec = kind == UPA_FILE_CDF_STN ? "station = UNLIMITED ; // (2 currently)" : "report = UNLIMITED ; // (2 currently)";
        EXPECT_TRUE(has(header, rec)) << header;
        for (const char *part : {"mant_level = 25 ;", "sigt_level = 200 ;", "sigw_level = 100 ;", "string_len = 11 ;",
                                 "num_mant:valid_range = 0, 25 ;", "num_sigt:valid_range = 0, 200 ;",
                                 "num_sigw:valid_range = 0, 100 ;", ":title = \"Upper Air Observations\" ;",
                                 ":version = \"2.0\" ;", ":history = \"Upper air converted file from VYK decoders\" ;",
                                 ":filetime = \"12Z 15 MAR 96\" ;", ":yymmddhh = \"96031512\" ;",
                                 "lat:valid_range = -90.f, 90.f ;", "num_mant:_FillValue = 0 ;"})
            EXPECT_TRUE(has(header, part)) << part << "\n" << header;
        if (kind == UPA_FILE_CDF_REP) {
            EXPECT_TRUE(has(header, "float SPD_sigw(report, sigw_level) ;"));
            EXPECT_TRUE(has(header, "SPD_man:units = \"meters/second\" ;"));
            EXPECT_TRUE(has(header, "Z_sigw:units = \"meters\" ;"));
        } else {
            EXPECT_TRUE(has(header, "float spd_sigw(station, sigw_level) ;"));
            EXPECT_TRUE(has(header, "z_sigw:units = \"feet\" ;"));
            EXPECT_TRUE(has(header, "z_sigw:valid_range = -500.f, 330000.f ;"));
        }
    }
}

TEST(UpaCdf, MetricLayoutStoresMetresPerSecondAndMetres)
{
    TempDir dir;
    const std::string path = dir.file("m.nc");
    UPA_report r = sample_report("PIT", 72520, 1, 2);
    r.wnd[1] = {1000, 270, 10};
    ASSERT_EQ(write_reports(path, UPA_FILE_CDF_REP, {r}), 0);
    const std::string z = ncdump("-v Z_sigw", path), spd = ncdump("-v SPD_sigw", path);
    EXPECT_TRUE(has(z, "Z_sigw =\n  0, 304.8, _,")) << z;
    EXPECT_TRUE(has(spd, "SPD_sigw =\n  2.572, 5.144, _,")) << spd;
    const std::vector<UPA_report> got = read_reports(path);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NEAR(got[0].wnd[1].spd, 10, 0.01);
    EXPECT_NEAR(got[0].wnd[1].h, 1000, 0.1);
}

TEST(UpaCdf, NothingOfOneStationReachesTheNext)
{
    TempDir dir;
    const std::string path = dir.file("stale.nc");
    UPA_report a = sample_report("AAA", 1, 30, 40), b = sample_report("BBB", 2, 5, 3);
    b.numman = 0;
    UPA_level_init(&b.man[7]);
    ASSERT_EQ(write_reports(path, UPA_FILE_CDF_STN, {a, b}), 0);
    // The second record holds fill values after its own levels.
    const std::string p = ncdump("-v p_sigt", path);
    const size_t second = p.find("\n  ", p.find("p_sigt =") + 10);
    ASSERT_NE(second, std::string::npos);
    EXPECT_TRUE(has(p.substr(second), "633, 455, _, _, _")) << p;
    EXPECT_TRUE(has(ncdump("-v num_mant", path), "num_mant = 25, _ ;"));
    // Read into one report in turn: the second has none of the first's levels.
    int k = 0;
    const int fd = UPA_open(path.c_str(), UPA_ACCESS_READ, &k);
    ASSERT_GE(fd, 0);
    UPA_report r;
    UPA_initialize(&r);
    int n = 0;
    ASSERT_EQ(UPA_read(fd, &r, UPA_READ_ALL, &n), 0);
    EXPECT_EQ(r.numsig, 30);
    n = 1;
    ASSERT_EQ(UPA_read(fd, &r, UPA_READ_ALL, &n), 0);
    EXPECT_EQ(r.numsig, 5);
    EXPECT_EQ(r.numman, 0);
    for (int i = 5; i < UPA_NUM_SIG; i++) ASSERT_EQ(r.sig[i].p, M) << i;
    for (int i = 3; i < UPA_NUM_WND; i++) ASSERT_EQ(r.wnd[i].h, M) << i;
    for (const UPA_level &l : r.man) ASSERT_EQ(l.p, M);
    n = 2;
    EXPECT_EQ(UPA_read(fd, &r, UPA_READ_ALL, &n), -1);
    UPA_close(fd);
}

TEST(UpaCdf, FileWithoutA925EntryShiftsItsEntries)
{
    TempDir dir;
    std::vector<float> p = {1013, 1000, 850, 700, 500, 400, 300, 250, 200, 150, 100, 70, 50, 30, 20, 10,
                            7, 5, 3, 2, 1, 205};
    const std::string path = make_cdl_file(dir, "no925", p, " :version = \"2.0\" ;\n :filetime = \"00Z 1 JAN 00\" ;\n");
    const std::vector<UPA_report> got = read_reports(path);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].man[2].p, M);
    EXPECT_EQ(got[0].man[2].t, M);
    EXPECT_EQ(got[0].man[3].p, 850);
    EXPECT_EQ(got[0].man[3].h, 200);  // entry 2
    EXPECT_EQ(got[0].man[22].p, 205); // entry 21
    EXPECT_EQ(got[0].lon, 80.25f);
    const std::vector<UPA_report> trop = read_reports(path, UPA_READ_TROP), at925 = read_reports(path, 2),
                                  at850 = read_reports(path, 3);
    EXPECT_EQ(trop[0].man[0].p, 205);
    EXPECT_EQ(at925[0].man[0].p, M);
    EXPECT_EQ(at850[0].man[0].p, 850);
    EXPECT_EQ(at850[0].elev, 0);
}

TEST(UpaCdf, OldLayoutNegatesLongitudesAndOlderDateNameIsRead)
{
    TempDir dir;
    const std::string old = make_cdl_file(dir, "old", {1000, 925}, " :datetime = \"06Z 2 FEB 01\" ;\n");
    const std::string cur = make_cdl_file(dir, "cur", {1000, 925}, " :version = \"2.0\" ;\n");
    UPA_info info{};
    const std::vector<UPA_report> a = read_reports(old, UPA_READ_ALL, nullptr, &info);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].lon, -80.25f);
    EXPECT_STREQ(info.datim, "06Z 2 FEB 01");
    EXPECT_EQ(info.date.hour, 6);
    EXPECT_STREQ(a[0].area, "UN");  // no region variable
    const std::vector<UPA_report> b = read_reports(cur);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].lon, 80.25f);
    // The metric layout converts its speeds to knots.
    const std::string metric = make_cdl_file(dir, "metric", {1013, 1000, 925}, " :version = \"2.0\" ;\n", true);
    int kind = 0;
    const std::vector<UPA_report> c = read_reports(metric, UPA_READ_ALL, &kind);
    EXPECT_EQ(kind, UPA_FILE_CDF_REP);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NEAR(c[0].man[2].spd, 2 * 1.944, 0.001);
}

TEST(UpaCdf, ReadModesOfTheStationFields)
{
    TempDir dir;
    const std::string path = dir.file("modes.nc");
    UPA_report a = sample_report("PIT", 72520);
    a.man[0].h = 360;
    ASSERT_EQ(write_reports(path, UPA_FILE_CDF_STN, {a}), 0);
    int k = 0;
    const int fd = UPA_open(path.c_str(), UPA_ACCESS_READ, &k);
    ASSERT_GE(fd, 0);
    UPA_report r;
    UPA_initialize(&r);
    r.lat = 1;  // modes that do not read a field leave it
    int n = 0;
    ASSERT_EQ(UPA_read(fd, &r, UPA_READ_ID, &n), 0);
    EXPECT_STREQ(r.id, "PIT");
    EXPECT_EQ(r.wmo, 72520);
    EXPECT_EQ(r.lat, 1);
    ASSERT_EQ(UPA_read(fd, &r, UPA_READ_STATION, &n), 0);
    EXPECT_FLOAT_EQ(r.lat, 40.53f);
    EXPECT_EQ(r.elev, 360);
    EXPECT_EQ(r.numsig, 0);
    ASSERT_EQ(UPA_read(fd, &r, 5, &n), 0);
    EXPECT_EQ(r.man[0].p, 500);
    EXPECT_EQ(r.man[0].h, 5760);
    // A mode the netCDF kinds do not read is a failure with a warning, never a station read;
    // the report stays as it was.
    for (int mode : {-1, 17, 21, 24, 29, 33, 44}) {
        SCOPED_TRACE(mode);
        int got = 0;
        const std::string err = vyktest::stderr_of([&] { got = UPA_read(fd, &r, mode, &n); });
        EXPECT_EQ(got, -1);
        EXPECT_TRUE(has(err, "read mode " + std::to_string(mode) + " is not one of a netCDF")) << err;
        EXPECT_EQ(r.man[0].p, 500);
    }
    EXPECT_EQ(UPA_close(fd), 0);
}

TEST(UpaCdf, HostileFilesGiveNoStationsOrTheirOwn)
{
    TempDir dir;
    const std::string good = dir.file("good.nc");
    ASSERT_EQ(write_reports(good, UPA_FILE_CDF_STN, {sample_report(), sample_report("B", 2)}), 0);
    const std::string full = read_file(good);
    for (size_t cut : {size_t{4}, size_t{40}, size_t{300}, full.size() / 2, full.size() - 100}) {
        const std::string path = dir.file("cut.nc");
        write_file(path, full.substr(0, cut));
        const std::vector<UPA_report> got = read_reports(path);
        EXPECT_LE(got.size(), 2u) << cut;
        for (const UPA_report &r : got) {
            EXPECT_LE(r.numsig, UPA_NUM_SIG);
            EXPECT_GE(r.numsig, 0);
        }
    }
    // A classic header claiming a huge dimension is refused before the library sizes it.
    std::string huge = full;
    const size_t at = huge.find("mant_level");
    ASSERT_NE(at, std::string::npos);
    huge[at + 12] = '\x7f';
    const std::string hpath = dir.file("huge.nc");
    write_file(hpath, huge);
    EXPECT_LE(read_reports(hpath).size(), 2u);
    // Counts beyond the record's slots are cut.
    const std::string counts = make_cdl_file(dir, "counts", {1000, 925, 850}, " :version = \"2.0\" ;\n");
    std::string cdl = read_file(dir.file("counts.cdl"));
    cdl.replace(cdl.find("num_mant = 3"), 12, "num_mant = 9999");
    cdl.replace(cdl.find("num_sigt = 0"), 12, "num_sigt = -5");
    write_file(dir.file("counts.cdl"), cdl);
    ASSERT_EQ(run("ncgen -o " + vyktest::quote(counts) + " " + vyktest::quote(dir.file("counts.cdl"))).status, 0);
    const std::vector<UPA_report> got = read_reports(counts);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].numman, UPA_NUM_MAN);
    EXPECT_EQ(got[0].numsig, 0);
}

// A file whose header counts 16,777,215 stations while it holds one (made by ncgen, the count
// patched) dumps its one station from the shell, with one message naming both counts, and the
// status of a file read.
TEST(UpaCdf, RecordCountBeyondTheFileDumpsTheStationsHeld)
{
    TempDir dir;
    const std::string made = make_cdl_file(dir, "one", {1000, 925}, " :version = \"2.0\" ;\n");
    std::string bytes = read_file(made);
    bytes.replace(4, 4, std::string("\x00\xff\xff\xff", 4));
    const std::string nc = dir.file("counted.nc");
    write_file(nc, bytes);
    // Bounded in time and size, so that a run through the phantom records fails quickly.
    const vyktest::RunResult r =
        run("ulimit -f 64; timeout 60 " + vyktest::tool("upa_tool") + " dump " + vyktest::quote(nc));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(vyktest::count(r.out, "station "), 1) << r.out.substr(0, 400);
    EXPECT_TRUE(vyktest::has(r.out, "station ABC 72520")) << r.out.substr(0, 400);
    EXPECT_EQ(r.err, "CDF_open: " + nc +
                         ": the header counts 16777215 records, the file holds 1; only those are read\n");
}

// The netCDF-4 screening reaches upper-air files too: a netCDF-4 copy (made by nccopy; the
// kind is named, detection knows classic files) gives the classic file's stations, and one
// cut short gives none.
TEST(UpaCdf, NetCdf4CopyReadsAndOneCutShortGivesNoStations)
{
    TempDir dir;
    const std::string classic = dir.file("u.nc"), nc4 = dir.file("u4.nc"), cut = dir.file("cut.nc");
    ASSERT_EQ(write_reports(classic, UPA_FILE_CDF_STN, {sample_report(), sample_report("B", 2)}),
              0);
    const vyktest::RunResult made =
        run("nccopy -k nc4 " + vyktest::quote(classic) + " " + vyktest::quote(nc4));
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string whole = read_file(nc4);
    write_file(cut, whole.substr(0, whole.size() / 2));
    const auto stations = [](const std::string &path) {
        std::vector<std::string> ids;
        int k = UPA_FILE_CDF_STN;
        const int fd = UPA_open(path.c_str(), UPA_ACCESS_READ, &k);
        if (fd < 0) return ids;
        UPA_info info{};
        UPA_getinfo(fd, &info);
        UPA_report r;
        UPA_initialize(&r);
        for (int n = 0; n < 10 && UPA_read(fd, &r, UPA_READ_ALL, &n) == 0; n++) ids.push_back(r.id);
        UPA_close(fd);
        return ids;
    };
    const std::vector<std::string> want = {"PIT", "B"};
    EXPECT_EQ(stations(classic), want);
    EXPECT_EQ(stations(nc4), want);
    EXPECT_TRUE(stations(cut).empty());
}

// A netCDF-4 file of either layout is copied for the layout's variables alone: one holding
// besides a large variable no reader reads (python3-netCDF4) gives the stations of its classic
// original within a cap that the file copied whole passes.
TEST(UpaCdf, NetCdf4CopyIsMadeOfTheVariablesRead)
{
    TempDir dir;
    for (const int kind : {UPA_FILE_CDF_STN, UPA_FILE_CDF_REP}) {
        SCOPED_TRACE(kind);
        const std::string classic = dir.file("u" + std::to_string(kind) + ".nc"),
                          nc4 = dir.file("u" + std::to_string(kind) + "_4.nc");
        ASSERT_EQ(write_reports(classic, kind, {sample_report(), sample_report("B", 2)}), 0);
        cdf4test::nc4_with_unused(classic, nc4);
        const std::vector<UPA_report> want = read_reports(classic);
        const cdf4test::SmallCap cap;
        const std::vector<UPA_report> got = read_reports(nc4, UPA_READ_ALL, nullptr, nullptr, kind);
        ASSERT_EQ(want.size(), 2u);
        ASSERT_EQ(got.size(), want.size());
        for (size_t s = 0; s < want.size(); s++) {
            EXPECT_STREQ(got[s].id, want[s].id);
            EXPECT_EQ(got[s].wmo, want[s].wmo);
            EXPECT_EQ(got[s].lat, want[s].lat);
            EXPECT_EQ(got[s].lon, want[s].lon);
            expect_same_levels(want[s], got[s]);
        }
        EXPECT_EQ(cdf4test::whole_refused(nc4), "its values pass 8 MiB");
    }
}

// A file of another producer (written by ncgen as CDF-5) whose numbers are packed, marked by
// fill and missing values, or unsigned: read as they are stored; a variable whose packing
// cannot be honoured is left out, named with the file.
TEST(UpaCdf, NumbersAsTheirAttributesSayTheyAreStored)
{
    TempDir dir;
    std::string cdl =
        "netcdf t {\ndimensions:\n station = UNLIMITED ;\n mant_level = 25 ;\n"
        " sigt_level = 200 ;\n sigw_level = 100 ;\n string_len = 11 ;\nvariables:\n"
        " char id(station, string_len) ;\n uint idn(station) ;\n"
        " float lat(station) ;\n  lat:missing_value = -99.f ;\n float lon(station) ;\n"
        " ushort num_mant(station) ;\n int num_sigt(station) ;\n int num_sigw(station) ;\n"
        " short p_man(station, mant_level) ;\n  p_man:scale_factor = 0.1f ;\n"
        "  p_man:_FillValue = -32768s ;\n"
        " short z_man(station, mant_level) ;\n  z_man:add_offset = 10000.f ;\n"
        " float t_man(station, mant_level) ;\n  t_man:_FillValue = -99.9f ;\n"
        " byte td_man(station, mant_level) ;\n  td_man:scale_factor = 0.5f ;\n"
        "  td_man:_Unsigned = \"false\" ;\n"
        " float dir_man(station, mant_level) ;\n  dir_man:scale_factor = 0.f ;\n"
        " float spd_man(station, mant_level) ;\n"
        "data:\n id = \"ABC\", \"DEF\" ;\n idn = 72520, 72528 ;\n lat = 40.5, -99 ;\n"
        " lon = 80.25, 81 ;\n num_mant = 3, 2 ;\n num_sigt = 0, 0 ;\n num_sigw = 0, 0 ;\n";
    const auto row = [&](const char *var, const std::string &a, const std::string &b) {
        cdl += std::string(" ") + var + " = " + a;
        for (int k = 3; k < 25; k++) cdl += ", _";
        cdl += ", " + b;
        for (int k = 3; k < 25; k++) cdl += ", _";
        cdl += " ;\n";
    };
    row("p_man", "10000, 8500, _", "9250, 7000, _");
    row("z_man", "-9900, -8500, _", "-9200, -7000, _");
    row("t_man", "20, -99.9, 15", "18, 12, _");
    row("td_man", "20, -30, 10", "-2, 4, _");
    row("dir_man", "10, 20, 30", "40, 50, _");
    row("spd_man", "5, 6, 7", "8, 9, _");
    cdl += "}\n";
    const std::string cdl_path = dir.file("t.cdl"), path = dir.file("t.nc");
    write_file(cdl_path, cdl);
    const vyktest::RunResult made =
        run("ncgen -b -k cdf5 -o " + vyktest::quote(path) + " " + vyktest::quote(cdl_path));
    ASSERT_EQ(made.status, 0) << made.err;
    vyktest::CaptureStdio cap;
    const std::vector<UPA_report> got = read_reports(path);
    cap.finish();
    EXPECT_EQ(cap.err(), "UPA_getinfo: " + path + ": variable dir_man: scale_factor is 0; not used\n");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].wmo, 72520);
    EXPECT_FLOAT_EQ(got[0].lat, 40.5f);
    EXPECT_TRUE(VYK_is_miss(got[1].lat));
    EXPECT_EQ(got[0].numman, 3);
    EXPECT_EQ(got[1].numman, 2);
    const struct {
        int station, slot;
        float p, h, t, td, spd;
    } levels[] = {
        {0, 0, 1000, 100, 20, 10, 5}, {0, 1, 850, 1500, VYK_MISS, -15, 6},
        {0, 2, VYK_MISS, VYK_MISS, 15, 5, 7}, {1, 0, 925, 800, 18, -1, 8},
        {1, 1, 700, 3000, 12, 2, 9},
    };
    for (const auto &l : levels) {
        SCOPED_TRACE(std::to_string(l.station) + " " + std::to_string(l.slot));
        const UPA_level &m = got[l.station].man[l.slot];
        EXPECT_FLOAT_EQ(m.p, l.p);
        EXPECT_FLOAT_EQ(m.h, l.h);
        EXPECT_FLOAT_EQ(m.t, l.t);
        EXPECT_FLOAT_EQ(m.td, l.td);
        EXPECT_TRUE(VYK_is_miss(m.dir));  // left out
        EXPECT_FLOAT_EQ(m.spd, l.spd);
    }
}

// A file of another producer (ncgen) whose variables state their units: read in the layout's
// units whatever units the file states (pressures in Pa, heights in km, temperatures in K and
// degrees F, speeds in m/s into knots, west longitudes; knots and feet into a metric file),
// and a variable in units no table holds left out, named with the file.
TEST(UpaCdf, UnitsOfAnotherProducerAreConverted)
{
    constexpr double KNOT = 1852.0 / 3600.0;
    const struct {
        bool metric;
        const char *vars;   // CDL of the level variables with their units
        const char *data;   // their data (entries 0 and 1, the rest missing)
        float lon, p1, h1, t1, td1, spd1, wh0, wspd0;  // read: lon, slot 1, wind level 0
        const char *said;   // the warning, "" none
    } rows[] = {
        {false,
         " float p_man(station, mant_level) ;\n  p_man:units = \"Pa\" ;\n"
         " float z_man(station, mant_level) ;\n  z_man:units = \"km\" ;\n"
         " float t_man(station, mant_level) ;\n  t_man:units = \"K\" ;\n"
         " float td_man(station, mant_level) ;\n  td_man:units = \"degF\" ;\n"
         " float spd_man(station, mant_level) ;\n  spd_man:units = \"m s-1\" ;\n"
         " float z_sigw(station, sigw_level) ;\n  z_sigw:units = \"m\" ;\n"
         " float spd_sigw(station, sigw_level) ;\n  spd_sigw:units = \"furlongs\" ;\n"
         " lon:units = \"degrees_west\" ;\n",
         " p_man = 100000, 92500 ;\n z_man = 0.1, 0.8 ;\n t_man = 293.15, 288.15 ;\n"
         " td_man = 50, 41 ;\n spd_man = 5, 10 ;\n z_sigw = 304.8 ;\n spd_sigw = 3 ;\n",
         -80.25f, 925, 800, 15, 5, static_cast<float>(10 / KNOT), 1000, 3,
         "variable spd_sigw: units \"furlongs\" are not read; values taken as knots\n"},
        {true,
         " float P_man(report, mant_level) ;\n  P_man:units = \"hectopascals\" ;\n"
         " float Z_man(report, mant_level) ;\n"
         " float T_man(report, mant_level) ;\n  T_man:units = \"degC\" ;\n"
         " float TD_man(report, mant_level) ;\n  TD_man:units = \"celsius\" ;\n"
         " float SPD_man(report, mant_level) ;\n  SPD_man:units = \"knots\" ;\n"
         " float Z_sigw(report, sigw_level) ;\n  Z_sigw:units = \"ft\" ;\n"
         " float SPD_sigw(report, sigw_level) ;\n  SPD_sigw:units = \"km/h\" ;\n"
         " lon:units = \"degrees_east\" ;\n",
         " P_man = 1000, 925 ;\n Z_man = 100, 800 ;\n T_man = 20, 15 ;\n TD_man = 10, 5 ;\n"
         " SPD_man = 5, 10 ;\n Z_sigw = 1000 ;\n SPD_sigw = 36 ;\n",
         80.25f, 925, 800, 15, 5, 10, 1000, static_cast<float>(10 / KNOT), ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.metric ? "report" : "station");
        const std::string rec = row.metric ? "report" : "station";
        std::string cdl = "netcdf t {\ndimensions:\n " + rec + " = UNLIMITED ;\n mant_level = 25 ;\n"
                          " sigw_level = 100 ;\n string_len = 11 ;\nvariables:\n"
                          " char id(" + rec + ", string_len) ;\n"
                          " float lat(" + rec + ") ;\n  lat:units = \"degrees_north\" ;\n"
                          " float lon(" + rec + ") ;\n int num_mant(" + rec + ") ;\n"
                          " int num_sigw(" + rec + ") ;\n" + row.vars +
                          " :version = \"2.0\" ;\ndata:\n id = \"ABC\" ;\n lat = 40.5 ;\n"
                          " lon = 80.25 ;\n num_mant = 2 ;\n num_sigw = 1 ;\n" + row.data + "}\n";
        TempDir dir;
        const std::string cdl_path = dir.file("t.cdl"), path = dir.file("t.nc");
        write_file(cdl_path, cdl);
        const vyktest::RunResult made =
            run("ncgen -o " + vyktest::quote(path) + " " + vyktest::quote(cdl_path));
        ASSERT_EQ(made.status, 0) << made.err;
        vyktest::CaptureStdio cap;
        const std::vector<UPA_report> got = read_reports(path);
        cap.finish();
        EXPECT_EQ(cap.err(), row.said[0] ? "UPA_getinfo: " + path + ": " + row.said : "");
        ASSERT_EQ(got.size(), 1u);
        const UPA_report &r = got[0];
        EXPECT_FLOAT_EQ(r.lat, 40.5f);
        EXPECT_NEAR(r.lon, row.lon, 1e-4);
        const UPA_level &m = r.man[1];
        EXPECT_NEAR(m.p, row.p1, 1e-3);
        EXPECT_NEAR(m.h, row.h1, 1e-3);
        EXPECT_NEAR(m.t, row.t1, 1e-3);
        EXPECT_NEAR(m.td, row.td1, 1e-3);
        // The metric layout's own conversion to knots is the layout's (x 1.944).
        EXPECT_NEAR(m.spd, row.spd1, 2e-3 * row.spd1);
        ASSERT_EQ(r.numwnd, 1);
        EXPECT_NEAR(r.wnd[0].h, row.wh0, 0.02);
        if (VYK_is_miss(row.wspd0))
            EXPECT_TRUE(VYK_is_miss(r.wnd[0].spd));
        else
            EXPECT_NEAR(r.wnd[0].spd, row.wspd0, 2e-3 * row.wspd0);
    }
}

// netCDF-4 upper-air files from the shell: detected as the classic ones are and read to the
// same stations; one the reading child refuses (chunks far larger than the variables, made by
// nccopy), one cut short, and one whose records lie in a group, each named with its reason and
// a failure status.
TEST(UpaCdf, NetCdf4FilesFromTheShell)
{
    TempDir dir;
    const std::string classic = dir.file("u.nc");
    ASSERT_EQ(write_reports(classic, UPA_FILE_CDF_STN, {sample_report(), sample_report("B", 2)}),
              0);
    const std::string tool = vyktest::tool("upa_tool") + " dump ";
    const vyktest::RunResult want = run(tool + vyktest::quote(classic));
    ASSERT_EQ(want.status, 0) << want.err;
    const std::string nc4 = dir.file("u4.nc"), huge = dir.file("huge.nc"),
                      cut = dir.file("cut.nc"), group = dir.file("group.nc");
    for (const std::string &made :
         {"nccopy -k nc4 " + vyktest::quote(classic) + " " + vyktest::quote(nc4),
          "nccopy -k nc4 -d 1 -c station/100000 " + vyktest::quote(classic) + " " +
              vyktest::quote(huge)})
        ASSERT_EQ(run(made).status, 0) << "nccopy is needed (netcdf-bin): " << made;
    write_file(cut, read_file(nc4).substr(0, 3000));
    write_file(dir.file("g.cdl"), "netcdf g {\ngroup: obs {\n dimensions:\n  station = UNLIMITED ;\n"
                                  " variables:\n  float lat(station) ;\n data:\n  lat = 1 ;\n }\n}\n");
    ASSERT_EQ(run("ncgen -k nc4 -o " + vyktest::quote(group) + " " +
                  vyktest::quote(dir.file("g.cdl")))
                  .status,
              0);
    const struct {
        std::string path;
        std::string err;  // after "UPA_open: PATH: "; "" read
    } rows[] = {
        {nc4, ""},
        {huge, "the netCDF-4 file could not be read (chunks far larger than its variables)"},
        {cut, "damaged netCDF-4 header (cut short: "},
        {group, "no record dimension report (its groups /obs are not read)"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.path);
        const vyktest::RunResult r = run(tool + vyktest::quote(row.path));
        if (row.err.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, want.out);
            EXPECT_EQ(r.err, "");
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("UPA_open: " + row.path + ": " + row.err, 0), 0u) << r.err;
        EXPECT_TRUE(vyktest::has(r.err, "\nupa_tool: cannot read " + row.path + "\n")) << r.err;
        EXPECT_EQ(vyktest::count(r.err, "\n"), 2) << r.err;
    }
}

namespace {

/// How a file of another producer stores its levels.
struct Stored_row {
    const char *name;
    bool top_first;  // every level variable from the top down
    int time_steps;  // a dimension "time" of this size between the record and the level (0 none)
    bool counts;     // num_mant, num_sigt and num_sigw present
    const char *said;  // the warning ("" none): a shape that cannot be read is named
};

/// The station-layout CDL of one station: 17 mandatory entries (the surface at 1013 mb, whose
/// height is 200 m, and 1000 to 10 mb), three significant and three wind levels.
std::string stored_cdl(const Stored_row &row)
{
    const std::vector<float> man_p = {1013, 1000, 925, 850, 700, 500, 400, 300, 250, 200, 150,
                                      100, 70, 50, 30, 20, 10};
    const std::vector<float> sig_p = {1013, 900, 650}, wnd_h = {0, 1000, 3000};
    const std::string time = row.time_steps > 0 ? "time, " : "";
    std::string cdl = "netcdf t {\ndimensions:\n station = UNLIMITED ;\n" +
                      (row.time_steps > 0 ? " time = " + std::to_string(row.time_steps) + " ;\n" : "") +
                      " mant_level = 25 ;\n sigt_level = 200 ;\n sigw_level = 100 ;\n"
                      " string_len = 11 ;\nvariables:\n char id(station, string_len) ;\n"
                      " float lat(station) ;\n float lon(station) ;\n";
    if (row.counts)
        cdl += " int num_mant(station) ;\n int num_sigt(station) ;\n int num_sigw(station) ;\n";
    const char *man[] = {"p_man", "z_man", "t_man"}, *sig[] = {"p_sigt", "t_sigt"},
               *wnd[] = {"z_sigw", "spd_sigw"};
    for (const char *v : man) cdl += std::string(" float ") + v + "(station, " + time + "mant_level) ;\n";
    for (const char *v : sig) cdl += std::string(" float ") + v + "(station, " + time + "sigt_level) ;\n";
    for (const char *v : wnd) cdl += std::string(" float ") + v + "(station, " + time + "sigw_level) ;\n";
    cdl += " :version = \"2.0\" ;\ndata:\n id = \"ABC\" ;\n lat = 40.5 ;\n lon = -80.25 ;\n";
    if (row.counts) cdl += " num_mant = 25 ;\n num_sigt = 3 ;\n num_sigw = 3 ;\n";
    // A variable's values from the bottom up (or the top down), the rest missing, per step.
    auto data = [&](const char *v, std::vector<float> values, int size) {
        if (row.top_first) std::reverse(values.begin(), values.end());
        std::string list;
        for (int step = 0; step < std::max(1, row.time_steps); step++)
            for (int k = 0; k < size; k++)
                list += (list.empty() ? "" : ", ") +
                        (k < static_cast<int>(values.size()) ? std::to_string(values[k]) : "-9999");
        cdl += std::string(" ") + v + " = " + list + " ;\n";
    };
    std::vector<float> z, t;
    for (float p : man_p) {
        z.push_back(p == 1013 ? 200 : std::round(44330 * (1 - std::pow(p / 1013.25f, 0.1903f))));
        t.push_back(15 - 0.0065f * z.back());
    }
    data("p_man", man_p, 25);
    data("z_man", z, 25);
    data("t_man", t, 25);
    data("p_sigt", sig_p, 200);
    data("t_sigt", {15, 8, -10}, 200);
    data("z_sigw", wnd_h, 100);
    data("spd_sigw", {5, 20, 40}, 100);
    return cdl + "}\n";
}

const Stored_row stored_rows[] = {
    {"BottomUp", false, 0, true, ""},
    {"TopFirst", true, 0, true, ""},
    {"TimeOfOneStep", false, 1, true, ""},
    {"TopFirstTimeOfOneStepWithoutCounts", true, 1, false, ""},
    {"WithoutCounts", false, 0, false, ""},
    {"TimeOfTwoSteps", false, 2, true,
     "variable p_man is not one of numbers by record and level (3 dimensions); not used\n"},
};

}  // namespace

// Levels placed by their pressure (wind levels by their height) whatever the order a file
// stores them in; level variables with a dimension of one step between the record and the level
// read, and with a longer one named; a file without the level counts has the levels its
// variables hold.
TEST(UpaCdf, LevelsOfOtherProducersReadOrNamed)
{
    for (const Stored_row &row : stored_rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string cdl_path = dir.file("t.cdl"), path = dir.file("t.nc");
        write_file(cdl_path, stored_cdl(row));
        const vyktest::RunResult made =
            run("ncgen -o " + vyktest::quote(path) + " " + vyktest::quote(cdl_path));
        ASSERT_EQ(made.status, 0) << made.err;
        vyktest::CaptureStdio cap;
        const std::vector<UPA_report> got = read_reports(path);
        const std::vector<UPA_report> at10 = read_reports(path, UPA_MAN_10MB);
        cap.finish();
        ASSERT_EQ(got.size(), 1u);
        const UPA_report &r = got[0];
        if (row.said[0] != '\0') {
            EXPECT_TRUE(has(cap.err(), "UPA_getinfo: " + path + ": " + row.said)) << cap.err();
            EXPECT_EQ(r.man[UPA_MAN_SFC].p, M);
            continue;
        }
        EXPECT_EQ(cap.err(), "");
        EXPECT_FLOAT_EQ(r.elev, 200);
        EXPECT_FLOAT_EQ(r.man[UPA_MAN_SFC].p, 1013);
        EXPECT_FLOAT_EQ(r.man[UPA_MAN_SFC].h, 200);
        for (int s = 1; s <= UPA_MAN_10MB; s++) {
            EXPECT_EQ(UPA_mandatory(r.man[s].p), s) << s;
        }
        EXPECT_NEAR(r.man[5].h, 5575, 5);  // 500 mb
        EXPECT_EQ(r.man[UPA_MAN_ABOVE].p, M);
        EXPECT_FLOAT_EQ(at10[0].man[UPA_MAN_SFC].p, 10);
        EXPECT_FLOAT_EQ(at10[0].elev, 200);
        ASSERT_EQ(r.numsig, 3);
        EXPECT_FLOAT_EQ(r.sig[0].p, 1013);
        EXPECT_FLOAT_EQ(r.sig[1].t, 8);
        EXPECT_FLOAT_EQ(r.sig[2].p, 650);
        ASSERT_EQ(r.numwnd, 3);
        EXPECT_FLOAT_EQ(r.wnd[0].h, 0);
        EXPECT_FLOAT_EQ(r.wnd[2].h, 3000);
        EXPECT_FLOAT_EQ(r.wnd[2].spd, 40);
    }
}

// A file whose dimensions a producer's tool reordered (ncpdq, which makes the first of them the
// unlimited one) reads every station as written: each variable by its dimensions' names; and a
// file that stores the whole mandatory layout from the top down (ncpdq reversing mant_level)
// reads every slot as written, the tropopause, the maximum wind and the levels above 10 mb
// among them.
TEST(UpaCdf, ReorderedAndReversedDimensionsReadAsWritten)
{
    TempDir dir;
    for (int kind : {UPA_FILE_CDF_STN, UPA_FILE_CDF_REP}) {
        const std::string rec = kind == UPA_FILE_CDF_STN ? "station" : "report";
        const std::string path = dir.file(rec + ".nc");
        UPA_report a = sample_report("PIT", 72520, 8, 5), b = sample_report("KBUF", 72528, 3, 4);
        b.man[UPA_MAN_EXTRA] = {3, 40000, -30, M, 60, 40};
        ASSERT_EQ(write_reports(path, kind, {a, b}), 0);
        const std::vector<UPA_report> want = read_reports(path);
        ASSERT_EQ(want.size(), 2u);
        EXPECT_FLOAT_EQ(want[0].man[UPA_MAN_TROP].p, 212);
        for (const std::string &order :
             {"mant_level," + rec, "sigt_level,sigw_level," + rec, "string_len," + rec,
              std::string("-mant_level"), "-mant_level," + rec}) {
            SCOPED_TRACE(rec + " " + order);
            const std::string out = dir.file("r.nc");
            const vyktest::RunResult w = vyktest::ncpdq(order, path, out);
            ASSERT_EQ(w.status, 0) << "ncpdq is needed (nco): " << w.err;
            vyktest::CaptureStdio cap;
            int detected = 0;
            const std::vector<UPA_report> got = read_reports(out, UPA_READ_ALL, &detected);
            const std::vector<UPA_report> trop = read_reports(out, UPA_READ_TROP);
            cap.finish();
            EXPECT_EQ(cap.err(), "");
            EXPECT_EQ(detected, kind);
            ASSERT_EQ(got.size(), 2u);
            for (size_t s = 0; s < 2; s++) {
                EXPECT_STREQ(got[s].id, want[s].id);
                EXPECT_EQ(got[s].wmo, want[s].wmo);
                EXPECT_FLOAT_EQ(got[s].lat, want[s].lat);
                EXPECT_EQ(got[s].elev, want[s].elev);
                expect_same_levels(want[s], got[s], 0);
            }
            ASSERT_EQ(trop.size(), 2u);
            EXPECT_FLOAT_EQ(trop[1].man[UPA_MAN_SFC].p, 212);
        }
    }
}

// A file that lists its mandatory entries from the top down, only those it has: placed by
// pressure, and the two after 10 mb from the bottom up (first in the file), which no pressure
// places, kept as the layout orders them: the tropopause, then the maximum wind.
TEST(UpaCdf, MandatoryEntriesListedTopFirstKeepTheTropopauseAndMaximumWind)
{
    TempDir dir;
    // The maximum wind, the tropopause, 10 to 1000 mb without 925 mb, the surface.
    const std::vector<float> p = {230, 212, 10, 20, 30, 50, 70, 100, 150, 200, 250, 300, 400,
                                  500, 700, 850, 1000, 1013};
    const std::string path = make_cdl_file(dir, "top", p, " :version = \"2.0\" ;\n");
    vyktest::CaptureStdio cap;
    const std::vector<UPA_report> got = read_reports(path);
    cap.finish();
    EXPECT_EQ(cap.err(), "");
    ASSERT_EQ(got.size(), 1u);
    const UPA_report &r = got[0];
    // Entry k: height 100 k, temperature 20 - k.
    EXPECT_FLOAT_EQ(r.man[UPA_MAN_SFC].p, 1013);
    EXPECT_FLOAT_EQ(r.elev, 100.0f * (p.size() - 1));
    EXPECT_FLOAT_EQ(r.man[UPA_MAN_10MB].p, 10);
    EXPECT_FLOAT_EQ(r.man[UPA_MAN_10MB].t, 18);
    EXPECT_EQ(r.man[2].p, M);  // no 925 mb
    EXPECT_FLOAT_EQ(r.man[UPA_MAN_TROP].p, 212);
    EXPECT_FLOAT_EQ(r.man[UPA_MAN_TROP].t, 19);
    EXPECT_FLOAT_EQ(r.man[UPA_MAN_MWND].p, 230);
    EXPECT_FLOAT_EQ(r.man[UPA_MAN_MWND].spd, 0);
    EXPECT_EQ(r.man[UPA_MAN_EXTRA].p, M);
}

namespace {

/// A mandatory entry as a file stores it: pressure, height, temperature and wind speed.
struct Entry {
    float p, h, t, spd;
};

/// One station of the station layout, through ncgen: the mandatory entries, the significant
/// levels (pressure, temperature) and the wind levels (height, speed), each in the order given.
std::string entries_file(const TempDir &dir, const std::vector<Entry> &man,
                         const std::vector<std::pair<float, float>> &sig,
                         const std::vector<std::pair<float, float>> &wnd)
{
    std::string cdl = "netcdf t {\ndimensions:\n station = UNLIMITED ;\n mant_level = 25 ;\n"
                      " sigt_level = 200 ;\n sigw_level = 100 ;\n string_len = 11 ;\nvariables:\n"
                      " char id(station, string_len) ;\n int num_mant(station) ;\n"
                      " int num_sigt(station) ;\n int num_sigw(station) ;\n";
    for (const char *v : {"p_man", "z_man", "t_man", "spd_man"})
        cdl += std::string(" float ") + v + "(station, mant_level) ;\n";
    for (const char *v : {"p_sigt", "t_sigt"}) cdl += std::string(" float ") + v + "(station, sigt_level) ;\n";
    for (const char *v : {"z_sigw", "spd_sigw"}) cdl += std::string(" float ") + v + "(station, sigw_level) ;\n";
    cdl += " :version = \"2.0\" ;\ndata:\n id = \"ABC\" ;\n num_mant = " + std::to_string(man.size()) +
           " ;\n num_sigt = " + std::to_string(sig.size()) + " ;\n num_sigw = " + std::to_string(wnd.size()) +
           " ;\n";
    auto list = [&](const char *v, size_t size, size_t n, auto value) {
        cdl += std::string(" ") + v + " =";
        for (size_t k = 0; k < size; k++)
            cdl += (k ? ", " : " ") + std::to_string(k < n ? value(k) : M);
        cdl += " ;\n";
    };
    list("p_man", 25, man.size(), [&](size_t k) { return man[k].p; });
    list("z_man", 25, man.size(), [&](size_t k) { return man[k].h; });
    list("t_man", 25, man.size(), [&](size_t k) { return man[k].t; });
    list("spd_man", 25, man.size(), [&](size_t k) { return man[k].spd; });
    list("p_sigt", 200, sig.size(), [&](size_t k) { return sig[k].first; });
    list("t_sigt", 200, sig.size(), [&](size_t k) { return sig[k].second; });
    list("z_sigw", 100, wnd.size(), [&](size_t k) { return wnd[k].first; });
    list("spd_sigw", 100, wnd.size(), [&](size_t k) { return wnd[k].second; });
    const std::string cdl_path = dir.file("e.cdl"), nc = dir.file("e.nc");
    write_file(cdl_path, cdl + "}\n");
    const vyktest::RunResult r = run("ncgen -o " + vyktest::quote(nc) + " " + vyktest::quote(cdl_path));
    EXPECT_EQ(r.status, 0) << r.err;
    return nc;
}

// One ascent: the surface, 1000 to 10 mb, a tropopause at 212 mb and a maximum wind at 250 mb,
// which carries a height and no temperature; two significant levels at 850 mb and two wind
// levels at 3000 ft.
const Entry SFC = {1013, 200, 15, 5}, TROP = {212, 11400, -57, 30}, MWND = {250, 10400, M, 60};
const std::vector<Entry> MANDATORY = {
    {1000, 110, 14, 6},     {925, 760, 10, 7},      {850, 1460, 6, 8},      {700, 3010, -4, 9},
    {500, 5570, -20, 10},   {400, 7180, -30, 11},   {300, 9160, -44, 12},   {250, 10360, -52, 13},
    {200, 11790, -56, 14},  {150, 13610, -57, 15},  {100, 16180, -60, 16},  {70, 18440, -62, 17},
    {50, 20580, -60, 18},   {30, 23850, -55, 19},   {20, 26480, -50, 20},   {10, 31060, -45, 21},
};
const std::vector<std::pair<float, float>> SIG = {{1013, 15}, {850, 6}, {850, 4}, {500, -20}};
const std::vector<std::pair<float, float>> WND = {{0, 5}, {3000, 20}, {3000, 25}, {10000, 40}};

/// How a producer stores the ascent's mandatory entries from the top down.
struct Top_first_row {
    const char *name;
    std::vector<Entry> (*entries)();
};

std::vector<Entry> top_down(std::vector<Entry> v)
{
    std::reverse(v.begin(), v.end());
    return v;
}

/// Sorted by rising height; entries of one pressure in the layout's order (mandatory first) or
/// the other way round.
std::vector<Entry> by_pressure(bool mandatory_first)
{
    std::vector<Entry> v = {SFC};
    v.insert(v.end(), MANDATORY.begin(), MANDATORY.end());
    v.push_back(TROP);
    v.insert(mandatory_first ? v.end() : v.begin(), MWND);
    std::stable_sort(v.begin(), v.end(), [](const Entry &a, const Entry &b) { return a.p < b.p; });
    return v;
}

const Top_first_row top_first_rows[] = {
    // The layout's order from the top down, only the entries held.
    {"LayoutTopDown", [] {
         std::vector<Entry> v = {SFC};
         v.insert(v.end(), MANDATORY.begin(), MANDATORY.end());
         v.push_back(TROP);
         v.push_back(MWND);
         return top_down(v);
     }},
    {"ByPressureMandatoryFirst", [] { return by_pressure(true); }},
    {"ByPressureMaximumWindFirst", [] { return by_pressure(false); }},
    // The pressure levels from the top down, the tropopause and the maximum wind after them.
    {"PressureLevelsTopDownSpecialEntriesAfter", [] {
         std::vector<Entry> v = top_down(MANDATORY);
         v.push_back(SFC);
         v.push_back(TROP);
         v.push_back(MWND);
         return v;
     }},
};

void expect_entry(const UPA_level &got, const Entry &want)
{
    EXPECT_EQ(got.p, want.p);
    EXPECT_EQ(got.h, want.h);
    EXPECT_EQ(got.t, want.t);
    EXPECT_EQ(got.spd, want.spd);
}

}  // namespace

// A file that stores an ascent from the top down, with a maximum wind at the pressure of a
// mandatory level (250 mb), reads each entry into its own slot with its own values, whichever
// of the two entries of one pressure the file stores first; its significant and wind levels of
// one pressure or height come bottom up, each with its own values.
TEST(UpaCdf, TopFirstEntriesOfOnePressureKeepTheirOwnValues)
{
    for (const Top_first_row &row : top_first_rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::vector<std::pair<float, float>> sig(SIG.rbegin(), SIG.rend()),
            wnd(WND.rbegin(), WND.rend());
        const std::string path = entries_file(dir, row.entries(), sig, wnd);
        vyktest::CaptureStdio cap;
        const std::vector<UPA_report> got = read_reports(path);
        cap.finish();
        EXPECT_EQ(cap.err(), "");
        ASSERT_EQ(got.size(), 1u);
        const UPA_report &r = got[0];
        expect_entry(r.man[UPA_MAN_SFC], SFC);
        for (int s = 1; s <= UPA_MAN_10MB; s++) {
            SCOPED_TRACE(s);
            expect_entry(r.man[s], MANDATORY[static_cast<size_t>(s - 1)]);
        }
        expect_entry(r.man[UPA_MAN_TROP], TROP);
        expect_entry(r.man[UPA_MAN_MWND], MWND);
        EXPECT_EQ(r.man[UPA_MAN_EXTRA].p, M);
        ASSERT_EQ(r.numsig, 4);
        for (size_t i = 0; i < SIG.size(); i++) {
            EXPECT_EQ(r.sig[i].p, SIG[i].first) << i;
            EXPECT_EQ(r.sig[i].t, SIG[i].second) << i;
        }
        ASSERT_EQ(r.numwnd, 4);
        for (size_t i = 0; i < WND.size(); i++) {
            EXPECT_EQ(r.wnd[i].h, WND[i].first) << i;
            EXPECT_EQ(r.wnd[i].spd, WND[i].second) << i;
        }
    }
}

// A netCDF file of neither upper-air layout (a grid) is refused by name, with a failure
// status, where it was taken for the metric layout and dumped nothing with status 0.
TEST(UpaCdf, NetCdfFileOfNoUpperAirLayoutIsRefused)
{
    TempDir dir;
    const std::string cdl = dir.file("g.cdl"), nc = dir.file("g.nc");
    write_file(cdl, "netcdf g {\ndimensions:\n time = UNLIMITED ;\n lat = 2 ;\n lon = 2 ;\n"
                    "variables:\n float T(time, lat, lon) ;\n float lat(lat) ;\n"
                    "data:\n T = 1, 2, 3, 4 ;\n lat = 1, 2 ;\n}\n");
    ASSERT_EQ(run("ncgen -o " + vyktest::quote(nc) + " " + vyktest::quote(cdl)).status, 0);
    const vyktest::RunResult r = run(vyktest::tool("upa_tool") + " dump " + vyktest::quote(nc));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "UPA_open: " + nc + ": a netCDF file of no upper-air layout (no dimension "
                     "\"station\" or \"report\", no variable of the layouts)\nupa_tool: cannot "
                     "read " + nc + "\n");
    // A metric file named by its variables alone, without the layouts' dimensions, is read.
    const std::string bare = dir.file("bare.nc");
    write_file(cdl, "netcdf b {\ndimensions:\n obs = UNLIMITED ;\n lev = 25 ;\nvariables:\n"
                    " float P_man(obs, lev) ;\ndata:\n P_man = 1000 ;\n}\n");
    ASSERT_EQ(run("ncgen -o " + vyktest::quote(bare) + " " + vyktest::quote(cdl)).status, 0);
    int kind = 0;
    const std::vector<UPA_report> got = read_reports(bare, UPA_READ_ALL, &kind);
    EXPECT_EQ(kind, UPA_FILE_CDF_REP);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FLOAT_EQ(got[0].man[0].p, 1000);
}

}  // namespace upa_cdf_test
