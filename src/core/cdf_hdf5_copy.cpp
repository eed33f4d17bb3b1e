// The copy of a netCDF-4 file into a classic image in memory, made by the child process that
// reads such a file (cdf_hdf5.cpp), so that the program reads the image as it reads classic
// files.  The root group is copied: its dimensions, its variables of the types a classic file
// holds (in a CDF-5 image when one of them is an unsigned or 64-bit integer), their attributes
// and the global ones.  Strings, compound, variable-length, enumerated and opaque types and
// subgroups have no classic form and are left out, as the access layer reads none of them.
//
// Every variable is read once, whole or in slabs of whole chunks along its first dimension, so
// that no chunk is inflated twice; a variable whose chunks are far larger than its values (a
// chunk of millions of records in a file of a few) is refused before anything is read.
#include "cdf_internal.h"

#include <netcdf.h>
#include <netcdf_mem.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

/// Bytes of values read at once (a slab holds at least one chunk's rows).
constexpr uint64_t SLAB_BYTES = uint64_t{16} << 20;
/// The chunk cache of every variable: each chunk is read once, so a small one is enough.
constexpr size_t CHUNK_CACHE = size_t{4} << 20;
constexpr size_t CHUNK_CACHE_SLOTS = 1009;
/// A chunk may hold up to twice its variable's values and this much more (small variables of a
/// few records have chunks of a few thousand values); a larger one is refused.
constexpr uint64_t CHUNK_SLACK = uint64_t{1} << 20;
/// Header bytes that one dimension, variable or attribute takes besides its name and values.
constexpr uint64_t HEADER_ENTRY = 64;
/// Bytes of values that one attribute may hold (the layer reads far shorter ones).
constexpr uint64_t ATT_LIMIT = uint64_t{1} << 24;

using wide = unsigned __int128;

struct Dim {
    int id = -1;       // in the netCDF-4 file
    std::string name;
    size_t len = 0;
    bool record = false;  // the image's record dimension
    bool left_out = false;  // a fixed dimension of no length, which a classic file cannot hold
    int out = -1;      // in the image
};

struct Var {
    int id = -1;
    std::string name;
    nc_type type = NC_NAT;
    std::vector<size_t> dims;   // indexes into the dimension list
    std::vector<size_t> shape;
    size_t value_size = 0;
    uint64_t bytes = 0;         // values in all
    uint64_t chunk_bytes = 0;   // bytes of one chunk; 0: not chunked
    size_t chunk_rows = 0;      // a chunk's extent along the first dimension; 0: not chunked
    int out = -1;
};

/// Bytes rounded up to the 4-byte boundary of a classic file.
uint64_t padded(uint64_t n)
{
    return (n + 3) & ~uint64_t{3};
}

/// The copy of one file: its plan (dimensions and variables, checked against the limits) and
/// then the image.
class Copy {
public:
    Copy(int in, uint64_t limit) : in_(in), limit_(limit) {}

    int run(void **image, size_t *size)
    {
        if (const int r = plan(); r != CDF_COPY_DONE)
            return r;
        int out = -1;
        const int mode = NC_CLOBBER | (cdf5_ ? NC_64BIT_DATA : NC_64BIT_OFFSET);
        if (nc_create_mem("image", mode, static_cast<size_t>(estimate_), &out) != NC_NOERR)
            return CDF_COPY_NO_IMAGE;
        int old_fill = 0;
        nc_set_fill(out, NC_NOFILL, &old_fill);
        int r = define(out);
        if (r == CDF_COPY_DONE)
            r = nc_enddef(out) == NC_NOERR ? CDF_COPY_DONE : CDF_COPY_NO_IMAGE;
        for (size_t k = 0; r == CDF_COPY_DONE && k < vars_.size(); k++)
            r = copy_values(out, vars_[k]);
        NC_memio memio = {0, nullptr, 0};
        if (nc_close_memio(out, &memio) != NC_NOERR || memio.memory == nullptr)
            return r == CDF_COPY_DONE ? CDF_COPY_NO_IMAGE : r;
        if (r != CDF_COPY_DONE) {
            std::free(memio.memory);
            return r;
        }
        *image = memio.memory;
        *size = memio.size;
        return CDF_COPY_DONE;
    }

private:
    /// The dimensions and variables to copy, the record dimension, the form of the image and
    /// its size; a variable of huge chunks or an image past the limit refuses the file.
    int plan()
    {
        if (!plan_dims() || !plan_vars())
            return CDF_COPY_UNREADABLE;
        pick_record_dim();
        for (const Var &v : vars_)
            if (!v.dims.empty() && dims_[v.dims[0]].record)
                estimate_ += padded(v.bytes / std::max<size_t>(v.shape[0], 1)) * v.shape[0];
            else
                estimate_ += padded(v.bytes);
        if (!plan_atts(NC_GLOBAL))
            return CDF_COPY_UNREADABLE;
        for (const Var &v : vars_)
            if (!plan_atts(v.id))
                return CDF_COPY_UNREADABLE;
        for (const Var &v : vars_)
            if (chunks_too_large(v))
                return CDF_COPY_CHUNKS;
        return estimate_ > limit_ ? CDF_COPY_TOO_LARGE : CDF_COPY_DONE;
    }

