// The library started before main: a program whose own static initialiser calls RES_init, prints
// a message, builds a file name, converts a unit and reads a colour gets the same answers then
// as in main, and ends cleanly (the test build runs it under the address and undefined-behaviour
// sanitizers, which end it with a report at a use of a record not yet made or already gone).
#include "test_util.h"

#include <gtest/gtest.h>

#include <string>

using vyktest::has;
using vyktest::quote;
using vyktest::run;
using vyktest::tool;

TEST(EarlyStart, FirstCallsBeforeMainAnswerAsInMain)
{
    const vyktest::RunResult r =
        run("env -u vykfile -u vykdefault " + quote(tool("early_start_tool")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(has(r.err, "Sanitizer")) << r.err;
    EXPECT_FALSE(has(r.err, "runtime error")) << r.err;
    // The early message goes out as it is printed; the early answers follow from main.
    std::string expected;
    for (const char *when : {"before", "after"})
        for (const char *line : {" message", " file_path=found", " name=prf_2024030906.nc",
                                 " knots=19.440", " red=1 1.00 0.00 0.00"})
            expected += std::string(when) + line + "\n";
    EXPECT_EQ(r.out, expected);
}
