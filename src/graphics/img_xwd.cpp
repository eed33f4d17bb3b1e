// X window dumps (XWD, file format version 7): a 100-byte header of 25 big-endian 32-bit
// fields, the window name with its zero byte, the colour map (12 bytes an entry) and the pixel
// rows as they are.  Image reading falls back on this reader for every file it does not
// recognise otherwise.
#include "img.h"
#include "img_internal.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The header fields in file order.
enum {
    // Indices into the header array, in file order; H_FIELDS is the count (25), so the header is
    // 100 bytes, and reading and writing both depend on this order.
    H_HEADER_SIZE, H_FILE_VERSION, H_PIXMAP_FORMAT, H_PIXMAP_DEPTH, H_PIXMAP_WIDTH,
    H_PIXMAP_HEIGHT, H_XOFFSET, H_BYTE_ORDER, H_BITMAP_UNIT, H_BITMAP_BIT_ORDER, H_BITMAP_PAD,
    H_BITS_PER_PIXEL, H_BYTES_PER_LINE, H_VISUAL_CLASS, H_RED_MASK, H_GREEN_MASK, H_BLUE_MASK,
    H_BITS_PER_RGB, H_COLORMAP_ENTRIES, H_NCOLORS, H_WINDOW_WIDTH, H_WINDOW_HEIGHT, H_WINDOW_X,
    H_WINDOW_Y, H_WINDOW_BDRWIDTH, H_FIELDS
};

constexpr uint32_t XWD_VERSION = 7;
// The header-size field counts these 100 bytes plus the window name and its zero byte, so a header
// size of 104 means a 4-byte name.
constexpr uint32_t HEADER_BYTES = 4 * H_FIELDS;
// The writer always writes this format; the reader refuses any other format unless the depth is 1.
constexpr uint32_t Z_PIXMAP = 2;
constexpr uint32_t PSEUDO_COLOR = 3;
constexpr uint32_t TRUE_COLOR = 4;
// Bounds the table that read_colormap allocates, and keeps the count within int before read_layout
// casts it.
constexpr uint32_t MAX_COLORS = 65536;  // colour-map entries accepted

/// Reports a failure; an output file (fp) that could not be written whole is removed.
int fail(FILE *fp, const char *mess)
{
    // Saved before the close and the print run, so the message reports the error of the step that
    // failed.
    const int why = errno;
    if (fp) FILE_close_output(fp, -1, 1);
    MESS_print(M_WARN, "%s: %s\n", mess, std::strerror(why));
    return 0;
}

/// One colour-map entry as the file holds it (12 bytes, numbers big-endian).
struct ColorEntry {
    // Read and written whole, so field order and sizes must match the file; the static_assert
    // below confirms there is no padding.
    uint32_t pixel;
    uint16_t red, green, blue;
    unsigned char flags, pad;
};
static_assert(sizeof(ColorEntry) == 12, "colour-map entries are 12 bytes");

/// A colour component 0 to 1 as 0 to 65535, the fraction dropped.
uint16_t comp16(float c)
{
    // Written as !(c > 0) so that negatives and NaN both give 0; 0.5 gives 32767.5, cut to 32767.
    if (!(c > 0)) return 0;
    if (c >= 1) return 65535;
    return static_cast<uint16_t>(c * 65535);
}

/// Prints a reader's message; false.
bool refuse(const char *mess)
{
    MESS_print(M_WARN, "%s\n", mess);
    return false;
}

