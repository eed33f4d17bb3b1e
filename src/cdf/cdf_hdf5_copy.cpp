// The copy of a netCDF-4 file into a classic image in memory, made by the child process that
// reads such a file (cdf_hdf5.cpp), so that the program reads the image as it reads classic
// files.  The root group is copied: its dimensions, its variables of the types a classic file
// holds (in a CDF-5 image when one of them is an unsigned or 64-bit integer), their attributes
// and the global ones.  A string variable becomes characters along one more dimension (as long
// as its longest string), a string attribute of one string text, an enumerated type its
// integers.  Compound, variable-length and opaque types, attributes of several strings and
// subgroups have no classic form: they are left out, and the notes that go back with the image
// name each of them (and the variables and dimensions of each group), so that a reader that
// looks for one of them is told why it is not there instead of finding nothing.
//
// Every variable is read once, whole or in slabs of whole chunks along its first dimension, so
// that no chunk is inflated twice; a variable whose chunks are far larger than its values (a
// chunk of millions of records in a file of a few) is refused before anything is read.  What
// the file stores for each variable (the chunks written) is asked of the HDF5 library, which
// holds the file open beside netCDF's layer: the file's limits grow with that, and values that
// were never written (read as fill) take the file's time, which bounds them (a model run's file
// whose later steps are not written yet reads; a file of a few kB stating billions of values
// neither keeps the reader for minutes nor fills its memory).
#include "cdf_internal.h"
#include "proc_internal.h"
#include "vykstr.h"

#include <hdf5.h>
#include <netcdf.h>
#include <netcdf_mem.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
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
/// Files up to this size are read whole and handed to the library from memory.
constexpr uint64_t WHOLE_MAX = uint64_t{16} << 20;
/// The name under which netCDF's layer stores a variable whose name is a dimension's but which
/// is not that dimension's coordinate variable.
constexpr const char *NON_COORD_PREFIX = "_nc4_non_coord_";
/// Header bytes that one dimension, variable or attribute takes besides its name and values.
constexpr uint64_t HEADER_ENTRY = 64;
/// Bytes of values that one attribute may hold (the layer reads far shorter ones).
constexpr uint64_t ATT_LIMIT = uint64_t{1} << 24;
/// Strings that one string variable may hold.
constexpr uint64_t STRING_VALUES_MAX = uint64_t{1} << 24;
/// Groups below the root whose names go into the notes, and how deep they are followed.
constexpr int GROUPS_MAX = 1000, GROUP_DEPTH_MAX = 32;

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
    nc_type type = NC_NAT;      // in the image (an enumerated type's integers; char for strings)
    bool strings = false;       // a string variable: its characters are in text
    std::vector<size_t> dims;   // indexes into the dimension list
    std::vector<size_t> shape;
    size_t value_size = 0;
    uint64_t bytes = 0;         // values in all
    uint64_t chunk_bytes = 0;   // bytes of one chunk; 0: not chunked
    size_t chunk_rows = 0;      // a chunk's extent along the first dimension; 0: not chunked
    uint64_t stored = 0;        // bytes the file stores for it (its values, when not known)
    uint64_t unwritten = 0;     // bytes of its values in chunks never written
    std::vector<char> text;     // a string variable's strings, each padded to the longest
    int out = -1;
};

/// How an attribute goes into the image: its type and length there, and the text of a string;
/// or why it cannot (why not empty).
struct AttForm {
    nc_type type = NC_NAT;
    size_t len = 0;
    size_t size = 0;   // bytes of one value
    bool is_text = false;  // a string, carried as text
    std::string text;
    std::string why;
};

