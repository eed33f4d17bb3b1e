// The profiler file reader: both netCDF layouts from CDL fixtures made with ncgen (the edge
// cases as a table of expected reports), detection of the file kind, opening, rewinding, and
// hostile files (truncated, huge dimensions, wrong types, absurd record counts); and the forms
// real data come in, through the program: the sample series copied to netCDF-4 by nccopy and
// its bulletins re-framed as WMO bulletins and as bare messages draw the pictures the series
// draws as written.
#include "prfdisp_batch.h"
#include "test_util.h"
#include "vykcdf.h"
#include "vykprf.h"

#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The file's own names: the test programs are compiled a batch of files at a time.
namespace prf_test {

using vyktest::CaptureStdio;
using vyktest::quote;
using vyktest::read_file;
using vyktest::RunResult;
using vyktest::run;
using vyktest::TempDir;
using vyktest::write_file;

namespace {

constexpr float M = VYK_MISS;

std::string fixture(const std::string &name)
{
    return read_file(vyktest::data("profiler/" + name));
}

/// Makes a classic netCDF file from CDL text with ncgen and returns its path.
std::string make_nc(const TempDir &dir, const std::string &name, const std::string &cdl)
{
    const std::string cdl_path = dir.file(name + ".cdl"), nc_path = dir.file(name + ".nc");
    write_file(cdl_path, cdl);
    const auto r = run("ncgen -b -k nc3 -o " + quote(nc_path) + " " + quote(cdl_path));
    EXPECT_EQ(r.status, 0) << r.err;
    return nc_path;
}

/// text with every `from` replaced by `to` (at least one must be there).
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    for (; at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

/// Messages with every name of a file (path) replaced by another (name).
std::string named_as(std::string messages, const std::string &path, const std::string &name)
{
    for (size_t at; (at = messages.find(path)) != std::string::npos;)
        messages.replace(at, path.size(), name);
    return messages;
}

/// A copy of a netCDF file in another format (kind: nc4, nc7) made by nccopy.
std::string nccopy(const std::string &path, const char *kind)
{
    const std::string copy = path.substr(0, path.rfind('.')) + "_" + kind + ".nc";
    const auto r = run(std::string("nccopy -k ") + kind + " " + quote(path) + " " + quote(copy));
    EXPECT_EQ(r.status, 0) << "nccopy is needed (netcdf-bin): " << r.err;
    return copy;
}

/// A copy of a netCDF-4 file behind a user block of text (512 bytes), made by h5jam.
std::string h5jam(const TempDir &dir, const std::string &path)
{
    const std::string block = dir.file("user_block.txt"), out = path + ".jammed";
    write_file(block, "profiler data, user block\n");
    const auto r = run("h5jam -u " + quote(block) + " -i " + quote(path) + " -o " + quote(out));
    EXPECT_EQ(r.status, 0) << "h5jam is needed (hdf5-tools): " << r.err;
    return out;
}

struct File_reports {
    int handle = -1;
    int kind = 0;
    PRF_info info = {};
    std::vector<PRF_report> reports;
};

/// Opens a file with detection and reads every report at the reader's own position.
File_reports read_all(const std::string &path, size_t limit = 1000)
{
    File_reports f;
    f.handle = PRF_open(path.c_str(), 0, &f.kind);
    if (f.handle == -1)
        return f;
    EXPECT_EQ(PRF_getinfo(f.handle, &f.info), 0);
    PRF_report r;
    while (f.reports.size() < limit && PRF_read(f.handle, &r, 0, nullptr) == 1)
        f.reports.push_back(r);
    EXPECT_EQ(PRF_close(f.handle), 0);
    return f;
}

class Prf : public ::testing::Test {
protected:
    void TearDown() override { PRF_close(0); }
    std::string station() { return make_nc(dir, "station", fixture("station.cdl")); }
    std::string record() { return make_nc(dir, "record", fixture("record.cdl")); }
    TempDir dir;
};

// ---------------------------------------------------------------------------------------------
// The edge cases of both layouts
// ---------------------------------------------------------------------------------------------

struct Level_row {
    float h, u, v, w, hdev, vdev;
    int q;
};

struct Report_row {
    const char *file;  // fixture
    size_t index;      // report read in that order
    const char *id;
    float lat, lon, elev;
    float pres, temp, dewp, dir, spd, rain;
    std::vector<Level_row> levels;
};

const Report_row report_rows[] = {
    // Longitude 105 read as -105; quality 10 with u = 150 keeps v and w; quality 9 loses all
    // five; 2000 m twice keeps the low level; 2500 m three times keeps the first.
    {"station", 0, "ST1", 40.5f, -105, 1500, 850, 20, 10, 180, 5, 0,
     {{500, M, 1.5f, 0.1f, 1.1f, 0.5f, 10},
      {1000, 2, 2.5f, 0.2f, 1.2f, 0.6f, 10},
      {1500, M, M, M, M, M, 9},
      {2000, 4, 4.5f, 0.4f, 1.4f, 0.8f, 10},
      {2500, 25, 26, 0.6f, 2.2f, 1.6f, 10}}},
    // -80 read as 80; limits kept, values beyond them missing; 2000 m: the low u is missing so
    // the high level's values are taken; 2500 m: the first has no u, the second's are taken.
    {"station", 1, "ST2", 42.25f, 80, 524, M, M, 100, 360, M, M,
     {{500, 1, 1.5f, 0.1f, 1.1f, 0.5f, 10},
      {1000, 2, 2.5f, 0.2f, 1.2f, 0.6f, 10},
      {1500, 3, 3.5f, 0.3f, 1.3f, 0.7f, 10},
      {2000, 20, 21, 0.5f, 2.1f, 1.5f, 10},
      {2500, 26, 27, 0.7f, 2.3f, 1.7f, 10}}},
    // The identifier with a control character is passed over: ST4 comes third.
    {"station", 2, "ST4", 31.875f, -92.5f, 56, 1010, 30, 20, 190, 3, 1.25f,
     {{500, -1, -1.5f, 0, 1, 1, 10},
      {1000, -2, -2.5f, 0, 1, 1, 10},
      {1500, -3, -3.5f, 0, 1, 1, 10},
      {2000, -4, -4.5f, 0, 1, 1, 10},
      {2500, -25, -26, 0, 2, 1, 10}}},
    // Relative humidity in the dew-point field (85 % at 25 C: a dew point of 22.3 C by Bolton's
    // formula; RC2's 101 % is out of range); quality 9 kept (range screen only); 1000 m: the
    // first level's u = 150 is out of range, so the second level's values are taken.
    {"record", 0, "RC1", 36.5f, -97.5f, 300, 980, 25, 22.3f, 170, 4, 0.5f,
     {{500, 1, 1.5f, 0.1f, 1.1f, 0.5f, 9},
      {1000, 3, 3.5f, 0.3f, 1.3f, 0.7f, 10},
      {1500, 4, 4.5f, 0.4f, 1.4f, 0.8f, 0}}},
    {"record", 1, "RC2", 35.75f, -95.875f, 219, 985, 24, M, 175, 6, 0,
     {{500, 1, 1.5f, 0.1f, 1.1f, 0.5f, 10},
      {1000, 2, 2.5f, 0.2f, 1.2f, 0.6f, 10},
      {1500, 4, 4.5f, 0.4f, 1.4f, 0.8f, 10}}},
};

TEST_F(Prf, EdgeCasesOfBothLayouts)
{
    const File_reports st = read_all(station()), rc = read_all(record());
    EXPECT_EQ(st.kind, PRF_STATION);
    EXPECT_EQ(rc.kind, PRF_RECORD);
    ASSERT_EQ(st.reports.size(), 3u);
    ASSERT_EQ(rc.reports.size(), 2u);
    for (const Report_row &row : report_rows) {
        SCOPED_TRACE(std::string(row.file) + " " + row.id);
        const PRF_report &r = (std::string(row.file) == "station" ? st : rc).reports[row.index];
        EXPECT_STREQ(r.id, row.id);
        const float got[] = {r.lat, r.lon, r.elev, r.pres, r.temp, r.dewp, r.dir, r.spd, r.rain};
        const float want[] = {row.lat, row.lon, row.elev, row.pres, row.temp,
                              row.dewp, row.dir, row.spd, row.rain};
        for (size_t k = 0; k < std::size(got); k++) {
            if (&got[k] == &got[5])  // the dew point: a derived one within rounding
                EXPECT_NEAR(got[k], want[k], 0.05) << "dew point";
            else
                EXPECT_FLOAT_EQ(got[k], want[k]) << "station field " << k;
        }
        ASSERT_EQ(r.num_levels, static_cast<int>(row.levels.size()));
        for (size_t i = 0; i < row.levels.size(); i++) {
            const PRF_level &l = r.lev[i];
            const Level_row &e = row.levels[i];
            SCOPED_TRACE("level " + std::to_string(i));
            EXPECT_FLOAT_EQ(l.h, e.h);
            EXPECT_FLOAT_EQ(l.u, e.u);
            EXPECT_FLOAT_EQ(l.v, e.v);
            EXPECT_FLOAT_EQ(l.w, e.w);
            EXPECT_FLOAT_EQ(l.hdev, e.hdev);
            EXPECT_FLOAT_EQ(l.vdev, e.vdev);
            EXPECT_EQ(l.q, e.q);
        }
        // Levels beyond those in use are empty.
        for (int i = r.num_levels; i < PRF_MAX_LEVELS; i++)
            ASSERT_TRUE(VYK_is_miss(r.lev[i].h) && VYK_is_miss(r.lev[i].u)) << i;
    }
}

TEST_F(Prf, HeaderHoldsTheDateAndTheRecordCount)
{
    for (const std::string &path : {station(), record()}) {
        SCOPED_TRACE(path);
        const File_reports f = read_all(path);
        EXPECT_EQ(f.info.num_stat, path == dir.file("station.nc") ? 4 : 2);
        EXPECT_EQ(f.info.date.year, 2024);
        EXPECT_EQ(f.info.date.month, 5);
        EXPECT_EQ(f.info.date.day, 14);
        EXPECT_EQ(f.info.date.hour, 12);
        EXPECT_STREQ(f.info.datim, "1200Z 14 MAY 24");
    }
}

TEST_F(Prf, BlankFirstIdentifierYieldsNoReports)
{
    const std::string path =
        make_nc(dir, "blank", replaced(fixture("station.cdl"), "\"ST1\"", "\"      \""));
    const File_reports f = read_all(path);
    EXPECT_EQ(f.info.num_stat, 4);
    EXPECT_TRUE(f.reports.empty());
}

TEST_F(Prf, RefusedIdentifierMovesTheCallersCounterOn)
{
    const std::string path = station();
    int kind = 0;
    const int fd = PRF_open(path.c_str(), 0, &kind);
    PRF_info info = {};
    PRF_getinfo(fd, &info);
    PRF_report r;
    int counter = 2;
    CaptureStdio cap;
    EXPECT_EQ(PRF_read(fd, &r, 0, &counter), 1);
    cap.finish();
    EXPECT_STREQ(r.id, "ST4");
    EXPECT_EQ(counter, 3);
    EXPECT_EQ(cap.err(), "PRF_read: " + path + ": record 2: station identifier with characters "
                         "that are not printable; skipped\n");
    counter = 4;
    EXPECT_EQ(PRF_read(fd, &r, 0, &counter), -1);
    counter = -5;
    EXPECT_EQ(PRF_read(fd, &r, 0, &counter), -1);
}

TEST_F(Prf, RewindWithAndWithoutACounter)
{
    const std::string path = record();
    struct Case {
        int counter;     // after the rewind; -1 reads at the reader's own position
        const char *id;  // what is read
    } cases[] = {{-1, "RC1"}, {0, "RC1"}, {1, "RC2"}, {2, nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.counter);
        int kind = 0;
        const int fd = PRF_open(path.c_str(), 0, &kind);
        PRF_info info = {};
        PRF_getinfo(fd, &info);
        PRF_report r;
        // Own position: every report once, then the end, again and again.
        EXPECT_EQ(PRF_read(fd, &r, 0, nullptr), 1);
        EXPECT_STREQ(r.id, "RC1");
        int own = -1;
        EXPECT_EQ(PRF_read(fd, &r, 0, &own), 1);
        EXPECT_STREQ(r.id, "RC2");
        EXPECT_EQ(PRF_read(fd, &r, 0, nullptr), -1);
        EXPECT_EQ(PRF_read(fd, &r, 0, nullptr), -1);
        EXPECT_EQ(PRF_rewind(fd), 0);
        int counter = c.counter;
        const int result = PRF_read(fd, &r, 0, &counter);
        if (c.id == nullptr) {
            EXPECT_EQ(result, -1);
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_STREQ(r.id, c.id);
        }
        EXPECT_EQ(PRF_close(fd), 0);
    }
}

TEST_F(Prf, PrintedReport)
{
    const File_reports f = read_all(record());
    CaptureStdio cap;
    PRF_print_report(M_PRINT, &f.reports[0]);
    PRF_print_report(M_DEBUG_D, &f.reports[0]);  // not shown
    cap.finish();
    EXPECT_EQ(cap.out(),
              "ID: RC1\n"
              "LAT:   36.50\n"
              "LON:  -97.50\n"
              "ELEV:    300\n"
              "Z:    500  U:    1.00 V:    1.50 W:    0.10 HDev:    1.10 VDev:    0.50   9\n"
              "Z:   1000  U:    3.00 V:    3.50 W:    0.30 HDev:    1.30 VDev:    0.70  10\n"
              "Z:   1500  U:    4.00 V:    4.50 W:    0.40 HDev:    1.40 VDev:    0.80   0\n");
}

TEST_F(Prf, InitializeEmptiesAReport)
{
    PRF_report r;
    std::memset(&r, 0x55, sizeof r);
    r.wmo = 72469;
    EXPECT_EQ(PRF_initialize(&r), 0);
    EXPECT_STREQ(r.id, "");
    EXPECT_EQ(r.wmo, 72469);
    for (float f : {r.lat, r.lon, r.elev, r.pres, r.temp, r.dewp, r.dir, r.spd, r.rain})
        EXPECT_TRUE(VYK_is_miss(f));
    EXPECT_EQ(r.num_levels, 0);
    for (const PRF_level &l : r.lev)
        ASSERT_TRUE(VYK_is_miss(l.h) && VYK_is_miss(l.vdev) && l.q == VYK_MISS);
}

// ---------------------------------------------------------------------------------------------
// Detection and opening
// ---------------------------------------------------------------------------------------------

TEST_F(Prf, KindOfAFile)
{
    // Section 0 of a message: the mark, a total length of 64 octets, edition 3 (4 for one the
    // reader skips by name).
    const std::string section0("BUFR\0\0\x40\x03", 8), edition4("BUFR\0\0\x40\x04", 8);
    write_file(dir.file("stars"), "****\nBUFR....7777");
    write_file(dir.file("newline"), "\n\nBUFR");
    write_file(dir.file("heading"), "GZUS55 KWBC 141200\r\r\nBUFR");
    write_file(dir.file("wmo"), "\x01\r\r\n001\r\r\nIUPB41 KBOU 141200\r\r\n" + section0);
    write_file(dir.file("wmo_edition4"), "\x01\r\r\n001\r\r\nIUPB41 KBOU 141200\r\r\n" + edition4);
    write_file(dir.file("wmo_bufr_heading"),
               "\x01\r\r\n001\r\r\nIUPA51 BUFR KWBC 141200\r\r\n" + section0);
    write_file(dir.file("bufr_heading_text"), "IUPA51 BUFR KWBC 141200\r\r\nno message\n");
    write_file(dir.file("wmo_length"),
               "0000000123\x01\r\r\n00001\r\r\nIUPB41 KBOU 141200\r\r\n" + section0);
    write_file(dir.file("bare"), section0 + "...");
    write_file(dir.file("junk_mark"), "\xee\x05" + section0);
    write_file(dir.file("text_mark"), "a text on BUFR files\n");
    write_file(dir.file("text"), "profiler report\n");
    write_file(dir.file("cdf_text"), "CDF is a text here\n");
    write_file(dir.file("empty"), "");
    write_file(dir.file("bare_bufr"), "BUFR");
    // netCDF-4 copies (also of the classic model, and after a user block), and one cut short.
    const std::string station4 = nccopy(station(), "nc4");
    write_file(dir.file("cut4"), read_file(station4).substr(0, read_file(station4).size() / 2));
    const struct {
        std::string path;
        int kind;
    } cases[] = {
        {dir.file("stars"), PRF_BUFR},     {dir.file("newline"), PRF_BUFR},
        {dir.file("heading"), PRF_BUFR},   {dir.file("wmo"), PRF_BUFR},
        {dir.file("wmo_edition4"), PRF_BUFR}, {dir.file("wmo_length"), PRF_BUFR},
        {dir.file("wmo_bufr_heading"), PRF_BUFR}, {dir.file("bufr_heading_text"), -1},
        {dir.file("bare"), PRF_BUFR},      {dir.file("junk_mark"), -1},
        {dir.file("text_mark"), -1},       {station(), PRF_STATION},
        {record(), PRF_RECORD},            {station4, PRF_STATION},
        {nccopy(station(), "nc7"), PRF_STATION}, {nccopy(record(), "nc4"), PRF_RECORD},
        {nccopy(record(), "nc7"), PRF_RECORD},   {h5jam(dir, station4), PRF_STATION},
        {dir.file("cut4"), -1},            {dir.file("text"), -1},
        {dir.file("cdf_text"), -1},        {dir.file("empty"), -1},
        {dir.file("bare_bufr"), -1},       {dir.file("missing"), -1},
        {dir.path(), -1},                  {"", -1},
        {"-", -1},  // never the standard input
        {"|touch " + dir.file("ran"), -1},  // never a command
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        CaptureStdio cap;
        EXPECT_EQ(PRF_chktype(c.path.c_str()), c.kind);
        cap.finish();
        EXPECT_EQ(cap.out() + cap.err(), "");  // detection is silent
    }
    EXPECT_EQ(PRF_chktype(nullptr), -1);
    EXPECT_TRUE(read_file(dir.file("ran")).empty() && access(dir.file("ran").c_str(), F_OK) != 0);
}

/// Whether two reports hold the same station, surface values and levels.
void expect_same(const PRF_report &a, const PRF_report &b)
{
    EXPECT_STREQ(a.id, b.id);
    const float fa[] = {a.lat, a.lon, a.elev, a.pres, a.temp, a.dewp, a.dir, a.spd, a.rain};
    const float fb[] = {b.lat, b.lon, b.elev, b.pres, b.temp, b.dewp, b.dir, b.spd, b.rain};
    for (size_t k = 0; k < std::size(fa); k++)
        EXPECT_EQ(fa[k], fb[k]) << a.id << " field " << k;
    ASSERT_EQ(a.num_levels, b.num_levels) << a.id;
    for (int i = 0; i < a.num_levels; i++) {
        const PRF_level &x = a.lev[i], &y = b.lev[i];
        EXPECT_TRUE(x.h == y.h && x.u == y.u && x.v == y.v && x.w == y.w && x.hdev == y.hdev &&
                    x.vdev == y.vdev && x.q == y.q)
            << a.id << " level " << i;
    }
}

// A netCDF-4 file (the default of today's writers) is read through the library as a classic
// one: copies of both layouts, of the enhanced and the classic model, give the classic file's
// header and reports, read at the reader's own position and through a counter.
TEST_F(Prf, NetCdf4CopiesReadAsTheClassicFile)
{
    for (const std::string &classic : {station(), record()}) {
        CaptureStdio classic_cap;
        const File_reports want = read_all(classic);
        classic_cap.finish();
        ASSERT_GE(want.reports.size(), 2u);
        for (const char *kind : {"nc4", "nc7"}) {
            SCOPED_TRACE(classic + " " + kind);
            const std::string copy = nccopy(classic, kind);
            CaptureStdio cap;
            const File_reports got = read_all(copy);
            cap.finish();
            // The same warnings, each naming the file read.
            EXPECT_EQ(named_as(cap.out() + cap.err(), copy, classic),
                      classic_cap.out() + classic_cap.err());
            EXPECT_EQ(got.kind, want.kind);
            EXPECT_EQ(got.info.num_stat, want.info.num_stat);
            EXPECT_STREQ(got.info.datim, want.info.datim);
            ASSERT_EQ(got.reports.size(), want.reports.size());
            for (size_t k = 0; k < want.reports.size(); k++)
                expect_same(got.reports[k], want.reports[k]);
            // Records reached through the caller's counter, after a rewind.
            int type = 0;
            const int fd = PRF_open(copy.c_str(), 0, &type);
            ASSERT_NE(fd, -1);
            PRF_info info = {};
            PRF_getinfo(fd, &info);
            PRF_report r;
            EXPECT_EQ(PRF_rewind(fd), 0);
            int counter = static_cast<int>(want.reports.size()) - 1;
            ASSERT_EQ(PRF_read(fd, &r, 0, &counter), 1);
            expect_same(r, want.reports.back());
            EXPECT_EQ(PRF_close(fd), 0);
        }
    }
}

TEST_F(Prf, NetcdfReportsAreOnAgainAfterATrialOpen)
{
    write_file(dir.file("cdf_text"), "CDF is a text here\n");
    for (const std::string &path : {dir.file("cdf_text"), station()}) {
        SCOPED_TRACE(path);
        CDF_print_errors(0);
        int kind = 0;
        PRF_chktype(path.c_str());
        EXPECT_TRUE(ncopts & NC_VERBOSE);
        CDF_print_errors(0);
        const int fd = PRF_open(path.c_str(), 0, &kind);
        EXPECT_TRUE(ncopts & NC_VERBOSE);
        CDF_print_errors(0);
        kind = PRF_RECORD;  // a failed open of a given kind
        PRF_open((path + ".none").c_str(), 0, &kind);
        EXPECT_TRUE(ncopts & NC_VERBOSE);
        if (fd != -1)
            PRF_close(fd);
    }
}

TEST_F(Prf, OpenAndClose)
{
    const std::string path = station();
    const std::string before = read_file(path);
    int kind = 0;
    EXPECT_EQ(PRF_open(path.c_str(), 1, &kind), -1);  // detection reads only
    EXPECT_EQ(kind, 0);
    kind = PRF_STATION;
    EXPECT_EQ(PRF_open(path.c_str(), 1, &kind), -1);  // never made anew
    EXPECT_EQ(read_file(path), before);
    kind = 42;
    EXPECT_EQ(PRF_open(path.c_str(), 0, &kind), -1);
    EXPECT_EQ(PRF_open(path.c_str(), 0, nullptr), -1);
    EXPECT_EQ(PRF_open(nullptr, 0, &kind), -1);

    // Nothing open: every operation fails.
    PRF_info info = {};
    PRF_report r;
    EXPECT_EQ(PRF_getinfo(0, &info), -1);
    EXPECT_EQ(PRF_read(0, &r, 0, nullptr), -1);
    EXPECT_EQ(PRF_rewind(0), -1);
    EXPECT_EQ(PRF_close(0), -1);

    // A second open replaces the first (which is closed); a close ends both.
    kind = 0;
    EXPECT_GE(PRF_open(path.c_str(), 0, &kind), 0);
    kind = 0;
    const int fd = PRF_open(record().c_str(), 0, &kind);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(kind, PRF_RECORD);
    EXPECT_EQ(PRF_getinfo(fd, &info), 0);
    EXPECT_EQ(PRF_read(fd, &r, 0, nullptr), 1);
    EXPECT_STREQ(r.id, "RC1");
    EXPECT_EQ(PRF_close(fd), 0);
    EXPECT_EQ(PRF_close(fd), -1);
}

/// The number of file descriptors this process holds.
int open_descriptors()
{
    const auto r = run("ls /proc/" + std::to_string(getpid()) + "/fd | wc -l");
    return std::stoi(r.out);
}

TEST_F(Prf, DetectedFilesAreOpenedOnceAndClosedWithTheReader)
{
    const std::string paths[] = {station(), record()};
    PRF_chktype(paths[0].c_str());  // whatever the netCDF library keeps open from its first use
    const int before = open_descriptors();
    for (int round = 0; round < 3; round++)
        for (const std::string &path : paths) {
            SCOPED_TRACE(path);
            int kind = 0;
            const int fd = PRF_open(path.c_str(), 0, &kind);
            ASSERT_GE(fd, 0);
            // The detection's descriptor is the one the file is read through, whole: none
            // stays open while the file is read (two, when the library opened it again).
            EXPECT_EQ(open_descriptors(), before);
            PRF_info info = {};
            PRF_report r;
            EXPECT_EQ(PRF_getinfo(fd, &info), 0);
            EXPECT_EQ(PRF_read(fd, &r, 0, nullptr), 1);
            EXPECT_EQ(PRF_close(fd), 0);
            EXPECT_EQ(open_descriptors(), before);
            int format = 0;
            EXPECT_EQ(nc_inq_format(fd, &format), NC_EBADID);  // the library's file is closed
        }
    // A second file opened over the first: the first is closed.
    int kind = 0;
    const int first = PRF_open(paths[0].c_str(), 0, &kind);
    ASSERT_GE(first, 0);
    kind = 0;
    const int fd = PRF_open(paths[1].c_str(), 0, &kind);
    ASSERT_GE(fd, 0);
    int format = 0;
    EXPECT_EQ(nc_inq_format(first, &format), NC_EBADID);
    EXPECT_EQ(nc_inq_format(fd, &format), NC_NOERR);
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_EQ(PRF_close(fd), 0);
    EXPECT_EQ(nc_inq_format(fd, &format), NC_EBADID);
    EXPECT_EQ(open_descriptors(), before);
}

TEST_F(Prf, BulletinFilesOpenAndTheirReadsEnd)
{
    write_file(dir.file("bulletin"), std::string("****\nBUFR\0\0\x10\x04" "7777\n", 18));
    int kind = 0;
    EXPECT_EQ(PRF_open(dir.file("bulletin").c_str(), 0, &kind), 1);
    EXPECT_EQ(kind, PRF_BUFR);
    PRF_info info = {};
    info.num_stat = 77;
    CaptureStdio cap;
    EXPECT_EQ(PRF_getinfo(1, &info), 0);
    EXPECT_EQ(info.num_stat, 77);  // nothing to read for bulletins
    // The message refused while the header was looked for is named once, though read again.
    PRF_report r;
    EXPECT_EQ(PRF_read(1, &r, 0, nullptr), -1);
    EXPECT_EQ(PRF_rewind(1), 0);
    EXPECT_EQ(PRF_read(1, &r, 0, nullptr), -1);
    EXPECT_EQ(PRF_close(1), 0);
    cap.finish();
    const std::string named = "PRF_read: " + dir.file("bulletin") + ": ";
    EXPECT_EQ(cap.err(), named + "message at offset 5: edition 4 is not read; skipped\n" + named +
                             "9 octets at offset 9 that are not a bulletin heading skipped\n");
    kind = PRF_BUFR;
    EXPECT_EQ(PRF_open(dir.file("bulletin").c_str(), 2, &kind), -1);  // read only
}

// ---------------------------------------------------------------------------------------------
// Hostile files
// ---------------------------------------------------------------------------------------------

/// A copy of a file cut to n bytes.
std::string cut_copy(const TempDir &dir, const std::string &path, size_t n, const char *name)
{
    write_file(dir.file(name), read_file(path).substr(0, n));
    return dir.file(name);
}

/// A copy of a classic file whose number of records (bytes 4 to 7) is replaced.
std::string records_copy(const TempDir &dir, const std::string &path, uint32_t n,
                         const char *name)
{
    std::string bytes = read_file(path);
    for (int k = 0; k < 4; k++)
        bytes[4 + k] = static_cast<char>(n >> (24 - 8 * k));
    write_file(dir.file(name), bytes);
    return dir.file(name);
}

TEST_F(Prf, HostileFiles)
{
    const std::string st = fixture("station.cdl");
    const std::string whole = station();
    const size_t size = read_file(whole).size();
    const struct Case {
        const char *what;
        std::string path;
        int kind;                 // of the open, -1 when refused
        size_t max_reports;       // at most
        const char *message;      // expected in the messages ("" none)
    } cases[] = {
        {"data cut short", cut_copy(dir, whole, size * 2 / 3, "cut_data"), PRF_STATION, 3, ""},
        {"header cut short", cut_copy(dir, whole, 200, "cut_header"), -1, 0, ""},
        {"100000 levels", make_nc(dir, "deep", replaced(st, "low_level = 4 ;", "low_level = 100000 ;")),
         PRF_STATION, 3, ""},
        {"no unlimited dimension",
         make_nc(dir, "fixed", replaced(st, "station = UNLIMITED ;", "station = 4 ;")), PRF_STATION,
         3, ""},
        // Only the records the file holds are read, with the two counts named.
        {"absurd record count", records_copy(dir, whole, 0x7fffffff, "absurd"), PRF_STATION, 3,
         "the header counts 2147483647 records, the file holds 4; only those are read\n"},
        {"more records than data", records_copy(dir, whole, 1000, "short"), PRF_STATION, 3,
         "the header counts 1000 records, the file holds 4; only those are read\n"},
        {"identifier of numbers",
         make_nc(dir, "numid", replaced(replaced(st, "char id(station, string_len)", "int id(station)"),
                                        "\"ST1\", \"ST2\", \"S\\001T3\", \"ST4\"", "1, 2, 3, 4")),
         PRF_STATION, 0, "numid.nc: variable id is not usable (type 4, 1 dimensions)"},
        {"heights over two dimensions",
         make_nc(dir, "heights2",
                 replaced(replaced(st, "float low_level(low_level)", "float low_level(station, low_level)"),
                          "low_level = 500, 1000, 1500, 2000 ;",
                          "low_level = 500, 1000, 1500, 2000, 500, 1000, 1500, 2000, 500, 1000, "
                          "1500, 2000, 500, 1000, 1500, 2000 ;")),
         PRF_STATION, 3, "heights2.nc: variable low_level is not usable (type 5, 2 dimensions)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CaptureStdio cap;
        const File_reports f = read_all(c.path);
        cap.finish();
        EXPECT_EQ(f.handle == -1 ? -1 : f.kind, c.kind);
        EXPECT_LE(f.reports.size(), c.max_reports);
        EXPECT_NE((cap.out() + cap.err()).find(c.message), std::string::npos) << cap.err();
        for (const PRF_report &r : f.reports)
            EXPECT_LE(r.num_levels, 72);
    }
}

TEST_F(Prf, ValuesOfOtherTypesAreConverted)
{
    std::string cdl = fixture("station.cdl");
    cdl = replaced(cdl, "float lat(station)", "double lat(station)");
    cdl = replaced(cdl, "int elev(station)", "float elev(station)");
    cdl = replaced(cdl, "float low_u_wind(station, low_level)", "short low_u_wind(station, low_level)");
    cdl = replaced(cdl, "byte low_qual_indicator(", "int low_qual_indicator(");
    cdl = replaced(cdl, "float low_level(low_level)", "double low_level(low_level)");
    cdl = replaced(cdl, "int year(station)", "short year(station)");
    cdl = replaced(cdl, "float sfc_t(station)", "char sfc_t(station)");
    cdl = replaced(cdl, "sfc_t = 20, -150, 25, 30 ;", "sfc_t = \"abcd\" ;");
    const std::string path = make_nc(dir, "types", cdl);
    CaptureStdio cap;
    const File_reports f = read_all(path);
    cap.finish();
    EXPECT_EQ(cap.err().find("PRF_getinfo: " + path +
                             ": variable sfc_t is not usable (type 2, 1 dimensions)\n"),
              0u) << cap.err();
    EXPECT_EQ(cap.err().find("PRF_getinfo", 1), std::string::npos);  // the only one refused
    ASSERT_EQ(f.reports.size(), 3u);
    const PRF_report &r = f.reports[0];
    EXPECT_FLOAT_EQ(r.lat, 40.5f);
    EXPECT_FLOAT_EQ(r.elev, 1500);
    EXPECT_TRUE(VYK_is_miss(r.temp));
    EXPECT_EQ(f.info.date.year, 2024);
    ASSERT_EQ(r.num_levels, 5);
    EXPECT_FLOAT_EQ(r.lev[1].h, 1000);
    EXPECT_FLOAT_EQ(r.lev[1].u, 2);
    EXPECT_EQ(r.lev[2].q, 9);
    EXPECT_TRUE(VYK_is_miss(r.lev[2].v));
}

TEST_F(Prf, MissingLongitudeStaysMissing)
{
    // West longitudes are stored positive in the station layout: a missing one is not turned
    // into 9999.
    const std::string path =
        make_nc(dir, "nolon", replaced(fixture("station.cdl"), "lon = 105,", "lon = -9999,"));
    const File_reports f = read_all(path);
    ASSERT_EQ(f.reports.size(), 3u);
    EXPECT_TRUE(VYK_is_miss(f.reports[0].lon));
    EXPECT_FLOAT_EQ(f.reports[1].lon, 80);
}

TEST_F(Prf, FewerLevelsThanALayoutHolds)
{
    // Two low-mode levels in the file: the others are not in the report, and missing or
    // non-finite values are missing.
    std::string cdl = fixture("station.cdl");
    cdl = replaced(cdl, "low_level = 4 ;", "low_level = 2 ;");
    cdl = replaced(cdl, "low_level = 500, 1000, 1500, 2000 ;", "low_level = 500, NaN ;");
    for (const char *var : {"low_u_wind", "low_v_wind", "low_w_wind", "low_moment2_n",
                            "low_moment2_e", "low_moment2_v", "low_qual_indicator"}) {
        const size_t at = cdl.find(std::string(" ") + var + " =");
        const size_t end = cdl.find(';', at);
        cdl.replace(at, end - at, std::string(" ") + var + " = 7, 8, 9, 10, 11, 12, 13, 14 ");
    }
    const File_reports f = read_all(make_nc(dir, "short", cdl));
    ASSERT_EQ(f.reports.size(), 3u);
    const PRF_report &r = f.reports[0];
    ASSERT_EQ(r.num_levels, 3);  // 500, then 2000 and 2500 of the high mode
    EXPECT_FLOAT_EQ(r.lev[0].h, 500);
    EXPECT_TRUE(VYK_is_miss(r.lev[0].u));  // quality 7
    EXPECT_EQ(r.lev[0].q, 7);
    EXPECT_FLOAT_EQ(r.lev[1].h, 2000);
    EXPECT_FLOAT_EQ(r.lev[1].u, 20);
    EXPECT_FLOAT_EQ(r.lev[2].h, 2500);
}

// ---------------------------------------------------------------------------------------------
// Files of other producers: the fixtures written again by python's netCDF4 module with packed
// values, fill and missing values, unsigned types, valid ranges, another unlimited dimension
// ---------------------------------------------------------------------------------------------

/// A CDL text with each number of a variable's data list changed by change.
std::string cdl_map(std::string cdl, const std::string &var,
                    const std::function<double(double)> &change)
{
    const size_t at = cdl.find("\n " + var + " = ");
    if (at == std::string::npos)
        return cdl;
    const size_t from = at + var.size() + 5, end = cdl.find(';', from);
    std::istringstream numbers(replaced(cdl.substr(from, end - from), ",", " "));
    std::string list;
    for (double v; numbers >> v;) {
        char text[32];
        std::snprintf(text, sizeof text, "%s%.9g", list.empty() ? "" : ", ", change(v));
        list += text;
    }
    return cdl.replace(from, end - from, list + " ");
}

struct Variant_row {
    const char *variant;  // as prf_cdf_variant.py names it
    double tolerance;     // of the values against the fixture's
    // What the variant changes in the values read: a variable of either layout and the change
    // of each of its stored values.
    std::vector<std::pair<const char *, std::function<double(double)>>> changes;
    const char *warning;  // said of the variant beyond the fixture's warnings ("" nothing)
    int map_status = 0;   // of prfdisp drawing the map of the variant's hour
    const char *warned_layout = nullptr;  // the layout the warning is said of (null: both)
};

const auto beyond_three = [](double v) { return std::fabs(v) > 3 ? -9999 : v; };
const auto all_missing = [](double) { return -9999.0; };

const Variant_row variant_rows[] = {
    {"copy", 0, {}, ""},
    {"packed_short", 0.005, {}, ""},
    {"packed_byte", 0.01, {}, ""},
    {"fill", 0, {}, ""},
    {"missing_value", 0, {}, ""},
    {"unlimited_first", 0, {}, ""},
    {"ubyte_quality", 0, {}, ""},
    {"valid_range", 0,
     {{"low_v_wind", beyond_three}, {"high_v_wind", beyond_three}, {"vComponent", beyond_three}},
     ""},
    {"packed_float_missing", 0,
     {{"low_w_wind", all_missing}, {"high_w_wind", all_missing}, {"wComponent", all_missing}},
     "missing_value is float, the packed values short; not used\n"},
    // Units: converted into the layout's, whatever the attribute's type; a time of any unit and
    // base date; units no table holds are taken for the layout's own, named.
    {"knots", 1e-4, {}, ""},
    {"knots_string", 1e-4, {}, ""},
    {"km", 0, {}, ""},
    {"kelvin", 0, {}, ""},
    // The station layout stores west longitudes positive whatever the label says.
    {"lon_reversed", 0, {{"lon", [](double v) { return -v; }}},
     ": units say east positive; read as degrees_west, as the layout stores longitudes\n", 0,
     "station"},
    {"lon_east_label", 0, {},
     "variable lon: units say east positive; read as degrees_west, as the layout stores "
     "longitudes\n", 0, "station"},
    {"time_minutes", 0, {}, ""},
    {"time_local_days", 0, {}, ""},
    // The layouts' own units spelt otherwise ("m s**-1", "\u00b0C", "degrees_true", ...): read
    // as before there were units.
    {"own_units_spelt", 0, {}, ""},
    {"furlongs", 0, {}, ": units \"furlongs/fortnight\" are not read; values taken as m/s\n"},
    {"mps", 0, {}, ": units \"mps\" are not read; values taken as m/s\n"},
    // What the netCDF-4 copy holds in another form, or not at all.
    {"string_ids", 0, {}, ""},
    {"string_scale", 0,
     {{"low_w_wind", all_missing}, {"high_w_wind", all_missing}, {"wComponent", all_missing}},
     ": scale_factor is not a number; not used\n"},
    {"compound_w", 0,
     {{"low_w_wind", all_missing}, {"high_w_wind", all_missing}, {"wComponent", all_missing}},
     " is of a compound type; not used\n"},
};

void PrintTo(const Variant_row &row, std::ostream *os)
{
    *os << row.variant;
}

/// Whether two reports agree within tolerance (missing values alike).
void expect_near(const PRF_report &got, const PRF_report &want, double tolerance)
{
    const auto near = [tolerance](float a, float b) {
        return VYK_is_miss(a) || VYK_is_miss(b) ? a == b : std::fabs(a - b) <= tolerance + 1e-5;
    };
    EXPECT_STREQ(got.id, want.id);
    const float fa[] = {got.lat, got.lon, got.elev, got.pres, got.temp, got.dewp, got.dir, got.spd,
                        got.rain};
    const float fb[] = {want.lat, want.lon, want.elev, want.pres, want.temp, want.dewp, want.dir,
                        want.spd, want.rain};
    for (size_t k = 0; k < std::size(fa); k++)
        EXPECT_EQ(fa[k], fb[k]) << want.id << " field " << k;
    ASSERT_EQ(got.num_levels, want.num_levels) << want.id;
    for (int i = 0; i < want.num_levels; i++) {
        const PRF_level &x = got.lev[i], &y = want.lev[i];
        EXPECT_TRUE(x.h == y.h && near(x.u, y.u) && near(x.v, y.v) && near(x.w, y.w) &&
                    near(x.hdev, y.hdev) && near(x.vdev, y.vdev) && x.q == y.q)
            << want.id << " level " << i << ": " << x.h << " " << x.u << " " << x.v << " "
            << x.w << " " << x.vdev << " " << x.q << " against " << y.h << " " << y.u << " "
            << y.v << " " << y.w << " " << y.vdev << " " << y.q;
    }
}

class PrfVariant : public Prf, public ::testing::WithParamInterface<Variant_row> {};

TEST_P(PrfVariant, ReadAsTheValuesWritten)
{
    const Variant_row &row = GetParam();
    for (const char *layout : {"station", "record"}) {
        SCOPED_TRACE(layout);
        std::string cdl = fixture(std::string(layout) + ".cdl");
        const std::string source = make_nc(dir, layout, cdl);
        for (const auto &[var, change] : row.changes)
            cdl = cdl_map(cdl, var, change);
        CaptureStdio want_cap;
        const File_reports want = read_all(make_nc(dir, std::string(layout) + "_want", cdl));
        want_cap.finish();
        ASSERT_EQ(run("mkdir -p " + quote(dir.file(layout))).status, 0);
        const std::string variant = dir.file(std::string(layout) + "/2024051412.prf");
        const auto w = run("/usr/bin/python3 " + quote(std::string(VYK_SOURCE_DIR) +
                                                       "/tests/profiler/prf_cdf_variant.py") +
                           " " + quote(source) + " " + quote(variant) + " " + row.variant);
        ASSERT_EQ(w.status, 0) << "python3-netcdf4 must be installed: " << w.err;
        CaptureStdio cap;
        const File_reports got = read_all(variant);
        cap.finish();
        // The fixture's warnings, each naming the variant, and the variant's own.
        const std::string want_path = dir.file(std::string(layout) + "_want.nc");
        const std::string said = named_as(cap.err(), variant, "NAME"),
                          fixture_said = named_as(want_cap.err(), want_path, "NAME");
        if (row.warning[0] == '\0' || (row.warned_layout != nullptr && row.warned_layout != std::string(layout))) {
            EXPECT_EQ(said, fixture_said);
        } else {
            EXPECT_TRUE(vyktest::has(said, row.warning)) << said;
            EXPECT_EQ(said.rfind("PRF_getinfo: NAME: variable ", 0), 0u) << said;
        }
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.info.num_stat, want.info.num_stat);
        EXPECT_STREQ(got.info.datim, want.info.datim);
        ASSERT_EQ(got.reports.size(), want.reports.size());
        for (size_t k = 0; k < want.reports.size(); k++)
            expect_near(got.reports[k], want.reports[k], row.tolerance);

        // Through the program: the map of the variant's hour.
        const RunResult r = vyktest::prfdisp_hour_map(dir.path(), layout);
        EXPECT_EQ(r.status, row.map_status) << r.err;
        if (row.warning[0] != '\0' && (row.warned_layout == nullptr || row.warned_layout == std::string(layout))) {
            EXPECT_TRUE(vyktest::has(r.err, std::string("PRF_getinfo: ") + layout +
                                                "/2024051412.prf: variable "))
                << r.err;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, PrfVariant, ::testing::ValuesIn(variant_rows),
                         [](const auto &info) { return std::string(info.param.variant); });

// A netCDF-4 file whose dimensions and variables all lie in a group (the copy the program reads
// holds the root group alone) gives no report and says why, naming the file; prfdisp ends with
// the status of a file without reports.
TEST_F(Prf, VariantInAGroupIsRefusedByName)
{
    const struct {
        const char *layout;
        const char *why;
    } rows[] = {
        {"station", "no usable record dimension (its groups /obs are not read)"},
        {"record", "no usable record dimension: recNum lies in group /obs, which is not read"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.layout);
        const std::string layout = row.layout;
        const std::string source = make_nc(dir, layout, fixture(layout + ".cdl"));
        ASSERT_EQ(run("mkdir -p " + quote(dir.file(layout))).status, 0);
        const std::string variant = dir.file(layout + "/2024051412.prf");
        const auto w = run("/usr/bin/python3 " + quote(std::string(VYK_SOURCE_DIR) +
                                                       "/tests/profiler/prf_cdf_variant.py") +
                           " " + quote(source) + " " + quote(variant) + " group");
        ASSERT_EQ(w.status, 0) << w.err;
        CaptureStdio cap;
        const File_reports got = read_all(variant);
        cap.finish();
        EXPECT_TRUE(got.reports.empty());
        EXPECT_EQ(cap.err(), "PRF_getinfo: " + variant + ": " + row.why + "\n");
        const RunResult r = vyktest::prfdisp_hour_map(dir.path(), layout);
        EXPECT_EQ(r.status, 31);
        EXPECT_EQ(r.err, "PRF_getinfo: " + layout + "/2024051412.prf: " + row.why +
                             "\nPRF_plot: no station reports in " + layout + "/2024051412.prf\n");
    }
}

// Files whose dimensions a producer's tool reordered (ncpdq, which also makes the first of them
// the unlimited one): every variable read by its dimensions' names, to the reports of the file
// as written, with the same words said.
TEST_F(Prf, DimensionsReorderedByNcpdqReadAsWritten)
{
    const struct {
        const char *layout;
        const char *order;  // ncpdq -a
    } rows[] = {
        {"station", "low_level,station"},
        {"station", "high_level,station,low_level"},
        {"station", "string_len,station"},
        {"record", "level,recNum"},
        {"record", "staNamLen,level,recNum"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.layout) + " " + row.order);
        const std::string layout = row.layout;
        const std::string source = make_nc(dir, layout, fixture(layout + ".cdl"));
        const std::string reordered = dir.file(layout + "_reordered.nc");
        const RunResult w = vyktest::ncpdq(row.order, source, reordered);
        ASSERT_EQ(w.status, 0) << "ncpdq is needed (nco): " << w.err;
        CaptureStdio want_cap;
        const File_reports want = read_all(source);
        want_cap.finish();
        CaptureStdio cap;
        const File_reports got = read_all(reordered);
        cap.finish();
        EXPECT_EQ(named_as(cap.err(), reordered, "NAME"), named_as(want_cap.err(), source, "NAME"));
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.info.num_stat, want.info.num_stat);
        EXPECT_STREQ(got.info.datim, want.info.datim);
        ASSERT_EQ(got.reports.size(), want.reports.size());
        for (size_t k = 0; k < want.reports.size(); k++)
            expect_near(got.reports[k], want.reports[k], 0);
    }
}

// A variable whose dimensions are not those its layout reads it by is named and not used: a
// latitude along the levels, winds of levels along another dimension than the stations'.
TEST_F(Prf, VariablesOfOtherDimensionsAreNamed)
{
    std::string cdl = fixture("station.cdl");
    cdl = replaced(cdl, "\tfloat lat(station) ;", "\tfloat lat(low_level) ;");
    cdl = replaced(cdl, "\tfloat low_w_wind(station, low_level) ;",
                   "\tfloat low_w_wind(pair, low_level) ;");
    cdl = replaced(cdl, "\tstring_len = 6 ;", "\tstring_len = 6 ;\n\tpair = 2 ;");
    const size_t at = cdl.find(" low_w_wind = 0.1");
    cdl.replace(at, cdl.find(";\n", at) + 2 - at, " low_w_wind = 1, 1, 1, 1, 1, 1, 1, 1 ;\n");
    const std::string path = make_nc(dir, "dims", cdl);
    CaptureStdio cap;
    const File_reports f = read_all(path);
    cap.finish();
    EXPECT_EQ(cap.err(), "PRF_getinfo: " + path + ": variable lat: has no dimension station; "
                         "not used\nPRF_getinfo: " + path + ": variable low_w_wind: has no "
                         "dimension station; not used\nPRF_read: " + path + ": record 2: "
                         "station identifier with characters that are not printable; skipped\n");
    ASSERT_EQ(f.reports.size(), 3u);
    EXPECT_TRUE(VYK_is_miss(f.reports[0].lat));
    EXPECT_FLOAT_EQ(f.reports[0].lon, -105);
    EXPECT_TRUE(VYK_is_miss(f.reports[0].lev[1].w));
    EXPECT_FLOAT_EQ(f.reports[0].lev[1].u, 2);
}

// ---------------------------------------------------------------------------------------------
// The forms of the sample series, through the program
// ---------------------------------------------------------------------------------------------

/// The BUFR messages of a bulletin file in order, each from its mark to the end its total
/// length gives.
std::vector<std::string> messages_of(const std::string &bulletins)
{
    std::vector<std::string> out;
    for (size_t at = bulletins.find("BUFR");
         at != std::string::npos && at + 8 <= bulletins.size();) {
        const auto octet = [&](size_t k) {
            return static_cast<size_t>(static_cast<unsigned char>(bulletins[at + k]));
        };
        const size_t length = octet(4) << 16 | octet(5) << 8 | octet(6);
        out.push_back(bulletins.substr(at, length));
        EXPECT_EQ(out.back().substr(out.back().size() - 4), "7777");
        at = bulletins.find("BUFR", at + length);
    }
    return out;
}

/// Messages in the WMO framing, each a bulletin of its own: start of heading, sequence number,
/// abbreviated heading, the message, end of text.
std::string wmo_framed(const std::vector<std::string> &messages,
                       const std::string &heading = "IUPC41 KBOU 141200")
{
    std::string out;
    for (size_t k = 0; k < messages.size(); k++) {
        char number[24];
        std::snprintf(number, sizeof number, "%03zu", k + 1);
        out += "\x01\r\r\n" + std::string(number) + "\r\r\n" + heading + "\r\r\n" + messages[k] +
               "\r\r\n\x03";
    }
    return out;
}

/// The same with "BUFR" in the abbreviated heading, as some centres send it.
std::string wmo_framed_bufr_heading(const std::vector<std::string> &messages)
{
    return wmo_framed(messages, "IUPA51 BUFR KWBC 141200");
}

std::string concatenated(const std::vector<std::string> &messages)
{
    std::string out;
    for (const std::string &m : messages)
        out += m;
    return out;
}

class PrfForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        const RunResult r = run(quote(VYK_PRFGEN) + " " + quote(dir.file("data")));
        ASSERT_EQ(r.status, 0) << r.err;
    }

