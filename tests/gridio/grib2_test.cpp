// GRIB edition 2: real files of operational centres decode to the values an independent
// decoder wrote for them (tests/data/grib2, see its README), field by field through the
// grid-file contract; the sections' codes; hostile sections.
#include <gtest/gtest.h>

#include "grib2_build.h"
#include "grib_fixture.h"
#include "test_util.h"
#include "vykform.h"
#include "grib.h"
#include "grib2.h"
#include "vykresrc.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

// The file's own names: the test programs are compiled a batch of files at a time.
namespace grib2_test {

namespace {

using gribtest::corpus;

/// Reference values: little-endian float32 in the order the message stores them.
std::vector<float> reference(const vyktest::TempDir &dir, const std::string &name)
{
    const std::string bytes = vyktest::read_file(corpus(dir, name));
    std::vector<float> v(bytes.size() / 4);
    std::memcpy(v.data(), bytes.data(), v.size() * 4);
    return v;
}

/// The decoder's warnings among what a read printed (lines of other components left out).
std::string decoder_warnings(const std::string &err)
{
    std::string out, line;
    for (char ch : err) {
        if (ch != '\n') {
            line += ch;
            continue;
        }
        if (line.rfind("GRIB", 0) == 0 || line.rfind("jpc_decode", 0) == 0) out += line + "\n";
        line.clear();
    }
    return out;
}

void use_tables()
{
    RES_put("file_path", VYK_SOURCE_DIR "/etc");
}

/// Reads the first product of a file with its values into rec: GRD_read's result (-1 when the
/// file does not open); err gets what the read printed.
int read_values(const std::string &file, gribtest::Rec &rec, std::string &err)
{
    gribtest::Open g(file);
    EXPECT_GE(g.slot, 0);
    if (g.slot < 0) return -1;
    int num = 0;
    vyktest::CaptureStdio cap;
    const int r = GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num);
    cap.finish();
    err = cap.err();
    return r;
}

struct CorpusCase {
    const char *file, *ref;
    int product;      // product number of the field in the file
    int nx, ny;
    bool north_first; // rows stored north to south
    bool alternate;   // adjacent rows stored in opposite directions
    double tol;       // relative tolerance of the packing
};

const CorpusCase CORPUS[] = {
    {"gdas.t12z.pgrb2.0p25.f000.12.xz", "gdas-12-wgrib2-le.bin.xz", 0, 1440, 721, true, false,
     1e-6},
    {"gdas.t12z.pgrb2.0p25.f000.46.xz", "gdas-46-wgrib2-le.bin.xz", 0, 1440, 721, true, false,
     1e-6},
    {"ds.critfireo.bin.xz", "ds.critfireo.bin.0.xz", 0, 2145, 1377, false, true, 1e-6},
    {"ds.critfireo.bin.xz", "ds.critfireo.bin.1.xz", 2, 2145, 1377, false, true, 1e-6},
    {"Z__C_RJTD_20170221120000_MSG_GPV_Gll0p5deg_Pys_B20170221120000_F2017022115-2017022212_"
     "grib2.bin.xz",
     "kousa-wgrib2-le.bin.xz", 3, 81, 61, true, false, 1e-6},
    // JPEG 2000, rows south to north
    {"CMC_glb_TMP_ISBL_1_latlon.24x.24_2021051800_P000.grib2", "cmc-glb-wgrib2-le.bin.xz", 0,
     1500, 751, false, false, 1e-6},
    // PNG, 8 bits
    {"MRMS_PrecipFlag_00.00_20260219-042400.grib2.gz", "mrms-precip-flag-wgrib2-le.bin.xz", 0,
     7000, 3500, true, false, 1e-6},
    // run length with level values, field 4 of the message
    {"Z__C_RJTD_20160822020000_NOWC_GPV_Ggis10km_Pphw10_FH0000-0100_grib2.bin",
     "tornado-wgrib2-le.bin.xz", 3, 256, 336, true, false, 1e-6},
};

TEST(Grib2Corpus, FieldsEqualTheReferenceValues)
{
    use_tables();
    for (const CorpusCase &c : CORPUS) {
        SCOPED_TRACE(std::string(c.file) + " product " + std::to_string(c.product));
        vyktest::TempDir dir;
        const std::string file = corpus(dir, c.file);
        const std::vector<float> ref = reference(dir, c.ref);
        ASSERT_EQ(ref.size(), size_t(c.nx) * size_t(c.ny));
        gribtest::Open g(file);
        ASSERT_GE(g.slot, 0);
        gribtest::Rec rec;
        int num = c.product;
        ASSERT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num), 0);
        ASSERT_EQ(rec.r.domain.nx, c.nx);
        ASSERT_EQ(rec.r.domain.ny, c.ny);
        ASSERT_NE(rec.r.grid, nullptr);
        size_t bad = 0, missing = 0;
        double worst = 0;
        for (size_t k = 0; k < ref.size(); k++) {
            const size_t r = k / size_t(c.nx), col0 = k % size_t(c.nx);
            const size_t row = c.north_first ? r : size_t(c.ny) - 1 - r;
            const size_t col = c.alternate && (r & 1) ? size_t(c.nx) - 1 - col0 : col0;
            const float got = rec.r.grid[row * size_t(c.nx) + col];
            if (ref[k] > 9e20f) {
                missing++;
                if (got != -9999.0f) bad++;
                continue;
            }
            const double err = std::fabs(double(got) - double(ref[k])) /
                               std::max(1.0, std::fabs(double(ref[k])));
            worst = std::max(worst, err);
            if (err > c.tol) bad++;
        }
        EXPECT_EQ(bad, 0u) << "worst relative error " << worst << ", missing " << missing;
    }
}

/// Every product of a multi-field message is numbered; fields after the first inherit the
/// message's grid.
TEST(Grib2Corpus, FieldsOfAMessageAreProducts)
{
    use_tables();
    vyktest::TempDir dir;
    const std::string file = corpus(
        dir, "Z__C_RJTD_20170221120000_MSG_GPV_Gll0p5deg_Pys_B20170221120000_F2017022115-"
             "2017022212_grib2.bin.xz");
    // eccodes lists one line per field.
    const vyktest::RunResult r =
        vyktest::run("grib_get -p count " + vyktest::quote(file) + " | wc -l");
    ASSERT_EQ(r.status, 0);
    gribtest::Open g(file);
    ASSERT_GE(g.slot, 0);
    EXPECT_EQ(gribtest::count_products(g.slot), std::stoi(r.out));
    // Re-reading a later field with values after a header scan.
    gribtest::Rec rec;
    int num = 5;
    ASSERT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num), 0);
    EXPECT_EQ(num, 5);
    EXPECT_EQ(rec.r.domain.nx, 81);
    EXPECT_EQ(rec.r.version, 2);
    EXPECT_EQ(rec.r.source, 34);
}

const char *const CCSDS_FILE = "20250912120000-0h-oper-fc.grib2.89.xz";
const char *const CRITFIRE_FILE = "ds.critfireo.bin.xz";
const char *const TORNADO_FILE =
    "Z__C_RJTD_20160822020000_NOWC_GPV_Ggis10km_Pphw10_FH0000-0100_grib2.bin";

/// Every GRIB file of the corpus (not the reference arrays).
std::vector<std::string> corpus_files()
{
    return {"gdas.t12z.pgrb2.0p25.f000.12.xz",
            "gdas.t12z.pgrb2.0p25.f000.46.xz",
            CRITFIRE_FILE,
            "CMC_glb_TMP_ISBL_1_latlon.24x.24_2021051800_P000.grib2",
            "MRMS_PrecipFlag_00.00_20260219-042400.grib2.gz",
            TORNADO_FILE,
            "Z__C_RJTD_20170221120000_MSG_GPV_Gll0p5deg_Pys_B20170221120000_F2017022115-"
            "2017022212_grib2.bin.xz",
            CCSDS_FILE};
}

/// Every product of every file is listed and read with its values, without a warning; the one
/// packing the decoder does not handle (CCSDS) is refused with a warning that names it, and the
/// probabilities of ds.critfireo.bin, whose codes no int holds, are read under no variable
/// number with a warning that names them.
TEST(Grib2Corpus, EveryFileDecodes)
{
    use_tables();
    for (const std::string &name : corpus_files()) {
        SCOPED_TRACE(name);
        vyktest::TempDir dir;
        const std::string file = corpus(dir, name);
        const vyktest::RunResult ec = vyktest::run("grib_count " + vyktest::quote(file));
        vyktest::CaptureStdio cap;
        int products = 0, decoded = 0;
        {
            gribtest::Open g(file);
            ASSERT_GE(g.slot, 0);
            products = gribtest::count_products(g.slot);
            for (int n = 0; n < products; n++) {
                gribtest::Rec rec;
                int num = n;
                if (GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num) == 0 && rec.r.grid) decoded++;
            }
        }
        cap.finish();
        EXPECT_GT(products, 0);
        if (name == CCSDS_FILE) {
            EXPECT_EQ(decoded, 0);
            EXPECT_TRUE(vyktest::has(cap.err(), "5.42 (CCSDS")) << cap.err();
            continue;
        }
        EXPECT_EQ(decoded, products);
        const std::string warnings = decoder_warnings(cap.err());
        if (name == CRITFIRE_FILE) {
            EXPECT_GE(vyktest::count(warnings, "has no variable number"), products) << warnings;
            EXPECT_EQ(vyktest::count(warnings, "\n"),
                      vyktest::count(warnings, "has no variable number"))
                << warnings;
        } else if (name == TORNADO_FILE) {
            // Forecasts 10 to 50 minutes ahead: no hour in the time code, named as stated; 0
            // and 60 minutes are hours 0 and 1.
            EXPECT_EQ(vyktest::count(warnings, "is no whole number of hours"),
                      vyktest::count(warnings, "\n"))
                << warnings;
            for (const char *m : {"10", "20", "30", "40", "50"})
                EXPECT_TRUE(vyktest::has(warnings, std::string("forecast time ") + m + " minutes"));
            EXPECT_FALSE(vyktest::has(warnings, "forecast time 60 minutes")) << warnings;
        } else if (name == "gdas.t12z.pgrb2.0p25.f000.46.xz") {
            // A field on 0.07 hPa: no level of the level code (in whole hPa), named as stated.
            EXPECT_EQ(vyktest::count(warnings, "the level 0.07 mb "), vyktest::count(warnings, "\n"))
                << warnings;
            EXPECT_GT(vyktest::count(warnings, "\n"), 0);
        } else if (name == "gdas.t12z.pgrb2.0p25.f000.12.xz") {
            // The planetary boundary layer (surface type 220) has no words in the labels: the
            // decoder names it with the file, once each read (the scan, the read of values).
            EXPECT_EQ(vyktest::count(warnings, "level type 220 has no words in the labels"), 2)
                << warnings;
            EXPECT_EQ(vyktest::count(warnings, "\n"), 2) << warnings;
            EXPECT_FALSE(vyktest::has(cap.err(), "VAR_make_datatype")) << cap.err();
        } else {
            EXPECT_EQ(warnings, "");
        }
        // eccodes counts messages; a message may hold several fields.
        if (ec.status == 0 && !ec.out.empty()) {
            EXPECT_GE(products, std::stoi(ec.out));
        }
    }
}

/// A field whose packing is not supported leaves no earlier values behind: every point is
/// missing, and the read fails.
TEST(Grib2Corpus, UnsupportedPackingLeavesEveryPointMissing)
{
    use_tables();
    vyktest::TempDir dir;
    gribtest::Rec rec;
    {
        gribtest::Open g(corpus(dir, "gdas.t12z.pgrb2.0p25.f000.12.xz"));
        int num = 0;
        ASSERT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num), 0);
    }
    gribtest::Open g(corpus(dir, CCSDS_FILE));
    int num = 0;
    vyktest::CaptureStdio cap;
    EXPECT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_HEADER, &num), 0);
    EXPECT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num), -1);
    cap.finish();
    EXPECT_TRUE(vyktest::has(cap.err(), "is not supported")) << cap.err();
    ASSERT_NE(rec.r.grid, nullptr);
    for (size_t k = 0; k < 1440u * 721u; k++) ASSERT_EQ(rec.r.grid[k], -9999.0f) << k;
}

// ---------------------------------------------------------------------------------------------
// Messages built octet by octet: one field on a small latitude-longitude grid, its sections 5
// to 7 as a case gives them.
// ---------------------------------------------------------------------------------------------

using grib2build::be;
using grib2build::ieee;
using grib2build::message;

/// Template 5.0 (and the images' 5.40, 5.41): R, E = 0, D = 0, bits.
std::string drs_simple(int temp, float r, int bits)
{
    return be(uint32_t(temp), 2) + ieee(r) + be(0, 2) + be(0, 2) + char(bits) + char(0) +
           (temp == 0 ? "" : std::string(2, '\0'));
}

