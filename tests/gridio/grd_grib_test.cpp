// GRIB products through the grid-file contract: raw copies of a product (a field of a message
// of several fields copied out as a message of its own, as eccodes' grib_copy writes it) and
// the raw copy that GRD_write makes, which never passes a computed grid off as GRIB; the
// fields of a message read by turns with another file, or directly, with the sections they
// inherit; a contour plot of an edition-2 field.
#include <gtest/gtest.h>

#include "grib_fixture.h"
#include "image_util.h"
#include "test_util.h"
#include "grib.h"
#include "grib2.h"
#include "vykresrc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

/// The raw copy of the current product, or "" when there is none.
std::string raw(int slot)
{
    unsigned char *data = nullptr;
    long size = 0;
    if (GRIB_get_raw(slot, &data, &size) < 0 || !data) return "";
    std::string s(reinterpret_cast<char *>(data), size_t(size));
    delete[] data;
    return s;
}

/// A record holding octets as its values, as a raw copy is handed to GRD_write.
void hold_octets(gribtest::Rec &rec, const std::string &octets)
{
    GRD_free(&rec.r);
    DOM_init(&rec.r.domain);
    rec.r.domain.nx = int((octets.size() + sizeof(float) - 1) / sizeof(float));
    rec.r.domain.ny = 1;
    ASSERT_EQ(GRD_alloc(&rec.r), 1);
    std::memset(rec.r.grid, 0, size_t(rec.r.domain.nx) * sizeof(float));
    std::memcpy(rec.r.grid, octets.data(), octets.size());
    rec.r.source = int(octets.size());
}

}  // namespace

/// Fields of a message of 16 copied out one by one equal what eccodes copies for them, and
/// decode to the same values as the field read in place.
TEST(GrdGrib, RawCopyOfAFieldOfAMessageOfSeveral)
{
    RES_put("file_path", VYK_SOURCE_DIR "/etc");
    vyktest::TempDir dir;
    const std::string file = gribtest::corpus(dir, gribtest::JMA_16_FIELDS);
    struct Case {
        int product;
        const char *where;  // eccodes' selection of the same field
    };
    const Case cases[] = {
        {0, "stepRange=3,parameterNumber=192"},   // the first field
        {3, "stepRange=6,parameterNumber=193"},   // a field in the middle
        {15, "stepRange=24,parameterNumber=193"}, // the last field
    };
    gribtest::Open g(file);
    ASSERT_EQ(g.info_result, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        gribtest::Rec rec;
        int num = c.product;
        ASSERT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num), 0);
        const std::string copy = raw(g.slot);
        const std::string want = dir.file("want.grib2");
        const vyktest::RunResult r = vyktest::run("grib_copy -w " + std::string(c.where) + " " +
                                                  vyktest::quote(file) + " " +
                                                  vyktest::quote(want));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string eccodes = gribtest::octets(want);
        EXPECT_EQ(copy.size(), eccodes.size());
        EXPECT_TRUE(copy == eccodes) << "the copy differs from eccodes' from octet "
                                     << std::mismatch(copy.begin(), copy.end(), eccodes.begin(),
                                                      eccodes.end()).first - copy.begin();
        // The copy read by itself: one product, the same values.
        const std::string one = dir.file("one.grib2");
        gribtest::put_octets(one, copy);
        gribtest::Open o(one);
        ASSERT_EQ(o.info_result, 0);
        EXPECT_EQ(gribtest::count_products(o.slot), 1);
        gribtest::Rec again;
        int first = 0;
        ASSERT_EQ(GRD_read(o.slot, &again.r, GRD_READ_VALUES, &first), 0);
        EXPECT_EQ(again.r.var, rec.r.var);
        EXPECT_EQ(again.r.time, rec.r.time);
        const size_t n = size_t(rec.r.domain.nx) * size_t(rec.r.domain.ny);
        ASSERT_EQ(size_t(again.r.domain.nx) * size_t(again.r.domain.ny), n);
        EXPECT_EQ(std::memcmp(again.r.grid, rec.r.grid, n * sizeof(float)), 0);
        // The stream still stands on the product read: it reads again the same.
        num = c.product;
        ASSERT_EQ(GRD_read(g.slot, &again.r, GRD_READ_VALUES, &num), 0);
        EXPECT_EQ(std::memcmp(again.r.grid, rec.r.grid, n * sizeof(float)), 0);
    }
}

/// A field that borrows the bit map of the field before it is copied out with that bit map.
TEST(GrdGrib, RawCopyOfAFieldThatBorrowsABitMap)
{
    vyktest::TempDir dir;
    const std::string a = dir.file("a.grib2");
    std::vector<double> v(16 * 31);
    for (size_t i = 0; i < v.size(); i++) v[i] = (i % 7 == 3) ? gribtest::MISSING : double(i);
    gribtest::make(a, gribtest::sample("GRIB2"), "", "", v, "", true);
    const std::vector<std::string> s = gribtest::sections(gribtest::octets(a));
    ASSERT_GT(s[6].size(), 6u);
    ASSERT_EQ(static_cast<unsigned char>(s[6][5]), 0);  // a bit map of its own
    std::string borrow = s[6].substr(0, 6);
    borrow[3] = 6;  // the section's length
    borrow[5] = char(254);
    const std::string two = dir.file("two.grib2");
    gribtest::put_octets(two, gribtest::message(s[0], {s[1], s[3], s[4], s[5], s[6], s[7], s[4],
                                                       s[5], borrow, s[7]}));
    gribtest::Open g(two);
    gribtest::Rec rec;
    int num = 1;
    ASSERT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num), 0);
    // The header-only pass over field 0 read its bit map: the missing points of field 1 are
    // where the bit map puts them.
    ASSERT_NE(rec.r.grid, nullptr);
    size_t missing = 0;
    for (size_t i = 0; i < v.size(); i++) missing += rec.r.grid[i] == -9999.0f ? 1 : 0;
    EXPECT_EQ(missing, size_t(std::count(v.begin(), v.end(), gribtest::MISSING)));
    const std::string copy = raw(g.slot);
    EXPECT_TRUE(copy == gribtest::octets(a));  // the message the two fields were made of
}

