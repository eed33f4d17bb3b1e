// The library started before main: a program whose own static initialiser calls RES_init, prints
// a message, builds a file name, converts a unit and reads a colour gets the same answers then
// as in main, and ends cleanly (the test build runs it under the address and undefined-behaviour
// sanitizers, which end it with a report at a use of a record not yet made or already gone).
#include "test_util.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using vyktest::has;
using vyktest::quote;
using vyktest::run;
using vyktest::tool;

namespace {

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(EarlyStart, FirstCallsBeforeMainAnswerAsInMain)
{
    const vyktest::RunResult r =
        run("env -u vykfile -u vykdefault " + quote(tool("early_start_tool")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(has(r.err, "Sanitizer")) << r.err;
    EXPECT_FALSE(has(r.err, "runtime error")) << r.err;
    // The early message goes out as it is printed; the early answers follow from main.
    const std::vector<std::string> expected = {
        "before message",
        "before file_path=found",
        "before name=prf_2024030906.nc",
        "before knots=19.440",
        "before red=1 1.00 0.00 0.00",
        "after message",
        "after file_path=found",
        "after name=prf_2024030906.nc",
        "after knots=19.440",
        "after red=1 1.00 0.00 0.00",
    };
    EXPECT_EQ(lines_of(r.out), expected) << r.out;
}
