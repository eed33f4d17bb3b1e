// grib2_internal.h: what the edition-2 section readers (grib2.cpp), templates (grib2_grid.cpp,
// grib2_product.cpp, grib2_level.cpp), unpackers (grib2_unpack.cpp, grib2_image.cpp), parameter
// table (grib2_param.cpp) and field copier (grib2_copy.cpp) share; not for callers of the grid
// files.
#ifndef GRIB2_INTERNAL_H
#define GRIB2_INTERNAL_H

#include "grib_internal.h"
#include "vykdate.h"
#include "vykdom.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/// Octets of a section header: its length (4) and number (1).
constexpr long G2_SECTION_HEAD = 5;

/// One section as read: octet n (counted from 1, as in the standard) is o[n - 1]; octets beyond
/// the section read as 0.
struct G2_section {
    std::vector<unsigned char> o;
    int operator()(size_t n) const { return n >= 1 && n <= o.size() ? o[n - 1] : 0; }
    /// Unsigned number of k octets from octet n (k at most 4).
    uint32_t u(size_t n, int k) const
    {
        uint32_t v = 0;
        for (int i = 0; i < k; i++) v = (v << 8) | uint32_t((*this)(n + size_t(i)));
        return v;
    }
    /// Sign-and-magnitude number of k octets from octet n.
    int32_t s(size_t n, int k) const
    {
        const uint32_t v = u(n, k);
        const uint32_t sign = uint32_t{0x80} << (8 * (k - 1));
        const int32_t mag = int32_t(v & (sign - 1));
        return (v & sign) ? -mag : mag;
    }
    size_t size() const { return o.size(); }
};

/// The grid of the last grid definition section: it stays for later fields of the message.
struct G2_grid {
    Domain dv{};
    int type = 0;          // the grid number the definition is known by (0: none)
    bool read = false;     // a grid definition section was read (and named what it lacks)
    bool known = false;    // a supported grid template was decoded
    int ydir = 1;          // 1 rows south to north, -1 north to south
    int xalt = 0;          // 1 when adjacent rows (or columns) run in opposite directions
    bool west = false;     // the first row (or column) runs east to west
    bool columns = false;  // the points are stored column by column
    bool thin = false;     // quasi-regular rows
    bool circle = false;   // quasi-regular rows, each a full circle of points
    std::vector<int> rows; // points of each quasi-regular row
};

/// What the fields of a message take from its indicator and identification sections.
struct G2_origin {
    int discipline = 0;  // octet 7 of the indicator section
    int source = 0;      // section 1: originating centre
    Date date{};         // section 1: reference time
};

// The templates of sections 3 and 4 (grib2_grid.cpp, grib2_product.cpp, grib2_level.cpp).
/// Section 3 from its octets into grid (reset by the caller): 1 read, or a template or a flag
/// this decoder does not place (a warning; grid.known stays false, the domain missing); 0 a
/// section too short, or a grid whose size is not known or too large (a warning).
int g2_grid_template(const G2_section &s, G2_grid &grid);
/// Section 4 from its octets into grd (the fields it inherits already set) and into p, what
/// names the product beyond its codes: model, time, level, variable and the ensemble codes,
/// then the product's name and date label; nothing of an earlier product is carried into it.
/// 1; 0 (a warning) a template this decoder does not read or a section too short for its
/// template: the product has no time, level or variable and its values are not unpacked.
int g2_product_template(GRIB_product &p, const G2_section &s, const G2_origin &o,
                        GRD_report *grd);
/// GRIB_get_ver2_param of a product being read (p; NULL outside a read): a parameter that has
/// no variable number is named in p.
GribParam grib2_param(GRIB_product *p, int src, int disc, int cat, int param);

/// Octets of section 4 (counted from its start, as the standard counts them) that every product
/// template read has: the parameter, the generating process, the forecast time and the two
/// fixed surfaces.
namespace g2_pds {
constexpr size_t TEMPLATE = 8;        // 2 octets
constexpr size_t CATEGORY = 10, NUMBER = 11;
constexpr size_t PROCESS_TYPE = 12;   // type of generating process
constexpr size_t PROCESS_ID = 14;     // generating process identifier
constexpr size_t TIME_UNIT = 18;      // indicator of unit of time range
constexpr size_t FORECAST_TIME = 19;  // 4 octets
constexpr size_t SURFACE1 = 23, SURFACE1_VALUE = 24;  // type; scale factor and scaled value
constexpr size_t SURFACE2 = 29, SURFACE2_VALUE = 30;
constexpr size_t SHORTEST = 11;       // octets up to the parameter
constexpr size_t SHORTEST_HORIZONTAL = 34;  // octets up to the second surface
}  // namespace g2_pds
/// A scaled value of section 4: octet n the scale factor, n+1 to n+4 the value (each sign and
/// magnitude); -9999 when missing, infinite when no float holds it.
float g2_scaled(const G2_section &s, size_t n);
/// The level type and level of a product from its fixed surfaces (section 4 in the octets of
/// template 4.0): a level the level code cannot hold has none (-9999) and is named as stated
/// in p.
void g2_level(GRIB_product &p, const G2_section &s, GRD_report *grd);

