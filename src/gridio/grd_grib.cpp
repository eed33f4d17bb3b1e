// GRIB files through the grid-file contract: products numbered in file order, header-only
// scans, re-reading the current product with its values, skipping ahead, rewinding.
//
// Each message is handed to the decoder of its edition (a table of editions).  Messages that no
// decoder takes (GRID and BUFR messages in a GRIB stream, an edition without a decoder, a
// stated length that was refused, a product whose header or grid cannot be decoded) are
// stepped over with a warning and get no product number, so a header scan and a read with
// values count products alike.  After every read the stream stands at the start (framing
// included) of the product read.  The kind's row of the grid-file table is defined here.
#include "grib_state_internal.h"
#include "vykgrd.h"
#include "vykvar.h"

#include <cstring>

namespace {

/// The decoders, by edition.
const GRIB_edition *const editions[] = {&grib_edition_1, &grib_edition_2};

const GRIB_edition *edition_row(int edition_octet)
{
    const int edition = edition_octet == 2 ? 2 : edition_octet == 1 ? 1 : 0;
    for (const GRIB_edition *e : editions)
        if (edition >= e->first && edition <= e->last) return e;
    return nullptr;
}

/// Why a message (as its framing found it, and its end) is stepped over, or NULL when it is
/// decoded.
const char *passed_over(const GRIB_edition *row, const GRIB_found &m, const GRIB_end &end)
{
    if (end.refused) return "its length or its sections";
    switch (m.type()) {
    case 'D': return "a GRID message";
    case 'R': return "a BUFR message";
    default: break;
    }
    return row ? nullptr : "an edition without a decoder";
}

constexpr int NEXT_MESSAGE = 2;

/// Why a message whose end section stood where its length put it (checked_end: just after
/// it; -1 not so) is damaged, after its decoder gave r, or NULL: its sections led the decoder
/// past its end section (to the end of the stream, or into the octets after it).
const char *damaged(FILE *fp, long checked_end, int r)
{
    if (checked_end < 0) return nullptr;
    if (r == GRIB_SHORT || std::ftell(fp) > checked_end)
        return "its sections run past its end section 7777";
    return nullptr;
}

/// Counts the message at offset as a product refused, once however often the file is read
/// (messages are met in file order).
void count_refused(GRD_pos &p, long offset)
{
    if (offset <= p.refused_upto) return;
    p.refused++;
    p.refused_upto = offset;
}

/// true when a header read meets a product (at offset) that a read of the open file met before,
/// whose warnings were given then; the product counts as met from now on.
bool met_before(GRD_pos &p, long offset, int rep_type)
{
    const bool again = rep_type != GRD_READ_VALUES && offset <= p.named_upto;
    if (offset > p.named_upto) p.named_upto = offset;
    return again;
}

/// After an edition-2 field: the next product is the message's next field, or what follows the
/// message (end: where the message ends, when known).
void follow_field(int slot, GRD_pos &p, long end)
{
    const long next = grib2_next_field(slot);
    if (next > p.cur_pos) {
        p.new_pos = next;
        p.cont = 1;
        return;
    }
    p.cont = 0;
    const long after = grib2_message_end(slot);
    p.new_pos = end > p.cur_pos ? end : after;
}

/// The product at cur_pos, a later field of the message read last: 0 decoded, 1 values not
/// decoded, -1 at the end of the stream; NEXT_MESSAGE when the message holds no further field
/// (cur_pos then stands after the message and the search for the next one goes on).
int continuation(GRD_file *f, int slot, GRD_report *grd, int rep_type)
{
    GRD_pos &p = grd_pos(f);
    if (!grib_seek(f->file, p.cur_pos)) return -1;
    grd->datim[0] = grd->info[0] = '\0';
    const GRIB_context named(f, p.msg_pos, p.field, met_before(p, p.cur_pos, rep_type));
    const int r = grib2_continue(slot, grd, rep_type);
    const char *why = damaged(f->file, p.msg_checked, r);
    if (r == GRIB_SHORT && !why) {
        grib_warn("GRIB: the message ends before its sections do");
        return -1;
    }
    p.pcont = 0;
    if (why) {
        // The rest of a damaged message: the next message begins where its length says.
        grib_refuse(f, why,
                    "GRIB: the rest of the message is passed over (%s): it is no product, and "
                    "the products after it are numbered without it", why);
        count_refused(p, p.cur_pos);
        if (p.msg_end <= p.cur_pos) return -1;
        p.cur_pos = p.msg_end;
        return NEXT_MESSAGE;
    }
    if (r == GRIB_NO_PRODUCT) {
        // A field refused before its end leaves the message's end unknown to the decoder: the
        // message's own length tells where the next message begins.
        count_refused(p, p.cur_pos);
        long after = grib2_message_end(slot);
        if (after <= p.cur_pos) after = p.msg_end;
        if (after <= p.cur_pos) return -1;
        p.cur_pos = after;
        return NEXT_MESSAGE;
    }
    p.pcont = 1;
    follow_field(slot, p, p.msg_end);
    grib_seek(f->file, p.cur_pos);
    return r == GRIB_DECODED ? 0 : 1;
}

int find_product(int slot, GRD_file *f, GRD_report *grd, int rep_type);

/// Finds the product at or after cur_pos and decodes it into grd (rep_type as GRD_read's);
/// messages no decoder takes are stepped over.  cur_pos becomes the product's start, new_pos
/// its end, and the stream is left at its start.  0; 1 when the values could not be decoded (a
/// warning was printed); -1 at the end of the stream.
int locate(int slot, GRD_file *f, GRD_report *grd, int rep_type)
{
    GRD_pos &p = grd_pos(f);
    p.located = false;
    const int r = find_product(slot, f, grd, rep_type);
    p.located = r >= 0;
    return r;
}

/// locate's search and decoding.
int find_product(int slot, GRD_file *f, GRD_report *grd, int rep_type)
{
    GRD_pos &p = grd_pos(f);
    const GRIB_state *s = grib_state(f);
    if (!s) return -1;
    grib_octets_forget(f);
    if (p.pcont) {
        const int r = continuation(f, slot, grd, rep_type);
        if (r != NEXT_MESSAGE) return r;
    }
    for (;;) {
        // (A message passed over leaves the stream where the next search begins.)
        if ((std::feof(f->file) || std::ftell(f->file) != p.cur_pos) &&
            !grib_seek(f->file, p.cur_pos))
            return -1;
        const GRIB_context named(f, p.cur_pos, 0, met_before(p, p.cur_pos, rep_type));
        if (GRIB_header(slot) != 1) return -1;
        GRIB_end found;
        const long end = GRIB_next(slot, 0, &found);
        if (end < 0) return -1;
        // The message the framing found in the file (its decoder reads no other).
        const char type = s->found.type();
        const int edition = s->found.edition();
        const GRIB_edition *row = edition_row(edition);
        const char *why = passed_over(row, s->found, found);
        int r = 0;
        if (!why) {
            grd->datim[0] = grd->info[0] = '\0';
            p.wind = 0;
            r = row->decode(slot, grd, rep_type, found);
            why = damaged(f->file, found.checked, r);
            if (r == GRIB_SHORT && !why) {
                grib_warn("GRIB: the message ends before its sections do");
                return -1;
            }
            if (r == GRIB_NO_PRODUCT && !why) why = "its header or grid";
        }
        if (why) {
            // GRID and BUFR messages stand between GRIB messages in feeds: no product is lost.
            const bool refused = type == 'B';
            static constexpr char passed[] = "GRIB: the message is passed over (%s): it is no "
                                             "product, and the products after it are numbered "
                                             "without it";
            // (A length refused was named, and the message said not to be read, by its check.)
            if (!found.refused && refused)
                grib_refuse(f, why, passed, why);
            else if (!found.refused)
                grib_warn(passed, why);
            if (refused) count_refused(p, p.cur_pos);
            if (end <= p.cur_pos) return -1;  // never back, never in place
            p.cur_pos = end;
            continue;
        }
        p.new_pos = end;
        p.cont = 0;
        p.msg_pos = p.cur_pos;
        p.msg_end = end;
        p.msg_checked = found.checked;
        p.field = 0;
        if (edition == 2) follow_field(slot, p, end);
        grib_seek(f->file, p.cur_pos);
        return r == GRIB_DECODED ? 0 : 1;
    }
}

/// Moves from the product at cur_pos (just located) to the next one.
void step(GRD_file *f)
{
    GRD_pos &p = grd_pos(f);
    p.located = false;
    p.cur_pos = p.new_pos;
    p.pcont = p.cont;
    p.field = p.cont ? p.field + 1 : 0;
    f->num++;
}

/// locate, counting a product whose values cannot be decoded among the refused (its warning
/// said why): 0 decoded, 1 such a product, -1 at the end of the stream.
int locate_counted(int slot, GRD_file *f, GRD_report *grd, int rep_type)
{
    const int r = locate(slot, f, grd, rep_type);
    GRD_pos &p = grd_pos(f);
    if (r == 1) count_refused(p, p.cur_pos);
    return r;
}

/// Moves from the current product to the next one, decoding the current one only when it was
/// not decoded since the stream was last moved (a scan decodes each product once).  0, or -1 at
/// the end of the stream.
int advance(int slot, GRD_file *f)
{
    GRD_scratch s;
    if (!grd_pos(f).located && locate_counted(slot, f, &s.r, GRD_READ_HEADER) < 0) return -1;
    step(f);
    return 0;
}

/// Product c read from the stream, counting products from the current one (or from the first
/// when c lies before it): GRD_read's results.  A product whose values cannot be decoded is
/// refused (its warning said why): its header is read, a read of its values fails.
int read_stream(int slot, GRD_file *f, GRD_report *grd, int rep_type, int c, int *num)
{
    if (c < f->num) grd_stream_rewind(f, false);
    while (f->num < c)
        if (advance(slot, f) < 0) return -1;
    const int r = locate_counted(slot, f, grd, rep_type);
    grd_pos(f).last_refused = r == 1;
    if (r < 0) return -1;
    *num = f->num;
    return r == 0 || rep_type != GRD_READ_VALUES ? 0 : -1;
}

/// The product of an index line decoded at the line's offset: 0, 1 when the values could not
/// be decoded, -1 when the line does not lead to the product it describes.
int read_indexed(int slot, GRD_file *f, const GRIB_index_line &l, GRD_report *grd,
                 int rep_type)
{
    GRD_pos &p = grd_pos(f);
    p.cur_pos = p.msg_pos = l.offset;
    p.new_pos = -1;
    p.located = false;
    p.cont = p.pcont = 0;
    p.field = 0;
    const int c = f->num;
    int r = 0;
    for (int k = 0; k <= l.field && r >= 0; k++)
        r = k < l.field ? advance(slot, f) : locate_counted(slot, f, grd, rep_type);
    f->num = c;
    if (r < 0 || p.msg_pos != l.offset || p.field != l.field || !grib_index_agrees(l, *grd))
        return -1;
    return r;
}

}  // namespace

