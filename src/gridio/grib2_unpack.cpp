// GRIB edition 2 data unpacking: the data representation (5), bit-map (6) and data (7)
// sections of one field into a grid record.
//
// Each packing is a row of a table: its template numbers, the reader of its section-5
// parameters and its unpacker.  An unpacker turns the data section into the field's values in
// the order the message stores them; one placer then spreads them over the grid by the bit map
// and the scanning mode (and widens quasi-regular rows), whatever the packing.  Every count a
// section states is checked against the octets it holds before anything is unpacked: a data
// section shorter than the values it declares, group lists that do not add up, widths beyond
// 32 bits, images larger than the grid are refused with a warning, never unpacked as garbage.
// A packing without an unpacker leaves every point missing, with a warning.
#include "grib2_internal.h"
#include "vykbase.h"
#include "vykmess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr M_type M_TRACE = M_DEBUG_C;
constexpr int BITS_MAX = 32;      // widest packed value, group reference, width or length
constexpr int SPAT_OCTETS_MAX = 3; // octets of a spatial-differencing descriptor

// Code table 5.7: precision of IEEE values.
enum { IEEE_32 = 1, IEEE_64 = 2 };

/// Packed numbers of up to 32 bits, most significant bit first.  Reading past the end gives 0
/// and sets over.
struct BitCursor {
    const unsigned char *q, *end;
    uint64_t acc = 0;
    int held = 0;  // bits of acc not yet taken
    bool over = false;

    BitCursor(const unsigned char *p, size_t n) : q(p), end(p + n) {}
    uint32_t get(int w)
    {
        if (held < w) {
            if (end - q >= 4) {
                acc = (acc << 32) | (uint64_t(q[0]) << 24) | (uint64_t(q[1]) << 16) |
                      (uint64_t(q[2]) << 8) | q[3];
                q += 4;
                held += 32;
            } else {
                while (held < w) {
                    if (q == end) {
                        over = true;
                        held = 0;
                        return 0;
                    }
                    acc = (acc << 8) | *q++;
                    held += 8;
                }
            }
        }
        held -= w;
        return uint32_t((acc >> held) & ((uint64_t{1} << w) - 1));
    }
    /// Drops the rest of a partly read octet.
    void align() { held -= held % 8; }
    uint64_t left() const { return uint64_t(end - q) * 8 + uint64_t(held); }
};

/// Octets of section 5 (data representation).
namespace drs_at {
constexpr size_t POINTS = 6, TEMPLATE = 10;  // 4 and 2 octets
constexpr size_t SHORTEST = 11;
// Simple, complex and image packings: R (IEEE), E and D (2 octets each), bits per value.
constexpr size_t REF = 12, BINARY_SCALE = 16, DECIMAL_SCALE = 18, BITS = 20, TYPE = 21;
// Complex packing.
constexpr size_t SPLIT = 22, MISSING_MANAGEMENT = 23, MISSING_1 = 24, MISSING_2 = 28;
constexpr size_t GROUPS = 32, WIDTH_REF = 36, WIDTH_BITS = 37, LENGTH_REF = 38;
constexpr size_t LENGTH_INC = 42, LAST_LENGTH = 43, LENGTH_BITS = 47;
constexpr size_t ORDER = 48, EXTRA_OCTETS = 49;  // spatial differencing
// IEEE values.
constexpr size_t PRECISION = 12;
// Run length with level values.
constexpr size_t RL_BITS = 12, MAX_LEVEL = 13, LEVELS = 15, RL_DECIMAL = 17, LEVEL_VALUES = 18;
}  // namespace drs_at
/// Octets of section 6: the bit-map indicator, then the bit map.
namespace bms_at {
constexpr size_t INDICATOR = 6, MAP = 7;
}  // namespace bms_at
constexpr int BITMAP_HERE = 0, BITMAP_EARLIER = 254, BITMAP_NONE = 255;

/// What an unpacker works on: the field's packing, the data section's octets after its header,
/// and room for the first `want` values of the field.
struct Data {
    const G2_drs &drs;
    const unsigned char *p;
    size_t len;
    float *out;
    size_t want;
    size_t max_points;  // points of the grid
};

long skip(const char *why)
{
    grib_refuse_read(why, "GRIB_DS: %s: the field is skipped\n", why);
    return -1;
}

constexpr const char *SHORT = "a data section shorter than the values it declares";

