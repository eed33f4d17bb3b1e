// netCDF access layer: reads of files made by ncgen, files written by the layer checked with
// ncdump, hostile and damaged files, outputs that fail or are refused.
#include "test_util.h"
#include "vykcdf.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <netcdf.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The file's own names: the test programs are compiled a batch of files at a time.
namespace cdf_test {

using vyktest::quote;
using vyktest::run;
using vyktest::TempDir;

namespace {

constexpr int RECS = 12, LEVELS = 25, SLEN = 8;

const char *const NAMES[RECS] = {"A",     "BB",     "CCC",      "ABCDEFGH", "", "X Y",
                                 "tail ", "1234567", "zz",      "q",        "R", "end"};

float temp_at(int r, int l) { return r * 100 + l + 0.5f; }
double press_at(int r) { return 1000.125 - r * 0.25; }
int count_at(int r) { return r % 2 ? 2000000000 - r : -2000000000 + r; }
short code_at(int r) { return static_cast<short>(-300 * r); }
signed char qc_at(int r, int l) { return static_cast<signed char>((r * LEVELS + l) % 256 - 128); }

/// The profile fixture as CDL: 12 records of 25 levels, values computed from their indices.
std::string profile_cdl()
{
    std::string cdl = "netcdf prof {\n"
                      "dimensions:\n\trec = UNLIMITED ;\n\tlevel = 25 ;\n\tslen = 8 ;\n"
                      "\tbig = 100000000 ;\n"
                      "variables:\n"
                      "\tfloat temp(rec, level) ;\n\t\ttemp:units = \"K\" ;\n"
                      "\tdouble press(rec) ;\n\tint count(rec) ;\n\tshort code(rec) ;\n"
                      "\tbyte qc(rec, level) ;\n\tchar name(rec, slen) ;\n\tchar kind(rec) ;\n"
                      "\tfloat scalar ;\n"
                      "// global attributes:\n"
                      "\t:title = \"wind profiles\" ;\n\t:version = 3 ;\n"
                      "\t:history = \"" + std::string(3000, 'h') + "\" ;\n"
                      "data:\n";
    auto list = [&](const char *name, auto value, int n) {
        cdl += std::string(" ") + name + " = ";
        for (int i = 0; i < n; i++)
            cdl += (i ? ", " : "") + value(i);
        cdl += " ;\n";
    };
    list("temp", [](int i) { return std::to_string(temp_at(i / LEVELS, i % LEVELS)); },
         RECS * LEVELS);
    char buf[64];
    list("press", [&](int r) { snprintf(buf, sizeof buf, "%.17g", press_at(r)); return std::string(buf); },
         RECS);
    list("count", [](int r) { return std::to_string(count_at(r)); }, RECS);
    list("code", [](int r) { return std::to_string(code_at(r)); }, RECS);
    list("qc", [](int i) { return std::to_string(qc_at(i / LEVELS, i % LEVELS)); },
         RECS * LEVELS);
    list("name", [](int r) { return "\"" + std::string(NAMES[r]) + "\""; }, RECS);
    cdl += " kind = \"abcdefghijkl\" ;\n scalar = 42.25 ;\n}\n";
    return cdl;
}

/// Makes a classic netCDF file from CDL text with ncgen and returns its path.
std::string make_nc(const TempDir &dir, const std::string &name, const std::string &cdl)
{
    const std::string cdl_path = dir.file(name + ".cdl"), nc_path = dir.file(name + ".nc");
    vyktest::write_file(cdl_path, cdl);
    const auto r = run("ncgen -b -k nc3 -o " + quote(nc_path) + " " + quote(cdl_path));
    EXPECT_EQ(r.status, 0) << r.err;
    return nc_path;
}

std::string ncdump(const std::string &args, const std::string &path)
{
    const auto r = run("ncdump " + args + " " + quote(path));
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

/// The data lines of one variable in ncdump output, blanks and line ends removed.
std::string dumped_values(const std::string &dump, const std::string &var)
{
    const auto at = dump.find("\n " + var + " =");
    if (at == std::string::npos)
        return "";
    std::string v;
    for (size_t i = dump.find('=', at) + 1; i < dump.size() && dump[i] != ';'; i++)
        if (dump[i] != ' ' && dump[i] != '\n')
            v += dump[i];
    return v;
}

class Cdf : public ::testing::Test {
protected:
    void TearDown() override { CDF_close(); }
    /// Makes the profile fixture and makes it the current file.
    void open_profile()
    {
        path = make_nc(dir, "prof", profile_cdl());
        ASSERT_GE(CDF_open(path.c_str(), 0), 0);
    }
    TempDir dir;
    std::string path;
};

}  // namespace

// A missing variable must not end the process: the library's default error option is fatal,
// and the layer switches it off before its first library call.  The statement runs in a fresh
// process, so nothing else has touched the library before.
TEST_F(Cdf, MissingVariableDoesNotExit)
{
    const std::string path = make_nc(dir, "one", "netcdf one {\nvariables:\n\tfloat x ;\ndata:\n x = 1 ;\n}\n");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int ok = CDF_open(path.c_str(), 0) >= 0;
            const int var = CDF_get_var("nosuch");
            ok = ok && var == -1 && CDF_get_float(var) == -9999.0f;
            ok = ok && CDF_open((path + ".none").c_str(), 0) == -1;
            ok = ok && (ncopts & NC_FATAL) == 0;
            fprintf(stderr, "went on\n");
            exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "went on");
}

TEST_F(Cdf, NoFileOrVariableGivesMissingValues)
{
    const std::string path = make_nc(dir, "one", "netcdf one {\nvariables:\n\tfloat x ;\ndata:\n x = 1 ;\n}\n");
    for (const bool with_file : {false, true}) {
        SCOPED_TRACE(with_file);
        if (with_file)
            ASSERT_GE(CDF_open(path.c_str(), 0), 0);
        else
            EXPECT_EQ(CDF_open(dir.file("absent.nc").c_str(), 0), -1);
        // With no file current every variable counts as absent.
        const int var = with_file ? CDF_get_var("nosuch") : 0;
        if (with_file) {
            EXPECT_EQ(var, -1);
        }
        vyktest::CaptureStdio cap;
        EXPECT_EQ(CDF_get_float(var), -9999.0f);
        EXPECT_EQ(CDF_get_double(var), -9999.0);
        EXPECT_EQ(CDF_get_long(var), -9999L);
        EXPECT_EQ(CDF_get_byte(var), static_cast<char>(-1));
        EXPECT_EQ(CDF_get_char(var), ' ');
        float fa[2] = {7, 7};
        double da[2] = {7, 7};
        char ba[2] = {7, 7}, str[4] = "abc";
        EXPECT_EQ(CDF_get_float_array(var, fa), -1);
        EXPECT_EQ(CDF_get_double_array(var, da), -1);
        EXPECT_EQ(CDF_get_byte_array(var, ba), -1);
        EXPECT_EQ(CDF_get_str(var, 3, str), 0);
        EXPECT_EQ(fa[0], 7);
        EXPECT_EQ(da[0], 7);
        EXPECT_EQ(ba[0], 7);
        EXPECT_STREQ(str, "abc");
        EXPECT_EQ(CDF_put_float(var, 1), 0);
        EXPECT_EQ(CDF_put_long(var, 1), 0);
        EXPECT_EQ(CDF_put_str(var, "x"), 0);
        cap.finish();
        EXPECT_EQ(cap.out() + cap.err(), "");  // no library call was made
        CDF_close();
    }
}

TEST_F(Cdf, PrintErrorsSwitchesTheLibraryMessages)
{
    for (const int val : {1, 0}) {
        CDF_print_errors(val);
        vyktest::CaptureStdio cap;
        EXPECT_EQ(CDF_open(dir.file("absent.nc").c_str(), 0), -1);
        cap.finish();
        EXPECT_EQ(ncopts, val ? NC_VERBOSE : 0);
        EXPECT_EQ(cap.err().empty(), val == 0) << cap.err();
    }
}

TEST_F(Cdf, SingleValuesOfEveryType)
{
    open_profile();
    const int temp = CDF_get_var("temp"), press = CDF_get_var("press"), count = CDF_get_var("count"),
              qc = CDF_get_var("qc"), kind = CDF_get_var("kind"), scalar = CDF_get_var("scalar");
    for (const int v : {temp, press, count, qc, kind, scalar})
        ASSERT_GE(v, 0);
    const struct {
        int rec, lev;
    } cases[] = {{0, 0}, {3, 24}, {11, 0}, {11, 24}, {6, 13}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rec << "," << c.lev);
        EXPECT_EQ(CDF_set_pos(2, c.rec, c.lev), 0);
        EXPECT_EQ(CDF_get_float(temp), temp_at(c.rec, c.lev));
        EXPECT_EQ(CDF_get_byte(qc), static_cast<char>(qc_at(c.rec, c.lev)));
        EXPECT_EQ(CDF_set_pos(1, c.rec), 0);
        EXPECT_EQ(CDF_get_double(press), press_at(c.rec));
        EXPECT_EQ(CDF_get_long(count), count_at(c.rec));
        EXPECT_EQ(CDF_get_char(kind), "abcdefghijkl"[c.rec]);
    }
    // A scalar takes no position entries.
    EXPECT_EQ(CDF_set_pos(0), 0);
    EXPECT_EQ(CDF_get_float(scalar), 42.25f);

