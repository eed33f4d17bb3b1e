// GRIB: the message read last, of whichever file (the one record the decoder keeps for the
// process, which the getters that take no slot answer from), the decoders' warnings and
// refusals (each kind named ten times in an open file, then counted), the streams' octets, the
// file's first date, raw copies of a product, the corrupt-data threshold, and the two numeric
// conversions of GRIB edition 1 (IBM floating point, power-of-two scale factors).  The framing
// and message search are grib_frame.cpp's (with the scanner of grib_scan.cpp), the grid
// placing both editions share grib_grid.cpp's.
#include "grib_state_internal.h"
#include "vyk_state_internal.h"
#include "vykstr.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace {

/// Octets GRIB_get_info reads after the indicator section.
constexpr size_t INFO_LEN = 40;

/// The corrupt-data threshold, and the file and message the decoders' warnings name.
struct State {
    int bad_max = -1;               // threshold of the edition-1 corrupt-data check; -1 off
    const GRD_file *rec = nullptr;  // the file and message the warnings are about, while named
    long offset = -1;
    int field = 0;                  // and the message's field (0 the first)
    bool again = false;             // its warnings were given before: they are not repeated
};

State &state() { return vyk::state_record<State>(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The message read last
// ---------------------------------------------------------------------------------------------

GRIB_last &grib_last() { return vyk::state_record<GRIB_last>(); }

int GRIB_get_version() { return grib_last().version; }

int GRIB_get_edition() { return grib_last().ind[7]; }

char GRIB_get_type() { return static_cast<char>(grib_last().ind[3]); }

int GRIB_get_WMO_header(int, char *header)
{
    if (header) std::memcpy(header, grib_last().wmo_header, GRIB_WMO_HEADER_LEN);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Warnings
// ---------------------------------------------------------------------------------------------

GRIB_context::GRIB_context(const GRD_file *f, long offset, int field, bool again)
    : saved_rec(state().rec), saved_offset(state().offset), saved_field(state().field),
      saved_again(state().again)
{
    State &st = state();
    st.rec = f;
    st.offset = offset;
    st.field = field;
    st.again = again;
}

GRIB_context::GRIB_context(long offset)
    : saved_rec(state().rec), saved_offset(state().offset), saved_field(state().field),
      saved_again(state().again)
{
    State &st = state();
    st.offset = offset;
}

GRIB_context::~GRIB_context()
{
    State &st = state();
    st.rec = saved_rec;
    st.offset = saved_offset;
    st.field = saved_field;
    st.again = saved_again;
}

namespace {

void warn_named(M_type mask, const char *format, va_list ap)
{
    State &st = state();
    if (st.again || !MESS_check(mask)) return;
    char text[512 + FILE_NAME_MAX + 64];
    std::vsnprintf(text, 512, format, ap);
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == '\n') text[--n] = '\0';
    char *end = text + n;
    const size_t room = sizeof text - n;
    const char *file = st.rec ? st.rec->name : nullptr;
    if (file && st.offset >= 0 && st.field > 0)
        std::snprintf(end, room, " (%s, message at offset %ld, field %d)", file, st.offset,
                      st.field + 1);
    else if (file && st.offset >= 0)
        std::snprintf(end, room, " (%s, message at offset %ld)", file, st.offset);
    else if (file)
        std::snprintf(end, room, " (%s)", file);
    MESS_print(mask, "%s\n", text);
}

}  // namespace

const GRD_file *grib_named_file() { return state().rec; }

long grib_named_offset() { return state().offset; }

namespace {

void refuse_named(const GRD_file *f, const char *kind, const char *format, va_list ap)
{
    State &st = state();
    if (st.again || !MESS_check(M_WARN)) return;
    if (GRIB_state *s = grib_state(f)) {
        auto &kinds = s->refusals_named;
        auto k = kinds.find(std::string_view(kind));
        if (k == kinds.end()) {
            // Refusals of ever new kinds (template numbers) are counted apart in a bounded list.
            if (kinds.size() >= GRIB_REFUSAL_KINDS_MAX) kind = "refusals of still other kinds";
            k = kinds.emplace(kind, 0).first;
        }
        int &named = k->second;
        if (named > GRIB_REFUSALS_NAMED) return;
        if (named++ == GRIB_REFUSALS_NAMED) {
            grib_warn("GRIB: further messages refused so (%s) are counted, not named", kind);
            return;
        }
    }
    warn_named(M_WARN, format, ap);
}

}  // namespace

void grib_refuse(const GRD_file *f, const char *kind, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    refuse_named(f, kind, format, ap);
    va_end(ap);
}

void grib_refuse_read(const char *kind, const char *format, ...)
{
    State &st = state();
    va_list ap;
    va_start(ap, format);
    refuse_named(st.rec, kind, format, ap);
    va_end(ap);
}

void grib_warn(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    warn_named(M_WARN, format, ap);
    va_end(ap);
}

void grib_warn_mask(M_type mask, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    warn_named(mask, format, ap);
    va_end(ap);
}

// ---------------------------------------------------------------------------------------------
// Octets and streams
// ---------------------------------------------------------------------------------------------

FILE *grib_stream(int grd_fd)
{
    const GRD_file *f = GRD_get_gfile(grd_fd);
    return f ? f->file : nullptr;
}

bool grib_read(FILE *fp, unsigned char *buf, size_t n)
{
    return n == 0 || std::fread(buf, 1, n, fp) == n;
}

bool grib_skip(FILE *fp, long n)
{
    if (n <= 0) return n == 0;
    const long pos = std::ftell(fp);
    if (pos >= 0 && std::fseek(fp, pos + n, SEEK_SET) == 0) return true;
    unsigned char buf[4096];
    while (n > 0) {
        const size_t want = n < long(sizeof buf) ? size_t(n) : sizeof buf;
        if (std::fread(buf, 1, want, fp) != want) return false;
        n -= long(want);
    }
    return true;
}

bool grib_seek(FILE *fp, long pos) { return pos >= 0 && std::fseek(fp, pos, SEEK_SET) == 0; }

long grib_octets_left(FILE *fp)
{
    struct stat sb;
    const long here = std::ftell(fp);
    if (here < 0 || fstat(fileno(fp), &sb) != 0 || !S_ISREG(sb.st_mode)) return -1;
    return sb.st_size > here ? long(sb.st_size - here) : 0;
}

// ---------------------------------------------------------------------------------------------
// The file's first date, raw copies
// ---------------------------------------------------------------------------------------------

int GRIB_get_info(int grd_fd, GRD_info *info)
{
    GRD_file *f = GRD_get_gfile(grd_fd);
    const GRIB_state *s = grib_state(f);
    if (!s || !f->file || !info) return -1;
    // The message its framing found last.
    const unsigned char *ind = s->found.ind;
    unsigned char b[INFO_LEN];
    if (!grib_read(f->file, b, sizeof b)) return -1;
    Date date{};
    if (ind[7] == 2) {
        // Section 1: year in octets 13-14, month, day, hour, minute.
        date.year = int(grib_uint(b + 12, 2));
        date.month = b[14];
        date.day = b[15];
        date.hour = b[16];
        date.min = b[17];
        if (!grib2_dated_by_reference(b[11])) DATE_init(&date);  // octet 12: its significance
        f->grid = 2;
    } else {
        // The product definition section: edition 1 from message octet 9; edition 0 began at
        // octet 5, so its octet n is b[n - 5].
        unsigned char pds[INFO_LEN + 4];
        if (ind[7] == 1) {
            std::memcpy(pds, b, INFO_LEN);
        } else {
            std::memcpy(pds, ind + 4, 4);
            std::memcpy(pds + 4, b, INFO_LEN);
        }
        f->grid = ind[7] == 0 && pds[4] == 98 ? 10 : ind[7];
        auto o = [&](int n) { return int(pds[n - 1]); };  // octet n
        date.year = grib_year(o(13), ind[7] == 1 ? o(25) : 0);
        date.month = o(14) > 12 ? 1 : o(14);
        date.day = o(15);
        date.hour = o(16);
        date.min = o(17);
        // A reference time without a year dates nothing (its products say so).
        if (ind[7] == 1 && grib1_year_missing(o(13), o(25))) DATE_init(&date);
    }
    info->date = date;
    if (date.year == VYK_MISS) strfcpy(info->datim, sizeof info->datim, "undated");
    else DATE_make_label(&date, info->datim, sizeof info->datim);
    return 0;
}

namespace {

/// Hands the octets of a copy to the caller: into *data, or a new array when *data is NULL.
long hand_over(const unsigned char *octets, long n, unsigned char **data, long *size)
{
    if (*data && *size < n) {
        grib_warn("GRIB_get_raw: the product needs %ld octets, the buffer holds %ld\n",
                   n, *size);
        return -1;
    }
    unsigned char *buf = *data;
    if (!buf) {
        buf = new (std::nothrow) unsigned char[size_t(n)];
        if (!buf) return -1;
        *data = buf;
    }
    std::memcpy(buf, octets, size_t(n));
    *size = n;
    return n;
}

}  // namespace

long GRIB_get_raw(int grd_fd, unsigned char **data, long *size)
{
    GRD_file *f = GRD_get_gfile(grd_fd);
    if (!grib_state(f) || !f->file || !data || !size) return -1;
    FILE *fp = f->file;
    const GRD_pos &p = grd_pos(f);
    std::vector<unsigned char> octets;
    if (p.cont || p.pcont) {
        // A field of a message that holds several: a message of its own, holding the sections
        // the field inherits and its own.
        const bool ok = grib2_field_copy(grd_fd, p.msg_pos, p.field, octets);
        grib_seek(fp, p.cur_pos);
        if (!ok) return -1;
        return hand_over(octets.data(), long(octets.size()), data, size);
    }
    const long start = GRD_get_pos(grd_fd);
    grib_octets_forget(f);
    if (!grib_seek(fp, start) || GRIB_header(grd_fd) != 1) return -1;
    GRIB_end found;
    const long end = GRIB_next(grd_fd, 1, &found);
    grib_seek(fp, start);
    const long n = end - start;
    // (The stream stands at the copy's start: more octets than the search bound are taken
    // where the file holds them, and memory is taken for no more than it holds: a message cut
    // short is copied as far as it goes.)
    const long left = grib_octets_left(fp);
    if (found.refused || end < 0 || n < 1 || (n > GRIB_MAX_SIZE && left < n)) return -1;
    const long take = left >= 0 && left < n ? left : n;
    if (take < 1) return -1;
    octets.resize(size_t(take));
    const size_t got = std::fread(octets.data(), 1, octets.size(), fp);
    grib_seek(fp, start);
    if (got == 0) return -1;
    return hand_over(octets.data(), long(got), data, size);
}

int GRIB_set_max_bad(int n)
{
    State &st = state();
    st.bad_max = n;
    return 0;
}

int GRIB_get_max_bad() { return state().bad_max; }

// ---------------------------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------------------------

float GRIB_flt_conv(const unsigned char *pc)
{
    if (pc[0] == 0) return 0.0f;
    const int exponent = (pc[0] & 0x7f) - 64;
    const double mantissa = pc[1] / 256.0 + pc[2] / 65536.0 + pc[3] / 16777216.0;
    double v = std::ldexp(mantissa, 4 * exponent);
    if (v > double(std::numeric_limits<float>::max())) v = double(HUGE_VALF);
    return static_cast<float>((pc[0] & 0x80) ? -v : v);
}

float GRIB_scl_conv(const unsigned char *pc)
{
    if (pc[0] == 0 && pc[1] == 0) return 1.0f;
    int e = (pc[0] & 0x7f) * 256 + pc[1];
    if (pc[0] & 0x80) e = -e;
    const double v = std::ldexp(1.0, e);
    return v > double(std::numeric_limits<float>::max()) ? HUGE_VALF : static_cast<float>(v);
}