/// R, E and D of the templates that share octets 12 to 19.
void scale_of(const G2_section &s, G2_drs &d)
{
    d.ref = GRIB_ieee_float_conv(s.o.data() + drs_at::REF - 1);
    d.sfac = std::ldexp(1.0, s.s(drs_at::BINARY_SCALE, 2));
    d.dscale = std::pow(10.0, -s.s(drs_at::DECIMAL_SCALE, 2));
}

// ---------------------------------------------------------------------------------------------
// Section 5 readers
// ---------------------------------------------------------------------------------------------

/// Simple packing, and the image packings that share its octets.
bool drs_simple(const G2_section &s, G2_drs &d)
{
    if (s.size() < drs_at::TYPE) return false;
    MESS_print(M_TRACE, d.temp == 0 ? "Grid point - simple packing\n"
                                    : "JPEG2000 data compression\n");
    scale_of(s, d);
    d.num_bits = s(drs_at::BITS);
    d.data_type = s(drs_at::TYPE);
    return true;
}

bool drs_complex(const G2_section &s, G2_drs &d)
{
    if (s.size() < (d.temp == 3 ? drs_at::EXTRA_OCTETS : drs_at::LENGTH_BITS)) return false;
    MESS_print(M_TRACE, d.temp == 3 ? "Grid point - complex packing and spatial differencing\n"
                                    : "Grid point - complex packing\n");
    scale_of(s, d);
    d.num_bits_gref = s(drs_at::BITS);
    d.data_type = s(drs_at::TYPE);
    d.split_method = s(drs_at::SPLIT);
    d.miss_type = s(drs_at::MISSING_MANAGEMENT);
    d.miss1 = d.miss_type != 0 ? GRIB_ieee_float_conv(s.o.data() + drs_at::MISSING_1 - 1) : 0.0f;
    d.miss2 = d.miss_type > 1 ? GRIB_ieee_float_conv(s.o.data() + drs_at::MISSING_2 - 1) : 0.0f;
    d.num_group = s.u(drs_at::GROUPS, 4);
    d.ref_gwidth = s(drs_at::WIDTH_REF);
    d.num_bits_gwidth = s(drs_at::WIDTH_BITS);
    d.ref_glen = s.u(drs_at::LENGTH_REF, 4);
    d.inc_glen = s(drs_at::LENGTH_INC);
    d.last_glen = s.u(drs_at::LAST_LENGTH, 4);
    d.num_bits_glen = s(drs_at::LENGTH_BITS);
    d.order = d.temp == 3 ? s(drs_at::ORDER) : -1;
    d.spat_bytes = d.temp == 3 ? s(drs_at::EXTRA_OCTETS) : -1;
    MESS_print(M_TRACE, "DRS-PTS: %d REF: %f SFAC: %f DSCL: %f NGREF: %d DTYPE: %d\n",
               int(d.data_pnts), d.ref, d.sfac, d.dscale, d.num_bits_gref, d.data_type);
    MESS_print(M_TRACE, "SPLIT: %d NGRP: %d - MTYPE: %d MISS: %f\n", d.split_method,
               int(d.num_group), d.miss_type, double(d.miss1));
    MESS_print(M_TRACE, "NWDTH: %d NLEN: %d - ORD: %d SPAT: %d\n", d.num_bits_gwidth,
               d.num_bits_glen, d.order, d.spat_bytes);
    return true;
}

bool drs_ieee(const G2_section &s, G2_drs &d)
{
    if (s.size() < drs_at::PRECISION) return false;
    MESS_print(M_TRACE, "Grid point - IEEE floating point data\n");
    d.precision = s(drs_at::PRECISION);
    return true;
}

