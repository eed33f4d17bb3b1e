// The reader child of netCDF-4 files: one serves the run and is replaced when it ends; it dies
// with its parent and keeps none of its descriptors; files that stall cost the run a bounded
// time and never make a valid file after them fail; a file's limit grows with what it stores,
// values it never wrote take its time (a model run's file partly written reads) and a file
// that stores nothing fills no memory; a reader stopped or killed from outside, and the short
// limit of a spent budget, are no fault of the file, which is read again; the caller's own
// descriptors are never the reader's; threads of a caller that take turns are served by the
// one reader; without /proc files are read from memory and the reader's memory limit still
// set; a copy that finds no memory names the limit it met.  Files are made by ncgen.
#include "cdf4_util.h"
#include "test_util.h"
#include "vykcdf.h"
#include "cdf_internal.h"

#include <gtest/gtest.h>
#include <netcdf.h>

#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include <csignal>
#include <filesystem>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using cdf4test::make_nc4;
using cdf4test::read_i;
using cdf4test::small_nc4;
using vyktest::quote;
using vyktest::run;
using vyktest::TempDir;

namespace {

class Cdf4Reader : public ::testing::Test {
protected:
    void SetUp() override { cdf_hdf5_set_limits({}); }
    void TearDown() override
    {
        CDF_close();
        cdf_hdf5_set_limits({});
    }
    TempDir dir;
};

/// A socket pair whose one end (stall()) the reader's stalls write to, both ends closed at the
/// end of the test.
struct StallPair {
    StallPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0); }
    ~StallPair()
    {
        close(fds[0]);
        close(fds[1]);
    }
    int stall() const { return fds[1]; }
    int test() const { return fds[0]; }
    int fds[2] = {-1, -1};
};

/// Why the netCDF-4 file nc failed ("" when it is not remembered as failing).
std::string failure_of(const std::string &nc)
{
    char why[400] = "";
    CDF_hdf5_failure(nc.c_str(), why, sizeof why);
    return why;
}

// One reader child serves the files of a run, one after the other, the file it refuses among
// them; a reader that has ended between files (here killed) is replaced, and the next file
// reads.
TEST_F(Cdf4Reader, OneReaderServesTheRunAndIsReplacedWhenItEnds)
{
    const std::string a = small_nc4(dir, "a", 1), b = small_nc4(dir, "b", 2),
                      c = small_nc4(dir, "c", 3);
    const std::string refused =
        make_nc4(dir, "h", "netcdf h {\ndimensions:\n\trec = UNLIMITED ;\nvariables:\n"
                           "\tfloat lat(rec) ;\n\t\tlat:_ChunkSizes = 2000000 ;\n"
                           "data:\n lat = 1, 2 ;\n}\n");
    cdf_hdf5_set_limits({});  // no reader runs: the first file starts one
    EXPECT_EQ(cdf_hdf5_reader(), -1);
    EXPECT_EQ(read_i(a), 1);
    const pid_t reader = cdf_hdf5_reader();
    ASSERT_GT(reader, 0);
    EXPECT_EQ(read_i(refused), -1);
    EXPECT_EQ(read_i(b), 2);
    EXPECT_EQ(cdf_hdf5_reader(), reader);

    ASSERT_EQ(kill(reader, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(reader, &status, 0), reader);
    EXPECT_EQ(read_i(c), 3);
    EXPECT_GT(cdf_hdf5_reader(), 0);
    EXPECT_NE(cdf_hdf5_reader(), reader);
}

// The reader child keeps none of its parent's descriptors but its socket and the file it
// reads (here besides the test's stall), and dies with its parent however the parent ends.
// The parent is a child of the test, which takes the reader when its parent is gone
// (PR_SET_CHILD_SUBREAPER): the reader, stalled until the test lets it go, has had SIGKILL by
// then if it dies with its parent, else it ends by itself.
TEST_F(Cdf4Reader, ReaderDiesWithItsParentAndKeepsNoneOfItsDescriptors)
{
    const std::string nc = small_nc4(dir, "p", 1);
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::string marker_path = dir.file("marker");
    const int marker = open(marker_path.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(marker, 0);
    for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(sig);
        int stall[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, stall), 0);
        const pid_t parent = fork();
        ASSERT_GE(parent, 0);
        if (parent == 0) {
            close(stall[0]);
            cdf_hdf5_set_limits({60000, 60000, stall[1]});
            read_i(nc);
            _exit(0);
        }
        close(stall[1]);
        int32_t reader = 0;
        ASSERT_EQ(read(stall[0], &reader, sizeof reader), static_cast<ssize_t>(sizeof reader));
        namespace fs = std::filesystem;
        for (const auto &entry : fs::directory_iterator("/proc/" + std::to_string(reader) + "/fd")) {
            const std::string to = fs::read_symlink(entry.path()).string();
            std::error_code ec;
            EXPECT_TRUE(to.rfind("socket:", 0) == 0 || to == "/dev/null" ||
                        fs::equivalent(to, nc, ec))
                << entry.path() << " -> " << to;
        }
        ASSERT_EQ(kill(parent, sig), 0);
        int status = 0;
        ASSERT_EQ(waitpid(parent, &status, 0), parent);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        close(stall[0]);
        ASSERT_EQ(waitpid(reader, &status, 0), reader);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    }
    close(marker);
}

