// The grid tool from a shell: a grid copied through every own kind (text, binary, netCDF, text
// without a first line) lists and dumps the same products; edition-2 GRIB products list, dump
// (with and without an index file) and copy out raw; bad arguments and files give a status,
// never a crash; an output that cannot be written whole fails the run and leaves no file.
#include <gtest/gtest.h>

#include "gfile_fixture.h"
#include "grib_fixture.h"
#include "output_fault.h"
#include "test_util.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

vyktest::RunResult tool(const std::string &args)
{
    return vyktest::run(vyktest::tool("grid_tool") + " " + args);
}

/// The output without the first line (it names the file and its kind).
std::string products(const std::string &out) { return out.substr(out.find('\n') + 1); }

}  // namespace

TEST(GridTool, RoundTripsThroughEveryOwnKind)
{
    vyktest::TempDir dir;
    gfiletest::Prod a(3, 2, DOM_PSTEREO), b(2, 2, DOM_LAMB);
    a.dom.plon = -105;
    a.values[2] = VYK_MISS;
    a.units = "";  // netCDF keeps no units
    b.units = "";
    b.var = 7;
    b.dom.plat = 25;
    b.dom.plon = -95;
    b.values = {1.5f, -2.0f, 3.25f, 1e-3f};
    const std::string first = dir.file("first.grd");
    ASSERT_TRUE(gfiletest::write(first, GRD_BINARY, {a, b}));
    const std::string list = tool("list " + first).out;
    const std::string dump0 = tool("dump " + first + " 0").out, dump1 = tool("dump " + first + " 1").out;
    EXPECT_NE(list.find("product 1 |"), std::string::npos) << list;
    EXPECT_NE(dump1.find("1.5 -2\n3.25 0.00100000005\n"), std::string::npos) << dump1;

    std::string from = first;
    for (const char *kind : {"cdf", "binary", "text1", "text", "11"}) {
        SCOPED_TRACE(kind);
        const std::string to = dir.file(std::string("copy_") + kind);
        const vyktest::RunResult c = tool("copy " + from + " " + kind + " " + to);
        ASSERT_EQ(c.status, 0) << c.err;
        EXPECT_EQ(c.out, "copied 2 products to " + to + "\n");
        EXPECT_EQ(products(tool("list " + to).out), products(list));
        EXPECT_EQ(products(tool("dump " + to + " 0").out), products(dump0));
        EXPECT_EQ(products(tool("dump " + to + " 1").out), products(dump1));
        from = to;
    }
    // One product of two, with a value format of the user's.
    const std::string one = dir.file("one.grd");
    ASSERT_EQ(tool("-f %10.3f copy " + first + " text " + one + " 1").status, 0);
    EXPECT_NE(vyktest::read_file(one).find("\n     1.500\n    -2.000\n"), std::string::npos);
    EXPECT_EQ(products(tool("list " + one).out).find("product 1"), std::string::npos);
}

// A netCDF grid file whose header counts 16,777,215 records while it holds one (made by ncgen,
// the count patched) lists and dumps its one product, with a message naming both counts, and
// the status of a file read.
TEST(GridTool, RecordCountBeyondTheFileListsTheRecordsHeld)
{
    vyktest::TempDir dir;
    const std::string cdl = dir.file("g.cdl"), made = dir.file("g.nc"), nc = dir.file("counted.nc");
    vyktest::write_file(cdl, "netcdf g {\ndimensions:\n grid = UNLIMITED ;\n x = 3 ;\n y = 2 ;\n"
                             "variables:\n float values(grid, x, y) ;\n short nx(grid) ;\n"
                             " short ny(grid) ;\n :grid_type = 0s ;\n"
                             "data:\n values = 1, 2, 3, 4, 5, 6 ;\n nx = 3 ;\n ny = 2 ;\n}\n");
    ASSERT_EQ(vyktest::run("ncgen -k nc3 -o " + vyktest::quote(made) + " " + vyktest::quote(cdl)).status, 0);
    std::string bytes = vyktest::read_file(made);
    bytes.replace(4, 4, std::string("\x00\xff\xff\xff", 4));
    vyktest::write_file(nc, bytes);
    const std::string said = "GRD_open: " + nc +
                             ": the header counts 16777215 records, the file holds 1; only those are read\n";

    // Bounded in time and size, so that a run through the phantom records fails quickly.
    const vyktest::RunResult list = vyktest::run("ulimit -f 64; timeout 60 " + vyktest::tool("grid_tool") +
                                                 " list " + vyktest::quote(nc));
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(vyktest::count(list.out, "\n"), 2) << list.out.substr(0, 400);
    EXPECT_TRUE(vyktest::has(list.out, "product 0 |"));
    EXPECT_EQ(list.err, said);
    const vyktest::RunResult dump = tool("dump " + vyktest::quote(nc) + " 0");
    EXPECT_EQ(dump.status, 0);
    EXPECT_TRUE(vyktest::has(dump.out, "1 2 3\n4 5 6")) << dump.out;
    EXPECT_EQ(dump.err, said);
    const vyktest::RunResult past = tool("dump " + vyktest::quote(nc) + " 1");
    EXPECT_EQ(past.status, 1);
    EXPECT_TRUE(vyktest::has(past.err, "no product 1")) << past.err;
}

