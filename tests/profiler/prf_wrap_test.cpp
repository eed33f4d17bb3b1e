// The profiler display's file wrappers: what keeps a file from being read is named by the
// failure it met, not by a second look that might read it.
#include "cdf4_util.h"
#include "test_util.h"
#include "prf_disp_internal.h"
#include "cdf_internal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A netCDF-4 file whose reader was killed from outside twice could not be read, by no doing of
// its own: it is named with that reason, and naming it reads it no second time (which would
// read it whole and name nothing).  The readers stall in the file and the test kills them there.
TEST(PrfWrap, NetCdf4FileIsNamedByTheFailureItMet)
{
    using cdf4test::StallAction;
    const vyktest::TempDir dir;
    const std::string nc = cdf4test::small_nc4(dir, "caught", 7);
    cdf4test::ReaderStalls stalls({{StallAction::KILL}, {StallAction::KILL}, {StallAction::GO}});
    CdfReaderLimits limits;
    limits.stall_fd = stalls.fd();
    cdf_hdf5_set_limits(limits);
    PRF_report report{};
    EXPECT_EQ(PRF_read_station(nc.c_str(), "S01", &report), 0);
    EXPECT_EQ(prf_file_problem(nc.c_str()),
              nc + ": the netCDF-4 file could not be read (its reader was ended from outside "
                   "(signal 9))");
    EXPECT_EQ(stalls.met(), 2u);
    cdf_hdf5_set_limits({});
}

}  // namespace