    // Outside the variable: the missing value.
    CDF_print_errors(0);
    EXPECT_EQ(CDF_set_pos(2, 12, 0), 0);
    EXPECT_EQ(CDF_get_float(temp), -9999.0f);
    EXPECT_EQ(CDF_set_pos(1, 40), 0);
    EXPECT_EQ(CDF_get_char(kind), ' ');
    EXPECT_EQ(CDF_get_long(count), -9999L);
}

TEST_F(Cdf, DimensionsAndRecords)
{
    open_profile();
    EXPECT_EQ(CDF_get_dim_size(-1), RECS);
    EXPECT_EQ(CDF_get_dim_size(CDF_get_dim("level")), LEVELS);
    EXPECT_EQ(CDF_get_dim_size(CDF_get_dim("slen")), SLEN);
    EXPECT_EQ(CDF_get_dim("rec"), 0);
    CDF_print_errors(0);
    EXPECT_EQ(CDF_get_dim("nosuch"), -1);
    EXPECT_EQ(CDF_get_dim_size(42), -1);
    // A length beyond any sane profile file is refused rather than handed to an allocation.
    EXPECT_EQ(CDF_get_dim_size(CDF_get_dim("big")), -1);
}

TEST_F(Cdf, Blocks)
{
    open_profile();
    const int temp = CDF_get_var("temp"), press = CDF_get_var("press"), qc = CDF_get_var("qc");
    const struct {
        int rs, rc, ls, lc;
    } cases[] = {{3, 1, 0, 25}, {0, 12, 0, 25}, {2, 3, 5, 4}, {11, 1, 24, 1}, {5, 2, 7, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rs << "+" << c.rc << "," << c.ls << "+" << c.lc);
        ASSERT_EQ(CDF_set_range(2, c.rs, c.rc, c.ls, c.lc), 0);
        const size_t n = static_cast<size_t>(c.rc * c.lc);
        std::vector<float> f(n + 1, 1.0f);
        std::vector<char> b(n + 1, 1);
        EXPECT_EQ(CDF_get_float_array(temp, f.data()), 0);
        EXPECT_EQ(CDF_get_byte_array(qc, b.data()), 0);
        for (size_t i = 0; i < n; i++) {
            const int r = c.rs + static_cast<int>(i) / c.lc, l = c.ls + static_cast<int>(i) % c.lc;
            EXPECT_EQ(f[i], temp_at(r, l)) << i;
            EXPECT_EQ(b[i], static_cast<char>(qc_at(r, l))) << i;
        }
        EXPECT_EQ(f[n], 1.0f);  // nothing beyond the block
        EXPECT_EQ(b[n], 1);
    }
    ASSERT_EQ(CDF_set_range(1, 4, 8), 0);
    double d[9];
    d[8] = 1;
    EXPECT_EQ(CDF_get_double_array(press, d), 0);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(d[i], press_at(4 + i));
    EXPECT_EQ(d[8], 1);

    // A block outside the variable fails and leaves the missing value in every place.
    CDF_print_errors(0);
    ASSERT_EQ(CDF_set_range(2, 10, 3, 0, 2), 0);
    float f[6] = {1, 1, 1, 1, 1, 1};
    char b[6] = {1, 1, 1, 1, 1, 1};
    EXPECT_EQ(CDF_get_float_array(temp, f), -1);
    EXPECT_EQ(CDF_get_byte_array(qc, b), -1);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(f[i], -9999.0f);
        EXPECT_EQ(b[i], -1);
    }
}

// Numbers of any numeric type, converted to double, and what a variable's shape is: what a
// reader of files of several producers needs.
TEST_F(Cdf, NumbersOfAnyTypeAndVariableShapes)
{
    open_profile();
    const int temp = CDF_get_var("temp"), press = CDF_get_var("press"), count = CDF_get_var("count"),
              code = CDF_get_var("code"), qc = CDF_get_var("qc"), name = CDF_get_var("name"),
              scalar = CDF_get_var("scalar");
    int type = 0;
    long dims[CDF_MAX_DIMS] = {};
    EXPECT_EQ(CDF_get_var_info(temp, &type, dims), 2);
    EXPECT_EQ(type, CDF_FLOAT);
    EXPECT_EQ(dims[0], RECS);
    EXPECT_EQ(dims[1], LEVELS);
    EXPECT_EQ(CDF_get_var_info(name, &type, dims), 2);
    EXPECT_EQ(type, CDF_CHAR);
    EXPECT_EQ(dims[1], SLEN);
    EXPECT_EQ(CDF_get_var_info(code, &type, nullptr), 1);
    EXPECT_EQ(type, CDF_SHORT);
    EXPECT_EQ(CDF_get_var_info(scalar, nullptr, nullptr), 0);
    EXPECT_EQ(CDF_get_var_info(99, &type, dims), -1);
    EXPECT_EQ(CDF_get_var_info(-1, &type, dims), -1);

    for (const int rec : {0, 5, 11}) {
        SCOPED_TRACE(rec);
        ASSERT_EQ(CDF_set_pos(2, rec, 3), 0);
        EXPECT_EQ(CDF_get_number(temp), temp_at(rec, 3));
        EXPECT_EQ(CDF_get_number(qc), qc_at(rec, 3));
        ASSERT_EQ(CDF_set_pos(1, rec), 0);
        EXPECT_EQ(CDF_get_number(press), press_at(rec));
        EXPECT_EQ(CDF_get_number(count), count_at(rec));
        EXPECT_EQ(CDF_get_number(code), code_at(rec));
    }
    CDF_print_errors(0);
    EXPECT_EQ(CDF_get_number(name), -9999.0);  // text is not a number
    EXPECT_EQ(CDF_get_number(-1), -9999.0);

    double a[11];
    a[10] = 1;
    ASSERT_EQ(CDF_set_range(2, 2, 2, 20, 5), 0);
    EXPECT_EQ(CDF_get_number_array(qc, a), 0);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(a[i], qc_at(2 + i / 5, 20 + i % 5)) << i;
    EXPECT_EQ(CDF_get_number_array(temp, a), 0);
    EXPECT_EQ(a[9], temp_at(3, 24));
    EXPECT_EQ(a[10], 1);  // nothing beyond the block
    ASSERT_EQ(CDF_set_range(1, 3, 4), 0);
    EXPECT_EQ(CDF_get_number_array(code, a), 0);
    EXPECT_EQ(a[3], code_at(6));
    EXPECT_EQ(CDF_get_number_array(count, a), 0);
    EXPECT_EQ(a[0], count_at(3));
    // Refused: text, a block that does not fit the variable's dimensions, a block outside it.
    for (const int var : {name, temp}) {
        std::fill_n(a, 10, 1.0);
        EXPECT_EQ(CDF_get_number_array(var, a), -1);
        EXPECT_EQ(a[0], -9999.0);
        EXPECT_EQ(a[3], -9999.0);
        EXPECT_EQ(a[4], 1);
    }
    ASSERT_EQ(CDF_set_range(1, 10, 4), 0);
    EXPECT_EQ(CDF_get_number_array(code, a), -1);
    EXPECT_EQ(CDF_get_number_array(code, nullptr), -1);
}

TEST_F(Cdf, DoublesWritten)
{
    const std::string path = dir.file("double.nc");
    ASSERT_GE(CDF_open(path.c_str(), 1), 0);
    const int rec = CDF_def_dim("rec", 0);
    const int t = CDF_def_var("t", CDF_DOUBLE, 1, rec), f = CDF_def_var("f", CDF_FLOAT, 1, rec);
    EXPECT_EQ(CDF_end_def(), 0);
    for (int r = 0; r < 2; r++) {
        ASSERT_EQ(CDF_set_pos(1, r), 0);
        EXPECT_EQ(CDF_put_double(t, 1715688000.25 + r), 0);
    }
    CDF_print_errors(0);
    EXPECT_EQ(CDF_put_double(f, 1), -1);  // another type
    EXPECT_EQ(CDF_put_double(-1, 1), 0);  // nothing named: nothing written
    EXPECT_EQ(CDF_close(), 0);
    EXPECT_EQ(dumped_values(ncdump("-p 9,17 -v t", path), "t"), "1715688000.25,1715688001.25");
}

