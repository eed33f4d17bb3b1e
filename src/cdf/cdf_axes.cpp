// netCDF access layer: variables read by their dimensions.  A reader names the dimensions it
// reads a variable by; the file may store them in any order.  The dimensions are matched once
// (CDF_get_axes), and every read then takes the block from the file in the file's order: when
// the axes of more than one entry come in the reader's order the values arrive as the reader
// wants them and are read straight into its array, as CDF_get_values reads; otherwise they are
// put into the reader's order after the read.
#include "vykbase.h"
#include "vykcdf.h"
#include "cdf_internal.h"

#include <netcdf.h>

#include <algorithm>
#include <vector>

namespace {

/// The name of dimension dim of the current file, for messages.
std::string dim_name(int dim)
{
    char name[NC_MAX_NAME + 1] = "";
    if (nc_inq_dimname(cdf_current_fd(), dim, name) != NC_NOERR)
        return std::to_string(dim);
    return name;
}

/// Whether start and count (n entries each) are a block the axes can hold.
bool valid_block(const CDF_axes &a, const long *start, const long *count)
{
    if (a.n < 0 || a.n > CDF_MAX_DIMS || a.nd < 0 || a.nd > CDF_MAX_DIMS ||
        (a.n > 0 && (start == nullptr || count == nullptr)))
        return false;
    for (int i = 0; i < a.n; i++)
        if (start[i] < 0 || count[i] < 0 || a.at[i] < 0 || a.at[i] >= a.nd)
            return false;
    return true;
}

size_t block_size(const CDF_axes &a, const long *count)
{
    size_t n = 1;
    for (int i = 0; i < a.n; i++)
        n *= static_cast<size_t>(count[i]);
    return n;
}

/// The file's start and count (a.nd entries) of a block given along the axes: the dimensions
/// the reader does not name at 0, one entry.
void stored_block(const CDF_axes &a, const long *start, const long *count, long *s, long *c)
{
    std::fill_n(s, a.nd, 0L);
    std::fill_n(c, a.nd, 1L);
    for (int i = 0; i < a.n; i++) {
        s[a.at[i]] = start[i];
        c[a.at[i]] = count[i];
    }
}

/// Whether the axes of more than one entry in the block come in the reader's order: the values
/// then arrive in the reader's order as they stand in the file.
bool as_stored(const CDF_axes &a, const long *count)
{
    int last = -1;
    for (int i = 0; i < a.n; i++) {
        if (count[i] <= 1)
            continue;
        if (a.at[i] < last)
            return false;
        last = a.at[i];
    }
    return true;
}

/// Puts the values of a block read in the file's order (stored) into the reader's (out).
template <class T> void reorder(const CDF_axes &a, const long *count, const T *stored, T *out)
{
    long c[CDF_MAX_DIMS] = {}, stride[CDF_MAX_DIMS] = {}, step[CDF_MAX_DIMS] = {};
    long index[CDF_MAX_DIMS] = {};
    std::fill_n(c, a.nd, 1L);
    for (int i = 0; i < a.n; i++)
        c[a.at[i]] = count[i];
    long s = 1;
    for (int k = a.nd - 1; k >= 0; k--) {
        stride[k] = s;
        s *= c[k];
    }
    for (int i = 0; i < a.n; i++)
        step[i] = stride[a.at[i]];
    const size_t n = block_size(a, count);
    long from = 0;
    for (size_t o = 0; o < n; o++) {
        out[o] = stored[from];
        for (int i = a.n - 1; i >= 0; i--) {
            if (++index[i] < count[i]) {
                from += step[i];
                break;
            }
            from -= step[i] * (count[i] - 1);
            index[i] = 0;
        }
    }
}

/// Reads a block along the axes into out (the reader's order) with read(s, c, buffer), which
/// reads the file's block s/c in the file's order.
template <class T, class Read>
bool read_along(const CDF_axes &a, const long *start, const long *count, T *out, Read read)
{
    long s[CDF_MAX_DIMS], c[CDF_MAX_DIMS];
    stored_block(a, start, count, s, c);
    if (as_stored(a, count))
        return read(s, c, out);
    std::vector<T> stored(block_size(a, count));
    if (!read(s, c, stored.data()))
        return false;
    reorder(a, count, stored.data(), out);
    return true;
}

bool numbers_along(const char *func, int var, const CDF_axes &a, const long *start,
                   const long *count, double *array)
{
    if (array == nullptr || !valid_block(a, start, count))
        return false;
    const bool ok = cdf_current_fd() != -1 && var != -1 &&
                    read_along(a, start, count, array, [&](const long *s, const long *c, double *o) {
                        return cdf_read_numbers(func, var, a.nd, s, c, o);
                    });
    if (!ok)
        std::fill_n(array, block_size(a, count), static_cast<double>(VYK_MISS));
    return ok;
}

}  // namespace

