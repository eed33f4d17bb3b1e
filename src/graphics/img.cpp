// The image record that every image reader and writer fills or consumes: its start values, its
// printout, its copy and its release, and the check of a size read from a file.
#include "img.h"
#include "img_internal.h"

#include <cstdlib>
#include <cstring>

// Zeroes every field, so data and colors start null and IMG_free on a fresh record frees nothing;
// then sets the date and domain to their start values, byte order to 1 and trans_color to -1.
int IMG_init(IMG_report *image)
{
    std::memset(image, 0, sizeof *image);
    DATE_init(&image->date);
    DOM_init(&image->domain);
    image->byte_order = 1;
    image->trans_color = -1;
    return 0;
}

int IMG_print(M_type level, const IMG_report *image)
{
    MESS_print(level, "Source: %d\n", image->source);
    MESS_print(level, "Version: %d\n", image->version);
    // The precision caps the text at one less than the buffer length, so a date or info field that
    // fills its buffer without a terminator is still printed only up to that length.
    MESS_print(level, "Date: %.*s\n", IMG_DATIM_LEN - 1, image->datim);
    MESS_print(level, "Info: %.*s\n", IMG_INFO_LEN - 1, image->info);
    MESS_print(level, "Type: %d\n", image->type);
    MESS_print(level, "Size: %dx%d\n", image->width, image->height);
    MESS_print(level, "Resolution: %.2fx%.2f\n", image->xres, image->yres);
    MESS_print(level, "Offset: %.2fx%.2f\n", image->xoff, image->yoff);
    MESS_print(level, "Depth: %d\n", image->depth);
    MESS_print(level, "Bits per pixel: %d\n", image->bits_pixel);
    MESS_print(level, "Bytes per line: %d\n", image->bytes_line);
    MESS_print(level, "Bytes order: %d\n", image->byte_order);
    MESS_print(level, "Number of colors: %d\n", image->num_colors);
    MESS_print(level, "Tranparent colors: %d\n", image->trans_color);
    DOM_print(level, &image->domain);
    return 0;
}

void IMG_trace_layout(const IMG_report *image)
{
    MESS_print(M_DEBUG, "width: %d\n", image->width);
    MESS_print(M_DEBUG, "height: %d\n", image->height);
    MESS_print(M_DEBUG, "depth: %d\n", image->depth);
    MESS_print(M_DEBUG, "bytes_per_line: %d\n", image->bytes_line);
}

int IMG_copy(IMG_report *dest, const IMG_report *src)
{
    // Copying a record onto itself would otherwise free nothing but duplicate and overwrite its
    // own buffers.
    if (dest == src) return 0;
    // The shallow copy is cut loose from src's buffers before new ones are made, so dest never
    // shares memory with src.
    IMG_report copy = *src;
    copy.data = nullptr;
    copy.colors = nullptr;
    int result = 0;
    if (src->data != nullptr && src->bytes_line > 0 && src->height > 0) {
        // The pixel buffer holds bytes_line bytes for each line: 100 bytes per line and 50 lines
        // give 5000 bytes.
        const size_t n = static_cast<size_t>(src->bytes_line) * static_cast<size_t>(src->height);
        copy.data = static_cast<unsigned char *>(std::malloc(n));
        if (copy.data) std::memcpy(copy.data, src->data, n);
        else result = -1;
    }
    // Colours are copied only when the pixel copy worked.
    if (result == 0 && src->colors != nullptr && src->num_colors > 0) {
        const size_t n = static_cast<size_t>(src->num_colors) * sizeof(IMG_color);
        copy.colors = static_cast<IMG_color *>(std::malloc(n));
        if (copy.colors) std::memcpy(copy.colors, src->colors, n);
        else result = -1;
    }
    // On a failed allocation dest still receives the scalar fields, but with null buffers and a
    // result of -1.
    if (result != 0) {
        std::free(copy.data);
        std::free(copy.colors);
        copy.data = nullptr;
        copy.colors = nullptr;
    }
    *dest = copy;
    return result;
}

int IMG_free(IMG_report *image)
{
    std::free(image->data);
    std::free(image->colors);
    image->data = nullptr;
    image->colors = nullptr;
    // A zero count keeps IMG_copy from copying a colour table that is gone.
    image->num_colors = 0;
    return 0;
}

int IMG_check_size(const char *func, long width, long height, long bytes_line, long bits_pixel)
{
    // Each line must hold width * bits_pixel bits rounded up to whole bytes: 10 pixels of 12 bits
    // need (120 + 7) / 8 = 15 bytes.
    const bool ok = width > 0 && height > 0 && width <= IMG_MAX_SIZE && height <= IMG_MAX_SIZE &&
                    bits_pixel > 0 && bits_pixel <= 32 && bytes_line > 0 &&
                    bytes_line <= IMG_MAX_BYTES && bytes_line >= (width * bits_pixel + 7) / 8 &&
                    bytes_line * height <= IMG_MAX_BYTES;
    if (!ok)
        MESS_print(M_WARN, "%s: Invalid image size: %ldx%ld, %ld bytes per line\n", func, width,
                   height, bytes_line);
    return ok ? 1 : 0;
}
