/*
 * Turns pictures into 8-bit RGB pixels that the tests compare, and builds and reads IMG_report
 * records. A picture file or an xwd window dump goes through ImageMagick's convert to binary PPM
 * text, which parse_ppm reads into an RgbImage; write_ppm and magick_rgb go the other way, or
 * decode raw triples. make_truecolor, make_grey, set_pixels and set_table fill a record's fields
 * and its malloc'd pixel and colour memory, and record_rgb decodes one pixel by table, as grey, or
 * by masks. capture_window brings the kernel's window up to date before dumping it, then works out
 * the border from the difference in size.
 */
#include <gtest/gtest.h>

#include "image_util.h"
#include "test_util.h"

#include "gks.h"
#include "gks_x11_internal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vyktest {

// Prints as (r,g,b), so a failed EXPECT_EQ on two colours shows their components.
std::ostream &operator<<(std::ostream &os, const Rgb &c)
{
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

Rgb RgbImage::at(int x, int y) const
{
    // (x, y) counts from the window's inside, so the border is added to reach the capture's own
    // coordinates: with border 2, at(0, 0) reads capture pixel (2, 2).
    x += border;
    y += border;
    // Anything outside the capture, including a point farther out than the border, gives {-1, -1,
    // -1}, which no real 8-bit pixel equals.
    if (x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1};
    // Three bytes a pixel in rows of width pixels: in a 10-wide image, pixel (4, 1) starts at byte
    // 3 * (1 * 10 + 4) = 42.
    const size_t p =
        3 * (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x));
    // The bytes are read as unsigned, so values above 127 come out as 128..255 and not as negative
    // numbers.
    return {static_cast<unsigned char>(pixels[p]), static_cast<unsigned char>(pixels[p + 1]),
            static_cast<unsigned char>(pixels[p + 2])};
}

std::vector<Rgb> RgbImage::rgb() const
{
    std::vector<Rgb> px;
    // A trailing partial triple is dropped, because p + 2 < size needs all three bytes.
    for (size_t p = 0; p + 2 < pixels.size(); p += 3)
        px.push_back({static_cast<unsigned char>(pixels[p]),
                      static_cast<unsigned char>(pixels[p + 1]),
                      static_cast<unsigned char>(pixels[p + 2])});
    return px;
}

RgbImage parse_ppm(const std::string &ppm)
{
    size_t pos = 0;
    int fields[4] = {0, 0, 0, 0};  // the magic (5 or 6), width, height, largest value
    for (int &field : fields) {
        // Blanks and '#' comments are skipped before each field. A comment runs to its newline,
        // which the next turn skips as a blank; a comment with no newline sends pos to npos, and
        // the break below then fires.
        while (pos < ppm.size() && (std::isspace(static_cast<unsigned char>(ppm[pos])) ||
                                    ppm[pos] == '#')) {
            if (ppm[pos] == '#') pos = ppm.find('\n', pos);
            else pos++;
        }
        // A text that ends before all four fields leaves the rest at 0, which the check below
        // rejects.
        if (pos >= ppm.size()) break;
        // The first field is the two-character magic, and anything other than P5 or P6 becomes 0;
        // pos moves on by two either way.
        if (&field == fields) {
            const bool magic = ppm[pos] == 'P' && pos + 1 < ppm.size() &&
                               (ppm[pos + 1] == '5' || ppm[pos + 1] == '6');
            field = magic ? ppm[pos + 1] - '0' : 0;
            pos += 2;
        } else {
            // atoi reads the number at pos, and the loop then steps over its digits. A non-digit
            // here gives 0 and does not move pos, so every later field reads 0 as well.
            field = std::atoi(ppm.c_str() + pos);
            while (pos < ppm.size() && std::isdigit(static_cast<unsigned char>(ppm[pos]))) pos++;
        }
    }
    const int maxval = fields[3];
    // A header also needs at least one character after the largest value, because the pixels begin
    // after exactly one whitespace byte.
    if (fields[0] == 0 || fields[1] <= 0 || fields[2] <= 0 || maxval < 1 || maxval > 65535 ||
        pos >= ppm.size()) {
        ADD_FAILURE() << "not a PPM image";
        return {};
    }
    // P6 has three samples a pixel and P5 has one; a largest value above 255 takes two bytes a
    // sample.
    const size_t per = fields[0] == 6 ? 3 : 1, bytes = maxval > 255 ? 2 : 1;
    const size_t n = static_cast<size_t>(fields[1]) * static_cast<size_t>(fields[2]);
    // The + 1 skips the single whitespace byte that ends the header.
    const auto *p = reinterpret_cast<const unsigned char *>(ppm.data()) + pos + 1;
    // Only the size that is needed is checked, and trailing bytes are ignored: a 4 x 3 P6 with
    // largest value 65535 needs 12 * 3 * 2 = 72 bytes.
    if (ppm.size() - pos - 1 < n * per * bytes) {
        ADD_FAILURE() << "short PPM image";
        return {};
    }
    auto sample = [&](size_t i) {
        const unsigned char *q = p + i * bytes;
        // Two-byte samples are read most significant byte first.
        const long v = bytes == 2 ? (q[0] << 8) | q[1] : q[0];
        // Scaled to 0..255 with rounding. With largest value 65535, v 32768 gives (32768 * 255 +
        // 32767) / 65535 = 128; with 255, every value stays as it is.
        return static_cast<char>((v * 255L + maxval / 2) / maxval);
    };
    RgbImage img;
    img.width = fields[1];
    img.height = fields[2];
    img.pixels.reserve(3 * n);
    for (size_t i = 0; i < n; i++)
        for (size_t k = 0; k < 3; k++) img.pixels += sample(per == 3 ? 3 * i + k : i);
    return img;
}