// Files that stall pass their time limit (here 1.5 s, so that a valid file has time enough on a
// loaded machine) and are charged it on the run's account; once it holds the run's budget (here
// one limit) each file has the short limit (here 2.5 s), and a file read whole gives the account
// back: valid files after the stalled ones are read, and a file that stalls after a valid one has
// its whole limit again.  Rows in the order read.
TEST_F(Cdf4Reader, StalledFilesCostTheirLimitAndValidFilesAfterThemRead)
{
    StallPair pair;
    CdfReaderLimits limits;
    limits.wall_ms = 1500;
    limits.budget_ms = 1500;
    limits.spent_wall_ms = 2500;
    limits.stall_fd = pair.stall();
    limits.stall_name = "stall";
    cdf_hdf5_set_limits(limits);
    const std::string took = "its reading took more than 1.5 s";
    const struct {
        const char *name;
        std::string why;  // "" the file reads
    } rows[] = {
        {"stall1", took},
        {"stall2", "its reading took more than 2.5 s, the short limit of each file once "
                   "earlier files of this run passed their limits for 1.5 s"},
        {"valid1", ""},
        {"stall3", took},
        {"valid2", ""},
    };
    int value = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::string nc = small_nc4(dir, row.name, ++value);
        EXPECT_EQ(read_i(nc), row.why.empty() ? value : -1);
        EXPECT_EQ(failure_of(nc), row.why);
    }
}

// A reader stopped (SIGSTOP) while a long-lived caller reads a series costs the file it holds
// its limit (here 2 s, the run's budget), and no more: a new reader reads the files after it,
// however many, and the file it held when asked for again.
TEST_F(Cdf4Reader, StoppedReaderCostsOneFile)
{
    CdfReaderLimits limits;
    limits.wall_ms = 2000;
    limits.budget_ms = 2000;
    cdf_hdf5_set_limits(limits);
    EXPECT_EQ(read_i(small_nc4(dir, "first", 1)), 1);
    const pid_t reader = cdf_hdf5_reader();
    ASSERT_GT(reader, 0);
    ASSERT_EQ(kill(reader, SIGSTOP), 0);
    const std::string held = small_nc4(dir, "held", 2);
    EXPECT_EQ(read_i(held), -1);
    EXPECT_EQ(failure_of(held), "its reading took more than 2 s; its reader was stopped from "
                                "outside");
    for (int k = 3; k < 10; k++)
        EXPECT_EQ(read_i(small_nc4(dir, "next" + std::to_string(k), k)), k);
    EXPECT_NE(cdf_hdf5_reader(), reader);
    EXPECT_EQ(read_i(held), 2);
}

