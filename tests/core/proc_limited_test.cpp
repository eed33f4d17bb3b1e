// Children that run under limits: the data size a child's memory limit counts from, found
// without /proc as the kernel counts it, and the limit an allocation meets.
#include "proc_internal.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The data size found by trying limits is the kernel's own account of it (VmData in
// /proc/self/status), within the pages the reading of that account takes; the data limit is
// as it was afterwards.  In a child: the probe changes the limit for a while.
TEST(ProcLimited, TheDataSizeFoundWithoutProcIsTheKernels)
{
    const std::string result = vyktest::in_child([] { return true; }, [] {
        struct rlimit before {}, after {};
        getrlimit(RLIMIT_DATA, &before);
        const uint64_t probed = proc_probe_data_size();
        getrlimit(RLIMIT_DATA, &after);
        const uint64_t kernel = proc_size("VmData:");
        const uint64_t apart = probed > kernel ? probed - kernel : kernel - probed;
        return std::string(probed > 0 && apart <= (uint64_t{1} << 20) ? "same" : "differ") +
               (before.rlim_cur == after.rlim_cur && before.rlim_max == after.rlim_max
                    ? ", limit kept"
                    : ", limit changed") +
               (probed > 0 && apart <= (uint64_t{1} << 20)
                    ? ""
                    : " " + std::to_string(probed) + " " + std::to_string(kernel));
    });
    EXPECT_EQ(result, "same, limit kept");
}

// An allocation that passes the room an address-space limit leaves meets that limit, named with
// its size; one within every limit meets the machine's memory.  In a child: the limit stays.
TEST(ProcLimited, TheMemoryLimitAnAllocationMeets)
{
    const std::string result = vyktest::in_child([] { return true; }, [] {
        std::string text;
        text += proc_memory_limit_for(1024).resource == -1 ? "machine " : "limit ";
        struct rlimit as {};
        getrlimit(RLIMIT_AS, &as);
        as.rlim_cur = proc_size("VmSize:") + (uint64_t{64} << 20);
        if (setrlimit(RLIMIT_AS, &as) != 0) return std::string("no limit set");
        const ProcMemoryLimit met = proc_memory_limit_for(uint64_t{128} << 20);
        text += met.resource == RLIMIT_AS && met.bytes == as.rlim_cur ? "address space" : "other";
        return text;
    });
    EXPECT_EQ(result, "machine address space");
}

// What came before a deadline is taken after it has passed, as by a program that was itself
// stopped past it; nothing there is a read that came late.
TEST(ProcLimited, ReadsWhatCameAfterTheDeadlinePassed)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "abcd", 4), 4);
    const timespec passed = proc_deadline_from(proc_now(), -1000);
    char got[4] = {};
    bool late = false;
    EXPECT_TRUE(proc_read_all_by(fds[0], got, sizeof got, passed, &late));
    EXPECT_EQ(std::string(got, sizeof got), "abcd");
    EXPECT_FALSE(late);
    EXPECT_FALSE(proc_read_all_by(fds[0], got, 1, passed, &late));
    EXPECT_TRUE(late);
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