GRIB_state *grib_state(const GRD_file *f) { return grd_state<GRIB_state>(f, GRD_GRIB); }

GRIB_state *grib_state(int grd_fd) { return grib_state(GRD_get_gfile(grd_fd)); }

// ---------------------------------------------------------------------------------------------
// The row of GRIB files in the grid-file table
// ---------------------------------------------------------------------------------------------

namespace {

int grib_open(GRD_file *f, const char *name, int access)
{
    f->state = new GRIB_state();
    return grd_stream_open(f, name, access);
}

void grib_free_state(GRD_file *f) { grd_free_state<GRIB_state>(f); }

/// Finds the file's first GRIB message from the start of the stream, which is left after the
/// message's indicator section (where GRIB_get_info reads).  A BUFR or GRID message before it is
/// passed over: its octets date nothing.  The letters "GRIB" that begin no message (a word of a
/// heading or of another kind of file: the octets behind them are no length) are none.  A
/// message of edition 1 or 2 is taken as it is found (its stated length is looked at when it
/// is read, and named there).  false when the stream holds no GRIB message.
bool first_message(int slot, GRD_file *f)
{
    const GRIB_state *s = grib_state(f);
    if (!s) return false;
    const GRIB_found &m = s->found;  // the message found, in the file's state
    for (;;) {
        if (GRIB_header(slot) != 1) return false;
        const bool grib = m.type() == 'B';
        const int edition = m.edition();
        if (grib && (edition == 1 || edition == 2)) return true;
        const long after = std::ftell(f->file);
        if (grib && grib_stray_magic(m)) {
            // Letters that begin no message: the search goes on behind them (a listing of the
            // file's products names them where it meets them).
            if (!grib_seek(f->file, after - 4)) return false;
            continue;
        }
        const long end = GRIB_next(slot, 0);
        if (end < 0) return false;
        if (grib) return grib_seek(f->file, after);
        if (!grib_seek(f->file, end > after ? end : after)) return false;
    }
}

/// The file's header: the date and label of its first GRIB message.  A file that holds none (a
/// text or another kind of file that holds the letters "GRIB") has no header, and no date is
/// made up for it.
int grib_getinfo(int slot, GRD_file *f, GRD_info *info)
{
    if (f->std_stream) {
        MESS_print(M_WARN, "GRIB: a standard stream cannot be read as a GRIB file: it must be "
                           "positioned\n");
        return -1;
    }
    info->grid_type = 0;
    std::rewind(f->file);
    const GRIB_context named(f, -1);
    if (!first_message(slot, f)) {
        MESS_print(M_WARN, "GRD_getinfo: no GRIB message in %s\n", f->name);
        return -1;
    }
    if (GRIB_get_info(slot, info) != 0) return -1;
    f->date = info->date;
    grib_index_load(f);  // the index attached to this open, if any
    return grd_stream_rewind(f, false);
}

int grib_read_product(int slot, GRD_file *f, GRD_report *grd, int rep_type, int *num)
{
    if (f->std_stream || !f->file) return -1;
    const int c = *num < 0 ? f->num : *num;
    if (!grib_index_in_use(f)) return read_stream(slot, f, grd, rep_type, c, num);
    // Through the index: headers from its lines, values from the offsets they give.
    const GRIB_index_line *l = grib_index_line(f, c);
    if (!l) return -1;
    f->num = c;
    *num = c;
    GRD_pos &p = grd_pos(f);
    p.located = p.last_refused = false;
    if (rep_type != GRD_READ_VALUES) {
        const GRIB_context named(f, l->offset, l->field);
        grib_index_header(f, *l, grd, rep_type);
        return 0;
    }
    const int r = read_indexed(slot, f, *l, grd, rep_type);
    p.last_refused = r == 1;
    if (r >= 0) return r == 0 ? 0 : -1;
    MESS_print(M_WARN, "GRIB index: product %d is not at offset %ld as its line \"%s\" says; "
                       "the GRIB file %s is read without the index\n",
               c, l->offset, l->label, f->name);
    grib_index_drop(f);
    grd_stream_rewind(f, false);
    return read_stream(slot, f, grd, rep_type, c, num);
}

bool grib_signature_within(const GRD_head &h)
{
    for (size_t i = 0; i + 4 <= h.n; i++)
        if (std::memcmp(h.b + i, "GRIB", 4) == 0) return true;
    return false;
}

/// GRIB (any edition and framing): "GRIB" at the start or a first byte '*' or 0x01; a
/// bulletin whose count of octets (digits) comes before its start of heading (0x01), with
/// "GRIB" in the bytes read (no text grid holds that control character); else "GRIB" anywhere
/// in the bytes read.
bool grib_signature(const GRD_head &h)
{
    if (h.starts("GRIB") || h.b[0] == '*' || h.b[0] == 0x01) return true;
    size_t digits = 0;
    while (digits < h.n && h.b[digits] >= '0' && h.b[digits] <= '9') digits++;
    return digits > 0 && digits < h.n && h.b[digits] == 0x01 && grib_signature_within(h);
}

}  // namespace

