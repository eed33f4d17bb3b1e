// img_internal.h: what the image files of this folder share: the one way an image file is
// opened for reading (the kinds' stream readers are in the table of img.h), the debug trace of a
// record, and the pixel slots of a record that the writers read.
#ifndef IMG_INTERNAL_H
#define IMG_INTERNAL_H

#include <cstddef>
#include <cstdio>

struct IMG_report;

// ---------------------------------------------------------------------------------------------
// Opening image files (img_read.cpp)
// ---------------------------------------------------------------------------------------------

/// A reader of one image kind from fp (positioned at the file's first byte) into the record;
/// 1 on success, 0 on failure.  fp stays open.
using IMG_stream_reader = int (*)(FILE *fp, IMG_report *image, int type);

/// Opens an image file for reading as every reader does: "-" is the standard input, a name
/// beginning '|' the command the user typed (FILE_open), and a name that is not a regular file
/// is refused ("WHO: not a regular file, not read: NAME").  NULL after
/// "WHO: Unable to open image file: NAME" (mask 192) when it cannot be opened.
FILE *IMG_open_input(const char *who, const char *filename);
/// Reads an image file with read: the record starts without pixels or colours, the file is
/// opened by IMG_open_input and closed after the read.  The reader's result; 0 when the file
/// cannot be opened.
int IMG_read_named(const char *who, const char *filename, IMG_report *image, int type,
                   IMG_stream_reader read);

// ---------------------------------------------------------------------------------------------
// The debug trace of a record (img.cpp)
// ---------------------------------------------------------------------------------------------

/// Prints the width, height, depth and bytes per line of a record that a reader has filled or a
/// writer is about to write, one line each at the debug mask.
void IMG_trace_layout(const IMG_report *image);

// ---------------------------------------------------------------------------------------------
// Pixel slots (img_pixel.cpp)
// ---------------------------------------------------------------------------------------------
// A row of the pixel area holds bytes_line bytes; a slot is 4 bytes when bits_pixel is 32, else
// 3, 2 or 1 bytes, a half-byte (the high one first) or a bit (the least significant first) by
// the depth.  Only the first width slots of a row are picture; the rest is row padding.

/// How the slots of a record's rows are laid out.
struct IMG_layout {
    int bits;  // bits of one slot: 32, 24, 16, 8, 4 or 1
    bool msb;  // most significant byte first
};

/// The layout of a record that holds pixels; false after "FUNC: ..." (mask 192) when it has no
/// pixels, or rows of a depth or length that cannot be read.
bool IMG_get_layout(const char *func, const IMG_report *image, IMG_layout *lay);

/// The value of slot s of a row.
inline unsigned IMG_slot_value(const unsigned char *row, const IMG_layout &lay, int s)
{
    const unsigned char *p;
    switch (lay.bits) {
    case 32:
        p = row + 4 * static_cast<std::size_t>(s);
        return lay.msb ? (unsigned(p[1]) << 16) | (unsigned(p[2]) << 8) | p[3]
                       : p[0] | (unsigned(p[1]) << 8) | (unsigned(p[2]) << 16);
    case 24:
        p = row + 3 * static_cast<std::size_t>(s);
        return lay.msb ? (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2]
                       : p[0] | (unsigned(p[1]) << 8) | (unsigned(p[2]) << 16);
    case 16:
        p = row + 2 * static_cast<std::size_t>(s);
        return lay.msb ? (unsigned(p[0]) << 8) | p[1] : p[0] | (unsigned(p[1]) << 8);
    case 8:
        return row[s];
    case 4:
        return (s & 1) ? row[s >> 1] & 15u : unsigned(row[s >> 1]) >> 4;
    default:
        return (unsigned(row[s >> 3]) >> (s & 7)) & 1u;
    }
}

#endif
