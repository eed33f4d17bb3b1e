// The classic netCDF format (versions 1, 2 and 5) for reading: a bounded reader of the header
// that screens a file before the library reads it, the data layout it finds, and the checks
// that keep every read within the bytes the file holds.
#include "vykfile.h"
#include "vykmess.h"
#include "cdf_internal.h"
#include "vyk_state_internal.h"

#include <netcdf.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The component's state; the member initialisers are the start values.
struct State {
    /// The last file named for counting more records than it holds (name and counts), so
    /// that a file looked at and then opened is named once.
    std::string counted;
    /// The layouts of the classic files open for reading, by netCDF id.  Lasts: each file is
    /// its caller's to close.
    std::map<int, CdfFileLayout> layouts;
};
void reset_record(State &st) { vyk::fresh_keeping(st, &State::layouts); }
State &state()
{
    return vyk::state_record<State>();
}

/// A bounded reader of the header of a classic netCDF file (versions 1, 2 and 5).  The library
/// trusts the counts of a header and allocates by them before it looks at the file's size, so
/// a damaged header can make it fail badly; this reader checks every count against the bytes
/// that remain and every name, type and dimension id against the format's limits, and reads
/// nothing beyond the header.
class ClassicHeader {
    // Tags of the header's lists.
    static constexpr uint64_t DIMENSIONS = 0x0A, VARIABLES = 0x0B, ATTRIBUTES = 0x0C;

public:
    ClassicHeader(FILE *fp, uint64_t size) : fp_(fp), size_(size) {}

    /// The data layout of a sound header (after check() gave 1).
    CdfFileLayout layout() const
    {
        CdfFileLayout out;
        out.size = size_;
        out.vars = vars_;
        int records = 0;
        for (size_t i = 0; i < vars_.size(); i++)
            if (vars_[i].record) {
                records++;
                out.record_size += vsizes_[i];
            }
        // A file of one record variable does not pad its records.
        for (const CdfVarLayout &v : vars_)
            if (v.record && records == 1) {
                out.record_size = v.value_size;
                for (size_t k = 1; k < v.shape.size(); k++) out.record_size *= v.shape[k];
            }
        out.claimed = numrecs_;
        out.count_bytes = static_cast<unsigned>(ns_);
        out.records = records_held(out.record_size);
        return out;
    }

    /// 1: a sound header; 0: a damaged one; -1: not a classic file (left to the library).
    int check()
    {
        unsigned char magic[4];
        if (!read(magic, 4))
            return size_ >= 4 ? -1 : 0;
        if (std::memcmp(magic, "CDF", 3) != 0)
            return -1;
        version_ = magic[3];
        if (version_ != 1 && version_ != 2 && version_ != 5)
            return -1;
        ns_ = version_ == 5 ? 8 : 4;
        numrecs_ = non_neg();
        return dims() && atts() && vars() && ok_ ? 1 : 0;
    }

private:
    bool read(void *buf, size_t n)
    {
        if (!ok_ || n > size_ - pos_ || std::fread(buf, 1, n, fp_) != n)
            return ok_ = false;
        pos_ += n;
        return true;
    }

    /// Passes over n bytes: short runs (names, attribute values) are read through the stream's
    /// buffer, longer ones are sought past.
    bool skip(uint64_t n)
    {
        constexpr uint64_t READ_LIMIT = 4096;
        if (!ok_ || n > size_ - pos_)
            return ok_ = false;
        if (n <= READ_LIMIT) {
            unsigned char scratch[READ_LIMIT];
            if (std::fread(scratch, 1, n, fp_) != n) return ok_ = false;
        } else if (fseeko(fp_, static_cast<off_t>(n), SEEK_CUR) != 0) {
            return ok_ = false;
        }
        pos_ += n;
        return true;
    }

    uint64_t number(int bytes)
    {
        unsigned char b[8] = {};
        if (!read(b, static_cast<size_t>(bytes)))
            return 0;
        uint64_t v = 0;
        for (int i = 0; i < bytes; i++)
            v = v << 8 | b[i];
        return v;
    }

    uint64_t tag() { return number(4); }
    uint64_t non_neg() { return number(ns_); }
    uint64_t remaining() const { return size_ - pos_; }

    /// A list header: 0 and no elements, or the tag and a count that the rest of the file can
    /// hold with at least min_size bytes per element.
    bool list(uint64_t want, uint64_t min_size, uint64_t *n)
    {
        const uint64_t t = tag();
        *n = non_neg();
        if (!ok_ || (t == 0 && *n == 0))
            return ok_;
        return ok_ = t == want && *n <= remaining() / min_size;
    }