/// Template 5.2 / 5.3 with 8-bit group references (ref_bits), widths and lengths, length
/// increment 1, reference value r.
std::string drs_complex(int temp, int miss_type, uint32_t groups, uint32_t last_len,
                        int order = 0, int spat_octets = 0, float r = 0, int ref_bits = 8)
{
    std::string s = be(uint32_t(temp), 2) + ieee(r) + be(0, 2) + be(0, 2) + char(ref_bits) + char(0) +
                    char(1) + char(miss_type) + ieee(0) + ieee(0) + be(groups, 4) + char(0) +
                    char(8) + be(0, 4) + char(1) + be(last_len, 4) + char(8);
    if (temp == 3) s += std::string(1, char(order)) + char(spat_octets);
    return s;
}

std::string octs(std::initializer_list<int> v)
{
    std::string s;
    for (int x : v) s += char(x);
    return s;
}

constexpr float M = VYK_MISS_F;

struct BuiltCase {
    const char *name;
    int nx, ny, scan;
    uint32_t points;
    std::string drs, bms, ds;
    int status;                 // GRD_read's result
    std::vector<float> values;  // array order; empty: no values
    const char *warning;        // part of the warning printed, or "" for none
    std::vector<int> rows = {}; // points of each quasi-regular row
};

const std::vector<BuiltCase> &built_cases()
{
    static const std::vector<BuiltCase> cases = {
        {"simple, north to south", 3, 2, 0x00, 6, drs_simple(0, 0, 8), "",
         octs({1, 2, 3, 4, 5, 6}), 0, {1, 2, 3, 4, 5, 6}, ""},
        {"simple, south to north", 3, 2, 0x40, 6, drs_simple(0, 0, 8), "",
         octs({1, 2, 3, 4, 5, 6}), 0, {4, 5, 6, 1, 2, 3}, ""},
        {"simple, alternating rows", 3, 2, 0x10, 6, drs_simple(0, 0, 8), "",
         octs({1, 2, 3, 4, 5, 6}), 0, {1, 2, 3, 6, 5, 4}, ""},
        {"simple, east to west", 3, 2, 0x80, 6, drs_simple(0, 0, 8), "",
         octs({1, 2, 3, 4, 5, 6}), 0, {3, 2, 1, 6, 5, 4}, ""},
        {"simple, east to west, alternating rows", 3, 2, 0x90, 6, drs_simple(0, 0, 8), "",
         octs({1, 2, 3, 4, 5, 6}), 0, {3, 2, 1, 4, 5, 6}, ""},
        {"simple, east to west, south to north", 3, 2, 0xC0, 6, drs_simple(0, 0, 8), "",
         octs({1, 2, 3, 4, 5, 6}), 0, {6, 5, 4, 3, 2, 1}, ""},
        {"simple, column by column", 3, 2, 0x20, 6, drs_simple(0, 0, 8), "",
         octs({1, 2, 3, 4, 5, 6}), 0, {1, 3, 5, 2, 4, 6}, ""},
        {"simple, columns south to north", 3, 2, 0x60, 6, drs_simple(0, 0, 8), "",
         octs({1, 2, 3, 4, 5, 6}), 0, {2, 4, 6, 1, 3, 5}, ""},
        {"simple, alternating columns", 3, 2, 0x30, 6, drs_simple(0, 0, 8), "",
         octs({1, 2, 3, 4, 5, 6}), 0, {1, 4, 5, 2, 3, 6}, ""},
        {"simple, columns east to west", 3, 2, 0xA0, 6, drs_simple(0, 0, 8), "",
         octs({1, 2, 3, 4, 5, 6}), 0, {5, 3, 1, 6, 4, 2}, ""},
        {"simple, rows offset by half a step", 3, 2, 0x08, 6, drs_simple(0, 0, 8), "",
         octs({1, 2, 3, 4, 5, 6}), -1, {}, "offsets rows or columns"},
        {"simple, 12 bits", 3, 1, 0x00, 3, drs_simple(0, 0.5f, 12), "",
         octs({0x00, 0x10, 0x02, 0xFF, 0xF0}), 0, {1.5f, 2.5f, 4095.5f}, ""},
        {"simple, 0 bits: every point R", 2, 2, 0x00, 4, drs_simple(0, 5.5f, 0), "", "", 0,
         {5.5f, 5.5f, 5.5f, 5.5f}, ""},
        {"simple, bit map 101", 3, 1, 0x00, 2, drs_simple(0, 0, 8), octs({0, 0xA0}),
         octs({7, 9}), 0, {7, M, 9}, ""},
        {"simple, data section shorter than its values", 3, 2, 0x00, 6, drs_simple(0, 0, 8), "",
         octs({1, 2, 3}), -1, {}, "shorter than the values it declares"},
        {"simple, values wider than 32 bits", 3, 1, 0x00, 3, drs_simple(0, 0, 40), "",
         std::string(15, '\1'), -1, {}, "wider than 32 bits"},
        {"complex, a wholly missing group", 2, 2, 0x00, 4, drs_complex(2, 1, 2, 2), "",
         // references 5, 255; widths 4, 0; lengths 2, (last 2); values 1, 2 of 4 bits
         octs({5, 255, 4, 0, 2, 0, 0x12}), 0, {6, 7, M, M}, ""},
        {"complex, secondary missing values", 2, 2, 0x00, 4, drs_complex(2, 2, 1, 4), "",
         // reference 1, width 2, values 3 (primary), 2 (secondary), 0, 1
         octs({1, 2, 0, 0xE1}), 0, {M, M, 1, 2}, ""},
        {"complex, group lengths that do not add up", 2, 2, 0x00, 4, drs_complex(2, 0, 2, 5), "",
         octs({0, 0, 0, 0, 1, 0}), -1, {}, "do not add up"},
        {"complex, more groups than values", 2, 2, 0x00, 4, drs_complex(2, 0, 0xFFFFFFFF, 1), "",
         octs({0, 0, 0}), -1, {}, "group count"},
        {"complex, a group wider than 32 bits", 2, 2, 0x00, 4, drs_complex(2, 0, 1, 4), "",
         octs({0, 40, 0}) + std::string(20, '\0'), -1, {}, "wider than 32 bits"},
        {"spatial differencing order 2", 2, 2, 0x00, 4, drs_complex(3, 0, 1, 4, 2, 2), "",
         // first 10, second 12, minimum 0 (2 octets each); one group of width 0
         be(10, 2) + be(12, 2) + be(0, 2) + octs({0, 0, 0}), 0, {10, 12, 14, 16}, ""},
        {"spatial differencing order 1, negative minimum", 2, 2, 0x00, 4,
         drs_complex(3, 0, 1, 4, 1, 1), "",
         // first 100, minimum -3; differences 0, 5, 1, 2 in 4 bits (the first is not used)
         octs({100, 0x83, 0, 4, 0, 0x05, 0x12}), 0, {100, 102, 100, 99}, ""},
        {"spatial differencing, descriptors of 4 octets", 2, 2, 0x00, 4,
         drs_complex(3, 0, 1, 4, 1, 4), "", std::string(12, '\0'), -1, {}, "three octets"},
        {"spatial differencing, descriptors of 0 octets", 2, 2, 0x00, 4,
         drs_complex(3, 0, 1, 4, 1, 0), "", std::string(12, '\0'), -1, {},
         "extra descriptors have no octets"},
        // No bits per value and a data section of its 5 octets alone (as NCEP writes its
        // categorical fields): every point R, where the bit map has one.
        {"spatial differencing, 0 bits, no data: every point R", 2, 2, 0x00, 4,
         drs_complex(3, 0, 0, 0, 2, 2, 2.5f, 0), "", "", 0, {2.5f, 2.5f, 2.5f, 2.5f}, ""},
        {"spatial differencing, 0 bits, no data, bit map 101", 3, 1, 0x00, 2,
         drs_complex(3, 0, 0, 0, 2, 2, 2.5f, 0), octs({0, 0xA0}), "", 0, {2.5f, M, 2.5f}, ""},
        {"complex, 0 bits, no data: every point R", 2, 2, 0x00, 4,
         drs_complex(2, 0, 0, 0, 0, 0, -1.5f, 0), "", "", 0, {-1.5f, -1.5f, -1.5f, -1.5f}, ""},
        {"IEEE 32 bits", 2, 1, 0x00, 2, be(4, 2) + char(1), "", ieee(-1.25f) + ieee(3e5f), 0,
         {-1.25f, 3e5f}, ""},
        {"IEEE 64 bits", 1, 1, 0x00, 1, be(4, 2) + char(2), "", be(0x4009200000000000ULL, 8), 0,
         {3.140625f}, ""},
        {"IEEE, data section shorter", 2, 1, 0x00, 2, be(4, 2) + char(1), "", ieee(1), -1, {},
         "shorter"},
        // level 1 twice (digit 3 adds 1), then level 0: no data
        {"run length, level 0 is no data", 2, 2, 0x00, 4,
         be(200, 2) + char(2) + be(1, 2) + be(1, 2) + char(0) + be(42, 2), "", octs({0x70}), 0,
         {42, 42, M, M}, ""},
        // level 2 is the table's second value; the last run (digit 15: 12 more) is written
        {"run length, the last run is written", 2, 2, 0x00, 4,
         be(200, 2) + char(4) + be(2, 2) + be(2, 2) + char(1) + be(10, 2) + be(25, 2), "",
         octs({0x2F}), 0, {2.5f, 2.5f, 2.5f, 2.5f}, ""},
        {"JPEG 2000, 0 bits: every point R", 2, 2, 0x00, 4, drs_simple(40, 7.25f, 0), "", "", 0,
         {7.25f, 7.25f, 7.25f, 7.25f}, ""},
        {"JPEG 2000, a code stream that does not decode", 2, 2, 0x00, 4, drs_simple(40, 0, 8),
         "", std::string(40, '\x5A'), -1, {}, "jpc_decode error"},
        {"PNG, a stream that does not decode", 2, 2, 0x00, 4, drs_simple(41, 0, 8), "",
         std::string(40, '\x5A'), -1, {}, "PNG"},
        // rows of 3 and 2 points, the second widened to 3 along the row
        {"quasi-regular rows", 3, 2, 0x00, 5, drs_simple(0, 0, 8), "", octs({1, 2, 3, 4, 6}), 0,
         {1, 2, 3, 4, 5, 6}, "", {3, 2}},
        {"quasi-regular rows with a bit map", 3, 2, 0x00, 3, drs_simple(0, 0, 8),
         octs({0, 0xD8}), octs({1, 2, 4}), 0, {1, 1.5f, 2, M, 4, M}, "", {2, 3}},
        {"section 5 too short for its template", 2, 1, 0x00, 2, be(0, 2) + octs({0, 0, 0}), "",
         octs({1, 2}), -1, {M, M}, "no usable data representation"},
        {"CCSDS", 2, 2, 0x00, 4, be(42, 2) + std::string(15, '\0'), "", std::string(4, '\0'), -1,
         {M, M, M, M}, "5.42 (CCSDS"},
        {"spectral packing", 2, 2, 0x00, 4, be(50, 2) + std::string(15, '\0'), "",
         std::string(4, '\0'), -1, {M, M, M, M}, "5.50 is not supported"},
    };
    return cases;
}

TEST(Grib2Unpack, BuiltFields)
{
    use_tables();
    for (const BuiltCase &c : built_cases()) {
        SCOPED_TRACE(c.name);
        vyktest::TempDir dir;
        const std::string file = dir.file("f.grib2");
        vyktest::write_file(file,
                            message(c.nx, c.ny, c.scan, c.points, c.drs, c.bms, c.ds, c.rows));
        gribtest::Rec rec;
        std::string err;
        const int r = read_values(file, rec, err);
        EXPECT_EQ(r, c.status);
        if (*c.warning) {
            EXPECT_TRUE(vyktest::has(err, c.warning)) << err;
        } else {
            EXPECT_EQ(decoder_warnings(err), "");
        }
        if (c.values.empty()) {
            EXPECT_EQ(rec.r.grid, nullptr);
            continue;
        }
        ASSERT_NE(rec.r.grid, nullptr);
        ASSERT_EQ(rec.r.domain.nx, c.nx);
        ASSERT_EQ(rec.r.domain.ny, c.ny);
        for (size_t k = 0; k < c.values.size(); k++)
            EXPECT_FLOAT_EQ(rec.r.grid[k], c.values[k]) << "point " << k;
    }
}

// A field of spatial differencing whose bits per value are 0 and whose data section is its 5
// octets (NCEP's categorical fields) lists and dumps alike: every point the reference value.
TEST(Grib2Unpack, ConstantComplexFieldListsAndDumpsAlike)
{
    use_tables();
    vyktest::TempDir dir;
    const std::string file = dir.file("constant.grib2");
    vyktest::write_file(file, message(3, 2, 0x00, 6, drs_complex(3, 0, 0, 0, 2, 2, 1.5f, 0), "",
                                      ""));
    const std::string q = vyktest::quote(file);
    const vyktest::RunResult list = vyktest::run(vyktest::tool("grid_tool") + " list " + q);
    const vyktest::RunResult dump = vyktest::run(vyktest::tool("grid_tool") + " dump " + q + " 0");
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(decoder_warnings(list.err + dump.err), "");
    EXPECT_TRUE(vyktest::has(list.out, "product 0 |")) << list.out;
    EXPECT_TRUE(vyktest::has(dump.out, "product 0 |")) << dump.out;
    gribtest::Rec rec;
    std::string err;
    ASSERT_EQ(read_values(file, rec, err), 0) << err;
    for (size_t k = 0; k < 6; k++) EXPECT_FLOAT_EQ(rec.r.grid[k], 1.5f) << k;
}