/// A later field of a message whose grid is refused is passed over; the messages after it are
/// still read.
TEST(GrdGrib, ARefusedLaterFieldLeavesTheNextMessagesReadable)
{
    vyktest::TempDir dir;
    const std::string a = dir.file("a.grib2");
    gribtest::make(a, gribtest::sample("GRIB2"), "", "", std::vector<double>(16 * 31, 1.0), "",
                   false);
    const std::string one = gribtest::octets(a);
    const std::vector<std::string> s = gribtest::sections(one);
    ASSERT_GT(s[3].size(), 38u);
    std::string refused = s[3];  // template 3.0 with 2^31 - 1 points a row: a grid refused
    refused[30] = char(0x7F);
    refused[31] = refused[32] = refused[33] = char(0xFF);
    const std::string two = dir.file("two.grib2");
    gribtest::put_octets(two, gribtest::message(s[0], {s[1], s[3], s[4], s[5], s[6], s[7], refused,
                                                       s[4], s[5], s[6], s[7]}) + one);
    gribtest::Open g(two);
    ASSERT_GE(g.slot, 0);
    vyktest::CaptureStdio cap;  // the refusal's warning
    EXPECT_EQ(gribtest::count_products(g.slot), 2);
}

// Products this decoder refuses (spherical harmonics of both editions, second-order packing of
// edition 1) are counted once and named once per open file, however often its headers are
// scanned; a read of a refused product's values still fails naming why, and the product after
// them reads.
TEST(GrdGrib, RefusedProductsAreNamedOncePerFile)
{
    RES_put("file_path", VYK_SOURCE_DIR "/etc");
    vyktest::TempDir dir;
    std::string second_order = gribtest::octets(gribtest::sample("GRIB1"));
    const auto len3 = [&second_order](size_t p) {
        return size_t(uint8_t(second_order[p])) << 16 | size_t(uint8_t(second_order[p + 1])) << 8 |
               uint8_t(second_order[p + 2]);
    };
    size_t bds = 8 + len3(8);
    if (uint8_t(second_order[15]) & 0x80) bds += len3(bds);
    second_order[bds + 3] = char(uint8_t(second_order[bds + 3]) | 0x40);  // second-order packing
    struct Refused {
        std::string octets;
        const char *why;
    };
    const Refused refused[] = {
        {gribtest::octets(gribtest::sample("sh_ml_grib1")), "grids of type 50 (spherical harmonics)"},
        {second_order, "second-order packing is not decoded"},
        {gribtest::octets(gribtest::sample("sh_ml_grib2")), "grid template 3.50 is not supported"},
    };
    std::string octets;
    for (const Refused &r : refused) octets += r.octets;
    const std::string good = gribtest::octets(gribtest::sample("GRIB1"));
    const std::string file = dir.file("refused.grib");
    gribtest::put_octets(file, octets + good);
    gribtest::Open g(file);
    ASSERT_EQ(g.info_result, 0);
    int scans[3] = {};
    const std::string scanned = vyktest::stderr_of([&] {
        for (int &n : scans) n = gribtest::count_products(g.slot);
    });
    const int counted = GRIB_refused(g.slot);
    EXPECT_EQ(scans[0], 3) << scanned;
    EXPECT_EQ(scans[1], scans[0]);
    EXPECT_EQ(scans[2], scans[0]);
    EXPECT_EQ(counted, 3);
    for (const Refused &r : refused)
        EXPECT_EQ(vyktest::count(scanned, std::string(r.why)), 1) << scanned;
    EXPECT_EQ(vyktest::count(scanned, "\n"), vyktest::count(scanned, "(" + file + ", message at "));
    // The values of the edition-2 field (the edition-1 one of spherical harmonics has no
    // number), then those of the product after them.
    gribtest::Rec rec, last;
    int values = 0, last_read = 0;
    const std::string read = vyktest::stderr_of([&] {
        int num = 1;
        values = GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num);
        EXPECT_TRUE(GRIB_values_refused(g.slot));
        num = 2;
        last_read = GRD_read(g.slot, &last.r, GRD_READ_VALUES, &num);
    });
    EXPECT_EQ(values, -1);
    EXPECT_EQ(vyktest::count(read, refused[2].why), 1) << read;
    EXPECT_EQ(last_read, 0) << read;
    EXPECT_EQ(GRIB_refused(g.slot), counted);
}

/// Refusals of a kind named in an open file before they are only counted.
constexpr int NAMED = 10;