    /// The command that runs prfdisp in batch mode in the scratch directory, with the lookup
    /// files of etc/.
    std::string prfdisp_command(const std::string &args)
    {
        return vyktest::prfdisp_batch_command(dir.path(), args);
    }

    RunResult prfdisp(const std::string &args) { return run(prfdisp_command(args)); }

    /// The PostScript drawn from the series of data/<series> up to 12 UTC: the time-height
    /// section of a station ("-id ID") or the map of every station at a level ("-le LEVEL"),
    /// without the line of its creation date.
    std::string picture(const std::string &series, const std::string &what,
                        std::string *err = nullptr)
    {
        const std::string ps = dir.file("picture.ps");
        std::remove(ps.c_str());
        const RunResult r = prfdisp(what + " -de P," + quote(ps) + " -dp data/" + series +
                                    " 2024051412.prf");
        EXPECT_EQ(r.status, 0) << series << " " << what << "\n" << r.err;
        if (err != nullptr)
            *err = r.err;
        std::string text = read_file(ps);
        const size_t date = text.find("\n%%CreationDate:");
        if (date != std::string::npos)
            text.erase(date, text.find('\n', date + 1) - date);
        return text;
    }

    /// The hourly files of data/<from> made into data/<to> by make(from file, to file).
    void copy_series(const std::string &from, const std::string &to,
                     const std::function<void(const std::string &, const std::string &)> &make)
    {
        ASSERT_EQ(run("mkdir -p " + quote(dir.file("data/" + to))).status, 0);
        for (int h = 0; h <= 12; h++) {
            char name[40];
            std::snprintf(name, sizeof name, "/20240514%02d.prf", h);
            make(dir.file("data/" + from + name), dir.file("data/" + to + name));
        }
    }