// A reader stopped from outside while it reads a valid file (stopped, or stopped and continued
// while the file's time ran) passes the file's limit (here 2.5 s) by no doing of the file: the
// file fails that once, naming the stop, and is read by the next reader when asked for again,
// after another file.
TEST_F(Cdf4Reader, FileWhoseReaderWasStoppedIsReadAgain)
{
    using cdf4test::StallAction;
    for (const auto stop : {StallAction::STOP, StallAction::STOP_CONTINUE}) {
        SCOPED_TRACE(stop);
        cdf4test::ReaderStalls stalls({{stop}, {StallAction::GO}});
        CdfReaderLimits limits;
        limits.wall_ms = 2500;
        limits.stall_fd = stalls.fd();
        limits.stall_name = "held";
        cdf_hdf5_set_limits(limits);
        const std::string held = small_nc4(dir, "held" + std::to_string(stop), 2);
        EXPECT_EQ(read_i(held), -1);
        EXPECT_EQ(failure_of(held), "its reading took more than 2.5 s; its reader was stopped "
                                    "from outside");
        EXPECT_EQ(read_i(small_nc4(dir, "other", 3)), 3);
        EXPECT_EQ(read_i(held), 2);
        EXPECT_EQ(stalls.wait_met(2), 2u);
    }
}

// A file that fails at the short limit of a spent budget (here 2.5 s, once a stalled file has
// spent the run's 3 s) did not cause that limit: it is named so, and read again, with its
// whole limit, once a valid file has given the budget back.  Rows in the order read; the slow
// file is the same file both times.
TEST_F(Cdf4Reader, FileFailedAtTheShortLimitIsReadAgainOnceTheBudgetIsBack)
{
    using cdf4test::StallAction;
    cdf4test::ReaderStalls stalls({{StallAction::LEAVE}, {StallAction::LEAVE}, {StallAction::GO}});
    const std::string stalled = small_nc4(dir, "stall1", 1), slow = small_nc4(dir, "stall2", 2),
                      valid = small_nc4(dir, "valid", 3);
    CdfReaderLimits limits;
    limits.wall_ms = 3000;
    limits.budget_ms = 3000;
    limits.spent_wall_ms = 2500;
    limits.stall_fd = stalls.fd();
    limits.stall_name = "stall";
    cdf_hdf5_set_limits(limits);
    const struct {
        const std::string &nc;
        long i;
        std::string why;
    } rows[] = {
        {stalled, -1, "its reading took more than 3 s"},
        {slow, -1, "its reading took more than 2.5 s, the short limit of each file once earlier "
                   "files of this run passed their limits for 3 s"},
        {valid, 3, ""},
        {slow, 2, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.nc);
        EXPECT_EQ(read_i(row.nc), row.i);
        EXPECT_EQ(failure_of(row.nc), row.why);
    }
}

