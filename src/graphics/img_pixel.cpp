// Pixel slots and palettes: how the writers read the pixels of a record of any layout, and the
// palette of at most 256 colours that the GIF and PNG writers make of it.
#include "img.h"
#include "img_internal.h"

#include <cstdint>
#include <cstring>

namespace {

/// A colour component 0 to 1 as a byte, the fraction dropped.
unsigned char byte_of(float c)
{
    // A NaN as well as any value at or below 0 gives 0, since the comparison is false for it; 0.5
    // gives 127 because 127.5 is truncated.
    if (!(c > 0)) return 0;
    if (c >= 1) return 255;
    return static_cast<unsigned char>(c * 255);
}

/// One colour channel of a direct-colour value.
struct Channel {
    unsigned mask;
    int shift;  // zero bits below the mask
    int ones;   // one bits of the mask
    // Scales the masked bits to 8: with mask 0xf800 (shift 11, five ones), the value 0xffff gives
    // 31, shifted left 3 to 248.
    unsigned get(unsigned v) const
    {
        if (mask == 0) return 0;
        unsigned x = (v & mask) >> shift;
        x = ones > 8 ? x >> (ones - 8) : x << (8 - ones);
        return x > 255 ? 255 : x;
    }
};

Channel channel(unsigned mask)
{
    Channel c{mask, 0, 0};
    // Zero is kept out of the builtins, whose result is undefined for it; a zero mask leaves get()
    // returning 0.
    if (mask) {
        c.shift = __builtin_ctz(mask);
        c.ones = __builtin_popcount(mask);
    }
    return c;
}

/// Pixel value to palette entry, open addressing over 1024 slots (at most 256 in use).
class ValueMap {
public:
    // Every int16_t entry becomes -1, the mark of an empty slot that find and add look for.
    ValueMap() { std::memset(entry_, 0xff, sizeof entry_); }
    /// The entry of v, or -1.
    int find(unsigned v) const
    {
        // The probe always reaches an empty slot because at most 256 of the 1024 slots are filled.
        for (unsigned h = hash(v);; h = (h + 1) & (SIZE - 1)) {
            if (entry_[h] < 0) return -1;
            if (key_[h] == v) return entry_[h];
        }
    }
    // Adds without looking for v first: the caller adds only values that find has just missed.
    void add(unsigned v, int e)
    {
        unsigned h = hash(v);
        while (entry_[h] >= 0) h = (h + 1) & (SIZE - 1);
        key_[h] = v;
        entry_[h] = static_cast<int16_t>(e);
    }

private:
    static constexpr unsigned SIZE = 1024;
    // The top 10 bits of the 32-bit product, so 0 to 1023.
    static unsigned hash(unsigned v) { return (v * 2654435761u) >> 22; }
    unsigned key_[SIZE];
    int16_t entry_[SIZE];
};

}  // namespace

bool IMG_get_layout(const char *func, const IMG_report *image, IMG_layout *lay)
{
    if (image == nullptr || image->data == nullptr || image->width <= 0 || image->height <= 0 ||
        image->bytes_line <= 0) {
        MESS_print(M_WARN, "%s: No image to write\n", func);
        return false;
    }
    int bits;
    // A 32-bit pixel wins over the depth; depths 15 and 16 share 2-byte slots.
    if (image->bits_pixel == 32) {
        bits = 32;
    } else {
        switch (image->depth) {
        case 24: bits = 24; break;
        case 16: case 15: bits = 16; break;
        case 8: bits = 8; break;
        case 4: bits = 4; break;
        case 1: bits = 1; break;
        default:
            MESS_print(M_WARN, "%s: Unsupported pixel layout: depth %d, %d bits per pixel\n", func,
                       image->depth, image->bits_pixel);
            return false;
        }
    }
    // Slots that fit in a row: 10 bytes at 4 bits give 20, so a width of 21 is refused.
    const long slots = static_cast<long>(image->bytes_line) * 8 / bits;
    if (slots < image->width) {
        MESS_print(M_WARN, "%s: Rows of %d bytes are too short for %d pixels\n", func,
                   image->bytes_line, image->width);
        return false;
    }
    lay->bits = bits;
    lay->msb = image->byte_order == 1;
    return true;
}