bool drs_run_length(const G2_section &s, G2_drs &d)
{
    if (s.size() < drs_at::RL_DECIMAL) return false;
    d.num_bits = s(drs_at::RL_BITS);
    MESS_print(M_TRACE, "Bits: %d\n", d.num_bits);
    const int dec = s(drs_at::RL_DECIMAL);
    d.dscale = std::pow(10.0, -dec);
    MESS_print(M_TRACE, "Scale: %d %f\n", dec, d.dscale);
    d.max_val = int(s.u(drs_at::MAX_LEVEL, 2));
    d.num_map = int(s.u(drs_at::LEVELS, 2));
    if (s.size() < drs_at::RL_DECIMAL + 2 * size_t(d.num_map)) return false;
    d.map.resize(size_t(d.num_map));
    for (size_t i = 0; i < d.map.size(); i++) {
        d.map[i] = float(d.dscale * double(s.u(drs_at::LEVEL_VALUES + 2 * i, 2)));
        MESS_print(M_TRACE, "  Level: %f\n", double(d.map[i]));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Unpackers: the field's first `want` values, in the order the message stores them, into out;
// `want`, or -1 (a warning) when they cannot be unpacked.
// ---------------------------------------------------------------------------------------------

/// Simple packing: values of num_bits bits.
long ds_simple(const Data &f)
{
    const G2_drs &d = f.drs;
    if (d.num_bits > BITS_MAX) return skip("values wider than 32 bits are not unpacked");
    if (uint64_t(f.want) * uint64_t(d.num_bits) > uint64_t(f.len) * 8) return skip(SHORT);
    const double a = d.sfac * d.dscale, c = d.ref * d.dscale;
    const int w = d.num_bits;
    float *out = f.out;
    if (w == 0) {
        for (size_t k = 0; k < f.want; k++) out[k] = float(c);
    } else if (w == 8) {
        for (size_t k = 0; k < f.want; k++) out[k] = float(c + a * double(f.p[k]));
    } else if (w == 16) {
        const unsigned char *q = f.p;
        for (size_t k = 0; k < f.want; k++, q += 2)
            out[k] = float(c + a * double((unsigned(q[0]) << 8) | q[1]));
    } else {
        BitCursor b(f.p, f.len);
        for (size_t k = 0; k < f.want; k++) out[k] = float(c + a * double(b.get(w)));
    }
    return long(f.want);
}

/// The extra descriptors of spatial differencing: first values and the overall minimum.
struct Differencing {
    int order = 0;  // 0: none
    int64_t first = 0, second = 0, minimum = 0;
    size_t octets = 0;
    // running state over the values that are not missing
    size_t n = 0;
    uint64_t prev1 = 0, prev2 = 0;

    /// The value of a packed difference x (arithmetic wraps, as hostile data may overflow).
    int64_t next(uint64_t x)
    {
        uint64_t v;
        if (n == 0) v = uint64_t(first);
        else if (n == 1 && order == 2) v = uint64_t(second);
        else if (order == 1) v = x + uint64_t(minimum) + prev1;
        else v = x + uint64_t(minimum) + 2 * prev1 - prev2;
        n++;
        prev2 = prev1;
        prev1 = v;
        return int64_t(v);
    }
};

/// Sign-and-magnitude number of k octets.
int64_t signed_octets(const unsigned char *p, int k)
{
    uint64_t v = 0;
    for (int i = 0; i < k; i++) v = (v << 8) | p[i];
    const uint64_t sign = uint64_t{0x80} << (8 * (k - 1));
    return (v & sign) ? -int64_t(v & (sign - 1)) : int64_t(v);
}

long differencing_of(const Data &f, Differencing &sd)
{
    const G2_drs &d = f.drs;
    if (d.order == 0) return 0;  // no differencing (as some encoders write it): complex packing
    if (d.order != 1 && d.order != 2)
        return skip("spatial differencing of an order other than 1 or 2");
    if (d.spat_bytes < 1)
        return skip("spatial differencing whose extra descriptors have no octets");
    if (d.spat_bytes > SPAT_OCTETS_MAX)
        return skip("extra descriptors of more than three octets are not supported");
    const size_t nb = size_t(d.spat_bytes);
    sd.order = d.order;
    sd.octets = nb * size_t(d.order + 1);
    if (f.len < sd.octets) return skip(SHORT);
    sd.first = signed_octets(f.p, d.spat_bytes);
    if (d.order == 2) sd.second = signed_octets(f.p + nb, d.spat_bytes);
    sd.minimum = signed_octets(f.p + nb * size_t(d.order), d.spat_bytes);
    MESS_print(M_TRACE, "DS1 %d %d %d\n", int(sd.first), int(sd.second), int(sd.minimum));
    return 0;
}

/// The group lists of complex packing: references, widths and lengths.
struct Groups {
    std::vector<uint32_t> ref, width, len;
};

long groups_of(const G2_drs &d, BitCursor &b, size_t npts, Groups &g)
{
    const size_t ng = d.num_group;
    if (d.num_bits_gref > BITS_MAX || d.num_bits_gwidth > BITS_MAX || d.num_bits_glen > BITS_MAX)
        return skip("group descriptors wider than 32 bits are not unpacked");
    if (ng > npts || (ng == 0 && npts > 0)) return skip("a group count the values cannot have");
    // The three lists must fit before they are allocated.
    const uint64_t list_bits =
        uint64_t(ng) * uint64_t(d.num_bits_gref + d.num_bits_gwidth + d.num_bits_glen);
    if (list_bits > b.left()) return skip(SHORT);
    g.ref.resize(ng);
    g.width.resize(ng);
    g.len.resize(ng);
    b.align();
    for (size_t i = 0; i < ng; i++) g.ref[i] = b.get(d.num_bits_gref);
    b.align();
    for (size_t i = 0; i < ng; i++) {
        g.width[i] = b.get(d.num_bits_gwidth) + uint32_t(d.ref_gwidth);
        if (g.width[i] > BITS_MAX) return skip("a group wider than 32 bits");
    }
    b.align();
    uint64_t sum = 0, value_bits = 0;
    for (size_t i = 0; i < ng; i++) {
        const uint64_t len = uint64_t(b.get(d.num_bits_glen)) * uint64_t(d.inc_glen) + d.ref_glen;
        g.len[i] = i + 1 == ng ? d.last_glen : uint32_t(len > UINT32_MAX ? UINT32_MAX : len);
        sum += g.len[i];
        value_bits += uint64_t(g.len[i]) * g.width[i];
    }
    b.align();
    if (b.over || sum != npts) return skip("group lengths that do not add up to the values declared");
    if (value_bits > b.left()) return skip(SHORT);
    return 0;
}

/// A field of 0 bits per value: every value is the reference, R x 10^-D.
long constant_field(const Data &f)
{
    const float v = float(f.drs.ref * f.drs.dscale);
    for (size_t k = 0; k < f.want; k++) f.out[k] = v;
    return long(f.want);
}

/// Complex packing, with spatial differencing for template 5.3.  Missing values of the
/// missing-value management are -9999 and take no place in the differences.  A field of 0 bits
/// per value whose data section holds nothing (no descriptors, no groups) is constant.
long ds_complex(const Data &f)
{
    const G2_drs &d = f.drs;
    if (d.num_bits_gref == 0 && f.len == 0) return constant_field(f);
    if (d.miss_type > 2) {
        char why[96];
        std::snprintf(why, sizeof why, "missing value management %d (code table 5.5) is not "
                                       "known", d.miss_type);
        return skip(why);
    }
    Differencing sd;
    if (d.temp == 3 && differencing_of(f, sd) < 0) return -1;
    BitCursor b(f.p + sd.octets, f.len - sd.octets);
    Groups g;
    if (groups_of(d, b, d.data_pnts, g) < 0) return -1;
    const double a = d.sfac * d.dscale, c = d.ref * d.dscale;
    const uint64_t gref_all = (uint64_t{1} << d.num_bits_gref) - 1;
    // A primary missing value is all ones; with management 2 all ones less 1 is a secondary one.
    auto missing = [&](uint64_t x, uint64_t all) {
        return d.miss_type != 0 && (x == all || (d.miss_type == 2 && all > 0 && x == all - 1));
    };
    float *out = f.out;
    size_t k = 0;
    for (size_t i = 0; i < g.ref.size() && k < f.want; i++) {
        const int w = int(g.width[i]);
        const uint64_t r = g.ref[i];
        const size_t n = std::min<size_t>(g.len[i], f.want - k);
        if (w == 0) {
            const bool miss = missing(r, gref_all);
            for (size_t j = 0; j < n; j++, k++)
                out[k] = miss ? VYK_MISS_F : float(c + a * double(sd.order ? sd.next(r) : int64_t(r)));
            continue;
        }
        const uint64_t all = (uint64_t{1} << w) - 1;
        if (!d.miss_type && !sd.order) {
            for (size_t j = 0; j < n; j++, k++) out[k] = float(c + a * double(r + b.get(w)));
            continue;
        }
        for (size_t j = 0; j < n; j++, k++) {
            const uint64_t x = b.get(w);
            if (missing(x, all)) out[k] = VYK_MISS_F;
            else out[k] = float(c + a * double(sd.order ? sd.next(r + x) : int64_t(r + x)));
        }
    }
    return long(k);
}

/// JPEG 2000 and PNG: the values are the pixels of one image.  A field of 0 bits, or an empty
/// data section, is constant: every value R x 10^-D.
long ds_image(const Data &f)
{
    const G2_drs &d = f.drs;
    if (d.num_bits == 0 || f.len == 0) return constant_field(f);
    G2_image_out o;
    o.v = f.out;
    o.want = f.want;
    o.max_points = f.max_points;
    o.a = d.sfac * d.dscale;
    o.c = d.ref * d.dscale;
    const bool png = d.temp == 41 || d.temp == 40010;
    return png ? g2_png_values(f.p, f.len, o) : g2_jpeg_values(f.p, f.len, o);
}

/// IEEE values of 32 or 64 bits, as they stand.
long ds_ieee(const Data &f)
{
    const int precision = f.drs.precision;
    if (precision != IEEE_32 && precision != IEEE_64)
        return skip("IEEE values of this precision are not unpacked");
    const size_t octets = precision == IEEE_32 ? 4 : 8;
    if (uint64_t(f.want) * octets > f.len) return skip(SHORT);
    const unsigned char *q = f.p;
    for (size_t k = 0; k < f.want; k++, q += octets) {
        if (precision == IEEE_32) {
            f.out[k] = GRIB_ieee_float_conv(q);
            continue;
        }
        uint64_t u = 0;
        for (size_t i = 0; i < 8; i++) u = (u << 8) | q[i];
        double v;
        std::memcpy(&v, &u, sizeof v);
        f.out[k] = float(v);
    }
    return long(f.want);
}

/// Run-length packing with level values: a value up to MV is a level, larger values are the
/// digits (base 2^bits - 1 - MV, least significant first) of the count of further repeats of
/// the level before them.  Level 0 is no data; level L is the table's value L - 1.  The last
/// run is written when the section ends.
long ds_run_length(const Data &f)
{
    const G2_drs &d = f.drs;
    const int w = d.num_bits;
    if (w < 1 || w > 16) return skip("run-length values of this width are not unpacked");
    MESS_print(M_TRACE, "Template 7.200\n");
    const uint64_t mv = uint64_t(d.max_val);
    const uint64_t range = (uint64_t{1} << w) - 1 > mv ? (uint64_t{1} << w) - 1 - mv : 0;
    BitCursor b(f.p, f.len);
    size_t k = 0;
    bool pending = false;
    float level = VYK_MISS_F;
    uint64_t count = 0, mult = 1;
    auto flush = [&]() {
        for (uint64_t i = 0; i < count && k < f.want; i++) f.out[k++] = level;
    };
    while (b.left() >= uint64_t(w) && k < f.want) {
        const uint64_t x = b.get(w);
        if (x > mv) {
            if (!pending) continue;  // digits before any level repeat nothing
            count += (x - mv - 1) * mult;
            if (count > f.want) count = f.want;
            mult = mult > f.want ? f.want + 1 : mult * range;
            continue;
        }
        flush();
        pending = true;
        level = x == 0 || x > uint64_t(d.num_map) ? VYK_MISS_F : d.map[size_t(x - 1)];
        count = 1;
        mult = 1;
    }
    if (pending) flush();
    for (; k < f.want; k++) f.out[k] = VYK_MISS_F;
    return long(f.want);
}

// ---------------------------------------------------------------------------------------------
// Placing the values on the grid
// ---------------------------------------------------------------------------------------------

bool bit_of(const std::vector<unsigned char> &bmb, size_t k)
{
    if ((k >> 3) >= bmb.size()) return false;
    return (bmb[k >> 3] >> (7 - (k & 7))) & 1;
}

/// Points in scanning order from the values: a bit-map bit 0, or a point after the values ran
/// out, is missing.
void spread(const std::vector<unsigned char> &bmb, const float *vals, size_t n, float *pts,
            size_t points)
{
    size_t j = 0;
    for (size_t k = 0; k < points; k++) pts[k] = bit_of(bmb, k) && j < n ? vals[j++] : VYK_MISS_F;
}

/// Points in scanning order into the array order of the grid (northernmost row first, west to
/// east), in place: rows (or, stored column by column, columns) that run east to west or south
/// to north, or every other one the other way.
void arrange(float *g, size_t nx, size_t ny, const G2_grid &grid)
{
    if (grid.columns) {
        // Column c of the data holds the ny points of one column, from its first row.
        const std::vector<float> data(g, g + nx * ny);
        for (size_t c = 0; c < nx; c++) {
            const float *col = data.data() + c * ny;
            const bool back = grid.xalt && (c & 1);
            const size_t x = grid.west ? nx - 1 - c : c;
            for (size_t j = 0; j < ny; j++) {
                const size_t k = back ? ny - 1 - j : j;  // the k-th row from the first
                const size_t y = grid.ydir == 1 ? ny - 1 - k : k;
                g[y * nx + x] = col[j];
            }
        }
        return;
    }
    if (grid.west || grid.xalt)
        for (size_t r = 0; r < ny; r++)
            if (grid.west != (grid.xalt && (r & 1))) std::reverse(g + r * nx, g + (r + 1) * nx);
    if (grid.ydir == 1)
        for (size_t r = 0; r < ny / 2; r++)
            std::swap_ranges(g + r * nx, g + (r + 1) * nx, g + (ny - 1 - r) * nx);
}

/// Quasi-regular rows, each widened along the row to nx points (a point between two values of
/// which one is missing is missing), into the array order of the grid.
void widen(const float *pts, const G2_grid &grid, float *g, size_t nx)
{
    const size_t ny = grid.rows.size();
    size_t at = 0;
    for (size_t r = 0; r < ny; r++) {
        const size_t n = size_t(grid.rows[r]);
        float *row = g + (grid.ydir == -1 ? r : ny - 1 - r) * nx;
        grib_widen_row(pts + at, n, row, nx, grid.circle, double(grid.dv.dx));
        at += n;
        if (grid.west != (grid.xalt && (r & 1))) std::reverse(row, row + nx);
    }
}

/// One packing: its template numbers, section-5 reader and unpacker (none: not supported).
struct Packing {
    int temp;
    const char *name;
    bool (*drs)(const G2_section &, G2_drs &);
    long (*ds)(const Data &);
};

constexpr Packing PACKINGS[] = {
    {0, "simple packing", drs_simple, ds_simple},
    {2, "complex packing", drs_complex, ds_complex},
    {3, "complex packing with spatial differencing", drs_complex, ds_complex},
    {4, "IEEE floating point", drs_ieee, ds_ieee},
    {40, "JPEG 2000", drs_simple, ds_image},
    {40000, "JPEG 2000", drs_simple, ds_image},
    {41, "PNG", drs_simple, ds_image},
    {40010, "PNG", drs_simple, ds_image},
    {42, "CCSDS (adaptive entropy coding)", nullptr, nullptr},
    {200, "run length with level values", drs_run_length, ds_run_length},
};

const Packing *packing_of(int temp)
{
    for (const Packing &p : PACKINGS)
        if (p.temp == temp) return &p;
    return nullptr;
}

/// Why the values of the field cannot be unpacked, named in a warning: true, or false when
/// they can.  A grid this decoder does not place was named when its section was read.
bool refused(const G2_grid &g, const G2_unpack &u)
{
    if (!g.known || g.dv.nx <= 0 || g.dv.ny <= 0) {
        if (!g.read)
            grib_refuse_read("a grid this decoder does not know",
                             "GRIB_DS: the values of a grid this decoder does not know are not "
                             "unpacked\n");
        return true;
    }
    if (u.unusable_bmb >= 0) {
        grib_refuse_read("a bit map this decoder does not have",
                         "GRIB_DS: bit-map indicator %d names a bit map this decoder does not "
                         "have (a predefined one, or an earlier field's where there is none): "
                         "the field is skipped", u.unusable_bmb);
        return true;
    }
    const Packing *p = packing_of(u.drs.temp);
    if (p && p->ds) return false;
    if (u.drs.temp < 0)
        grib_refuse_read("no usable data representation section",
                         "GRIB_DS: no usable data representation section: the field is "
                         "missing\n");
    else
        grib_refuse_read(("packing template 5." + std::to_string(u.drs.temp)).c_str(),
                         "GRIB_DS: packing template 5.%d%s%s%s is not supported: the field is "
                         "missing\n",
                         u.drs.temp, p ? " (" : "", p ? p->name : "", p ? ")" : "");
    return true;
}

}  // namespace

float GRIB_ieee_float_conv(const unsigned char *pc)
{
    uint32_t u = 0;
    for (int i = 0; i < 4; i++) u = (u << 8) | pc[i];
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

int g2_drs(G2_unpack &u, const G2_section &s)
{
    G2_drs d;
    if (s.size() < drs_at::SHORTEST) {
        grib_refuse_read("a data representation section too short",
                         "GRIB_DRS: a data representation section of %zu octets\n", s.size());
        return 0;
    }
    d.data_pnts = s.u(drs_at::POINTS, 4);
    d.temp = int(s.u(drs_at::TEMPLATE, 2));
    const Packing *p = packing_of(d.temp);
    if (p && p->drs && !p->drs(s, d)) {
        grib_refuse_read("a data representation section too short",
                         "GRIB_DRS: a section too short for template 5.%d\n", d.temp);
        d.temp = -1;
    }
    u.drs = std::move(d);
    return 1;
}

int g2_bms(G2_unpack &u, const G2_section &s)
{
    const int ind = s(bms_at::INDICATOR);
    u.unusable_bmb = -1;
    if (ind == BITMAP_EARLIER) {
        MESS_print(M_TRACE, "BMS reuse: %d %d %d\n", ind, int(u.bmb.size()), int(u.has_bmb));
        if (!u.has_bmb) u.unusable_bmb = ind;  // an earlier field's bit map, and there is none
        return u.has_bmb ? 1 : 0;
    }
    u.bmb.clear();
    u.has_bmb = false;
    if (ind == BITMAP_NONE) return 0;
    if (ind != BITMAP_HERE || s.size() < bms_at::MAP) {
        u.unusable_bmb = ind;  // a predefined bit map, or none where one is said to follow
        return 0;
    }
    u.bmb.assign(s.o.begin() + long(bms_at::MAP - 1), s.o.end());
    u.has_bmb = true;
    MESS_print(M_TRACE, "BMS: %d %d %d\n", ind, int(u.bmb.size()), 1);
    return 1;
}

int g2_ds(const G2_grid &g, const G2_unpack &u, const G2_section &s, GRD_report *grd)
{
    grd->domain = g.dv;
    const bool placed = g.known && g.dv.nx > 0 && g.dv.ny > 0 && u.unusable_bmb < 0;
    const size_t nx = placed ? size_t(g.dv.nx) : 0, ny = placed ? size_t(g.dv.ny) : 0;
    const size_t total = nx * ny;
    if (refused(g, u)) {
        // A grid placed whose packing this decoder does not read has every point missing.
        if (!placed) grd_drop_values(grd);
        else if (grd_values(grd, total)) std::fill(grd->grid, grd->grid + total, VYK_MISS_F);
        return 0;
    }
    if (!grd_values(grd, total)) return 0;
    const Packing *p = packing_of(u.drs.temp);
    // Points of the field in scanning order: every point of a regular grid, the points of each
    // quasi-regular row.
    size_t points = total;
    if (g.thin) {
        points = 0;
        for (int n : g.rows) points += size_t(n);
    }
    const size_t want = std::min<size_t>(u.drs.data_pnts, points);
    // Without a bit map the values of a regular grid are unpacked in place.
    const bool direct = !u.has_bmb && !g.thin;
    std::vector<float> vals(direct ? 0 : want);
    Data f{u.drs, s.o.data() + G2_SECTION_HEAD, s.size() - G2_SECTION_HEAD, direct ? grd->grid : vals.data(), want, total};
    const long n = p->ds(f);
    if (n < 0) {
        grd_drop_values(grd);
        return 0;
    }
    if (direct) {
        for (size_t k = size_t(n); k < total; k++) grd->grid[k] = VYK_MISS_F;
    } else if (!g.thin) {
        spread(u.bmb, vals.data(), size_t(n), grd->grid, total);
    } else {
        std::vector<float> pts(points);
        if (u.has_bmb) spread(u.bmb, vals.data(), size_t(n), pts.data(), points);
        else std::copy(vals.begin(), vals.begin() + n, pts.begin());
        std::fill(pts.begin() + (u.has_bmb ? long(points) : n), pts.end(), VYK_MISS_F);
        widen(pts.data(), g, grd->grid, nx);
        return 1;
    }
    arrange(grd->grid, nx, ny, g);
    return 1;
}

int g2_values_refused(const G2_grid &g, const G2_unpack &u) { return refused(g, u) ? 1 : 0; }