// A netCDF-4 model-output file (python3-netCDF4) whose first global attribute says it was
// converted from GRIB, "GRIB" lying within its first 200 bytes, lists as netCDF with its four
// products.
TEST(GridTool, NetCdf4FileNamingGribInItsFirstBytesListsAsNetcdf)
{
    const std::string script =
        "import sys, numpy as np, netCDF4\n"
        "ds = netCDF4.Dataset(sys.argv[1], 'w', format='NETCDF4')\n"
        "ds.source = 'GRIB file converted'\n"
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
        "v = ds.createVariable('T', 'f4', ('time', 'plev', 'lat', 'lon'))\n"
        "v.units = 'K'\n"
        "v[:] = 200 + np.arange(48).reshape(2, 2, 4, 3)\n"
        "for name, v in (('year', 2024), ('month', 3), ('day', 5), ('hour', 0)):\n"
        "    ds.createVariable(name, 'i4', ())[...] = v\n"
        "ds.close()\n";
    vyktest::TempDir dir;
    const std::string nc = dir.file("converted.nc");
    const vyktest::RunResult made = vyktest::run("/usr/bin/python3 -c " + vyktest::quote(script) +
                                                 " " + vyktest::quote(nc));
    ASSERT_EQ(made.status, 0) << "python3-netcdf4 must be installed: " << made.err;
    const std::string head = vyktest::read_file(nc).substr(0, 200);
    ASSERT_NE(head.find("GRIB"), std::string::npos);

    EXPECT_EQ(GRD_chktype(nc.c_str()), GRD_NETCDF);
    const vyktest::RunResult r = tool("list " + vyktest::quote(nc));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(vyktest::has(r.out, "| kind 11 (netCDF) | ")) << r.out;
    EXPECT_EQ(vyktest::count(r.out, "\nproduct "), 4) << r.out;
    EXPECT_EQ(vyktest::count(r.out, " 11 | K | "), 4) << r.out;  // temperature in K
}