// ---------------------------------------------------------------------------------------------
// Fields packed by eccodes: a field written from its GRIB2 sample, repacked with
// grib_set -r -s packingType=..., decodes to what grib_get_data lists.
// ---------------------------------------------------------------------------------------------

struct EcCase {
    const char *packing;
    bool south_first;  // rows stored south to north
    bool bitmap;       // every 7th value missing, through a bit map
};

const EcCase EC_CASES[] = {
    {"grid_simple", false, false},
    {"grid_simple", true, true},
    {"grid_complex", false, false},
    {"grid_complex", true, true},
    // eccodes writes this template with spatial differencing of order 0 (none); the orders 1
    // and 2 come from the real GDAS field and the built messages above.
    {"grid_complex_spatial_differencing", false, false},
    {"grid_complex_spatial_differencing", false, true},
    {"grid_jpeg", false, false},
    {"grid_jpeg", true, false},
    {"grid_jpeg", false, true},
    {"grid_png", false, false},
    {"grid_png", true, true},
    {"grid_ieee", false, false},
    {"grid_ieee", true, true},
};

constexpr int EC_NX = 64, EC_NY = 33;

std::string ec_grid(bool south_first)
{
    const std::string la = south_first ? "latitudeOfFirstGridPointInDegrees=28,"
                                         "latitudeOfLastGridPointInDegrees=60,jScansPositively=1,"
                                       : "latitudeOfFirstGridPointInDegrees=60,"
                                         "latitudeOfLastGridPointInDegrees=28,";
    return "Ni=64,Nj=33,iDirectionIncrementInDegrees=1,jDirectionIncrementInDegrees=1," + la +
           "longitudeOfFirstGridPointInDegrees=0,longitudeOfLastGridPointInDegrees=63";
}

/// A field of EC_NX by EC_NY points written from eccodes' GRIB2 sample and repacked by
/// grib_set -r -s packingType=...; with a bit map every 7th value is missing.
std::string ec_packed(const vyktest::TempDir &dir, const std::string &packing, bool south_first,
                      bool bitmap)
{
    std::vector<double> v(size_t(EC_NX * EC_NY));
    for (size_t k = 0; k < v.size(); k++) {
        const double x = double(k % EC_NX), y = double(k / EC_NX);
        v[k] = 280 + 30 * std::sin(x * 0.05) * std::cos(y * 0.07) + 0.37 * double(k % 5);
        if (bitmap && k % 7 == 3) v[k] = gribtest::MISSING;
    }
    const std::string base = dir.file("base.grib2"), file = dir.file(packing + ".grib2");
    gribtest::make(base, gribtest::sample("GRIB2"), ec_grid(south_first), "set bitsPerValue = 16;",
                   v, "set decimalScaleFactor = 2;", bitmap);
    const std::string cmd = "grib_set -r -s packingType=" + packing + " " + vyktest::quote(base) +
                            " " + vyktest::quote(file);
    const vyktest::RunResult r = vyktest::run(cmd);
    EXPECT_EQ(r.status, 0) << cmd << "\n" << r.err;
    EXPECT_TRUE(vyktest::has(gribtest::keys(file, "packingType"), packing));
    return file;
}

TEST(Grib2Eccodes, PackingsDecodeAsGribGetData)
{
    use_tables();
    for (const EcCase &c : EC_CASES) {
        SCOPED_TRACE(std::string(c.packing) + (c.south_first ? ", south to north" : "") +
                     (c.bitmap ? ", bit map" : ""));
        vyktest::TempDir dir;
        const std::string file = ec_packed(dir, c.packing, c.south_first, c.bitmap);
        if (HasFailure()) return;
        const std::vector<gribtest::Point> pts = gribtest::points(file);
        ASSERT_EQ(pts.size(), size_t(EC_NX * EC_NY));
        gribtest::Rec rec;
        std::string err;
        ASSERT_EQ(read_values(file, rec, err), 0);
        EXPECT_EQ(decoder_warnings(err), "");
        ASSERT_EQ(rec.r.domain.nx, EC_NX);
        ASSERT_EQ(rec.r.domain.ny, EC_NY);
        size_t bad = 0, missing = 0;
        for (size_t k = 0; k < pts.size(); k++) {
            const size_t row = c.south_first ? EC_NY - 1 - k / EC_NX : k / EC_NX;
            const float got = rec.r.grid[row * EC_NX + k % EC_NX];
            if (pts[k].missing) {
                missing++;
                if (got != -9999.0f) bad++;
            } else if (std::fabs(double(got) - pts[k].value) > 1e-6 * std::fabs(pts[k].value)) {
                bad++;
            }
        }
        EXPECT_EQ(bad, 0u);
        EXPECT_EQ(missing > 0, c.bitmap);
    }
}

/// Section 7's octets after its header, from the first message of a file.
std::string data_section(const std::string &msg)
{
    size_t at = 16;
    while (at + 5 <= msg.size()) {
        const size_t len = (size_t((unsigned char)msg[at]) << 24) |
                           (size_t((unsigned char)msg[at + 1]) << 16) |
                           (size_t((unsigned char)msg[at + 2]) << 8) | (unsigned char)msg[at + 3];
        if (msg[at + 4] == 7) return msg.substr(at + 5, len - 5);
        if (len < 5) break;
        at += len;
    }
    return "";
}

uint32_t crc32(const std::string &s)
{
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char ch : s) {
        c ^= ch;
        for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

/// Image streams patched into hostile ones (sizes beyond the grid, cut short, fewer pixels than
/// the values declared) are skipped with a warning: no values, never a crash.
TEST(Grib2Unpack, HostileImagesAreSkipped)
{
    use_tables();
    vyktest::TempDir dir;
    const std::string jpeg = data_section(gribtest::octets(ec_packed(dir, "grid_jpeg", false, false)));
    const std::string png = data_section(gribtest::octets(ec_packed(dir, "grid_png", false, false)));
    ASSERT_EQ(jpeg.substr(0, 4), "\xFF\x4F\xFF\x51");
    ASSERT_EQ(png.substr(1, 3), "PNG");
    std::string jpeg_huge = jpeg;  // image and tile 4096 x 4096 in the SIZ marker
    for (size_t at : {8, 12, 24, 28}) jpeg_huge.replace(at, 4, be(4096, 4));
    std::string jpeg_tiles = jpeg; // 11075840 x 1 points in tiles of 425 x 1
    jpeg_tiles.replace(8, 8, be(11075840, 4) + be(1, 4));
    jpeg_tiles.replace(24, 8, be(425, 4) + be(1, 4));
    std::string png_huge = png;    // IHDR of 100000 x 100000, its CRC made again
    png_huge.replace(16, 8, be(100000, 4) + be(100000, 4));
    png_huge.replace(29, 4, be(crc32(png_huge.substr(12, 17)), 4));
    struct Case {
        const char *name;
        int temp;
        uint32_t ny;
        std::string image;
        const char *warning;
    };
    const uint32_t ny = EC_NY;
    const Case cases[] = {
        {"JPEG 2000 as packed", 40, ny, jpeg, ""},
        {"PNG as packed", 41, ny, png, ""},
        {"JPEG 2000 image larger than the grid", 40, ny, jpeg_huge, "does not fit a grid"},
        {"JPEG 2000 image of 26061 tiles", 40, ny, jpeg_tiles, "does not fit a grid"},
        {"PNG image larger than the grid", 41, ny, png_huge, "does not fit a grid"},
        {"JPEG 2000 stream cut short", 40, ny, jpeg.substr(0, jpeg.size() / 2), "jpc_decode error"},
        {"PNG stream cut short", 41, ny, png.substr(0, png.size() / 2), "GRIB_DS: PNG"},
        {"JPEG 2000 image of fewer points than values", 40, ny + 1, jpeg, "fewer than"},
        {"PNG image of fewer points than values", 41, ny + 1, png, "fewer than"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string drs = be(uint32_t(c.temp), 2) + ieee(0) + be(0, 2) + be(0, 2) +
                                char(16) + char(0) + char(0) + char(255);
        const std::string file = dir.file("hostile.grib2");
        vyktest::write_file(file, message(EC_NX, c.ny, 0, EC_NX * c.ny, drs, "", c.image));
        gribtest::Rec rec;
        std::string err;
        const int r = read_values(file, rec, err);
        if (!*c.warning) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(decoder_warnings(err), "");
            continue;
        }
        EXPECT_EQ(r, -1);
        EXPECT_EQ(rec.r.grid, nullptr);
        EXPECT_TRUE(vyktest::has(err, c.warning)) << err;
    }
}

/// A product of a file made from eccodes' edition-2 sample with keys set (none: the sample).
struct Made {
    int var = 0;
    std::string info, units;
};
Made made(const vyktest::TempDir &dir, const std::string &name, const std::string &keys)
{
    const std::string file = dir.file(name);
    const std::string cmd = keys.empty()
                                ? "cp " + gribtest::sample("GRIB2") + " " + vyktest::quote(file)
                                : "grib_set -s " + keys + " " + gribtest::sample("GRIB2") + " " +
                                      vyktest::quote(file);
    const vyktest::RunResult r = vyktest::run(cmd);
    EXPECT_EQ(r.status, 0) << cmd << r.err;
    gribtest::Open g(file);
    gribtest::Rec rec;
    int num = 0;
    EXPECT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_HEADER, &num), 0) << keys;
    return {rec.r.var, rec.r.info, rec.r.units};
}

/// A probability limit as the variable number codes it.
long long coded(float limit)
{
    const int t = float2int(limit);
    return t >= 0 ? t : 5000 - t;
}

/// Ensemble members, means, spreads and probabilities of edition 2 get the names and codes of
/// edition 1's.
TEST(Grib2Products, EnsemblesAndProbabilitiesAreNamed)
{
    use_tables();
    vyktest::TempDir dir;
    const Made plain = made(dir, "plain", "");
    ASSERT_GT(plain.var, -1);
    EXPECT_EQ(plain.info.find("Ens"), std::string::npos) << plain.info;
    struct Case {
        const char *keys;
        long long var;      // expected variable number (plain.var added when add is set)
        bool add;
        const char *words;  // expected in the name
        const char *units;  // expected units, or NULL for the parameter's
    };
    const Case cases[] = {
        {"productDefinitionTemplateNumber=1,typeOfEnsembleForecast=3,perturbationNumber=3",
         19343000, true, "Ens[+3] ", nullptr},
        {"productDefinitionTemplateNumber=1,typeOfEnsembleForecast=2,perturbationNumber=4",
         19324000, true, "Ens[-4] ", nullptr},
        {"productDefinitionTemplateNumber=1,typeOfEnsembleForecast=0,perturbationNumber=0",
         19300000, true, "Ens[0] ", nullptr},
        {"productDefinitionTemplateNumber=2,derivedForecast=1", 19000000, true, "Ens mean ",
         nullptr},
        {"productDefinitionTemplateNumber=2,derivedForecast=2", 19001000, true, "Ens std dev ",
         nullptr},
        {"productDefinitionTemplateNumber=11,typeOfEnsembleForecast=3,perturbationNumber=1",
         19341000, true, "Ens[+1] ", nullptr},
        {"productDefinitionTemplateNumber=5,typeOfGeneratingProcess=4,probabilityType=0,"
         "scaleFactorOfLowerLimit=3,scaledValueOfLowerLimit=254",
         1910000000LL + 10000LL * plain.var + 1000 + coded(0.254f), false, "Ens prob (%) ",
         "%"},
        {"productDefinitionTemplateNumber=5,typeOfGeneratingProcess=4,probabilityType=1,"
         "scaleFactorOfUpperLimit=0,scaledValueOfUpperLimit=300",
         1910000000LL + 10000LL * plain.var + 2000 + coded(300.0f), false, " above 300.00", "%"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        const Made m = made(dir, "e.grib2", c.keys);
        const long long want = c.add ? c.var + plain.var : c.var;
        EXPECT_EQ(m.var, want);
        EXPECT_NE(m.info.find(c.words), std::string::npos) << m.info;
        EXPECT_EQ(m.units, c.units ? std::string(c.units) : plain.units);
    }
    // The lower limit of a probability below a value names it.
    const Made below = made(dir, "b.grib2", cases[6].keys);
    EXPECT_NE(below.info.find(" below 0.25"), std::string::npos) << below.info;
}

/// A probability whose code would lie beyond an int (a parameter the table lacks, numbered
/// discipline*1000000 + category*1000 + parameter, as NDFD's critical fire weather, 0.192.192
/// of ds.critfireo.bin) gets no variable number, with a warning that names it, never a code
/// clamped to the largest int and shared with every other such product; a probability whose
/// code fits keeps it.
TEST(Grib2Products, ProbabilitiesBeyondTheCodesGetNoNumber)
{
    use_tables();
    vyktest::TempDir dir;
    const std::string prob = "productDefinitionTemplateNumber=5,typeOfGeneratingProcess=4,"
                             "probabilityType=1,scaleFactorOfUpperLimit=0,"
                             "scaledValueOfUpperLimit=0,";
    struct Case {
        const char *param;
        long long var;  // -9999: none
        const char *named;
    };
    const Case cases[] = {
        {"parameterCategory=192,parameterNumber=192", -9999, "variable 192192"},
        {"parameterCategory=192,parameterNumber=193", -9999, "variable 192193"},
        {"discipline=10,parameterCategory=191,parameterNumber=0", -9999, "variable 10191000"},
        // A code below 2^31 that would be read back as another variable's (19200 in the digits
        // that keep three: variable 400).
        {"parameterCategory=19,parameterNumber=200", -9999, "variable 19200"},
        // A parameter the table names keeps its code.
        {"parameterCategory=0,parameterNumber=0", 1910000000LL + 10000LL * 11 + 2000, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.param);
        vyktest::CaptureStdio cap;
        const Made m = made(dir, "p.grib2", prob + c.param);
        cap.finish();
        EXPECT_EQ(m.var, c.var);
        EXPECT_EQ(m.units, "%");
        EXPECT_TRUE(vyktest::has(m.info, "Ens prob (%) ")) << m.info;
        if (c.named) {
            EXPECT_TRUE(vyktest::has(cap.err(), "has no variable number")) << cap.err();
            EXPECT_TRUE(vyktest::has(cap.err(), c.named)) << cap.err();
        } else {
            EXPECT_EQ(decoder_warnings(cap.err()), "");
        }
    }
    // The four products of the corpus file: no number, each with its own label and values.
    const std::string file = corpus(dir, "ds.critfireo.bin.xz");
    gribtest::Open g(file);
    vyktest::CaptureStdio cap;
    for (int n = 0; n < 4; n++) {
        gribtest::Rec rec;
        int num = n;
        ASSERT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num), 0);
        EXPECT_EQ(rec.r.var, -9999);
        EXPECT_NE(rec.r.grid, nullptr);
    }
    cap.finish();
    EXPECT_GE(vyktest::count(cap.err(), "(probability of variable 192192) has no variable number"),
              4)
        << cap.err();
    EXPECT_EQ(vyktest::count(decoder_warnings(cap.err()), "\n"),
              vyktest::count(cap.err(), "has no variable number"));
}