// A file's limit grows with what it stores for the variables read (here a second for every
// KiB, beyond the 2.5 s that every file has, up to 6 s), not with the values it states: one
// whose values are still being read past the base limit is read within the time they give; one
// whose floats were never written (the file stores the int alone) has the base limit.  Each
// failure names the limit that applied and why, and is the file's own (refused at once when
// asked again).  The reader stalls once it has stated what the file stores (i and the floats of
// v); rows in the order read.
TEST_F(Cdf4Reader, FileLimitGrowsWithWhatItStores)
{
    using cdf4test::StallAction;
    const struct {
        const char *name;
        int floats;    // of v: the values are 4 bytes more
        bool written;  // v's values are in the file
        StallAction stall;
        std::string why;  // "" the file reads
    } rows[] = {
        {"grown", 1023, true, {StallAction::LEAVE},
         "its reading took more than 4 s, the time the 4.0 KiB it stores for the variables read "
         "take at 1.0 KiB/s"},
        {"slow", 4095, true, {StallAction::GO, 3500}, ""},
        {"huge", 4095, true, {StallAction::LEAVE},
         "its reading took more than 6 s, the most any file is given (it stores 16.0 KiB for the "
         "variables read)"},
        {"unwritten", 4095, false, {StallAction::LEAVE}, "its reading took more than 2.5 s"},
    };
    std::vector<StallAction> actions;
    for (const auto &row : rows)
        actions.push_back(row.stall);
    cdf4test::ReaderStalls stalls(actions);
    CdfReaderLimits limits;
    limits.wall_ms = 2500;
    limits.stored_per_second = 1024;
    limits.most_ms = 6000;
    limits.stall_fd = stalls.fd();
    limits.stall_at = CDF_STALL_STATED;
    cdf_hdf5_set_limits(limits);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::string values;
        for (int k = 0; row.written && k < row.floats; k++)
            values += k == 0 ? "0.5" : ", 0.5";
        const std::string nc = make_nc4(
            dir, row.name,
            "netcdf f {\ndimensions:\n\tn = 1 ;\n\tm = " + std::to_string(row.floats) +
                " ;\nvariables:\n\tint i(n) ;\n\tfloat v(m) ;\ndata:\n i = 7 ;\n" +
                (row.written ? " v = " + values + " ;\n" : "") + "}\n");
        EXPECT_EQ(read_i(nc), row.why.empty() ? 7 : -1);
        EXPECT_EQ(failure_of(nc), row.why);
        if (!row.why.empty()) {
            const size_t met = stalls.met();
            EXPECT_EQ(read_i(nc), -1);
            EXPECT_EQ(stalls.met(), met);
        }
    }
}

/// The peak memory of process pid in bytes (VmHWM), 0 when it cannot be read.
uint64_t peak_memory(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    return 0;
}

// A file of 6 kB that states 700 million floats in chunks it never wrote (ncgen writes none of
// them) is refused at once, naming the values it never wrote and the fill its time (here 3 s)
// gives: it gets neither minutes of reading nor gigabytes of the reader's memory (its reader
// stays far below 1 GiB).  A reader that names only the int reads the same file (once the
// refusal is forgotten).
TEST_F(Cdf4Reader, FileThatStoresNothingFillsNoMemory)
{
    CdfReaderLimits limits;
    limits.wall_ms = 3000;
    limits.most_ms = 3000;
    cdf_hdf5_set_limits(limits);
    const std::string nc = make_nc4(dir, "unwritten",
                                    "netcdf unwritten {\ndimensions:\n\tn = 1 ;\n"
                                    "\tbig = 700000000 ;\nvariables:\n\tint i(n) ;\n"
                                    "\tfloat v(big) ;\n\t\tv:_ChunkSizes = 1048576 ;\n"
                                    "data:\n i = 7 ;\n}\n");
    struct stat sb {};
    ASSERT_EQ(stat(nc.c_str(), &sb), 0);
    EXPECT_LT(sb.st_size, 16384);
    EXPECT_EQ(read_i(nc), -1);
    EXPECT_EQ(failure_of(nc), "its variables hold 2.6 GiB of values it never wrote, more than "
                              "the 96.0 MiB that its time of 3 s fills at 32.0 MiB/s");
    const int reader = cdf_hdf5_reader();
    ASSERT_GT(reader, 0) << "the reader that refused the file still serves";
    const uint64_t peak = peak_memory(reader);
    EXPECT_GT(peak, 0u);
    EXPECT_LT(peak, uint64_t{1} << 30);
    cdf_hdf5_set_limits(limits);
    const char *only[] = {"i"};
    ASSERT_EQ(CDF_read_vars(only, 1), 0);
    EXPECT_EQ(read_i(nc), 7);
    CDF_read_vars(nullptr, 0);
}