// A refusal repeated through a file (30 edition-1 messages on a rotated grid; 15 edition-2
// messages of a Gaussian grid, of a product template not read, of CCSDS packing) is named
// for its first ten messages, then one line says that further ones are counted, not named; a
// listing still counts every product refused.  The lines the edition-1 messages are passed
// over with are bounded alike.
TEST(GrdGrib, ARefusalIsNamedTenTimesAKindThenCounted)
{
    vyktest::TempDir dir;
    const auto variant = [&](const std::string &sample, const std::string &keys) {
        const std::string out = dir.file("v.grib");
        gribtest::variant(gribtest::sample(sample), keys, out);
        return gribtest::octets(out);
    };
    struct Row {
        const char *name;
        std::string message;
        int copies;
        const char *why;   // the line that names the refusal
        const char *kind;  // the kind the further ones are counted as
    };
    const Row rows[] = {
        {"rotated grid of edition 1", gribtest::octets(gribtest::sample("rotated_ll_sfc_grib1")),
         30, "grids of type 10 (rotated latitude-longitude) are not decoded",
         "grids of type 10 (rotated latitude-longitude)"},
        {"grid template 3.40", variant("GRIB2", "gridDefinitionTemplateNumber=40"), 15,
         "grid template 3.40 is not supported", "grid template 3.40"},
        {"product template 4.3", variant("GRIB2", "productDefinitionTemplateNumber=3"), 15,
         "product template 4.3 is not supported", "product template 4.3"},
        {"CCSDS packing", variant("GRIB2", "packingType=grid_ccsds"), 15,
         "packing template 5.42 (CCSDS", "packing template 5.42"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::string octets;
        for (int k = 0; k < row.copies; k++) octets += row.message;
        const std::string file = dir.file("refused.grib");
        gribtest::put_octets(file, octets);
        const vyktest::RunResult list =
            vyktest::run(vyktest::tool("grid_tool") + " list " + vyktest::quote(file));
        EXPECT_EQ(list.status, 1);
        EXPECT_TRUE(vyktest::has(list.err, std::to_string(row.copies) + " products of " + file +
                                               " refused"))
            << list.err;
        EXPECT_EQ(vyktest::count(list.err, row.why), NAMED) << list.err;
        const std::string further = "GRIB: further messages refused so (" +
                                    std::string(row.kind) + ") are counted, not named";
        EXPECT_EQ(vyktest::count(list.err, further), 1) << list.err;
        // At most ten lines of each kind name a message.
        EXPECT_LE(vyktest::count(list.err, ", message at offset "), 2 * (NAMED + 1)) << list.err;
    }
}

// The count of refusals named belongs to the open file: two files of 15 messages of a Gaussian
// grid read by turns each name their own first ten.
TEST(GrdGrib, EachOpenFileNamesItsOwnRefusals)
{
    vyktest::TempDir dir;
    const std::string one = dir.file("one.grib2");
    gribtest::variant(gribtest::sample("GRIB2"), "gridDefinitionTemplateNumber=40", one);
    if (HasFatalFailure()) return;
    std::string octets;
    for (int k = 0; k < 15; k++) octets += gribtest::octets(one);
    const std::string a = dir.file("a.grib2"), b = dir.file("b.grib2");
    gribtest::put_octets(a, octets);
    gribtest::put_octets(b, octets);
    gribtest::Open ga(a), gb(b);
    ASSERT_EQ(ga.info_result, 0);
    ASSERT_EQ(gb.info_result, 0);
    const std::string err = vyktest::stderr_of([&] {
        gribtest::Rec rec;
        for (int n = 0; n < 15; n++) {
            for (int slot : {ga.slot, gb.slot}) {
                int num = n;
                EXPECT_EQ(GRD_read(slot, &rec.r, GRD_READ_HEADER, &num), 0);
            }
        }
    });
    for (const std::string &file : {a, b}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(vyktest::count(err, "grid template 3.40 is not supported: the field's values "
                                      "are not unpacked (" + file + ", message at offset "),
                  NAMED)
            << err;
        EXPECT_EQ(vyktest::count(err, "(grid template 3.40) are counted, not named (" + file +
                                          ", message at offset "),
                  1)
            << err;
    }
}

// Refusals of ever new kinds (120 messages, each of another grid template) are counted apart
// for the first hundred kinds; the further kinds are counted as one, named ten times.
TEST(GrdGrib, KindsOfRefusalAreCountedApartUpToAHundred)
{
    vyktest::TempDir dir;
    std::vector<std::string> s = gribtest::sections(gribtest::octets(gribtest::sample("GRIB2")));
    std::string octets;
    for (int k = 0; k < 120; k++) {
        const int temp = 1000 + k;
        s[3][12] = char(temp >> 8);  // octets 13-14: the template number
        s[3][13] = char(temp & 0xFF);
        octets += gribtest::message(s[0], {s[1], s[3], s[4], s[5], s[6], s[7]});
    }
    const std::string file = dir.file("templates.grib2");
    gribtest::put_octets(file, octets);
    gribtest::Open g(file);
    ASSERT_EQ(g.info_result, 0);
    int products = 0;
    const std::string err =
        vyktest::stderr_of([&] { products = gribtest::count_products(g.slot); });
    EXPECT_EQ(products, 120);
    EXPECT_EQ(GRIB_refused(g.slot), 120);
    EXPECT_EQ(vyktest::count(err, "is not supported: the field's values are not unpacked"),
              100 + NAMED)
        << err;
    EXPECT_TRUE(vyktest::has(err, "grid template 3.1099 is not supported")) << err;
    EXPECT_TRUE(vyktest::has(err, "grid template 3.1109 is not supported")) << err;
    EXPECT_FALSE(vyktest::has(err, "grid template 3.1110 is not supported")) << err;
    EXPECT_EQ(vyktest::count(err, "GRIB: further messages refused so (refusals of still other "
                                  "kinds) are counted, not named"),
              1)
        << err;
}

// An edition-1 message whose data section states more octets than the message holds (its own
// length and end section intact) is a product whose values are refused, for a read of its
// values as for a header scan, whether or not its values would be decoded otherwise: the
// product after it keeps its number, and a header scan of an open file finds the same products
// after reads of values as a scan of the file freshly opened.
TEST(GrdGrib, AHeaderScanAfterReadsOfValuesFindsWhatAFreshScanFinds)
{
    RES_put("file_path", VYK_SOURCE_DIR "/etc");
    vyktest::TempDir dir;
    const std::string good = gribtest::octets(gribtest::sample("GRIB1"));
    const auto len3 = [](const std::string &m, size_t p) {
        return size_t(uint8_t(m[p])) << 16 | size_t(uint8_t(m[p + 1])) << 8 | uint8_t(m[p + 2]);
    };
    size_t bds = 8 + len3(good, 8);
    if (uint8_t(good[15]) & 0x80) bds += len3(good, bds);
    struct Case {
        const char *name;
        unsigned flags;  // added to octet 4 of the data section
    };
    const Case cases[] = {{"simple packing", 0}, {"second-order packing", 0x40}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string overlong = good;
        overlong[bds + 3] = char(uint8_t(overlong[bds + 3]) | c.flags);
        const size_t stated = len3(good, bds) + 0x10000;  // far past the end section
        for (size_t k = 0; k < 3; k++) overlong[bds + k] = char(stated >> (16 - 8 * k));
        const std::string file = dir.file("overlong.grib");
        gribtest::put_octets(file, overlong + good);
        int fresh = 0;
        {
            gribtest::Open g(file);
            ASSERT_EQ(g.info_result, 0);
            vyktest::stderr_of([&] { fresh = gribtest::count_products(g.slot); });
        }
        EXPECT_EQ(fresh, 2);
        gribtest::Open g(file);
        int read[3] = {}, after = 0;
        const std::string err = vyktest::stderr_of([&] {
            gribtest::Rec rec;
            int k = 0;
            for (int product : {0, 1, 0}) {
                int num = product;
                read[k++] = GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num);
            }
            after = gribtest::count_products(g.slot);
        });
        EXPECT_EQ(read[0], -1) << err;  // its values refused
        EXPECT_EQ(read[1], 0) << err;   // the product after it, by its number
        EXPECT_EQ(read[2], -1) << err;
        EXPECT_EQ(after, fresh);
    }
}