TEST(GridTool, BadArgumentsAndFiles)
{
    vyktest::TempDir dir;
    vyktest::write_file(dir.file("junk"), "junk");
    struct Case {
        std::string args;
        int status;
    };
    const Case cases[] = {
        {"", 2},
        {"list", 2},
        {"-k nonsense list x", 2},
        {"-f %s list x", 2},
        {"list " + dir.file("missing"), 1},
        {"list " + dir.file("junk"), 1},
        {"dump " + dir.file("junk") + " 0", 1},
        {"copy " + dir.file("junk") + " text " + dir.file("out"), 1},
        {"copy " + dir.file("junk") + " nonsense " + dir.file("out"), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(tool(c.args).status, c.status);
    }
}

// A file whose first octets hold no kind's signature (an NCEP GRIB file behind a heading of
// 6,148 octets of EBCDIC text; a file of junk) cannot be opened undetected: the refusal says
// that no kind was recognised in the octets detection reads, and that -k names one; named
// GRIB, the file lists its messages.  A file that cannot be read at all says nothing of kinds.
TEST(GridTool, FileOfNoKindRecognisedSaysWhyAndThatItsKindCanBeNamed)
{
    vyktest::TempDir dir;
    std::string heading(6148, '\x40');  // EBCDIC spaces
    const std::string words = "\xC8\xC5\xC1\xC4\xC5\xD9";  // "HEADER"
    for (size_t at = 0; at + words.size() < heading.size(); at += 80)
        heading.replace(at, words.size(), words);
    const std::string message = gribtest::octets(gribtest::sample("GRIB2"));
    const std::string ebcdic = dir.file("ebcdic.grib2"), junk = dir.file("junk");
    vyktest::write_file(ebcdic, heading + message + message);
    vyktest::write_file(junk, "junk");
    for (const std::string &file : {ebcdic, junk}) {
        SCOPED_TRACE(file);
        const vyktest::RunResult list = tool("list " + vyktest::quote(file));
        EXPECT_EQ(list.status, 1);
        EXPECT_TRUE(vyktest::has(list.err, "grid_tool: cannot open " + file + ": no kind of grid "
                                           "file is recognised in its first 200 octets (all "
                                           "that detection reads); -k KIND names its kind"))
            << list.err;
    }
    const vyktest::RunResult named = tool("-k grib list " + vyktest::quote(ebcdic));
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(vyktest::count(named.out, "\nproduct "), 2) << named.out;
    const vyktest::RunResult missing = tool("list " + vyktest::quote(dir.file("missing")));
    EXPECT_EQ(missing.status, 1);
    EXPECT_FALSE(vyktest::has(missing.err, "no kind")) << missing.err;
}

// A GRIB bulletin behind a heading of 41 octets that begins with its count of octets (digits,
// then the start of heading, the sequence number and the WMO heading) lists and dumps as the
// same bulletin behind a heading beginning with asterisks does, and as it reads when named
// GRIB.  A file that the text grid reading its first digit chose cannot read gives no product
// and fails.
TEST(GridTool, GribBulletinBehindACountOfDigitsReadsAsGrib)
{
    vyktest::TempDir dir;
    const std::string message = gribtest::octets(gribtest::sample("GRIB2"));
    const std::string heading = "\x01\r\r\n673\r\r\nHPHK89 LFPW 300000\r\r\n";
    const std::string digits = dir.file("digits.grib"), stars = dir.file("stars.grib");
    vyktest::write_file(digits, "0000477100" + heading + message);
    vyktest::write_file(stars, "****0000477100****" + heading + message);
    const vyktest::RunResult star = tool("list " + vyktest::quote(stars));
    ASSERT_EQ(star.status, 0) << star.err;
    ASSERT_EQ(vyktest::count(star.out, "\nproduct "), 1) << star.out;
    for (const std::string &kind : {std::string(""), std::string("-k grib ")}) {
        SCOPED_TRACE(kind);
        const vyktest::RunResult list = tool(kind + "list " + vyktest::quote(digits));
        EXPECT_EQ(list.status, 0) << list.err;
        EXPECT_TRUE(vyktest::has(list.out, "| kind 21 (GRIB) |")) << list.out;
        EXPECT_EQ(products(list.out), products(star.out));
        const vyktest::RunResult dump = tool(kind + "dump " + vyktest::quote(digits) + " 0");
        EXPECT_EQ(dump.status, 0) << dump.err;
        EXPECT_EQ(products(dump.out),
                  products(tool("dump " + vyktest::quote(stars) + " 0").out));
    }
    // Digits and GRIB behind a line of text: a text grid, which cannot be read.
    const std::string text = dir.file("text.grib");
    vyktest::write_file(text, "0000477100 Heading\n" + message);
    const vyktest::RunResult list = tool("list " + vyktest::quote(text));
    EXPECT_EQ(list.status, 1) << list.out;
    EXPECT_TRUE(vyktest::has(list.out, "| kind 1 (")) << list.out;
    EXPECT_TRUE(vyktest::has(list.err, "no product in " + text)) << list.err;
}

TEST(GridTool, ListsDumpsIndexesAndCopiesGrib2Products)
{
    vyktest::TempDir dir;
    const std::string file = gribtest::corpus(dir, gribtest::JMA_16_FIELDS);
    const vyktest::RunResult list = tool("list " + vyktest::quote(file));
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("| kind 21 (GRIB) |"), std::string::npos) << list.out;
    EXPECT_EQ(vyktest::count(list.out, "\nproduct "), 16) << list.out;
    EXPECT_NE(list.out.find("product 15 |"), std::string::npos);

    // Product 3 is field 4 of the message: its values against the reference another decoder
    // wrote (rows north first, as the dump prints them).
    const vyktest::RunResult dump = tool("dump " + vyktest::quote(file) + " 3");
    ASSERT_EQ(dump.status, 0) << dump.err;
    const std::string ref = gribtest::octets(gribtest::corpus(dir, "kousa-wgrib2-le.bin.xz"));
    std::vector<float> want(ref.size() / 4);
    std::memcpy(want.data(), ref.data(), want.size() * 4);
    ASSERT_EQ(want.size(), 81u * 61u);
    std::istringstream in(products(dump.out));
    std::string header;
    std::getline(in, header);
    EXPECT_NE(header.find(" 81 61"), std::string::npos) << header;
    size_t k = 0, bad = 0;
    double v;
    while (in >> v) {
        if (k < want.size() && std::fabs(v - want[k]) > 1e-6 * std::max(1.0, std::fabs(double(want[k]))))
            bad++;
        k++;
    }
    EXPECT_EQ(k, want.size());
    EXPECT_EQ(bad, 0u);

    // Through an index written by the tool: the same values.
    const std::string idx = dir.file("jma.idx");
    const vyktest::RunResult ix = tool("index " + vyktest::quote(file) + " " + vyktest::quote(idx));
    ASSERT_EQ(ix.status, 0) << ix.err;
    EXPECT_EQ(vyktest::count(vyktest::read_file(idx), "\n"), 16);
    const vyktest::RunResult indexed =
        tool("-i " + vyktest::quote(idx) + " dump " + vyktest::quote(file) + " 3");
    ASSERT_EQ(indexed.status, 0) << indexed.err;
    EXPECT_EQ(products(indexed.out), products(dump.out));
    EXPECT_EQ(vyktest::count(tool("-i " + vyktest::quote(idx) + " list " + vyktest::quote(file)).out,
                             "\nproduct "),
              16);

    // Two fields copied out raw: a GRIB file of two messages that eccodes reads.
    const std::string out = dir.file("two.grib2");
    const vyktest::RunResult c =
        tool("copy " + vyktest::quote(file) + " grib " + vyktest::quote(out) + " 3 15");
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(gribtest::keys(out, "stepRange,parameterNumber"), "6 193\n24 193\n");
    // Decoded values are no GRIB: a GRIB product copied into a text file and back is refused.
    const std::string text = dir.file("t.grd");
    ASSERT_EQ(tool("copy " + vyktest::quote(file) + " text " + vyktest::quote(text) + " 3").status, 0);
    const vyktest::RunResult back =
        tool("copy " + vyktest::quote(text) + " grib " + vyktest::quote(dir.file("back.grib2")));
    EXPECT_EQ(back.status, 1);
    EXPECT_NE(back.err.find("computed grids are not written as GRIB"), std::string::npos) << back.err;
}