    bool plan_dims()
    {
        int n = 0;
        if (nc_inq_dimids(in_, &n, nullptr, 0) != NC_NOERR || n < 0)
            return false;
        std::vector<int> ids(static_cast<size_t>(n));
        if (n > 0 && nc_inq_dimids(in_, &n, ids.data(), 0) != NC_NOERR)
            return false;
        for (const int id : ids) {
            char name[NC_MAX_NAME + 1];
            Dim d;
            if (nc_inq_dim(in_, id, name, &d.len) != NC_NOERR)
                return false;
            d.id = id;
            d.name = name;
            estimate_ += HEADER_ENTRY + d.name.size();
            dims_.push_back(std::move(d));
        }
        return true;
    }

    /// The index of the dimension id in the list, or -1.
    long dim_index(int id) const
    {
        for (size_t k = 0; k < dims_.size(); k++)
            if (dims_[k].id == id)
                return static_cast<long>(k);
        return -1;
    }

    bool plan_vars()
    {
        int n = 0;
        if (nc_inq_varids(in_, &n, nullptr) != NC_NOERR || n < 0)
            return false;
        std::vector<int> ids(static_cast<size_t>(n));
        if (n > 0 && nc_inq_varids(in_, &n, ids.data()) != NC_NOERR)
            return false;
        for (const int id : ids) {
            Var v;
            if (!plan_var(id, &v))
                return false;
            if (v.value_size != 0)
                vars_.push_back(std::move(v));
        }
        return true;
    }

    /// One variable; its value_size stays 0 when it has no classic form (it is left out).
    bool plan_var(int id, Var *v)
    {
        char name[NC_MAX_NAME + 1];
        int nd = 0;
        if (nc_inq_var(in_, id, name, &v->type, &nd, nullptr, nullptr) != NC_NOERR || nd < 0 ||
            nd > NC_MAX_VAR_DIMS)
            return false;
        std::vector<int> ids(static_cast<size_t>(nd));
        std::vector<size_t> chunks(static_cast<size_t>(nd));
        int storage = NC_CONTIGUOUS;
        if (nc_inq_vardimid(in_, id, ids.data()) != NC_NOERR ||
            nc_inq_var_chunking(in_, id, &storage, chunks.data()) != NC_NOERR)
            return false;
        v->id = id;
        v->name = name;
        const size_t size = cdf_value_size(v->type, 5);
        wide bytes = size, chunk = size;
        for (int k = 0; k < nd; k++) {
            const long at = dim_index(ids[static_cast<size_t>(k)]);
            if (at < 0)
                return true;  // a dimension of another group: left out
            v->dims.push_back(static_cast<size_t>(at));
            v->shape.push_back(dims_[static_cast<size_t>(at)].len);
            bytes *= v->shape.back();
            chunk *= std::max<size_t>(chunks[static_cast<size_t>(k)], 1);
            bytes = std::min<wide>(bytes, UINT64_MAX);
            chunk = std::min<wide>(chunk, UINT64_MAX);
        }
        if (size == 0)
            return true;  // no classic form: left out
        v->value_size = size;
        v->bytes = static_cast<uint64_t>(bytes);
        v->chunk_bytes = storage == NC_CHUNKED ? static_cast<uint64_t>(chunk) : 0;
        v->chunk_rows = storage == NC_CHUNKED && nd > 0 ? chunks[0] : 0;
        cdf5_ = cdf5_ || cdf_value_size(v->type, 2) == 0;
        estimate_ += HEADER_ENTRY + v->name.size() + 8 * v->dims.size();
        return true;
    }

    /// Whether the chunks of v are far larger than its values (see CHUNK_SLACK).
    static bool chunks_too_large(const Var &v)
    {
        return v.chunk_bytes > 2 * wide{v.bytes} + CHUNK_SLACK;
    }

    /// The image's record dimension: the file's first unlimited dimension when every variable
    /// over it has it first (a classic file allows no other), else none.  A fixed dimension of
    /// no length is left out with the variables over it.
    void pick_record_dim()
    {
        int unlimited = -1;
        if (nc_inq_unlimdim(in_, &unlimited) != NC_NOERR)
            unlimited = -1;
        const long rec = dim_index(unlimited);
        bool first_only = rec >= 0;
        for (const Var &v : vars_)
            for (size_t k = 1; k < v.dims.size(); k++)
                first_only = first_only && static_cast<long>(v.dims[k]) != rec;
        if (first_only)
            dims_[static_cast<size_t>(rec)].record = true;
        for (Dim &d : dims_)
            d.left_out = d.len == 0 && !d.record;
        std::erase_if(vars_, [&](const Var &v) {
            return std::any_of(v.dims.begin(), v.dims.end(),
                               [&](size_t d) { return dims_[d].left_out; });
        });
    }