// Values a file never wrote take its time: it reads as fill what its time fills at the fill
// rate (here 1 MiB a second): 3 MiB in the 3 s every file has, more in the time that what it
// stores gives it (here a second for every KiB), less in the short limit of a spent budget
// (2 s of processor time, once a stalled file has spent the run's 3 s).  A file refused at the short limit
// did not cause it, and reads once a valid file has given the budget back.  Rows in the order
// read; "short" is the same file both times.
TEST_F(Cdf4Reader, ValuesNeverWrittenTakeTheFilesTime)
{
    using cdf4test::StallAction;
    cdf4test::ReaderStalls stalls(std::vector<StallAction>{{StallAction::LEAVE}});
    CdfReaderLimits limits;
    limits.wall_ms = 3000;
    limits.budget_ms = 3000;
    limits.spent_wall_ms = 2500;
    limits.stored_per_second = 1024;
    limits.most_ms = 6000;
    limits.unwritten_per_second = uint64_t{1} << 20;
    limits.stall_fd = stalls.fd();
    limits.stall_name = "stall";
    cdf_hdf5_set_limits(limits);
    /// A file of i = 7, floats never written and floats written.
    const auto file = [&](const std::string &name, int unwritten, int written) {
        std::string values;
        for (int k = 0; k < written; k++)
            values += k == 0 ? "0.5" : ", 0.5";
        return make_nc4(dir, name,
                        "netcdf f {\ndimensions:\n\tn = 1 ;\n\tbig = " +
                            std::to_string(unwritten) + " ;\n\tm = " +
                            std::to_string(std::max(written, 1)) +
                            " ;\nvariables:\n\tint i(n) ;\n\tfloat v(big) ;\n"
                            "\t\tv:_ChunkSizes = 65536 ;\n\tfloat w(m) ;\ndata:\n i = 7 ;\n" +
                            (written > 0 ? " w = " + values + " ;\n" : "") + "}\n");
    };
    const std::string shorter = file("short", 720896, 0);
    const std::string spent = ", the short limit of each file once earlier files of this run "
                              "passed their limits for 3 s";
    const struct {
        std::string nc;
        std::string why;  // "" the file reads
    } rows[] = {
        {file("lone", 1048576, 0), "its variables hold 4.0 MiB of values it never wrote, more "
                                   "than the 3.0 MiB that its time of 3 s fills at 1.0 MiB/s"},
        {file("grown", 1048576, 1280), ""},
        {small_nc4(dir, "stall", 7), "its reading took more than 3 s"},
        {shorter, "its variables hold 2.8 MiB of values it never wrote, more than the 2.0 MiB "
                  "that its time of 2 s fills at 1.0 MiB/s" + spent},
        {small_nc4(dir, "valid", 7), ""},
        {shorter, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.nc);
        EXPECT_EQ(read_i(row.nc), row.why.empty() ? 7 : -1);
        EXPECT_EQ(failure_of(row.nc), row.why);
    }
}

// A model run's file whose later steps are not written yet: 200 steps of 1000 x 1000 floats,
// 60 of them written (deflated: the file holds a few hundred kB), leave 534 MiB of values never
// written, which the limits every file has read as fill: the written steps read as written,
// the others as the fill value.  (A step is read with its whole variable: the copy holds the
// 800 MB of all the steps.)
TEST_F(Cdf4Reader, ModelRunWithStepsNotWrittenYetReads)
{
    const std::string nc = dir.file("run.nc");
    const std::string script =
        "import sys, numpy, netCDF4\n"
        "ds = netCDF4.Dataset(sys.argv[1], 'w')\n"
        "ds.createDimension('frtime', 200)\n"
        "ds.createDimension('lat', 1000)\n"
        "ds.createDimension('lon', 1000)\n"
        "v = ds.createVariable('T', 'f4', ('frtime', 'lat', 'lon'), zlib=True,\n"
        "                      chunksizes=(1, 1000, 1000))\n"
        "for k in range(60):\n"
        "    v[k] = numpy.full((1000, 1000), 250 + k, 'f4')\n"
        "ds.close()\n";
    const vyktest::RunResult made =
        run("/usr/bin/python3 -c " + quote(script) + " " + quote(nc));
    ASSERT_EQ(made.status, 0) << "python3-netcdf4 must be installed: " << made.err;
    struct stat sb {};
    ASSERT_EQ(stat(nc.c_str(), &sb), 0);
    EXPECT_LT(sb.st_size, 1 << 20);
    ASSERT_GE(CDF_open(nc.c_str(), 0), 0) << failure_of(nc);
    const int t = CDF_get_var("T");
    for (const auto &[step, want] : {std::pair{0L, 250.0f}, {59L, 309.0f}, {60L, NC_FILL_FLOAT},
                                     {199L, NC_FILL_FLOAT}}) {
        ASSERT_EQ(CDF_set_pos(3, step, 999L, 500L), 0);
        EXPECT_EQ(CDF_get_float(t), want) << step;
    }
    EXPECT_EQ(failure_of(nc), "");
}