int GRIB_refused(int grd_fd)
{
    const GRD_file *f = GRD_get_gfile(grd_fd);
    return f && f->type == GRD_GRIB ? grd_pos(f).refused : 0;
}

int GRIB_values_refused(int grd_fd)
{
    const GRD_file *f = GRD_get_gfile(grd_fd);
    return f && f->type == GRD_GRIB && grd_pos(f).last_refused ? 1 : 0;
}

int GRIB_write_index(int grd_fd, const char *filename)
{
    GRD_file *f = GRD_get_gfile(grd_fd);
    if (!f || f->type != GRD_GRIB || !f->file || f->std_stream || !filename ||
        filename[0] == '\0' || filename[0] == '|' || FILE_is_stdio(filename)) {
        MESS_print(M_WARN, "GRIB_write_index: no GRIB file in slot %d or no file name\n",
                   grd_fd);
        return -1;
    }
    FILE *out = FILE_open(filename, "w");
    if (!out) {
        MESS_print(M_WARN, "GRIB_write_index: Unable to create %s\n", filename);
        return -1;
    }
    // The products of the GRIB file itself, never of an index attached to it.
    FILE *hfile = f->hfile;
    f->hfile = nullptr;
    grd_stream_rewind(f, false);
    GRD_pos &p = grd_pos(f);
    GRD_scratch s;
    bool ok = true;
    while (ok && locate(grd_fd, f, &s.r, GRD_READ_HEADER) >= 0) {
        const GRD_report &g = s.r;
        ok = std::fprintf(out, "%ld / GRIB%d S%d M%d G%d T%d L%d H%d V%d", p.msg_pos, g.version,
                          g.source, g.model, g.type, g.time, g.ltype, g.level, g.var) > 0 &&
             (p.field == 0 || std::fprintf(out, " F%d", p.field) > 0) &&
             std::fputc('\n', out) != EOF;
        step(f);
    }
    // An index cut short would send later reads to the wrong products: it is removed.
    ok = FILE_close_output(out, -1, !ok) == 0 && ok;
    f->hfile = hfile;
    grd_stream_rewind(f, false);
    if (!ok) MESS_print(M_WARN, "GRIB_write_index: %s could not be written\n", filename);
    return ok ? 0 : -1;
}

