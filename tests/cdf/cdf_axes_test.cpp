// netCDF access layer: variables read by their dimensions' names.  A file made by ncgen is
// reordered by ncpdq (as producers reorder files) into every order of its dimensions; each is
// read in the reader's order to the same values.  Dimensions that do not match are named.
#include "test_util.h"
#include "vykcdf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vyktest::quote;
using vyktest::run;
using vyktest::TempDir;

namespace {

constexpr int T = 2, Y = 3, X = 4, SLEN = 5;

double value_at(int t, int y, int x) { return 100 * t + 10 * y + x + 0.5; }

/// v(t, y, x) of shorts packed by a scale of 0.5, the text name(t, slen), and variables whose
/// dimensions do not match a reader of (t, y, x).
std::string axes_cdl()
{
    std::string v;
    for (int t = 0; t < T; t++)
        for (int y = 0; y < Y; y++)
            for (int x = 0; x < X; x++)
                v += (v.empty() ? "" : ", ") + std::to_string(static_cast<int>(2 * value_at(t, y, x)));
    return "netcdf a {\ndimensions:\n t = UNLIMITED ;\n y = 3 ;\n x = 4 ;\n slen = 5 ;\n"
           " e = 2 ;\n one = 1 ;\nvariables:\n"
           " short v(t, y, x) ;\n  v:scale_factor = 0.5 ;\n char name(t, slen) ;\n"
           " float extra(t, e, y, x) ;\n float flat(y, x) ;\n float single(t, one, y, x) ;\n"
           " float both(e, y) ;\n"
           "data:\n v = " + v + " ;\n name = \"first\", \"two\" ;\n}\n";
}

std::string make_nc(const TempDir &dir, const std::string &cdl)
{
    const std::string cdl_path = dir.file("a.cdl"), nc = dir.file("a.nc");
    vyktest::write_file(cdl_path, cdl);
    const auto r = run("ncgen -b -k nc3 -o " + quote(nc) + " " + quote(cdl_path));
    EXPECT_EQ(r.status, 0) << r.err;
    return nc;
}

/// The dimension ids of names in the current file.
std::vector<int> dims_of(std::initializer_list<const char *> names)
{
    std::vector<int> ids;
    for (const char *n : names) ids.push_back(n ? CDF_get_dim(n) : CDF_OTHER_DIM);
    return ids;
}

}  // namespace

// Every order of the dimensions that ncpdq writes reads the block of one time, and single
// values, to the values written; a text stored with its characters first reads as written.
TEST(CdfAxes, EveryStoredOrderReadsInTheReadersOrder)
{
    TempDir dir;
    const std::string source = make_nc(dir, axes_cdl());
    // The characters of the text come first in two of them.
    const char *orders[] = {"t,y,x,slen", "t,x,y,slen", "x,y,t,slen",
                            "slen,y,t,x", "x,t,y,slen", "slen,y,x,t"};
    for (const char *order : orders) {
        SCOPED_TRACE(order);
        const std::string nc = dir.file(std::string("r_") + order + ".nc");
        const auto made = vyktest::ncpdq(order, source, nc);
        ASSERT_EQ(made.status, 0) << "ncpdq is needed (nco): " << made.err;
        ASSERT_GE(CDF_open(nc.c_str(), 0), 0);
        const int v = CDF_get_var("v");
        CDF_packing p;
        char why[160] = "";
        ASSERT_EQ(CDF_get_packing(v, &p, why, sizeof why), 0) << why;
        CDF_axes a;
        const std::vector<int> by = dims_of({"t", "y", "x"});
        ASSERT_EQ(CDF_get_axes(v, 3, by.data(), &a, why, sizeof why), 0) << why;
        EXPECT_EQ(a.len[0], T);
        EXPECT_EQ(a.len[1], Y);
        EXPECT_EQ(a.len[2], X);
        for (int t = 0; t < T; t++) {
            const long start[3] = {t, 0, 0}, count[3] = {1, Y, X};
            double got[Y * X];
            ASSERT_EQ(CDF_get_values_along(v, a, p, start, count, got), 0);
            for (int k = 0; k < Y * X; k++)
                EXPECT_EQ(got[k], value_at(t, k / X, k % X)) << t << " " << k;
            // As stored: the packed numbers.
            ASSERT_EQ(CDF_get_numbers_along(v, a, start, count, got), 0);
            EXPECT_EQ(got[X + 2], 2 * value_at(t, 1, 2));
        }
        // Columns of x by rows of t at y = 2, and one value.
        const long start[3] = {0, 2, 1}, count[3] = {T, 1, 3};
        double got[T * 3];
        ASSERT_EQ(CDF_get_values_along(v, a, p, start, count, got), 0);
        for (int k = 0; k < T * 3; k++) EXPECT_EQ(got[k], value_at(k / 3, 2, 1 + k % 3)) << k;
        const long at[3] = {1, 2, 3}, one[3] = {1, 1, 1};
        ASSERT_EQ(CDF_get_values_along(v, a, p, at, one, got), 0);
        EXPECT_EQ(got[0], value_at(1, 2, 3));
        // The text by its record and its characters.
        const std::vector<int> text = dims_of({"t", nullptr});
        ASSERT_EQ(CDF_get_axes(CDF_get_var("name"), 2, text.data(), &a, why, sizeof why), 0) << why;
        char name[SLEN + 1];
        const long rec = 1;
        ASSERT_EQ(CDF_get_str_along(CDF_get_var("name"), a, &rec, SLEN, name), 1);
        EXPECT_STREQ(name, "two");
        CDF_close();
    }
}

