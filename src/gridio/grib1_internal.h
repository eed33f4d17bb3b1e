// grib1_internal.h: what edition 1's decoder (grib1.cpp) holds of one message: the reader of
// its data section's packed values and the record of its sections, which a read of the message
// fills and which then is the message read last (grib_state_internal.h); not for callers of the
// grid files.
#ifndef GRIB1_INTERNAL_H
#define GRIB1_INTERNAL_H

#include "grib_internal.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

/// Octets of a product definition section that are kept.
constexpr int GRIB1_PDS_MAX = 470;
/// Values the corrupt-data check looks back on.
constexpr int GRIB1_RING = 20;

/// A data section's packed octets, fetched from the stream through a bounded buffer and never
/// beyond the section's end.  The buffer is made at the first fetch (a message read for its
/// header alone needs none).
struct GRIB1_bits {
    static constexpr size_t BUF_SIZE = 65536;
    FILE *fp = nullptr;
    long left = 0;          // octets of the section not yet fetched
    std::vector<unsigned char> buf;
    size_t pos = 0, len = 0;
    uint64_t acc = 0;       // bits held
    int held = 0;
    long bytes = 0;         // octets consumed
    bool ended = false;     // a read ran past the section's data

    void begin(FILE *f, long octets)
    {
        fp = f;
        left = octets > 0 ? octets : 0;
        pos = len = 0;
        acc = 0;
        held = 0;
        bytes = 0;
        ended = false;
    }
    bool refill()
    {
        if (left <= 0 || !fp) return false;
        if (buf.empty()) buf.resize(BUF_SIZE);
        const size_t want = left < long(BUF_SIZE) ? size_t(left) : BUF_SIZE;
        len = std::fread(buf.data(), 1, want, fp);
        pos = 0;
        left -= long(want);
        if (len < want) left = 0;  // the stream ended inside the section
        return len > 0;
    }
    long read(int bits)
    {
        while (held < bits) {
            if (pos == len && !refill()) {
                ended = true;
                return -1;
            }
            acc = (acc << 8) | buf[pos++];
            held += 8;
            bytes++;
        }
        held -= bits;
        return long((acc >> held) & ((uint64_t{1} << bits) - 1));
    }
    /// n values of whole octets (1 or 2 of them) straight from the buffer while no bits are
    /// held, each a * X + b; the rest (across a refill) one at a time.  The values written,
    /// fewer than n when the data end first.
    template <int OCTETS> int whole_octets(float *out, int n, double a, double b)
    {
        int i = 0;
        while (i < n) {
            size_t avail = (len - pos) / OCTETS;
            if (avail == 0 || held != 0) {
                const long x = read(8 * OCTETS);
                if (x < 0) return i;
                out[i++] = float(a * double(x) + b);
                continue;
            }
            const int m = int(avail < size_t(n - i) ? avail : size_t(n - i));
            const unsigned char *p = buf.data() + pos;
            for (int k = 0; k < m; k++) {
                const unsigned x = OCTETS == 1 ? p[k] : (unsigned(p[2 * k]) << 8) | p[2 * k + 1];
                out[i + k] = float(a * double(x) + b);
            }
            pos += size_t(m) * OCTETS;
            bytes += long(m) * OCTETS;
            i += m;
        }
        return i;
    }
    /// n values of bits bits each, a * X + b: the values written (fewer at the end of data).
    int values(float *out, int n, int bits, double a, double b)
    {
        if (bits == 8) return whole_octets<1>(out, n, a, b);
        if (bits == 16) return whole_octets<2>(out, n, a, b);
        for (int i = 0; i < n; i++) {
            const long x = read(bits);
            if (x < 0) return i;
            out[i] = float(a * double(x) + b);
        }
        return n;
    }
};

/// What the decoder holds of one message while it reads its sections: the product definition
/// and what names the product beyond its codes, the grid's layout, the bit map and the packing.
/// A read that decodes a message keeps its own, so that files read by turns never meet another
/// message's sections; when the read ends it is the message read last (GRIB_last::ed1), which the
/// section readers and value readers of the interface work on.
struct GRIB1_message {
    unsigned char pds[GRIB1_PDS_MAX + 1] = {};  // pds[m]: octet m of the message's PDS
    GRIB_product product;
    int grid_id = 0;
    double dscale = 1;   // 10 to the power -D
    int ydir = 1;        // 1 rows south to north, -1 north to south
    bool west = false;   // columns run east to west
    int pole = 0;        // the first or last row is one pole value
    float lat = 0;       // latitude of the next data row
    bool thin = false;
    bool circle = false; // thinned rows of a global grid: each row a full circle of points
    std::vector<int> rows;               // points of each thinned row
    std::vector<unsigned char> bmb;      // the bit map, when has_bmb
    bool has_bmb = false;
    size_t bmoff = 0, bm_bits = 0;
    bool bm_overrun = false;
    int bpval = 0;
    double sfac = 1, ref = 0;
    GRIB1_bits bits;
    long bad_limit = 0;
    int bad = -9;        // 1 once the data section is judged corrupt
    int bad_test = 0;
    std::array<bool, GRIB1_RING> valid{};
    long prev = -1;

    /// Octet m of the PDS (0 beyond the octets kept).
    int oct(int m) const { return m >= 1 && m <= GRIB1_PDS_MAX ? pds[m] : 0; }
};

#endif