int CDF_get_axes(int var, int n, const int *dims, CDF_axes *axes, char *why, size_t size)
{
    if (axes == nullptr || n < 0 || n > CDF_MAX_DIMS || (n > 0 && dims == nullptr))
        return cdf_fault(why, size, "is not read (no axes)");
    *axes = CDF_axes();
    const int fd = cdf_current_fd();
    cdf_start_library();
    int nd = 0, ids[NC_MAX_VAR_DIMS];
    if (fd == -1 || var < 0 || nc_inq_varndims(fd, var, &nd) != NC_NOERR || nd < 0)
        return cdf_fault(why, size, "cannot be read");
    if (nd > CDF_MAX_DIMS)
        return cdf_fault(why, size, "has %d dimensions, more than are read", nd);
    long lens[CDF_MAX_DIMS] = {};
    if (nc_inq_vardimid(fd, var, ids) != NC_NOERR)
        return cdf_fault(why, size, "cannot be read");
    for (int k = 0; k < nd; k++) {
        size_t len = 0;
        if (nc_inq_dimlen(fd, ids[k], &len) != NC_NOERR ||
            len > static_cast<size_t>(CDF_MAX_DIM_SIZE))
            return cdf_fault(why, size, "has dimension %s, which is too long",
                             dim_name(ids[k]).c_str());
        lens[k] = static_cast<long>(len);
    }
    bool used[CDF_MAX_DIMS] = {};
    int other = -1, named = 0;
    for (int i = 0; i < n; i++) {
        if (dims[i] == CDF_OTHER_DIM) {
            if (other >= 0)
                return cdf_fault(why, size, "is not read (two axes left)");
            other = i;
            continue;
        }
        int dim = dims[i];
        if (dim == -1 && (nc_inq_unlimdim(fd, &dim) != NC_NOERR || dim < 0))
            return cdf_fault(why, size, "has no record dimension");
        int at = -1;
        for (int k = 0; k < nd; k++) {
            if (ids[k] != dim)
                continue;
            if (at >= 0)
                return cdf_fault(why, size, "has dimension %s twice", dim_name(dim).c_str());
            at = k;
        }
        if (at < 0)
            return cdf_fault(why, size, "has no dimension %s", dim_name(dim).c_str());
        if (used[at])
            return cdf_fault(why, size, "is not read (dimension %s named twice)",
                             dim_name(dim).c_str());
        used[at] = true;
        axes->at[i] = at;
        named++;
    }
    // The axis left over takes the one dimension left of more than one entry, else the last
    // one left; every other dimension left must hold one entry.
    int left = -1, longer = -1;
    for (int k = 0; k < nd; k++) {
        if (used[k])
            continue;
        left = k;
        if (lens[k] <= 1)
            continue;
        if (other >= 0 && longer < 0) {
            longer = k;
            continue;
        }
        if (other >= 0)
            return cdf_fault(why, size, "has dimensions %s and %s where one is read",
                             dim_name(ids[longer]).c_str(), dim_name(ids[k]).c_str());
        return cdf_fault(why, size, "has dimension %s of %ld entries besides those read",
                         dim_name(ids[k]).c_str(), lens[k]);
    }
    if (other >= 0) {
        if (left < 0)
            return cdf_fault(why, size, "has %d dimensions where %d are read", nd, named + 1);
        axes->at[other] = longer >= 0 ? longer : left;
    }
    axes->n = n;
    axes->nd = nd;
    for (int i = 0; i < n; i++)
        axes->len[i] = lens[axes->at[i]];
    return 0;
}

int CDF_get_record_axes(int var, int dim, CDF_axes *axes, char *why, size_t size)
{
    int nd = -1;
    if (axes != nullptr && cdf_current_fd() != -1 && var >= 0 &&
        nc_inq_varndims(cdf_current_fd(), var, &nd) == NC_NOERR && nd == 0) {
        *axes = CDF_axes();
        return 0;
    }
    return CDF_get_axes(var, 1, &dim, axes, why, size);
}

int CDF_get_values_along(int var, const CDF_axes &axes, const CDF_packing &p, const long *start,
                         const long *count, double *array)
{
    if (!numbers_along("CDF_get_values_along", var, axes, start, count, array))
        return -1;
    const size_t n = block_size(axes, count);
    for (size_t k = 0; k < n; k++)
        array[k] = CDF_unpack(p, array[k]);
    return 0;
}

int CDF_get_numbers_along(int var, const CDF_axes &axes, const long *start, const long *count,
                          double *array)
{
    return numbers_along("CDF_get_numbers_along", var, axes, start, count, array) ? 0 : -1;
}

int CDF_get_floats_along(int var, const CDF_axes &axes, const long *start, const long *count,
                         float *array)
{
    if (array == nullptr || !valid_block(axes, start, count))
        return -1;
    const bool ok = cdf_current_fd() != -1 && var != -1 &&
                    read_along(axes, start, count, array, [&](const long *s, const long *c, float *o) {
                        return cdf_read_typed("CDF_get_floats_along", var, NC_FLOAT, axes.nd, s,
                                              c, o);
                    });
    if (!ok)
        std::fill_n(array, block_size(axes, count), VYK_MISS_F);
    return ok ? 0 : -1;
}

int CDF_get_str_along(int var, const CDF_axes &axes, const long *start, int len, char *str)
{
    if (str == nullptr || len < 0 || axes.n < 1 || axes.n > CDF_MAX_DIMS ||
        (axes.n > 1 && start == nullptr)) {
        if (str != nullptr)
            str[0] = '\0';
        return 0;
    }
    long s[CDF_MAX_DIMS], c[CDF_MAX_DIMS];
    std::copy_n(start, axes.n - 1, s);
    std::fill_n(c, axes.n - 1, 1L);
    s[axes.n - 1] = 0;
    c[axes.n - 1] = len;
    // One axis of more than one entry: the characters arrive in order whatever the file's.
    const bool ok = valid_block(axes, s, c) && cdf_current_fd() != -1 && var != -1 &&
                    read_along(axes, s, c, str, [&](const long *fs, const long *fc, char *o) {
                        return cdf_read_typed("CDF_get_str_along", var, NC_CHAR, axes.nd, fs, fc,
                                              o);
                    });
    str[ok ? len : 0] = '\0';
    return ok ? 1 : 0;
}
