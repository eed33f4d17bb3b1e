// netCDF-4 files for the tests: small ones made by ncgen, and files that hold a variable no
// reader reads, for the readers' tests: the variable is large in a classic image and tiny on
// disk (deflated, never written), and the cap of the copy is set below it, so that the file
// copied whole is refused and the file copied for the variables its reader names reads.
#ifndef VYK_TEST_CDF4_UTIL_H
#define VYK_TEST_CDF4_UTIL_H

#include "test_util.h"
#include "vykcdf.h"
#include "cdf_internal.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace cdf4test {

/// Makes a netCDF-4 file from CDL text with ncgen and returns its path.
inline std::string make_nc4(const vyktest::TempDir &dir, const std::string &name,
                            const std::string &cdl)
{
    const std::string cdl_path = dir.file(name + ".cdl"), nc_path = dir.file(name + ".nc");
    vyktest::write_file(cdl_path, cdl);
    const auto r = vyktest::run("ncgen -b -k nc4 -o " + vyktest::quote(nc_path) + " " +
                                vyktest::quote(cdl_path));
    EXPECT_EQ(r.status, 0) << "ncgen is needed (netcdf-bin): " << r.err;
    return nc_path;
}

/// A small netCDF-4 file holding i = value.
inline std::string small_nc4(const vyktest::TempDir &dir, const std::string &name, int value)
{
    return make_nc4(dir, name,
                    "netcdf " + name + " {\ndimensions:\n\tn = 1 ;\nvariables:\n\tint i(n) ;\n"
                    "data:\n i = " + std::to_string(value) + " ;\n}\n");
}

/// The value i of the netCDF-4 file nc, -1 when it cannot be opened.
inline long read_i(const std::string &nc)
{
    if (CDF_open(nc.c_str(), 0) < 0)
        return -1;
    CDF_set_pos(1, 0);
    const long i = CDF_get_long(CDF_get_var("i"));
    CDF_close();
    return i;
}

/// The cap of the copy while a SmallCap lives, and the bytes of the unused variable.
constexpr uint64_t SMALL_CAP = uint64_t{8} << 20;
constexpr uint64_t UNUSED_BYTES = uint64_t{16} << 20;

/// Caps the images of netCDF-4 files at SMALL_CAP while it lives; then the default again.
struct SmallCap {
    SmallCap()
    {
        CdfReaderLimits limits;
        limits.image_max = SMALL_CAP;
        cdf_hdf5_set_limits(limits);
    }
    ~SmallCap() { cdf_hdf5_set_limits({}); }
    SmallCap(const SmallCap &) = delete;
    SmallCap &operator=(const SmallCap &) = delete;
};

/// Adds to the netCDF-4 file nc the float variable "unused" of UNUSED_BYTES over a dimension of
/// its own, deflated and never written (python3-netCDF4).
inline void add_unused(const std::string &nc)
{
    const std::string script =
        "import sys, netCDF4\n"
        "ds = netCDF4.Dataset(sys.argv[1], 'a')\n"
        "ds.createDimension('unused_n', " + std::to_string(UNUSED_BYTES / 4) + ")\n"
        "ds.createVariable('unused', 'f4', ('unused_n',), zlib=True, chunksizes=(1048576,))\n"
        "ds.close()\n";
    const vyktest::RunResult r = vyktest::run("/usr/bin/python3 -c " + vyktest::quote(script) +
                                              " " + vyktest::quote(nc));
    ASSERT_EQ(r.status, 0) << "python3-netcdf4 must be installed: " << r.err;
}

/// Copies the classic file classic into the netCDF-4 file nc4 (nccopy -k nc4) and adds the
/// unused variable to it.
inline void nc4_with_unused(const std::string &classic, const std::string &nc4)
{
    const vyktest::RunResult r =
        vyktest::run("nccopy -k nc4 " + vyktest::quote(classic) + " " + vyktest::quote(nc4));
    ASSERT_EQ(r.status, 0) << "nccopy is needed (netcdf-bin): " << r.err;
    add_unused(nc4);
}