/// Value of a 4-octet big-endian IEEE single-precision number.
float GRIB_ieee_float_conv(const unsigned char *pc);

/// Where a decoded image's values go: the first `want` pixels, each c + a * X for its sample X.
struct G2_image_out {
    float *v = nullptr;     // room for want values
    size_t want = 0;        // values the field declares (at most max_points)
    size_t max_points = 0;  // the grid's points: a larger image is refused before decoding
    double a = 1, c = 0;
};
/// The values of a JPEG 2000 code stream (grib2_image.cpp): want, or -1 (a warning: an image
/// larger than the grid or smaller than the values declared, or "jpc_decode error").
long g2_jpeg_values(const unsigned char *p, size_t len, const G2_image_out &out);
/// The values of a PNG file, likewise.
long g2_png_values(const unsigned char *p, size_t len, const G2_image_out &out);

// ---------------------------------------------------------------------------------------------
// What an edition-2 file carries from section to section and from field to field (part of the
// file's GRIB state, grib_state_internal.h)
// ---------------------------------------------------------------------------------------------

/// What a later field of a message inherits from the indicator, identification and grid
/// sections read before it (grib2.cpp).
struct G2_carried : G2_origin {
    G2_grid grid;  // the last grid definition section
};

/// Where the reading of a message's sections stands (grib2.cpp): the section header read last
/// and, after a field, where the next field or message begins.
struct G2_cursor {
    int sect = 0;           // number of the section whose header was read last; -1 after "7777"
    long slen = 0;          // its length
    long next_field = -1;   // after a field: offset of the next field of the message, or -1
    long message_end = -1;  // after a field that ended its message: offset after "7777", or -1
};

/// The parameters of section 5 (grib2_unpack.cpp).
struct G2_drs {
    int temp = -1;          // template number
    uint32_t data_pnts = 0; // packed values
    double ref = 0, sfac = 1, dscale = 1;
    int num_bits = 0, data_type = 0;
    // complex packing
    int num_bits_gref = 0, split_method = 0, miss_type = 0;
    float miss1 = 0, miss2 = 0;
    uint32_t num_group = 0;
    int ref_gwidth = 0, num_bits_gwidth = 0;
    uint32_t ref_glen = 0;
    int inc_glen = 0;
    uint32_t last_glen = 0;
    int num_bits_glen = 0;
    int order = -1, spat_bytes = -1;
    // IEEE values
    int precision = 0;
    // run length
    int max_val = 0, num_map = 0;
    std::vector<float> map;
};

/// What a field takes from the fields before it in its message: the packing and the bit map in
/// force (grib2_unpack.cpp).
struct G2_unpack {
    G2_drs drs;
    std::vector<unsigned char> bmb;  // the bit map in force
    bool has_bmb = false;
    int unusable_bmb = -1;  // the indicator of a bit map that cannot be used, else -1
};

// The packings (grib2_unpack.cpp): the packing and the bit map in force (u) belong to the open
// file, as the grid in force does.
/// Section 5 from its octets: the field's packing and its parameters into u.  1, or 0 (a
/// warning) for a section too short for its template.
int g2_drs(G2_unpack &u, const G2_section &s);
/// Section 6 from its octets into u: 1 when a bit map is in force afterwards, else 0.
int g2_bms(G2_unpack &u, const G2_section &s);
/// Section 7 from its octets into grd's values (domain from the grid in force).  1; 0 (a
/// warning) when the values cannot be unpacked: the report then has no values, or all -9999
/// when the packing is not one this decoder knows.
int g2_ds(const G2_grid &grid, const G2_unpack &u, const G2_section &s, GRD_report *grd);
/// 1 when the values of the field whose sections up to its data section were read cannot be
/// unpacked (a grid, bit map or packing this decoder does not read), after a warning naming
/// why; else 0.
int g2_values_refused(const G2_grid &grid, const G2_unpack &u);

/// One read of an edition-2 file (grib2.cpp): its stream and its GRIB state, taken once when
/// the read begins and handed to the section readers, which read the message's sections
/// through the cursor, into the sections carried and the packing in force; and what names the
/// product it reads beyond its codes.
struct G2_read {
    FILE *fp;
    const GRIB_found &found;  // the message its framing found
    G2_cursor &cursor;
    G2_carried &carried;
    G2_unpack &unpack;
    GRIB_product product{};
};

#endif