// A GRIB file's header is its first GRIB message's: a BUFR message before it lends the file no
// date made of its octets, and is named once when the file is listed.  A file that holds the
// letters "GRIB" in its first bytes and no message has no header: the grid tool names it and
// fails instead of listing a dated file of no product.
TEST(GrdGrib, TheHeaderIsTheFirstGribMessagesOrNone)
{
    vyktest::TempDir dir;
    const std::string grib = dir.file("a.grib"), both = dir.file("both.grib"),
                      text = dir.file("text.grib");
    const vyktest::RunResult made =
        vyktest::run("grib_set -s dataDate=20240305,dataTime=1200 " +
                     vyktest::quote(gribtest::sample("GRIB1")) + " " + vyktest::quote(grib));
    ASSERT_EQ(made.status, 0) << "grib_set (libeccodes-tools) must be installed: " << made.err;
    vyktest::write_file(both, vyktest::read_file(gribtest::sample("BUFR3")) +
                                  vyktest::read_file(grib));
    vyktest::write_file(text, "Heading line\nsource: GRIB file converted\n" + std::string(300, 'x'));

    const auto tool = [](const std::string &path) {
        return vyktest::run(vyktest::tool("grid_tool") + " -k grib list " + vyktest::quote(path));
    };
    const vyktest::RunResult alone = tool(grib), after = tool(both), none = tool(text);
    ASSERT_EQ(alone.status, 0) << alone.err;
    const std::string first_line = alone.out.substr(0, alone.out.find('\n'));
    EXPECT_TRUE(vyktest::has(first_line, "| kind 21 (GRIB) | 1200Z  5 MAR 24")) << first_line;
    ASSERT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(after.out.substr(0, after.out.find('\n')),
              "file " + both + first_line.substr(first_line.find(" | ")));
    const auto products = [](const std::string &out) { return out.substr(out.find('\n')); };
    EXPECT_EQ(products(after.out), products(alone.out));
    EXPECT_EQ(vyktest::count(after.err, "is passed over (a BUFR message)"), 1) << after.err;

    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_TRUE(vyktest::has(none.err, "GRD_getinfo: no GRIB message in " + text + "\n"))
        << none.err;
    int kind = GRD_DETECT;
    const int fd = GRD_open(text.c_str(), GRD_ACCESS_READ, &kind);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(kind, GRD_GRIB);
    GRD_info info{};
    const std::string err = vyktest::stderr_of([&] { EXPECT_EQ(GRD_getinfo(fd, &info), -1); });
    EXPECT_EQ(err, "GRD_getinfo: no GRIB message in " + text + "\n");
    GRD_close(fd);
}

namespace {

/// Values of eccodes' 16 by 31 sample with every 7th missing (offset: where the others start).
std::vector<double> sample_values(double offset)
{
    std::vector<double> v(16 * 31);
    for (size_t i = 0; i < v.size(); i++)
        v[i] = (i % 7 == 3) ? gribtest::MISSING : offset + double(i);
    return v;
}

/// A message of two fields on eccodes' 16 by 31 latitude-longitude sample: field 0 with a bit
/// map of its own, field 1 (another parameter, other values) borrowing it (indicator 254).
std::string two_field_message(const vyktest::TempDir &dir)
{
    const std::string a = dir.file("f0.grib2"), b = dir.file("f1.grib2");
    gribtest::make(a, gribtest::sample("GRIB2"), "", "", sample_values(100), "", true);
    gribtest::make(b, gribtest::sample("GRIB2"), "parameterNumber=2", "", sample_values(500), "",
                   true);
    const std::vector<std::string> s = gribtest::sections(gribtest::octets(a));
    const std::vector<std::string> t = gribtest::sections(gribtest::octets(b));
    std::string borrow = s[6].substr(0, 6);
    borrow[3] = 6;  // the section's length
    borrow[5] = char(254);
    return gribtest::message(s[0], {s[1], s[3], s[4], s[5], s[6], s[7], t[4], t[5], borrow, t[7]});
}

/// The header of a product as the codes and domain it was read with.
std::string header(const GRD_report &g)
{
    char b[400];
    std::snprintf(b, sizeof b, "v%d s%d m%d type%d t%d l%d/%d var%d %s %04d%02d%02d%02d%02d "
                  "dom %d %d %d %.4f %.4f %.4f %.4f",
                  g.version, g.source, g.model, g.type, g.time, g.ltype, g.level, g.var, g.units,
                  g.date.year, g.date.month, g.date.day, g.date.hour, g.date.min, g.domain.proj,
                  g.domain.nx, g.domain.ny, double(g.domain.clat), double(g.domain.clon),
                  double(g.domain.dx), double(g.domain.dy));
    return b;
}

std::vector<float> grid_values(const GRD_report &g)
{
    if (!g.grid || g.domain.nx <= 0 || g.domain.ny <= 0) return {};
    return std::vector<float>(g.grid, g.grid + size_t(g.domain.nx) * size_t(g.domain.ny));
}

}  // namespace

