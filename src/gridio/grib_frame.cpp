// GRIB framing and message search: the framing before each message (heading line, LDM
// bulletin, size line, none), the WMO heading, the indicator section and the edition, and the
// message's end.
//
// The magic is found with a sliding window, so a magic right after a stray 'G' or 'B' ("GGRIB")
// is found.  The framings are tried in the order heading line, LDM, size line, bare.  Stated
// lengths are checked before the stream moves by them: a message whose end section stands where
// its length says is taken whatever its length; a length that does not end at an end section
// is read to where the message's sections end at one (followed for a bounded length); a
// message whose sections lead to none, or too short to hold them, is left behind its indicator
// section (the letters "GRIB" of an edition without a length whose octets 5 to 7 are none,
// behind its magic), each with a warning, so that no message after it is lost.  The sections
// followed from any offset are followed once per open file, so a file of stray indicators
// costs time in proportion to its size.  A refused message is named by the offset of its
// letters "GRIB"; the first few refusals of a kind in an open file are named, the further ones
// only counted.
//
// What the framing finds of a message belongs to the file it was found in (GRIB_found, in the
// file's GRIB state), where the message's end and its decoder take it; it is also the message
// read last, which the getters that take no slot answer for (GRIB_last).  GRIB_next hands what
// it found of the message's end to its caller.
#include "grib_state_internal.h"
#include "vykstr.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace {

/// Octets of the magic.
constexpr long MAGIC_LEN = 4;
/// The smallest edition-1 message: indicator, product definition, data header, end section.
constexpr long MIN_SIZE_1 = 8 + 28 + 11 + 4;
/// The smallest edition-2 message: indicator, identification, end section.
constexpr long MIN_SIZE_2 = 16 + 21 + 4;
/// Octets after the message that the heading-line and LDM framings add (CR CR LF ETX); one
/// after an edition-1 message in the heading-line framing.
constexpr long TRAILER_2 = 4;
constexpr long TRAILER_1_HEADING = 1, TRAILER_1_LDM = 4;

constexpr int SOH = 0x01, ETX = 0x03;

constexpr uint32_t magic(const char *m)
{
    return (uint32_t(uint8_t(m[0])) << 24) | (uint32_t(uint8_t(m[1])) << 16) |
           (uint32_t(uint8_t(m[2])) << 8) | uint32_t(uint8_t(m[3]));
}
constexpr uint32_t MAGIC_GRIB = magic("GRIB"), MAGIC_GRID = magic("GRID"),
                   MAGIC_BUFR = magic("BUFR");

/// The slot's record when it holds an open GRIB file, with its GRIB state in *s; else NULL.
GRD_file *grib_file(int grd_fd, GRIB_state **s)
{
    GRD_file *f = GRD_get_gfile(grd_fd);
    GRIB_state *g = grib_state(f);
    if (!g || !f->file) return nullptr;
    *s = g;
    return f;
}

/// The heading of the message being found: the message read last's too.
void set_heading(GRIB_found &m, const char *h)
{
    strfcpy(m.heading, h);
    strfcpy(grib_last().wmo_header, h);
}

/// The edition of the message found, as the search tells it (GRIB_get_version): 1 or 2 for the
/// editions that state their length (and the discipline of edition 2); others leave it.
void tell_edition(const GRIB_found &m, GRIB_last &last)
{
    const uint32_t mg = grib_uint(m.ind, 4);
    if (m.ind[7] == 2 && mg == MAGIC_GRIB) {
        last.discipline = m.ind[6];
        last.version = 2;
    } else if (m.ind[7] == 1 && (mg == MAGIC_GRIB || mg == MAGIC_BUFR)) {
        last.version = 1;
    }
}

/// The octets 5 to 8 (and 9 to 16 for edition 2) of an indicator section whose magic is in
/// m.ind; the result of GRIB_search.  The message found is the message read last.
int read_indicator(FILE *fp, GRIB_found &m)
{
    GRIB_last &last = grib_last();
    std::memset(m.ind + MAGIC_LEN, 0, sizeof m.ind - MAGIC_LEN);
    int r = -1;
    if (grib_read(fp, m.ind + MAGIC_LEN, 4)) {
        r = 4;
        // Edition 2: octets 9 to 16, its length.
        constexpr int more = GRIB_IND_LEN_2 - GRIB_IND_LEN_1;
        if (m.ind[7] == 2 && grib_uint(m.ind, 4) == MAGIC_GRIB)
            r = grib_read(fp, m.ind + GRIB_IND_LEN_1, more) ? more : -1;
        if (r > 0) tell_edition(m, last);
    }
    std::memcpy(last.ind, m.ind, sizeof last.ind);
    return r;
}

