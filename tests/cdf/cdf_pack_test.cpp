// How the numbers of a netCDF variable are stored: variables of every numeric type with the
// packing, fill, missing, range and signedness attributes, written by ncgen (netCDF-4 and
// CDF-5), read through the access layer and compared value by value with what python's netCDF4
// module reads (its masking and scaling on); attributes the layer cannot honour are refused,
// named.
#include "test_util.h"
#include "vyk.h"
#include "vykcdf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using vyktest::quote;
using vyktest::run;
using vyktest::TempDir;

namespace {

constexpr int N = 5;  // values of each variable

struct Pack_row {
    const char *name;
    const char *type;
    const char *atts;     // CDL attributes, each "name = value"
    const char *data;     // the N stored values (CDL; "_" is the fill value)
    const char *refusal;  // what CDF_get_packing says, "" when the variable is read
    const char *values = "";  // the values read where python's module is not the peer followed
};

const Pack_row pack_rows[] = {
    {"packed_short", "short", "scale_factor = 0.01f ; add_offset = 10.f ; _FillValue = -32768s",
     "150, -2300, -32768, 0, 32767", ""},
    {"packed_byte", "byte", "scale_factor = 0.5f ; add_offset = -20.f", "-128, -4, 0, 100, 127", ""},
    {"packed_in_double", "short", "scale_factor = 0.001 ; add_offset = 273.15",
     "-20000, 0, 12345, _, 1", ""},
    {"fill_float", "float", "_FillValue = -99.9f", "1.5, -99.9, 3, -99.8, 0", ""},
    {"missing_list", "float", "missing_value = -99.9f, 999.f", "1, -99.9, 999, 998, _", ""},
    {"fill_and_missing", "short", "_FillValue = -1s ; missing_value = -2s", "-1, -2, -3, 0, 7", ""},
    {"default_fill_int", "int", "", "5, _, -7, _, 2147483647", ""},
    {"default_fill_float", "float", "", "1, _, 2, _, 9.9e36", ""},
    // Bytes have no default fill (every byte is a value in use), as ncdump shows them; python's
    // module masks the default fill of a byte variable.
    {"byte_keeps_its_default_fill", "byte", "", "-127, 0, _, 5, -128", "", "-127 0 -127 5 -128"},
    {"valid_range", "float", "valid_range = 0.f, 100.f", "-1, 0, 50, 100, 101", ""},
    {"valid_min_max", "short", "valid_min = 0s ; valid_max = 10s", "-1, 0, 5, 10, 11", ""},
    {"valid_min_only", "double", "valid_min = 0.", "-0.5, 0, 1e30, _, 3", ""},
    {"packed_with_range", "short", "scale_factor = 0.1f ; valid_range = -1000s, 1000s",
     "-1001, -1000, 0, 1000, 1001", ""},
    {"ubyte_values", "ubyte", "", "0, 10, 200, 254, 255", "", "0 10 200 254 255"},
    {"ushort_values", "ushort", "", "1, _, 40000, 65534, 0", ""},
    {"uint_values", "uint", "", "4000000000, _, 1, 0, 7", ""},
    {"int64_values", "int64", "", "-5000000000, _, 1, 0, 5000000000", ""},
    {"uint64_values", "uint64", "", "10000000000, _, 1, 0, 3", ""},
    {"unsigned_byte", "byte", "_Unsigned = \"true\"", "-1, 10, -128, 127, 0", ""},
    {"unsigned_short_fill", "short", "_Unsigned = \"TRUE\" ; _FillValue = -1s", "-1, -2, 5, 0, -32768", ""},
    // "false" says signed (python's module takes any _Unsigned for "true"); the default fill
    // of a signed short is missing.
    // Not-a-number marks; the range and fill of a variable said unsigned compare as unsigned
    // (-56b is 200, -1b 255), before it is unpacked.
    {"nan_fill", "double", "_FillValue = NaN ; missing_value = -99.", "1, NaN, -99, _, 5", ""},
    {"unsigned_byte_range_fill", "byte",
     "_Unsigned = \"true\" ; valid_range = 0b, -56b ; _FillValue = -2b", "-1, 10, -56, -55, -2", ""},
    {"unsigned_packed_fill", "short",
     "_Unsigned = \"true\" ; scale_factor = 0.01f ; add_offset = -100.f ; _FillValue = -1s",
     "-1, 0, 20000, -20000, 1", ""},
    {"signed_said_so", "short", "_Unsigned = \"false\"", "-1, -2, 5, 0, -32767", "",
     "-1 -2 5 0 --"},
    // Refused, named.
    {"scale_text", "short", "scale_factor = \"0.1\"", "1, 2, 3, 4, 5", "scale_factor is not a number"},
    {"scale_zero", "short", "scale_factor = 0.f", "1, 2, 3, 4, 5", "scale_factor is 0"},
    {"offset_nan", "short", "add_offset = NaNf", "1, 2, 3, 4, 5", "add_offset is nan"},
    {"range_of_three", "float", "valid_range = 0.f, 1.f, 2.f", "1, 2, 3, 4, 5",
     "valid_range holds 3 values"},
    {"range_empty", "float", "valid_min = 10.f ; valid_max = 0.f", "1, 2, 3, 4, 5",
     "the valid range 10 to 0 holds no value"},
    {"unsigned_maybe", "byte", "_Unsigned = \"maybe\"", "1, 2, 3, 4, 5",
     "_Unsigned is \"maybe\", not \"true\" or \"false\""},
    {"packed_unpacked_missing", "short", "scale_factor = 0.1f ; missing_value = -999.9f",
     "1, 2, 3, 4, 5", "missing_value is float, the packed values short"},
    {"packed_unpacked_range", "short", "add_offset = 5. ; valid_min = -1.",
     "1, 2, 3, 4, 5", "valid_min is double, the packed values short"},
    {"missing_of_nine", "float", "missing_value = 1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f, 9.f",
     "1, 2, 3, 4, 5", "missing_value holds 9 values"},
};

/// The rows as one CDL file over a dimension of N values.
std::string rows_cdl()
{
    std::string cdl = "netcdf packs {\ndimensions:\n\tn = " + std::to_string(N) + " ;\nvariables:\n";
    for (const Pack_row &r : pack_rows) {
        cdl += std::string("\t") + r.type + " " + r.name + "(n) ;\n";
        std::istringstream atts(r.atts);
        for (std::string att; std::getline(atts, att, ';');) {
            att.erase(0, att.find_first_not_of(' '));
            if (!att.empty())
                cdl += std::string("\t\t") + r.name + ":" + att + " ;\n";
        }
    }
    cdl += "\tchar text(n) ;\ndata:\n";
    for (const Pack_row &r : pack_rows)
        cdl += std::string(" ") + r.name + " = " + r.data + " ;\n";
    return cdl + " text = \"abcde\" ;\n}\n";
}

/// What python's netCDF4 module reads of each variable named: its N values ("--" masked).
std::map<std::string, std::vector<std::string>> python_values(const std::string &path)
{
    const std::string script =
        "import sys, warnings, netCDF4, numpy\n"
        "warnings.simplefilter('ignore')\n"
        "ds = netCDF4.Dataset(sys.argv[1])\n"
        "for name in sys.argv[2:]:\n"
        "    a = ds.variables[name][:]\n"
        "    mask = numpy.ma.getmaskarray(a)\n"
        "    data = numpy.ma.getdata(a)\n"
        "    print(name, ' '.join('--' if m else repr(float(x)) for x, m in zip(data, mask)))\n";
    std::string names;
    for (const Pack_row &r : pack_rows)
        if (r.refusal[0] == '\0' && r.values[0] == '\0')
            names += std::string(" ") + r.name;
    const auto res = run("/usr/bin/python3 -c " + quote(script) + " " + quote(path) + names);
    EXPECT_EQ(res.status, 0) << "python3-netcdf4 must be installed: " << res.err;
    std::map<std::string, std::vector<std::string>> out;
    std::istringstream lines(res.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name, v;
        words >> name;
        while (words >> v)
            out[name].push_back(v);
    }
    return out;
}

/// A file of the CDL text in the format kind (nc4 or cdf5), written by ncgen (the CDF-5 copy
/// by nccopy: ncgen writes 64-bit integers of CDF-5 files as 32-bit ones).
std::string written(const TempDir &dir, const std::string &name, const std::string &text,
                    const std::string &kind)
{
    const std::string cdl = dir.file(name + ".cdl"), nc4 = dir.file(name + "4.nc"),
                      path = dir.file(name + ".nc");
    vyktest::write_file(cdl, text);
    const auto made = run("ncgen -b -k nc4 -o " + quote(nc4) + " " + quote(cdl));
    EXPECT_EQ(made.status, 0) << "ncgen (netcdf-bin) must be installed: " << made.err;
    if (kind == "nc4")
        return nc4;
    const auto copied = run("nccopy -k " + kind + " " + quote(nc4) + " " + quote(path));
    EXPECT_EQ(copied.status, 0) << copied.err;
    return path;
}

class CdfPack : public ::testing::TestWithParam<const char *> {
protected:
    TempDir dir;
};

TEST_P(CdfPack, ValuesAsPythonsNetcdf4ReadsThemOrTheAttributeNamed)
{
    const std::string path = written(dir, "packs", rows_cdl(), GetParam());
    const auto theirs = python_values(path);
    const int id = CDF_open(path.c_str(), 0);
    ASSERT_NE(id, -1);
    for (const Pack_row &r : pack_rows) {
        SCOPED_TRACE(r.name);
        const int var = CDF_get_var(r.name);
        ASSERT_NE(var, -1);
        CDF_packing p;
        char why[120] = "";
        const int got = CDF_get_packing(var, &p, why, sizeof why);
        if (r.refusal[0] != '\0') {
            EXPECT_EQ(got, -1);
            EXPECT_STREQ(why, r.refusal);
            continue;
        }
        ASSERT_EQ(got, 0) << why;
        double values[N];
        CDF_set_range(1, 0, N);
        ASSERT_EQ(CDF_get_values(var, p, values), 0);
        std::vector<std::string> own;
        std::istringstream listed(r.values);
        for (std::string v; listed >> v;)
            own.push_back(v);
        const auto &want = r.values[0] != '\0' ? own : theirs.at(r.name);
        ASSERT_EQ(want.size(), size_t{N});
        for (int k = 0; k < N; k++) {
            if (want[k] == "--") {
                EXPECT_EQ(values[k], VYK_MISS) << k;
                continue;
            }
            const double w = std::stod(want[k]);
            EXPECT_NEAR(values[k], w, std::fabs(w) * 1e-6 + 1e-9) << k;
            CDF_set_pos(1, k);
            EXPECT_EQ(CDF_get_value(var, p), values[k]) << k;
        }
    }
    // No numbers in text; nothing of a variable the file lacks.
    CDF_packing p;
    char why[120] = "";
    EXPECT_EQ(CDF_get_packing(CDF_get_var("text"), &p, why, sizeof why), -1);
    EXPECT_STREQ(why, "the variable holds no numbers");
    EXPECT_EQ(CDF_get_packing(-1, &p, why, sizeof why), -1);
    EXPECT_EQ(CDF_close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CdfPack, ::testing::Values("nc4", "cdf5"),
                         [](const auto &info) { return std::string(info.param); });

// The unsigned and 64-bit types of CDF-5 and netCDF-4 files are numbers, read as stored.
TEST(CdfNumbers, UnsignedAndWideTypesAreNumbers)
{
    struct {
        int type;
        bool number;
    } types[] = {{CDF_BYTE, true},    {CDF_CHAR, false},  {CDF_SHORT, true},   {CDF_LONG, true},
                 {CDF_FLOAT, true},   {CDF_DOUBLE, true}, {CDF_UBYTE, true},   {CDF_USHORT, true},
                 {CDF_UINT, true},    {CDF_INT64, true},  {CDF_UINT64, true},  {0, false},
                 {12, false}};
    for (const auto &t : types)
        EXPECT_EQ(CDF_is_number_type(t.type), t.number) << t.type;

    TempDir dir;
    const std::string path =
        written(dir, "wide",
                "netcdf wide {\ndimensions:\n\tn = 2 ;\nvariables:\n"
                "\tubyte q(n) ;\n\tushort s(n) ;\n\tuint u(n) ;\n\tint64 i(n) ;\n"
                "\tuint64 w(n) ;\ndata:\n q = 255, 10 ;\n s = 65535, 1 ;\n"
                " u = 4294967295, 2 ;\n i = -5000000000, 3 ;\n"
                " w = 18000000000000000000, 4 ;\n}\n",
                "cdf5");
    ASSERT_NE(CDF_open(path.c_str(), 0), -1);
    const struct {
        const char *name;
        int type;
        double first;
    } vars[] = {{"q", CDF_UBYTE, 255}, {"s", CDF_USHORT, 65535}, {"u", CDF_UINT, 4294967295.0},
                {"i", CDF_INT64, -5e9}, {"w", CDF_UINT64, 1.8e19}};
    for (size_t k = 0; k < std::size(vars); k++) {
        SCOPED_TRACE(vars[k].name);
        const int var = CDF_get_var(vars[k].name);
        int type = 0;
        long dims[CDF_MAX_DIMS];
        EXPECT_EQ(CDF_get_var_info(var, &type, dims), 1);
        EXPECT_EQ(type, vars[k].type);
        CDF_set_pos(1, 0);
        EXPECT_EQ(CDF_get_number(var), vars[k].first);
        double both[2];
        CDF_set_range(1, 0, 2);
        ASSERT_EQ(CDF_get_number_array(var, both), 0);
        EXPECT_EQ(both[0], vars[k].first);
        EXPECT_EQ(both[1], static_cast<double>(k == 0 ? 10 : k));
    }
    EXPECT_EQ(CDF_close(), 0);
}

}  // namespace