    /// Copies the bulletin series with each file's messages re-framed by frame.
    void reframe_series(const std::string &to,
                        const std::function<std::string(std::vector<std::string>)> &frame)
    {
        copy_series("bufr", to, [&](const std::string &from, const std::string &file) {
            const std::vector<std::string> messages = messages_of(read_file(from));
            EXPECT_EQ(messages.size(), 6u) << from;
            write_file(file, frame(messages));
        });
    }

    TempDir dir;
};

TEST_F(PrfForms, NetCdf4SeriesDrawTheClassicSeriesPictures)
{
    for (const char *layout : {"station", "record"}) {
        const std::string section = picture(layout, "-id PLTC2"),
                          map = picture(layout, "-le 3000m_ag");
        ASSERT_GT(section.size(), 10000u);
        ASSERT_GT(map.size(), 10000u);
        for (const char *kind : {"nc4", "nc7"}) {
            SCOPED_TRACE(std::string(layout) + " " + kind);
            const std::string copy = std::string(layout) + "_" + kind;
            copy_series(layout, copy, [&](const std::string &from, const std::string &to) {
                const RunResult r = run(std::string("nccopy -k ") + kind + " " + quote(from) +
                                        " " + quote(to));
                ASSERT_EQ(r.status, 0) << "nccopy is needed (netcdf-bin): " << r.err;
                ASSERT_EQ(read_file(to).substr(1, 3), "HDF");
            });
            std::string err;
            EXPECT_TRUE(picture(copy, "-id PLTC2", &err) == section);
            EXPECT_EQ(err, "");
            EXPECT_TRUE(picture(copy, "-le 3000m_ag", &err) == map);
            EXPECT_EQ(err, "");
        }
    }
}

TEST_F(PrfForms, WmoFramedAndBareBulletinsDrawTheAsteriskFramingPictures)
{
    const std::string section = picture("bufr", "-id 74533"), map = picture("bufr", "-le 3000m_ag");
    ASSERT_GT(section.size(), 10000u);
    ASSERT_GT(map.size(), 10000u);
    reframe_series("wmo", [](std::vector<std::string> m) { return wmo_framed(m); });
    reframe_series("wmo_bufr", wmo_framed_bufr_heading);
    reframe_series("bare", concatenated);
    ASSERT_EQ(vyktest::count(read_file(dir.file("data/wmo/2024051412.prf")), "\x03\x01\r\r\n"), 5);
    for (const char *series : {"wmo", "wmo_bufr", "bare"}) {
        SCOPED_TRACE(series);
        std::string err;
        EXPECT_TRUE(picture(series, "-id 74533", &err) == section);
        EXPECT_EQ(err, "");
        EXPECT_TRUE(picture(series, "-le 3000m_ag", &err) == map);
        EXPECT_EQ(err, "");
    }
}

// A message of an edition the reader does not decode is skipped with a message naming the
// edition; the file's other messages draw what they draw without it (the third message of each
// file, station 74533's).
TEST_F(PrfForms, MessageOfAnotherEditionIsNamedAndTheOthersRead)
{
    reframe_series("edition4", [](std::vector<std::string> messages) {
        messages[2][7] = 4;
        return wmo_framed(messages);
    });
    reframe_series("without", [](std::vector<std::string> messages) {
        messages.erase(messages.begin() + 2);
        return wmo_framed(messages);
    });
    std::string err;
    const std::string map = picture("edition4", "-le 3000m_ag", &err);
    EXPECT_TRUE(map == picture("without", "-le 3000m_ag"));
    EXPECT_TRUE(vyktest::has(err, "PRF_read: data/edition4/2024051412.prf: message at offset "))
        << err;
    EXPECT_TRUE(vyktest::has(err, ": edition 4 is not read; skipped\n")) << err;
    // The last station's report follows the refused message in every file.
    EXPECT_TRUE(picture("edition4", "-id 74536", &err) == picture("bufr", "-id 74536"));
    EXPECT_EQ(vyktest::count(err, ": edition 4 is not read; skipped\n"), 13) << err;
}

// A netCDF-4 file cut short is named as a damaged netCDF file: the map of its hour cannot be
// drawn.
TEST_F(PrfForms, NetCdf4FileCutShortIsNamed)
{
    const std::string whole = read_file(nccopy(dir.file("data/station/2024051412.prf"), "nc4"));
    ASSERT_EQ(run("mkdir " + quote(dir.file("cut"))).status, 0);
    write_file(dir.file("cut/2024051412.prf"), whole.substr(0, whole.size() - 1000));
    const RunResult r = prfdisp("-le 3000m_ag -de P,cut.ps -dp cut 2024051412.prf");
    EXPECT_EQ(r.status, 10) << r.err;
    EXPECT_TRUE(vyktest::has(r.err, "PRF_plot: not a profiler file: cut/2024051412.prf (a "
                                    "damaged netCDF file)\n"))
        << r.err;
}


/// Runs a shell command as run() does, in a process of its own, and gives the peak resident
/// memory (kB) of the largest process it started, which the kernel counts for waited-for
/// children.
RunResult run_measured(const std::string &command, long *peak_kb)
{
    int p[2];
    EXPECT_EQ(pipe(p), 0);
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(p[0]);
        const RunResult r = run(command);
        rusage ru{};
        getrusage(RUSAGE_CHILDREN, &ru);
        const long answer[2] = {r.status, ru.ru_maxrss};
        const bool sent = write(p[1], answer, sizeof answer) == sizeof answer &&
                          write(p[1], r.err.data(), r.err.size()) ==
                              static_cast<ssize_t>(r.err.size());
        _exit(sent ? 0 : 1);
    }
    close(p[1]);
    long answer[2] = {-1, -1};
    EXPECT_EQ(read(p[0], answer, sizeof answer), static_cast<ssize_t>(sizeof answer));
    RunResult r;
    r.status = static_cast<int>(answer[0]);
    char buf[4096];
    for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;)
        r.err.append(buf, static_cast<size_t>(n));
    close(p[0]);
    waitpid(pid, nullptr, 0);
    *peak_kb = answer[1];
    return r;
}