/// Two files read by turns: the second field of a message of file A, then a field of file B
/// (another grid, another bit map), then A's field again.  A's field comes back as it was read
/// first: on A's grid, with A's bit map, with the same header.
TEST(GrdGrib, FilesReadByTurnsKeepTheirOwnMessages)
{
    RES_put("file_path", VYK_SOURCE_DIR "/etc");
    vyktest::TempDir dir;
    const std::string a = dir.file("a.grib2"), b = dir.file("b.grib2");
    gribtest::put_octets(a, two_field_message(dir));
    ASSERT_EQ(gribtest::keys(a, "parameterNumber"), "0\n2\n");
    std::vector<double> bv(8 * 6);
    for (size_t i = 0; i < bv.size(); i++) bv[i] = (i % 5 == 1) ? gribtest::MISSING : -double(i);
    gribtest::make(b, gribtest::sample("polar_stereographic_sfc_grib2"), "Nx=8,Ny=6", "", bv, "",
                   true);

    gribtest::Open fa(a), fb(b);
    ASSERT_EQ(fa.info_result, 0);
    ASSERT_EQ(fb.info_result, 0);
    gribtest::Rec ra, rb;
    int num = 1;
    ASSERT_EQ(GRD_read(fa.slot, &ra.r, GRD_READ_VALUES, &num), 0);
    const std::string want_head = header(ra.r);
    const std::vector<float> want = grid_values(ra.r);
    ASSERT_EQ(want.size(), 16u * 31u);
    EXPECT_EQ(std::count(want.begin(), want.end(), -9999.0f), 16 * 31 / 7 + 1);
    EXPECT_NEAR(*std::max_element(want.begin(), want.end()), 500.0 + 16 * 31 - 1, 0.5);

    num = 0;
    ASSERT_EQ(GRD_read(fb.slot, &rb.r, GRD_READ_VALUES, &num), 0);
    ASSERT_EQ(rb.r.domain.nx, 8);
    ASSERT_EQ(rb.r.domain.proj, DOM_PSTEREO);

    for (int rep_type : {GRD_READ_HEADER, GRD_READ_VALUES}) {
        SCOPED_TRACE(rep_type);
        gribtest::Rec again;
        num = 1;
        ASSERT_EQ(GRD_read(fa.slot, &again.r, rep_type, &num), 0);
        EXPECT_EQ(header(again.r), want_head);
        if (rep_type == GRD_READ_VALUES) {
            EXPECT_TRUE(grid_values(again.r) == want);
        }
        // B's next read is its first product again, unchanged.
        num = 0;
        gribtest::Rec b_again;
        ASSERT_EQ(GRD_read(fb.slot, &b_again.r, GRD_READ_VALUES, &num), 0);
        EXPECT_EQ(header(b_again.r), header(rb.r));
        EXPECT_TRUE(grid_values(b_again.r) == grid_values(rb.r));
    }
}

