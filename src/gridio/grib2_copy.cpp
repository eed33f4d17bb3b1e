// An edition-2 field copied out as a message of its own: the sections in force for the field
// (those of the message read before it, and its own) under a new indicator section.
#include "grib_state_internal.h"

#include <cstring>
#include <vector>

namespace {

/// Section 6: the bit-map indicator (octet 6) after the header; a bit map follows, the bit map
/// of an earlier field applies.
constexpr size_t BITMAP_INDICATOR = size_t(G2_SECTION_HEAD);
constexpr int BITMAP_HERE = 0, BITMAP_EARLIER = 254;

/// Appends a section's octets.
void put(std::vector<unsigned char> &out, const std::vector<unsigned char> &sec)
{
    out.insert(out.end(), sec.begin(), sec.end());
}

}  // namespace

bool grib2_field_copy(int grd_fd, long msg_pos, int field, std::vector<unsigned char> &out)
{
    out.clear();
    FILE *fp = grib_stream(grd_fd);
    const GRIB_state *s = grib_state(grd_fd);
    // (The message its framing finds is the file's: s->found.)
    if (!fp || !s || field < 0 || !grib_seek(fp, msg_pos) || GRIB_header(grd_fd) != 1 ||
        s->found.edition() != 2 || s->found.type() != 'B') {
        grib_warn("GRIB_get_raw: no edition-2 message at offset %ld\n", msg_pos);
        return false;
    }
    unsigned char head[16];
    std::memcpy(head, s->found.ind, sizeof head);
    const long stated = grib2_stated_length(head);
    // Octets of the message after the indicator section (no more than the file holds).
    long left = stated - 16;
    const long in_file = grib_octets_left(fp);
    if (in_file >= 0 && left > in_file) left = in_file;
    // The sections in force: 1, 2 and 3 of the message, the last bit map written out, and the
    // current field's 4 to 7.
    std::vector<unsigned char> in_force[8], bitmap;
    int seen = 0;
    while (left >= 4) {
        unsigned char h[5];
        if (!grib_read(fp, h, 4)) break;
        if (std::memcmp(h, "7777", 4) == 0) break;
        if (left < 5 || !grib_read(fp, h + 4, 1)) break;
        const long len = long(grib_uint(h, 4));
        const int sect = h[4];
        if (len < G2_SECTION_HEAD || len > left || sect < 1 || sect > 7) break;
        std::vector<unsigned char> &sec = in_force[sect];
        sec.assign(h, h + G2_SECTION_HEAD);
        sec.resize(size_t(len));
        if (!grib_read(fp, sec.data() + G2_SECTION_HEAD, size_t(len - G2_SECTION_HEAD))) break;
        left -= len;
        if (sect == 6 && len > G2_SECTION_HEAD && sec[BITMAP_INDICATOR] == BITMAP_HERE) bitmap = sec;
        if (sect != 7) continue;
        if (seen++ < field) continue;
        // The field is whole: sections 1 and 3 at least, 4, 5 and 7 of its own.
        std::vector<unsigned char> six = in_force[6];
        if (six.size() > BITMAP_INDICATOR && six[BITMAP_INDICATOR] == BITMAP_EARLIER) {
            if (bitmap.empty()) break;
            six = bitmap;
        }
        if (in_force[1].empty() || in_force[3].empty() || in_force[4].empty() ||
            in_force[5].empty())
            break;
        out.assign(head, head + sizeof head);
        for (int k = 1; k <= 5; k++) put(out, in_force[k]);
        put(out, six);
        put(out, in_force[7]);
        out.insert(out.end(), {'7', '7', '7', '7'});
        const uint64_t total = out.size();
        for (int k = 0; k < 8; k++) out[size_t(8 + k)] = (unsigned char)(total >> (56 - 8 * k));
        return true;
    }
    grib_warn("GRIB_get_raw: the message at offset %ld holds no whole field %d\n",
               msg_pos, field);
    out.clear();
    return false;
}
