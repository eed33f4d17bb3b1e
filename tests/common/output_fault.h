// The table runner of the output-fault tests: every writer of a table tried on one output fault
// (a full file system, one with a little room left, one that takes the first pages and fails
// later, a full device), each as a user runs it from a shell.  A table is one parameterised
// test, instantiated for every fault, so that a fault that cannot be made here is skipped on
// its own while the others pass or fail.
#ifndef OUTPUT_FAULT_H
#define OUTPUT_FAULT_H

#include <gtest/gtest.h>

#include "test_util.h"

#include <ostream>
#include <string>
#include <vector>

namespace vyktest {

/// One writer: a shell line in which {} stands for the output file (quoted when it is put in).
struct FaultWriter {
    std::string what;
    std::string command;
    bool beyond_room = true;  // writes more than the late disk's room (else it fits there)
};

/// A fault as the test's parameter is printed: its name.
inline void PrintTo(OutputFault fault, std::ostream *os) { *os << fault_name(fault); }

/// The fixture of a table's test: its parameter is the fault.
class OutputFaults : public ::testing::TestWithParam<OutputFault> {};

/// The name of a fault's instance of a test: its name with '_' for blanks.
inline std::string fault_test_name(const ::testing::TestParamInfo<OutputFault> &info)
{
    std::string name = fault_name(info.param);
    for (char &c : name)
        if (c == ' ') c = '_';
    return name;
}

/// What a file written yesterday holds: the file a failed output must leave as it was.
inline const std::string &yesterdays_file()
{
    static const std::string text = [] {
        std::string t;
        for (int k = 0; k < 64; k++) t += "yesterday's output, line " + std::to_string(k) + "\n";
        return t;
    }();
    return text;
}

/// Expects every writer to fail on the fault, naming its output: where there was no file it
/// leaves none, a file that was there (a disk's) stays byte for byte, no other file is left
/// beside it, and a device node stays as it was.  A writer that fits in the disks' room meets
/// only the full disk and the device.  A fault that cannot be made here skips the test.
inline void expect_outputs_fail_cleanly(OutputFault fault, const std::vector<FaultWriter> &writers)
{
    const bool disk = fault != OutputFault::full_device;
    for (const FaultWriter &w : writers) {
        if (fault != OutputFault::full_disk && disk && !w.beyond_room) continue;
        for (const bool replacing : {false, true}) {
            if (replacing && !disk) continue;
            SCOPED_TRACE(w.what + (replacing ? ", replacing a file," : "") + " on a " +
                         fault_name(fault));
            auto line = [&](const std::string &path) {
                std::string text = w.command;
                text.replace(text.find("{}"), 2, quote(path));
                return text;
            };
            const std::string result =
                run_on_output_fault(fault, "out", line, replacing ? &yesterdays_file() : nullptr);
            if (result.empty())
                GTEST_SKIP() << "cannot be made here (" << (disk ? "no mount namespace" : "mknod refused")
                             << "): " << fault_name(fault);
            EXPECT_EQ(result, replacing || !disk ? "failed named kept" : "failed named gone");
        }
    }
}

}  // namespace vyktest

/// Instantiates the table test of fixture (derived from vyktest::OutputFaults) for every fault.
#define OUTPUT_FAULT_TESTS(prefix, fixture)                                                    \
    INSTANTIATE_TEST_SUITE_P(prefix, fixture, ::testing::ValuesIn(vyktest::OUTPUT_FAULTS),   \
                             vyktest::fault_test_name)

#endif
