// grib_internal.h: what the GRIB framing, the edition decoders and the GRIB back end of the
// grid-file table share; not for callers of the grid files.  The decoder's records, that of
// each open file and that of the message read last, are grib_state_internal.h's.
#ifndef GRIB_INTERNAL_H
#define GRIB_INTERNAL_H

#include "grd_file_internal.h"
#include "grib.h"
#include "grib2.h"
#include "map.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct GRIB_product;

// ---------------------------------------------------------------------------------------------
// Warnings (grib.cpp)
// ---------------------------------------------------------------------------------------------

/// Names the open file and the message (its offset; -1 none) that the decoders' warnings are
/// about, and the field of an edition-2 message after its first (field: 0 the first), for as
/// long as it lives; the naming before it is restored at its end.  With `again` set the product
/// was named before (a header read of a product read already): its warnings are not given
/// twice.  The second form names another message of the file named already.
struct GRIB_context {
    GRIB_context(const GRD_file *f, long offset, int field = 0, bool again = false);
    explicit GRIB_context(long offset);
    ~GRIB_context();
    GRIB_context(const GRIB_context &) = delete;
    GRIB_context &operator=(const GRIB_context &) = delete;

  private:
    const GRD_file *saved_rec;
    long saved_offset;
    int saved_field;
    bool saved_again;
};
/// The open file a GRIB_context names, or NULL.
const GRD_file *grib_named_file();
/// The offset of the message a GRIB_context names, or -1 when it names none.
long grib_named_offset();
/// A warning of the decoders (a printf format; a newline at its end is optional), followed by
/// the file and message a GRIB_context names.
void grib_warn(const char *format, ...) __attribute__((format(printf, 1, 2)));
/// A warning that names a refusal in an open file (a message not read, or a product's values
/// not decoded: counted as refused), of a kind (a short text of why, the same for products
/// refused alike: "grid template 3.40"): the first GRIB_REFUSALS_NAMED refusals of a kind in
/// the open file are named, then one line says that further ones are counted, not named.
/// Without a file it is a warning.
void grib_refuse(const GRD_file *f, const char *kind, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
/// The same in the file a GRIB_context names (grib_named_file()): the decoders' refusals.
void grib_refuse_read(const char *kind, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
constexpr int GRIB_REFUSALS_NAMED = 10;
/// Kinds of refusal an open file counts apart; the further ones are counted as one.
constexpr size_t GRIB_REFUSAL_KINDS_MAX = 100;
/// The same with a message mask of its own.
void grib_warn_mask(M_type mask, const char *format, ...) __attribute__((format(printf, 2, 3)));

// ---------------------------------------------------------------------------------------------
// Framing and message search (grib_frame.cpp)
// ---------------------------------------------------------------------------------------------

/// Octets of the indicator section: editions 0 and 1, edition 2.
constexpr int GRIB_IND_LEN_1 = 8;
constexpr int GRIB_IND_LEN_2 = 16;
/// A message as the framing found it in a file (GRIB_header, GRIB_search): part of the file's
/// GRIB state, where GRIB_next, GRIB_get_info and the edition decoders take it.
struct GRIB_found {
    unsigned char ind[GRIB_IND_LEN_2] = {};  // its indicator section as read, the magic first
                                             // (octets not read: 0)
    char heading[GRIB_HEADING_MAX + 1] = "";  // its WMO heading
    long frame_end = 0;  // the size-line framing: the stream position where the message ends
    /// The fourth letter of its magic: 'B' (GRIB), 'D' (GRID) or 'R' (BUFR).
    char type() const { return static_cast<char>(ind[3]); }
    /// Its edition octet (octet 8).
    int edition() const { return ind[7]; }
};
/// true when the letters "GRIB" of the message found begin no message: not edition 1 or 2, and
/// octets 5 to 7, where the product definition of edition 0 states its length, are 0 or text.
bool grib_stray_magic(const GRIB_found &m);
/// Makes the message a file's framing found the message read last again, as when it was found:
/// a later field of it is read.
void grib_found_read(const GRIB_found &m);
/// Forgets the octets of the file kept (a search of it begins: it may have grown since).
void grib_octets_forget(GRD_file *f);
/// Where a walk through edition-2 sections by their stated lengths led: to an end section at
/// `at`, to a dead end, or on past `at`, where it stopped (the largest message's bound, or the
/// end of the stream: a later walk looks there again).
enum { GRIB_WALK_ON = 0, GRIB_WALK_END = 1, GRIB_WALK_DEAD = 2 };
struct GRIB_walk {
    int state = GRIB_WALK_ON;
    long at = 0;
};
/// Offsets of a file whose sections a walk has followed, each with where they lead (part of
/// the file's GRIB state).  One in this many sections read is marked.
using GRIB_walks = std::map<long, GRIB_walk>;
constexpr int GRIB_WALK_MARK = 8;
/// Octets of a file that the checks of stated lengths read by their offsets, kept in blocks
/// (part of the file's GRIB state) until the next search of the file begins.
struct GRIB_block {
    std::vector<unsigned char> o;
    long base = -1;     // offset of the octets held; -1 none
    size_t held = 0;    // octets held
    size_t size = 0;    // octets asked for
    unsigned used = 0;  // when it was used last
};
struct GRIB_octets {
    GRIB_block blocks[2];
    long end = -1;       // where the file was found to end; -1 not found
    unsigned clock = 0;
};
constexpr size_t GRIB_BLOCK_FIRST = 512, GRIB_BLOCK_MAX = size_t(1) << 16;

// ---------------------------------------------------------------------------------------------
// Formatted input (grib_scan.cpp): the framing's headings and size lines, read by the rules of
// the C library's formatted input: a white-space directive takes any run of white space (none
// too), a literal must match or the mismatching character stays in the stream, a conversion
// takes at least one character.
// ---------------------------------------------------------------------------------------------

enum GRIB_scan { GRIB_SCAN_OK, GRIB_SCAN_NO, GRIB_SCAN_EOF };
/// Skips a run of white space (none too).
void grib_scan_ws(FILE *fp);
/// The character want.
GRIB_scan grib_scan_char(FILE *fp, int want);
/// A literal text; the first mismatch ends it.
GRIB_scan grib_scan_text(FILE *fp, const char *s);
/// Up to max characters none of which is in stop (and none a NUL), at least one: %max[^stop];
/// into out (max + 1 characters; NULL: passed over).
GRIB_scan grib_scan_until(FILE *fp, const char *stop, char *out, int max);
/// A decimal number after optional white space: %ld.
GRIB_scan grib_scan_number(FILE *fp, long *v);
/// The heading of the LDM and size-line framings: white space, up to GRIB_HEADING_MAX
/// characters up to CR or LF, white space; into heading (GRIB_HEADING_MAX + 1 characters) when
/// it was read.
GRIB_scan grib_scan_heading(FILE *fp, char *heading);

// ---------------------------------------------------------------------------------------------
// Octets and streams (grib.cpp)
// ---------------------------------------------------------------------------------------------

/// The stream of a GRIB slot, or NULL.
FILE *grib_stream(int grd_fd);
/// Reads exactly n octets: true, or false on a short read.
bool grib_read(FILE *fp, unsigned char *buf, size_t n);
/// Moves the stream forward by n octets (reading them where it cannot seek): true, or false
/// when the stream ended first.
bool grib_skip(FILE *fp, long n);
/// Moves the stream to an offset: true, or false.
bool grib_seek(FILE *fp, long pos);
/// Octets of a regular file from the stream's position to its end (0 past it); -1 when not
/// known (not a regular file).  A length read from the file is checked against it before
/// memory is taken for it.
long grib_octets_left(FILE *fp);
/// An unsigned big-endian number of n octets (n at most 4).
inline uint32_t grib_uint(const unsigned char *p, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; i++) v = (v << 8) | p[i];
    return v;
}
/// A sign-and-magnitude number of n octets (the top bit of the first octet is the sign).
inline int32_t grib_sint(const unsigned char *p, int n)
{
    const uint32_t v = grib_uint(p, n);
    const uint32_t sign = uint32_t{0x80} << (8 * (n - 1));
    const int32_t mag = static_cast<int32_t>(v & (sign - 1));
    return (v & sign) ? -mag : mag;
}

/// The total length of an edition-2 message from its indicator section (octets 9 to 16),
/// held within a long (a length beyond any file's).
inline long grib2_stated_length(const unsigned char *ind)
{
    const uint64_t len = (uint64_t(grib_uint(ind + 8, 4)) << 32) | grib_uint(ind + 12, 4);
    constexpr uint64_t most = uint64_t(1) << 62;
    return long(len < most ? len : most);
}

/// The full year of an edition-1 reference time: from the century octet when it is given (year
/// of century 1 to 100 in century 1 on: 2000 is century 20, year 100; year 0 is taken as the
/// first of the century's hundred, as encoders write 2000 as century 21, year 0); without one
/// (0, and in edition 0) 0 to 49 are 2000 to 2049, 50 to 199 are 1950 to 2099.
inline int grib_year(int year_of_century, int century)
{
    if (century > 0) return (century - 1) * 100 + year_of_century;
    int year = year_of_century;
    if (year <= 49) year += 2000;
    if (year <= 199) year += 1900;
    return year;
}

/// true when an edition-1 reference time has no year: the year of the century and the century
/// are both missing (all bits set).
inline bool grib1_year_missing(int year_of_century, int century)
{
    return year_of_century == 0xFF && century == 0xFF;
}

// ---------------------------------------------------------------------------------------------
// Grid definitions (grib_grid.cpp): what the decoders of both editions compute alike
// ---------------------------------------------------------------------------------------------

/// A longitude beyond 180 degrees east as degrees west.
inline float grib_lon180(float lon) { return lon > 180 ? lon - 360 : lon; }
/// Degrees from the first column's longitude lo1 to the last one's lo2 along the columns'
/// direction (westward when west), in [0, 360); 360 when the two meet on a row of n > 1 points
/// (a row around the whole earth that repeats its first meridian, as from 0 to 360 E).
float grib_lon_span(float lo1, float lo2, bool west, int n);
/// The centre of a projected grid d (its kind, pole, size and spacing set) from its first point
/// (la1, lo1): the point's plot position moved half the grid along x (xdir -1 when the columns
/// run east to west) and along y (ydir 1 when the rows run south to north), back to latitude
/// and longitude, on a domain made current for the while.
void grib_projected_centre(Domain &d, float la1, float lo1, float xdir, float ydir);
/// The radius of edition 1's spherical earth (code table 7), which edition 2 calls shape 0
/// (code table 3.2), metres.
constexpr double GRIB_EARTH_RADIUS_1 = 6367470.0;
/// An angle a grid definition states as a whole number of units, per_degree of them to the
/// degree (1000 in edition 1, 1000000 in edition 2), in degrees; a longitude (lon) beyond 180
/// east is taken west first.  Made from the whole number, so that one angle is one float
/// whichever edition (or table of predefined grids) states it.
float grib_angle(long long units, long long per_degree, bool lon = false);
/// A length a grid definition states in millimetres on a sphere of the radius (metres), as a
/// length on the plot's sphere in plot units of 100 km: a grid so spaced lies on the plot's
/// sphere where its file places it on its own.
float grib_plot_length(double millimetres, double radius);
/// A Lambert conformal or polar stereographic grid as both editions and the predefined grids
/// define it: its first point, the meridian straight down from its pole (lov), the pole on the
/// projection plane, its spacing on its file's sphere, and the directions of its columns and
/// rows.
struct GRIB_conic {
    float la1 = 0, lo1 = 0, lov = 0;
    bool south = false;                   // the south pole is on the projection plane
    double dx_mm = 0, dy_mm = 0;          // millimetres
    double radius = GRIB_EARTH_RADIUS_1;  // the file's sphere, metres
    float xdir = 1, ydir = 1;             // -1: the columns run west; 1: the rows run north
};
/// The pole, spacing and centre of a conic grid d, its kind, true latitudes and size set: one
/// grid gets one domain whichever way it is read.
void grib_conic_grid(Domain &d, const GRIB_conic &c);
/// Widens one quasi-regular row of n values (-9999 missing) to the nx points of a grid row,
/// each interpolated linearly between the two values around it (missing when either is).  The
/// row's values span the row from its first column to its last, or (circle) lie 360/n degrees
/// apart around a full circle from the first column, the columns dx degrees apart.  A row of no
/// values is missing.
void grib_widen_row(const float *v, size_t n, float *out, size_t nx, bool circle, double dx);
/// A Mercator grid as both editions state it: its first and last points, the direction of its
/// columns and rows, and its increments (plot units of 100 km on the plot's sphere, as lengths
/// at the latitude lad; 0 not given).
struct GRIB_mercator {
    float la1 = 0, lo1 = 0, la2 = 0, lo2 = 0;
    bool west = false;  // the columns run east to west
    int ydir = 1;       // 1 the rows run south to north
    float lad = 0;
    double di = 0, dj = 0;
};
/// Latitudes of LaD beyond which increments give no spacing (the scale grows without bound).
constexpr double MERCATOR_LAD_MAX = 89.0;
/// The spacing, centre and central meridian of a Mercator grid d (its size set) as its points
/// lie: from the first point, its columns and rows apart by the grid's increments (without
/// them, by the span from the first point to the last along the columns' direction).
void grib_mercator_grid(Domain &d, const GRIB_mercator &m);

// ---------------------------------------------------------------------------------------------
// Parameters and local definitions of edition 1 (grib1_param.cpp, grib1_local.cpp,
// grib_table.cpp), and the reader of the parameter tables' lines (grib2_param.cpp)
// ---------------------------------------------------------------------------------------------

/// Numbers a line of a parameter table begins with, at most.
constexpr int GRIB_TABLE_NUMBERS_MAX = 4;
/// Longest line of a parameter table (a longer one is left out with a warning).
constexpr int GRIB_TABLE_LINE_MAX = 200;
/// One row of a parameter table from a line (no comment): k whole numbers into numbers, then
/// the name, the units and the long name (optional) into r.  false for a line that is no row.
bool grib_param_row(const char *line, int k, int *numbers, GribParam &r);
/// Reads a parameter table of text lines "N1 ... Nk name units long-name" (k whole numbers, the
/// long name optional; '#' comments and lines that are no rows skipped, a line longer than 200
/// characters left out with a warning of `who` naming the file): each row's numbers and texts
/// go to row, in the file's order.  A file that cannot be opened holds no rows.
void grib_param_file(const char *path, const char *who, int k,
                     const std::function<void(const int *numbers, const GribParam &r)> &row);
/// The centre whose own code tables and local definitions an edition-1 product uses: ECMWF's
/// when ECMWF made it or is named its sub-centre (as ECMWF encodes other centres' products),
/// else the originating centre's.
int grib1_local_owner(int centre, int subcentre);
/// The parameter of an edition-1 product (its source set) from its number, the version of the
/// code table 2 it is numbered in and the sub-centre: var, units (and the level of ECMWF's
/// renumbered parameters), and the name of a parameter the variable table does not name.
void grib1_parameter(GRIB_product &p, GRD_report *grd, int table_version, int param,
                     int subcentre);
/// When grd->var is the number of a parameter of a centre's own table: its units (none when
/// the lookup file does not hold the table), and true.
bool grib1_code_units(GRD_report *grd);
/// ECMWF's local parameter grd->var (table 128) renumbered into WMO's table 2, with its units
/// and the level its row gives: true, or false (nothing changed) for a parameter without a row.
bool grib_ecmwf_renumber(GRD_report *grd);
/// The ensemble state of an edition-1 product (into p) from the local part of its product
/// definition (pds[m] octet m, len octets held) and its centre and sub-centre; a local part this
/// decoder does not read names the product as an unread member (grib_name_kind).
void grib1_local_ensemble(GRIB_product &p, const unsigned char *pds, long len, int centre,
                          int subcentre);
/// GRIB_units of a product being read (p; NULL outside a read): a parameter that has no
/// variable number is named in p.
int grib_units(GRD_report *grd, GRIB_product *p);

// ---------------------------------------------------------------------------------------------
// Index files (grib_index.cpp): read when the GRIB file's header is, then product by product
// ---------------------------------------------------------------------------------------------

/// One line of an index: the offset of the product's message and its label.
struct GRIB_index_line {
    long offset = 0;
    int field = 0;       // the field of an edition-2 message (0 first), from the label
    char label[129] = "";
};
/// What a label describes (numbers not in it: -9999, source -1).
struct GRIB_index_desc {
    bool described = false;  // the label holds a description
    int edition = 1, source = -1, model = 0, type = 0;
    int time = VYK_MISS, ltype = VYK_MISS, level = VYK_MISS, var = VYK_MISS;
    int field = 0;
};
/// The index in use for a GRIB file (part of the file's GRIB state, grib_state_internal.h).
struct GRIB_index {
    FILE *hfile = nullptr;  // the index stream it was read from; none while no index is in use
    std::vector<GRIB_index_line> lines;
};
/// Parses a label's description.
void grib_index_parse(const char *label, GRIB_index_desc *d);
/// Reads the index attached to the record and checks it against the GRIB file: true when it
/// is in use; else (a warning) it is closed and the GRIB file is read without it.
bool grib_index_load(GRD_file *f);
/// true when the file reads its headers from an index.
bool grib_index_in_use(const GRD_file *f);
/// The line of product n, or NULL past the index's end (or with no index in use).
const GRIB_index_line *grib_index_line(const GRD_file *f, int n);
/// Closes the file's index: the GRIB file is read by itself from now on.
void grib_index_drop(GRD_file *f);
/// A product header from its line (rep_type GRD_READ_HEADER_DATA adds the labels).
void grib_index_header(const GRD_file *f, const GRIB_index_line &l, GRD_report *grd,
                       int rep_type);
/// true when a decoded product carries the codes its line describes.
bool grib_index_agrees(const GRIB_index_line &l, const GRD_report &grd);

// ---------------------------------------------------------------------------------------------
// Forecast times (grib_time.cpp): both editions state a time as counts of a unit of time
// ---------------------------------------------------------------------------------------------

/// A unit of time as an edition codes it (edition 1 code table 4, edition 2 code table 4.4).
struct GRIB_time_unit {
    int code;
    long long seconds;  // its length; 0 for the calendar units
    int months;         // a calendar unit's months; 0 for the others
    const char *name;
};
/// The unit of time of a code in an edition (1 for editions 0 and 1, or 2), or NULL.
const GRIB_time_unit *grib_time_unit(int edition, int code);
/// A time as a product states it, counted in seconds (or in calendar months).
struct GRIB_time_span {
    int stat = 0;                  // statistic of the time code: 0 a forecast time, else a range
    long long start = 0, end = 0;  // the forecast time, or the range's ends
    bool months = false;           // counted in calendar months
    bool counted = false;          // something was counted (months tells in which kind)
    bool known = true;             // false: a unit without a known length; text says what
    std::string text;
};
/// Adds n units of time (a code of the edition) to one end of t (to: t.start or t.end).  false
/// (t.known false) for a unit without a known length, or months added to lengths of time.
bool grib_time_add(GRIB_time_span &t, long long &to, long long n, int edition, int unit);
/// The time code of t, or -9999 when the code cannot hold it (no whole number of hours, too
/// long, or not known): a warning, and the name of the product p carries the time as stated.
int grib_time_code(GRIB_product &p, const GRIB_time_span &t);
/// A time the code has no form for: a warning with detail, and the name of the product p
/// carries `named` (a few words).
void grib_time_uncoded(GRIB_product &p, const char *named, const char *detail);
/// t as stated, in the finest unit that counts it whole ("30 minutes", "0-10 minutes acc").
std::string grib_time_stated(const GRIB_time_span &t);
/// The time code of an edition-1 product p: P1 and P2 in the unit of time `unit` (code table
/// 4), the time range indicator `range` (code table 5) and the count n; -9999 (a warning, the
/// time named as stated) for a time the code cannot hold.
int grib1_time_code(GRIB_product &p, int unit, int p1, int p2, int range, int n);
/// A level the level code cannot hold (the product p has no level): its name carries `stated`
/// ("0.07 mb", "0-10 m AG").
void grib_level_uncoded(GRIB_product &p, const char *stated);
/// The product's date label (datim) from its time, centre, model and date; a product without
/// a date (year -9999) gets its forecast time and model followed by "undated", never a day
/// made up for it.
void grib_date_label(GRD_report *grd);

// ---------------------------------------------------------------------------------------------
// Ensembles and names (grib_name.cpp): the product definition of either edition writes them
// into the product of its read, which then names the product from them.
// ---------------------------------------------------------------------------------------------

/// The variables of probabilities (edition 1 code table 2): of the ensemble, normalised.
constexpr int GRIB_VAR_PROB = 191, GRIB_VAR_NORM_PROB = 192;

/// The ensemble and probability codes of a product.
struct GRIB_ensemble {
    int ens = 0;         // 1: an ensemble or probability product
    int ens_type = 0;    // member kind: 1 control, 2 negative, 3 positive, 4 cluster, 5 whole
    int ens_id = 0;      // member number
    int ens_prod = 0;    // 1 member, 2 mean, 11 and 12 spread
    int ens_smooth = 0;
    int ens_prob_var = 0;   // variable of a probability
    int ens_prob_type = 0;  // 1 to 8: below, above, between (ensemble and other kinds)
    float ens_prob_low = 0, ens_prob_up = 0;  // its limits
};

/// What names a product beyond its codes: one member of the record of the read that decodes
/// it (each edition's), fresh for each product, written by its product definition and read by
/// its naming (grib_set_name).
struct GRIB_product {
    GRIB_ensemble en;         // its ensemble and probability codes
    std::string own_name;     // its parameter, which the variable table does not name
    std::string kind_words;   // its kind, which the codes have no number for
    std::string time_named;   // its time as stated, when the time code cannot hold it
    std::string level_named;  // its level as stated, when the level code cannot hold it
};
/// Names the product grd of the read whose product is p: grd->info, and for ensemble,
/// probability and unnamed products var and units (GRIB_set_var of the read).  The parameter's
/// name and the kind's words of p are used up.
void grib_set_name(GRIB_product &p, GRD_report *grd);

/// The variable number of a parameter that the system's tables do not name: its code in the
/// numbering it comes with (its edition's, its centre's), or -9999 when the variable table
/// names another variable by that number, as the code would then be read.  The product then
/// has no variable number: a warning names the parameter (`what`), and the name of the product
/// p (NULL: a look-up outside a read, which names none) gives it as `name`.
int grib_own_number(GRIB_product *p, int code, const std::string &what,
                    const std::string &name);
/// The product p has a parameter the variable table does not name by its number: its name
/// gives it as `name` (a parameter of a centre's own table, named by the lookup file).
void grib_name_param(GRIB_product &p, const std::string &name);
/// The level type a product's name is made with: ltype, or -9999 (a warning naming the file
/// and message) for a type the labels have no words for, whose level the name then leaves out.
int grib_label_ltype(int ltype);
/// The product p is of a kind the variable codes have no number for (a percentile, a spatial
/// statistic, an ensemble spread, a chemical constituent, a statistic the time code has none
/// for): its name begins with `words` (after those of a kind named before it) and it gets no
/// variable number (a warning that names it), never the number of the parameter it is made
/// from.
void grib_name_kind(GRIB_product &p, const std::string &words);

// ---------------------------------------------------------------------------------------------
// Editions: one row per decoder; the GRIB back end hands each message to the row of its
// edition octet (a message of an edition without a row is skipped with a warning).
// ---------------------------------------------------------------------------------------------

/// Results of an edition's decoder.
enum {
    GRIB_SHORT = -1,      // the stream ended inside the message
    GRIB_NO_PRODUCT = 0,  // the header or grid cannot be decoded (a warning was printed)
    GRIB_DECODED = 1,     // decoded as asked
    GRIB_NO_VALUES = 2,   // the header was decoded, the values cannot be (a warning was printed)
};

struct GRIB_edition {
    int first = 0, last = 0;  // edition octets the row decodes
    const char *name = "";
    /// Decodes the product of the message its framing found in the slot's file (end: what
    /// GRIB_next found of it), the stream standing after its indicator section: its header
    /// (rep_type GRD_READ_HEADER or GRD_READ_HEADER_DATA) or header and values
    /// (GRD_READ_VALUES).  1 decoded; 0 the product cannot be decoded (a warning was printed;
    /// its header cannot be read either when this comes from a header-only read); -1 a short
    /// read.
    int (*decode)(int grd_fd, GRD_report *grd, int rep_type, const GRIB_end &end) = nullptr;
};

// The rows, each defined in its decoder's file.
extern const GRIB_edition grib_edition_1;  // grib1.cpp: editions 0 and 1
extern const GRIB_edition grib_edition_2;  // grib2.cpp: edition 2

/// true when an edition-2 reference time of this significance (code table 1.2) dates the
/// message's products; the others (the verifying time of a forecast, a local time, reserved
/// codes) leave them without a date.
bool grib2_dated_by_reference(int significance);

// Edition 2 carries several fields in one message; the back end numbers each field.
/// Decodes the field whose first section starts at the stream position: a later field of the
/// message the slot's file decoded last, inheriting its sections (results as an edition
/// decoder's).  That message is the message read last again.
int grib2_continue(int grd_fd, GRD_report *grd, int rep_type);
/// After an edition-2 field of the slot's file: offset where the next field of its message
/// begins, or -1 when the message ended with it.
long grib2_next_field(int grd_fd);
/// After an edition-2 field of the slot's file that ended its message: offset just after its
/// end section, or -1.
long grib2_message_end(int grd_fd);
/// Field `field` (0 first) of the edition-2 message whose framing begins at msg_pos, as a
/// message of its own: the indicator section with the new length, the identification, local
/// use and grid sections in force for the field, its own sections 4 to 7 (a bit map it
/// borrows from an earlier field written out) and the end section.  false (a warning) when the
/// message does not hold that field whole.
bool grib2_field_copy(int grd_fd, long msg_pos, int field, std::vector<unsigned char> &out);

#endif