// ---------------------------------------------------------------------------------------------
// Raw copies
// ---------------------------------------------------------------------------------------------

namespace {

/// Octets of framing that may stand before the magic of a raw copy.
constexpr size_t RAW_FRAMING_MAX = 200;

/// The octets of a complete GRIB message, possibly behind its framing: the magic, a stated
/// length that the octets hold and the end section where that length puts it.
bool is_raw_grib(const unsigned char *b, size_t n)
{
    for (size_t at = 0; at + 16 <= n && at <= RAW_FRAMING_MAX; at++) {
        if (std::memcmp(b + at, "GRIB", 4) != 0) continue;
        const int edition = b[at + 7];
        const long len = edition == 2   ? grib2_stated_length(b + at)
                         : edition == 1 ? long(grib_uint(b + at + 4, 3))
                                        : 0;
        return len >= 16 && size_t(len) <= n - at &&
               std::memcmp(b + at + len - 4, "7777", 4) == 0;
    }
    return false;
}

int grib_write(int /*slot*/, GRD_file *f, GRD_report *grd, int * /*num*/)
{
    if (!f->file) return -1;
    // There is no GRIB encoder: only the octets of a product copied out raw are written.
    const size_t n = grd->source > 0 ? size_t(grd->source) : 0;
    const auto *b = reinterpret_cast<const unsigned char *>(grd->grid);
    if (n == 0 || n > GRD_capacity(grd) * sizeof(float) || !is_raw_grib(b, n)) {
        MESS_print(M_WARN, "GRD_write: the grid holds no raw GRIB product: computed grids are "
                           "not written as GRIB\n");
        return -1;
    }
    if (std::fwrite(b, 1, n, f->file) != n || std::fflush(f->file) != 0) {
        MESS_print(M_WARN, "GRD_write: the GRIB product could not be written\n");
        return -1;
    }
    return 0;
}

}  // namespace

const GRD_backend grd_backend_grib = {
    GRD_GRIB, "GRIB", grib_open, grd_stream_close, grd_stream_rewind_first,
    grib_getinfo, nullptr, grib_read_product, grib_write,
    grib_signature, grib_signature_within, grib_free_state,
};