class PrfNetCdf4 : public PrfForms {
protected:
    /// The station file of 12 UTC copied to netCDF-4 by nccopy.
    std::string station_nc4()
    {
        return read_file(nccopy(dir.file("data/station/2024051412.prf"), "nc4"));
    }

    /// The file content as data/<folder>/2024051412.prf; the command line that draws the
    /// section of PLTC2 from it alone.
    std::string section_of(const std::string &folder, const std::string &content)
    {
        EXPECT_EQ(run("mkdir -p " + quote(dir.file("data/" + folder))).status, 0);
        write_file(dir.file("data/" + folder + "/2024051412.prf"), content);
        return "-id PLTC2 -de P," + quote(dir.file(folder + ".ps")) + " -dp data/" + folder +
               " 2024051412.prf";
    }

    /// content with the octet at offset from the first mark changed to value.
    static std::string changed(std::string content, const char *mark, size_t offset,
                               unsigned char value)
    {
        const size_t at = content.find(mark);
        EXPECT_NE(at, std::string::npos) << mark;
        if (at != std::string::npos && at + offset < content.size())
            content[at + offset] = static_cast<char>(value);
        return content;
    }

    /// The octet change that kills the HDF5 library (see DamagedFilesAreNamedNeverACrash).
    static std::string killing(const std::string &content)
    {
        return changed(content, "GCOL", 487, 174);
    }
};

