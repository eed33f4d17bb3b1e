// Tests of the grid-function names: the three predicates over the name part of a function text.
#include "vykgfunc.h"

#include <gtest/gtest.h>

namespace {

// Runs three name predicates over a table of function texts, each row giving what every predicate
// must return, then checks that a null text gives 0 from all three. The rows show matching that is
// case-sensitive, covers the whole name up to an optional '-' suffix, and fails on a leading '-'
// or a trailing blank.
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
    // A null text is refused by each predicate, giving 0.
    EXPECT_EQ(GRD_is_math_func(nullptr), 0);
    EXPECT_EQ(GRD_is_vect_func(nullptr), 0);
    EXPECT_EQ(GRD_is_plot_func(nullptr), 0);
}

}  // namespace
