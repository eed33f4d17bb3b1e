// netCDF access layer: one current file and one current position over the library's version-2
// interface.
//
// Files are untrusted.  The header of a classic file is checked before the library reads it;
// before every transfer the variable's type and number of dimensions are checked against the
// operation (the version-2 calls move values in the variable's own memory form, as many as its
// dimensions say); lengths from the file are checked against the caller's buffers; and 32-bit
// integers are converted to and from the callers' longs.  The library's fatal error option is
// switched off before the first library call.  This file holds the public calls on the current
// file; the files themselves are opened and written in cdf_file.cpp, classic headers are read
// in cdf_classic.cpp and netCDF-4 files screened in cdf_hdf5.cpp.
#include "vykbase.h"
#include "vykmess.h"
#include "vykstr.h"
#include "vykfile.h"
#include "vykcdf.h"
#include "cdf_internal.h"
#include "vyk_state_internal.h"

#include <netcdf.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// The component's state; the member initialisers are the start values.
struct State {
    /// The netCDF id of the current file; -1 when none (a failed open, or after a close).
    int fd = -1;
    /// The current position or range, one entry per dimension; after CDF_set_shape, start
    /// holds the dimension ids of the shape.
    long start[CDF_MAX_DIMS] = {};
    long count[CDF_MAX_DIMS] = {};
    int ndim = 0;
    /// Whether the library's error option has been set by this layer, and the option the
    /// library had before.
    bool started = false;
    int library_options = 0;
};
/// A fresh record, the library's error option as this layer found it.
void reset_record(State &st)
{
    if (st.started) ncopts = st.library_options;
    vyk::fresh(st);
}
State &state() { return vyk::state_record<State>(); }

/// Whether the current file holds every byte that reading the block needs.
bool within_file(const char *func, int var, const long *start, const long *count)
{
    State &st = state();
    return cdf_within_file(st.fd, func, var, start, count);
}

bool fits_nclong(long v)
{
    return v >= INT32_MIN && v <= INT32_MAX;
}

/// A value operation may go ahead: a file is current and a variable is named.
inline bool usable(int var)
{
    State &st = state();
    return st.fd != -1 && var != -1;
}

/// Checks that var has the given type and `dims` dimensions (any number up to CDF_MAX_DIMS when
/// dims is -1), so that the library moves exactly what the caller's memory holds.
bool check_var(const char *func, int var, nc_type type, int dims)
{
    State &st = state();
    cdf_start_library();
    nc_type t;
    int nd = 0;
    if (ncvarinq(st.fd, var, nullptr, &t, &nd, nullptr, nullptr) == -1)
        return false;
    if (t != type) {
        cdf_complain(func, "is of another type", var);
        return false;
    }
    if (dims >= 0 ? nd != dims : nd > CDF_MAX_DIMS) {
        cdf_complain(func, "does not match the current position", var);
        return false;
    }
    return true;
}

/// Values in the current block.
size_t block_size()
{
    State &st = state();
    size_t n = 1;
    for (int i = 0; i < st.ndim; i++)
        n *= static_cast<size_t>(st.count[i]);
    return n;
}

int put1(const char *func, int var, nc_type type, const void *value)
{
    State &st = state();
    if (!usable(var))
        return 0;
    if (!check_var(func, var, type, -1))
        return -1;
    return ncvarput1(st.fd, var, st.start, value) == -1 ? -1 : 0;
}

/// Reads one value; false leaves *value alone.
bool get1(const char *func, int var, nc_type type, void *value)
{
    State &st = state();
    return check_var(func, var, type, -1) && within_file(func, var, st.start, nullptr) &&
           ncvarget1(st.fd, var, st.start, value) != -1;
}

/// One value of a variable of type at the current position; miss when the variable cannot
/// give one.
template <class T> T get_value(const char *func, int var, nc_type type, T miss)
{
    T v;
    if (!usable(var) || !get1(func, var, type, &v))
        return miss;
    return v;
}