/// GRIB_search of a file's stream into m.
int search(FILE *fp, GRIB_found &m)
{
    uint32_t window = 0;
    int seen = 0, c;
    for (;;) {
        if ((c = std::getc(fp)) == EOF) return -1;
        window = (window << 8) | static_cast<uint32_t>(c);
        if (++seen >= 4 &&
            (window == MAGIC_GRIB || window == MAGIC_GRID || window == MAGIC_BUFR))
            break;
    }
    for (int i = 0; i < 4; i++) m.ind[i] = static_cast<unsigned char>(window >> (24 - 8 * i));
    return read_indicator(fp, m);
}

/// Result of a framing whose pattern matched: the search's.
int after_match(GRD_file *f, GRIB_state &s, int kind)
{
    f->itype = kind;
    return search(f->file, s.found) < 0 ? -1 : 1;
}

/// The end of a message that carries no length: past a run of at least three '7' characters,
/// at the next 'G' or 'B' or just past the next '*' or ETX.  -1 at the end of the stream.
long scan_end(FILE *fp)
{
    int sevens = 0, c;
    while (sevens < 3 && (c = std::getc(fp)) != EOF) sevens = c == '7' ? sevens + 1 : 0;
    if (sevens < 3) return -1;
    while ((c = std::getc(fp)) != EOF) {
        if (c == 'G' || c == 'B') return std::ftell(fp) - 1;
        if (c == '*' || c == ETX) return std::ftell(fp);
    }
    return -1;
}

/// The octets of a file read by their offsets, a block at a time, the stream left as it stands
/// (read through the file's descriptor; a stream without one is moved there and back).  What
/// was read is kept in the file's GRIB state until the next search of the file begins.
class OctetsAt {
  public:
    OctetsAt(FILE *fp, GRIB_octets &kept) : fp_(fp), fd_(fileno(fp)), kept_(kept) {}
    /// The n octets at offset `at` into out: true, or false when the file ends before them.
    bool get(long at, unsigned char *out, size_t n);

  private:
    /// Reads the block b at `at`.
    void fill(GRIB_block &b, long at);
    FILE *fp_;
    int fd_;
    GRIB_octets &kept_;
};

bool OctetsAt::get(long at, unsigned char *out, size_t n)
{
    if (at < 0 || (kept_.end >= 0 && at + long(n) > kept_.end)) return false;
    GRIB_block *b = nullptr;
    for (GRIB_block &k : kept_.blocks)
        if (k.base >= 0 && at >= k.base && size_t(at - k.base) + n <= k.held) b = &k;
    if (!b) {
        // A walk that goes on past a block reads it again further on, larger; anything else
        // takes the block used least lately, at its first size.
        for (GRIB_block &k : kept_.blocks)
            if (k.base >= 0 && at >= k.base && at <= k.base + long(k.size)) b = &k;
        if (b) {
            b->size = std::min(b->size * 4, GRIB_BLOCK_MAX);
        } else {
            b = &kept_.blocks[0];
            for (GRIB_block &k : kept_.blocks)
                if (k.used < b->used) b = &k;
            b->size = GRIB_BLOCK_FIRST;
        }
        fill(*b, at);
        if (n > b->held) return false;
    }
    b->used = ++kept_.clock;
    std::memcpy(out, b->o.data() + (at - b->base), n);
    return true;
}

void OctetsAt::fill(GRIB_block &b, long at)
{
    b.o.resize(b.size);
    b.base = at;
    b.held = 0;
    if (fd_ >= 0) {
        while (b.held < b.size) {
            const ssize_t r = pread(fd_, b.o.data() + b.held, b.size - b.held,
                                    off_t(at) + off_t(b.held));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            b.held += size_t(r);
        }
    } else {
        const long here = std::ftell(fp_);
        if (here >= 0 && grib_seek(fp_, at)) b.held = std::fread(b.o.data(), 1, b.size, fp_);
        grib_seek(fp_, here);
    }
    // A block cut short ends at the file's end (until the next search: the file may grow).
    if (b.held < b.size && (kept_.end < 0 || at + long(b.held) < kept_.end))
        kept_.end = at + long(b.held);
}