    /// Calls each(name, type, length, value size) for every attribute of var (or the global
    /// ones) that has a classic form and a length within ATT_LIMIT; false when the library
    /// cannot list them or each refuses one.
    template <class Each> bool each_att(int var, Each each)
    {
        int n = 0;
        if (nc_inq_varnatts(in_, var, &n) != NC_NOERR)
            return false;
        for (int a = 0; a < n; a++) {
            char name[NC_MAX_NAME + 1];
            nc_type type = NC_NAT;
            size_t len = 0;
            if (nc_inq_attname(in_, var, a, name) != NC_NOERR ||
                nc_inq_att(in_, var, name, &type, &len) != NC_NOERR)
                return false;
            const size_t size = cdf_value_size(type, 5);
            if (size != 0 && wide{len} * size <= ATT_LIMIT && !each(name, type, len, size))
                return false;
        }
        return true;
    }

    /// Adds the attributes of var to the estimate; the image's form follows their types too.
    bool plan_atts(int var)
    {
        return each_att(var, [&](const char *name, nc_type type, size_t len, size_t size) {
            cdf5_ = cdf5_ || cdf_value_size(type, 2) == 0;
            estimate_ += HEADER_ENTRY + std::string(name).size() + padded(len * size);
            return true;
        });
    }

    /// Defines the dimensions, the variables and the attributes in the image.
    int define(int out)
    {
        for (Dim &d : dims_)
            if (!d.left_out &&
                nc_def_dim(out, d.name.c_str(), d.record ? NC_UNLIMITED : d.len, &d.out) !=
                    NC_NOERR)
                return CDF_COPY_NO_IMAGE;
        for (Var &v : vars_) {
            std::vector<int> ids;
            for (const size_t d : v.dims)
                ids.push_back(dims_[d].out);
            if (nc_def_var(out, v.name.c_str(), v.type, static_cast<int>(ids.size()),
                           ids.data(), &v.out) != NC_NOERR)
                return CDF_COPY_NO_IMAGE;
            if (!copy_atts(out, v.id, v.out))
                return CDF_COPY_UNREADABLE;
        }
        return copy_atts(out, NC_GLOBAL, NC_GLOBAL) ? CDF_COPY_DONE : CDF_COPY_UNREADABLE;
    }

    /// Copies the attributes of var to var_out of the image (one the image refuses, such as a
    /// fill value of another type than its variable, is left out).
    bool copy_atts(int out, int var, int var_out)
    {
        return each_att(var, [&](const char *name, nc_type type, size_t len, size_t size) {
            std::vector<unsigned char> value(std::max<size_t>(len * size, 1));
            if (nc_get_att(in_, var, name, value.data()) != NC_NOERR)
                return false;
            nc_put_att(out, var_out, name, type, len, value.data());
            return true;
        });
    }

    /// Reads the values of v in slabs along its first dimension, each slab whole chunks and at
    /// least SLAB_BYTES when the variable holds as much, and writes them to the image.
    int copy_values(int out, const Var &v)
    {
        if (v.bytes == 0)
            return CDF_COPY_DONE;
        const size_t nd = v.shape.size();
        std::vector<size_t> start(std::max<size_t>(nd, 1), 0), count(v.shape);
        size_t rows = 1, row_bytes = static_cast<size_t>(v.bytes);
        if (nd > 0) {
            row_bytes = static_cast<size_t>(v.bytes / v.shape[0]);
            rows = static_cast<size_t>(std::max<uint64_t>(SLAB_BYTES / row_bytes, 1));
            if (v.chunk_rows > 0)
                rows = std::max(v.chunk_rows, rows / v.chunk_rows * v.chunk_rows);
            rows = std::min(rows, v.shape[0]);
        }
        std::vector<unsigned char> slab(rows * row_bytes);
        const size_t total = nd > 0 ? v.shape[0] : 1;
        for (size_t first = 0; first < total; first += rows) {
            if (nd > 0) {
                start[0] = first;
                count[0] = std::min(rows, total - first);
            }
            if (nc_get_vara(in_, v.id, start.data(), count.data(), slab.data()) != NC_NOERR)
                return CDF_COPY_UNREADABLE;
            if (nc_put_vara(out, v.out, start.data(), count.data(), slab.data()) != NC_NOERR)
                return CDF_COPY_NO_IMAGE;
        }
        return CDF_COPY_DONE;
    }

    int in_;
    uint64_t limit_;
    uint64_t estimate_ = 0;  // bytes of the image
    bool cdf5_ = false;
    std::vector<Dim> dims_;
    std::vector<Var> vars_;
};

}  // namespace

int cdf_hdf5_copy(const char *filename, uint64_t limit, void **image, size_t *size)
{
    nc_set_chunk_cache(CHUNK_CACHE, CHUNK_CACHE_SLOTS, 0.75f);
    int in = -1;
    if (nc_open(filename, NC_NOWRITE, &in) != NC_NOERR)
        return CDF_COPY_UNREADABLE;
    const int r = Copy(in, limit).run(image, size);
    nc_close(in);
    return r;
}
