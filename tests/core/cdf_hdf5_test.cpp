// netCDF-4 files read through the access layer, which has a child process copy them into a
// classic image: what the copy keeps (types, records, attributes) and leaves out, values read
// in slabs of whole chunks, and files the child cannot read (chunks far larger than their
// variables), refused with their reason by every opening and remembered while unchanged.
// Files are made by ncgen and python3-netCDF4.
#include "test_util.h"
#include "vyk.h"
#include "vykcdf.h"

#include <gtest/gtest.h>
#include <netcdf.h>

#include <cstdint>
#include <string>

using vyktest::quote;
using vyktest::run;
using vyktest::TempDir;

namespace {

/// Makes a netCDF-4 file from CDL text with ncgen and returns its path.
std::string make_nc4(const TempDir &dir, const std::string &name, const std::string &cdl)
{
    const std::string cdl_path = dir.file(name + ".cdl"), nc_path = dir.file(name + ".nc");
    vyktest::write_file(cdl_path, cdl);
    const auto r = run("ncgen -b -k nc4 -o " + quote(nc_path) + " " + quote(cdl_path));
    EXPECT_EQ(r.status, 0) << "ncgen is needed (netcdf-bin): " << r.err;
    return nc_path;
}

class Cdf4 : public ::testing::Test {
protected:
    void TearDown() override { CDF_close(); }
    TempDir dir;
};

// The root group's dimensions, its variables of the classic and the unsigned and 64-bit types
// with their attributes, and the global attributes, are read as the file holds them; strings,
// a subgroup and a dimension of no length have no classic form and are not there.  The first
// unlimited dimension is the record dimension; another one stays fixed at its length, as does
// an unlimited dimension that a variable has after its first.
TEST_F(Cdf4, ReadThroughAClassicCopyOfTheRootGroup)
{
    const std::string nc = make_nc4(dir, "f", R"(netcdf f {
dimensions:
	rec = UNLIMITED ;
	n = 3 ;
	extra = UNLIMITED ;
	late = UNLIMITED ;
variables:
	double d(rec, n) ;
		d:units = "m" ;
		d:_FillValue = -1. ;
	uint u(rec) ;
	int64 big(n) ;
	ushort us(n) ;
	string names(n) ;
	float later(n, late) ;
	float more(extra) ;
	char s(rec, n) ;
	:title = "t" ;
	string :tags = "a", "b" ;
data:
 d = 1, 2, 3, 4, _, 6 ;
 u = 4000000000, 7 ;
 big = 9000000000, -1, 2 ;
 us = 65535, 0, 1 ;
 names = "x", "y", "z" ;
 later = {1}, {2}, {3} ;
 more = 5, 6, 7, 8 ;
 s = "ab", "xyz" ;

group: sub {
  variables:
	int inner ;
  data:
 inner = 5 ;
  }
}
)");
    const int id = CDF_open(nc.c_str(), 0);
    ASSERT_GE(id, 0);
    EXPECT_EQ(CDF_get_dim_size(-1), 2);
    EXPECT_EQ(CDF_get_dim_size(CDF_get_dim("extra")), 4);
    EXPECT_EQ(CDF_get_dim_size(CDF_get_dim("late")), 1);
    {
        const CDF_quiet quiet;
        for (const char *absent : {"names", "inner"})
            EXPECT_EQ(CDF_get_var(absent), -1) << absent;
    }
    // Values of the classic types, the fill value where none was written.
    ASSERT_EQ(CDF_set_pos(2, 1, 2), 0);
    EXPECT_EQ(CDF_get_double(CDF_get_var("d")), 6.0);
    ASSERT_EQ(CDF_set_pos(2, 1, 1), 0);
    EXPECT_EQ(CDF_get_double(CDF_get_var("d")), -1.0);
    ASSERT_EQ(CDF_set_pos(2, 2, 0), 0);
    EXPECT_EQ(CDF_get_float(CDF_get_var("later")), 3.0f);
    ASSERT_EQ(CDF_set_pos(1, 3), 0);
    EXPECT_EQ(CDF_get_float(CDF_get_var("more")), 8.0f);
    char str[4];
    ASSERT_EQ(CDF_set_pos(1, 1), 0);
    EXPECT_EQ(CDF_get_str(CDF_get_var("s"), 3, str), 1);
    EXPECT_STREQ(str, "xyz");
    // The unsigned and 64-bit integers keep their types and values.
    const struct {
        const char *name;
        int type;
        long len;
        unsigned long long first;
    } typed[] = {
        {"u", NC_UINT, 2, 4000000000ULL},
        {"big", NC_INT64, 3, 9000000000ULL},
        {"us", NC_USHORT, 3, 65535},
    };
    for (const auto &t : typed) {
        SCOPED_TRACE(t.name);
        const int var = CDF_get_var(t.name);
        int type = 0;
        long dims[CDF_MAX_DIMS];
        ASSERT_EQ(CDF_get_var_info(var, &type, dims), 1);
        EXPECT_EQ(type, t.type);
        EXPECT_EQ(dims[0], t.len);
        unsigned long long first = 0;
        const size_t at[1] = {0};
        ASSERT_EQ(nc_get_var1_ulonglong(id, var, at, &first), NC_NOERR);
        EXPECT_EQ(first, t.first);
    }
    char text[8];
    EXPECT_EQ(CDF_get_glob_att("title", text), 0);
    EXPECT_STREQ(text, "t");
    {
        const CDF_quiet quiet;
        EXPECT_EQ(CDF_get_glob_att("tags", text), -1);
    }
    char units[4] = "";
    ASSERT_EQ(nc_get_att_text(id, CDF_get_var("d"), "units", units), NC_NOERR);
    EXPECT_STREQ(units, "m");
}