/// The parameter table: comments, rows of any centre or of one, a line longer than 200
/// characters left out with a warning (its tail is not read as a row of its own), numbers no
/// int holds and lines without a name are not rows.
TEST(Grib2Products, ParameterTable)
{
    vyktest::TempDir dir;
    vyktest::write_file(dir.file("variable.lup"),
                        vyktest::read_file(VYK_SOURCE_DIR "/etc/variable.lup"));
    const std::string pad(180, 'x');
    vyktest::write_file(dir.file("grib2_var.lup"),
                        "# centre discipline category parameter name units long-name\n"
                        "0 0 0 0 tmp K Temperature\n"
                        "7 0 1 8 apcp kg/m2 Total precipitation of centre 7\n"
                        "0 0 2 2 uwnd m/s " + pad + " 0 0 2 3 vwnd m/s tail\n"
                        "0 4294967296 0 1 vtmp K Virtual temperature\n"
                        "0 0 0 4\n"
                        "0 0 0 6 dewp K Dew point\n");
    RES_put("file_path", dir.path().c_str());
    struct Case {
        int src, disc, cat, param;
        int ind;
        const char *units;
    };
    const Case cases[] = {
        {34, 0, 0, 0, 11, "K"},      // centre 0: any centre
        {7, 0, 1, 8, 61, "kg/m2"},   // the centre's own row
        {98, 0, 1, 8, 1008, ""},     // not for another centre: the coded number
        {7, 0, 2, 2, 2002, ""},      // the long line is left out
        {7, 0, 2, 3, 2003, ""},      // and its tail is not a row
        // Not rows: the coded numbers 1 and 4 are those of pressure and potential vorticity,
        // so these parameters have none.
        {7, 0, 0, 1, -9999, ""},     // 4294967296 is no discipline 0
        {7, 0, 0, 4, -9999, ""},     // no name
        {7, 0, 0, 6, 17, "K"},       // the rows after them are read
        {7, 256, 0, 0, -9999, ""},   // numbers no octet holds have no code
    };
    vyktest::CaptureStdio cap;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.disc) + "." + std::to_string(c.cat) + "." +
                     std::to_string(c.param));
        const GribParam p = GRIB_get_ver2_param(c.src, c.disc, c.cat, c.param);
        EXPECT_EQ(p.ind, c.ind);
        EXPECT_STREQ(p.units, c.units);
    }
    cap.finish();
    EXPECT_EQ(vyktest::count(cap.err(), "a line longer than 200 characters"), 1) << cap.err();
}

/// The shipped parameter table is what its converter writes from eccodes' WMO tables; the
/// parameters the system names get their variables, the others (and those the table lacks)
/// keep their own numbers.
TEST(Grib2Products, ConverterReproducesTheCommittedTable)
{
    gribtest::expect_converter_output("grib2lup.py", "grib2_var.lup");
    if (HasFatalFailure()) return;
    use_tables();
    struct Case {
        int disc, cat, param;
        int ind;
        const char *units;
    };
    const Case cases[] = {
        {0, 0, 0, 11, "K"},              // temperature: variable.lup's tmp
        {0, 1, 8, 61, "kg/m2"},          // total precipitation: apcp
        {0, 2, 2, 33, "m/s"},            // u-component of wind: uwnd
        {10, 4, 15, 80, "K"},            // water temperature: wtmp
        {10, 4, 3, 10004003, "kg/kg"},   // salinity, which variable.lup does not name
        {0, 1, 52, 1052, "kg/m2/s"},     // total precipitation rate
        {0, 19, 2, 19002, "%"},          // thunderstorm probability
        {209, 3, 57, 209003057, ""},     // MRMS reflectivity: a local discipline
        {0, 1, 193, 1193, ""},           // a local parameter
        {0, 0, 17, -9999, "K"},          // skin temperature: 17 is the dew point's number
        {0, 0, 200, 200, ""},            // a local parameter whose number names no variable
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.disc) + "." + std::to_string(c.cat) + "." +
                     std::to_string(c.param));
        const GribParam p = GRIB_get_ver2_param(7, c.disc, c.cat, c.param);
        EXPECT_EQ(p.ind, c.ind);
        EXPECT_STREQ(p.units, c.units);
    }
}

namespace {

/// One fixed surface of section 4: its type (255 none), scale factor octet and scaled value.
struct Surface {
    int type;
    int scale;  // the octet: sign and magnitude
    uint32_t value;
};

/// The level type and level read from eccodes' GRIB2 sample with its fixed surfaces set.
std::pair<int, int> level_read(const vyktest::TempDir &dir, Surface a, Surface b)
{
    const std::vector<std::string> s =
        gribtest::sections(gribtest::octets(gribtest::sample("GRIB2")));
    EXPECT_GE(s[4].size(), 34u);
    std::string pds = s[4];
    pds[22] = char(a.type);
    pds[23] = char(a.scale);
    pds[28] = char(b.type);
    pds[29] = char(b.scale);
    for (int k = 0; k < 4; k++) {
        pds[size_t(24 + k)] = char(a.value >> (24 - 8 * k));
        pds[size_t(30 + k)] = char(b.value >> (24 - 8 * k));
    }
    const std::string file = dir.file("l.grib2");
    gribtest::put_octets(file, gribtest::message(s[0], {s[1], s[3], pds, s[5], s[6], s[7]}));
    gribtest::Open g(file);
    gribtest::Rec rec;
    int num = 0;
    EXPECT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num), 0);
    return {rec.r.ltype, rec.r.level};
}

constexpr Surface NONE = {255, 0, 0};

}  // namespace

/// A level whose scale factor makes its value infinite or larger than an int holds is missing
/// (-9999), its level type kept; levels in range and surfaces decode as ever.
TEST(Grib2Products, LevelsBeyondAnIntAreMissing)
{
    use_tables();
    vyktest::TempDir dir;
    struct Case {
        Surface a;
        int ltype, level;
    };
    constexpr int NEG = 0x80;
    const Case cases[] = {
        {{100, 0, 85000}, 100, 850},
        {{100, NEG | 126, 5}, 100, -9999},      // 5e126 Pa: no float holds it
        {{103, NEG | 9, 3}, 105, -9999},        // 3e9 m above ground
        {{104, NEG | 6, 3}, 107, -9999},        // sigma 3e6, times 10000
        {{109, NEG | 3, 5000}, 117, -9999},     // potential vorticity 5e6, times 1e6
        {{150, NEG | 20, 1}, 150, -9999},       // another type: the value itself
        {{100, NEG | 8, 5}, 100, 5000000},      // 5e6 hPa fits
        {{1, NEG | 126, 5}, 1, 0},              // the ground has no value
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.a.type) + " " + std::to_string(c.a.scale) + " " +
                     std::to_string(c.a.value));
        EXPECT_EQ(level_read(dir, c.a, NONE), std::make_pair(c.ltype, c.level));
    }
}

/// Every surface type gives its level type and value, for a single surface and for a layer
/// between two surfaces; a type without a row keeps its code and its first value; a layer
/// whose second surface has no value is its first surface (a soil layer whose bottom is
/// missing, as eccodes writes ECMWF's deepest soil layer).
TEST(Grib2Products, SurfaceTypesGiveLevelTypesAndValues)
{
    use_tables();
    vyktest::TempDir dir;
    struct Case {
        Surface a, b;  // b of type 255: a single surface
        int ltype, level;
    };
    constexpr uint32_t ALL_ONES = 0xFFFFFFFFu;
    const Case cases[] = {
        {{100, 0, 85000}, NONE, 100, 850},                   // isobaric, hPa
        {{100, 0, 50000}, {100, 0, 100000}, 101, 50100},     // layer, kPa
        {{101, 0, 0}, NONE, 102, 0},                         // mean sea level
        {{101, 0, 0}, {101, 0, 0}, 102, 0},
        {{102, 0, 1500}, NONE, 103, 1500},                   // altitude, m
        {{102, 0, 1000}, {102, 0, 500}, 104, 10005},         // layer, hm
        {{103, 1, 25}, NONE, 105, 3},                        // height above ground, rounded
        {{103, 0, 0}, {103, 0, 3000}, 106, 30},
        {{104, 3, 995}, NONE, 107, 9950},                    // sigma
        {{104, 3, 995}, {104, 1, 5}, 108, 99050},
        {{105, 0, 10}, NONE, 109, 10},                       // hybrid
        {{105, 0, 10}, {105, 0, 20}, 109, 10},
        {{106, 1, 1}, NONE, 111, 10},                        // depth below land, cm
        {{106, 0, 0}, {106, 1, 1}, 112, 10},
        {{106, 2, 100}, {106, 255, ALL_ONES}, 111, 100},     // a layer without its bottom
        {{107, 0, 300}, NONE, 113, 300},                     // isentropic, K
        {{107, 0, 300}, {107, 0, 310}, 114, 300},
        {{108, 0, 3000}, NONE, 115, 30},                     // pressure from ground, hPa
        {{108, 0, 3000}, {108, 0, 0}, 116, 30000},
        {{109, 6, 2}, NONE, 117, 2},                         // potential vorticity
        {{109, 6, 2}, {109, 6, 1}, 117, 2},
        {{111, 0, 1}, NONE, 119, 1},                         // eta
        {{111, 0, 1}, {111, 0, 0}, 120, 1},
        {{150, 0, 7}, {150, 0, 9}, 150, 7},                  // no row
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.a.type) + " " + std::to_string(c.b.type) + " " +
                     std::to_string(c.b.scale));
        EXPECT_EQ(level_read(dir, c.a, c.b), std::make_pair(c.ltype, c.level));
    }
}