/// The header's fields in this machine's order, of a version and depth this reader takes.
bool read_header(FILE *fp, uint32_t (&h)[H_FIELDS], int max_depth)
{
    if (std::fread(h, 4, H_FIELDS, fp) != H_FIELDS)
        return refuse("Unable to read dump file header");
    swap_setup(1);
    swap_longs(h, H_FIELDS);
    if (h[H_FILE_VERSION] != XWD_VERSION) return refuse("XWD file format version mismatch");
    // Without this check, a size under 100 would wrap the unsigned name length computed in
    // XWD_read_stream.
    if (h[H_HEADER_SIZE] < HEADER_BYTES) return refuse("XWD header size is too small.");
    // A negative limit counts as 0, so any nonzero depth is refused; with a limit of 8, a depth-24
    // dump fails.
    if (h[H_PIXMAP_DEPTH] > static_cast<uint32_t>(max_depth < 0 ? 0 : max_depth)) {
        MESS_print(M_WARN, "Incorrect depth: %u > %d\n", h[H_PIXMAP_DEPTH], max_depth);
        return false;
    }
    return true;
}

/// The window name: as much as the info field holds, the rest is passed over.
bool read_name(FILE *fp, uint32_t name_len, IMG_report *image)
{
    // The name is read in chunks of 256 and copied only while info has room; with a 64-byte info
    // and a 300-byte name, 63 bytes are kept and the remaining 237 are read and dropped.
    size_t kept = 0;
    char chunk[256];
    while (name_len > 0) {
        const size_t want = name_len > sizeof chunk ? sizeof chunk : name_len;
        if (std::fread(chunk, 1, want, fp) != want)
            return refuse("Unable to read window name from dump file.");
        const size_t room = sizeof image->info - 1 - kept;
        const size_t take = want < room ? want : room;
        std::memcpy(image->info + kept, chunk, take);
        kept += take;
        name_len -= static_cast<uint32_t>(want);
    }
    // kept never passes sizeof info - 1, so the terminator stays in bounds; a zero-length name
    // leaves info empty.
    image->info[kept] = '\0';
    return true;
}

/// The pixel layout into the record, when this reader takes it.
bool read_layout(const uint32_t (&h)[H_FIELDS], IMG_report *image)
{
    const uint32_t width = h[H_PIXMAP_WIDTH], height = h[H_PIXMAP_HEIGHT];
    const uint32_t bits = h[H_BITS_PER_PIXEL], bytes_line = h[H_BYTES_PER_LINE];
    const uint32_t depth = h[H_PIXMAP_DEPTH];
    // Depth must be 1 to 32 and fit in a listed pixel size; depth 24 in 32 bits passes, depth 24
    // in 16 bits fails.
    if (depth < 1 || depth > 32 || bits < depth ||
        !(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32))
        return refuse("XWD pixel layout not supported.");
    if (h[H_PIXMAP_FORMAT] != Z_PIXMAP && depth > 1)
        return refuse("XWD pixmap format not supported.");
    if (!IMG_check_size("XWD_read", width, height, bytes_line, bits)) return false;
    if (h[H_NCOLORS] > MAX_COLORS) return refuse("XWD colour map is too large.");

    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    // Any nonzero byte-order field becomes 1.
    image->byte_order = static_cast<int>(h[H_BYTE_ORDER] != 0);
    image->depth = static_cast<int>(depth);
    image->bytes_line = static_cast<int>(bytes_line);
    image->bits_pixel = static_cast<int>(bits);
    // Only TrueColor takes the masks; every other visual class is treated as a colour table.
    if (h[H_VISUAL_CLASS] == TRUE_COLOR) {
        image->color_type = IMG_MASKS;
        image->red = h[H_RED_MASK];
        image->grn = h[H_GREEN_MASK];
        image->blu = h[H_BLUE_MASK];
    } else {
        image->color_type = IMG_TABLE;
    }
    // The count comes from the ncolors field, not from colormap_entries.
    image->num_colors = static_cast<int>(h[H_NCOLORS]);
    MESS_print(M_DEBUG, "width: %d\n", image->width);
    MESS_print(M_DEBUG, "height: %d\n", image->height);
    MESS_print(M_DEBUG, "byte_order: %d\n", image->byte_order);
    MESS_print(M_DEBUG, "depth: %d\n", image->depth);
    MESS_print(M_DEBUG, "bytes_per_line: %d\n", image->bytes_line);
    MESS_print(M_DEBUG, "bits_per_pixel: %d\n", image->bits_pixel);
    MESS_print(M_DEBUG, "color type: %d\n", image->color_type);
    MESS_print(M_DEBUG, "num_colors: %d\n", image->num_colors);
    return true;
}