/// What stands at an offset where an end section should.
enum Marker { MARKER_FOUND, MARKER_OTHER, MARKER_PAST_END };

Marker marker_at(OctetsAt &file, long at)
{
    unsigned char m[4];
    if (!file.get(at, m, sizeof m)) return MARKER_PAST_END;
    return std::memcmp(m, "7777", 4) == 0 ? MARKER_FOUND : MARKER_OTHER;
}

/// Where the edition-2 sections from an offset lead, each read by the length it states: to an
/// end section "7777", to a header that is no section's (a dead end), or, not known yet, on
/// past where they were followed to (the largest message's bound, or the end of the stream).
GRIB_walk follow_sections(OctetsAt &file, GRIB_walks &walks, long start, long pos)
{
    // Sections are read once: a walk that meets an offset an earlier walk marked takes that
    // walk's end (going on where it stopped), and every GRIB_WALK_MARK-th section a walk reads
    // is marked, so a walk that joins an earlier one reads at most that many sections again.
    std::vector<long> marks;
    long at = pos;
    int read = 0;
    GRIB_walk w{GRIB_WALK_ON, at};
    for (;;) {
        const auto known = walks.find(at);
        if (known != walks.end()) {
            marks.push_back(at);
            if (known->second.state != GRIB_WALK_ON) {
                w = known->second;
                break;
            }
            if (known->second.at > at) {
                at = known->second.at;
                continue;
            }
        }
        unsigned char h[5];
        w = {GRIB_WALK_ON, at};
        if (at - start > GRIB_MAX_SIZE) break;
        const bool whole = file.get(at, h, 5);  // (an end section may be the file's last octets)
        if (!whole && !file.get(at, h, 4)) break;
        if (std::memcmp(h, "7777", 4) == 0) {
            w.state = GRIB_WALK_END;
            break;
        }
        if (!whole) break;
        const long len = long(grib_uint(h, 4));
        if (len < 5 || h[4] < 1 || h[4] > 7) {
            w.state = GRIB_WALK_DEAD;
            break;
        }
        if (++read % GRIB_WALK_MARK == 0) marks.push_back(at);
        at += len;
    }
    for (long m : marks) walks[m] = w;
    // No later walk begins before this one (messages are met in file order): their marks go.
    walks.erase(walks.begin(), walks.lower_bound(start));
    return w;
}

/// The length of a message whose sections begin at pos (the magic at start) when its sections,
/// each read by the length it states, end at an end section; -1 when they do not.
long sections_length(OctetsAt &file, GRIB_walks &walks, long start, long pos, int edition)
{
    if (edition != 1) {
        // Sections of four length octets and a number, to the end section.
        const GRIB_walk w = follow_sections(file, walks, start, pos);
        return w.state == GRIB_WALK_END && w.at - start <= GRIB_MAX_SIZE ? w.at + 4 - start : -1;
    }
    // The product definition (whose octet 8 flags the grid and the bit map), the grid, the bit
    // map and the data, each of three length octets.
    unsigned char h[8];
    long at = pos;
    int flags = 0;
    for (int k = 0; k < 4 && at - start <= GRIB_MAX_SIZE; k++) {
        if (k == 1 && !(flags & 0x80)) continue;
        if (k == 2 && !(flags & 0x40)) continue;
        if (!file.get(at, h, 8)) break;
        if (k == 0) flags = h[7];
        const long len = long(grib_uint(h, 3));
        if (len < 3) break;
        at += len;
        if (k == 3 && marker_at(file, at) == MARKER_FOUND) return at + 4 - start;
    }
    return -1;
}