namespace {

/// The message of a GRIB2 file with octet `at` (counted from 1) of its section `sect` and the
/// one after it set to the two-octet number v.
std::string with_number(const std::string &file, int sect, size_t at, int v)
{
    std::vector<std::string> s = gribtest::sections(gribtest::octets(file));
    s[size_t(sect)][at - 1] = char(v >> 8);
    s[size_t(sect)][at] = char(v & 0xFF);
    return gribtest::message(s[0], {s[1], s[3], s[4], s[5], s[6], s[7]});
}

}  // namespace

// A GRIB product refused by name (a grid template, a packing this decoder does not read, a
// Gaussian grid of edition 1) makes list and dump fail alike, each after one warning naming
// why and the file.  A refused edition-2 product keeps its number and header in the list (its
// header is read); a refused edition-1 message is passed over unnumbered.  The good product
// behind it lists and dumps as before.
TEST(GridTool, RefusedProductsFailListAndDumpAlike)
{
    vyktest::TempDir dir;
    const std::string g2 = gribtest::sample("GRIB2"), g1 = gribtest::sample("GRIB1");
    struct Row {
        const char *name;
        std::string refused;  // the octets of the refused message
        std::string good;     // the sample after it
        const char *why;      // what the warning says
        int refused_num;      // its product number, -1 none
    };
    const auto set = [&](const std::string &keys, const std::string &from) {
        const std::string out = dir.file("set.grib");
        gribtest::variant(from, keys, out);
        return gribtest::octets(out);
    };
    // Edition 1: flags of the data section's octet 4 set in the sample.
    const auto bds_flags = [](std::string m, unsigned flags) {
        const auto len3 = [&m](size_t p) {
            return size_t(uint8_t(m[p])) << 16 | size_t(uint8_t(m[p + 1])) << 8 | uint8_t(m[p + 2]);
        };
        size_t at = 8;
        const unsigned sections = uint8_t(m[at + 7]);  // the product definition's octet 8
        at += len3(at);
        if (sections & 0x80) at += len3(at);
        if (sections & 0x40) at += len3(at);
        m[at + 3] = char(uint8_t(m[at + 3]) | flags);
        return m;
    };
    const std::vector<Row> rows = {
        {"second-order packing of edition 1", bds_flags(gribtest::octets(g1), 0x40), g1,
         "second-order packing is not decoded", 0},
        {"a matrix at each point of edition 1", bds_flags(gribtest::octets(g1), 0x10), g1,
         "a matrix of values at each point", 0},
        {"grid template 3.40", set("gridDefinitionTemplateNumber=40", g2), g2,
         "grid template 3.40 is not supported", 0},
        {"grid template 3.101", set("gridDefinitionTemplateNumber=101", g2), g2,
         "grid template 3.101 is not supported", 0},
        {"grid template 3.150", with_number(g2, 3, 13, 150), g2,
         "grid template 3.150 is not supported", 0},
        {"CCSDS packing", with_number(g2, 5, 10, 42), g2, "packing template 5.42 (CCSDS", 0},
        {"Gaussian grid of edition 1", gribtest::octets(gribtest::sample("regular_gg_sfc_grib1")),
         g1, "grids of type 4 (Gaussian", -1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.refused.empty());
        const std::string file = dir.file("refused.grib");
        vyktest::write_file(file, row.refused + gribtest::octets(row.good));
        const std::string q = vyktest::quote(file);
        const vyktest::RunResult list = tool("list " + q);
        EXPECT_EQ(list.status, 1) << list.out << list.err;
        EXPECT_EQ(vyktest::count(list.err, row.why), 1) << list.err;
        EXPECT_TRUE(vyktest::has(list.err, "(" + file + ", message at offset 0)")) << list.err;
        EXPECT_TRUE(vyktest::has(list.err, "1 product of " + file + " refused")) << list.err;
        const int good_num = row.refused_num + 1;
        EXPECT_EQ(vyktest::count(list.out, "\nproduct "), good_num + 1) << list.out;
        if (row.refused_num >= 0) {
            const vyktest::RunResult dump = tool("dump " + q + " " + std::to_string(row.refused_num));
            EXPECT_EQ(dump.status, 1) << dump.out;
            EXPECT_EQ(vyktest::count(dump.err, row.why), 1) << dump.err;
            EXPECT_TRUE(vyktest::has(dump.err, "product " + std::to_string(row.refused_num) +
                                                   " of " + file + " is refused"))
                << dump.err;
        }
        const vyktest::RunResult good = tool("dump " + q + " " + std::to_string(good_num));
        EXPECT_EQ(good.status, 0) << good.err;
        const std::string line = "product " + std::to_string(good_num) + " |";
        ASSERT_TRUE(vyktest::has(good.out, line)) << good.out;
        const std::string listed = list.out.substr(list.out.find(line));
        EXPECT_EQ(listed.substr(0, listed.find('\n')),
                  products(good.out).substr(0, products(good.out).find('\n')));
    }
}