// A netCDF-4 file with one octet changed: the two kinds a seeded search found to crash the
// library (one in a leaf of the B-tree that indexes the root group's links, which the library
// frees twice; one in the global heap of the dimension scales' references, which it reads out
// of bounds: the library's own ncdump dies on it with SIGSEGV) are named as files that could
// not be read (status 10), and a seeded batch of further mutants is drawn or refused, never a
// crash.
TEST_F(PrfNetCdf4, DamagedFilesAreNamedNeverACrash)
{
    const std::string good = station_nc4();
    const std::string kinds[] = {changed(good, "BTLF", 308, 166), killing(good)};
    for (const std::string &bad : kinds) {
        const RunResult r = prfdisp(section_of("bad", bad));
        EXPECT_EQ(r.status, 10) << r.err;
        EXPECT_TRUE(vyktest::has(r.err, "PRF_plot: data/bad/2024051412.prf: the netCDF-4 file "
                                        "could not be read ("))
            << r.err;
    }
    std::mt19937 random(54);
    for (int k = 0; k < 60; k++) {
        std::string bad = good;
        const size_t at = random() % good.size();
        bad[at] = static_cast<char>(bad[at] ^ static_cast<char>(1 + random() % 255));
        const RunResult r = prfdisp(section_of("mutant", bad));
        EXPECT_TRUE(r.status >= 0 && r.status <= 123) << "octet " << at << ": " << r.status
                                                        << "\n" << r.err;
    }
}