namespace {

/// Values of n points with a bit map missing every seventh from `from` when masked.
std::vector<double> values1(int n, double base, bool masked, int from = 2)
{
    std::vector<double> v(static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
        v[size_t(i)] = masked && i % 7 == from ? gribtest::MISSING : base + 3 * std::sin(i * 0.5);
    return v;
}

/// A GRIB1 file of the messages made from each (sample, keys, values, bits per value, bit map).
struct Made1 {
    const char *sample;
    std::string keys;
    int n;
    double base;
    bool masked;
    int bits;
};
std::string grib1_file(const vyktest::TempDir &dir, const std::string &name,
                       const std::vector<Made1> &made)
{
    std::string all;
    for (size_t k = 0; k < made.size(); k++) {
        const Made1 &m = made[k];
        const std::string one = dir.file(name + std::to_string(k));
        gribtest::make(one, gribtest::sample(m.sample), m.keys,
                       "set bitsPerValue = " + std::to_string(m.bits) + ";",
                       values1(m.n, m.base, m.masked, int(k)), "", m.masked);
        all += gribtest::octets(one);
    }
    const std::string file = dir.file(name);
    gribtest::put_octets(file, all);
    return file;
}

/// What a product reads as: its header, name, date label and values.
using Read = std::tuple<std::string, std::string, std::string, std::vector<float>>;
Read read_product(int slot, int n, int rep_type)
{
    gribtest::Rec rec;
    int num = n;
    EXPECT_EQ(GRD_read(slot, &rec.r, rep_type, &num), 0) << "product " << n;
    return {header(rec.r), rec.r.info, rec.r.datim,
            rep_type == GRD_READ_VALUES ? grid_values(rec.r) : std::vector<float>{}};
}

}  // namespace

/// Two GRIB1 files of other grids and bit maps read by turns through the grid-file layer,
/// product by product (with values, and headers of the other between them), give exactly what
/// each gives alone: no message's product definition, grid, bit map or packing reaches
/// another's.
TEST(GrdGrib, Grib1FilesReadByTurnsGiveWhatEachGivesAlone)
{
    RES_put("file_path", VYK_SOURCE_DIR "/etc");
    vyktest::TempDir dir;
    const std::string ncep = "centre=7,table2Version=2,indicatorOfParameter=11,"
                             "indicatorOfTypeOfLevel=100,level=850,dataDate=20261211,"
                             "dataTime=600,";
    const std::string ll = ncep + "Ni=16,Nj=11,iDirectionIncrementInDegrees=2.5,"
                                  "jDirectionIncrementInDegrees=2,"
                                  "latitudeOfFirstGridPointInDegrees=60,"
                                  "latitudeOfLastGridPointInDegrees=40,"
                                  "longitudeOfFirstGridPointInDegrees=-20,"
                                  "longitudeOfLastGridPointInDegrees=17.5";
    const std::string a = grib1_file(dir, "a.grib1", {
        {"GRIB1", ll, 16 * 11, 280, true, 12},
        {"GRIB1", ncep + "indicatorOfParameter=7,Ni=9,Nj=5,iDirectionIncrementInDegrees=1,"
                  "jDirectionIncrementInDegrees=1,iScansNegatively=1,"
                  "latitudeOfFirstGridPointInDegrees=50,latitudeOfLastGridPointInDegrees=46,"
                  "longitudeOfFirstGridPointInDegrees=8,longitudeOfLastGridPointInDegrees=0",
         9 * 5, 1500, false, 24},
        {"GRIB1", ll + ",level=500", 16 * 11, 250, true, 8},
    });
    const std::string b = grib1_file(dir, "b.grib1", {
        {"polar_stereographic_sfc_grib1", ncep + "Nx=15,Ny=11,DxInMetres=100000,"
         "DyInMetres=100000,orientationOfTheGridInDegrees=-105,"
         "latitudeOfFirstGridPointInDegrees=35,longitudeOfFirstGridPointInDegrees=-115,"
         "jScansPositively=1", 15 * 11, 290, true, 16},
        {"GRIB1", ncep + "gridType=lambert,Nx=21,Ny=15,latitudeOfFirstGridPointInDegrees=30,"
         "longitudeOfFirstGridPointInDegrees=-110,LoVInDegrees=-95,DxInMetres=50000,"
         "DyInMetres=50000,Latin1InDegrees=35,Latin2InDegrees=45,jScansPositively=1",
         21 * 15, 5, false, 14},
        {"GRIB1", ll + ",jScansPositively=1,latitudeOfFirstGridPointInDegrees=40,"
         "latitudeOfLastGridPointInDegrees=60", 16 * 11, -40, true, 20},
    });
    if (HasFatalFailure()) return;
    constexpr int N = 3;
    std::vector<Read> alone_a, alone_b;
    {
        gribtest::Open fa(a), fb(b);
        for (int k = 0; k < N; k++) alone_a.push_back(read_product(fa.slot, k, GRD_READ_VALUES));
        for (int k = 0; k < N; k++) alone_b.push_back(read_product(fb.slot, k, GRD_READ_VALUES));
    }
    // Every product decoded with values, each with its own grid.
    for (const std::vector<Read> *f : {&alone_a, &alone_b})
        for (const Read &r : *f) EXPECT_FALSE(std::get<3>(r).empty()) << std::get<0>(r);
    EXPECT_NE(std::get<0>(alone_a[0]), std::get<0>(alone_b[0]));

    gribtest::Open fa(a), fb(b);
    ASSERT_EQ(fa.info_result, 0);
    ASSERT_EQ(fb.info_result, 0);
    for (int k = 0; k < N; k++) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(read_product(fa.slot, k, GRD_READ_VALUES) == alone_a[size_t(k)]);
        EXPECT_TRUE(read_product(fb.slot, N - 1 - k, GRD_READ_HEADER) ==
                    Read(std::get<0>(alone_b[size_t(N - 1 - k)]),
                         std::get<1>(alone_b[size_t(N - 1 - k)]),
                         std::get<2>(alone_b[size_t(N - 1 - k)]), {}));
        EXPECT_TRUE(read_product(fb.slot, k, GRD_READ_VALUES) == alone_b[size_t(k)]);
        EXPECT_TRUE(read_product(fa.slot, k, GRD_READ_VALUES) == alone_a[size_t(k)]);
    }
}