TEST_F(Cdf, Strings)
{
    open_profile();
    const int name = CDF_get_var("name");
    for (int r = 0; r < RECS; r++) {
        SCOPED_TRACE(r);
        char str[SLEN + 2];
        memset(str, '#', sizeof str);
        ASSERT_EQ(CDF_set_pos(1, r), 0);
        EXPECT_EQ(CDF_get_str(name, SLEN, str), 1);
        EXPECT_STREQ(str, NAMES[r]);  // a stored NUL ends the text; a full one is terminated
        EXPECT_EQ(str[SLEN + 1], '#');
        // Fewer characters than stored.
        EXPECT_EQ(CDF_get_str(name, 2, str), 1);
        EXPECT_EQ(std::string(str), std::string(NAMES[r]).substr(0, 2));
    }
    // A range does not widen a string read: the position names one string.
    ASSERT_EQ(CDF_set_range(1, 3, 5), 0);
    char str[SLEN + 1];
    EXPECT_EQ(CDF_get_str(name, SLEN, str), 1);
    EXPECT_STREQ(str, "ABCDEFGH");

    // Reads that fail leave the empty text.
    CDF_print_errors(0);
    const struct {
        const char *what;
        int var, rec, len;
    } bad[] = {{"longer than stored", name, 0, SLEN + 1},
               {"record outside", name, RECS + 3, SLEN},
               {"not a text", CDF_get_var("temp"), 0, 4},
               {"one dimension only", CDF_get_var("kind"), 0, 1}};
    for (const auto &c : bad) {
        SCOPED_TRACE(c.what);
        char s[SLEN + 2] = "old";
        ASSERT_EQ(CDF_set_pos(1, c.rec), 0);
        EXPECT_EQ(CDF_get_str(c.var, c.len, s), 0);
        EXPECT_STREQ(s, "");
    }
}

TEST_F(Cdf, GlobalAttributes)
{
    open_profile();
    char title[32];
    EXPECT_EQ(CDF_get_glob_att("title", title), 0);
    EXPECT_STREQ(title, "wind profiles");
    // Cut to the caller's field and terminated.
    char small[5];
    EXPECT_EQ(CDF_get_glob_att("title", small), 0);
    EXPECT_STREQ(small, "wind");
    char hist[64];
    EXPECT_EQ(CDF_get_glob_att("history", hist, 10), 0);
    EXPECT_STREQ(hist, "hhhhhhhhh");
    // A numeric attribute arrives as stored.
    char raw[8];
    EXPECT_EQ(CDF_get_glob_att("version", raw), 0);
    int version;
    memcpy(&version, raw, sizeof version);
    EXPECT_EQ(version, 3);
    CDF_print_errors(0);
    EXPECT_EQ(CDF_get_glob_att("nosuch", title), -1);
    EXPECT_STREQ(title, "");
}

// Files are untrusted: a variable of another type or shape than the operation expects is refused
// before the library moves a single value.
TEST_F(Cdf, RefusesVariablesThatDoNotFit)
{
    std::string cdl = "netcdf odd {\ndimensions:\n\tn = 4 ;\n\tone = 1 ;\nvariables:\n"
                      "\tdouble d(n) ;\n\tfloat f(n) ;\n\tint i(n) ;\n\tfloat deep(";
    for (int k = 0; k < 12; k++)
        cdl += k ? ", one" : "one";
    cdl += ") ;\ndata:\n d = 1, 2, 3, 4 ;\n f = 1, 2, 3, 4 ;\n i = 1, 2, 3, 4 ;\n deep = 5 ;\n}\n";
    const std::string path = make_nc(dir, "odd", cdl);
    ASSERT_GE(CDF_open(path.c_str(), 2), 0);
    CDF_print_errors(0);
    const int d = CDF_get_var("d"), f = CDF_get_var("f"), i = CDF_get_var("i"),
              deep = CDF_get_var("deep");
    ASSERT_EQ(CDF_set_pos(1, 0), 0);
    EXPECT_EQ(CDF_get_float(d), -9999.0f);  // a double would not fit the float
    EXPECT_EQ(CDF_get_double(f), -9999.0);
    EXPECT_EQ(CDF_get_long(f), -9999L);
    EXPECT_EQ(CDF_get_float(i), -9999.0f);
    EXPECT_EQ(CDF_get_byte(f), static_cast<char>(-1));
    EXPECT_EQ(CDF_get_char(d), ' ');
    EXPECT_EQ(CDF_get_float(deep), -9999.0f);  // more dimensions than a position holds
    EXPECT_EQ(CDF_put_char(f, 'x'), -1);
    EXPECT_EQ(CDF_put_short(i, 1), -1);
    EXPECT_EQ(CDF_put_float(f, 9.5f), 0);
    ASSERT_EQ(CDF_set_range(1, 0, 4), 0);
    char b[4];
    float fa[4];
    EXPECT_EQ(CDF_get_byte_array(f, b), -1);  // four floats would not fit four bytes
    EXPECT_EQ(b[3], -1);
    EXPECT_EQ(CDF_get_float_array(d, fa), -1);
    EXPECT_EQ(fa[3], -9999.0f);
    EXPECT_EQ(CDF_put_byte_array(f, b), -1);
    // Dimensions that the block does not name.
    ASSERT_EQ(CDF_set_range(2, 0, 1, 0, 4), 0);
    EXPECT_EQ(CDF_get_float_array(f, fa), -1);
    EXPECT_EQ(CDF_put_float_array(f, fa), -1);
    EXPECT_EQ(CDF_close(), 0);
    EXPECT_EQ(dumped_values(ncdump("-v f", path), "f"), "9.5,2,3,4");
}

// The header check lets every sound file through, whatever its format.
TEST_F(Cdf, OpensEveryFormat)
{
    const std::string cdl = "netcdf f {\ndimensions:\n\trec = UNLIMITED ;\n\tn = 3 ;\n"
                            "variables:\n\tdouble d(rec, n) ;\n\t\td:units = \"m\" ;\n"
                            "\tchar s(rec, n) ;\n\t:title = \"t\" ;\n"
                            "data:\n d = 1, 2, 3, 4, 5, 6 ;\n s = \"ab\", \"xyz\" ;\n}\n";
    for (const char *kind : {"nc3", "nc6", "nc5", "nc4", "nc7"}) {
        SCOPED_TRACE(kind);
        const std::string cdl_path = dir.file("f.cdl"), nc = dir.file(std::string("f_") + kind + ".nc");
        vyktest::write_file(cdl_path, cdl);
        const auto made = run(std::string("ncgen -b -k ") + kind + " -o " + quote(nc) + " " + quote(cdl_path));
        ASSERT_EQ(made.status, 0) << made.err;
        ASSERT_GE(CDF_open(nc.c_str(), 0), 0);
        EXPECT_EQ(CDF_get_dim_size(-1), 2);
        ASSERT_EQ(CDF_set_pos(2, 1, 2), 0);
        EXPECT_EQ(CDF_get_double(CDF_get_var("d")), 6.0);
        char str[4];
        ASSERT_EQ(CDF_set_pos(1, 1), 0);
        EXPECT_EQ(CDF_get_str(CDF_get_var("s"), 3, str), 1);
        EXPECT_STREQ(str, "xyz");
        char title[4];
        EXPECT_EQ(CDF_get_glob_att("title", title), 0);
        EXPECT_STREQ(title, "t");
        EXPECT_EQ(CDF_close(), 0);
    }
}

/// A copy of a classic file (of any version) whose record count says n, at out.
std::string counted_copy(const std::string &path, const std::string &out, uint64_t n)
{
    std::string bytes = vyktest::read_file(path);
    const int width = bytes[3] == 5 ? 8 : 4;
    for (int k = 0; k < width; k++)
        bytes[static_cast<size_t>(4 + k)] = static_cast<char>(n >> (8 * (width - 1 - k)));
    vyktest::write_file(out, bytes);
    return out;
}

