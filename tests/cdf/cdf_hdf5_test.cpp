// netCDF-4 files read through the access layer, which has a child process copy them into a
// classic image: what the copy keeps (types, records, attributes) and leaves out, values read
// in slabs of whole chunks, and files the child cannot read (chunks far larger than their
// variables, values past the cap of the image), refused with their reason by every opening and
// remembered while unchanged; the cap, which counts the variables a reader names and the
// coordinate variables of their dimensions.  Files are made by ncgen and python3-netCDF4.  The
// reader child itself is cdf_hdf5_reader_test.cpp's.
#include "cdf4_util.h"
#include "test_util.h"
#include "vykcdf.h"
#include "cdf_internal.h"
#include "cdf_hdf5_internal.h"

#include <gtest/gtest.h>
#include <netcdf.h>

#include <cstdint>
#include <string>

#include <csignal>
#include <filesystem>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using cdf4test::make_nc4;
using vyktest::quote;
using vyktest::run;
using vyktest::TempDir;

namespace {

/// The reader's limits with the smallest cap of an image (that of a machine of 2 GiB), which
/// the refusals below name.
CdfReaderLimits smallest_cap()
{
    CdfReaderLimits limits;
    limits.image_max = CDF_IMAGE_MIN;
    return limits;
}

class Cdf4 : public ::testing::Test {
protected:
    void SetUp() override { cdf_hdf5_set_limits(smallest_cap()); }
    void TearDown() override { CDF_close(); }
    TempDir dir;
};

// The root group's dimensions, its variables of the classic and the unsigned and 64-bit types
// with their attributes, and the global attributes, are read as the file holds them; a string
// variable as characters along one more dimension (as long as its longest string), an
// enumerated type as its integers, a string attribute as text.  A compound variable, an
// attribute of several strings and a subgroup have no classic form: they are not there, and
// the layer says why when asked (CDF_not_read, the attribute read); a dimension of no length
// is not there either.  The first unlimited dimension is the record dimension; another one
// stays fixed at its length, as does an unlimited dimension that a variable has after its
// first.
TEST_F(Cdf4, ReadThroughAClassicCopyOfTheRootGroup)
{
    const std::string nc = make_nc4(dir, "f", R"(netcdf f {
types:
	ubyte enum flag_t {bad = 0, good = 10} ;
	compound pair_t {
		int a ;
		float b ;
	}; // pair_t
dimensions:
	rec = UNLIMITED ;
	n = 3 ;
	extra = UNLIMITED ;
	late = UNLIMITED ;
	none = 0 ;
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
	flag_t flag(n) ;
	pair_t pairs(n) ;
	float empty(none) ;
	float w(n) ;
		string w:units = "km" ;
		string w:scale_factor = "2" ;
		string w:long_name = "a", "b" ;
	:title = "t" ;
	string :tags = "a", "b" ;
	string :source = "model" ;
data:
 d = 1, 2, 3, 4, _, 6 ;
 u = 4000000000, 7 ;
 big = 9000000000, -1, 2 ;
 us = 65535, 0, 1 ;
 names = "x", "yz", "" ;
 later = {1}, {2}, {3} ;
 more = 5, 6, 7, 8 ;
 s = "ab", "xyz" ;
 flag = good, bad, good ;
 pairs = {1, 2.5}, {3, 4.5}, {5, 6.5} ;
 w = 1, 2, 3 ;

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
    // Strings as characters, two to a string here.
    int type = 0;
    long dims[CDF_MAX_DIMS];
    const int names = CDF_get_var("names");
    ASSERT_EQ(CDF_get_var_info(names, &type, dims), 2);
    EXPECT_EQ(type, CDF_CHAR);
    EXPECT_EQ(dims[1], 2);
    for (const auto &[at, want] : {std::pair{0, "x"}, {1, "yz"}, {2, ""}}) {
        ASSERT_EQ(CDF_set_pos(1, at), 0);
        EXPECT_EQ(CDF_get_str(names, 2, str), 1);
        EXPECT_STREQ(str, want) << at;
    }
    // The unsigned and 64-bit integers keep their types and values; an enumerated type is its
    // integers.
    const struct {
        const char *name;
        int type;
        long len;
        unsigned long long first;
    } typed[] = {
        {"u", NC_UINT, 2, 4000000000ULL},
        {"big", NC_INT64, 3, 9000000000ULL},
        {"us", NC_USHORT, 3, 65535},
        {"flag", NC_UBYTE, 3, 10},
    };
    for (const auto &t : typed) {
        SCOPED_TRACE(t.name);
        const int var = CDF_get_var(t.name);
        ASSERT_EQ(CDF_get_var_info(var, &type, dims), 1);
        EXPECT_EQ(type, t.type);
        EXPECT_EQ(dims[0], t.len);
        unsigned long long first = 0;
        const size_t at[1] = {0};
        ASSERT_EQ(nc_get_var1_ulonglong(id, var, at, &first), NC_NOERR);
        EXPECT_EQ(first, t.first);
    }
    // What the copy cannot hold is not there, and is named.
    const struct {
        const char *name;  // NULL: the groups
        const char *why;
    } left_out[] = {
        {"pairs", "is of a compound type"},
        {"inner", "lies in group /sub, which is not read"},
        {"empty", "lies over dimension none of no length"},
        {nullptr, "its groups /sub are not read"},
        {"d", nullptr},
        {"absent", nullptr},
    };
    for (const auto &l : left_out) {
        SCOPED_TRACE(l.name != nullptr ? l.name : "groups");
        char why[80] = "";
        if (l.name != nullptr) {
            const CDF_quiet quiet;
            EXPECT_EQ(CDF_get_var(l.name) == -1, l.why != nullptr || std::string(l.name) == "absent");
        }
        EXPECT_EQ(CDF_not_read(l.name, why, sizeof why), l.why != nullptr);
        EXPECT_STREQ(why, l.why != nullptr ? l.why : "");
    }
    // Attributes: text, and a string as text (so that a scale that is text is refused by
    // name); several strings are left out, named when read.
    char text[8];
    EXPECT_EQ(CDF_get_glob_att("title", text), 0);
    EXPECT_STREQ(text, "t");
    EXPECT_EQ(CDF_get_glob_att("source", text), 0);
    EXPECT_STREQ(text, "model");
    CDF_print_errors(1);
    vyktest::CaptureStdio cap;
    EXPECT_EQ(CDF_get_glob_att("tags", text), -1);
    cap.finish();
    EXPECT_EQ(cap.err(), "CDF_get_glob_att: " + nc + ": attribute tags holds 2 strings\n");
    char units[4] = "";
    ASSERT_EQ(nc_get_att_text(id, CDF_get_var("d"), "units", units), NC_NOERR);
    EXPECT_STREQ(units, "m");
    ASSERT_EQ(nc_get_att_text(id, CDF_get_var("w"), "units", units), NC_NOERR);
    EXPECT_STREQ(units, "km");
    CDF_packing p;
    char why[80];
    EXPECT_EQ(CDF_get_packing(CDF_get_var("w"), &p, why, sizeof why), -1);
    EXPECT_STREQ(why, "scale_factor is not a number");
}

// A variable larger than one read of the copy is read in slabs of whole chunks along its first
// dimension (here 6,000 rows of 1,000 floats in chunks of 7 rows, 24 MB): every row arrives in
// its place, the last ones of a slab that is not full as well.  The copy is given all the time
// it needs: under the sanitizers on a busy machine it can take longer than a reading's wall-clock
// limit, which is not what this test is about.
TEST_F(Cdf4, LargeVariablesAreCopiedInSlabs)
{
    CdfReaderLimits limits = smallest_cap();
    limits.wall_ms = 600000;
    limits.budget_ms = 600000;
    cdf_hdf5_set_limits(limits);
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

/// The child's copy of the netCDF-4 file at path (all variables, or those of only): the
/// result, the image's size, what ncdump reads in the image (its header and every value; the
/// bytes the library leaves unwritten, such as padding, are no part of it) and the notes.
std::string copy_of(const std::string &path, const std::vector<std::string> *only)
{
    void *image = nullptr;
    size_t size = 0;
    std::string notes;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int r = cdf_hdf5_copy(fd, uint64_t{1} << 30, &image, &size, &notes, only);
    close(fd);
    std::string text = std::to_string(r) + " " + std::to_string(size) + "\n";
    if (image != nullptr) {
        const std::string copy = path + ".image.nc";
        vyktest::write_file(copy, std::string(static_cast<const char *>(image), size));
        const auto dump = run("ncdump " + quote(copy));
        text += dump.status == 0 ? dump.out.substr(dump.out.find('{')) : "ncdump failed\n";
    }
    std::free(image);
    return text + notes;
}

// A netCDF-4 file that starts with its signature is read from memory, one behind a user block
// (h5jam) through its name: both give the same image, value for value, with the same notes, for
// files that ncgen, nccopy and python3-netCDF4 write, each copied whole and for a list of
// variables.
TEST_F(Cdf4, CopyFromMemoryIsTheCopyFromTheFile)
{
    const std::string classic = dir.file("c.nc"), copied = dir.file("copied.nc"),
                      py = dir.file("py.nc");
    vyktest::write_file(dir.file("c.cdl"),
                        "netcdf c {\ndimensions:\n\tstation = UNLIMITED ;\n\tlevel = 3 ;\n"
                        "\tlen = 4 ;\nvariables:\n\tchar id(station, len) ;\n"
                        "\tfloat level(level) ;\n\t\tlevel:units = \"m\" ;\n"
                        "\tfloat u(station, level) ;\n\t\tu:_FillValue = -9999.f ;\n"
                        "\tint hour(station) ;\n\t:title = \"section\" ;\n"
                        "data:\n id = \"AB\", \"CDEF\" ;\n level = 100, 200, 300 ;\n"
                        " u = 1, 2, _, 4, 5, 6 ;\n hour = 0, 1 ;\n}\n");
    ASSERT_EQ(run("ncgen -b -o " + quote(classic) + " " + quote(dir.file("c.cdl"))).status, 0);
    ASSERT_EQ(run("nccopy -k nc4 " + quote(classic) + " " + quote(copied)).status, 0);
    const auto made = run("/usr/bin/python3 -c " + quote(R"(import sys, numpy, netCDF4
with netCDF4.Dataset(sys.argv[1], 'w', format='NETCDF4') as f:
    f.createDimension('time', None)
    f.createDimension('z', 5)
    t = f.createVariable('time', 'f8', ('time',))
    t.units = 'hours since 2024-05-14'
    t[:] = [0, 1, 2]
    w = f.createVariable('w', 'i2', ('time', 'z'), zlib=True, fill_value=-1)
    w.scale_factor = 0.5
    w[:] = numpy.arange(15).reshape(3, 5)
    s = f.createVariable('site', str, ('time',))
    s[:] = numpy.array(['one', 'three', ''], dtype=object)
    f.setncattr_string('source', 'python')
    f.createGroup('extra').createVariable('x', 'i4')
)") + " " + quote(py));
    ASSERT_EQ(made.status, 0) << "python3-netCDF4 is needed: " << made.err;
    vyktest::write_file(dir.file("block.txt"), "a user block\n");
    const std::vector<std::string> some = {"hour", "u", "w", "site", "none"};
    for (const std::string &nc : {copied, py, make_nc4(dir, "g", "netcdf g {\ndimensions:\n"
                                                            "\tn = 2 ;\nvariables:\n"
                                                            "\tuint64 u(n) ;\n\tstring s ;\n"
                                                            "data:\n u = 1, 2 ;\n s = \"x\" ;\n}\n")}) {
        SCOPED_TRACE(nc);
        const std::string jammed = nc + ".jammed";
        const auto jam = run("h5jam -u " + quote(dir.file("block.txt")) + " -i " + quote(nc) +
                             " -o " + quote(jammed));
        ASSERT_EQ(jam.status, 0) << "h5jam is needed (hdf5-tools): " << jam.err;
        for (const std::vector<std::string> *only : {static_cast<decltype(&some)>(nullptr), &some}) {
            const std::string from_memory = copy_of(nc, only);
            EXPECT_EQ(from_memory.substr(0, 2), "0 ");
            EXPECT_NE(from_memory.find("variables:"), std::string::npos);
            EXPECT_TRUE(from_memory == copy_of(jammed, only));
        }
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

// Files whose copy the child refuses, each with its reason: chunks far larger than their
// variables, and values past the image's limit however large they are (a variable whose bytes
// pass 2^64, several whose sum does), none of them read.
TEST_F(Cdf4, FilesThatCannotBeCopiedAreRefusedWithTheirReason)
{
    const struct {
        const char *cdl;
        const char *why;
    } rows[] = {
        {"dimensions:\n\trec = UNLIMITED ;\nvariables:\n\tfloat lat(rec) ;\n"
         "\t\tlat:_ChunkSizes = 2000000 ;\ndata:\n lat = 1, 2 ;\n",
         "chunks far larger than its variables"},
        {"dimensions:\n\ta = 2147483648 ;\n\tb = 2147483648 ;\nvariables:\n"
         "\tdouble x(a, b) ;\n\t\tx:_ChunkSizes = 1, 1024 ;\n",
         "its values pass 1024 MiB"},
        {"dimensions:\n\ta = 1073741824 ;\nvariables:\n\tdouble x(a, a), y(a, a) ;\n",
         "its values pass 1024 MiB"},
    };
    int n = 0;
    for (const auto &row : rows) {
        const std::string name = "r" + std::to_string(n++);
        const std::string nc = make_nc4(dir, name, "netcdf " + name + " {\n" + row.cdl + "}\n");
        EXPECT_EQ(CDF_open(nc.c_str(), 0), -1) << row.cdl;
        char reason[64];
        EXPECT_EQ(CDF_hdf5_failure(nc.c_str(), reason, sizeof reason), 1) << row.cdl;
        EXPECT_STREQ(reason, row.why) << row.cdl;
    }
}

// A reader that cannot be started (here no pipe to it, the process's descriptors spent) fails
// the opening with that reason, which is named when asked; it says nothing about the file, which
// opens as soon as a reader can be started again.
TEST_F(Cdf4, FileWhoseReaderCouldNotStartOpensLater)
{
    const std::string nc = make_nc4(dir, "p",
                                    "netcdf p {\ndimensions:\n\tn = 1 ;\nvariables:\n"
                                    "\tint i(n) ;\ndata:\n i = 7 ;\n}\n");
    cdf_hdf5_set_limits({});  // no reader runs: the opening starts one
    rlimit was{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &was), 0);
    // The lowest free descriptor is the last one allowed: the file opens, no pipe can be made.
    const int next = dup(0);
    ASSERT_GE(next, 0);
    close(next);
    rlimit low = was;
    low.rlim_cur = static_cast<rlim_t>(next) + 1;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    const int id = CDF_open(nc.c_str(), 0);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &was), 0);
    EXPECT_EQ(id, -1);
    char reason[120];
    EXPECT_EQ(CDF_hdf5_failure(nc.c_str(), reason, sizeof reason), 1);
    EXPECT_EQ(std::string(reason).rfind("no pipe to a reader: ", 0), 0u) << reason;

    ASSERT_GE(CDF_open(nc.c_str(), 0), 0);
    ASSERT_EQ(CDF_set_pos(1, 0), 0);
    EXPECT_EQ(CDF_get_long(CDF_get_var("i")), 7);
    EXPECT_EQ(CDF_hdf5_failure(nc.c_str(), reason, sizeof reason), 0);
}

// A reader that names the variables it reads has them copied alone: a variable it never reads
// (here 4 GiB of floats never written, past the copy's limit) costs nothing and the file reads,
// the variable absent; asked for, the same variable is refused by the limit, as every variable
// is when none are named.
TEST_F(Cdf4, OnlyTheVariablesReadAreCopied)
{
    const std::string nc = make_nc4(dir, "u",
                                    "netcdf u {\ndimensions:\n\tn = 2 ;\n\tbig = 1073741824 ;\n"
                                    "variables:\n\tint a(n) ;\n\t\ta:units = \"m\" ;\n"
                                    "\tfloat unused(big) ;\n\t\tunused:_ChunkSizes = 1048576 ;\n"
                                    "\t\tunused:_DeflateLevel = 1 ;\n"
                                    "data:\n a = 4, 5 ;\n}\n");
    const char *a[] = {"a", "id"};
    {
        CDF_only_vars only(a, 2);
        const int id = CDF_open(nc.c_str(), 0);
        ASSERT_GE(id, 0);
        ASSERT_EQ(CDF_set_pos(1, 1), 0);
        EXPECT_EQ(CDF_get_long(CDF_get_var("a")), 5);
        char units[4] = "";
        ASSERT_EQ(nc_get_att_text(id, CDF_get_var("a"), "units", units), NC_NOERR);
        EXPECT_STREQ(units, "m");
        CDF_quiet quiet;
        EXPECT_EQ(CDF_get_var("unused"), -1);
        EXPECT_EQ(CDF_get_dim_size(CDF_get_dim("big")), -1);  // longer than the layer reports
        EXPECT_EQ(CDF_close(), 0);
    }
    const char *unused[] = {"unused"};
    for (const auto &[names, n] : {std::pair{unused, 1}, {static_cast<const char **>(nullptr), 0}}) {
        CDF_only_vars only(names, n);
        EXPECT_EQ(CDF_open(nc.c_str(), 0), -1);
        char why[64];
        EXPECT_EQ(CDF_hdf5_failure(nc.c_str(), why, sizeof why), 1);
        EXPECT_STREQ(why, "its values pass 1024 MiB");
        cdf_hdf5_set_limits(smallest_cap());  // the failure is not remembered: the next asks again
    }
}

// The cap of the image: half the machine's memory or half the room the process's own limits
// leave, and never below 1 GiB (a machine or a limit unknown gives that).
TEST(Cdf4Cap, HalfOfTheMemoryAndNeverBelowOneGiB)
{
    constexpr uint64_t GiB = uint64_t{1} << 30, NONE = UINT64_MAX;
    const struct {
        uint64_t phys, room, cap;
    } rows[] = {
        {16 * GiB, NONE, 8 * GiB}, {16 * GiB, 6 * GiB, 3 * GiB}, {64 * GiB, 1 * GiB, GiB},
        {1 * GiB, NONE, GiB},      {0, NONE, GiB},               {0, 0, GiB},
    };
    for (const auto &row : rows)
        EXPECT_EQ(cdf_image_cap(row.phys, row.room), row.cap) << row.phys << " " << row.room;
    cdf_hdf5_set_limits({});
    EXPECT_GE(cdf_image_max(), CDF_IMAGE_MIN);
    CdfReaderLimits limits;
    limits.image_max = 12345;
    cdf_hdf5_set_limits(limits);
    EXPECT_EQ(cdf_image_max(), 12345u);
}

// A file's time limit: the base, or the time what it stores takes at the rate, when longer,
// never past the most (a base above it stays); no rate, no growth; the largest counts do not
// wrap.
TEST(Cdf4Limit, GrowsWithWhatIsStoredUpToTheMost)
{
    constexpr uint64_t MiB = uint64_t{1} << 20;
    const struct {
        long long base;
        uint64_t stored, rate;
        long long most, limit;
    } rows[] = {
        {20000, 0, 4 * MiB, 600000, 20000},
        {20000, 80 * MiB, 4 * MiB, 600000, 20000},
        {20000, 1000000000, 4 * MiB, 600000, 238418},
        {20000, 40960 * MiB, 4 * MiB, 600000, 600000},
        {20000, UINT64_MAX, UINT64_MAX, 600000, 20000},
        {20000, UINT64_MAX, 1, 600000, 600000},
        {2000, 1024 * MiB, 4 * MiB, 600000, 256000},
        {20000, 1024 * MiB, 0, 600000, 20000},
        {30000, 1024 * MiB, 4 * MiB, 10000, 30000},
    };
    for (const auto &row : rows)
        EXPECT_EQ(cdf_file_limit_ms(row.base, row.stored, row.rate, row.most), row.limit)
            << row.base << " " << row.stored << " " << row.rate << " " << row.most;
}

// The cap bounds what is copied: a file whose values pass it is refused naming it, the same file
// reads under a larger one, and a reader that names what it reads (in any case) has that alone
// copied, with the coordinate variables, within the smaller cap.  The unused variable is 16 MiB
// of floats, deflated and never written (a file of a few kB).
TEST_F(Cdf4, CapCountsTheVariablesCopied)
{
    const std::string nc = make_nc4(dir, "c",
                                    "netcdf c {\ndimensions:\n\tn = 2 ;\n\tbig = 4194304 ;\n"
                                    "variables:\n\tint a(n) ;\n\tfloat n(n) ;\n"
                                    "\tfloat unused(big) ;\n\t\tunused:_ChunkSizes = 1048576 ;\n"
                                    "\t\tunused:_DeflateLevel = 1 ;\n"
                                    "data:\n a = 4, 5 ;\n n = 10, 20 ;\n}\n");
    constexpr uint64_t MiB = uint64_t{1} << 20;
    const char *upper[] = {"A"};
    const struct {
        uint64_t cap;
        const char *const *names;  // null: every variable
        const char *why;           // "" the file opens
        bool unused;               // the unused variable is in the copy
    } rows[] = {
        {8 * MiB, nullptr, "its values pass 8 MiB", false},
        {32 * MiB, nullptr, "", true},
        {8 * MiB, upper, "", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::to_string(row.cap >> 20) + (row.names ? " A" : " all"));
        CdfReaderLimits limits;
        limits.image_max = row.cap;
        cdf_hdf5_set_limits(limits);
        CDF_only_vars only(row.names, row.names ? 1 : 0);
        const int id = CDF_open(nc.c_str(), 0);
        char why[64] = "";
        EXPECT_EQ(CDF_hdf5_failure(nc.c_str(), why, sizeof why), row.why[0] ? 1 : 0);
        EXPECT_STREQ(why, row.why);
        if (row.why[0]) {
            EXPECT_EQ(id, -1);
            continue;
        }
        ASSERT_GE(id, 0);
        ASSERT_EQ(CDF_set_pos(1, 1), 0);
        EXPECT_EQ(CDF_get_long(CDF_get_var("a")), 5);
        EXPECT_EQ(CDF_get_float(CDF_get_var("n")), 20.0f);
        CDF_quiet quiet;
        EXPECT_EQ(CDF_get_var("unused") >= 0, row.unused);
        EXPECT_EQ(CDF_close(), 0);
    }
}

// A reader that names its variables has the coordinate variables of their dimensions copied
// with them, and no other: a profiler file whose unused variable is itself a coordinate variable
// (junk(junk), 16 MiB of floats, deflated and never written) costs what the variables read cost,
// within a cap below the unused one; the coordinate variable of a dimension read (level) is
// there.  Made by python3-netCDF4, as such files come.
TEST_F(Cdf4, OnlyTheCoordinateVariablesOfTheVariablesReadAreCopied)
{
    const std::string nc = dir.file("junk.nc");
    const auto made = run("/usr/bin/python3 -c " + quote(R"(import sys, netCDF4
with netCDF4.Dataset(sys.argv[1], 'w', format='NETCDF4') as f:
    f.createDimension('recNum', None)
    f.createDimension('level', 3)
    f.createDimension('junk', 4194304)
    f.createVariable('level', 'f4', ('level',))[:] = [100, 200, 300]
    f.createVariable('windSpeed', 'f4', ('recNum', 'level'))[:] = [[1, 2, 3], [4, 5, 6]]
    f.createVariable('junk', 'f4', ('junk',), zlib=True, chunksizes=(1048576,))
)") + " " + quote(nc));
    ASSERT_EQ(made.status, 0) << "python3-netCDF4 is needed: " << made.err;
    CdfReaderLimits limits;
    limits.image_max = uint64_t{8} << 20;
    cdf_hdf5_set_limits(limits);
    const char *names[] = {"windSpeed"};
    const CDF_only_vars only(names, 1);
    ASSERT_GE(CDF_open(nc.c_str(), 0), 0);
    ASSERT_EQ(CDF_set_pos(2, 1, 2), 0);
    EXPECT_EQ(CDF_get_float(CDF_get_var("windSpeed")), 6.0f);
    ASSERT_EQ(CDF_set_pos(1, 2), 0);
    EXPECT_EQ(CDF_get_float(CDF_get_var("level")), 300.0f);
    const CDF_quiet quiet;
    EXPECT_EQ(CDF_get_var("junk"), -1);
}

// The notes of what a copy leaves out come from the child that read a hostile file: only lines of
// the three kinds, of their fields, of bounded text without control characters are taken; any
// other answer refuses the image.
TEST(Cdf4Notes, OnlyNotesOfTheirFormAreTaken)
{
    const struct {
        std::string notes;
        size_t entries;  // taken; SIZE_MAX: refused
    } rows[] = {
        {"", 0},
        {"v\tpairs\tis of a compound type\n", 1},
        {"a\t\ttags\tholds 2 strings\na\tw\tunits\tholds 3 strings\n", 2},
        {"g\t/obs\t\ng\t/obs\trecNum\n", 2},
        {"v\tpairs\tis of a compound type", SIZE_MAX},         // no end of line
        {"v\tpairs\n", SIZE_MAX},                              // a field short
        {"v\tpairs\twhy\textra\n", SIZE_MAX},                 // a field more
        {"x\tpairs\twhy\n", SIZE_MAX},                        // no such kind
        {"v\t\twhy\n", SIZE_MAX},                             // no name
        {"v\tpa\x01irs\twhy\n", SIZE_MAX},                   // a control character
        {"v\t" + std::string(400, 'n') + "\twhy\n", SIZE_MAX},  // a name too long
        {"g\t\tname\n", SIZE_MAX},                             // a group without a name
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.notes);
        std::vector<CdfLeftOut> left_out;
        const bool taken = cdf_read_notes(row.notes, &left_out);
        EXPECT_EQ(taken, row.entries != SIZE_MAX);
        EXPECT_EQ(left_out.size(), taken ? row.entries : left_out.size());
    }
    std::string many;
    for (size_t k = 0; k <= CDF_NOTES_ENTRIES; k++)
        many += "v\tv" + std::to_string(k) + "\twhy\n";
    std::vector<CdfLeftOut> left_out;
    EXPECT_FALSE(cdf_read_notes(many, &left_out));
}

}  // namespace