int put_block(const char *func, int var, nc_type type, const void *array)
{
    State &st = state();
    if (!usable(var))
        return 0;
    if (array == nullptr || !check_var(func, var, type, st.ndim))
        return -1;
    return ncvarput(st.fd, var, st.start, st.count, array) == -1 ? -1 : 0;
}

template <class T> int get_block(const char *func, int var, nc_type type, T *array, T miss)
{
    State &st = state();
    if (!usable(var) || array == nullptr)
        return -1;
    if (cdf_read_typed(func, var, type, st.ndim, st.start, st.count, array))
        return 0;
    std::fill_n(array, block_size(), miss);
    return -1;
}

int def_over_shape(const char *name, nc_type type)
{
    State &st = state();
    int dims[CDF_MAX_DIMS];
    for (int i = 0; i < st.ndim; i++)
        dims[i] = static_cast<int>(st.start[i]);
    return CDF_def_var_list(name, type, st.ndim, dims);
}

int put_att(int id, const char *name, nc_type type, int len, const void *value)
{
    State &st = state();
    cdf_start_library();
    return ncattput(st.fd, id, name, type, len, value) == -1 ? -1 : 0;
}

int put_text_att(int id, const char *name, const char *value)
{
    if (name == nullptr || value == nullptr)
        return -1;
    return put_att(id, name, NC_CHAR, static_cast<int>(std::strlen(value)), value);
}

bool valid_entries(int num, const long *a)
{
    if (num < 0 || num > CDF_MAX_DIMS || (num > 0 && a == nullptr))
        return false;
    for (int i = 0; i < num; i++)
        if (a[i] < 0)
            return false;
    return true;
}

/// Sets the first num entries; the rest start at 0 with a count of 1.
void set_entries(int num, const long *s, const long *c)
{
    State &st = state();
    for (int i = 0; i < CDF_MAX_DIMS; i++) {
        st.start[i] = i < num ? s[i] : 0;
        st.count[i] = i < num && c != nullptr ? c[i] : 1;
    }
    st.ndim = num;
}

/// Calls take(T()) with T the memory form of the numeric external type t and gives its result;
/// false for any other type.
template <class F> bool as_number_type(nc_type t, F take)
{
    switch (t) {
    case NC_BYTE: return take(static_cast<signed char>(0));
    case NC_SHORT: return take(static_cast<short>(0));
    case NC_INT: return take(nclong{0});
    case NC_FLOAT: return take(0.0f);
    case NC_DOUBLE: return take(0.0);
    case NC_UBYTE: return take(static_cast<unsigned char>(0));
    case NC_USHORT: return take(static_cast<unsigned short>(0));
    case NC_UINT: return take(0u);
    case NC_INT64: return take(0LL);
    case NC_UINT64: return take(0ULL);
    default: return false;
    }
}

bool numeric(nc_type type)
{
    return as_number_type(type, [](auto) { return true; });
}

/// The numeric variable var (of type t): ok when it has dims dimensions (any number up to
/// CDF_MAX_DIMS for -1: one value), with the warning otherwise.
bool number_var(const char *func, int var, nc_type *t, int dims)
{
    State &st = state();
    cdf_start_library();
    int nd = 0;
    if (ncvarinq(st.fd, var, nullptr, t, &nd, nullptr, nullptr) == -1)
        return false;
    if (!numeric(*t)) {
        cdf_complain(func, "is not numeric", var);
        return false;
    }
    if (dims >= 0 ? nd != dims : nd > CDF_MAX_DIMS) {
        cdf_complain(func, "does not match the current position", var);
        return false;
    }
    return true;
}

/// One value of a numeric variable at the current position, as stored: false when it cannot
/// be read.
bool get_number(int var, double *out)
{
    State &st = state();
    nc_type t;
    if (!usable(var) || !number_var("CDF_get_number", var, &t, -1) ||
        !within_file("CDF_get_number", var, st.start, nullptr))
        return false;
    return as_number_type(t, [var, out, &st](auto zero) {
        decltype(zero) v;
        if (ncvarget1(st.fd, var, st.start, &v) == -1)
            return false;
        *out = static_cast<double>(v);
        return true;
    });
}