// A header that counts more records than the file holds (16,777,215 in a file of two): read,
// the file counts the records that begin within it, named with both counts, in every classic
// form and through both openings for reading; opened for writing, or too large to be read
// whole, it is refused.  A file without record variables holds no record; a last record cut
// short still counts (its reads past the end fail, as before).
TEST_F(Cdf, RecordCountsBeyondTheFileAreCut)
{
    const std::string cdl = "netcdf f {\ndimensions:\n\trec = UNLIMITED ;\n\tn = 3 ;\n"
                            "variables:\n\tdouble d(rec, n) ;\n\tchar s(rec, n) ;\n"
                            "data:\n d = 1, 2, 3, 4, 5, 6 ;\n s = \"ab\", \"xyz\" ;\n}\n";
    const std::string fixed = "netcdf g {\ndimensions:\n\trec = UNLIMITED ;\n\tn = 3 ;\n"
                              "variables:\n\tdouble d(n) ;\ndata:\n d = 1, 2, 3 ;\n}\n";
    const std::string big_cdl = "netcdf big {\ndimensions:\n\trec = UNLIMITED ;\n\tn = 5000000 ;\n"
                                "variables:\n\tfloat fill(n) ;\n\tfloat r(rec) ;\n"
                                "data:\n r = 7.5 ;\n}\n";
    CDF_print_errors(0);  // the counts are named whatever the library's option
    const auto opened = [&](const std::string &nc, int access, int records, const std::string &said) {
        vyktest::CaptureStdio cap;
        const int id = CDF_open(nc.c_str(), access);
        cap.finish();
        EXPECT_EQ(id >= 0, records >= 0) << said;
        if (id >= 0) {
            EXPECT_EQ(CDF_get_dim_size(-1), records);
            CDF_close();
        }
        if (said.empty()) {
            EXPECT_EQ(cap.err() + cap.out(), "");
        } else {
            EXPECT_TRUE(vyktest::has(cap.err() + cap.out(), "CDF_open: " + nc + ": " + said + "\n"))
                << cap.err() << cap.out();
        }
    };
    for (const char *kind : {"nc3", "nc6", "nc5"}) {
        SCOPED_TRACE(kind);
        const std::string cdl_path = dir.file("f.cdl"), nc = dir.file(std::string("f_") + kind + ".nc");
        vyktest::write_file(cdl_path, cdl);
        const auto made = run(std::string("ncgen -b -k ") + kind + " -o " + quote(nc) + " " + quote(cdl_path));
        ASSERT_EQ(made.status, 0) << made.err;
        const std::string bad = counted_copy(nc, dir.file(std::string("bad_") + kind + ".nc"), 0x00FFFFFF);
        const std::string counts = "the header counts 16777215 records, the file holds 2; ";
        opened(bad, 0, 2, counts + "only those are read");
        opened(bad, 2, -1, counts + "the file is not opened");
        {
            vyktest::CaptureStdio cap;
            EXPECT_EQ(CDF_header_ok(bad.c_str(), "reader"), 0);
            cap.finish();
            EXPECT_TRUE(vyktest::has(cap.err(), "reader: " + bad + ": " + counts + "the file is not opened\n"));
        }
        // The records held read as before; the first one the file lacks is no record.
        ASSERT_GE(CDF_open(bad.c_str(), 0), 0);
        ASSERT_EQ(CDF_set_pos(2, 1, 2), 0);
        EXPECT_EQ(CDF_get_double(CDF_get_var("d")), 6.0);
        ASSERT_EQ(CDF_set_pos(2, 2, 0), 0);
        EXPECT_EQ(CDF_get_double(CDF_get_var("d")), -9999.0);
        CDF_close();
        // A reader that keeps its own ids: the file is not made current.
        const int id = CDF_open_input(bad.c_str(), "reader");
        ASSERT_GE(id, 0);
        int recdim = -1;
        long len = 0;
        EXPECT_EQ(CDF_get_dim_size(-1), -1);
        ASSERT_NE(ncinquire(id, nullptr, nullptr, nullptr, &recdim), -1);
        ASSERT_NE(ncdiminq(id, recdim, nullptr, &len), -1);
        EXPECT_EQ(len, 2);
        EXPECT_EQ(CDF_close_input(id), 0);
        // Cut in the second record: it still counts, with or without a larger count.
        const std::string whole = vyktest::read_file(nc);
        const std::string cut = dir.file(std::string("cut_") + kind + ".nc");
        vyktest::write_file(cut, whole.substr(0, whole.size() - 10));
        opened(cut, 0, 2, "");
        opened(counted_copy(cut, cut, 5), 0, 2,
               "the header counts 5 records, the file holds 2; only those are read");
    }
    opened(counted_copy(make_nc(dir, "fixed", fixed), dir.file("fixed_counted.nc"), 1000), 0, 0,
           "the header counts 1000 records, the file holds 0; only those are read");
    const std::string big = make_nc(dir, "big", big_cdl);
    opened(big, 0, 1, "");
    opened(counted_copy(big, big, 0x00FFFFFF), 0, -1,
           "the header counts 16777215 records, the file holds 1; the file is not opened");
}

