// GRIB edition 2 sections: section headers, the section readers the grid-file layer calls
// (the templates of sections 3 and 4 are read in grib2_grid.cpp, grib2_product.cpp and
// grib2_level.cpp, the packings of sections 5 to 7 in grib2_unpack.cpp), and the row of edition
// 2 in the GRIB back end, which walks the fields of a message.
//
// Every section is read whole into a buffer sized by the length it states (bounded by the
// largest message taken), so a template never reads beyond its section.  What a later field of
// a message inherits (the discipline, centre, reference time and grid; the packing and bit map,
// grib2_unpack.cpp) belongs to the open file it was read from, and so does the cursor of its
// section headers: a read takes its file's state once, as a record (G2_read) it hands to the
// section readers, so files read by turns, or a field read without the fields before it,
// decode alike.
#include "grib_state_internal.h"
#include "dom.h"
#include "vykdate.h"
#include "grib2.h"

#include <cstdio>

namespace {

constexpr M_type M_OCTETS = M_DEBUG_D;  // section headers

/// Octets of a section taken without a look at how much the file holds (a longer one is
/// checked against it before memory is taken for it).
constexpr long SECTION_UNCHECKED = 1L << 16;

/// Octets of section 1 (identification).
namespace ids {
constexpr size_t CENTRE = 6;  // 2 octets
constexpr size_t SIGNIFICANCE = 12;  // significance of the reference time (code table 1.2)
constexpr size_t YEAR = 13, MONTH = 15, DAY = 16, HOUR = 17, MINUTE = 18;
constexpr size_t SHORTEST = 18;
}  // namespace ids

/// Significances of the reference time (code table 1.2) that date a product by it: an
/// analysis, the start of a forecast, an observation; and missing (255) and the centres' own
/// (192 to 254), whose reference time is the start of their products as in every other
/// message of theirs.
struct Significances {
    int first, last;
};
constexpr Significances DATED_BY_REFERENCE[] = {{0, 1}, {3, 3}, {192, 255}};

/// A read of the slot's file, its GRIB state taken once: `none` for a slot that holds no open
/// GRIB file, else what `read` gives with the read's record.
template <class Read> int with_read(int grd_fd, int none, Read read)
{
    GRIB_state *s = grib_state(grd_fd);
    FILE *fp = grib_stream(grd_fd);
    if (!s || !fp) return none;
    G2_read rd{fp, s->found, s->cursor, s->carried, s->unpack, {}};
    return read(rd);
}

/// Reads the rest of the current section (its header octets kept in front).  1, -1 short (a
/// section longer than the rest of the file takes no memory).
int read_body(G2_read &rd, G2_section &s)
{
    const G2_cursor &st = rd.cursor;
    if (st.slen > SECTION_UNCHECKED) {
        const long left = grib_octets_left(rd.fp);
        if (left >= 0 && st.slen - G2_SECTION_HEAD > left) return -1;
    }
    s.o.assign(size_t(st.slen), 0);
    const uint32_t len = uint32_t(st.slen);
    s.o[0] = (unsigned char)(len >> 24);
    s.o[1] = (unsigned char)(len >> 16);
    s.o[2] = (unsigned char)(len >> 8);
    s.o[3] = (unsigned char)len;
    s.o[4] = (unsigned char)st.sect;
    if (st.slen > G2_SECTION_HEAD && !grib_read(rd.fp, s.o.data() + G2_SECTION_HEAD,
                                                size_t(st.slen - G2_SECTION_HEAD)))
        return -1;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Sections, each read into the read's record
// ---------------------------------------------------------------------------------------------

/// The section header read last is the message read last's too.
void tell(const G2_cursor &st)
{
    GRIB_last &last = grib_last();
    last.sect = st.sect;
    last.slen = st.slen;
}

int read_section(G2_read &rd)
{
    G2_cursor &st = rd.cursor;
    unsigned char h[5];
    if (!grib_read(rd.fp, h, 4)) return 0;
    if (h[0] == '7' && h[1] == '7') {
        st.sect = -1;
        tell(st);
        return 0;
    }
    if (!grib_read(rd.fp, h + 4, 1)) return 0;
    st.slen = long(grib_uint(h, 4));
    st.sect = h[4];
    MESS_print(M_OCTETS, "section: %d %d - %ld\n", st.sect, int(st.slen), std::ftell(rd.fp));
    // A section of more octets than a search follows is read where the file holds it.
    const bool beyond = st.slen > GRIB_MAX_SIZE &&
                        grib_octets_left(rd.fp) < st.slen - G2_SECTION_HEAD;
    if (st.slen < G2_SECTION_HEAD || beyond) {
        grib_refuse_read("a section length that ends the message",
                         "GRIB: a section %d of %ld octets ends the message\n", st.sect, st.slen);
        st.sect = 9;
        tell(st);
        return 0;
    }
    tell(st);
    return st.sect < 9;
}

int skip_section(const G2_read &rd)
{
    const G2_cursor &st = rd.cursor;
    MESS_print(M_OCTETS, "skip section: %d - %ld\n", st.sect, st.slen);
    return grib_skip(rd.fp, st.slen - G2_SECTION_HEAD) ? 1 : 0;
}

int read_ids(G2_read &rd, GRD_report *grd)
{
    G2_section s;
    if (read_body(rd, s) < 0) return -1;
    if (s.size() < ids::SHORTEST) return 0;
    G2_carried &c = rd.carried;
    c.source = int(s.u(ids::CENTRE, 2));
    c.date = Date{int(s.u(ids::YEAR, 2)), s(ids::MONTH), s(ids::DAY), 0, 0, s(ids::HOUR),
                  s(ids::MINUTE), 0};
    const int significance = s(ids::SIGNIFICANCE);
    if (!grib2_dated_by_reference(significance)) {
        // The verifying time of a forecast, a local time, or what no table says: the products
        // would be dated by a time that is not their start.
        grib_warn("GRIB_IDS: the reference time is of significance %d (code table 1.2), not an "
                  "analysis, the start of a forecast or an observation: the products have no "
                  "date", significance);
        DATE_init(&c.date);
    }
    grd->version = 2;
    grd->source = c.source;
    grd->date = c.date;
    grd->type = 0;
    return 1;
}

int read_gds(G2_read &rd, GRD_report *grd)
{
    G2_section s;
    if (read_body(rd, s) < 0) return -1;
    G2_grid &grid = rd.carried.grid;
    grid = G2_grid{};
    DOM_init(&grid.dv);
    const int r = g2_grid_template(s, grid);
    grid.read = true;
    if (r < 1) return r;
    grd->type = grid.type;
    grd->domain = grid.dv;
    return 1;
}

int read_pds(G2_read &rd, GRD_report *grd)
{
    G2_section s;
    if (read_body(rd, s) < 0) return -1;
    // What the field inherits from its message, whichever field of it is read first.
    const G2_carried &c = rd.carried;
    grd->version = 2;
    grd->source = c.source;
    grd->date = c.date;
    grd->type = c.grid.type;
    grd->domain = c.grid.dv;
    grd->model = 0;
    grd->time = grd->ltype = grd->level = grd->var = VYK_MISS;
    grd->units[0] = '\0';
    grd->info[0] = grd->datim[0] = '\0';
    return g2_product_template(rd.product, s, c, grd);
}

int read_drs(G2_read &rd)
{
    G2_section s;
    if (read_body(rd, s) < 0) return -1;
    return g2_drs(rd.unpack, s);
}

int read_bms(G2_read &rd)
{
    G2_section s;
    if (read_body(rd, s) < 0) return -1;
    return g2_bms(rd.unpack, s);
}

int read_ds(G2_read &rd, GRD_report *grd)
{
    G2_section s;
    if (read_body(rd, s) < 0) return -1;
    return g2_ds(rd.carried.grid, rd.unpack, s, grd);
}

// ---------------------------------------------------------------------------------------------
// Fields of a message
// ---------------------------------------------------------------------------------------------

/// Reads the sections of one field, from the stream's position to its data section; then the
/// header that follows tells where the next field or message begins.
int read_field(G2_read &rd, GRD_report *grd, int rep_type)
{
    G2_cursor &st = rd.cursor;
    FILE *fp = rd.fp;
    st.next_field = st.message_end = -1;
    bool complete = false, values_ok = true, product_ok = false;
    while (read_section(rd)) {
        int r = 1;
        switch (st.sect) {
        case 1: r = read_ids(rd, grd); break;
        case 3:
            r = read_gds(rd, grd);
            if (r < 1) return r < 0 ? GRIB_SHORT : GRIB_NO_PRODUCT;
            break;
        case 4:
            // A product this decoder cannot place has no values.
            r = read_pds(rd, grd);
            product_ok = r != 0;
            break;
        case 5: r = read_drs(rd); break;
        case 6: r = read_bms(rd) < 0 ? -1 : 1; break;
        case 7:
            // A field whose values cannot be unpacked is refused by a header read too.
            if (rep_type == GRD_READ_VALUES && product_ok) {
                r = read_ds(rd, grd);
                if (r == 0) values_ok = false;
            } else {
                if (rep_type == GRD_READ_VALUES) grd_drop_values(grd);
                values_ok = product_ok && !g2_values_refused(rd.carried.grid, rd.unpack);
                r = skip_section(rd) ? 1 : -1;
            }
            complete = true;
            break;
        default: r = skip_section(rd) ? 1 : -1; break;
        }
        if (r < 0) return GRIB_SHORT;
        if (complete) break;
    }
    if (!complete) {
        if (st.sect == -1 || feof(fp) == 0) grib_warn("No product found\n");
        return GRIB_NO_PRODUCT;
    }
    // What follows the field.
    const long here = std::ftell(fp);
    if (read_section(rd) && st.sect >= 1 && st.sect <= 7)
        st.next_field = std::ftell(fp) - G2_SECTION_HEAD;
    else if (st.sect == -1)
        st.message_end = std::ftell(fp);
    if (here >= 0 && st.next_field < 0 && st.message_end < 0) st.message_end = here;
    return values_ok ? GRIB_DECODED : GRIB_NO_VALUES;
}

/// The first field of a message: nothing of an earlier message is carried into it (a bit map
/// is borrowed only from an earlier field of the same message).
int decode_edition_2(int grd_fd, GRD_report *grd, int rep_type, const GRIB_end & /*end*/)
{
    return with_read(grd_fd, GRIB_SHORT, [&](G2_read &rd) {
        G2_carried &c = rd.carried;
        c = G2_carried{};
        DOM_init(&c.grid.dv);
        c.discipline = rd.found.ind[6];
        rd.unpack = G2_unpack{};
        return read_field(rd, grd, rep_type);
    });
}

}  // namespace

bool grib2_dated_by_reference(int significance)
{
    for (const Significances &k : DATED_BY_REFERENCE)
        if (significance >= k.first && significance <= k.last) return true;
    return false;
}

int grib2_continue(int grd_fd, GRD_report *grd, int rep_type)
{
    return with_read(grd_fd, GRIB_SHORT, [&](G2_read &rd) {
        grib_found_read(rd.found);  // its message is the message read last again
        return read_field(rd, grd, rep_type);
    });
}

long grib2_next_field(int grd_fd)
{
    const GRIB_state *s = grib_state(grd_fd);
    return s ? s->cursor.next_field : -1;
}

long grib2_message_end(int grd_fd)
{
    const GRIB_state *s = grib_state(grd_fd);
    return s ? s->cursor.message_end : -1;
}

// ---------------------------------------------------------------------------------------------
// Sections of the slot's file, each a read of its own
// ---------------------------------------------------------------------------------------------

int GRIB_read_section(int grd_fd)
{
    return with_read(grd_fd, 0, [](G2_read &rd) { return read_section(rd); });
}

int GRIB_get_sect() { return grib_last().sect; }
int GRIB_get_slen() { return int(grib_last().slen); }

int GRIB_skip_section(int grd_fd)
{
    return with_read(grd_fd, 0, [](G2_read &rd) { return skip_section(rd); });
}

int GRIB_IDS(int grd_fd, GRD_report *grd)
{
    return with_read(grd_fd, -1, [&](G2_read &rd) { return read_ids(rd, grd); });
}

int GRIB_GDS(int grd_fd, GRD_report *grd)
{
    return with_read(grd_fd, -1, [&](G2_read &rd) { return read_gds(rd, grd); });
}

int GRIB_PDS(int grd_fd, GRD_report *grd)
{
    return with_read(grd_fd, -1, [&](G2_read &rd) { return read_pds(rd, grd); });
}

int GRIB_DRS(int grd_fd, GRD_report * /*grd*/)
{
    return with_read(grd_fd, -1, [](G2_read &rd) { return read_drs(rd); });
}

int GRIB_BMS(int grd_fd)
{
    return with_read(grd_fd, -1, [](G2_read &rd) { return read_bms(rd); });
}

int GRIB_DS(int grd_fd, GRD_report *grd)
{
    return with_read(grd_fd, -1, [&](G2_read &rd) { return read_ds(rd, grd); });
}

const GRIB_edition grib_edition_2 = {2, 2, "GRIB edition 2", decode_edition_2};