/// The current block of a numeric variable, as stored: false when it cannot be read (array
/// then all -9999).
bool get_numbers(int var, double *array)
{
    State &st = state();
    const bool ok = usable(var) && cdf_read_numbers("CDF_get_number_array", var, st.ndim,
                                                    st.start, st.count, array);
    if (!ok)
        std::fill_n(array, block_size(), static_cast<double>(VYK_MISS));
    return ok;
}

/// Makes id (a file just opened, or -1) current, with its layout kept.
int become_current(int id, CdfFileLayout *layout)
{
    State &st = state();
    st.fd = cdf_keep_layout(id, layout);
    return st.fd;
}

}  // namespace

int cdf_current_fd()
{
    State &st = state();
    return st.fd;
}

void cdf_start_library()
{
    State &st = state();
    if (!st.started) {
        st.library_options = ncopts;
        ncopts &= ~NC_FATAL;
        st.started = true;
    }
}

std::string cdf_file_name(int id)
{
    if (const std::string *name = cdf_kept_name(id))
        return *name;  // the library knows it by this process's link to it
    size_t len = 0;
    if (id >= 0 && nc_inq_path(id, &len, nullptr) == NC_NOERR && len > 0 && len < 65536) {
        std::string path(len + 1, '\0');
        if (nc_inq_path(id, &len, path.data()) == NC_NOERR) {
            path.resize(std::strlen(path.c_str()));
            return path;
        }
    }
    return "netCDF file " + std::to_string(id);
}

void cdf_complain(const char *func, const char *what, int var)
{
    State &st = state();
    if (!(ncopts & NC_VERBOSE))
        return;
    char name[NC_MAX_NAME + 1];
    if (nc_inq_varname(st.fd, var, name) != NC_NOERR)
        std::snprintf(name, sizeof name, "%d", var);
    MESS_print(M_WARN, "%s: %s: variable %s %s\n", func, cdf_file_name(st.fd).c_str(), name,
               what);
}

bool cdf_att_left_out(int id, int var, const char *att, std::string *why)
{
    char name[NC_MAX_NAME + 1] = "";
    if (var != NC_GLOBAL && nc_inq_varname(id, var, name) != NC_NOERR)
        return false;
    return cdf_left_out(id, name, att, why);
}

bool cdf_read_typed(const char *func, int var, int type, int nd, const long *start,
                    const long *count, void *out)
{
    State &st = state();
    return check_var(func, var, static_cast<nc_type>(type), nd) &&
           within_file(func, var, start, count) && ncvarget(st.fd, var, start, count, out) != -1;
}

bool cdf_read_numbers(const char *func, int var, int nd, const long *start, const long *count,
                      double *out)
{
    State &st = state();
    nc_type t;
    if (!number_var(func, var, &t, nd) || !within_file(func, var, start, count))
        return false;
    size_t n = 1;
    for (int i = 0; i < nd; i++)
        n *= static_cast<size_t>(count[i]);
    return as_number_type(t, [&](auto zero) {
        using T = decltype(zero);
        if constexpr (std::is_same_v<T, double>) {
            return ncvarget(st.fd, var, start, count, out) != -1;
        } else {
            // A few values (one of a record) need no allocation.
            constexpr size_t SMALL = 64;
            T small[SMALL];
            std::vector<T> large(n > SMALL ? n : 0);
            T *values = n > SMALL ? large.data() : small;
            if (ncvarget(st.fd, var, start, count, values) == -1)
                return false;
            std::copy(values, values + n, out);
            return true;
        }
    });
}

// ---------------------------------------------------------------------------------------------
// File and definitions
// ---------------------------------------------------------------------------------------------

int CDF_set_fd(int val)
{
    State &st = state();
    st.fd = val;
    return 0;
}