RgbImage read_picture(const std::string &file)
{
    // -depth 8 makes convert write 8-bit samples. When convert fails, the expectation fails, and
    // its empty output then fails again in parse_ppm.
    const auto r = run("convert " + quote(file) + " -depth 8 ppm:-");
    EXPECT_EQ(r.status, 0) << r.err;
    return parse_ppm(r.out);
}

RgbImage capture_xwd(unsigned long window, const std::string &display, const std::string &png)
{
    std::string xwd = "xwd -silent -nobdrs -id " + std::to_string(window);
    if (!display.empty()) xwd += " -display " + quote(display);
    // With a PNG name, the dump is kept as PNG and read back, so the pixels that are compared are
    // those of the kept file.
    if (!png.empty()) {
        const auto r = run(xwd + " | convert xwd:- png:" + quote(png));
        EXPECT_EQ(r.status, 0) << r.err;
        return read_picture(png);
    }
    const auto r = run(xwd + " | convert xwd:- -depth 8 ppm:-");
    EXPECT_EQ(r.status, 0) << r.err;
    return parse_ppm(r.out);
}

void write_ppm(const std::string &file, int w, int h, const std::vector<Rgb> &px)
{
    std::string s = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    // px must hold w * h colours, rows from the top; each component is cut to its low byte.
    for (const Rgb &c : px) {
        s += static_cast<char>(c.r);
        s += static_cast<char>(c.g);
        s += static_cast<char>(c.b);
    }
    write_file(file, s);
}

std::vector<Rgb> magick_rgb(const std::string &file, int frame)
{
    std::string input = quote(file);
    // convert reads "[n]" after a file name as the choice of frame n alone.
    if (frame >= 0) input += "[" + std::to_string(frame) + "]";
    // rgb:- is raw triples with no header, so the width is not returned and the caller must know
    // it.
    const auto r = run("convert " + input + " -depth 8 rgb:-");
    std::vector<Rgb> px;
    EXPECT_EQ(r.status, 0) << r.err;
    for (size_t i = 0; i + 2 < r.out.size(); i += 3)
        px.push_back({static_cast<unsigned char>(r.out[i]),
                      static_cast<unsigned char>(r.out[i + 1]),
                      static_cast<unsigned char>(r.out[i + 2])});
    return px;
}

std::string be32(uint32_t v)
{
    std::string s;
    // Shifts by 24, 16, 8 and 0, and the char cast keeps the low byte: 0x01020304 gives the bytes
    // 01 02 03 04.
    for (int sh = 24; sh >= 0; sh -= 8) s += static_cast<char>(v >> sh);
    return s;
}

// record_rgb builds a 4-byte value least significant byte first (byte_order 0), so the bytes are
// stored b, g, r, then the filler byte the masks skip. px must hold w * h colours.
void make_truecolor(IMG_report *im, int w, int h, const std::vector<Rgb> &px)
{
    im->width = w;
    im->height = h;
    im->depth = 24;
    im->bits_pixel = 32;
    im->bytes_line = 4 * w;
    im->byte_order = 0;
    im->color_type = 0;
    im->red = 0xff0000;
    im->grn = 0xff00;
    im->blu = 0xff;
    im->data = static_cast<unsigned char *>(std::calloc(static_cast<size_t>(4) * w * h, 1));
    for (int i = 0; i < w * h; i++) {
        im->data[4 * i] = static_cast<unsigned char>(px[i].b);
        im->data[4 * i + 1] = static_cast<unsigned char>(px[i].g);
        im->data[4 * i + 2] = static_cast<unsigned char>(px[i].r);
        im->data[4 * i + 3] = 0x77;
    }
}