/// Two files read alternately, product by product, in every kind of read and back to earlier
/// products: JMA's message of 16 fields and a file of two messages of two fields (the second
/// borrowing the first one's bit map) on another grid.  Each product reads exactly as it does
/// when its file is read alone.
TEST(GrdGrib, FilesReadAlternatelyReadAsEachAlone)
{
    RES_put("file_path", VYK_SOURCE_DIR "/etc");
    vyktest::TempDir dir;
    const std::string a = gribtest::corpus(dir, gribtest::JMA_16_FIELDS), b = dir.file("b.grib2");
    const std::string two = two_field_message(dir);
    gribtest::put_octets(b, two + two);
    struct Step {
        int num, rep_type;
    };
    std::vector<Step> steps;
    for (int n = 0; n < 4; n++)
        for (int t : {GRD_READ_HEADER, GRD_READ_HEADER_DATA, GRD_READ_VALUES}) steps.push_back({n, t});
    for (int n : {2, 0, 3, 1, 1, 0}) steps.push_back({n, GRD_READ_VALUES});
    /// What a read gives: its result, header, name and values.
    const auto read = [](int slot, Step s) {
        gribtest::Rec rec;
        int num = s.num;
        const int r = GRD_read(slot, &rec.r, s.rep_type, &num);
        std::string got = std::to_string(r) + " #" + std::to_string(num) + " " + header(rec.r) +
                          " | " + rec.r.info + " | " + rec.r.datim;
        if (s.rep_type == GRD_READ_VALUES) {
            for (float v : grid_values(rec.r)) got += " " + std::to_string(v);
        }
        return got;
    };
    std::vector<std::string> alone_a, alone_b;
    {
        gribtest::Open fa(a), fb(b);
        for (const Step &s : steps) alone_a.push_back(read(fa.slot, s));
        for (const Step &s : steps) alone_b.push_back(read(fb.slot, s));
    }
    gribtest::Open fa(a), fb(b);
    for (size_t k = 0; k < steps.size(); k++) {
        SCOPED_TRACE("product " + std::to_string(steps[k].num) + " read " +
                     std::to_string(steps[k].rep_type));
        EXPECT_EQ(read(fa.slot, steps[k]), alone_a[k]);
        EXPECT_EQ(read(fb.slot, steps[k]), alone_b[k]);
    }
    EXPECT_NE(alone_a[0], alone_b[0]);
}

/// An edition-1 file and an edition-2 file in heading lines (two messages of two fields) read
/// alternately, product by product and in every kind of read: each product reads exactly as it
/// does when its file is read alone, and the getters that take no slot answer for the message
/// of the product just read (its edition, kind and heading, and in edition 2 the section header
/// read last), a later field of a message included.
TEST(GrdGrib, Editions1And2ReadAlternatelyReadAsEachAlone)
{
    RES_put("file_path", VYK_SOURCE_DIR "/etc");
    vyktest::TempDir dir;
    const std::string ll = "centre=7,table2Version=2,indicatorOfParameter=11,"
                           "indicatorOfTypeOfLevel=100,level=850,dataDate=20261211,dataTime=600,"
                           "Ni=16,Nj=11,iDirectionIncrementInDegrees=2.5,"
                           "jDirectionIncrementInDegrees=2,latitudeOfFirstGridPointInDegrees=60,"
                           "latitudeOfLastGridPointInDegrees=40,"
                           "longitudeOfFirstGridPointInDegrees=-20,"
                           "longitudeOfLastGridPointInDegrees=17.5";
    const std::string a = grib1_file(dir, "a.grib1", {
        {"GRIB1", ll, 16 * 11, 280, true, 12},
        {"GRIB1", ll + ",level=500", 16 * 11, 250, false, 8},
    });
    const std::string b = dir.file("b.grib2");
    const std::string two = two_field_message(dir);
    gribtest::put_octets(b, "** HXAA50 KWBC 121200 /x\n" + two + "\r\r\n\x03" +
                                "** HYBB50 KWBC 131200 /x\n" + two + "\r\r\n\x03");
    if (HasFatalFailure()) return;
    struct Step {
        int num, rep_type;
    };
    std::vector<Step> steps;
    for (int n = 0; n < 4; n++)
        for (int t : {GRD_READ_HEADER, GRD_READ_HEADER_DATA, GRD_READ_VALUES}) steps.push_back({n, t});
    for (int n : {2, 0, 3, 1, 1, 0}) steps.push_back({n, GRD_READ_VALUES});
    /// What a read gives (the edition-1 file has two products, read in turn for four), and what
    /// the getters that take no slot tell after it.
    const auto read = [](int slot, Step s, int edition) {
        gribtest::Rec rec;
        int num = edition == 1 ? s.num % 2 : s.num;
        const int r = GRD_read(slot, &rec.r, s.rep_type, &num);
        std::string got = std::to_string(r) + " #" + std::to_string(num) + " " + header(rec.r) +
                          " | " + rec.r.info + " | " + rec.r.datim;
        if (s.rep_type == GRD_READ_VALUES) {
            for (float v : grid_values(rec.r)) got += " " + std::to_string(v);
        }
        char h[GRIB_WMO_HEADER_LEN + 1] = "";
        GRIB_get_WMO_header(slot, h);
        got += " | edition " + std::to_string(GRIB_get_edition()) + " " + GRIB_get_type() +
               " version " + std::to_string(GRIB_get_version()) + " " + h;
        if (edition == 2) {
            got += " section " + std::to_string(GRIB_get_sect()) + " " +
                   std::to_string(GRIB_get_slen());
        }
        EXPECT_EQ(GRIB_get_edition(), edition);
        return got;
    };
    std::vector<std::string> alone_a, alone_b;
    {
        gribtest::Open fa(a), fb(b);
        for (const Step &s : steps) alone_a.push_back(read(fa.slot, s, 1));
        for (const Step &s : steps) alone_b.push_back(read(fb.slot, s, 2));
    }
    // The headings of the messages read: bare messages, and B's two in their heading lines.
    EXPECT_NE(alone_a[0].find(std::string(" ") + GRIB_RAW_HEADING), std::string::npos);
    EXPECT_NE(alone_b[3].find(" HXAA50 KWBC 121200"), std::string::npos);  // product 1
    EXPECT_NE(alone_b[9].find(" HYBB50 KWBC 131200"), std::string::npos);  // product 3
    gribtest::Open fa(a), fb(b);
    for (size_t k = 0; k < steps.size(); k++) {
        SCOPED_TRACE("product " + std::to_string(steps[k].num) + " read " +
                     std::to_string(steps[k].rep_type));
        EXPECT_EQ(read(fa.slot, steps[k], 1), alone_a[k]);
        EXPECT_EQ(read(fb.slot, steps[k], 2), alone_b[k]);
    }
}

