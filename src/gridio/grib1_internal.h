// grib1_internal.h: the reader of an edition-1 data section's packed values (grib1.cpp); not for
// callers of the grid files.
#ifndef GRIB1_INTERNAL_H
#define GRIB1_INTERNAL_H

#include "grib_internal.h"

#include <cstdint>
#include <cstdio>
#include <vector>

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

#endif