/// A field that follows an ensemble member in the same message carries no ensemble code.
TEST(Grib2Products, EnsembleCodesDoNotPassToTheNextField)
{
    use_tables();
    vyktest::TempDir dir;
    const std::string member = dir.file("m.grib2"), plain = dir.file("p.grib2");
    ASSERT_EQ(vyktest::run("grib_set -s productDefinitionTemplateNumber=1,"
                           "typeOfEnsembleForecast=3,perturbationNumber=3 " +
                           gribtest::sample("GRIB2") + " " + vyktest::quote(member))
                  .status,
              0);
    const std::vector<std::string> a = gribtest::sections(gribtest::octets(member));
    const std::vector<std::string> b =
        gribtest::sections(gribtest::octets(gribtest::sample("GRIB2")));
    const std::string two = dir.file("two.grib2");
    gribtest::put_octets(two, gribtest::message(a[0], {a[1], a[2], a[3], a[4], a[5], a[6], a[7],
                                                       b[4], b[5], b[6], b[7]}));
    ASSERT_EQ(gribtest::keys(two, "productDefinitionTemplateNumber"), "1\n0\n");
    gribtest::Open g(two);
    gribtest::Rec rec;
    int num = 0;
    ASSERT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num), 0);
    const int member_var = rec.r.var;
    EXPECT_NE(std::string(rec.r.info).find("Ens[+3]"), std::string::npos) << rec.r.info;
    num = 1;
    ASSERT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num), 0);
    EXPECT_EQ(member_var - rec.r.var, 19343000);
    EXPECT_EQ(std::string(rec.r.info).find("Ens"), std::string::npos) << rec.r.info;
}


/// A parameter the table lacks keeps its own number however its product is reached: alone,
/// from the lines of an index, after header reads of the message's fields, and read again
/// after a later field's values (ECMWF's parameter 0/0/167, numbered 167, is no parameter 167
/// of ECMWF's edition-1 table).
TEST(Grib2Products, ParameterTheTableLacksKeepsItsNumberOnEveryRead)
{
    use_tables();
    vyktest::TempDir dir;
    const std::string lacking = dir.file("l.grib2");
    gribtest::variant(gribtest::sample("GRIB2"),
                      "centre=98,parameterCategory=0,parameterNumber=167", lacking);
    if (HasFatalFailure()) return;
    const std::vector<std::string> a = gribtest::sections(gribtest::octets(lacking));
    const std::vector<std::string> b =
        gribtest::sections(gribtest::octets(gribtest::sample("GRIB2")));
    const std::string three = dir.file("three.grib2");
    gribtest::put_octets(three, gribtest::message(a[0], {a[1], a[3], a[4], a[5], a[6], a[7],
                                                         b[4], b[5], b[6], b[7], a[4], a[5],
                                                         a[6], a[7]}));
    const std::string idx = dir.file("three.idx");
    {
        gribtest::Open w(three);
        ASSERT_EQ(GRIB_write_index(w.slot, idx.c_str()), 0);
    }
    struct Got {
        int n;
        const char *how;
        int var, ltype;
        std::string info;
    };
    for (const std::string &index : {std::string(), idx}) {
        SCOPED_TRACE("index: " + index);
        std::vector<Got> got;
        gribtest::Open g(three, index);
        gribtest::Rec rec;
        vyktest::CaptureStdio cap;
        for (int n = 0; n < 3; n++) {
            int num = n;
            if (GRD_read(g.slot, &rec.r, GRD_READ_HEADER_DATA, &num) == 0)
                got.push_back({n, "header of", rec.r.var, rec.r.ltype, rec.r.info});
        }
        for (int n : {2, 0, 1, 0, 2}) {
            int num = n;
            if (GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num) == 0)
                got.push_back({n, "values of", rec.r.var, rec.r.ltype, rec.r.info});
        }
        cap.finish();
        EXPECT_EQ(cap.err(), "");
        ASSERT_EQ(got.size(), 8u);
        for (const Got &r : got) {
            SCOPED_TRACE(std::string(r.how) + " product " + std::to_string(r.n));
            EXPECT_EQ(r.var, r.n == 1 ? 11 : 167);
            EXPECT_EQ(r.ltype, 1);
            EXPECT_TRUE(vyktest::has(r.info, r.n == 1 ? "Temperature" : "v167")) << r.info;
        }
    }
}

/// What a product reads as, its values aside.
struct Read {
    long long var = 0;
    int time = 0, ltype = 0, level = 0;
    std::string info, units, datim;
    bool operator==(const Read &) const = default;
};
std::ostream &operator<<(std::ostream &o, const Read &r)
{
    return o << r.var << " T" << r.time << " L" << r.ltype << "/" << r.level << " \"" << r.info
             << "\" " << r.units << " | " << r.datim;
}
/// Product n of an open file read with its values (the read must succeed).
Read read_product(int slot, int n)
{
    gribtest::Rec rec;
    int num = n;
    EXPECT_EQ(GRD_read(slot, &rec.r, GRD_READ_VALUES, &num), 0) << "product " << n;
    EXPECT_NE(rec.r.grid, nullptr) << "product " << n;
    return {rec.r.var, rec.r.time, rec.r.ltype, rec.r.level, rec.r.info, rec.r.units,
            rec.r.datim};
}

/// Every product kind of section 4 (eccodes' sample, temperature at the surface at its
/// reference time, rewritten by grib_set), as it reads.
struct KindCase {
    const char *name;
    const char *keys;
    long long var;      // -9999: no variable number
    int time, ltype, level;
    const char *words;  // in the name
    const char *absent; // not in the name ("": nothing)
};
constexpr long long TP_PROB = 1910000000LL + 61 * 10000LL;  // a probability of variable 61
const KindCase KIND_CASES[] = {
    {"deterministic", "productDefinitionTemplateNumber=0", 11, 0, 1, 0, "Temperature", "Ens"},
    {"unweighted mean", "productDefinitionTemplateNumber=2,derivedForecast=0,"
     "numberOfForecastsInEnsemble=31", 19000011, 0, 1, 0, "Ens mean Temperature", ""},
    {"weighted mean", "productDefinitionTemplateNumber=2,derivedForecast=1", 19000011, 0, 1, 0,
     "Ens mean ", ""},
    {"standard deviation", "productDefinitionTemplateNumber=2,derivedForecast=2", 19001011, 0, 1,
     0, "Ens std dev ", ""},
    {"normalised standard deviation", "productDefinitionTemplateNumber=2,derivedForecast=3",
     -9999, 0, 1, 0, "Ens normalised std dev Temperature", ""},
    {"spread", "productDefinitionTemplateNumber=2,derivedForecast=4", -9999, 0, 1, 0,
     "Ens spread Temperature", "std dev"},
    {"maximum of the members", "productDefinitionTemplateNumber=2,derivedForecast=9", -9999, 0,
     1, 0, "Ens max Temperature", ""},
    {"mean over 6 hours", "productDefinitionTemplateNumber=12,derivedForecast=0,"
     "typeOfStatisticalProcessing=0,lengthOfTimeRange=6", 19000011, 3000006, 1, 0, "Ens mean ",
     ""},
    {"spread over 6 hours", "productDefinitionTemplateNumber=12,derivedForecast=4,"
     "typeOfStatisticalProcessing=0,lengthOfTimeRange=6", -9999, 3000006, 1, 0, "Ens spread ",
     ""},
    // A statistic the time code has none for, of a member or of the ensemble's mean: named
    // with the member or the mean, never read as the quantity itself.
    {"standard deviation of member +3 over 6 hours", "productDefinitionTemplateNumber=11,"
     "typeOfEnsembleForecast=3,perturbationNumber=3,typeOfStatisticalProcessing=6,"
     "lengthOfTimeRange=6", -9999, 2000006, 1, 0, "Ens[+3] Standard deviation Temperature", ""},
    {"root mean square of the mean over 6 hours", "productDefinitionTemplateNumber=12,"
     "derivedForecast=0,typeOfStatisticalProcessing=5,lengthOfTimeRange=6", -9999, 2000006, 1,
     0, "Ens mean Root mean square Temperature", ""},
    {"member +7", "productDefinitionTemplateNumber=1,typeOfEnsembleForecast=3,"
     "perturbationNumber=7", 19347011, 0, 1, 0, "Ens[+7] ", ""},
    {"member +5", "productDefinitionTemplateNumber=1,typeOfEnsembleForecast=3,"
     "perturbationNumber=5", 19345011, 0, 1, 0, "Ens[+5] ", ""},
    // 20 members of a kind are told apart; member -25 is not coded as +5.
    {"member -25", "productDefinitionTemplateNumber=1,typeOfEnsembleForecast=2,"
     "perturbationNumber=25", -9999, 0, 1, 0, "Ens[-25] ", ""},
    {"multi-model member", "productDefinitionTemplateNumber=1,typeOfEnsembleForecast=4,"
     "perturbationNumber=2", 19282011, 0, 1, 0, "Temperature", "Ens"},
    {"member of a missing type", "productDefinitionTemplateNumber=1,typeOfEnsembleForecast=255,"
     "perturbationNumber=3", 19283011, 0, 1, 0, "Temperature", "Ens"},
    {"P(tp below 0.254)", "productDefinitionTemplateNumber=5,typeOfGeneratingProcess=4,"
     "parameterCategory=1,parameterNumber=8,probabilityType=0,scaleFactorOfLowerLimit=3,"
     "scaledValueOfLowerLimit=254", TP_PROB + 1000 + coded(0.254f), 0, 1, 0, " below 0.25", ""},
    {"P(tp above lower 0.5)", "productDefinitionTemplateNumber=5,typeOfGeneratingProcess=4,"
     "parameterCategory=1,parameterNumber=8,probabilityType=3,scaleFactorOfLowerLimit=1,"
     "scaledValueOfLowerLimit=5", TP_PROB + 7000 + coded(0.5f), 0, 1, 0, " above 0.50", "below"},
    {"P(tp below upper 20) over 6 hours", "productDefinitionTemplateNumber=9,"
     "typeOfGeneratingProcess=4,parameterCategory=1,parameterNumber=8,probabilityType=4,"
     "scaleFactorOfUpperLimit=0,scaledValueOfUpperLimit=20,typeOfStatisticalProcessing=1,"
     "lengthOfTimeRange=6", TP_PROB + 8000 + coded(20.0f), 4000006, 1, 0, " below 20.00", "above"},
    {"P(tp in 1-5) of a forecast over 6 hours", "productDefinitionTemplateNumber=9,"
     "typeOfGeneratingProcess=2,parameterCategory=1,parameterNumber=8,probabilityType=2,"
     "scaleFactorOfLowerLimit=0,scaledValueOfLowerLimit=1,scaleFactorOfUpperLimit=0,"
     "scaledValueOfUpperLimit=5,typeOfStatisticalProcessing=1,lengthOfTimeRange=6",
     TP_PROB + 6000 + coded(1.0f), 4000006, 1, 0, "Prob (%) ", ""},
    {"P(tp above normal)", "productDefinitionTemplateNumber=5,typeOfGeneratingProcess=4,"
     "parameterCategory=1,parameterNumber=8,probabilityType=6", -9999, 0, 1, 0,
     "(probability type 6)", ""},
    // A centre's own statistical process (192 to 254) states the parameter it is of: a range
    // of the variable in template 4.8, the variable without a time in the member's 4.11; a
    // process of WMO's that the time code has no statistic for is named.
    {"statistical process 196", "productDefinitionTemplateNumber=8,"
     "typeOfStatisticalProcessing=196,forecastTime=3,lengthOfTimeRange=3", 11, 2003006, 1, 0,
     "3 hour rng Surface Temperature", "process"},
    {"statistical process 254 of member +3", "productDefinitionTemplateNumber=11,"
     "typeOfEnsembleForecast=3,perturbationNumber=3,typeOfStatisticalProcessing=254,"
     "lengthOfTimeRange=6", 19343011, -9999, 1, 0, "Ens[+3] Temperature", "Statistical"},
    {"statistical process 191", "productDefinitionTemplateNumber=8,"
     "typeOfStatisticalProcessing=191,forecastTime=3,lengthOfTimeRange=3", -9999, 2003006, 1, 0,
     "Statistical process 191 Temperature", ""},
    {"50th percentile 2 m above ground", "productDefinitionTemplateNumber=6,percentileValue=50,"
     "typeOfFirstFixedSurface=103,scaleFactorOfFirstFixedSurface=0,"
     "scaledValueOfFirstFixedSurface=2,forecastTime=12", -9999, 12, 105, 2,
     "50th percentile Temperature", ""},
    {"90th percentile over 6 hours", "productDefinitionTemplateNumber=10,percentileValue=90,"
     "typeOfStatisticalProcessing=0,lengthOfTimeRange=6", -9999, 3000006, 1, 0,
     "90th percentile Temperature", ""},
    {"spatial maximum", "productDefinitionTemplateNumber=15,statisticalProcess=2,"
     "numberOfPointsUsed=9,forecastTime=3", -9999, 3, 1, 0, "Spatial maximum Temperature", ""},
    {"chemical constituent at 850 hPa", "productDefinitionTemplateNumber=40,constituentType=5,"
     "typeOfFirstFixedSurface=100,scaleFactorOfFirstFixedSurface=0,"
     "scaledValueOfFirstFixedSurface=85000,forecastTime=6", -9999, 6, 100, 850,
     "Constituent 5 Temperature", ""},
    {"aerosol optics at 500 hPa", "productDefinitionTemplateNumber=48,constituentType=62001,"
     "typeOfFirstFixedSurface=100,scaleFactorOfFirstFixedSurface=0,"
     "scaledValueOfFirstFixedSurface=50000,forecastTime=9", -9999, 9, 100, 500,
     "Aerosol 62001 Temperature", ""},
};