/// true when the letters "GRIB" just found begin no message of edition 0 (which states no
/// length: its product definition begins at octet 5, its three length octets first): those
/// octets are no length (0) but text, as where the letters are a word or the next message's
/// magic follows them.
bool no_edition_0(const GRIB_found &m)
{
    const unsigned char *len = m.ind + MAGIC_LEN;
    if (grib_uint(len, 3) == 0) return true;
    return std::all_of(len, len + 3, [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
}

/// The end of a message whose length the indicator states (edition 1 in octets 5-7, edition 2
/// in octets 13-16), from the position after the indicator section.  A length at whose end no
/// end section lies, or longer than any message, is not the message's: the message is read to
/// the end section its sections lead to, with a warning, or refused when they lead to none (the
/// search then goes on behind the indicator section, so that no message after it is lost).
/// What was found goes to e.
long stated_end(GRD_file *f, GRIB_state &gs, long pos, long len, long ind_len, long min_len,
                long trailer, GRIB_end &e)
{
    OctetsAt file(f->file, gs.octets);
    const long start = pos - ind_len;
    // The warnings name the message by the offset of its own letters "GRIB".
    const GRIB_context named(grib_named_offset() >= 0 ? start : -1);
    if (len < min_len) {
        grib_refuse(f, "a product size too short",
                    "Invalid product size: %ld: it is not read", len);
        e.refused = true;
        return pos;  // the search goes on behind the indicator section
    }
    // A message whose end section stands where its length says is read whatever its length
    // (the file holds it); only a search for its end is bounded.
    const bool too_long = len > GRIB_MAX_SIZE;
    const Marker marker = marker_at(file, start + len - 4);
    if (marker == MARKER_FOUND) {
        e.checked = start + len;
        return start + len + trailer;
    }
    const long found = sections_length(file, gs.walks, start, pos,
                                       ind_len == GRIB_IND_LEN_1 ? 1 : 2);
    // A message cut short by the end of the stream keeps its length: its decoder meets the end.
    if (found < 0 && marker == MARKER_PAST_END && !too_long) return start + len + trailer;
    if (found < 0) {
        if (too_long)
            grib_refuse(f, "a length and sections that lead to no end section 7777",
                        "Invalid product size: %ld, and its sections lead to no end section "
                        "7777: it is not read", len);
        else
            grib_refuse(f, "a length and sections that lead to no end section 7777",
                        "GRIB: the message states a length of %ld octets, and neither there nor "
                        "where its sections end is its end section 7777: it is not read", len);
        e.refused = true;
        return pos;
    }
    grib_warn("GRIB: the message states a length of %ld octets, but its sections end at its end "
              "section after %ld: it is read to there", len, found);
    e.checked = start + found;
    return start + found + trailer;
}

// ---------------------------------------------------------------------------------------------
// Framings, each of a file and its GRIB state
// ---------------------------------------------------------------------------------------------

int header_vyk(GRD_file *f, GRIB_state &s)
{
    FILE *fp = f->file;
    int c = std::getc(fp);
    if (c == EOF) return -1;
    if (c == '\r' || c == '\n' || c == ETX) {
        while ((c = std::getc(fp)) != EOF && (c == '\r' || c == '\n' || c == ETX)) {
        }
        if (c == EOF) return -1;
    }
    std::ungetc(c, fp);
    GRIB_scan r = grib_scan_text(fp, "**");
    if (r != GRIB_SCAN_OK) return r == GRIB_SCAN_EOF ? -1 : 0;
    grib_scan_ws(fp);
    char h[GRIB_HEADING_MAX + 1];
    r = grib_scan_until(fp, "\n", h, GRIB_HEADING_MAX);
    if (r != GRIB_SCAN_OK) return r == GRIB_SCAN_EOF ? -1 : 0;
    grib_scan_ws(fp);
    const size_t n = std::strlen(h);
    h[n >= 3 ? n - 3 : 0] = '\0';
    set_heading(s.found, h);
    return after_match(f, s, GRIB_FRAME_HEADING);
}

int header_ldm(GRD_file *f, GRIB_state &s, long old_pos)
{
    FILE *fp = f->file;
    if (std::ftell(fp) != old_pos) return 0;
    long seq = 0;
    auto bulletin = [&] {
        char h[GRIB_HEADING_MAX + 1];
        if (grib_scan_char(fp, SOH) != GRIB_SCAN_OK ||
            grib_scan_number(fp, &seq) != GRIB_SCAN_OK ||
            grib_scan_heading(fp, h) != GRIB_SCAN_OK)
            return false;
        set_heading(s.found, h);
        return true;
    };
    if (bulletin()) return after_match(f, s, GRIB_FRAME_LDM);
    if (std::ftell(fp) != old_pos) return 0;
    // The remains of the previous bulletin (white space and ETX) before this one.
    grib_scan_ws(fp);
    if (grib_scan_char(fp, ETX) == GRIB_SCAN_OK) {
        grib_scan_ws(fp);
        if (bulletin()) return after_match(f, s, GRIB_FRAME_LDM);
    }
    return 0;
}

int header_raw(GRD_file *f, GRIB_state &s, long old_pos)
{
    f->itype = GRIB_FRAME_RAW;
    set_heading(s.found, GRIB_RAW_HEADING);
    if (std::ftell(f->file) == old_pos + 4) {
        // An earlier trial took the magic "GRIB".
        std::memcpy(s.found.ind, "GRIB", 4);
        return read_indicator(f->file, s.found) < 0 ? -1 : 1;
    }
    // (The search ends only at the end of the stream.)
    return search(f->file, s.found) < 0 ? -1 : 1;
}

int header_old_vyk(GRD_file *f, GRIB_state &s)
{
    FILE *fp = f->file;
    const long start = std::ftell(fp);
    GRIB_scan r = grib_scan_text(fp, "GRIB:");
    long size = 0;
    if (r == GRIB_SCAN_OK) r = grib_scan_number(fp, &size);
    if (r == GRIB_SCAN_EOF) return -1;
    if (r != GRIB_SCAN_OK) {
        grib_seek(fp, start);  // the letters it took may begin a message
        return 0;
    }
    grib_scan_ws(fp);
    s.found.frame_end = size + std::ftell(fp);
    // SOH, the sequence-number line, the heading.
    if (grib_scan_char(fp, SOH) == GRIB_SCAN_OK) {
        grib_scan_ws(fp);
        grib_scan_until(fp, "\n", nullptr, 1 << 20);
        char h[GRIB_HEADING_MAX + 1];
        if (grib_scan_heading(fp, h) == GRIB_SCAN_OK) set_heading(s.found, h);
    }
    return after_match(f, s, GRIB_FRAME_SIZE);
}

/// GRIB_next of a file and its GRIB state: the end, and what was found of it in e.
long message_end(GRD_file *f, GRIB_state &s, int where, GRIB_end &e)
{
    FILE *fp = f->file;
    const GRIB_found &m = s.found;
    const long pos = std::ftell(fp);
    const uint32_t mg = grib_uint(m.ind, 4);
    long end = -1;
    switch (f->itype) {
    case GRIB_FRAME_HEADING:
    case GRIB_FRAME_LDM:
    case GRIB_FRAME_RAW:
        if (mg == MAGIC_GRIB && m.ind[7] == 2) {
            const long trailer = f->itype == GRIB_FRAME_RAW ? 0 : TRAILER_2;
            end = stated_end(f, s, pos, grib2_stated_length(m.ind), GRIB_IND_LEN_2, MIN_SIZE_2,
                             trailer, e);
        } else if ((mg == MAGIC_GRIB || mg == MAGIC_BUFR) && m.ind[7] == 1) {
            const long trailer = f->itype == GRIB_FRAME_HEADING ? TRAILER_1_HEADING
                                 : f->itype == GRIB_FRAME_LDM   ? TRAILER_1_LDM
                                                                : 0;
            end = stated_end(f, s, pos, long(grib_uint(m.ind + 4, 3)), GRIB_IND_LEN_1,
                             MIN_SIZE_1, trailer, e);
        } else if (grib_stray_magic(m)) {
            // Letters "GRIB" that begin no message (a word, or stray octets before the next
            // message, whose magic they take for octets 5 to 8): passed over, the search going
            // on behind them.
            const GRIB_context named(grib_named_offset() >= 0 ? pos - GRIB_IND_LEN_1 : -1);
            grib_refuse(f, "an indicator section that is no message",
                        "GRIB: the indicator section of edition %d is no message: its octets 5 "
                        "to 7 are no length of a product definition, and it is not read",
                        m.ind[7]);
            e.refused = true;
            end = pos - GRIB_IND_LEN_1 + MAGIC_LEN;
        } else {
            end = scan_end(fp);
            grib_last().version = 0;
            if (!where || end < 0) grib_seek(fp, pos);
        }
        break;
    case GRIB_FRAME_SIZE:
        // A size that ends the message before its indicator section does is none (the stream
        // would go back to where it was); a size beyond the search bound is taken where the
        // file holds it.
        if (m.frame_end < pos ||
            (m.frame_end - pos > GRIB_MAX_SIZE && grib_octets_left(fp) < m.frame_end - pos))
            return -1;
        end = m.frame_end + 1;
        break;
    default: return -1;
    }
    if (where && end > 0) grib_seek(fp, end);
    return end;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Framing
// ---------------------------------------------------------------------------------------------

int GRIB_header(int grd_fd)
{
    GRIB_state *s = nullptr;
    GRD_file *f = grib_file(grd_fd, &s);
    if (!f) return -1;
    s->found.ind[0] = 0;
    grib_last().ind[0] = 0;
    const long old_pos = std::ftell(f->file);
    // The framing to try first again: the stream's own, kept with its read positions.
    int &prev = grd_pos(f).frame_prev;
    if (prev != GRIB_FRAME_UNKNOWN) {
        f->itype = prev;
        prev = GRIB_FRAME_UNKNOWN;
    }
    if (f->itype != GRIB_FRAME_UNKNOWN) {
        int r = 0;
        switch (f->itype) {
        case GRIB_FRAME_HEADING: r = header_vyk(f, *s); break;
        case GRIB_FRAME_LDM: r = header_ldm(f, *s, old_pos); break;
        case GRIB_FRAME_SIZE: r = header_old_vyk(f, *s); break;
        case GRIB_FRAME_RAW: r = header_raw(f, *s, old_pos); break;
        default: break;
        }
        if (r != 0) return r;
        if (f->itype != GRIB_FRAME_RAW) prev = f->itype;
        f->itype = GRIB_FRAME_UNKNOWN;
    }
    // The size line before the bare message: a size line begins with the magic's letters, so
    // the bare framing would take "GRIB:" for a message; a bare message whose magic the size
    // line's trial took is completed by the bare framing.
    int r = header_vyk(f, *s);
    if (r == 0) r = header_ldm(f, *s, old_pos);
    if (r == 0) r = header_old_vyk(f, *s);
    if (r == 0) r = header_raw(f, *s, old_pos);
    return r;
}

int GRIB_header_vyk(int grd_fd)
{
    GRIB_state *s = nullptr;
    GRD_file *f = grib_file(grd_fd, &s);
    return f ? header_vyk(f, *s) : -1;
}

int GRIB_header_ldm(int grd_fd, long old_pos)
{
    GRIB_state *s = nullptr;
    GRD_file *f = grib_file(grd_fd, &s);
    return f ? header_ldm(f, *s, old_pos) : -1;
}

int GRIB_header_raw(int grd_fd, long old_pos)
{
    GRIB_state *s = nullptr;
    GRD_file *f = grib_file(grd_fd, &s);
    return f ? header_raw(f, *s, old_pos) : -1;
}

int GRIB_header_old_vyk(int grd_fd)
{
    GRIB_state *s = nullptr;
    GRD_file *f = grib_file(grd_fd, &s);
    return f ? header_old_vyk(f, *s) : -1;
}

int GRIB_search(int grd_fd)
{
    GRIB_state *s = nullptr;
    GRD_file *f = grib_file(grd_fd, &s);
    return f ? search(f->file, s->found) : -1;
}

bool grib_stray_magic(const GRIB_found &m)
{
    return grib_uint(m.ind, 4) == MAGIC_GRIB && m.ind[7] != 1 && m.ind[7] != 2 &&
           no_edition_0(m);
}

void grib_found_read(const GRIB_found &m)
{
    GRIB_last &last = grib_last();
    std::memcpy(last.ind, m.ind, sizeof last.ind);
    strfcpy(last.wmo_header, m.heading);
    tell_edition(m, last);
}

// ---------------------------------------------------------------------------------------------
// The message's end
// ---------------------------------------------------------------------------------------------

long GRIB_next(int grd_fd, int where, GRIB_end *found)
{
    GRIB_state *s = nullptr;
    GRD_file *f = grib_file(grd_fd, &s);
    GRIB_end e;
    if (f) e.end = message_end(f, *s, where, e);
    if (found) *found = e;
    return e.end;
}

void grib_octets_forget(GRD_file *f)
{
    if (GRIB_state *s = grib_state(f)) s->octets = GRIB_octets{};
}