// Every warning of a listing names its file and message, once: level types the labels have no
// words for (ICON's generalized height 150, depth below sea level 160) are named by the
// decoder, not by the label builder without a file, and each product is decoded once.
TEST(GridTool, EveryWarningOfAListingNamesItsFileOnce)
{
    vyktest::TempDir dir;
    std::string octets;
    for (int type : {150, 160, 150}) {
        const std::string one = dir.file("l.grib2");
        gribtest::variant(gribtest::sample("GRIB2"),
                          "typeOfFirstFixedSurface=" + std::to_string(type) +
                              ",scaleFactorOfFirstFixedSurface=0,scaledValueOfFirstFixedSurface=30",
                          one);
        octets += gribtest::octets(one);
    }
    const std::string file = dir.file("levels.grib2");
    vyktest::write_file(file, octets);
    // Run beside the lookup files, so that every other line would be a warning.
    const vyktest::RunResult list = vyktest::run("cd " VYK_SOURCE_DIR "/etc && " +
                                                 vyktest::tool("grid_tool") + " list " +
                                                 vyktest::quote(file));
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(vyktest::count(list.out, "\nproduct "), 3) << list.out;
    const size_t len = octets.size() / 3;
    const std::string warnings = "GRIB: level type 150 has no words in the labels: the product's "
                                 "name gives no level (" + file + ", message at offset 0)\n"
                                 "GRIB: level type 160 has no words in the labels: the product's "
                                 "name gives no level (" + file + ", message at offset " +
                                 std::to_string(len) + ")\n"
                                 "GRIB: level type 150 has no words in the labels: the product's "
                                 "name gives no level (" + file + ", message at offset " +
                                 std::to_string(2 * len) + ")\n";
    EXPECT_EQ(list.err, warnings);
    EXPECT_TRUE(vyktest::has(list.out, "| Temperature (K) | 98 2 128 6000120 150 30 0 11 |"))
        << list.out;
}

// Every writer of the tool on a full file system, on one with a little room left (the output
// begins and is cut), on one that takes the first pages (the netCDF library's own last writes
// at its close fail) and on a full device: the run fails, a message names the output, no cut
// file is left, a file that was there stays as it was, and the device node stays.  The grid of
// 81 by 61 points is more than the disks' room in every form, and so is the GRIB file copied;
// the index of a GRIB file is less, so it meets only the full disk and device.
class GridToolOutputs : public vyktest::OutputFaults {};