TEST_F(Cdf, PositionsAreChecked)
{
    EXPECT_EQ(CDF_set_pos(11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), -1);
    EXPECT_EQ(CDF_set_pos(2, 1), -1);
    EXPECT_EQ(CDF_set_pos(1, -1), -1);
    EXPECT_EQ(CDF_set_range(1, 0, -2), -1);
    EXPECT_EQ(CDF_set_shape(1, -3), -1);
    EXPECT_EQ(CDF_set_pos(10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(CDF_def_var("x", CDF_FLOAT, 2, 0), -1);
    const int many[11] = {};
    EXPECT_EQ(CDF_def_var_list("x", CDF_FLOAT, 11, many), -1);
}

// The writer as the upper-air module uses it; ncdump is the independent reader.
TEST_F(Cdf, WrittenFileReadByNcdump)
{
    const std::string path = dir.file("out.nc");
    vyktest::write_file(path, "not a netCDF file");  // replaced by the create
    const int fd = CDF_open(path.c_str(), 1);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(CDF_open(path.c_str(), 3), fd);  // no such access: the current file stays
    const int rec = CDF_def_dim("rec", 0), level = CDF_def_dim("level", 4),
              slen = CDF_def_dim("slen", 8);
    ASSERT_EQ(CDF_set_shape(2, rec, slen), 0);
    const int station = CDF_def_char_var("station");
    ASSERT_EQ(CDF_set_shape(1, rec), 0);
    const int lat = CDF_def_float_var("lat"), time = CDF_def_long_var("time"),
              flag = CDF_def_short_var("flag"), qc = CDF_def_byte_var("qc"),
              kind = CDF_def_char_var("kind");
    ASSERT_EQ(CDF_set_shape(2, rec, level), 0);
    const int temp = CDF_def_float_var("temp"), qcl = CDF_def_byte_var("qcl");
    const int height = CDF_def_var("height", CDF_FLOAT, 1, level);
    for (const int v : {station, lat, time, flag, qc, kind, temp, qcl, height})
        ASSERT_GE(v, 0);
    EXPECT_EQ(CDF_put_base_att(temp, "Temperature", "K"), 0);
    EXPECT_EQ(CDF_put_base_att(lat, "Latitude", nullptr), 0);
    EXPECT_EQ(CDF_put_float_range_att(temp, 150.0f, 350.5f), 0);
    EXPECT_EQ(CDF_put_fill_att(temp), 0);
    EXPECT_EQ(CDF_put_long_range_att(time, 0, 20), 0);
    EXPECT_EQ(CDF_put_long_fill_att(time, -99), 0);
    EXPECT_EQ(CDF_put_long_range_att(flag, 1L << 40, 0), -1);  // not a 32-bit integer
    EXPECT_EQ(CDF_put_glob_att("title", "upper air"), 0);
    CDF_print_errors(0);
    EXPECT_EQ(CDF_put_base_att(99, "Nothing", "m"), -1);  // a failed write is not a success
    CDF_print_errors(1);
    EXPECT_EQ(CDF_end_def(), 0);

    const char *const names[] = {"EDZE", "", "10410ab"};
    for (int r = 0; r < 3; r++) {
        ASSERT_EQ(CDF_set_pos(1, r), 0);
        EXPECT_EQ(CDF_put_float(lat, 50.5f + r), 0);
        EXPECT_EQ(CDF_put_long(time, 1700000000L + r), 0);
        EXPECT_EQ(CDF_put_short(flag, static_cast<short>(-7 * r)), 0);
        EXPECT_EQ(CDF_put_byte(qc, static_cast<char>(-r)), 0);
        EXPECT_EQ(CDF_put_char(kind, static_cast<char>('a' + r)), 0);
        EXPECT_EQ(CDF_put_str(station, names[r]), 0);
        ASSERT_EQ(CDF_set_range(2, r, 1, 0, 4), 0);
        const float t[4] = {280.25f + r, 270, 260, -9999};
        const char q[4] = {1, static_cast<char>(r), -1, 127};
        EXPECT_EQ(CDF_put_float_array(temp, t), 0);
        EXPECT_EQ(CDF_put_byte_array(qcl, q), 0);
    }
    // Record 7: a long text, then a short one over it; the short one's NUL is stored too.
    ASSERT_EQ(CDF_set_pos(1, 7), 0);
    EXPECT_EQ(CDF_put_str(station, "ZZZZZZZ"), 0);
    EXPECT_EQ(CDF_put_str(station, "ABCDE"), 0);
    CDF_print_errors(0);
    EXPECT_EQ(CDF_put_str(station, "ABCDEFGH"), -1);  // no room for its NUL
    EXPECT_EQ(CDF_put_long(time, 1L << 33), -1);
    ASSERT_EQ(CDF_set_range(1, 0, 4), 0);
    const float h[4] = {10, 20, 30.5f, 40};
    EXPECT_EQ(CDF_put_float_array(height, h), 0);
    EXPECT_EQ(CDF_close(), 0);

    const std::string head = ncdump("-h", path);
    for (const char *line : {"\trec = UNLIMITED ; // (8 currently)\n", "\tlevel = 4 ;\n",
                             "\tchar station(rec, slen) ;\n", "\tfloat lat(rec) ;\n",
                             "\t\tlat:long_name = \"Latitude\" ;\n", "\tint time(rec) ;\n",
                             "\t\ttime:valid_range = 0, 20 ;\n", "\t\ttime:_FillValue = -99 ;\n",
                             "\tshort flag(rec) ;\n", "\tbyte qc(rec) ;\n", "\tchar kind(rec) ;\n",
                             "\tfloat temp(rec, level) ;\n",
                             "\t\ttemp:long_name = \"Temperature\" ;\n", "\t\ttemp:units = \"K\" ;\n",
                             "\t\ttemp:valid_range = 150.f, 350.5f ;\n",
                             "\t\ttemp:_FillValue = -9999.f ;\n", "\tbyte qcl(rec, level) ;\n",
                             "\tfloat height(level) ;\n", "\t\t:title = \"upper air\" ;\n"})
        EXPECT_NE(head.find(line), std::string::npos) << line << head;
    EXPECT_EQ(head.find("lat:units"), std::string::npos);
    EXPECT_EQ(head.find("flag:valid_range"), std::string::npos);

    const std::string all = ncdump("-v lat,time,flag,qc,kind,temp,qcl,height", path);
    std::string fill_bytes;
    for (int i = 0; i < 20; i++)
        fill_bytes += i ? ",-127" : "-127";
    const struct {
        const char *var;
        std::string values;
    } dumped[] = {
        {"lat", "50.5,51.5,52.5,_,_,_,_,_"},
        {"time", "1700000000,1700000001,1700000002,_,_,_,_,_"},
        {"flag", "0,-7,-14,_,_,_,_,_"},
        {"qc", "0,-1,-2,-127,-127,-127,-127,-127"},  // ncdump shows the byte fill as a number
        {"kind", "\"abc\""},
        {"temp", "280.25,270,260,_,281.25,270,260,_,282.25,270,260,_,_,_,_,_,_,_,_,_,_,_,_,_,_,_,_,"
                 "_,_,_,_,_"},
        {"qcl", "1,0,-1,127,1,1,-1,127,1,2,-1,127," + fill_bytes},
        {"height", "10,20,30.5,40"},
    };
    for (const auto &c : dumped)
        EXPECT_EQ(dumped_values(all, c.var), c.values) << c.var << "\n" << all;

    // Read back through the layer, then change a value in place.
    ASSERT_GE(CDF_open(path.c_str(), 0), 0);
    char str[9];
    const int st = CDF_get_var("station");
    for (int r = 0; r < 3; r++) {
        ASSERT_EQ(CDF_set_pos(1, r), 0);
        EXPECT_EQ(CDF_get_str(st, 8, str), 1);
        EXPECT_STREQ(str, names[r]);
    }
    ASSERT_EQ(CDF_set_pos(1, 7), 0);
    EXPECT_EQ(CDF_get_str(st, 8, str), 1);
    EXPECT_EQ(std::string(str, 8), std::string("ABCDE\0Z\0", 8));
    EXPECT_EQ(CDF_get_dim_size(-1), 8);
    EXPECT_EQ(CDF_close(), 0);
    EXPECT_EQ(CDF_close(), -1);  // nothing current any more

    ASSERT_GE(CDF_open(path.c_str(), 2), 0);
    ASSERT_EQ(CDF_set_pos(1, 1), 0);
    EXPECT_EQ(CDF_put_float(CDF_get_var("lat"), -3.25f), 0);
    EXPECT_EQ(CDF_close(), 0);
    EXPECT_EQ(dumped_values(ncdump("-v lat", path), "lat"), "50.5,-3.25,52.5,_,_,_,_,_");
}

TEST_F(Cdf, CreateReplacesAnExistingFile)
{
    const std::string path = make_nc(dir, "old", "netcdf old {\nvariables:\n\tfloat x ;\ndata:\n x = 1 ;\n}\n");
    ASSERT_GE(CDF_open(path.c_str(), 1), 0);
    EXPECT_EQ(CDF_put_glob_att("new", "yes"), 0);
    EXPECT_EQ(CDF_close(), 0);
    const std::string head = ncdump("-h", path);
    EXPECT_EQ(head.find("float x"), std::string::npos) << head;
    EXPECT_NE(head.find(":new = \"yes\" ;"), std::string::npos) << head;
}

// Outputs: a name that is not a regular file is never created over (the library would remove it
// when the creation fails); a writer that failed leaves no file, but only the file it made goes.
TEST_F(Cdf, OutputsRefuseOtherFilesAndLeaveNoFailedOne)
{
    const std::string device = dir.file("device"), fifo = dir.file("fifo"), sub = dir.file("sub");
    const bool have_device = mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    for (const std::string &name : {device, fifo, sub}) {
        if (name == device && !have_device) continue;
        SCOPED_TRACE(name);
        struct stat before, after;
        ASSERT_EQ(stat(name.c_str(), &before), 0);
        const std::string err = vyktest::stderr_of([&] {
            EXPECT_EQ(CDF_create_output(name.c_str()), -1);
            EXPECT_EQ(CDF_open(name.c_str(), 1), -1);
        });
        EXPECT_NE(err.find("not a regular file, left as it is: " + name), std::string::npos) << err;
        ASSERT_EQ(stat(name.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
    }

    // Closed whole: kept.  Closed after the writer failed: removed.
    const std::string kept = dir.file("kept.nc"), failed = dir.file("failed.nc");
    const int k = CDF_create_output(kept.c_str()), f = CDF_create_output(failed.c_str());
    ASSERT_GE(k, 0);
    ASSERT_GE(f, 0);
    EXPECT_EQ(CDF_close_output(k, 0), 0);
    EXPECT_EQ(CDF_close_output(f, 1), -1);
    EXPECT_NE(ncdump("-h", kept).find("netcdf kept"), std::string::npos);
    EXPECT_NE(access(failed.c_str(), F_OK), 0);

    // A file put under the name meanwhile is not the output's: it stays.
    const std::string moved = dir.file("moved.nc"), other = dir.file("other");
    const int m = CDF_create_output(moved.c_str());
    ASSERT_GE(m, 0);
    vyktest::write_file(other, "someone else's");
    ASSERT_EQ(rename(other.c_str(), moved.c_str()), 0);
    EXPECT_EQ(CDF_close_output(m, 1), -1);
    EXPECT_EQ(vyktest::read_file(moved), "someone else's");
}

// A file changed (access 2) is changed in memory and replaces the file at the close: records
// added reach it.  On a disk that takes the first pages only, the close fails and the file
// stays as it was, byte for byte; a new file there (the library's own last writes, made at its
// close, are the ones that fail) leaves nothing.  No other file is left beside either.  So on
// a file system that reserves room (tmpfs) and on one that cannot (ext2).
TEST_F(Cdf, AnOutputThatCannotBeWrittenWholeLeavesTheFileAsItWas)
{
    constexpr int M = 2000;
    std::string cdl = "netcdf rec {\ndimensions:\n\tn = UNLIMITED ;\n\tm = " + std::to_string(M) +
                      " ;\nvariables:\n\tfloat v(n, m) ;\ndata:\n v = 0";
    for (int k = 1; k < M; k++) cdl += ", " + std::to_string(k);
    cdl += " ;\n}\n";
    const std::string bytes = vyktest::read_file(make_nc(dir, "rec", cdl));
    const std::vector<float> values(3 * M, 7.5f);
    // Adds three records to the file (access 2) or writes four to a new one (access 1).
    auto write = [&](const std::string &path, int access) {
        if (CDF_open(path.c_str(), access) < 0) return -2;
        if (access == 1) {
            const int n = CDF_def_dim("n", 0), m = CDF_def_dim("m", M);
            CDF_def_var("v", CDF_FLOAT, 2, n, m);
            CDF_end_def();
        }
        CDF_set_range(2, access == 1 ? 0 : 1, 3, 0, M);
        CDF_put_float_array(CDF_get_var("v"), values.data());
        return CDF_close();
    };
    const std::string grown = dir.file("grown.nc");
    vyktest::write_file(grown, bytes);
    EXPECT_EQ(write(grown, 2), 0);
    EXPECT_NE(ncdump("-h", grown).find("n = UNLIMITED ; // (4 currently)"), std::string::npos);
    EXPECT_EQ(dumped_values(ncdump("-v v", grown), "v").substr(0, 6), "0,1,2,");

    std::string skipped;
    const struct {
        const char *name;
        vyktest::DiskKind kind;
        int access;
    } rows[] = {{"tmpfs", vyktest::DiskKind::tmpfs, 2}, {"tmpfs", vyktest::DiskKind::tmpfs, 1},
                {"ext2", vyktest::DiskKind::ext2, 2}, {"ext2", vyktest::DiskKind::ext2, 1}};
    for (const auto &row : rows) {
        const int access = row.access;
        SCOPED_TRACE(std::string(row.name) + ", access " + std::to_string(access));
        const std::string result = vyktest::on_full_disk(
            [&](const std::string &full) {
                if (full.empty()) return std::string("no disk");
                const std::string path = full + "/rec.nc";
                std::string left = std::to_string(write(path, access));
                left += ::access(path.c_str(), F_OK) != 0      ? " gone"
                        : vyktest::read_file(path) == bytes ? " kept"
                                                            : " changed";
                for (const std::string &name : vyktest::names_in(full))
                    if (name != "rec.nc" && name != "filler") left += " stray " + name;
                return left;
            },
            vyktest::LATE_DISK_ROOM,
            [&](const std::string &full) {
                if (access == 2) vyktest::write_file(full + "/rec.nc", bytes);
            },
            row.kind);
        if (result == "no disk")
            skipped = std::string("a late ") + row.name + " disk cannot be made here";
        else
            EXPECT_EQ(result, access == 2 ? "-1 kept" : "-1 gone");
    }
    if (!skipped.empty()) GTEST_SKIP() << skipped;  // after the disks that could be made
}

// A change in place that fails at its close (the disk full) leaves nothing open in the library:
// a long-running caller that fails again and again keeps its descriptors.
TEST_F(Cdf, AFailedChangeInPlaceLeavesNothingOpen)
{
    const std::string bytes = vyktest::read_file(make_nc(
        dir, "rec", "netcdf rec {\ndimensions:\n\tn = UNLIMITED ;\n\tm = 1000 ;\n"
                    "variables:\n\tfloat v(n, m) ;\n}\n"));
    auto descriptors = [] {
        size_t n = 0;
        for (const auto &name : vyktest::names_in("/proc/self/fd")) n += !name.empty();
        return n;
    };
    const std::string result = vyktest::on_full_disk(
        [&](const std::string &full) {
            if (full.empty()) return std::string("no disk");
            const std::string path = full + "/rec.nc";
            const std::vector<float> values(3000, 7.5f);
            const vyktest::CaptureStdio quiet;
            const size_t before = descriptors();
            std::string said;
            for (int k = 0; k < 5; k++) {
                if (CDF_open(path.c_str(), 2) < 0) return std::string("not opened");
                CDF_set_range(2, 0, 3, 0, 1000);
                CDF_put_float_array(CDF_get_var("v"), values.data());
                said += std::to_string(CDF_close()) + " ";
            }
            return said + std::to_string(descriptors() - before) + " more descriptors, " +
                   (vyktest::read_file(path) == bytes ? "kept" : "changed");
        },
        0, [&](const std::string &full) { vyktest::write_file(full + "/rec.nc", bytes); });
    if (result == "no disk") GTEST_SKIP() << "no mount namespace here: a full disk cannot be made";
    EXPECT_EQ(result, "-1 -1 -1 -1 -1 0 more descriptors, kept");
}

// A change in place (records added to a classic file) that the program leaves unfinished, at
// its exit without a close or stopped by SIGTERM, SIGINT or SIGHUP, is put back as it was byte
// for byte, as a failed change is: the change is undone by the outputs' journal, as every
// output is.
TEST_F(Cdf, AChangeInPlaceLeftUnfinishedIsPutBack)
{
    const std::string path = make_nc(dir, "rec",
                                     "netcdf rec {\ndimensions:\n\tn = UNLIMITED ;\n\tm = 1000 ;\n"
                                     "variables:\n\tfloat v(n, m) ;\n}\n");
    const std::string bytes = vyktest::read_file(path);
    for (const int sig : {0, SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig == 0 ? "exit" : strsignal(sig));
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (const int s : {SIGTERM, SIGINT, SIGHUP}) signal(s, SIG_DFL);
            const std::vector<float> values(30000, 7.5f);
            if (CDF_open(path.c_str(), 2) < 0 || CDF_set_range(2, 0, 30, 0, 1000) != 0 ||
                CDF_put_float_array(CDF_get_var("v"), values.data()) != 0)
                _exit(2);
            if (sig != 0) raise(sig);
            std::exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (sig == 0)
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        else
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_TRUE(vyktest::read_file(path) == bytes) << vyktest::read_file(path).size();
    }
}

// A FIFO or a directory is no file to read or write in place: refused with a message naming
// it, never waited on (the alarm ends a wait as a failure).  So is a FIFO of a name longer than
// the file layer's names, and a descriptor of a FIFO handed over by a reader.
TEST_F(Cdf, InputsThatAreNotRegularFilesAreRefused)
{
    const std::string fifo = dir.file("fifo"), sub = dir.file("sub");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    std::string deep = dir.path();
    while (deep.size() <= 200) {
        deep += "/" + std::string(40, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    const std::string long_fifo = deep + "/fifo";
    ASSERT_EQ(mkfifo(long_fifo.c_str(), 0600), 0);
    alarm(60);
    for (const std::string &name : {fifo, sub, long_fifo})
        for (int access : {0, 2}) {
            SCOPED_TRACE(name + " " + std::to_string(access));
            const std::string err =
                vyktest::stderr_of([&] { EXPECT_EQ(CDF_open(name.c_str(), access), -1); });
            EXPECT_EQ(err, "CDF_open: not a regular file, not read: " + name + "\n");
        }
    EXPECT_EQ(vyktest::stderr_of([&] { EXPECT_EQ(CDF_open_input(long_fifo.c_str(), "R"), -1); }),
              "R: not a regular file, not read: " + long_fifo + "\n");
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_NE(fd, -1);
    EXPECT_EQ(vyktest::stderr_of([&] { EXPECT_EQ(CDF_open_fd(fifo.c_str(), fd), -1); }),
              "CDF_open: not a regular file, not read: " + fifo + "\n");
    close(fd);
    alarm(0);
}

// Two files open at once, each selected before its access.
TEST_F(Cdf, SelectsTheCurrentFile)
{
    const std::string a = make_nc(dir, "a", "netcdf a {\nvariables:\n\tfloat x ;\ndata:\n x = 1 ;\n}\n");
    const std::string b = make_nc(dir, "b", "netcdf b {\nvariables:\n\tfloat x ;\ndata:\n x = 2 ;\n}\n");
    const int fa = CDF_open(a.c_str(), 0), fb = CDF_open(b.c_str(), 0);
    ASSERT_GE(fa, 0);
    ASSERT_GE(fb, 0);
    CDF_set_pos(0);
    for (const int fd : {fa, fb, fa}) {
        EXPECT_EQ(CDF_set_fd(fd), 0);
        EXPECT_EQ(CDF_get_float(CDF_get_var("x")), fd == fa ? 1.0f : 2.0f);
    }
    CDF_close();
    CDF_set_fd(fb);
    CDF_close();
}

// Truncated and damaged files: each opens or is refused as its damage leaves it; the reads of
// one that opens give their failure values for what it lacks.  Nothing crashes or reads
// beyond the caller's buffers (the sanitizers watch).
TEST_F(Cdf, DamagedFilesDoNotCrash)
{
    const std::string good = vyktest::read_file(make_nc(dir, "prof", profile_cdl()));
    ASSERT_GT(good.size(), 2000u);
    const size_t header = good.find("wind profiles");  // inside the header
    // The variable list (eight variables) and the first variable, temp(rec, level).
    const size_t vars = good.find(std::string("\0\0\0\x0b\0\0\0\x08", 8));
    ASSERT_NE(vars, std::string::npos);
    const size_t temp_dims = vars + 16;
    ASSERT_EQ(good.substr(temp_dims - 4, 4), "temp");
    const std::string huge("\x7f\xff\xff\xff", 4);
    auto patched = [&](size_t at, const std::string &bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    enum Outcome { opens, refused };
    const struct {
        const char *what;
        std::string content;
        Outcome outcome;  // an opened file's reads must stay safe
        int records = -1;  // the records an opened file holds
    } cases[] = {
        {"empty", "", refused},
        {"magic only", good.substr(0, 4), refused},
        {"cut in the header", good.substr(0, header), refused},
        // The header is whole: the file opens with the records that begin in it (the last one
        // cut short counts), and the values it lacks are not read.
        {"cut in the data", good.substr(0, good.size() - 100), opens, RECS},
        {"cut after the header", good.substr(0, 4000), opens, 4},
        {"text", "hello, this is no netCDF file at all\n", refused},
        // The records the file holds are read, never the header's claim.
        {"huge record count", patched(4, huge), opens, RECS},
        {"attribute longer than the file", patched(header - 4, std::string("\x00\x10\x00\x00", 4)), refused},
        // The dimension list's tag is no tag.
        {"garbage header", patched(8, std::string(200, '\xa5')), refused},
        // Header counts that the library would allocate by before noticing the file's end.
        {"variable count beyond the file", patched(vars + 4, std::string("\x84\0\0\0", 4)), refused},
        {"attribute count beyond the file", patched(header - 24, huge), refused},
        {"dimension count beyond the file", patched(12, huge), refused},
        {"variable dimensions beyond the format", patched(temp_dims, huge), refused},
        {"dimension id outside the list", patched(temp_dims + 8, std::string("\0\0\0\x63", 4)), refused},
        {"name longer than allowed", patched(16, std::string("\0\0\x10\0", 4)), refused},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("bad.nc");
        vyktest::write_file(path, c.content);
        CDF_print_errors(0);
        const int fd = CDF_open(path.c_str(), 0);
        if (c.outcome == refused) {
            EXPECT_EQ(fd, -1);
            if (fd >= 0) CDF_close();
            continue;
        }
        EXPECT_GE(fd, 0) << "refused";
        if (fd < 0) continue;
        const int temp = CDF_get_var("temp"), name = CDF_get_var("name");
        float f[RECS * LEVELS];
        char s[SLEN + 1] = "old", t[16];
        // The record count is the file's, never the header's damaged claim.
        EXPECT_EQ(CDF_get_dim_size(-1), c.records);
        ASSERT_EQ(CDF_set_range(2, RECS - 1, 1, 0, LEVELS), 0);
        const int r = CDF_get_float_array(temp, f);
        EXPECT_TRUE(r == 0 || (r == -1 && f[0] == -9999.0f));
        ASSERT_EQ(CDF_set_pos(1, RECS - 1), 0);
        if (CDF_get_str(name, SLEN, s) == 0) {
            EXPECT_STREQ(s, "");
        }
        EXPECT_LT(strlen(s), sizeof s);
        if (CDF_get_glob_att("title", t) == 0) {
            EXPECT_LT(strlen(t), sizeof t);
        }
        CDF_close();
    }
}

// A reader that has the file open already hands its descriptor over: the layer reads the file
// through it alone (here the name no longer leads to the file), a damaged header is refused
// the same way, and a file larger than the layer reads whole is read through the descriptor
// too: a netCDF-4 file put at its name meanwhile (a downloader's rename) is never read.
TEST_F(Cdf, OpensThroughTheCallersDescriptor)
{
    const std::string good = vyktest::read_file(make_nc(dir, "prof", profile_cdl()));
    const std::string big_cdl = "netcdf big {\ndimensions:\n\tn = 5000000 ;\n"
                                "variables:\n\tfloat fill(n) ;\n\tfloat x ;\ndata:\n x = 7.5 ;\n}\n";
    const std::string big = make_nc(dir, "big", big_cdl);
    struct stat sb {};
    ASSERT_EQ(stat(big.c_str(), &sb), 0);
    ASSERT_GT(sb.st_size, 16 << 20);

    path = dir.file("gone.nc");
    vyktest::write_file(path, good);
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_NE(fd, -1);
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_GE(CDF_open_fd(path.c_str(), fd), 0);
    close(fd);
    const int temp = CDF_get_var("temp"), name = CDF_get_var("name");
    ASSERT_EQ(CDF_set_pos(2, RECS - 1, LEVELS - 1), 0);
    EXPECT_EQ(CDF_get_float(temp), temp_at(RECS - 1, LEVELS - 1));
    char s[SLEN + 1];
    ASSERT_EQ(CDF_set_pos(1, 2), 0);
    ASSERT_EQ(CDF_get_str(name, SLEN, s), 1);
    EXPECT_STREQ(s, NAMES[2]);
    EXPECT_EQ(CDF_close(), 0);

    // Damaged: the header's variable list cut off.
    path = dir.file("damaged.nc");
    vyktest::write_file(path, good.substr(0, 40));
    fd = open(path.c_str(), O_RDONLY);
    ASSERT_NE(fd, -1);
    CDF_print_errors(1);
    vyktest::CaptureStdio cap;
    EXPECT_EQ(CDF_open_fd(path.c_str(), fd), -1);
    cap.finish();
    close(fd);
    EXPECT_NE((cap.out() + cap.err()).find("damaged netCDF header"), std::string::npos)
        << cap.out() << cap.err();

    ASSERT_GE(CDF_open(big.c_str(), 0), 0);
    EXPECT_EQ(CDF_get_float(CDF_get_var("x")), 7.5f);
    EXPECT_EQ(CDF_close(), 0);

    const std::string other = make_nc(dir, "other", "netcdf other {\nvariables:\n\tfloat x ;\n"
                                                    "\tfloat y ;\ndata:\n x = 1.5 ;\n y = 2 ;\n}\n");
    const std::string nc4 = dir.file("other4.nc");
    ASSERT_EQ(run("nccopy -k nc4 " + quote(other) + " " + quote(nc4)).status, 0);
    fd = open(big.c_str(), O_RDONLY);
    ASSERT_NE(fd, -1);
    ASSERT_EQ(rename(nc4.c_str(), big.c_str()), 0);
    ASSERT_GE(CDF_open_fd(big.c_str(), fd), 0);
    close(fd);
    EXPECT_EQ(CDF_get_float(CDF_get_var("x")), 7.5f);
    EXPECT_EQ(CDF_get_var("y"), -1);
    EXPECT_EQ(CDF_close(), 0);
}

TEST_F(Cdf, ReadsPastTheEndOfAFileCutShortFail)
{
    // The last 100 bytes are gone: the end of the last record's temp and everything after it
    // in that record.  Reads that need them fail with a message naming the file and the
    // variable, and the missing value; reads of what the file still holds succeed.
    const std::string good = vyktest::read_file(make_nc(dir, "prof", profile_cdl()));
    path = dir.file("cut.nc");
    vyktest::write_file(path, good.substr(0, good.size() - 100));
    ASSERT_GE(CDF_open(path.c_str(), 0), 0);
    const int temp = CDF_get_var("temp"), press = CDF_get_var("press"),
              name = CDF_get_var("name"), count = CDF_get_var("count");
    float f[LEVELS];
    char s[SLEN + 1];
    ASSERT_EQ(CDF_set_range(2, RECS - 2, 1, 0, LEVELS), 0);
    ASSERT_EQ(CDF_get_float_array(temp, f), 0);
    EXPECT_EQ(f[LEVELS - 1], temp_at(RECS - 2, LEVELS - 1));
    ASSERT_EQ(CDF_set_range(2, RECS - 1, 1, 0, 10), 0);
    ASSERT_EQ(CDF_get_float_array(temp, f), 0);  // the first levels are still there
    EXPECT_EQ(f[9], temp_at(RECS - 1, 9));

    vyktest::CaptureStdio cap;
    ASSERT_EQ(CDF_set_range(2, RECS - 1, 1, 0, LEVELS), 0);
    EXPECT_EQ(CDF_get_float_array(temp, f), -1);
    EXPECT_EQ(f[0], -9999.0f);
    EXPECT_EQ(f[LEVELS - 1], -9999.0f);
    ASSERT_EQ(CDF_set_pos(1, RECS - 1), 0);
    EXPECT_EQ(CDF_get_double(press), -9999.0);
    EXPECT_EQ(CDF_get_long(count), -9999);
    EXPECT_EQ(CDF_get_number(press), -9999.0);
    double d[1];
    ASSERT_EQ(CDF_set_range(1, RECS - 1, 1), 0);
    EXPECT_EQ(CDF_get_number_array(press, d), -1);
    EXPECT_EQ(d[0], -9999.0);
    ASSERT_EQ(CDF_set_pos(1, RECS - 1), 0);
    std::strcpy(s, "old");
    EXPECT_EQ(CDF_get_str(name, SLEN, s), 0);
    EXPECT_STREQ(s, "");
    cap.finish();
    // Each names the file and the variable.
    std::string said;
    for (const auto &[func, var] : {std::pair{"CDF_get_float_array", "temp"}, {"CDF_get_double", "press"},
                                    {"CDF_get_long", "count"}, {"CDF_get_number", "press"},
                                    {"CDF_get_number_array", "press"}, {"CDF_get_str", "name"}})
        said += std::string(func) + ": " + path + ": variable " + var +
                " lies past the end of the file (cut short)\n";
    EXPECT_EQ(cap.err(), said);

    // The record before is whole.
    ASSERT_EQ(CDF_set_pos(1, RECS - 2), 0);
    EXPECT_EQ(CDF_get_double(press), press_at(RECS - 2));
    EXPECT_EQ(CDF_get_str(name, SLEN, s), 1);
    EXPECT_STREQ(s, NAMES[RECS - 2]);
}

// A netCDF-4 file is an HDF5 file, found by its signature at the start or after a user block
// (made here by h5jam).  Its superblock is screened before the library reads the file: a sound
// one is read, one that is damaged or states more than the file holds is refused with a
// message naming the damage.  A signature where the format puts none makes no netCDF-4 file.
TEST_F(Cdf, NetCdf4FilesAreScreenedBeforeTheLibraryReadsThem)
{
    const std::string cdl = "netcdf f {\ndimensions:\n\trec = UNLIMITED ;\n\tn = 3 ;\n"
                            "variables:\n\tdouble d(rec, n) ;\n"
                            "data:\n d = 1, 2, 3, 4, 5, 6 ;\n}\n";
    const std::string classic = make_nc(dir, "f", cdl), nc4 = dir.file("f4.nc"),
                      jammed = dir.file("jammed.nc");
    ASSERT_EQ(run("nccopy -k nc4 " + quote(classic) + " " + quote(nc4)).status, 0);
    vyktest::write_file(dir.file("block.txt"), "a user block of text\n");
    const auto jam = run("h5jam -u " + quote(dir.file("block.txt")) + " -i " + quote(nc4) +
                         " -o " + quote(jammed));
    ASSERT_EQ(jam.status, 0) << "h5jam is needed (hdf5-tools): " << jam.err;
    const std::string good = vyktest::read_file(nc4);
    // A superblock of version 2 with addresses and lengths of 8 bytes.
    ASSERT_EQ(good.substr(0, 11), std::string("\x89HDF\r\n\x1a\n\x02\x08\x08", 11));
    auto patched = [&](size_t at, const std::string &bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    const std::string half = good.substr(0, good.size() / 2);
    const struct {
        const char *what;
        std::string content;
        int form;
        std::string damage;  // empty: the file is let through
    } cases[] = {
        {"sound", good, CDF_FORM_HDF5, ""},
        {"after a user block", vyktest::read_file(jammed), CDF_FORM_HDF5, ""},
        {"classic", vyktest::read_file(classic), CDF_FORM_CLASSIC, ""},
        {"cut short", half, CDF_FORM_HDF5,
         "cut short: " + std::to_string(good.size()) + " bytes stated, " +
             std::to_string(half.size()) + " in the file"},
        {"cut in its superblock", good.substr(0, 30), CDF_FORM_HDF5,
         "cut short in its superblock"},
        {"checksum that does not match", patched(20, "\x01"), CDF_FORM_HDF5,
         "superblock checksum does not match"},
        {"newer superblock", patched(8, "\x09"), CDF_FORM_HDF5,
         "superblock version 9 is not read"},
        {"addresses of 16 bytes", patched(9, "\x10"), CDF_FORM_HDF5,
         "addresses of 16 and lengths of 8 bytes"},
        {"signature where the format has none", std::string(256, '\0') + good, CDF_FORM_NONE,
         ""},
        {"text", "no netCDF file\n", CDF_FORM_NONE, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("case.nc");
        vyktest::write_file(path, c.content);
        const int fd = open(path.c_str(), O_RDONLY);
        ASSERT_NE(fd, -1);
        EXPECT_EQ(CDF_file_form(fd), c.form);
        close(fd);
        CDF_print_errors(1);
        vyktest::CaptureStdio cap;
        const int ok = CDF_header_ok(path.c_str(), "reader");
        const int id = CDF_open(path.c_str(), 0);
        cap.finish();
        if (!c.damage.empty()) {
            EXPECT_EQ(ok, 0);
            EXPECT_EQ(id, -1);
            for (const char *who : {"reader", "CDF_open"})
                EXPECT_TRUE(vyktest::has(cap.err(), std::string(who) + ": " + path +
                                                        ": damaged netCDF-4 header (" + c.damage +
                                                        ")\n"))
                    << cap.err();
            continue;
        }
        EXPECT_EQ(ok, 1);
        EXPECT_EQ(cap.err().find("damaged"), std::string::npos) << cap.err();
        if (c.form == CDF_FORM_NONE) {
            EXPECT_EQ(id, -1);
            continue;
        }
        ASSERT_GE(id, 0);
        ASSERT_EQ(CDF_set_pos(2, 1, 2), 0);
        EXPECT_EQ(CDF_get_double(CDF_get_var("d")), 6.0);
        EXPECT_EQ(CDF_close(), 0);
    }
}

namespace {

// A classic file larger than those read whole is read through a descriptor the layer keeps
// while it is open; a caller that closed that descriptor and opened a file of its own under its
// number keeps its file when the layer closes the netCDF file.
TEST_F(Cdf, AHeldDescriptorTheCallerReusedStaysTheCallers)
{
    const std::string big = make_nc(dir, "big", "netcdf big {\ndimensions:\n\tn = 4500000 ;\n"
                                                 "variables:\n\tfloat v(n) ;\ndata:\n v = 5 ;\n}\n");
    const std::string own = dir.file("own");
    vyktest::write_file(own, "the caller's own\n");
    ASSERT_GE(CDF_open(big.c_str(), 0), 0);
    // The layer's descriptor is the first one that leads to the file.
    struct stat file {};
    ASSERT_EQ(stat(big.c_str(), &file), 0);
    int held = -1;
    for (int n = 3; n < 1024 && held < 0; n++) {
        struct stat sb {};
        if (fstat(n, &sb) == 0 && sb.st_dev == file.st_dev && sb.st_ino == file.st_ino) held = n;
    }
    ASSERT_GE(held, 0);
    const int mine = open(own.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(mine, 0);
    ASSERT_EQ(dup2(mine, held), held);
    EXPECT_EQ(CDF_close(), 0);
    struct stat after {}, own_file {};
    ASSERT_EQ(fstat(held, &after), 0);
    ASSERT_EQ(stat(own.c_str(), &own_file), 0);
    EXPECT_EQ(after.st_ino, own_file.st_ino);
    EXPECT_EQ(vyktest::read_file(own), "the caller's own\n");
    close(held);
    close(mine);
}

// Without /proc (a mount namespace of its own with an empty file system over it, as in a
// chroot or a container that has none): a classic file larger than those read whole (here
// 18 MB) is read from memory as the small ones are, through the descriptor the screening
// opened, never by its name again; a change in place, which hands the locked file to the library
// through /proc, is refused naming /proc, and the file stays as it was.
TEST_F(Cdf, WithoutProcWhatCanBeDoneIsDone)
{
    const std::string big = make_nc(dir, "big", "netcdf big {\ndimensions:\n\tn = 4500000 ;\n"
                                                 "variables:\n\tfloat v(n) ;\ndata:\n v = 5 ;\n}\n");
    const std::string before = vyktest::read_file(big);
    ASSERT_GT(before.size(), size_t{16} << 20);
    const std::string result = vyktest::in_child(
        [] {
            return vyktest::private_mounts() &&
                   mount("none", "/proc", "tmpfs", 0, "size=16k") == 0;
        },
        [&] {
            std::string text;
            CDF_print_errors(1);
            vyktest::CaptureStdio cap;
            if (CDF_open(big.c_str(), 0) >= 0) {
                CDF_set_pos(1, 0);
                text = "read " + std::to_string(CDF_get_float(CDF_get_var("v")));
                CDF_close();
            } else {
                text = "not read";
            }
            const int id = CDF_open(big.c_str(), 2);
            cap.finish();
            return text + (id < 0 ? ", not changed\n" : ", changed\n") + cap.err();
        });
    if (result.empty()) GTEST_SKIP() << "no mount namespace here: /proc cannot be hidden";
    EXPECT_EQ(result, "read 5.000000, not changed\nCDF_open: " + big +
                          ": cannot be changed in place: /proc, through which the locked file is "
                          "handed to the library, is not mounted\n");
    EXPECT_EQ(vyktest::read_file(big), before);
}

}  // namespace

}  // namespace cdf_test