/// The colour map: each entry at its pixel's place in the table.
bool read_colormap(FILE *fp, IMG_report *image)
{
    // With no entries, the colour map is neither allocated nor read, and image->colors is left as
    // it was.
    if (image->num_colors <= 0) return true;
    // calloc zero-fills, so table slots that no entry names stay zero.
    image->colors = static_cast<IMG_color *>(
        std::calloc(static_cast<size_t>(image->num_colors), sizeof(IMG_color)));
    if (image->colors == nullptr) return refuse("Unable to allocate data buffer.");
    for (int i = 0; i < image->num_colors; i++) {
        ColorEntry e;
        if (std::fread(&e, 1, sizeof e, fp) != sizeof e)
            return refuse("Unable to read color map from dump file.");
        // Uses the swap setup made in read_header, which always runs first.
        swap_long(&e.pixel);
        swap_shorts(&e.red, 3);
        // An entry whose pixel lies beyond the table has no place in it.
        if (e.pixel >= static_cast<uint32_t>(image->num_colors)) continue;
        image->colors[e.pixel].r = e.red / 65535.0f;
        image->colors[e.pixel].g = e.green / 65535.0f;
        image->colors[e.pixel].b = e.blue / 65535.0f;
    }
    return true;
}

bool read_pixels(FILE *fp, IMG_report *image)
{
    // The product is taken in size_t; any bytes after height rows are not read.
    const size_t size = static_cast<size_t>(image->bytes_line) * image->height;
    image->data = static_cast<unsigned char *>(std::calloc(size, 1));
    if (image->data == nullptr) return refuse("Unable to allocate data buffer.");
    if (std::fread(image->data, 1, size, fp) != size)
        return refuse("Unable to read pixmap from dump file.");
    return true;
}

}  // namespace

// The third argument is unused.
int XWD_read_stream(FILE *fp, IMG_report *image, int)
{
    // Cleared first, so a failure before read_pixels leaves no pixel buffer in the record.
    image->data = nullptr;
    // On entry, image->depth is the largest depth accepted; read_layout overwrites it on success.
    const int max_depth = image->depth;
    uint32_t h[H_FIELDS];
    // The && chain reads the parts in file order and stops at the first failure; read_header has
    // already made sure the name length cannot wrap.
    const bool read = read_header(fp, h, max_depth) &&
                      read_name(fp, h[H_HEADER_SIZE] - HEADER_BYTES, image) &&
                      read_layout(h, image) && read_colormap(fp, image) && read_pixels(fp, image);
    return read ? 1 : 0;
}

int XWD_read(const char *filename, IMG_report *image, int type)
{
    return IMG_read_named("XWD_read", filename, image, type, XWD_read_stream);
}