    bool name()
    {
        const uint64_t len = non_neg();
        if (ok_ && (len < 1 || len > NC_MAX_NAME))
            ok_ = false;
        return ok_ && skip((len + 3) & ~uint64_t{3});
    }

    /// Bytes per value of a type that the file's version allows, 0 for any other.
    uint64_t value_size(uint64_t type) const
    {
        return type > NC_UINT64 ? 0 : cdf_value_size(static_cast<int>(type), version_);
    }

    bool dims()
    {
        uint64_t n = 0;
        if (!list(DIMENSIONS, 2 * ns_ + 4, &n))
            return false;
        ndims_ = n;
        int unlimited = 0;
        for (uint64_t i = 0; i < n && ok_; i++) {
            if (!name())
                break;
            const uint64_t len = non_neg();
            dim_lens_.push_back(len);
            if (len == 0 && ++unlimited > 1)
                ok_ = false;
        }
        return ok_;
    }

    bool atts()
    {
        uint64_t n = 0;
        if (!list(ATTRIBUTES, 2 * ns_ + 8, &n))
            return false;
        for (uint64_t i = 0; i < n && ok_; i++) {
            if (!name())
                break;
            const uint64_t vsize = value_size(tag());
            const uint64_t count = non_neg();
            if (vsize == 0 || count > remaining() / vsize)
                return ok_ = false;
            skip((count * vsize + 3) & ~uint64_t{3});
        }
        return ok_;
    }

    bool vars()
    {
        const int offset = version_ == 1 ? 4 : 8;
        uint64_t n = 0;
        if (!list(VARIABLES, 5 * ns_ + 12, &n))
            return false;
        for (uint64_t i = 0; i < n && ok_; i++) {
            if (!name())
                break;
            const uint64_t nd = non_neg();
            if (nd > NC_MAX_VAR_DIMS || nd > remaining() / ns_)
                return ok_ = false;
            CdfVarLayout v;
            for (uint64_t k = 0; k < nd && ok_; k++) {
                const uint64_t dim = non_neg();
                if (dim >= ndims_)
                    ok_ = false;
                else
                    v.shape.push_back(dim_lens_[dim]);
                if (ok_ && k == 0 && dim_lens_[dim] == 0)
                    v.record = true;
            }
            if (!atts() || (v.value_size = value_size(tag())) == 0)
                return ok_ = false;
            vsizes_.push_back(non_neg());  // bytes of the variable (per record)
            v.begin = number(offset);
            vars_.push_back(std::move(v));
        }
        return ok_;
    }

    /// The records that begin within the file: the record section starts at the first record
    /// variable's values, and each record takes record_size bytes (a last record cut short
    /// counts; the reads of what it lacks are refused).  No record variable: no record.
    uint64_t records_held(uint64_t record_size) const
    {
        uint64_t begin = UINT64_MAX;
        for (const CdfVarLayout &v : vars_)
            if (v.record)
                begin = std::min(begin, v.begin);
        if (begin == UINT64_MAX || record_size == 0 || begin >= size_)
            return 0;
        const uint64_t bytes = size_ - begin;
        return bytes / record_size + (bytes % record_size != 0 ? 1 : 0);
    }

    FILE *fp_;
    uint64_t size_, pos_ = 0, ndims_ = 0, numrecs_ = 0;
    std::vector<uint64_t> dim_lens_, vsizes_;
    std::vector<CdfVarLayout> vars_;
    int version_ = 0, ns_ = 4;
    bool ok_ = true;
};

/// The byte after the last one that reading the block at start and count (nd entries; count
/// null: one value) of variable v needs; 0 for a block the library refuses anyway.
uint64_t block_end(const CdfVarLayout &v, const CdfFileLayout &f, const long *start,
                   const long *count)
{
    using wide = unsigned __int128;
    wide last = 0, rec = 0;
    for (size_t i = 0; i < v.shape.size(); i++) {
        const long c = count ? count[i] : 1;
        if (start[i] < 0 || c <= 0)
            return 0;
        const wide at = static_cast<wide>(start[i]) + static_cast<wide>(c) - 1;
        if (i == 0 && v.record)
            rec = at;
        else
            last = last * v.shape[i] + at;
    }
    const wide end = v.begin + rec * f.record_size + (last + 1) * v.value_size;
    return end > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(end);
}

}  // namespace

size_t cdf_value_size(int type, int version)
{
    static const unsigned char sizes[NC_UINT64 + 1] = {0, 1, 1, 2, 4, 4, 8, 1, 2, 4, 8, 8};
    if (type < NC_BYTE || type > (version == 5 ? NC_UINT64 : NC_DOUBLE))
        return 0;
    return sizes[type];
}