/// A later field of a message read directly (the fields before it skipped, into a fresh
/// record) has the header it has when every field is read in turn: its grid number, domain,
/// centre and date come from the message's sections.
TEST(GrdGrib, ALaterFieldReadDirectlyHasItsMessagesHeader)
{
    RES_put("file_path", VYK_SOURCE_DIR "/etc");
    vyktest::TempDir dir;
    const std::string a = dir.file("a.grib2");
    gribtest::put_octets(a, two_field_message(dir));
    std::string in_turn;
    int grid_number = 0;
    {
        gribtest::Open g(a);
        gribtest::Rec rec;
        int num = 0;
        ASSERT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_HEADER, &num), 0);
        grid_number = rec.r.type;
        num = 1;
        ASSERT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_HEADER, &num), 0);
        in_turn = header(rec.r);
    }
    EXPECT_GT(grid_number, 0);
    for (int rep_type : {GRD_READ_HEADER, GRD_READ_HEADER_DATA, GRD_READ_VALUES}) {
        SCOPED_TRACE(rep_type);
        gribtest::Open g(a);
        gribtest::Rec rec;
        int num = 1;
        ASSERT_EQ(GRD_read(g.slot, &rec.r, rep_type, &num), 0);
        EXPECT_EQ(rec.r.type, grid_number);
        EXPECT_EQ(rec.r.domain.nx, 16);
        EXPECT_EQ(header(rec.r), in_turn);
    }
}

/// GRD_write of kind 21 writes a product copied out raw, unchanged; a computed grid, or a
/// record whose octets are not a whole GRIB message (cut short, longer than the record, its
/// eight octets of length stating more than it holds), is refused and nothing is written.
TEST(GrdGrib, WritingCopiesRawProductsAndRefusesComputedGrids)
{
    vyktest::TempDir dir;
    const std::string in = dir.file("in.grib2"), out = dir.file("out.grib2");
    std::vector<double> v(16 * 31);
    for (size_t i = 0; i < v.size(); i++) v[i] = double(i % 50);
    gribtest::make(in, gribtest::sample("GRIB2"), "", "", v);
    gribtest::Open g(in);
    ASSERT_EQ(g.info_result, 0);
    gribtest::Rec rec;
    int num = 0;
    ASSERT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num), 0);
    const std::string octets = raw(g.slot);
    ASSERT_EQ(octets, gribtest::octets(in));

    int kind = GRD_GRIB;
    const int o = GRD_open(out.c_str(), GRD_ACCESS_CREATE, &kind);
    ASSERT_GE(o, 0);
    vyktest::CaptureStdio cap;
    EXPECT_EQ(GRD_write(o, &rec.r, 0, &num), -1);  // the decoded values
    gribtest::Rec cut;
    hold_octets(cut, octets.substr(0, octets.size() - 4));  // no end section
    EXPECT_EQ(GRD_write(o, &cut.r, 0, &num), -1);
    gribtest::Rec big;
    hold_octets(big, octets);
    big.r.source = int(octets.size()) + 64;  // more octets than the record holds
    EXPECT_EQ(GRD_write(o, &big.r, 0, &num), -1);
    gribtest::Rec vast;
    std::string stating = octets;
    stating[11] = 1;  // octets 9 to 16 state 4 GiB more than the octets held
    hold_octets(vast, stating);
    EXPECT_EQ(GRD_write(o, &vast.r, 0, &num), -1);
    cap.finish();
    EXPECT_EQ(vyktest::count(cap.err(), "computed grids are not written as GRIB"), 4)
        << cap.err();
    gribtest::Rec copy;
    hold_octets(copy, octets);
    EXPECT_EQ(GRD_write(o, &copy.r, 0, &num), 0);
    EXPECT_EQ(GRD_write(o, &copy.r, 0, &num), 0);
    EXPECT_EQ(GRD_close(o), 0);
    EXPECT_EQ(gribtest::octets(out), octets + octets);
    EXPECT_EQ(gribtest::keys(out, "count"), "1\n2\n");
}

/// A temperature field of edition 2 contours, filled, on PostScript that ghostscript renders.
TEST(GrdGrib, ContourPlotOfATemperatureField)
{
    vyktest::TempDir dir;
    const std::string file = dir.file("t.grib2"), ps = dir.file("t.ps");
    // eccodes' sample: temperature (K) on 16 x 31 points, 60 N to the equator, 0 to 30 E.
    std::vector<double> v;
    for (int j = 0; j < 31; j++)
        for (int i = 0; i < 16; i++)
            v.push_back(250.0 + 50.0 * j / 30.0 + 4.0 * std::sin(i / 2.5));
    gribtest::make(file, gribtest::sample("GRIB2"), "", "", v);
    ASSERT_EQ(gribtest::keys(file, "shortName,units"), "t K\n");
    const vyktest::RunResult r = vyktest::run(
        "env -u DISPLAY " + vyktest::quote(vyktest::tool("cont_demo")) + " -fp " +
        vyktest::quote(VYK_SOURCE_DIR "/etc") + " -de P," + vyktest::quote(ps) +
        " -fm lcf -in 5 " + vyktest::quote(file));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(vyktest::has(r.out, "grid 16 31 ")) << r.out;
    EXPECT_TRUE(vyktest::has(r.out, "close 0")) << r.out;
    const vyktest::RunResult gs = vyktest::run(
        "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r36 -sOutputFile=- " + vyktest::quote(ps));
    ASSERT_EQ(gs.status, 0) << gs.err;
    const vyktest::RgbImage page = vyktest::parse_ppm(gs.out);
    std::set<std::tuple<int, int, int>> colours;
    for (const vyktest::Rgb &c : page.rgb()) colours.insert({c.r, c.g, c.b});
    EXPECT_GT(colours.size(), 8u);  // the fill's colours between the levels
}