int XWD_write(const char *filename, IMG_report *image)
{
    if (image == nullptr || image->data == nullptr || image->width <= 0 || image->height <= 0 ||
        image->bytes_line <= 0) {
        MESS_print(M_WARN, "XWD_write: No image to write\n");
        return 0;
    }
    // Cleared so that a null filename, or an open that fails without setting errno, is reported
    // with errno 0.
    errno = 0;
    FILE *fp = filename ? FILE_open_file(filename, "wb") : nullptr;
    if (fp == nullptr) return fail(nullptr, "Unable to open dump file");

    // The name is capped one byte short of info, and a zero byte follows it; "abc" gives a header
    // size of 104.
    const size_t name_len = strnlen(image->info, sizeof image->info - 1);
    // With no table or a negative count, no colour map is written.
    const int ncolors = image->colors ? (image->num_colors > 0 ? image->num_colors : 0) : 0;
    // Zero-initialized, so the x offset, window position and border width are written as 0.
    uint32_t h[H_FIELDS] = {};
    h[H_HEADER_SIZE] = HEADER_BYTES + static_cast<uint32_t>(name_len) + 1;
    h[H_FILE_VERSION] = XWD_VERSION;
    h[H_PIXMAP_FORMAT] = Z_PIXMAP;
    h[H_PIXMAP_DEPTH] = static_cast<uint32_t>(image->depth);
    h[H_PIXMAP_WIDTH] = static_cast<uint32_t>(image->width);
    h[H_PIXMAP_HEIGHT] = static_cast<uint32_t>(image->height);
    h[H_XOFFSET] = 0;
    h[H_BYTE_ORDER] = static_cast<uint32_t>(image->byte_order);
    h[H_BITMAP_UNIT] = 32;
    // The bit order is written equal to the byte order.
    h[H_BITMAP_BIT_ORDER] = static_cast<uint32_t>(image->byte_order);
    h[H_BITMAP_PAD] = 32;
    h[H_BITS_PER_PIXEL] = static_cast<uint32_t>(image->bits_pixel);
    h[H_BYTES_PER_LINE] = static_cast<uint32_t>(image->bytes_line);
    // Every colour type other than IMG_MASKS is written as PseudoColor.
    h[H_VISUAL_CLASS] = image->color_type != IMG_MASKS ? PSEUDO_COLOR : TRUE_COLOR;
    h[H_RED_MASK] = image->red;
    h[H_GREEN_MASK] = image->grn;
    h[H_BLUE_MASK] = image->blu;
    h[H_BITS_PER_RGB] = 8;
    h[H_COLORMAP_ENTRIES] = static_cast<uint32_t>(ncolors);
    h[H_NCOLORS] = static_cast<uint32_t>(ncolors);
    h[H_WINDOW_WIDTH] = static_cast<uint32_t>(image->width);
    h[H_WINDOW_HEIGHT] = static_cast<uint32_t>(image->height);
    MESS_print(M_DEBUG, "width: %d\n", image->width);
    MESS_print(M_DEBUG, "height: %d\n", image->height);
    MESS_print(M_DEBUG, "byte_order: %d\n", image->byte_order);
    MESS_print(M_DEBUG, "bits_pixel: %d\n", image->bits_pixel);
    MESS_print(M_DEBUG, "depth: %d\n", image->depth);
    MESS_print(M_DEBUG, "bytes_per_line: %d\n", image->bytes_line);
    MESS_print(M_DEBUG, "num colors: %d\n", ncolors);

    // After this swap, h holds file byte order and is no longer readable as numbers.
    swap_setup(1);
    swap_longs(h, H_FIELDS);
    if (std::fwrite(h, 1, sizeof h, fp) != sizeof h)
        return fail(fp, "Unable to write dump file header");
    if (std::fwrite(image->info, 1, name_len, fp) != name_len || std::putc('\0', fp) == EOF)
        return fail(fp, "Unable to write window name to dump file.");
    for (int i = 0; i < ncolors; i++) {
        ColorEntry e;
        // Entry i names pixel i, so on reading, each colour returns to index i.
        e.pixel = static_cast<uint32_t>(i);
        e.red = comp16(image->colors[i].r);
        e.green = comp16(image->colors[i].g);
        e.blue = comp16(image->colors[i].b);
        e.flags = 7;  // red, green and blue
        e.pad = 0;
        swap_long(&e.pixel);
        swap_shorts(&e.red, 3);
        if (std::fwrite(&e, 1, sizeof e, fp) != sizeof e)
            return fail(fp, "Unable to write color map to dump file.");
    }
    const size_t size = static_cast<size_t>(image->bytes_line) * static_cast<size_t>(image->height);
    if (std::fwrite(image->data, 1, size, fp) != size)
        return fail(fp, "Unable to write to XWD file.");
    // Passes nullptr because fp has already been closed, so nothing is closed a second time.
    if (FILE_close_output(fp, -1, 0) != 0) return fail(nullptr, "Unable to write to XWD file.");
    return 1;
}
