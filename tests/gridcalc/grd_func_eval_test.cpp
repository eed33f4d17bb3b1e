// The grid-function names against the calculator: every name the classifier gives a type is
// one the evaluator computes.
#include "grd_calc_fixture.h"
#include "grd_func_internal.h"
#include "test_util.h"
#include "vykcalc.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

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