TEST_P(GridToolOutputs, ThatCannotBeWrittenFailAndLeaveNoFile)
{
    vyktest::TempDir dir;
    const std::string grid = dir.file("in.grd");
    ASSERT_TRUE(gfiletest::write(grid, GRD_TEXT, {gfiletest::Prod(81, 61)},
                                 gfiletest::header(81, 61)));
    const std::string grib =
        vyktest::data("grib2/CMC_glb_TMP_ISBL_1_latlon.24x.24_2021051800_P000.grib2");
    const std::string t = vyktest::tool("grid_tool") + " ";
    vyktest::expect_outputs_fail_cleanly(GetParam(), {
        {"text", t + "copy " + grid + " text {}"},
        {"binary", t + "copy " + grid + " binary {}"},
        {"netCDF", t + "copy " + grid + " cdf {}"},
        {"raw GRIB", t + "copy " + grib + " grib {}"},
        {"GRIB index", t + "index " + grib + " {}", false},
    });
}

OUTPUT_FAULT_TESTS(GridTool, GridToolOutputs);

// A copy the GRIB writer refuses (decoded values are no GRIB product) leaves no empty file.
TEST(GridTool, RefusedCopyLeavesNoFile)
{
    vyktest::TempDir dir;
    const std::string grid = dir.file("in.grd"), out = dir.file("out.grib2");
    ASSERT_TRUE(gfiletest::write(grid, GRD_TEXT, {gfiletest::Prod()}));
    const vyktest::RunResult r = tool("copy " + grid + " grib " + out);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not written to " + out), std::string::npos) << r.err;
    struct stat sb;
    EXPECT_NE(stat(out.c_str(), &sb), 0);
}

// A FIFO or a directory named as the grid file (detected or of a given kind) or as the index
// file is refused with a message naming it, never waited on: the tool fails.  (The timeout
// turns a wait into a failure instead of a stuck test.)
TEST(GridTool, InputsThatAreNotRegularFilesAreRefused)
{
    vyktest::TempDir dir;
    const std::string fifo = dir.file("fifo.grd"), sub = dir.file("sub.grd");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    const std::string grib = gribtest::corpus(dir, gribtest::JMA_16_FIELDS);
    struct Row {
        std::string args, refused;
    };
    const Row rows[] = {
        {"list " + fifo, fifo},         {"list " + sub, sub},
        {"-k 11 list " + fifo, fifo},   {"-k 3 list " + fifo, fifo},
        {"-k 21 dump " + sub + " 0", sub},
        {"-i " + fifo + " list " + grib, fifo},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.args);
        const vyktest::RunResult r =
            vyktest::run("timeout 60 " + vyktest::tool("grid_tool") + " " + row.args + " </dev/null");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("not a regular file, not read: " + row.refused), std::string::npos)
            << r.err;
    }
}