/// Each product kind reads as its template says, and the same alone, after every other kind in
/// one message (each pair of products read in turn, back to an earlier one as well as on to a
/// later one) and among the others in a file of one message each.
TEST(Grib2Products, EachKindReadsAloneAndAfterEveryOther)
{
    use_tables();
    vyktest::TempDir dir;
    const size_t n = std::size(KIND_CASES);
    std::vector<Read> alone(n);
    std::vector<std::string> msgs(n);
    vyktest::CaptureStdio cap;
    for (size_t k = 0; k < n; k++) {
        const KindCase &c = KIND_CASES[k];
        SCOPED_TRACE(c.name);
        const std::string file = dir.file("k" + std::to_string(k) + ".grib2");
        gribtest::variant(gribtest::sample("GRIB2"), c.keys, file);
        if (HasFatalFailure()) return;
        msgs[k] = gribtest::octets(file);
        gribtest::Open g(file);
        alone[k] = read_product(g.slot, 0);
        const Read &r = alone[k];
        EXPECT_EQ(r.var, c.var) << r;
        EXPECT_EQ(r.time, c.time) << r;
        EXPECT_EQ(r.ltype, c.ltype) << r;
        EXPECT_EQ(r.level, c.level) << r;
        EXPECT_TRUE(vyktest::has(r.info, c.words)) << r;
        if (*c.absent) {
            EXPECT_FALSE(vyktest::has(r.info, c.absent)) << r;
        }
    }
    // Every kind as a field of one message.
    std::vector<std::string> secs;
    for (size_t k = 0; k < n; k++) {
        const std::vector<std::string> s = gribtest::sections(msgs[k]);
        if (k == 0) secs = {s[1], s[3]};
        secs.insert(secs.end(), {s[4], s[5], s[6], s[7]});
    }
    const std::string one = dir.file("one.grib2");
    gribtest::put_octets(one, gribtest::message(gribtest::sections(msgs[0])[0], secs));
    {
        gribtest::Open g(one);
        for (size_t j = 0; j < n; j++)
            for (size_t k = 0; k < n; k++) {
                read_product(g.slot, int(j));
                EXPECT_EQ(read_product(g.slot, int(k)), alone[k])
                    << KIND_CASES[k].name << " after " << KIND_CASES[j].name;
            }
    }
    // Every kind a message of its own, one after the other and back.
    const std::string all = dir.file("all.grib2");
    std::string octs;
    for (const std::string &m : msgs) octs += m;
    gribtest::put_octets(all, octs);
    gribtest::Open g(all);
    for (size_t k = 0; k < n; k++)
        EXPECT_EQ(read_product(g.slot, int(k)), alone[k]) << KIND_CASES[k].name;
    for (size_t k = n; k-- > 0;)
        EXPECT_EQ(read_product(g.slot, int(k)), alone[k]) << KIND_CASES[k].name;
    cap.finish();
    // A product without a variable number says so, naming the file.
    EXPECT_TRUE(vyktest::has(cap.err(), "Ens spread Temperature (K) has no variable number"))
        << cap.err();
    EXPECT_TRUE(vyktest::has(cap.err(), "(member 25 of variable 11) has no variable number"))
        << cap.err();
}

/// A product template this decoder does not read has its values refused by name; the products
/// of the templates it reads after it in the same file still read.
TEST(Grib2Products, TemplatesNotReadAreRefusedByName)
{
    use_tables();
    vyktest::TempDir dir;
    for (int temp : {3, 4, 7, 13, 20, 31, 1000}) {
        SCOPED_TRACE(temp);
        const std::string file = dir.file("t.grib2");
        gribtest::variant(gribtest::sample("GRIB2"),
                          "productDefinitionTemplateNumber=" + std::to_string(temp), file);
        if (HasFatalFailure()) return;
        gribtest::expect_refused(file, "product template 4." + std::to_string(temp) +
                                           " is not supported");
    }
    const std::string two = dir.file("two.grib2");
    gribtest::put_octets(two, gribtest::octets(dir.file("t.grib2")) +
                                  gribtest::octets(gribtest::sample("GRIB2")));
    gribtest::Open g(two);
    EXPECT_EQ(gribtest::count_products(g.slot), 2);
    vyktest::CaptureStdio cap;
    EXPECT_EQ(read_product(g.slot, 1).var, 11);
    cap.finish();
}

// Grids of the templates the decoder does not place (rotated latitude-longitude, eccodes'
// sample of it; NCEP's rotated latitude-longitude of its own template 3.32769) are refused by
// name, as the README lists them.
TEST(Grib2Products, GridTemplatesNotPlacedAreRefusedByName)
{
    use_tables();
    vyktest::TempDir dir;
    const std::string rotated = dir.file("rotated.grib2"), ncep = dir.file("ncep.grib2");
    gribtest::variant(gribtest::sample("rotated_ll_sfc_grib2"), "", rotated);
    gribtest::variant(gribtest::sample("GRIB2"), "centre=7,gridDefinitionTemplateNumber=32769",
                      ncep);
    if (HasFatalFailure()) return;
    gribtest::expect_refused(rotated, "grid template 3.1 is not supported");
    gribtest::expect_refused(ncep, "grid template 3.32769 is not supported");
}

// ---------------------------------------------------------------------------------------------
// Peer-written variants: a field of the corpus (and eccodes' samples, for the projections and
// quasi-regular rows) rewritten by grib_set with the flags of sections 1, 3 and 4 that readers
// meet; each read through the grid-file layer agrees with eccodes point by point, place by
// place, with its date, forecast time and parameter, or is refused with a message that names
// the file (grid_tool ends with status 1).
// ---------------------------------------------------------------------------------------------

/// A field of nx by ny varied values on an eccodes sample with keys set.
std::string sample_field(const vyktest::TempDir &dir, const std::string &sample,
                         const std::string &keys, int n, const std::string &pre = "")
{
    const std::string out = dir.file(sample + ".grib2");
    std::vector<double> v(static_cast<size_t>(n));
    for (int k = 0; k < n; k++) v[size_t(k)] = 250 + 30 * std::sin(k * 0.37) + 0.01 * k;
    gribtest::make(out, gribtest::sample(sample), keys, pre + "set bitsPerValue = 16;", v);
    return out;
}

/// Quasi-regular rows of 36, 24, 1, 12 and 0 points from 50 N to 46 N, 0 E to `last` E.
std::string reduced_field(const vyktest::TempDir &dir, int last)
{
    const std::vector<int> pl = {36, 24, 1, 12, 0};
    int n = 0;
    std::string list;
    for (int k : pl) {
        list += (list.empty() ? "" : ", ") + std::to_string(k);
        n += k;
    }
    return sample_field(dir, "reduced_ll_sfc_grib2", "", n,
                        "set Nj = 5; set latitudeOfFirstGridPointInDegrees = 50;\n"
                        "set latitudeOfLastGridPointInDegrees = 46;\n"
                        "set jDirectionIncrementInDegrees = 1;\n"
                        "set longitudeOfFirstGridPointInDegrees = 0;\n"
                        "set longitudeOfLastGridPointInDegrees = " + std::to_string(last) + ";\n"
                        "set pl = {" + list + "};\n");
}

const std::string POLAR_KEYS = "Nx=15,Ny=11,DxInMetres=100000,DyInMetres=100000,"
                               "orientationOfTheGridInDegrees=-105,"
                               "latitudeOfFirstGridPointInDegrees=35,"
                               "longitudeOfFirstGridPointInDegrees=245,jScansPositively=1";
const std::string LAMBERT_KEYS = "gridType=lambert,Nx=21,Ny=15,latitudeOfFirstGridPointInDegrees=30,"
                                 "longitudeOfFirstGridPointInDegrees=250,LoVInDegrees=265,"
                                 "DxInMetres=50000,DyInMetres=50000,Latin1InDegrees=35,"
                                 "Latin2InDegrees=45,LaDInDegrees=35,jScansPositively=1";

/// A global grid of 1.25 by 5/6 degrees whose angles are in 1728ths of a basic angle of 360
/// degrees (units of 5/24 degree), as the UK Met Office writes its TIGGE fields: from 89.58 S
/// 0.625 E to 89.58 N 359.375 E, rows south to north.
std::string basic_angle_field(const vyktest::TempDir &dir)
{
    const std::string out = dir.file("basic_angle.grib2");
    const int nx = 288, ny = 216;
    std::vector<double> v(size_t(nx * ny));
    for (size_t k = 0; k < v.size(); k++) v[k] = 250 + 30 * std::sin(double(k) * 0.37);
    gribtest::make(out, gribtest::sample("GRIB2"), "",
                   "set Ni = 288; set Nj = 216;\n"
                   "set basicAngleOfTheInitialProductionDomain = 360;\n"
                   "set subdivisionsOfBasicAngle = 1728;\n"
                   "set latitudeOfFirstGridPoint = -430; set longitudeOfFirstGridPoint = 3;\n"
                   "set latitudeOfLastGridPoint = 430; set longitudeOfLastGridPoint = 1725;\n"
                   "set iDirectionIncrement = 6; set jDirectionIncrement = 4;\n"
                   "set scanningMode = 64; set bitsPerValue = 16;",
                   v);
    return out;
}

enum Base { JMA_FIELD, POLAR, LAMBERT, REDUCED_GLOBAL, REDUCED_REGIONAL, BASIC_ANGLE };

struct Variant {
    const char *name;
    Base base;
    std::string keys;     // grib_set -s keys on the base ("": the base as it is)
    const char *refused;  // the reason the values are refused for, or nullptr: read
    int time = 6;         // the time code read
    int var = 11;         // the variable number read
    const char *note = "";  // a warning the read prints, or "" (none from the decoder)
    bool dated = true;    // the date is eccodes' dataDate and dataTime
    bool mirrored = false;  // every other row (the second, fourth, ...) of eccodes' listing
                            // mirrored east to west
    const char *info = "";  // a text the product's name holds
};

/// eccodes' points with every other row mirrored east to west.
std::vector<gribtest::Point> mirror_odd_rows(std::vector<gribtest::Point> pts, int nx)
{
    for (size_t r = 1; r * size_t(nx) < pts.size(); r += 2)
        for (size_t i = 0; i < size_t(nx) / 2; i++)
        {
            gribtest::Point &a = pts[r * size_t(nx) + i], &b = pts[(r + 1) * size_t(nx) - 1 - i];
            std::swap(a.value, b.value);
            std::swap(a.missing, b.missing);
        }
    return pts;
}