/// A name of the file as it goes into the notes: control characters (the notes' separators
/// among them) become '?'.
std::string note_name(const char *name)
{
    std::string s(name);
    for (char &c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return s;
}

/// What a user-defined type is, for the notes.
const char *class_text(int klass)
{
    switch (klass) {
    case NC_COMPOUND: return "is of a compound type";
    case NC_VLEN: return "is of a variable-length type";
    case NC_OPAQUE: return "is of an opaque type";
    default: return "is of a type that is not read";
    }
}

/// Bytes rounded up to the 4-byte boundary of a classic file, in a type wide enough that
/// neither the rounding nor a sum of several variables wraps.
wide padded(wide n)
{
    return (n + 3) & ~wide{3};
}

/// The copy of one file: its plan (dimensions and variables, checked against the limits) and
/// then the image.
class Copy {
public:
    Copy(int in, uint64_t file_size, uint64_t limit, const std::vector<std::string> *only,
         const std::function<uint64_t(uint64_t)> &stated)
        : in_(in), file_size_(file_size), limit_(limit), only_(only), stated_(stated)
    {
    }

    ~Copy()
    {
        if (out_ != -1)
            nc_abort(out_);
    }
    Copy(const Copy &) = delete;
    Copy &operator=(const Copy &) = delete;

    /// The bytes of the image as planned.
    uint64_t planned() const { return static_cast<uint64_t>(std::min<wide>(estimate_, UINT64_MAX)); }
    /// The bytes of values never written of the variables to copy.
    uint64_t unwritten() const { return static_cast<uint64_t>(std::min<wide>(unwritten_, UINT64_MAX)); }

    int run(void **image, size_t *size, std::string *notes)
    {
        if (const int r = plan(); r != CDF_COPY_DONE)
            return r;
        if (stated_) {
            wide stored = 0;
            for (const Var &v : vars_)
                stored += v.stored;
            if (unwritten_ > stated_(static_cast<uint64_t>(std::min<wide>(stored, file_size_))))
                return CDF_COPY_UNWRITTEN;
        }
        const int mode = NC_CLOBBER | (cdf5_ ? NC_64BIT_DATA : NC_64BIT_OFFSET);
        if (const int status = nc_create_mem("image", mode, static_cast<size_t>(estimate_), &out_);
            status != NC_NOERR) {
            out_ = -1;
            return made(status);
        }
        const int out = out_;
        int old_fill = 0;
        nc_set_fill(out, NC_NOFILL, &old_fill);
        int r = define(out);
        if (r == CDF_COPY_DONE)
            r = made(nc_enddef(out));
        for (size_t k = 0; r == CDF_COPY_DONE && k < vars_.size(); k++)
            r = copy_values(out, vars_[k]);
        NC_memio memio = {0, nullptr, 0};
        out_ = -1;
        if (const int status = nc_close_memio(out, &memio);
            status != NC_NOERR || memio.memory == nullptr)
            return r == CDF_COPY_DONE ? made(status == NC_NOERR ? NC_ENOMEM : status) : r;
        if (r != CDF_COPY_DONE) {
            std::free(memio.memory);
            return r;
        }
        if (overflow_) {
            std::free(memio.memory);
            return CDF_COPY_NOTES;
        }
        *image = memio.memory;
        *size = memio.size;
        *notes = std::move(notes_);
        return CDF_COPY_DONE;
    }

private:
    /// The result of a step of the image that the library took with status: done, the memory
    /// it wanted not had, or another failure to make the image.
    static int made(int status)
    {
        return status == NC_NOERR     ? CDF_COPY_DONE
               : status == NC_ENOMEM ? CDF_COPY_NO_MEMORY
                                      : CDF_COPY_NO_IMAGE;
    }

    /// The dimensions and variables to copy, the record dimension, the form of the image and
    /// its size, and what the file stores for them and leaves unwritten; a variable of huge
    /// chunks or an image past the limit refuse the file.
    int plan()
    {
        if (!plan_dims() || !plan_vars() || !note_groups(in_, 0))
            return CDF_COPY_UNREADABLE;
        pick_record_dim();
        for (const Var &v : vars_)
            if (chunks_too_large(v))
                return CDF_COPY_CHUNKS;
        for (Var &v : vars_)
            if (const int r = v.strings ? take_strings(v) : CDF_COPY_DONE; r != CDF_COPY_DONE)
                return r;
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
        if (overflow_)
            return CDF_COPY_NOTES;
        if (estimate_ > limit_)
            return CDF_COPY_TOO_LARGE;
        measure_storage();
        return CDF_COPY_DONE;
    }

    /// What the file stores for each variable to copy, and its values never written: asked of
    /// the HDF5 library for the file it holds open (the one file of its open in this process).
    /// Where that cannot be told, a variable's values count as stored and as written.
    void measure_storage()
    {
        hid_t file = H5I_INVALID_HID;
        const bool known = H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_FILE) == 1 &&
                           H5Fget_obj_ids(H5F_OBJ_ALL, H5F_OBJ_FILE, 1, &file) == 1;
        for (Var &v : vars_) {
            v.stored = v.bytes;
            v.unwritten = 0;
            if (known && !v.strings)
                measure(file, &v);
            unwritten_ += v.unwritten;
        }
    }

    /// The bytes the dataset of v stores and those of its values never written: chunks not
    /// written (a chunked variable), or no storage at all (a contiguous one); v is left as it is
    /// when the dataset cannot be found or asked.
    static void measure(hid_t file, Var *v)
    {
        const std::string non_coord = NON_COORD_PREFIX + v->name;
        const char *name = H5Lexists(file, non_coord.c_str(), H5P_DEFAULT) > 0 ? non_coord.c_str()
                           : H5Lexists(file, v->name.c_str(), H5P_DEFAULT) > 0 ? v->name.c_str()
                                                                               : nullptr;
        const hid_t set = name ? H5Dopen2(file, name, H5P_DEFAULT) : H5I_INVALID_HID;
        if (set < 0)
            return;
        const hid_t create = H5Dget_create_plist(set);
        const H5D_layout_t layout = create >= 0 ? H5Pget_layout(create) : H5D_LAYOUT_ERROR;
        const hsize_t storage = H5Dget_storage_size(set);
        if (layout == H5D_COMPACT || layout == H5D_CONTIGUOUS) {
            v->stored = storage;
            v->unwritten = layout == H5D_CONTIGUOUS && storage == 0 ? v->bytes : 0;
        } else if (layout == H5D_CHUNKED && v->chunk_bytes > 0) {
            const hid_t space = H5Dget_space(set);
            hsize_t chunks = 0;
            if (space >= 0 && H5Dget_num_chunks(set, space, &chunks) >= 0) {
                const wide written = wide{chunks} * v->chunk_bytes;
                v->stored = storage;
                v->unwritten = written >= v->bytes ? 0 : static_cast<uint64_t>(v->bytes - written);
            }
            if (space >= 0)
                H5Sclose(space);
        }
        if (create >= 0)
            H5Pclose(create);
        H5Dclose(set);
    }

    /// Adds a line of fields to the notes; past their limits the copy fails (a file left out
    /// in parts beyond counting is not read at all).
    void note(std::initializer_list<std::string> fields)
    {
        std::string line;
        for (const std::string &f : fields)
            line += (line.empty() ? "" : "\t") + f;
        line += '\n';
        if (entries_ >= CDF_NOTES_ENTRIES || notes_.size() + line.size() > CDF_NOTES_MAX) {
            overflow_ = true;
            return;
        }
        entries_++;
        notes_ += line;
    }

    /// Notes each group below group (its full name, its variables and dimensions), and the
    /// groups below those; false when the library cannot list them.
    bool note_groups(int group, int depth)
    {
        int n = 0;
        if (nc_inq_grps(group, &n, nullptr) != NC_NOERR || n < 0)
            return false;
        std::vector<int> ids(static_cast<size_t>(n));
        if (n > 0 && nc_inq_grps(group, &n, ids.data()) != NC_NOERR)
            return false;
        for (const int g : ids) {
            if (++groups_ > GROUPS_MAX || depth >= GROUP_DEPTH_MAX) {
                overflow_ = true;
                return true;
            }
            size_t len = 0;
            if (nc_inq_grpname_full(g, &len, nullptr) != NC_NOERR)
                return false;
            std::string full(len + 1, '\0');
            if (nc_inq_grpname_full(g, &len, full.data()) != NC_NOERR)
                return false;
            full.resize(std::strlen(full.c_str()));
            if (full.size() > NC_MAX_NAME)
                full = full.substr(0, NC_MAX_NAME - 3) + "...";
            const std::string path = note_name(full.c_str());
            note({"g", path, ""});
            int nv = 0, nd = 0;
            if (nc_inq_varids(g, &nv, nullptr) != NC_NOERR ||
                nc_inq_dimids(g, &nd, nullptr, 0) != NC_NOERR || nv < 0 || nd < 0)
                return false;
            std::vector<int> vars(static_cast<size_t>(nv)), dims(static_cast<size_t>(nd));
            if ((nv > 0 && nc_inq_varids(g, &nv, vars.data()) != NC_NOERR) ||
                (nd > 0 && nc_inq_dimids(g, &nd, dims.data(), 0) != NC_NOERR))
                return false;
            char name[NC_MAX_NAME + 1];
            for (const int v : vars)
                if (nc_inq_varname(g, v, name) == NC_NOERR)
                    note({"g", path, note_name(name)});
            for (const int d : dims)
                if (nc_inq_dimname(g, d, name) == NC_NOERR)
                    note({"g", path, note_name(name)});
            if (!note_groups(g, depth + 1))
                return false;
        }
        return true;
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
        std::vector<int> ids;
        if (!var_ids(&ids))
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

    /// The ids of the variables to copy, in the file's order: when there is a list, the
    /// variables it names and the coordinate variables of the dimensions they lie over, found
    /// by their names so that the library reads nothing of the others (a variable the reader
    /// does not read costs nothing, a coordinate variable of a dimension no named variable has
    /// among them); the names are matched in any case only when one is not found as it stands.
    /// Without a list, every variable.
    bool var_ids(std::vector<int> *ids)
    {
        if (only_ == nullptr) {
            int n = 0;
            if (nc_inq_varids(in_, &n, nullptr) != NC_NOERR || n < 0)
                return false;
            ids->resize(static_cast<size_t>(n));
            return n == 0 || nc_inq_varids(in_, &n, ids->data()) == NC_NOERR;
        }
        bool missing = false;
        for (const std::string &name : *only_) {
            if (int id = -1; nc_inq_varid(in_, name.c_str(), &id) == NC_NOERR)
                ids->push_back(id);
            else
                missing = true;
        }
        if (missing) {
            int n = 0;
            if (nc_inq_varids(in_, &n, nullptr) != NC_NOERR || n < 0)
                return false;
            std::vector<int> all(static_cast<size_t>(n));
            if (n > 0 && nc_inq_varids(in_, &n, all.data()) != NC_NOERR)
                return false;
            for (const int id : all)
                if (named(id))
                    ids->push_back(id);
        }
        const std::vector<int> named_ids = *ids;
        for (const int id : named_ids)
            if (!add_coordinates(id, ids))
                return false;
        std::sort(ids->begin(), ids->end());
        ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
        return true;
    }

    /// Whether variable id is named in the list, in any case (as readers that take names in any
    /// case look them up).
    bool named(int id) const
    {
        char name[NC_MAX_NAME + 1];
        if (nc_inq_varname(in_, id, name) != NC_NOERR)
            return false;
        const auto same = [&](const std::string &n) { return stricmp(n.c_str(), name) == 0; };
        return std::any_of(only_->begin(), only_->end(), same);
    }

    /// Adds to ids the coordinate variables of the dimensions of variable id: the variable of a
    /// dimension's name over that one dimension, which says what the dimension's slices are.
    bool add_coordinates(int id, std::vector<int> *ids) const
    {
        int nd = 0;
        if (nc_inq_varndims(in_, id, &nd) != NC_NOERR || nd < 0 || nd > NC_MAX_VAR_DIMS)
            return false;
        std::vector<int> dims(static_cast<size_t>(nd));
        if (nd > 0 && nc_inq_vardimid(in_, id, dims.data()) != NC_NOERR)
            return false;
        for (const int dim : dims) {
            char name[NC_MAX_NAME + 1];
            int coord = -1, cnd = 0, cdim = -1;
            if (nc_inq_dimname(in_, dim, name) == NC_NOERR &&
                nc_inq_varid(in_, name, &coord) == NC_NOERR &&
                nc_inq_varndims(in_, coord, &cnd) == NC_NOERR && cnd == 1 &&
                nc_inq_vardimid(in_, coord, &cdim) == NC_NOERR && cdim == dim)
                ids->push_back(coord);
        }
        return true;
    }

    /// One variable; its value_size stays 0 when it has no classic form (it is left out, noted).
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
        std::string why;
        if (!classic_type(v->type, &v->type, &why, name))
            return true;
        v->strings = v->type == NC_STRING;
        if (v->strings)
            v->type = NC_CHAR;
        // A string is read as a pointer; its characters are counted when they are read.
        const size_t size = v->strings ? sizeof(char *) : cdf_value_size(v->type, 5);
        wide bytes = size, chunk = size;
        for (int k = 0; k < nd; k++) {
            const long at = dim_index(ids[static_cast<size_t>(k)]);
            if (at < 0) {
                note({"v", note_name(name), "uses a dimension of another group"});
                return true;
            }
            v->dims.push_back(static_cast<size_t>(at));
            v->shape.push_back(dims_[static_cast<size_t>(at)].len);
            bytes *= v->shape.back();
            chunk *= std::max<size_t>(chunks[static_cast<size_t>(k)], 1);
            bytes = std::min<wide>(bytes, UINT64_MAX);
            chunk = std::min<wide>(chunk, UINT64_MAX);
        }
        v->value_size = size;
        v->bytes = static_cast<uint64_t>(bytes);
        v->chunk_bytes = storage == NC_CHUNKED ? static_cast<uint64_t>(chunk) : 0;
        v->chunk_rows = storage == NC_CHUNKED && nd > 0 ? chunks[0] : 0;
        cdf5_ = cdf5_ || cdf_value_size(v->type, 2) == 0;
        estimate_ += HEADER_ENTRY + v->name.size() + 8 * v->dims.size();
        return true;
    }

    /// The type in the image of a variable or attribute of type type: true with it in *out
    /// (the type itself, or an enumerated type's integers; NC_STRING for strings), false with
    /// why (noted for a variable) when a classic file cannot hold it.
    bool classic_type(nc_type type, nc_type *out, std::string *why, const char *var = nullptr)
    {
        *out = type;
        if (type == NC_STRING || cdf_value_size(type, 5) != 0)
            return true;
        int klass = 0;
        nc_type base = NC_NAT;
        if (type < NC_FIRSTUSERTYPEID ||
            nc_inq_user_type(in_, type, nullptr, nullptr, &base, nullptr, &klass) != NC_NOERR)
            *why = "is of a type that is not read";
        else if (klass == NC_ENUM && cdf_value_size(base, 5) != 0)
            *out = base;
        else
            *why = class_text(klass);
        if (!why->empty() && var != nullptr)
            note({"v", note_name(var), *why});
        return why->empty();
    }

    /// Reads the strings of v into its text, each padded with NULs to the longest (at least
    /// one character), along a new dimension of that length.
    int take_strings(Var &v)
    {
        uint64_t n = 1;
        for (const size_t len : v.shape)
            n = std::min<wide>(wide{n} * len, UINT64_MAX);
        if (n > STRING_VALUES_MAX)
            return CDF_COPY_TOO_LARGE;
        std::vector<char *> values(static_cast<size_t>(n), nullptr);
        std::vector<size_t> start(std::max<size_t>(v.shape.size(), 1), 0), count(v.shape);
        if (n > 0 && nc_get_vara_string(in_, v.id, start.data(), count.data(), values.data()) !=
                         NC_NOERR)
            return CDF_COPY_UNREADABLE;
        size_t longest = 1;
        for (const char *p : values)
            longest = std::max(longest, p != nullptr ? std::strlen(p) : 0);
        int r = CDF_COPY_DONE;
        if (wide{n} * longest > limit_) {
            r = CDF_COPY_TOO_LARGE;
        } else {
            v.text.assign(static_cast<size_t>(n) * longest, '\0');
            for (size_t k = 0; k < values.size(); k++)
                if (values[k] != nullptr)
                    std::memcpy(v.text.data() + k * longest, values[k], std::strlen(values[k]));
        }
        if (n > 0)
            nc_free_string(static_cast<size_t>(n), values.data());
        if (r != CDF_COPY_DONE)
            return r;
        Dim d;
        d.name = string_dim_name(v.name);
        d.len = longest;
        dims_.push_back(std::move(d));
        v.dims.push_back(dims_.size() - 1);
        v.shape.push_back(longest);
        v.value_size = 1;
        v.bytes = static_cast<uint64_t>(n) * longest;
        estimate_ += HEADER_ENTRY + dims_.back().name.size();
        return CDF_COPY_DONE;
    }

    /// A dimension name for the characters of string variable var that no dimension has.
    std::string string_dim_name(const std::string &var) const
    {
        const auto taken = [&](const std::string &name) {
            return std::any_of(dims_.begin(), dims_.end(),
                               [&](const Dim &d) { return d.name == name; });
        };
        std::string name = var.substr(0, NC_MAX_NAME - 16) + "_strlen";
        for (int k = 1; taken(name); k++)
            name = var.substr(0, NC_MAX_NAME - 16) + "_strlen_" + std::to_string(k);
        return name;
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
            for (const size_t d : v.dims)
                if (dims_[d].left_out) {
                    note({"v", note_name(v.name.c_str()),
                          "lies over dimension " + note_name(dims_[d].name.c_str()) +
                              " of no length"});
                    return true;
                }
            return false;
        });
    }

    /// How attribute name of var (of type and len values in the file) goes into the image.
    AttForm att_form(int var, const char *name, nc_type type, size_t len)
    {
        AttForm f;
        if (!classic_type(type, &f.type, &f.why))
            return f;
        if (f.type == NC_STRING) {
            if (len != 1) {
                f.why = "holds " + std::to_string(len) + " strings";
                return f;
            }
            char *text = nullptr;
            if (nc_get_att_string(in_, var, name, &text) != NC_NOERR) {
                f.why = "cannot be read";
                return f;
            }
            f.text = text != nullptr ? text : "";
            nc_free_string(1, &text);
            f.type = NC_CHAR;
            f.is_text = true;
            len = f.text.size();
        }
        f.size = cdf_value_size(f.type, 5);
        f.len = len;
        if (wide{len} * f.size > ATT_LIMIT)
            f.why = "is longer than " + std::to_string(ATT_LIMIT >> 20) + " MiB";
        return f;
    }

    /// Calls each(name, form) for every attribute of var (or the global ones) that goes into
    /// the image; notes the others when noting.  False when the library cannot list them or
    /// each refuses one.
    template <class Each> bool each_att(int var, bool noting, Each each)
    {
        int n = 0;
        if (nc_inq_varnatts(in_, var, &n) != NC_NOERR)
            return false;
        char var_name[NC_MAX_NAME + 1] = "";
        if (var != NC_GLOBAL && nc_inq_varname(in_, var, var_name) != NC_NOERR)
            return false;
        for (int a = 0; a < n; a++) {
            char name[NC_MAX_NAME + 1];
            nc_type type = NC_NAT;
            size_t len = 0;
            if (nc_inq_attname(in_, var, a, name) != NC_NOERR ||
                nc_inq_att(in_, var, name, &type, &len) != NC_NOERR)
                return false;
            const AttForm form = att_form(var, name, type, len);
            if (!form.why.empty() && noting)
                note({"a", note_name(var_name), note_name(name), form.why});
            if (form.why.empty() && !each(name, form, var_name))
                return false;
        }
        return true;
    }

    /// Adds the attributes of var to the estimate; the image's form follows their types too.
    bool plan_atts(int var)
    {
        return each_att(var, true, [&](const char *name, const AttForm &f, const char *) {
            cdf5_ = cdf5_ || cdf_value_size(f.type, 2) == 0;
            estimate_ += HEADER_ENTRY + std::string(name).size() + padded(f.len * f.size);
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

    /// Copies the attributes of var to var_out of the image; one the image refuses (a fill value
    /// of another type than its variable) is noted.
    bool copy_atts(int out, int var, int var_out)
    {
        return each_att(var, false, [&](const char *name, const AttForm &f, const char *owner) {
            std::vector<unsigned char> value(std::max<size_t>(f.len * f.size, 1));
            if (f.is_text)
                std::memcpy(value.data(), f.text.data(), f.text.size());
            else if (nc_get_att(in_, var, name, value.data()) != NC_NOERR)
                return false;
            if (nc_put_att(out, var_out, name, f.type, f.len, value.data()) != NC_NOERR)
                note({"a", note_name(owner), note_name(name), "cannot be copied"});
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
        if (v.strings) {
            const std::vector<size_t> start(nd, 0);
            return made(nc_put_vara_text(out, v.out, start.data(), v.shape.data(), v.text.data()));
        }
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
            if (const int status = nc_get_vara(in_, v.id, start.data(), count.data(), slab.data());
                status != NC_NOERR)
                return status == NC_ENOMEM ? CDF_COPY_NO_MEMORY : CDF_COPY_UNREADABLE;
            if (const int r = made(nc_put_vara(out, v.out, start.data(), count.data(), slab.data()));
                r != CDF_COPY_DONE)
                return r;
        }
        return CDF_COPY_DONE;
    }

    int in_;
    int out_ = -1;  // the image while it is being made
    uint64_t file_size_;  // bytes of the file: the most it can store
    uint64_t limit_;
    const std::vector<std::string> *only_;  // the variables to copy; null: every one
    // told the bytes stored for the values to be read; gives the most never written
    const std::function<uint64_t(uint64_t)> &stated_;
    wide estimate_ = 0;  // bytes of the image (sized only after the limit is checked)
    wide unwritten_ = 0;  // bytes of values never written of the variables to copy
    bool cdf5_ = false;
    std::vector<Dim> dims_;
    std::vector<Var> vars_;
    std::string notes_;      // what is left out
    size_t entries_ = 0;     // lines of the notes
    int groups_ = 0;         // groups noted
    bool overflow_ = false;  // more to note than the notes hold
};

/// Reads the whole of the file open on fd (of size bytes) into *whole: false (nothing read)
/// when it cannot be read whole.
bool read_whole(int fd, uint64_t size, std::vector<unsigned char> *whole)
{
    whole->resize(static_cast<size_t>(size));
    if (cdf_read_at(fd, 0, whole->data(), whole->size()))
        return true;
    whole->clear();
    return false;
}

/// Opens the netCDF-4 file open on fd in the library: a file of at most WHOLE_MAX bytes that
/// starts with the HDF5 signature is read into *whole and read from memory (its metadata then
/// comes in one read, not a few thousand small ones); another is opened through the
/// descriptor's link in /proc, or, without /proc, read into memory when it has at most
/// CDF_WHOLE_MAX_NO_PROC bytes.  The library's id (and the file's size in *size), or the result
/// that refuses the file.
int open_input(int fd, std::vector<unsigned char> *whole, int *in, uint64_t *size_out)
{
    struct stat sb;
    if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode))
        return CDF_COPY_UNREADABLE;
    const auto size = static_cast<uint64_t>(sb.st_size);
    *size_out = size;
    const uint64_t at = cdf_hdf5_offset(fd, size);
    const bool proc = proc_mounted();
    if ((at == 0 && size <= WHOLE_MAX) || (!proc && at != CDF_NO_OFFSET &&
                                           size <= CDF_WHOLE_MAX_NO_PROC)) {
        if (!read_whole(fd, size, whole))
            return CDF_COPY_UNREADABLE;
        return nc_open_mem("netCDF-4", NC_NOWRITE, whole->size(), whole->data(), in) == NC_NOERR
                   ? CDF_COPY_DONE
                   : CDF_COPY_UNREADABLE;
    }
    if (!proc)
        return CDF_COPY_NO_PROC;
    return nc_open(cdf_own_link(fd).c_str(), NC_NOWRITE, in) == NC_NOERR ? CDF_COPY_DONE
                                                                        : CDF_COPY_UNREADABLE;
}

}  // namespace

int cdf_hdf5_copy(int fd, uint64_t limit, void **image, size_t *size, std::string *notes,
                  const std::vector<std::string> *only,
                  const std::function<uint64_t(uint64_t)> &stated)
{
    nc_set_chunk_cache(CHUNK_CACHE, CHUNK_CACHE_SLOTS, 0.75f);
    std::vector<unsigned char> whole;
    int in = -1;
    uint64_t file_size = 0;
    if (const int r = open_input(fd, &whole, &in, &file_size); r != CDF_COPY_DONE)
        return r;
    int r = CDF_COPY_NO_MEMORY;
    {
        Copy copy(in, file_size, limit, only, stated);
        try {
            r = copy.run(image, size, notes);
        } catch (const std::bad_alloc &) {
            r = CDF_COPY_NO_MEMORY;
        }
        if (r == CDF_COPY_NO_MEMORY)
            *size = static_cast<size_t>(std::min<uint64_t>(copy.planned(), SIZE_MAX));
        if (r == CDF_COPY_UNWRITTEN)
            *size = static_cast<size_t>(std::min<uint64_t>(copy.unwritten(), SIZE_MAX));
    }
    nc_close(in);
    return r;
}