bool cdf_classic_magic(int fd)
{
    unsigned char m[4];
    return cdf_read_at(fd, 0, m, sizeof m) && std::memcmp(m, "CDF", 3) == 0 &&
           (m[3] == 1 || m[3] == 2 || m[3] == 5);
}

int cdf_check_classic(int fd, uint64_t size, CdfFileLayout *layout)
{
    const int copy = dup(fd);
    FILE *fp = copy == -1 ? nullptr : fdopen(copy, "rb");
    if (fp == nullptr) {
        if (copy != -1)
            close(copy);
        return -1;  // left to the library
    }
    int r = -1;
    if (fseeko(fp, 0, SEEK_SET) == 0) {
        ClassicHeader header(fp, size);
        r = header.check();
        if (r == 1)
            *layout = header.layout();
    }
    std::fclose(fp);
    return r;
}

int cdf_check_classic(std::vector<unsigned char> &image, size_t size, CdfFileLayout *layout)
{
    if (size < 4)
        return 0;  // too short for a magic number: damaged, as a short read says
    FILE *fp = fmemopen(image.data(), size, "rb");
    if (fp == nullptr)
        return -1;
    ClassicHeader header(fp, size);
    const int r = header.check();
    if (r == 1)
        *layout = header.layout();
    std::fclose(fp);
    return r;
}

bool cdf_records_fit(const char *filename, std::vector<unsigned char> *image,
                     CdfFileLayout &layout, const char *who)
{
    State &st = state();
    if (layout.claimed <= layout.records)
        return true;
    const bool recount = image != nullptr && image->size() >= CDF_COUNT_AT + layout.count_bytes;
    char text[FILE_NAME_MAX + 160];
    std::snprintf(text, sizeof text,
                  "%s: %s: the header counts %llu records, the file holds %llu; %s\n", who,
                  filename, static_cast<unsigned long long>(layout.claimed),
                  static_cast<unsigned long long>(layout.records),
                  recount ? "only those are read" : "the file is not opened");
    if (st.counted != text) {
        MESS_print(M_WARN, "%s", text);
        st.counted = text;
    }
    if (!recount)
        return false;
    for (unsigned k = 0; k < layout.count_bytes; k++)
        (*image)[CDF_COUNT_AT + k] =
            static_cast<unsigned char>(layout.records >> (8 * (layout.count_bytes - 1 - k)));
    layout.claimed = layout.records;
    layout.recounted = true;
    return true;
}

int cdf_keep_layout(int id, CdfFileLayout *layout)
{
    State &st = state();
    if (id < 0)
        return -1;
    st.layouts.erase(id);
    if (!layout->vars.empty() || !layout->image.empty())
        st.layouts[id] = std::move(*layout);
    return id;
}

void cdf_drop_layout(int id)
{
    State &st = state();
    st.layouts.erase(id);
}

bool cdf_left_out(int id, const char *var, const char *att, std::string *why)
{
    State &st = state();
    const auto it = st.layouts.find(id);
    if (it == st.layouts.end())
        return false;
    const std::vector<CdfLeftOut> &list = it->second.left_out;
    if (var == nullptr && att == nullptr) {
        std::string groups;
        for (const CdfLeftOut &e : list)
            if (e.kind == 'g' && e.var.empty())
                groups += (groups.empty() ? "" : ", ") + e.group;
        if (!groups.empty())
            *why = "its groups " + groups + " are not read";
        return !groups.empty();
    }
    const std::string v = var != nullptr ? var : "";
    // A variable of the root group first, then one of the same name in a group.
    for (const char kind : {att != nullptr ? 'a' : 'v', 'g'})
        for (const CdfLeftOut &e : list)
            if (e.kind == kind && e.var == v && (kind != 'a' || e.att == att) &&
                (kind != 'g' || att == nullptr)) {
                *why = e.why;
                return true;
            }
    return false;
}

const std::string *cdf_kept_name(int id)
{
    State &st = state();
    const auto it = st.layouts.find(id);
    return it != st.layouts.end() && it->second.file.fd() >= 0 ? &it->second.name : nullptr;
}

bool cdf_within_file(int id, const char *func, int var, const long *start, const long *count)
{
    State &st = state();
    const auto it = st.layouts.find(id);
    if (it == st.layouts.end() || var < 0 || static_cast<size_t>(var) >= it->second.vars.size())
        return true;
    CdfFileLayout &f = it->second;
    const uint64_t end = block_end(f.vars[static_cast<size_t>(var)], f, start, count);
    struct stat sb;
    if (end > f.size && f.file.fd() >= 0 && fstat(f.file.fd(), &sb) == 0)
        f.size = static_cast<uint64_t>(sb.st_size);
    if (end <= f.size)
        return true;
    cdf_complain(func, "lies past the end of the file (cut short)", var);
    return false;
}