// A variable larger than one read of the copy is read in slabs of whole chunks along its first
// dimension (here 6,000 rows of 1,000 floats in chunks of 7 rows, 24 MB): every row arrives in
// its place, the last ones of a slab that is not full as well.
TEST_F(Cdf4, LargeVariablesAreCopiedInSlabs)
{
    const std::string nc = dir.file("large.nc");
    const auto made = run("/usr/bin/python3 -c " + quote(R"(import sys, numpy, netCDF4
with netCDF4.Dataset(sys.argv[1], 'w', format='NETCDF4') as f:
    f.createDimension('row', None)
    f.createDimension('col', 1000)
    v = f.createVariable('v', 'f4', ('row', 'col'), chunksizes=(7, 1000), zlib=True)
    rows = numpy.arange(6000, dtype='f4')[:, None]
    v[:] = rows * 1000 + numpy.arange(1000, dtype='f4')[None, :]
)") + " " + quote(nc));
    ASSERT_EQ(made.status, 0) << "python3-netCDF4 is needed: " << made.err;
    ASSERT_GE(CDF_open(nc.c_str(), 0), 0);
    const int v = CDF_get_var("v");
    EXPECT_EQ(CDF_get_dim_size(-1), 6000);
    for (const long row : {0L, 6L, 7L, 4192L, 4193L, 4199L, 5999L})
        for (const long col : {0L, 999L}) {
            ASSERT_EQ(CDF_set_pos(2, row, col), 0);
            EXPECT_EQ(CDF_get_float(v), static_cast<float>(row * 1000 + col)) << row << " " << col;
        }
}

// A file whose chunks are far larger than its variables (a chunk of 2,000,000 records in a
// file of two, deflated: every read of a record would inflate the whole chunk again) is refused
// when it is opened, by every opening for reading, each naming the file and the reason, and
// by the update, which changes no netCDF-4 file in place; the file that failed is remembered
// (and fails again at once) until it changes.
TEST_F(Cdf4, FileThatCannotBeReadIsRefusedWithItsReasonUntilItChanges)
{
    const std::string cdl = "netcdf h {\ndimensions:\n\trec = UNLIMITED ;\n"
                            "variables:\n\tfloat lat(rec) ;\n\t\tlat:_ChunkSizes = 2000000 ;\n"
                            "\t\tlat:_DeflateLevel = 9 ;\ndata:\n lat = 1, 2 ;\n}\n";
    const std::string nc = make_nc4(dir, "h", cdl);
    const std::string before = vyktest::read_file(nc);
    const std::string why = "chunks far larger than its variables";
    CDF_print_errors(1);
    vyktest::CaptureStdio cap;
    EXPECT_EQ(CDF_open(nc.c_str(), 0), -1);
    EXPECT_EQ(CDF_open_input(nc.c_str(), "GRD_open"), -1);
    EXPECT_EQ(CDF_header_ok(nc.c_str(), "PRF_open"), 0);
    EXPECT_EQ(CDF_update_output(nc.c_str()), -1);
    cap.finish();
    EXPECT_EQ(vyktest::count(cap.err(), "CDF_update_output: " + nc +
                                            ": a netCDF-4 file; only classic netCDF files are "
                                            "changed in place\n"),
              1)
        << cap.err();
    for (const auto &[who, times] : {std::pair{"CDF_open", 1}, {"GRD_open", 1}, {"PRF_open", 1}})
        EXPECT_EQ(vyktest::count(cap.err(), std::string(who) + ": " + nc +
                                                ": the netCDF-4 file could not be read (" + why +
                                                ")\n"),
                  times)
            << who << "\n" << cap.err();
    EXPECT_EQ(vyktest::read_file(nc), before);
    char reason[64];
    EXPECT_EQ(CDF_hdf5_failure(nc.c_str(), reason, sizeof reason), 1);
    EXPECT_EQ(reason, why);

    // The same file with chunks of its size is read.
    std::string sound = cdl;
    sound.replace(sound.find("2000000"), 7, "2");
    make_nc4(dir, "h", sound);
    EXPECT_EQ(CDF_hdf5_failure(nc.c_str(), reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "");
    ASSERT_GE(CDF_open(nc.c_str(), 0), 0);
    ASSERT_EQ(CDF_set_pos(1, 1), 0);
    EXPECT_EQ(CDF_get_float(CDF_get_var("lat")), 2.0f);
}

}  // namespace