int CDF_print_errors(int val)
{
    State &st = state();
    if (!st.started) st.library_options = ncopts;
    ncopts = val == 1 ? NC_VERBOSE : 0;
    st.started = true;
    return 0;
}

CDF_quiet::CDF_quiet() : saved_(ncopts) { ncopts = 0; }

CDF_quiet::~CDF_quiet() { ncopts = saved_; }

int CDF_open(const char *filename, int access)
{
    State &st = state();
    if (access < 0 || access > 2)
        return st.fd;
    cdf_start_library();
    if (filename == nullptr) {
        st.fd = -1;
        return -1;
    }
    int id;
    CdfFileLayout layout;
    if (access == 1) {
        id = CDF_create_output(filename);
    } else if (!FILE_input_ok(filename, "CDF_open")) {  // a FIFO would hold the opening
        id = -1;
    } else if (access == 2) {
        id = CDF_update_output(filename, "CDF_open");
    } else {
        id = cdf_open_named_input(filename, &layout, "CDF_open");
    }
    return become_current(id, &layout);
}

int CDF_open_fd(const char *filename, int fd)
{
    State &st = state();
    cdf_start_library();
    if (filename == nullptr || fd < 0) {
        st.fd = -1;
        return -1;
    }
    CdfFileLayout layout;
    return become_current(cdf_open_for_reading(filename, fd, &layout), &layout);
}

int CDF_open_input(const char *filename, const char *who)
{
    cdf_start_library();
    if (who == nullptr)
        who = "CDF_open_input";
    if (filename == nullptr || !FILE_input_ok(filename, who))
        return -1;
    CdfFileLayout layout;
    return cdf_keep_layout(cdf_open_named_input(filename, &layout, who), &layout);
}

int CDF_close_input(int id)
{
    State &st = state();
    if (id < 0)
        return -1;
    cdf_start_library();
    const bool closed = ncclose(id) != -1;
    cdf_drop_layout(id);
    if (st.fd == id)
        st.fd = -1;
    return closed ? 0 : -1;
}

int CDF_file_form(int fd)
{
    struct stat sb;
    if (fd < 0 || fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode))
        return CDF_FORM_NONE;
    if (cdf_classic_magic(fd))
        return CDF_FORM_CLASSIC;
    const bool hdf5 = cdf_hdf5_offset(fd, static_cast<uint64_t>(sb.st_size)) != CDF_NO_OFFSET;
    return hdf5 ? CDF_FORM_HDF5 : CDF_FORM_NONE;
}

int CDF_header_ok(const char *filename, const char *who)
{
    cdf_start_library();
    if (filename == nullptr)
        return 0;
    const int fd = open(filename, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd == -1)
        return 1;  // the library reports it
    CdfFileLayout unused;
    const int r = cdf_checked_header(filename, fd, nullptr, &unused,
                                 who != nullptr ? who : "CDF_header_ok");
    close(fd);
    return r == 0 ? 0 : 1;
}

int CDF_def_dim(const char *name, int size)
{
    State &st = state();
    if (name == nullptr)
        return -1;
    cdf_start_library();
    return ncdimdef(st.fd, name, size);
}

int CDF_end_def()
{
    State &st = state();
    cdf_start_library();
    return ncendef(st.fd) == -1 ? -1 : 0;
}

int CDF_close()
{
    State &st = state();
    if (st.fd == -1)
        return -1;
    return CDF_close_output(st.fd, 0);
}

int CDF_close_output(int id, int failed)
{
    State &st = state();
    if (id < 0)
        return -1;
    cdf_start_library();
    if (!cdf_is_output(id) && !cdf_is_update(id))
        return CDF_close_input(id) == 0 && failed == 0 ? 0 : -1;
    if (st.fd == id)
        st.fd = -1;
    return cdf_is_update(id) ? cdf_finish_update(id, failed) : cdf_finish_output(id, failed);
}