const std::vector<Variant> &variants()
{
    static const std::vector<Variant> v = {
        {"as written", JMA_FIELD, "", nullptr},
        // Scanning modes: rows east to west, south to north, column by column, alternating.
        {"east to west", JMA_FIELD, "swapScanningX=1", nullptr},
        {"south to north", JMA_FIELD, "swapScanningY=1", nullptr},
        {"column by column", JMA_FIELD, "jPointsAreConsecutive=1", nullptr},
        // eccodes sets this flag on the values as they stand and lists them as if it were not
        // set: every other row of the field the flag describes is the listed row mirrored.
        {"alternate rows", JMA_FIELD, "alternativeRowScanning=1", nullptr, 6, 11, "", true, true},
        {"alternate rows, east to west", JMA_FIELD, "swapScanningX=1,alternativeRowScanning=1",
         nullptr, 6, 11, "", true, true},
        {"rows said to run north that lie south", JMA_FIELD, "jScansPositively=1",
         "the scanning mode has the rows run south to north"},
        {"rows offset by half a step", JMA_FIELD, "scanningMode=8", "offsets rows or columns"},
        // Units of the forecast time.
        {"6 hours in minutes", JMA_FIELD, "indicatorOfUnitOfTimeRange=0,forecastTime=360", nullptr, 6},
        {"30 minutes", JMA_FIELD, "indicatorOfUnitOfTimeRange=0,forecastTime=30", nullptr, -9999, 11,
         "forecast time 30 minutes is no whole number of hours"},
        {"3-hour units", JMA_FIELD, "indicatorOfUnitOfTimeRange=10,forecastTime=4", nullptr, 12},
        {"6-hour units", JMA_FIELD, "indicatorOfUnitOfTimeRange=11,forecastTime=2", nullptr, 12},
        {"12-hour units", JMA_FIELD, "indicatorOfUnitOfTimeRange=12,forecastTime=2", nullptr, 24},
        {"days", JMA_FIELD, "indicatorOfUnitOfTimeRange=2,forecastTime=2", nullptr, 48},
        {"seconds", JMA_FIELD, "indicatorOfUnitOfTimeRange=13,forecastTime=21600", nullptr, 6},
        {"90 seconds", JMA_FIELD, "indicatorOfUnitOfTimeRange=13,forecastTime=90", nullptr, -9999,
         11, "forecast time 90 seconds"},
        {"a missing unit", JMA_FIELD, "indicatorOfUnitOfTimeRange=255,forecastTime=5", nullptr,
         -9999, 11, "5 of time unit 255"},
        {"accumulation over 180 minutes", JMA_FIELD,
         "productDefinitionTemplateNumber=8,typeOfStatisticalProcessing=1,"
         "indicatorOfUnitOfTimeRange=1,forecastTime=6,indicatorOfUnitForTimeRange=0,"
         "lengthOfTimeRange=180",
         nullptr, 4006009},
        // In template 4.8 a process of WMO's that the time code has no statistic for (a
        // standard deviation) is a range of that statistic, named, never the quantity itself; a
        // centre's own (JMA's guidance 196) is a range of the parameter, read without a warning.
        {"standard deviation over 6 hours", JMA_FIELD,
         "productDefinitionTemplateNumber=8,typeOfStatisticalProcessing=6,"
         "indicatorOfUnitOfTimeRange=1,forecastTime=0,indicatorOfUnitForTimeRange=1,"
         "lengthOfTimeRange=6",
         nullptr, 2000006, VYK_MISS, "Standard deviation Temperature (K) has no variable number",
         true, false, "6 hour rng Surface Standard deviation Temperature"},
        {"local process 196 over 3 hours", JMA_FIELD,
         "productDefinitionTemplateNumber=8,typeOfStatisticalProcessing=196,"
         "indicatorOfUnitOfTimeRange=1,forecastTime=3,indicatorOfUnitForTimeRange=1,"
         "lengthOfTimeRange=3",
         nullptr, 2003006, 11, "", true, false, "3 hour rng Surface Temperature"},
        {"accumulation over 30 minutes", JMA_FIELD,
         "productDefinitionTemplateNumber=8,typeOfStatisticalProcessing=1,"
         "indicatorOfUnitOfTimeRange=1,forecastTime=6,indicatorOfUnitForTimeRange=0,"
         "lengthOfTimeRange=30",
         nullptr, -9999, 11, "360-390 minutes acc"},
        // The significance of the reference time.
        {"reference time of an observation", JMA_FIELD, "significanceOfReferenceTime=3", nullptr},
        {"reference time that is the verifying time", JMA_FIELD, "significanceOfReferenceTime=2",
         nullptr, 6, 11, "significance 2", false},
        // Parameters the table names and lacks.
        {"total precipitation", JMA_FIELD, "parameterCategory=1,parameterNumber=8", nullptr, 6, 61},
        {"total precipitation rate", JMA_FIELD, "parameterCategory=1,parameterNumber=52", nullptr, 6,
         1052},
        {"MRMS reflectivity", JMA_FIELD, "discipline=209,parameterCategory=3,parameterNumber=57",
         nullptr, 6, 209003057},
        // A parameter whose coded number is another variable's has none.
        {"skin temperature", JMA_FIELD, "parameterCategory=0,parameterNumber=17", nullptr, 6,
         VYK_MISS, "parameter 0/0/17 (Skin temperature) has no variable number", true, false,
         "Surface Skin temperature (K)"},
        // Projections on the sphere eccodes places them on; an ellipsoid or two poles refused.
        {"polar stereographic", POLAR, "", nullptr, 0},
        {"polar stereographic, sphere of 6367.47 km", POLAR, "shapeOfTheEarth=0", nullptr, 0},
        {"polar stereographic, bipolar", POLAR, "projectionCentreFlag=64",
         "projection centre flag 0x40"},
        {"Lambert conformal", LAMBERT, "", nullptr, 0},
        {"Lambert conformal, sphere of a given radius", LAMBERT,
         "shapeOfTheEarth=1,scaleFactorOfRadiusOfSphericalEarth=0,"
         "scaledValueOfRadiusOfSphericalEarth=6371200",
         nullptr, 0},
        {"Lambert conformal on WGS84", LAMBERT, "shapeOfTheEarth=5", "earth of shape 5"},
        // Quasi-regular rows: full circles of a global grid, rows between the extremes of a
        // regional one.
        {"quasi-regular rows, global", REDUCED_GLOBAL, "", nullptr, 0, 10000000},
        {"quasi-regular rows, regional", REDUCED_REGIONAL, "interpretationOfNumberOfPoints=2",
         nullptr, 0, 10000000},
        {"quasi-regular full circles, regional", REDUCED_REGIONAL, "",
         "full circles on a grid that is not global"},
        // Angles in units of a basic angle and its subdivisions; subdivisions of 0 or missing
        // count as a million, a basic angle of 0 as 1 (eccodes reads them so).
        {"basic angle 360 in 1728ths", BASIC_ANGLE, "", nullptr, 0},
        {"basic angle 360, subdivisions missing", BASIC_ANGLE, "subdivisionsOfBasicAngle=MISSING",
         nullptr, 0},
        {"basic angle 360, subdivisions 0", BASIC_ANGLE, "subdivisionsOfBasicAngle=0", nullptr, 0},
        {"basic angle 0 in 1728ths", BASIC_ANGLE, "basicAngleOfTheInitialProductionDomain=0",
         nullptr, 0},
    };
    return v;
}

std::string base_file(const vyktest::TempDir &dir, Base b)
{
    switch (b) {
    case JMA_FIELD: return gribtest::jma_field(dir);
    case POLAR: return sample_field(dir, "polar_stereographic_sfc_grib2", POLAR_KEYS, 15 * 11);
    case LAMBERT: return sample_field(dir, "GRIB2", LAMBERT_KEYS, 21 * 15);
    case REDUCED_GLOBAL: return reduced_field(dir, 350);
    case REDUCED_REGIONAL: return reduced_field(dir, 105);
    case BASIC_ANGLE: return basic_angle_field(dir);
    }
    return "";
}

TEST(Grib2Peers, VariantsReadAsEccodesOrAreRefused)
{
    use_tables();
    vyktest::TempDir dir;
    std::vector<std::string> bases(6);
    for (const Variant &c : variants()) {
        SCOPED_TRACE(c.name);
        std::string &base = bases[size_t(c.base)];
        if (base.empty()) base = base_file(dir, c.base);
        ASSERT_FALSE(base.empty());
        const std::string file = dir.file("v.grib2");
        gribtest::variant(base, c.keys, file);
        if (HasFatalFailure()) return;
        if (c.refused) {
            gribtest::expect_refused(file, c.refused);
            continue;
        }
        gribtest::Rec rec;
        std::string err;
        ASSERT_EQ(read_values(file, rec, err), 0) << err;
        if (*c.note) {
            EXPECT_TRUE(vyktest::has(err, c.note)) << err;
            EXPECT_TRUE(vyktest::has(err, file)) << err;
        } else {
            EXPECT_EQ(decoder_warnings(err), "");
        }
        const GRD_report &g = rec.r;
        EXPECT_EQ(g.time, c.time);
        EXPECT_EQ(g.var, c.var);
        if (c.var > 999) {
            EXPECT_TRUE(vyktest::has(g.info, "v" + std::to_string(c.var))) << g.info;
        }
        EXPECT_TRUE(vyktest::has(g.info, c.info)) << g.info;
        std::istringstream k(gribtest::keys(file, "dataDate,dataTime"));
        long date = 0;
        int hhmm = 0;
        ASSERT_TRUE(k >> date >> hhmm);
        if (c.dated) {
            EXPECT_EQ(g.date.year * 10000L + g.date.month * 100 + g.date.day, date);
            EXPECT_EQ(g.date.hour * 100 + g.date.min, hhmm);
        } else {
            EXPECT_EQ(g.date.year, -9999);
        }
        std::vector<gribtest::Point> pts = gribtest::points(file);
        ASSERT_FALSE(pts.empty());
        if (c.mirrored) pts = mirror_odd_rows(pts, g.domain.nx);
        const bool thin = c.base == REDUCED_GLOBAL || c.base == REDUCED_REGIONAL;
        const gribtest::Agreement a =
            thin ? gribtest::thin_agree(g, pts, c.base == REDUCED_GLOBAL)
                 : gribtest::agree(g, pts, c.base == JMA_FIELD ? 0.01 : 0.02);
        EXPECT_EQ(a.off_grid + a.wrong, 0u) << a.first;
    }
}

// Angles stated in a unit of their own (a basic angle and its subdivisions) may lie beyond any
// earth's, as far as the octets reach: such a grid's header reads, and its grid number, held
// within an int, is the largest, whichever way its first and last longitudes lie (eccodes'
// sample, 16 by 31 points, its angles in units of 4294967294 degrees).
TEST(Grib2Products, AnglesOfAVastUnitGiveTheLargestGridNumber)
{
    std::vector<std::string> s = gribtest::sections(gribtest::octets(gribtest::sample("GRIB2")));
    const auto put = [](std::string &sec, size_t octet, uint32_t v) {
        for (size_t k = 0; k < 4; k++) sec[octet - 1 + k] = char(v >> (24 - 8 * k));
    };
    const uint32_t MOST = 0x7FFFFFFF, LEAST = 0xFFFFFFFF;  // sign and magnitude
    struct Case {
        const char *name;
        uint32_t lo1, lo2;
    };
    const Case cases[] = {
        {"first longitude least, last most", LEAST, MOST},
        {"first longitude most, last least", MOST, LEAST},
    };
    vyktest::TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string s3 = s[3];
        put(s3, 39, 0xFFFFFFFE);  // basic angle
        put(s3, 43, 1);           // its subdivisions
        put(s3, 51, c.lo1);
        put(s3, 60, c.lo2);
        const std::string file = dir.file("vast.grib2");
        gribtest::put_octets(file, gribtest::message(s[0], {s[1], s3, s[4], s[5], s[6], s[7]}));
        gribtest::Open g(file);
        ASSERT_EQ(g.info_result, 0);
        gribtest::Rec rec;
        int num = 0;
        vyktest::CaptureStdio cap;
        EXPECT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_HEADER, &num), 0);
        cap.finish();
        EXPECT_EQ(rec.r.type, 2147483647);
    }
}

/// Column i of a quasi-regular row of n points (missing[j]: point j is missing, values[j] its
/// value) widened to nx columns: on a point, that point; between two, the two interpolated (or
/// missing when either is).  Around a full circle the columns lie i n / nx points from the
/// first, else i (n - 1) / (nx - 1).
float widened(const std::vector<double> &values, const std::vector<bool> &missing, int nx,
              bool circle, int i)
{
    const long n = long(values.size());
    const long num = circle ? long(i) * n : long(i) * (n - 1), den = circle ? nx : nx - 1;
    const long j = num / den, k = circle ? (j + 1) % n : std::min(j + 1, n - 1);
    if (num % den == 0) return missing[size_t(j)] ? M : float(values[size_t(j)]);
    if (missing[size_t(j)] || missing[size_t(k)]) return M;
    const double p = double(num % den) / double(den);
    return float(values[size_t(j)] + p * (values[size_t(k)] - values[size_t(j)]));
}

// A column of a quasi-regular grid that lies on a point of its row takes that point's value,
// even where the point after it (or before it) is missing; a column between two points is
// interpolated between them, missing where either is.  Rows between the grid's first and last
// columns (51 columns, a row of 15 points whose ninth is missing: column 25 lies on the eighth
// point) and full circles of a global grid of 7 columns, whose spacing no float holds (eccodes
// writes it; the third point of the first row is missing).
TEST(Grib2Peers, QuasiRegularColumnOnARowPointTakesItsValue)
{
    use_tables();
    vyktest::TempDir dir;
    {
        SCOPED_TRACE("between the first and last columns");
        const int nx = 51, n = 15, gone = nx + 8;
        std::string bits(9, '\0'), packed;
        std::vector<double> row;
        std::vector<bool> missing;
        for (int k = 0, v = 1; k < nx + n; k++) {
            if (k >= nx) missing.push_back(k == gone);
            if (k == gone) {
                if (k >= nx) row.push_back(0);
                continue;
            }
            bits[size_t(k / 8)] = char(bits[size_t(k / 8)] | (0x80 >> (k % 8)));
            packed += char(v);
            if (k >= nx) row.push_back(v);
            v++;
        }
        const std::string file = dir.file("regional.grib2");
        vyktest::write_file(file, message(nx, 2, 0x00, uint32_t(packed.size()),
                                          drs_simple(0, 0, 8), std::string(1, '\0') + bits,
                                          packed, {nx, n}));
        gribtest::Rec rec;
        std::string err;
        ASSERT_EQ(read_values(file, rec, err), 0) << err;
        ASSERT_EQ(rec.r.domain.nx, nx);
        for (int i = 0; i < nx; i++)
            EXPECT_FLOAT_EQ(rec.r.grid[size_t(nx + i)], widened(row, missing, nx, false, i))
                << "column " << i;
        EXPECT_FLOAT_EQ(rec.r.grid[size_t(nx + 25)], 52 + 7);
    }
    {
        SCOPED_TRACE("full circles");
        const std::vector<int> pl = {7, 7, 5};
        std::vector<double> v;
        for (int k = 0; k < 19; k++) v.push_back(k == 2 ? gribtest::MISSING : 250 + 3 * k);
        const std::string file = dir.file("global.grib2");
        gribtest::make(file, gribtest::sample("reduced_ll_sfc_grib2"), "",
                       "set Nj = 3; set latitudeOfFirstGridPointInDegrees = 50;\n"
                       "set latitudeOfLastGridPointInDegrees = 48;\n"
                       "set jDirectionIncrementInDegrees = 1;\n"
                       "set longitudeOfFirstGridPointInDegrees = 0;\n"
                       "set longitudeOfLastGridPointInDegrees = 308.571429;\n"
                       "set pl = {7, 7, 5};\nset bitsPerValue = 16;",
                       v, "", true);
        const std::vector<gribtest::Point> pts = gribtest::points(file);
        ASSERT_EQ(pts.size(), 19u);
        gribtest::Rec rec;
        std::string err;
        ASSERT_EQ(read_values(file, rec, err), 0) << err;
        ASSERT_EQ(rec.r.domain.nx, 7);
        size_t at = 0;
        for (size_t r = 0; r < pl.size(); r++) {
            std::vector<double> row;
            std::vector<bool> missing;
            for (int j = 0; j < pl[r]; j++, at++) {
                row.push_back(pts[at].value);
                missing.push_back(pts[at].missing);
            }
            for (int i = 0; i < 7; i++)
                EXPECT_NEAR(rec.r.grid[r * 7 + size_t(i)], widened(row, missing, 7, true, i),
                            1e-3) << "row " << r << " column " << i;
        }
        EXPECT_NEAR(rec.r.grid[3], pts[3].value, 1e-3);
    }
}