// A reader ended by a signal from outside (kill -9) while it reads a valid file, or in the
// middle of its answer, is no fault of the file: a new reader reads it.  Ended so again, the
// file fails naming the signal, and is not remembered: the next opening reads it.  The reader
// is caught in the file (or its answer) by the tests' stall, and the test's helper kills it
// there (or lets it go on).
TEST_F(Cdf4Reader, ReaderKilledFromOutsideIsNoFaultOfTheFile)
{
    using cdf4test::StallAction;
    for (const CdfStall at : {CDF_STALL_BEFORE, CDF_STALL_ANSWER})
        // kills: how many readers caught in the file are killed before one is let go.
        for (const int kills : {1, 2}) {
            SCOPED_TRACE(std::to_string(at) + " " + std::to_string(kills));
            std::vector<StallAction> actions(static_cast<size_t>(kills), {StallAction::KILL});
            if (kills == 1)
                actions.push_back({StallAction::GO});
            cdf4test::ReaderStalls stalls(actions);
            CdfReaderLimits limits;
            limits.stall_fd = stalls.fd();
            limits.stall_name = "caught";
            limits.stall_at = at;
            cdf_hdf5_set_limits(limits);
            const std::string nc = small_nc4(dir, "caught", 7);
            const long i = read_i(nc);
            EXPECT_EQ(stalls.met(), actions.size());
            if (kills == 1) {
                EXPECT_EQ(i, 7);
                EXPECT_EQ(failure_of(nc), "");
            } else {
                EXPECT_EQ(i, -1);
                EXPECT_EQ(failure_of(nc), "its reader was ended from outside (signal 9)");
                cdf_hdf5_set_limits({});  // no stall: the file opens at once
                EXPECT_EQ(read_i(nc), 7);
            }
        }
}

// A caller that closes every descriptor, as a daemon does, and opens its own (a file, or a
// socket of its own) under every number the reader's socket may have had, then reads a
// netCDF-4 file: the file reads with a new reader, and what the caller opened is still open,
// never written or closed by the library (the file keeps its bytes, the socket receives nothing).
TEST_F(Cdf4Reader, DescriptorsTheCallerOpenedAreNeverTheReaders)
{
    const std::string a = small_nc4(dir, "a", 1), b = small_nc4(dir, "b", 2);
    const std::string own = dir.file("own.txt");
    for (const char *kind : {"-closes", "-closes-socket"}) {
        SCOPED_TRACE(kind);
        vyktest::write_file(own, "the caller's own file\n");
        const auto r = run(quote(vyktest::tool("cdf4_caller")) + " " + kind + " " + quote(own) +
                           " " + quote(a) + " " + quote(b));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "1\n2\nown kept\n") << r.err;
        EXPECT_EQ(vyktest::read_file(own), "the caller's own file\n");
    }
}