// A netCDF-4 file on which the library never ends (six octets of an object's size in the global
// heap set to FE FF FF FF FF FF, found by fuzzing: the library's own ncdump -h loops on it) is
// stopped at the limit of its reader's processor time and named; the program ends (status 10).
// The object lies in what the reader need not read: where the library gets past it without
// looping (it does in an optimised build), the file is drawn as the intact one is; never a
// run that does not end, nor another picture.
TEST_F(PrfNetCdf4, FileOnWhichTheLibraryNeverEndsIsStopped)
{
    const std::string good = station_nc4();
    std::string bad = good;
    const size_t at = bad.find("GCOL");
    ASSERT_NE(at, std::string::npos);
    bad.replace(at + 866, 6, "\xfe\xff\xff\xff\xff\xff");
    const auto drawn = [&](const std::string &folder, const std::string &content) {
        const RunResult r = prfdisp(section_of(folder, content));
        std::string text = read_file(dir.file(folder + ".ps"));
        const size_t date = text.find("\n%%CreationDate:");
        if (date != std::string::npos)
            text.erase(date, text.find('\n', date + 1) - date);
        return std::pair{r, text};
    };
    const auto [r, picture] = drawn("stall", bad);
    if (r.status == 0) {
        EXPECT_EQ(picture, drawn("intact", good).second) << r.err;
        return;
    }
    EXPECT_EQ(r.status, 10) << r.err;
    EXPECT_TRUE(vyktest::has(r.err, "PRF_plot: data/stall/2024051412.prf: the netCDF-4 file could "
                                    "not be read (its reading took more than "))
        << r.err;
}