namespace {

/// A text grid file of one 81 x 61 product in dir, and a netCDF grid file of the same product
/// (out.nc); the text file's name.
std::string grids(const vyktest::TempDir &dir)
{
    const std::string grid = dir.file("in.grd");
    EXPECT_TRUE(gfiletest::write(grid, GRD_TEXT, {gfiletest::Prod(81, 61)},
                                 gfiletest::header(81, 61)));
    EXPECT_EQ(tool("copy " + grid + " cdf " + dir.file("out.nc")).status, 0);
    return grid;
}

/// How many products the tool lists in a file.
int products_listed(const std::string &path)
{
    const vyktest::RunResult r = tool("list " + vyktest::quote(path));
    return r.status == 0 ? vyktest::count(r.out, "\nproduct ") : -1;
}

/// Moves where the values of variable var begin, in the header of the classic (version 1)
/// netCDF file path, by delta bytes, as a hostile header would place them; false when the file
/// has no such variable.
bool move_variable(const std::string &path, const std::string &var, uint32_t delta)
{
    std::string nc = vyktest::read_file(path);
    static const uint32_t TYPE_SIZES[] = {0, 1, 1, 2, 4, 4, 8};
    size_t at = 8;  // the magic number and the record count
    auto next = [&] {
        uint32_t v = 0;
        for (int k = 0; k < 4 && at < nc.size(); k++) v = v << 8 | static_cast<uint8_t>(nc[at++]);
        return v;
    };
    auto name = [&] {
        const uint32_t n = next();
        const std::string text = nc.substr(std::min(at, nc.size()), n);
        at += (n + 3) & ~3u;
        return text;
    };
    auto attributes = [&] {
        next();
        for (uint32_t n = next(); n > 0 && at < nc.size(); n--) {
            name();
            const uint32_t type = next(), count = next();
            at += (count * TYPE_SIZES[type < 7 ? type : 0] + 3) & ~3u;
        }
    };
    next();
    for (uint32_t n = next(); n > 0 && at < nc.size(); n--) {  // dimensions
        name();
        next();
    }
    attributes();
    next();
    for (uint32_t n = next(); n > 0 && at < nc.size(); n--) {
        const std::string vname = name();
        for (uint32_t dims = next(); dims > 0; dims--) next();
        attributes();
        next();  // type
        next();  // bytes
        const size_t begin_at = at;
        const uint32_t begin = next() + delta;
        if (vname != var) continue;
        for (int k = 0; k < 4; k++) nc[begin_at + k] = static_cast<char>(begin >> (24 - 8 * k));
        vyktest::write_file(path, nc);
        return true;
    }
    return false;
}

/// A row of the append table: out.nc made ready (with a second name two.nc where it matters)
/// beside the netCDF grid file of one product that grids() made; the appender's user; what
/// the run must end with.
struct AppendRow {
    const char *what;
    std::function<bool(const std::string &dir)> setup;
    bool other_user;       // run as user 4321 (the test must be root)
    int status;
    const char *message;   // part of the run's messages ("" none asked)
    bool appended;         // out.nc holds two products afterwards; else it is as it was
};

constexpr const char *AS_OTHER_USER = "setpriv --reuid=4321 --regid=4321 --clear-groups ";

const AppendRow APPEND_ROWS[] = {
    {"another_layout_of_two_names",
     [](const std::string &d) {
         const std::string cdl = d + "/o.cdl";
         vyktest::write_file(cdl, "netcdf o {\ndimensions:\n t = 1 ;\nvariables:\n int a(t) ;\n}\n");
         return vyktest::run("ncgen -b -o " + d + "/out.nc " + cdl).status == 0 &&
                link((d + "/out.nc").c_str(), (d + "/two.nc").c_str()) == 0;
     },
     false, 1, "is not a netCDF grid file of this system's layout; nothing appended", false},
    {"text_file_of_two_names",
     [](const std::string &d) {
         return vyktest::run("cp " + d + "/in.grd " + d + "/out.nc").status == 0 &&
                link((d + "/out.nc").c_str(), (d + "/two.nc").c_str()) == 0;
     },
     false, 1, "out.nc: not a netCDF file", false},
    {"netcdf4_copy",
     [](const std::string &d) {
         return vyktest::run("nccopy -k nc4 " + d + "/out.nc " + d + "/nc4.nc && mv " + d +
                             "/nc4.nc " + d + "/out.nc")
                    .status == 0;
     },
     false, 1, "a netCDF-4 file; only classic netCDF files are changed in place", false},
    // A header that places the last variable's values 64 MB past the records: the library
    // takes it, and would write each grid appended there.
    {"variable_placed_past_the_records",
     [](const std::string &d) { return move_variable(d + "/out.nc", "ny", 1u << 26); },
     false, 1, "out.nc: the header places a variable's values outside the file's records", false},
    {"own_layout_of_two_names",
     [](const std::string &d) { return link((d + "/out.nc").c_str(), (d + "/two.nc").c_str()) == 0; },
     false, 0, "", true},
    {"folder_the_user_cannot_write",
     [](const std::string &d) {
         return getuid() == 0 && chown((d + "/out.nc").c_str(), 4321, 4321) == 0 &&
                chmod(d.c_str(), 0555) == 0;
     },
     true, 0, "", true},
    {"file_the_user_may_not_write",
     [](const std::string &d) {
         return getuid() == 0 && chmod(d.c_str(), 0777) == 0 &&
                chmod((d + "/out.nc").c_str(), 0444) == 0;
     },
     true, 1, "out.nc for writing: Permission denied", false},
};

class GridToolAppends : public ::testing::TestWithParam<size_t> {};

std::string append_row_name(const ::testing::TestParamInfo<size_t> &info)
{
    return APPEND_ROWS[info.param].what;
}

}  // namespace