// Dimensions that do not match the reader's are named; a dimension of one entry is read at 0.
TEST(CdfAxes, DimensionsThatDoNotMatchAreNamed)
{
    TempDir dir;
    const std::string nc = make_nc(dir, axes_cdl());
    const struct {
        const char *var;
        std::initializer_list<const char *> dims;  // nullptr: the one left
        const char *why;                           // "" matched
    } rows[] = {
        {"v", {"t", "y", "x"}, ""},
        {"single", {"t", "y", "x"}, ""},
        {"v", {"t", nullptr}, "has dimensions y and x where one is read"},
        {"extra", {"t", "y", "x"}, "has dimension e of 2 entries besides those read"},
        {"flat", {"t", "y", "x"}, "has no dimension t"},
        {"flat", {"y", "x", nullptr}, "has 2 dimensions where 3 are read"},
        {"both", {nullptr}, "has dimensions e and y where one is read"},
        {"both", {"y", nullptr}, ""},
    };
    ASSERT_GE(CDF_open(nc.c_str(), 0), 0);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.var);
        const std::vector<int> dims = dims_of(row.dims);
        CDF_axes a;
        char why[160] = "";
        const int got = CDF_get_axes(CDF_get_var(row.var), static_cast<int>(dims.size()),
                                     dims.data(), &a, why, sizeof why);
        EXPECT_EQ(got, row.why[0] ? -1 : 0);
        EXPECT_STREQ(why, row.why);
    }
    // The record dimension by -1, and a file without one.
    CDF_axes a;
    const int rec = -1;
    EXPECT_EQ(CDF_get_axes(CDF_get_var("name"), 1, &rec, &a, nullptr, 0), -1);  // slen of 5
    const int pair[2] = {-1, CDF_OTHER_DIM};
    ASSERT_EQ(CDF_get_axes(CDF_get_var("name"), 2, pair, &a, nullptr, 0), 0);
    EXPECT_EQ(a.len[1], SLEN);
    CDF_close();
    std::string fixed = axes_cdl();
    fixed.replace(fixed.find("t = UNLIMITED"), 13, "t = 2");
    ASSERT_GE(CDF_open(make_nc(dir, fixed).c_str(), 0), 0);
    char why[160] = "";
    EXPECT_EQ(CDF_get_axes(CDF_get_var("name"), 2, pair, &a, why, sizeof why), -1);
    EXPECT_STREQ(why, "has no record dimension");
    CDF_close();
}