// A netCDF-4 file of a series that cannot be read leaves its column empty, as a missing file
// does, and is named.
TEST_F(PrfNetCdf4, FileOfASeriesThatCannotBeReadLeavesItsColumnEmpty)
{
    for (const char *series : {"gap", "hostile"})
        copy_series("station", series, [&](const std::string &from, const std::string &to) {
            const RunResult r = run("nccopy -k nc4 " + quote(from) + " " + quote(to));
            ASSERT_EQ(r.status, 0) << "nccopy is needed (netcdf-bin): " << r.err;
        });
    const std::string hour6 = "data/hostile/2024051406.prf";
    write_file(dir.file(hour6), killing(read_file(dir.file(hour6))));
    std::remove(dir.file("data/gap/2024051406.prf").c_str());
    std::string err;
    EXPECT_TRUE(picture("hostile", "-id PLTC2", &err) == picture("gap", "-id PLTC2"));
    EXPECT_TRUE(vyktest::has(err, "PRF_plot: " + hour6 + ": the netCDF-4 file could not be "
                                  "read (")) << err;
}

// A netCDF-4 file of huge deflated chunks (2,000,000 stations of 36 levels, 288 MB inflated, in
// a file of six stations: every read of a station inflated the whole chunk again) is refused
// when it is opened: named with the reason (status 10), and no process of the program takes
// the memory of one chunk.
TEST_F(PrfNetCdf4, HugeChunksAreRefusedWithinBoundedMemory)
{
    std::string cdl = run("ncdump " + quote(dir.file("data/station/2024051412.prf"))).out;
    const std::string var = "float low_u_wind(station, low_level) ;\n";
    ASSERT_NE(cdl.find(var), std::string::npos);
    cdl.insert(cdl.find(var) + var.size(), "\t\tlow_u_wind:_ChunkSizes = 2000000, 36 ;\n"
                                           "\t\tlow_u_wind:_DeflateLevel = 1 ;\n");
    write_file(dir.file("huge.cdl"), cdl);
    const RunResult made = run("ncgen -b -k nc4 -o " + quote(dir.file("huge.nc")) + " " +
                               quote(dir.file("huge.cdl")));
    ASSERT_EQ(made.status, 0) << "ncgen is needed (netcdf-bin): " << made.err;
    long peak_kb = 0;
    const RunResult r = run_measured(
        prfdisp_command(section_of("huge", read_file(dir.file("huge.nc")))), &peak_kb);
    EXPECT_EQ(r.status, 10) << r.err;
    EXPECT_TRUE(vyktest::has(r.err, "PRF_plot: data/huge/2024051412.prf: the netCDF-4 file could "
                                    "not be read (chunks far larger than its variables)\n"))
        << r.err;
    EXPECT_GT(peak_kb, 0);
    EXPECT_LT(peak_kb, 160 * 1024);
}

}  // namespace

}  // namespace prf_test