// Appending a grid to a netCDF file: a file of another layout or kind, or one the user may
// not write, is refused with a message saying why, and stays byte for byte under each of its
// names, untouched; a file of the system's own layout is appended to in place, so that a
// second name, another user's file and a folder the user cannot write keep the file as it
// is, with the new grid after the old one.
TEST_P(GridToolAppends, RefusedOrMadeInPlace)
{
    const AppendRow &row = APPEND_ROWS[GetParam()];
    vyktest::TempDir dir;
    chmod(dir.path().c_str(), 0755);
    const std::string grid = grids(dir), out = dir.file("out.nc");
    ASSERT_EQ(chmod(grid.c_str(), 0644), 0);
    if (!row.setup(dir.path())) GTEST_SKIP() << "cannot be made here";
    const std::string before = vyktest::read_file(out);
    struct stat was;
    ASSERT_EQ(stat(out.c_str(), &was), 0);
    const vyktest::RunResult r = vyktest::run(std::string(row.other_user ? AS_OTHER_USER : "") +
                                              vyktest::tool("grid_tool") + " append " + grid +
                                              " cdf " + out);
    EXPECT_EQ(r.status, row.status) << r.err << r.out;
    EXPECT_TRUE(vyktest::has(r.err, row.message)) << r.err;
    struct stat now;
    ASSERT_EQ(stat(out.c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, was.st_ino);
    EXPECT_EQ(now.st_uid, was.st_uid);
    if (row.appended) {
        EXPECT_EQ(products_listed(out), 2);
    } else {
        EXPECT_EQ(now.st_size, was.st_size);
        EXPECT_TRUE(vyktest::read_file(out) == before) << "changed";
        EXPECT_EQ(now.st_mtim.tv_sec, was.st_mtim.tv_sec);
        EXPECT_EQ(now.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
    }
    if (was.st_nlink > 1) {
        EXPECT_TRUE(vyktest::read_file(dir.file("two.nc")) == vyktest::read_file(out));
    }
    chmod(dir.path().c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(GridTool, GridToolAppends,
                         ::testing::Range<size_t>(0, std::size(APPEND_ROWS)), append_row_name);

// An append of the system's own layout that fails on a disk that fills (at once, or after its
// first pages) fails the run naming the file, and the file stays byte for byte under both its
// names, with nothing left beside it.
TEST(GridTool, AppendOnAFullDiskLeavesTheFileOfTwoNames)
{
    vyktest::TempDir dir;
    const std::string grid = grids(dir);
    const std::string made = vyktest::read_file(dir.file("out.nc"));
    for (const size_t room : {size_t{0}, vyktest::LATE_DISK_ROOM}) {
        SCOPED_TRACE("room " + std::to_string(room));
        const std::string result = vyktest::on_full_disk(
            [&](const std::string &d) {
                if (d.empty()) return std::string("no disk");
                const std::string out = d + "/out.nc";
                const vyktest::RunResult r = tool("append " + grid + " cdf " + out);
                std::string text = r.status == 0 ? "status 0" : "failed";
                text += vyktest::has(r.err, out) ? " named" : " silent";
                text += vyktest::read_file(out) == made ? " kept" : " changed";
                text += vyktest::read_file(d + "/two.nc") == made ? " kept" : " changed";
                for (const std::string &n : vyktest::names_in(d))
                    if (n != "out.nc" && n != "two.nc" && n != "filler") text += " stray " + n;
                return text;
            },
            room,
            [&](const std::string &d) {
                vyktest::write_file(d + "/out.nc", made);
                EXPECT_EQ(link((d + "/out.nc").c_str(), (d + "/two.nc").c_str()), 0);
            });
        if (result == "no disk") GTEST_SKIP() << "no mount namespace here";
        EXPECT_EQ(result, "failed named kept kept");
    }
}

// Two appends to one file at once take turns: while another program holds the file (here the
// test, holding its lock), the append says that it waits (on standard error) and leaves the
// file alone; once the
// lock is let go it appends, and both grids are in the file.
TEST(GridTool, TwoAppendsAtOnceTakeTurns)
{
    vyktest::TempDir dir;
    const std::string grid = grids(dir), out = dir.file("out.nc");
    const std::string before = vyktest::read_file(out);
    vyktest::FileLock held(out);
    ASSERT_TRUE(held.held());
    vyktest::ToolProcess appender(vyktest::tool("grid_tool"), {"append", grid, "cdf", out}, {},
                                  true);
    EXPECT_EQ(appender.wait_for("GRD_open: waiting for another program writing " + out),
              "GRD_open: waiting for another program writing " + out + " (at most 60 seconds)");
    EXPECT_TRUE(appender.running());
    EXPECT_EQ(vyktest::read_file(out), before);
    held.release();
    EXPECT_EQ(appender.status(60000), 0);
    EXPECT_EQ(products_listed(out), 2);
}