std::string grey_bytes(int w, int h)
{
    std::string s(static_cast<size_t>(w) * h, '\0');
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            s[static_cast<size_t>(y) * w + x] = static_cast<char>((x * 7 + y * 13) % 256);
    return s;
}

void make_grey(IMG_report *im, int w, int h)
{
    const std::string grey = grey_bytes(w, h);
    // Depth 8, 8 bits a pixel and rows of exactly w bytes; color_type and the masks are left as
    // they were.
    set_pixels(im, w, h, 8, 8, w, std::vector<unsigned char>(grey.begin(), grey.end()));
}

std::string pixels_of(const IMG_report &im)
{
    // The record must hold bytes_line * height bytes of pixels, padding included.
    return std::string(reinterpret_cast<const char *>(im.data),
                       static_cast<size_t>(im.bytes_line) * im.height);
}

void set_pixels(IMG_report *im, int w, int h, int depth, int bits, int bytes_line,
                const std::vector<unsigned char> &data)
{
    im->width = w;
    im->height = h;
    im->depth = depth;
    im->bits_pixel = bits;
    im->bytes_line = bytes_line;
    // The earlier pixel memory is freed first, so the record must hold malloc'd memory or null.
    std::free(im->data);
    // At least one byte is requested, so empty data still leaves the record with its own
    // allocation.
    im->data = static_cast<unsigned char *>(std::malloc(std::max<size_t>(data.size(), 1)));
    if (!data.empty()) std::memcpy(im->data, data.data(), data.size());
}

void set_table(IMG_report *im, int n, const std::vector<std::pair<int, IMG_color>> &entries)
{
    im->color_type = 1;
    im->num_colors = n;
    std::free(im->colors);
    // calloc zero-fills, so every entry that is not listed is black. Each listed index must be
    // below n.
    im->colors = static_cast<IMG_color *>(std::calloc(static_cast<size_t>(n), sizeof(IMG_color)));
    for (const auto &[i, c] : entries) im->colors[i] = c;
}

Rgb record_rgb(const IMG_report &im, int x, int y)
{
    // Rows start every bytes_line bytes, which may be more than the pixels of a row take.
    const unsigned char *row = im.data + static_cast<size_t>(y) * im.bytes_line;
    if (im.color_type == 1) {
        // An indexed pixel is one byte, its index in the table.
        const int i = row[x];
        if (im.colors == nullptr || i >= im.num_colors) return {-1, -1, -1};
        const IMG_color &c = im.colors[i];
        // Table components run from 0 to 1 and are scaled and rounded: 0.5 gives lround(127.5) =
        // 128.
        return {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
                static_cast<int>(std::lround(c.b * 255))};
    }
    // A record with no masks is read as one grey byte a pixel.
    if (im.red == 0 && im.grn == 0 && im.blu == 0) return {row[x], row[x], row[x]};
    // 32-bit pixels take 4 bytes, and any other size takes 3.
    const int n = im.bits_pixel == 32 ? 4 : 3;
    const unsigned char *p = row + static_cast<size_t>(n) * x;
    unsigned long v = 0;
    for (int k = 0; k < n; k++)
        v |= static_cast<unsigned long>(p[im.byte_order ? n - 1 - k : k]) << (8 * k);
    auto channel = [v](unsigned mask) {
        // The count of trailing zeros is the mask's shift, so 0xff00 gives (v & 0xff00) >> 8. A
        // zero mask returns 0 before that, since __builtin_ctz(0) is undefined.
        return mask ? static_cast<int>((v & mask) >> __builtin_ctz(mask)) : 0;
    };
    return {channel(im.red), channel(im.grn), channel(im.blu)};
}

RgbImage capture_window()
{
    // The window is brought up to date first, so the dump shows what was drawn last.
    gupdate_window();
    // No -nobdrs here, so the capture includes the window's border.
    const auto res = run("xwd -id " + std::to_string(gget_root_window()) +
                         " -silent | convert xwd:- -depth 8 ppm:-");
    EXPECT_EQ(res.status, 0) << res.err;
    RgbImage img = parse_ppm(res.out);
    // The border is half the width difference: a capture 504 wide of a window 500 wide gives
    // border 2, and the height must then be the window height + 4.
    img.border = (img.width - gget_window_width()) / 2;
    EXPECT_EQ(img.height, gget_window_height() + 2 * img.border);
    return img;
}

}  // namespace vyktest