int CDF_get_dim(const char *name)
{
    State &st = state();
    if (name == nullptr)
        return -1;
    cdf_start_library();
    return ncdimid(st.fd, name);
}

int CDF_get_var(const char *name)
{
    State &st = state();
    if (name == nullptr)
        return -1;
    cdf_start_library();
    return ncvarid(st.fd, name);
}

int CDF_not_read(const char *name, char *why, size_t size)
{
    State &st = state();
    std::string text;
    if (st.fd == -1 || !cdf_left_out(st.fd, name, nullptr, &text))
        return 0;
    if (why != nullptr && size > 0)
        strfcpy(why, size, text.c_str(), text.size());
    return 1;
}

int CDF_get_dim_size(int dim)
{
    State &st = state();
    cdf_start_library();
    if (dim == -1 && (ncinquire(st.fd, nullptr, nullptr, nullptr, &dim) == -1 || dim < 0))
        return -1;
    long len = 0;
    if (ncdiminq(st.fd, dim, nullptr, &len) == -1)
        return -1;
    if (len < 0 || len > CDF_MAX_DIM_SIZE) {
        char name[NC_MAX_NAME + 1];
        if (nc_inq_dimname(st.fd, dim, name) != NC_NOERR)
            std::snprintf(name, sizeof name, "%d", dim);
        if (ncopts & NC_VERBOSE)
            MESS_print(M_WARN, "CDF_get_dim_size: %s: dimension %s is too long (%ld)\n",
                       cdf_file_name(st.fd).c_str(), name, len);
        return -1;
    }
    return static_cast<int>(len);
}

int CDF_get_var_info(int var, int *type, long *dims)
{
    State &st = state();
    if (st.fd == -1 || var < 0)
        return -1;
    cdf_start_library();
    nc_type t;
    int nd = 0, ids[NC_MAX_VAR_DIMS];
    if (ncvarinq(st.fd, var, nullptr, &t, &nd, ids, nullptr) == -1 || nd < 0 || nd > CDF_MAX_DIMS)
        return -1;
    for (int k = 0; k < nd; k++) {
        long len = 0;
        if (ncdiminq(st.fd, ids[k], nullptr, &len) == -1 || len < 0 || len > CDF_MAX_DIM_SIZE)
            return -1;
        if (dims != nullptr)
            dims[k] = len;
    }
    if (type != nullptr)
        *type = t;
    return nd;
}

int CDF_def_var_list(const char *name, int type, int ndims, const int *dims)
{
    State &st = state();
    if (name == nullptr || ndims < 0 || ndims > CDF_MAX_DIMS || (ndims > 0 && dims == nullptr))
        return -1;
    cdf_start_library();
    return ncvardef(st.fd, name, static_cast<nc_type>(type), ndims, dims);
}

int CDF_def_float_var(const char *name)
{
    return def_over_shape(name, NC_FLOAT);
}

int CDF_def_long_var(const char *name)
{
    return def_over_shape(name, NC_INT);
}

int CDF_def_short_var(const char *name)
{
    return def_over_shape(name, NC_SHORT);
}

int CDF_def_byte_var(const char *name)
{
    return def_over_shape(name, NC_BYTE);
}

int CDF_def_char_var(const char *name)
{
    return def_over_shape(name, NC_CHAR);
}

// ---------------------------------------------------------------------------------------------
// Shape and position
// ---------------------------------------------------------------------------------------------

int CDF_set_shape_list(int num, const long *dims)
{
    if (!valid_entries(num, dims))
        return -1;
    set_entries(num, dims, nullptr);
    return 0;
}

int CDF_set_pos_list(int num, const long *index)
{
    if (!valid_entries(num, index))
        return -1;
    set_entries(num, index, nullptr);
    return 0;
}