// index must hold width times height bytes, one palette entry per pixel; -1 when the layout is
// refused, else 0.
int IMG_index_pixels(const char *func, const IMG_report *image, long background,
                     IMG_palette *pal, unsigned char *index)
{
    IMG_layout lay;
    if (!IMG_get_layout(func, image, &lay)) return -1;
    pal->num_color = 0;
    pal->trans = -1;
    // Entries a table value cannot fill stay black.
    std::memset(pal->value, 0, sizeof pal->value);
    std::memset(pal->red, 0, sizeof pal->red);
    std::memset(pal->grn, 0, sizeof pal->grn);
    std::memset(pal->blu, 0, sizeof pal->blu);

    // How a value becomes a colour.
    const bool table = image->color_type == IMG_TABLE;
    // A record of at most 16 bits with no masks is read as grey levels; a wider one without masks
    // takes 0xff0000, 0xff00 and 0xff.
    const bool grey = !table && image->red == 0 && image->grn == 0 && image->blu == 0 &&
                      lay.bits <= 16;
    Channel r{}, g{}, b{};
    if (!table && !grey) {
        const bool none = image->red == 0 && image->grn == 0 && image->blu == 0;
        r = channel(none ? 0xff0000u : image->red);
        g = channel(none ? 0xff00u : image->grn);
        b = channel(none ? 0xffu : image->blu);
        MESS_print(M_DEBUG_C, "mask: %d-%d %d-%d %d-%d\n", r.shift, 8 - r.ones, g.shift,
                   8 - g.ones, b.shift, 8 - b.ones);
    }
    // With no colour table every table value is out of range and keeps a black entry.
    const int num_table = image->colors ? image->num_colors : 0;

    ValueMap map;

    const int width = image->width;
    unsigned last_value = 0;
    int last_entry = -1;
    for (int y = 0; y < image->height; y++) {
        const unsigned char *row = image->data + static_cast<size_t>(y) * image->bytes_line;
        unsigned char *out = index + static_cast<size_t>(y) * width;
        for (int s = 0; s < width; s++) {
            const unsigned v = IMG_slot_value(row, lay, s);
            // A run of equal values reuses the last entry without a lookup; last_entry starts at
            // -1 so the first pixel is always looked up.
            if (v == last_value && last_entry >= 0) {
                out[s] = static_cast<unsigned char>(last_entry);
                continue;
            }
            int e = map.find(v);
            if (e < 0) {
                // Once 256 colours are taken, every further new value becomes entry 0 and is not
                // added to the map.
                if (pal->num_color < 256) {
                    e = pal->num_color++;
                    map.add(v, e);
                    pal->value[e] = v;
                    if (table) {
                        if (static_cast<long>(v) < num_table) {
                            const IMG_color &c = image->colors[v];
                            pal->red[e] = byte_of(c.r);
                            pal->grn[e] = byte_of(c.g);
                            pal->blu[e] = byte_of(c.b);
                        }
                    } else if (grey) {
                        unsigned level;
                        switch (lay.bits) {
                        // Levels are spread over 0 to 255: 16 bits keep the high byte, 4-bit 15
                        // times 17 is 255, 1-bit 1 times 255 is 255.
                        case 16: level = v >> 8; break;
                        case 4: level = v * 17; break;
                        case 1: level = v * 255; break;
                        default: level = v; break;
                        }
                        pal->red[e] = pal->grn[e] = pal->blu[e] = static_cast<unsigned char>(level);
                    } else {
                        pal->red[e] = static_cast<unsigned char>(r.get(v));
                        pal->grn[e] = static_cast<unsigned char>(g.get(v));
                        pal->blu[e] = static_cast<unsigned char>(b.get(v));
                    }
                    // A value is added once, so trans names the single entry of the background
                    // value.
                    if (background >= 0 && static_cast<long>(v) == background) pal->trans = e;
                } else {
                    e = 0;
                }
            }
            last_value = v;
            last_entry = e;
            out[s] = static_cast<unsigned char>(e);
        }
    }
    return 0;
}
