// The screening of netCDF-4 files, which are HDF5 files: found by the HDF5 signature, and
// screened by what their superblock states (its versions, the sizes of its addresses and
// lengths, its checksum, the end of file and the root group within the file), so that a file
// cut short or damaged in its first bytes is refused before the HDF5 library reads it.
#include "vykmess.h"
#include "vykcdf.h"
#include "cdf_internal.h"

#include <netcdf.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

/// The signature of an HDF5 file, which a netCDF-4 file is: at its start, or after a user block
/// of 512, 1024, 2048, ... bytes (the offsets the format allows, and those the library tries).
constexpr unsigned char HDF5_SIGNATURE[8] = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n'};
constexpr uint64_t HDF5_FIRST_BLOCK = 512;

/// Bob Jenkins' lookup3 hash of n bytes (initial value 0), the checksum of HDF5 metadata.
uint32_t lookup3(const unsigned char *k, size_t n)
{
    const auto rot = [](uint32_t x, int r) { return (x << r) | (x >> (32 - r)); };
    const auto word = [](const unsigned char *p, size_t len) {
        uint32_t w = 0;
        for (size_t i = 0; i < len && i < 4; i++)
            w |= uint32_t{p[i]} << (8 * i);
        return w;
    };
    uint32_t a, b, c;
    a = b = c = 0xdeadbeef + static_cast<uint32_t>(n);
    for (; n > 12; n -= 12, k += 12) {
        a += word(k, 4);
        b += word(k + 4, 4);
        c += word(k + 8, 4);
        a -= c; a ^= rot(c, 4);  c += b;
        b -= a; b ^= rot(a, 6);  a += c;
        c -= b; c ^= rot(b, 8);  b += a;
        a -= c; a ^= rot(c, 16); c += b;
        b -= a; b ^= rot(a, 19); a += c;
        c -= b; c ^= rot(b, 4);  b += a;
    }
    if (n == 0)
        return c;
    a += word(k, n);
    b += n > 4 ? word(k + 4, n - 4) : 0;
    c += n > 8 ? word(k + 8, n - 8) : 0;
    c ^= b; c -= rot(b, 14);
    a ^= c; a -= rot(c, 11);
    b ^= a; b -= rot(a, 25);
    c ^= b; c -= rot(b, 16);
    a ^= c; a -= rot(c, 4);
    b ^= a; b -= rot(a, 14);
    c ^= b; c -= rot(b, 24);
    return c;
}

/// The screening of a netCDF-4 file whose HDF5 signature stands at offset at: what can be
/// checked without the HDF5 library, in its superblock.  The versions the library reads, sizes
/// of addresses and lengths it can hold, the checksum of a version 2 or 3 superblock, and the
/// end of file and root group that the superblock states within the file (a file cut short is
/// refused here, before the library reads past its end).  Writes the damage into why (size
/// bytes) and returns false, or returns true for a superblock that may be handed on.
bool hdf5_superblock_ok(int fd, uint64_t at, uint64_t size, char *why, size_t why_size)
{
    // Version 0 or 1: fixed fields, then base, free-space, end-of-file and driver addresses and
    // the root group's entry (link name offset, object header address).  Version 2 or 3: base,
    // extension, end-of-file and root group addresses, then the checksum.
    unsigned char sb[28 + 6 * 8];
    const size_t have = static_cast<size_t>(std::min<uint64_t>(sizeof sb, size - at));
    std::memset(sb, 0, sizeof sb);
    if (!cdf_read_at(fd, at, sb, have)) {
        std::snprintf(why, why_size, "unreadable superblock");
        return false;
    }
    const int version = sb[8];
    if (version > 3) {
        std::snprintf(why, why_size, "superblock version %d is not read", version);
        return false;
    }
    const bool old = version <= 1;
    const unsigned addr_size = old ? sb[13] : sb[9], len_size = old ? sb[14] : sb[10];
    const auto valid_size = [](unsigned s) { return s == 2 || s == 4 || s == 8; };
    if (!valid_size(addr_size) || !valid_size(len_size)) {
        std::snprintf(why, why_size, "addresses of %u and lengths of %u bytes", addr_size,
                      len_size);
        return false;
    }
    const size_t first = old ? (version == 0 ? 24 : 28) : 12;
    const size_t base_at = first, eof_at = first + 2 * addr_size,
                 root_at = old ? first + 5 * addr_size : first + 3 * addr_size,
                 need = old ? first + 6 * addr_size : first + 4 * addr_size + 4;
    if (have < need) {
        std::snprintf(why, why_size, "cut short in its superblock");
        return false;
    }
    if (!old) {
        const uint32_t stored = sb[need - 4] | uint32_t{sb[need - 3]} << 8 |
                                uint32_t{sb[need - 2]} << 16 | uint32_t{sb[need - 1]} << 24;
        if (lookup3(sb, need - 4) != stored) {
            std::snprintf(why, why_size, "superblock checksum does not match");
            return false;
        }
    }
    const auto address = [&](size_t off) {
        uint64_t v = 0;
        for (unsigned i = addr_size; i-- > 0;)
            v = v << 8 | sb[off + i];
        return addr_size == 8 || v != (uint64_t{1} << (8 * addr_size)) - 1 ? v : UINT64_MAX;
    };
    const uint64_t base = address(base_at), eof = address(eof_at), root = address(root_at);
    // The end of file is stored from the base address; the library moves the base to where the
    // signature stands, and the end with it.
    using wide = unsigned __int128;
    if (eof == UINT64_MAX || base == UINT64_MAX || wide{eof} + at < base) {
        std::snprintf(why, why_size, "no end of file in its superblock");
        return false;
    }
    const wide end = wide{eof} + at - base;
    if (end > size) {
        std::snprintf(why, why_size, "cut short: %llu bytes stated, %llu in the file",
                      static_cast<unsigned long long>(std::min<wide>(end, UINT64_MAX)),
                      static_cast<unsigned long long>(size));
        return false;
    }
    if (root == UINT64_MAX || root >= eof) {
        std::snprintf(why, why_size, "root group outside the file");
        return false;
    }
    return true;
}

}  // namespace

bool CDF_hdf5_at_start(const unsigned char *head, size_t n)
{
    return head != nullptr && n >= sizeof HDF5_SIGNATURE &&
           std::memcmp(head, HDF5_SIGNATURE, sizeof HDF5_SIGNATURE) == 0;
}

uint64_t cdf_hdf5_offset(int fd, uint64_t size)
{
    unsigned char b[sizeof HDF5_SIGNATURE];
    for (uint64_t at = 0; size >= sizeof b && at <= size - sizeof b;
         at = at == 0 ? HDF5_FIRST_BLOCK : 2 * at) {
        if (cdf_read_at(fd, at, b, sizeof b) && CDF_hdf5_at_start(b, sizeof b))
            return at;
        if (at > size / 2)
            break;
    }
    return CDF_NO_OFFSET;
}

int cdf_hdf5_header(const char *filename, int fd, uint64_t at, uint64_t size, const char *who)
{
    char why[96];
    if (hdf5_superblock_ok(fd, at, size, why, sizeof why))
        return -1;
    if (ncopts & NC_VERBOSE)
        MESS_print(M_WARN, "%s: %s: damaged netCDF-4 header (%s)\n", who, filename, why);
    return 0;
}