// A caller of several threads that take turns at the library, as its contract asks (one call
// at a time, here under the caller's own lock), is served by the one reader whichever thread
// calls: every read gives its file's image.  The reader is started before the threads: the
// sanitizer's allocator is not made safe to fork, and a reader forked while the other thread
// allocates could find it locked for good.
TEST_F(Cdf4Reader, ThreadsTakeTurnsAtTheReader)
{
    const std::string files[2] = {small_nc4(dir, "t1", 1), small_nc4(dir, "t2", 2)};
    ASSERT_EQ(read_i(files[0]), 1);
    const pid_t reader = cdf_hdf5_reader();
    std::mutex turns;  // the caller's, not the library's
    int read_whole[2] = {0, 0};
    auto reads = [&](int k) {
        for (int n = 0; n < 10; n++) {
            const std::lock_guard<std::mutex> turn(turns);
            const int fd = open(files[k].c_str(), O_RDONLY | O_CLOEXEC);
            std::vector<unsigned char> image;
            std::vector<CdfLeftOut> left_out;
            size_t size = 0;
            read_whole[k] += fd >= 0 && cdf_hdf5_image(files[k].c_str(), fd, "T", 0, &image, &size,
                                                       &left_out) &&
                             size > 0;
            close(fd);
        }
    };
    std::thread one(reads, 0), two(reads, 1);
    one.join();
    two.join();
    EXPECT_EQ(read_whole[0], 10);
    EXPECT_EQ(read_whole[1], 10);
    EXPECT_EQ(cdf_hdf5_reader(), reader);
}

// Without /proc (a mount namespace of its own with an empty file system over it, as in a
// chroot): a netCDF-4 file is read through its descriptor from memory, and the reader child's
// memory limit is still set (found without the kernel's account in /proc).
TEST_F(Cdf4Reader, WithoutProcFilesAreReadFromMemoryUnderTheMemoryLimit)
{
    const std::string nc = small_nc4(dir, "p", 7);
    const std::string result = vyktest::in_child(
        [] {
            return vyktest::private_mounts() &&
                   mount("none", "/proc", "tmpfs", 0, "size=16k") == 0;
        },
        [&] {
            cdf_hdf5_set_limits({});
            std::string text = std::to_string(read_i(nc));
            struct rlimit data {};
            const pid_t reader = cdf_hdf5_reader();
            text += reader > 0 && prlimit(reader, RLIMIT_DATA, nullptr, &data) == 0 &&
                            data.rlim_cur != RLIM_INFINITY
                        ? " limited"
                        : " unlimited";
            return text;
        });
    if (result.empty()) GTEST_SKIP() << "no mount namespace here: /proc cannot be hidden";
    EXPECT_EQ(result, "7 limited");
}

// A copy that finds no memory for its image (here a variable of 500 MB, fill that the copy may
// read, under an address-space limit of 200 MiB more than the caller has, as prlimit --as would
// set) is refused naming the limit it met.  The caller is run with the sanitizer's allocator returning null, as the C
// library's does, instead of ending the reader.
TEST_F(Cdf4Reader, ACopyWithoutMemoryNamesTheLimit)
{
    const std::string nc = make_nc4(dir, "big",
                                    "netcdf big {\ndimensions:\n\tn = 125000000 ;\n"
                                    "variables:\n\tfloat v(n) ;\n\t\tv:_ChunkSizes = 1048576 ;\n"
                                    "\t\tv:_DeflateLevel = 1 ;\n}\n");
    std::string options;
    if (const char *asan = std::getenv("ASAN_OPTIONS"); asan != nullptr && *asan != '\0')
        options = std::string(asan) + ":";
    options += "allocator_may_return_null=1";
    const auto r = run("ASAN_OPTIONS=" + quote(options) + " " + quote(vyktest::tool("cdf4_caller")) +
                       " -as 200 " + quote(nc));
    EXPECT_EQ(r.status, 0) << r.err;
    // "limit N\nfailed: ...": N the limit in MiB as the library names it.
    const size_t nl = r.out.find('\n');
    ASSERT_NE(nl, std::string::npos) << r.out;
    const std::string limit = r.out.substr(6, nl - 6);
    EXPECT_EQ(r.out.substr(nl + 1),
              "failed: its classic copy of 477 MiB finds no room within the address-space limit "
              "of " + limit + " MiB (ulimit -v)\n")
        << r.err;
}

}  // namespace