int CDF_set_range_list(int num, const long *s, const long *c)
{
    if (!valid_entries(num, s) || !valid_entries(num, c))
        return -1;
    set_entries(num, s, c);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Attributes
// ---------------------------------------------------------------------------------------------

int CDF_put_glob_att(const char *name, const char *value)
{
    return put_text_att(NC_GLOBAL, name, value);
}

int CDF_get_glob_att(const char *name, char *value, int size)
{
    State &st = state();
    if (value == nullptr || size <= 0)
        return -1;
    value[0] = '\0';
    if (name == nullptr)
        return -1;
    cdf_start_library();
    nc_type type;
    int len = 0;
    std::string why;
    if (cdf_att_left_out(st.fd, NC_GLOBAL, name, &why)) {
        if (ncopts & NC_VERBOSE)
            MESS_print(M_WARN, "CDF_get_glob_att: %s: attribute %s %s\n",
                       cdf_file_name(st.fd).c_str(), name, why.c_str());
        return -1;
    }
    if (ncattinq(st.fd, NC_GLOBAL, name, &type, &len) == -1)
        return -1;
    const size_t value_size = cdf_value_size(type, 1);  // the classic types
    const size_t bytes = static_cast<size_t>(std::max(len, 0)) * value_size;
    if (value_size == 0 || bytes > static_cast<size_t>(CDF_MAX_ATT_SIZE)) {
        if (ncopts & NC_VERBOSE)
            MESS_print(M_WARN, "CDF_get_glob_att: %s: attribute %s is not readable\n",
                       cdf_file_name(st.fd).c_str(), name);
        return -1;
    }
    if (bytes < static_cast<size_t>(size)) {
        if (ncattget(st.fd, NC_GLOBAL, name, value) == -1) {
            value[0] = '\0';
            return -1;
        }
        value[bytes] = '\0';
        return 0;
    }
    // Longer than the caller's field: read it whole and keep what fits.
    std::vector<char> whole(bytes);
    if (ncattget(st.fd, NC_GLOBAL, name, whole.data()) == -1)
        return -1;
    strfcpy(value, static_cast<size_t>(size), whole.data(), whole.size());
    return 0;
}

int CDF_put_base_att(int id, const char *long_name, const char *units)
{
    int r = 0;
    if (long_name != nullptr && put_text_att(id, "long_name", long_name) == -1)
        r = -1;
    if (units != nullptr && put_text_att(id, "units", units) == -1)
        r = -1;
    return r;
}

int CDF_put_float_range_att(int id, float min, float max)
{
    const float range[2] = {min, max};
    return put_att(id, "valid_range", NC_FLOAT, 2, range);
}

int CDF_put_long_range_att(int id, long min, long max)
{
    if (!fits_nclong(min) || !fits_nclong(max))
        return -1;
    const nclong range[2] = {static_cast<nclong>(min), static_cast<nclong>(max)};
    return put_att(id, "valid_range", NC_INT, 2, range);
}

int CDF_put_fill_att(int id)
{
    const float fill = VYK_MISS;
    return put_att(id, "_FillValue", NC_FLOAT, 1, &fill);
}

int CDF_put_long_fill_att(int id, long val)
{
    if (!fits_nclong(val))
        return -1;
    const nclong fill = static_cast<nclong>(val);
    return put_att(id, "_FillValue", NC_INT, 1, &fill);
}

// ---------------------------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------------------------

int CDF_put_float(int var, float value)
{
    return put1("CDF_put_float", var, NC_FLOAT, &value);
}

int CDF_put_double(int var, double value)
{
    return put1("CDF_put_double", var, NC_DOUBLE, &value);
}

int CDF_put_long(int var, long value)
{
    if (!usable(var))
        return 0;
    if (!fits_nclong(value))
        return -1;
    const nclong v = static_cast<nclong>(value);
    return put1("CDF_put_long", var, NC_INT, &v);
}

int CDF_put_short(int var, short value)
{
    return put1("CDF_put_short", var, NC_SHORT, &value);
}

int CDF_put_byte(int var, char value)
{
    return put1("CDF_put_byte", var, NC_BYTE, &value);
}

int CDF_put_char(int var, char value)
{
    return put1("CDF_put_char", var, NC_CHAR, &value);
}

int CDF_put_float_array(int var, const float *array)
{
    return put_block("CDF_put_float_array", var, NC_FLOAT, array);
}

int CDF_put_byte_array(int var, const char *array)
{
    return put_block("CDF_put_byte_array", var, NC_BYTE, array);
}

int CDF_put_str(int var, const char *str)
{
    State &st = state();
    if (!usable(var))
        return 0;
    if (str == nullptr || st.ndim >= CDF_MAX_DIMS ||
        !check_var("CDF_put_str", var, NC_CHAR, st.ndim + 1))
        return -1;
    // The position names one string: a count of 1 in every dimension but the text's own.
    long s[CDF_MAX_DIMS], c[CDF_MAX_DIMS];
    std::copy_n(st.start, st.ndim, s);
    std::fill_n(c, st.ndim, 1L);
    s[st.ndim] = 0;
    c[st.ndim] = static_cast<long>(std::strlen(str)) + 1;
    return ncvarput(st.fd, var, s, c, str) == -1 ? -1 : 0;
}

float CDF_get_float(int var)
{
    return get_value<float>("CDF_get_float", var, NC_FLOAT, VYK_MISS);
}

double CDF_get_double(int var)
{
    return get_value<double>("CDF_get_double", var, NC_DOUBLE, VYK_MISS);
}

long CDF_get_long(int var)
{
    return get_value<nclong>("CDF_get_long", var, NC_INT, VYK_MISS);
}

char CDF_get_byte(int var)
{
    return get_value<char>("CDF_get_byte", var, NC_BYTE, -1);
}

char CDF_get_char(int var)
{
    return get_value<char>("CDF_get_char", var, NC_CHAR, ' ');
}

int CDF_get_float_array(int var, float *array)
{
    return get_block("CDF_get_float_array", var, NC_FLOAT, array, VYK_MISS_F);
}

int CDF_get_double_array(int var, double *array)
{
    return get_block("CDF_get_double_array", var, NC_DOUBLE, array, static_cast<double>(VYK_MISS));
}

int CDF_get_byte_array(int var, char *array)
{
    return get_block("CDF_get_byte_array", var, NC_BYTE, array, static_cast<char>(-1));
}

bool CDF_is_number_type(int type)
{
    return numeric(static_cast<nc_type>(type));
}

double CDF_get_number(int var)
{
    double v;
    return get_number(var, &v) ? v : VYK_MISS;
}

int CDF_get_number_array(int var, double *array)
{
    if (array == nullptr || !usable(var))
        return -1;
    return get_numbers(var, array) ? 0 : -1;
}

double CDF_get_value(int var, const CDF_packing &p)
{
    double v;
    return get_number(var, &v) ? CDF_unpack(p, v) : VYK_MISS;
}

int CDF_get_values(int var, const CDF_packing &p, double *array)
{
    if (array == nullptr || !usable(var))
        return -1;
    if (!get_numbers(var, array))
        return -1;
    const size_t n = block_size();
    for (size_t k = 0; k < n; k++)
        array[k] = CDF_unpack(p, array[k]);
    return 0;
}

int CDF_get_str(int var, int len, char *str)
{
    State &st = state();
    if (!usable(var) || str == nullptr || len < 0)
        return 0;
    long s[CDF_MAX_DIMS], c[CDF_MAX_DIMS];
    if (st.ndim < CDF_MAX_DIMS && check_var("CDF_get_str", var, NC_CHAR, st.ndim + 1)) {
        std::copy_n(st.start, st.ndim, s);
        std::fill_n(c, st.ndim, 1L);
        s[st.ndim] = 0;
        c[st.ndim] = len;
        if (within_file("CDF_get_str", var, s, c) && ncvarget(st.fd, var, s, c, str) != -1) {
            str[len] = '\0';
            return 1;
        }
    }
    str[0] = '\0';
    return 0;
}