/// Why nc cannot be opened with every variable copied ("" when it opens); the failure is then
/// forgotten (the cap kept), so that a reader asks for the file again.
inline std::string whole_refused(const std::string &nc)
{
    CDF_read_vars(nullptr, 0);
    CDF_print_errors(0);
    const int id = CDF_open(nc.c_str(), 0);
    CDF_print_errors(1);
    if (id >= 0) {
        CDF_close();
        return "";
    }
    char why[120] = "";
    CDF_hdf5_failure(nc.c_str(), why, sizeof why);
    CdfReaderLimits limits;
    limits.image_max = cdf_image_max();
    cdf_hdf5_set_limits(limits);
    return why;
}

/// What a test does with a reader that stalls on a file (CdfReaderLimits::stall_fd), after
/// after_ms: lets it go on, leaves it stalled (the program's deadline ends it), stops it
/// (SIGSTOP; let go, it goes on only when continued), stops and continues it (left stalled),
/// or kills it (SIGKILL).
struct StallAction {
    enum Kind { GO, LEAVE, STOP, STOP_CONTINUE, KILL } kind = GO;
    int after_ms = 0;
};

/// The stalls of the reader children, met one after the other, each answered by the next of
/// the actions in a thread of its own; stalls after the last action are left stalled.
class ReaderStalls {
public:
    explicit ReaderStalls(std::vector<StallAction> actions) : actions_(std::move(actions))
    {
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_), 0);
        thread_ = std::thread([this] { answer_all(); });
    }
    ~ReaderStalls()
    {
        shutdown(fds_[0], SHUT_RDWR);  // a thread still waiting for a stall ends
        thread_.join();
        close(fds_[0]);
        close(fds_[1]);
    }
    ReaderStalls(const ReaderStalls &) = delete;
    ReaderStalls &operator=(const ReaderStalls &) = delete;

    /// The end that the readers stall on.
    int fd() const { return fds_[1]; }
    /// The stalls met so far.
    size_t met() const
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        return met_;
    }
    /// The stalls met once n have been (or every action answered; at most a minute): a reader may write its stall
    /// and go on before this thread has counted it, as after a STOP whose reader was ended
    /// before it took the byte that lets it go (the next reader takes that byte).
    size_t wait_met(size_t n) const
    {
        std::unique_lock<std::mutex> hold(mutex_);
        // The bound only ends a test whose reader never stalls (a failure, counted short).
        counted_.wait_for(hold, std::chrono::seconds(60), [&] { return met_ >= n || done_; });
        return met_;
    }

private:
    void answer_all()
    {
        for (const StallAction &a : actions_) {
            int32_t pid = 0;
            if (read(fds_[0], &pid, sizeof pid) != static_cast<ssize_t>(sizeof pid))
                break;
            {
                const std::lock_guard<std::mutex> hold(mutex_);
                met_++;
            }
            counted_.notify_all();
            std::this_thread::sleep_for(std::chrono::milliseconds(a.after_ms));
            if (a.kind == StallAction::KILL)
                kill(pid, SIGKILL);
            if (a.kind == StallAction::STOP || a.kind == StallAction::STOP_CONTINUE) {
                kill(pid, SIGSTOP);
                siginfo_t info{};
                waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WNOWAIT);
            }
            if (a.kind == StallAction::STOP_CONTINUE)
                kill(pid, SIGCONT);
            if (a.kind == StallAction::GO || a.kind == StallAction::STOP)
                send(fds_[0], "g", 1, MSG_NOSIGNAL);
        }
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            done_ = true;
        }
        counted_.notify_all();
    }

    std::vector<StallAction> actions_;
    int fds_[2] = {-1, -1};
    mutable std::mutex mutex_;
    mutable std::condition_variable counted_;
    size_t met_ = 0;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace cdf4test

#endif
