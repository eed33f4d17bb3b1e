// Tests of the grid-function names: the three predicates over the name part of a function text,
// and the table they compare against the evaluator.
#include "grd_calc_fixture.h"
#include "grd_func_internal.h"
#include "test_util.h"
#include "vykcalc.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

TEST(GrdFunc, ClassifiesNames)
{
    struct Case {
        const char *text;
        int math, vect, plot;
    } cases[] = {
        {"wind", 20, 0, 1},        {"vect", 21, 0, 1},       {"stream", 23, 0, 1},
        {"strm", 23, 0, 1},        {"grad", 0, 1, 0},        {"vdiff-uwnd", 0, 1, 0},
        {"GRAD", 0, 0, 0},         {"gra", 0, 0, 0},         {"grads", 0, 0, 0},
        {"thick-hgt", 10, 0, 0},   {"adv", 10, 0, 0},        {"log10", 10, 0, 0},
        {"wchill2", 10, 0, 0},     {"avort-absv", 10, 0, 0}, {"smooth", 0, 0, 0},
        {"lat", 0, 0, 0},          {"uwnd", 0, 0, 0},        {"pr_alt", 0, 0, 0},
        {"tmp", 0, 0, 0},          {"", 0, 0, 0},            {"-grad", 0, 0, 0},
        {"wind ", 0, 0, 0},        {"abcdefghijk", 0, 0, 0}, {"stream-a-b-c", 23, 0, 1},
        {"wind-averyveryverylongtype", 20, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GRD_is_math_func(c.text), c.math);
        EXPECT_EQ(GRD_is_vect_func(c.text), c.vect);
        EXPECT_EQ(GRD_is_plot_func(c.text), c.plot);
    }
    EXPECT_EQ(GRD_is_math_func(nullptr), 0);
    EXPECT_EQ(GRD_is_vect_func(nullptr), 0);
    EXPECT_EQ(GRD_is_plot_func(nullptr), 0);
}

// Every name the classifier gives a grid function's type or two outputs to is one the
// evaluator computes: each row of the table, run with four grids of one size, gives a result;
// letter case counts.  The plotting markers compute nothing.
TEST(GrdFunc, EveryClassifiedNameEvaluates)
{
    const grdtest::EtcPath etc;
    int classified = 0;
    for (const GrdFuncName &f : grd_func_names()) {
        const std::string name(f.name);
        SCOPED_TRACE(name);
        EXPECT_EQ(GRD_is_math_func(name.c_str()), f.type);
        EXPECT_EQ(GRD_is_plot_func(name.c_str()), f.plot ? 1 : 0);
        EXPECT_EQ(GRD_is_vect_func(name.c_str()), f.vect ? 1 : 0);
        std::string upper(name);
        for (char &ch : upper) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(GRD_is_math_func(upper.c_str()), 0) << upper;
        if (f.plot) continue;
        if (f.type == 10) classified++;
        const std::vector<float> v{1, 2, 3, 4};
        grdtest::Call call({v, v, v, v}, f.vect);
        call.out.ltype = 100;
        call.out.level = 500;
        vyktest::CaptureStdio cap;
        EXPECT_EQ(call.run(name.c_str()), 1);
        cap.finish();
        EXPECT_EQ(cap.err().find("not available"), std::string::npos) << cap.err();
    }
    EXPECT_EQ(classified, 61);
    // The evaluator's other names are not classified.
    for (const char *n : {"smooth", "lat", "lon", "projx", "projy", "grad", "vdiff", "pr_alt",
                          "ewdir", "uwnd", "uwndg", "vwnd", "vwndg"})
        EXPECT_EQ(GRD_is_math_func(n), 0) << n;
}

}  // namespace