/// A polar stereographic grid with the south pole on the projection plane and LaD +60, as
/// eccodes' conversion of an edition-1 grid writes it, is placed by the flag: the projection's
/// true latitude is 60 S and the grid's centre is where PROJ puts it (eccodes itself places it
/// by the sign of LaD, on the northern projection).
TEST(Grib2Peers, SouthPolarGridPlacedByTheProjectionCentreFlag)
{
    use_tables();
    vyktest::TempDir dir;
    const std::string one = dir.file("s.grib1"), two = dir.file("s.grib2");
    std::vector<double> v(15 * 11, 280.0);
    gribtest::make(one, gribtest::sample("polar_stereographic_sfc_grib1"),
                   "projectionCenterFlag=128,Nx=15,Ny=11,DxInMetres=100000,DyInMetres=100000,"
                   "latitudeOfFirstGridPointInDegrees=-60,longitudeOfFirstGridPointInDegrees=-120,"
                   "orientationOfTheGridInDegrees=0",
                   "set bitsPerValue = 8;", v);
    ASSERT_EQ(vyktest::run("grib_set -s edition=2 " + vyktest::quote(one) + " " +
                           vyktest::quote(two)).status, 0);
    ASSERT_EQ(gribtest::keys(two, "LaDInDegrees,projectionCentreFlag"), "60 128\n");
    // The centre: 7 steps along x and 5 down y from the first point, on the south-polar
    // projection true at 60 S (its earth is the one the file names, 6367.47 km).
    const std::string proj = "+proj=stere +lat_0=-90 +lat_ts=-60 +lon_0=0 +R=6367470";
    std::istringstream first(vyktest::run("echo -120 -60 | proj -f %.3f " + proj).out);
    double x = 0, y = 0;
    ASSERT_TRUE(first >> x >> y);
    std::ostringstream mid;
    mid.precision(12);
    mid << x + 700000 << " " << y - 500000;
    std::istringstream centre(
        vyktest::run("echo " + mid.str() + " | invproj -f %.6f " + proj).out);
    double lon = 0, lat = 0;
    ASSERT_TRUE(centre >> lon >> lat);
    for (const std::string &file : {one, two}) {
        SCOPED_TRACE(file);
        gribtest::Rec rec;
        std::string err;
        ASSERT_EQ(read_values(file, rec, err), 0) << err;
        const Domain &d = rec.r.domain;
        EXPECT_EQ(d.proj, 1);
        EXPECT_FLOAT_EQ(d.plat, -90);
        EXPECT_FLOAT_EQ(d.param[0], -60);
        EXPECT_NEAR(d.clat, lat, 0.02);
        EXPECT_NEAR(d.clon, lon, 0.02);
    }
}

/// Bit maps that the field cannot have: a predefined one, an earlier field's where no field
/// before has one.  Complex packing's missing-value management beyond 2.  Each refused with a
/// message naming the file.
TEST(Grib2Peers, BitMapsAndManagementsNotKnownAreRefused)
{
    use_tables();
    vyktest::TempDir dir;
    struct Case {
        const char *name;
        std::string drs, bms;
        const char *warning;
    };
    const Case cases[] = {
        {"predefined bit map", drs_simple(0, 0, 8), octs({5}), "bit-map indicator 5"},
        {"an earlier field's bit map, none before", drs_simple(0, 0, 8), octs({254}),
         "bit-map indicator 254"},
        {"a bit map said to follow, none there", drs_simple(0, 0, 8), octs({0}),
         "bit-map indicator 0"},
        {"missing value management 3", drs_complex(2, 3, 1, 4), "", "missing value management 3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file("b.grib2");
        vyktest::write_file(file, message(2, 2, 0, 4, c.drs, c.bms, octs({1, 2, 3, 4, 0, 0, 0})));
        gribtest::Rec rec;
        std::string err;
        EXPECT_EQ(read_values(file, rec, err), -1);
        EXPECT_TRUE(vyktest::has(err, c.warning)) << err;
        EXPECT_TRUE(vyktest::has(err, file)) << err;
        EXPECT_EQ(rec.r.grid, nullptr);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Levels and times as grib_set writes them on eccodes' sample: each surface type read as the
// level code holds it, or with no level (-9999) and its name stating it, with a warning; the
// reference time dates a product unless it is the verifying time; a forecast time before the
// reference time is read signed.  Each product reads the same alone and after every other kind
// in one file.
// ---------------------------------------------------------------------------------------------

namespace {

struct LevelTimeCase {
    const char *name;
    std::string keys;       // grib_set -s keys on the GRIB2 sample
    int ltype, level, time;
    bool dated;             // the sample's date (2007-03-23 12Z), else none
    const char *info;       // a text the product's name begins with
    const char *note;       // a warning the read prints ("" none)
};

/// grib_set keys of one surface (type t, value v, scale 0) and of a layer of two.
std::string surface(int t, long v)
{
    return "typeOfFirstFixedSurface=" + std::to_string(t) + ",scaleFactorOfFirstFixedSurface=0," +
           "scaledValueOfFirstFixedSurface=" + std::to_string(v);
}
std::string layer(int t, long v1, long v2)
{
    return "typeOfFirstFixedSurface=" + std::to_string(t) + ",typeOfSecondFixedSurface=" +
           std::to_string(t) + ",scaleFactorOfFirstFixedSurface=0,scaledValueOfFirstFixedSurface=" +
           std::to_string(v1) + ",scaleFactorOfSecondFixedSurface=0," +
           "scaledValueOfSecondFixedSurface=" + std::to_string(v2);
}

const std::vector<LevelTimeCase> &level_time_cases()
{
    static const std::vector<LevelTimeCase> v = {
        {"850 hPa", surface(100, 85000), 100, 850, 0, true,
         "850 mb Temperature", ""},
        {"0.07 hPa", surface(100, 7), VYK_MISS, VYK_MISS, 0, true,
         "0.07 mb Temperature", "the level 0.07 mb "},
        {"0.01 hPa", surface(100, 1), VYK_MISS, VYK_MISS, 0, true,
         "0.01 mb Temperature", "the level 0.01 mb "},
        {"0.7 hPa as 7 times 10^-1 hPa", "typeOfFirstFixedSurface=100,"
         "scaleFactorOfFirstFixedSurface=-1,scaledValueOfFirstFixedSurface=7",
         VYK_MISS, VYK_MISS, 0, true, "0.7 mb Temperature", "the level 0.7 mb "},
        {"isobaric surface without its value", "typeOfFirstFixedSurface=100", VYK_MISS, VYK_MISS,
         0, true, "missing mb Temperature", "the level missing mb "},
        {"500-1000 hPa", layer(100, 50000, 100000), 101, 50100, 0, true, "1000-500 mb", ""},
        {"925-1000 hPa", layer(100, 92500, 100000), VYK_MISS, VYK_MISS, 0, true,
         "925-1000 mb Temperature", "the level 925-1000 mb "},
        {"0-10 m above ground", layer(103, 0, 10), VYK_MISS, VYK_MISS, 0, true,
         "0-10 m AG Temperature", "the level 0-10 m AG "},
        {"3000-0 m above ground", layer(103, 3000, 0), 106, 30000, 0, true, "0-3000 m AG", ""},
        {"2 m above ground", surface(103, 2), 105, 2, 0, true,
         "2 m AG Temperature", ""},
        {"entire atmosphere", "typeOfFirstFixedSurface=10", 200, 0, 0, true,
         "Whole atms Temperature", ""},
        {"ground to the nominal top", "typeOfFirstFixedSurface=1,typeOfSecondFixedSurface=8", 200,
         0, 0, true, "Whole atms Temperature", ""},
        {"mixed layer depth", surface(117, 30), VYK_MISS, VYK_MISS,
         0, true, "surface type 117 at 30 Temperature", "surface types 117 and 255"},
        {"reference time missing", "significanceOfReferenceTime=255,forecastTime=6", 1, 0, 6,
         true, "Surface Temperature", ""},
        {"reference time of a local significance", "significanceOfReferenceTime=200", 1, 0, 0,
         true, "Surface Temperature", ""},
        {"reference time that is the verifying time",
         "significanceOfReferenceTime=2,forecastTime=12", 1, 0, 12, false, "Surface Temperature",
         "significance 2"},
        {"accumulation over the 24 hours before the reference time",
         "productDefinitionTemplateNumber=8,typeOfStatisticalProcessing=1,forecastTime=-24,"
         "indicatorOfUnitForTimeRange=1,lengthOfTimeRange=24",
         1, 0, VYK_MISS, true, "-24-0 hours acc Surface Temperature", "lies before the reference"},
        {"accumulation of the 24 hours after it", "productDefinitionTemplateNumber=8,"
         "typeOfStatisticalProcessing=1,forecastTime=0,indicatorOfUnitForTimeRange=1,"
         "lengthOfTimeRange=24",
         1, 0, 4000024, true, "24 hour acc Surface Temperature", ""},
    };
    return v;
}

/// The product's codes and names as the case expects them.
void expect_level_time(const LevelTimeCase &c, const GRD_report &g)
{
    EXPECT_EQ(g.ltype, c.ltype);
    EXPECT_EQ(g.level, c.level);
    EXPECT_EQ(g.time, c.time);
    EXPECT_EQ(std::string(g.info).rfind(c.info, 0), 0u) << g.info;
    EXPECT_EQ(g.date.year, c.dated ? 2007 : VYK_MISS);
    if (c.dated) {
        EXPECT_TRUE(vyktest::has(g.datim, " MAR 07")) << g.datim;
    } else {
        // No day is made up for it.
        EXPECT_TRUE(vyktest::has(g.datim, "undated")) << g.datim;
        EXPECT_FALSE(vyktest::has(g.datim, "JAN")) << g.datim;
    }
}

}  // namespace

TEST(Grib2Peers, LevelsAndReferenceTimes)
{
    use_tables();
    vyktest::TempDir dir;
    std::string all;
    for (const LevelTimeCase &c : level_time_cases()) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file("l.grib2");
        gribtest::variant(gribtest::sample("GRIB2"), c.keys, file);
        if (HasFatalFailure()) return;
        all += gribtest::octets(file);
        gribtest::Rec rec;
        std::string err;
        ASSERT_EQ(read_values(file, rec, err), 0) << err;
        expect_level_time(c, rec.r);
        if (*c.note) {
            EXPECT_TRUE(vyktest::has(err, c.note)) << err;
            EXPECT_TRUE(vyktest::has(err, file)) << err;
        } else {
            EXPECT_EQ(decoder_warnings(err), "");
        }
    }
    // All in one file: each product after every other kind, forwards and again after a later
    // one.
    const std::string file = dir.file("all.grib2");
    gribtest::put_octets(file, all);
    const std::vector<LevelTimeCase> &cases = level_time_cases();
    vyktest::CaptureStdio quiet;
    gribtest::Open g(file);
    ASSERT_EQ(g.info_result, 0);
    for (int pass = 0; pass < 2; pass++) {
        for (size_t k = 0; k < cases.size(); k++) {
            const size_t n = pass == 0 ? k : cases.size() - 1 - k;
            SCOPED_TRACE(cases[n].name);
            gribtest::Rec rec;
            int num = int(n);
            ASSERT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num), 0);
            expect_level_time(cases[n], rec.r);
        }
    }
}

}  // namespace grib2_test
