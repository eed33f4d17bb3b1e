// The system's own raster format "VYKIMG": a text header (magic line with flag letters, date
// label, title, geometry) followed by one byte per pixel, raw, in independent zlib streams of
// at most 10000 pixel bytes each, or in a separate file; and the dump of the window picture in
// it with the plot frame's labels.
#include "img.h"
#include "img_internal.h"

#include "gks.h"
#include "vyk_state_internal.h"
#include "plt_label.h"   // the label line of a dump
#include "plt_layout.h"  // the frame's margin

#include <cerrno>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The compressed reader's patience with a file that is still being written.
struct State {
    int wait_tries = 10;
    float wait_seconds = 1.0f;
};
State &vyk_state() { return vyk::state_record<State>(); }

constexpr int BLOCK_BYTES = 10000;  // pixel bytes in one compressed stream, and the read size
constexpr int ZBUF_BYTES = 12000;   // room for one compressed block

// ---- reading --------------------------------------------------------------------------------

/// Reads and drops n bytes; false when the file ends first.
bool skip_bytes(FILE *fp, long n)
{
    unsigned char buf[1024];
    while (n > 0) {
        const size_t want = n > static_cast<long>(sizeof buf) ? sizeof buf : static_cast<size_t>(n);
        const size_t got = std::fread(buf, 1, want, fp);
        if (got != want) return false;
        n -= static_cast<long>(got);
    }
    return true;
}

/// A version-3 geometry line: "width height", or a projection token and
/// "clat clon dx dy nx ny".  False when the line holds neither.
bool decode_geometry(const char *line, IMG_report *image)
{
    Domain &dom = image->domain;
    int w = 0, h = 0, end = 0;
    if (std::sscanf(line, "%d %d %n", &w, &h, &end) == 2 && line[end] == '\0') {
        image->width = w;
        image->height = h;
        return true;
    }
    char token[FGETLINE_MAX + 1];
    int pos = 0;
    if (std::sscanf(line, "%160s %n", token, &pos) != 1) return false;
    // A domain without a token of its own: the six numbers stand alone.
    char *num_end = nullptr;
    std::strtof(token, &num_end);
    const bool bare = num_end != token && *num_end == '\0';
    float clat, clon, dx, dy;
    int nx, ny;
    if (std::sscanf(bare ? line : line + pos, "%f %f %f %f %d %d", &clat, &clon, &dx, &dy, &nx,
                    &ny) != 6)
        return false;
    if (!bare) {
        float v[5];
        if (token[0] == 'L' && token[1] == 'L') {
            dom.proj = 2;
        } else if (token[0] == 'M' && token[1] == 'E') {
            dom.proj = 3;
        } else if (token[0] == 'P' && token[1] == 'S') {
            dom.proj = 1;
            if (std::sscanf(token, "PS:%f", &v[0]) == 1) dom.plon = v[0];
        } else if (token[0] == 'L' && token[1] == 'C') {
            dom.proj = 4;
            const int k =
                std::sscanf(token, "LC:%f:%f:%f:%f:%f", &v[0], &v[1], &v[2], &v[3], &v[4]);
            if (k == 5) {
                dom.plat = v[0];
                dom.plon = v[1];
                dom.param[0] = v[2];
                dom.param[1] = v[3];
                dom.param[2] = v[4];
            } else if (k >= 1) {
                dom.plon = v[0];
            }
        } else if (token[0] == 'S' && token[1] == 'A') {
            dom.proj = 9;
            const int k = std::sscanf(token, "SAT:%f:%f:%f", &v[0], &v[1], &v[2]);
            if (k >= 1) dom.plat = v[0];
            if (k >= 2) dom.plon = v[1];
            if (k >= 3) dom.param[0] = v[2];
        }
    }
    dom.clat = clat;
    dom.clon = clon;
    dom.dx = dx;
    dom.dy = dy;
    dom.nx = nx;
    dom.ny = ny;
    image->width = nx;
    image->height = ny;
    return true;
}

/// Reads the next blank-delimited word (at most FGETLINE_MAX characters) into word.
bool read_word(FILE *fp, char *word)
{
    int c;
    do c = std::getc(fp);
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r');
    int n = 0;
    while (c != EOF && c != ' ' && c != '\t' && c != '\n' && c != '\r') {
        if (n == FGETLINE_MAX) return false;
        word[n++] = static_cast<char>(c);
        c = std::getc(fp);
    }
    word[n] = '\0';
    return n > 0;
}

/// Inflates the sequence of zlib streams that follows into the pixel area.  The bytes that do
/// not fit the area are never produced.  0 when the area was filled, else -1 after a message.
int inflate_pixels(FILE *fp, unsigned char *data, size_t expected)
{
    State &state = vyk_state();
    unsigned char in[BLOCK_BYTES];
    size_t in_len = 0, in_pos = 0, produced = 0;
    int tries = 0;
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    bool active = false;
    int result = 0;
    while (produced < expected) {
        if (in_pos >= in_len) {
            in_len = std::fread(in, 1, sizeof in, fp);
            in_pos = 0;
            if (in_len == 0) {
                // The end of the data: another program may still be writing the file.
                if (tries >= state.wait_tries) break;
                tries++;
                VYK_sleep(state.wait_seconds);
                std::clearerr(fp);
                continue;
            }
        }
        if (!active) {
            if (inflateInit(&zs) != Z_OK) {
                MESS_print(M_WARN, "IMG_read_vyk: Unable to start decompression\n");
                return -1;
            }
            active = true;
        }
        zs.next_in = in + in_pos;
        zs.avail_in = static_cast<uInt>(in_len - in_pos);
        zs.next_out = data + produced;
        const size_t room = expected - produced;
        zs.avail_out = static_cast<uInt>(room);
        const int st = inflate(&zs, Z_SYNC_FLUSH);
        in_pos = in_len - zs.avail_in;
        produced += room - zs.avail_out;
        MESS_print(M_DEBUG_C, "Inflate+ %d = %d %lu = %d %lu - %lu %lu\n", st, zs.avail_in,
                   zs.total_in, zs.avail_out, zs.total_out, static_cast<unsigned long>(produced),
                   static_cast<unsigned long>(expected));
        if (st == Z_STREAM_END) {
            inflateEnd(&zs);
            active = false;
        } else if (st != Z_OK && st != Z_BUF_ERROR) {
            MESS_print(M_WARN, "IMG_read_vyk: Bad compressed data: %s\n",
                       zs.msg ? zs.msg : "error");
            result = -1;
            break;
        }
    }
    if (active) inflateEnd(&zs);
    if (result == 0 && produced < expected) {
        MESS_print(M_WARN, "IMG_read_vyk: Pixel data ends after %lu of %lu bytes\n",
                   static_cast<unsigned long>(produced), static_cast<unsigned long>(expected));
        result = -1;
    }
    return result;
}

// The flags after "VYKIMG" on the first line.
struct VykFlags {
    bool v4 = false;        // '4': the geometry line is a domain string
    bool separate = false;  // '*': the pixels are in a file named after the header
    bool zipped = false;    // 'Z': zlib streams
    bool skip_v = false;    // 'V': 1024 bytes to pass over
    bool block_c = false;   // 'C': a block of its own length to pass over
};

int header_ends_early()
{
    MESS_print(M_WARN, "IMG_read_vyk: Image header ends early\n");
    return 0;
}

// The text lines of the header: the signature and its flags, the date label, the title and the
// geometry; false after a message.
bool read_vyk_header(FILE *fp, IMG_report *image, VykFlags &f)
{
    char line[FGETLINE_MAX + 1];
    if (fgetline(fp, line) < 0 || std::strncmp(line, "VYKIMG", 6) != 0) {
        MESS_print(M_WARN, "IMG_read_vyk: Invalid image type\n");
        return false;
    }
    const char *flags = line + 6;
    f.v4 = std::strchr(flags, '4') != nullptr;
    f.separate = std::strchr(flags, '*') != nullptr;
    f.zipped = std::strchr(flags, 'Z') != nullptr;
    f.skip_v = std::strchr(flags, 'V') != nullptr;
    f.block_c = std::strchr(flags, 'C') != nullptr;
    image->source = IMG_SOURCE_VYK;

    if (fgetline(fp, line) < 0) return header_ends_early();
    strfcpy(image->datim, line);
    DATE_decode_label(image->datim, &image->date);
    if (fgetline(fp, line) < 0) return header_ends_early();
    strfcpy(image->info, line);

    if (fgetline(fp, line) < 0 || std::getc(fp) != '\n') {
        MESS_print(M_WARN, "IMG_read_vyk: Invalid geometry line\n");
        return false;
    }
    if (f.v4) {
        DOM_decode(line, &image->domain);
        image->width = image->domain.nx;
        image->height = image->domain.ny;
    } else if (!decode_geometry(line, image)) {
        MESS_print(M_WARN, "IMG_read_vyk: Invalid geometry line\n");
        return false;
    }
    image->depth = 8;
    image->bytes_line = image->width;
    return IMG_check_size("IMG_read_vyk", image->width, image->height, image->bytes_line, 8);
}

// The binary blocks before the pixels that the flags announce.
bool skip_vyk_blocks(FILE *fp, const VykFlags &f)
{
    if (f.skip_v && !skip_bytes(fp, 1024)) return header_ends_early();
    if (!f.block_c) return true;
    unsigned char head[4];
    if (std::fread(head, 1, 4, fp) != 4) return header_ends_early();
    const int count = static_cast<signed char>(head[3]);
    if (count < 0) {
        MESS_print(M_WARN, "IMG_read_vyk: Invalid block count: %d\n", count);
        return false;
    }
    return skip_bytes(fp, 2L * count) || header_ends_early();
}

/// Opens the pixel file that an image names.  The name comes from the data: it is a plain
/// file's name as it stands (never a command, a standard stream or a home directory), checked
/// as every input is before it is opened (a FIFO would hold the reader, a device is no pixel
/// file) and opened without waiting, its descriptor checked again.  NULL after a message.
FILE *open_pixel_file(const char *name)
{
    if (!FILE_input_ok(name, "IMG_read_vyk")) return nullptr;
    const int fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        MESS_print(M_WARN, "Unable to open: %s\n", name);
        return nullptr;
    }
    struct stat sb;
    if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
        close(fd);
        MESS_print(M_WARN, "IMG_read_vyk: not a regular file, not read: %s\n", name);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE *fp = fdopen(fd, "rb");
    if (fp == nullptr) close(fd);
    return fp;
}

// The pixels: from the file named after the header, from zlib streams or as they stand.
int read_vyk_pixels(FILE *fp, IMG_report *image, const VykFlags &f)
{
    const size_t size = static_cast<size_t>(image->bytes_line) * static_cast<size_t>(image->height);
    image->data = static_cast<unsigned char *>(std::calloc(size, 1));
    if (image->data == nullptr) {
        MESS_print(M_WARN, "IMG_read_vyk: Unable to allocate data buffer.\n");
        return 0;
    }
    size_t got;
    if (f.separate) {
        char name[FGETLINE_MAX + 1];
        if (!read_word(fp, name)) {
            MESS_print(M_WARN, "IMG_read_vyk: Invalid pixel file name\n");
            return 0;
        }
        FILE *pix = open_pixel_file(name);
        if (pix == nullptr) return 0;
        got = std::fread(image->data, 1, size, pix);
        std::fclose(pix);
    } else if (f.zipped) {
        return inflate_pixels(fp, image->data, size) == 0 ? 1 : 0;
    } else {
        got = std::fread(image->data, 1, size, fp);
    }
    if (got != size) {
        MESS_print(M_WARN, "IMG_read_vyk: Pixel data ends after %lu of %lu bytes\n",
                   static_cast<unsigned long>(got), static_cast<unsigned long>(size));
        return 0;
    }
    return 1;
}

int read_vyk(FILE *fp, IMG_report *image)
{
    IMG_init(image);
    VykFlags flags;
    if (!read_vyk_header(fp, image, flags) || !skip_vyk_blocks(fp, flags)) return 0;
    return read_vyk_pixels(fp, image, flags);
}

// ---- writing --------------------------------------------------------------------------------

/// The one byte the own format stores for slot s: the mean of the three colour bytes of a
/// 4-byte pixel, the least significant byte of 3- and 2-byte pixels, else the value.
inline unsigned char slot_byte(const unsigned char *row, const IMG_layout &lay, int s)
{
    const unsigned char *p;
    switch (lay.bits) {
    case 32:
        p = row + 4 * static_cast<size_t>(s);
        return static_cast<unsigned char>(lay.msb ? (p[1] + p[2] + p[3]) / 3
                                                  : (p[0] + p[1] + p[2]) / 3);
    case 24:
        p = row + 3 * static_cast<size_t>(s);
        return lay.msb ? p[2] : p[0];
    case 16:
        p = row + 2 * static_cast<size_t>(s);
        return lay.msb ? p[1] : p[0];
    default:
        return static_cast<unsigned char>(IMG_slot_value(row, lay, s));
    }
}

/// A header text on one line: cut to its field, line ends turned into blanks.
void put_text_line(FILE *fp, const char *text, size_t size)
{
    const size_t n = strnlen(text, size - 1);
    for (size_t i = 0; i < n; i++) {
        const char c = text[i];
        std::putc(c == '\n' || c == '\r' ? ' ' : c, fp);
    }
    std::putc('\n', fp);
}

void put_geometry(FILE *fp, const IMG_report *image)
{
    const Domain &d = image->domain;
    char token[FGETLINE_MAX + 1];
    switch (d.proj) {
    case 2: std::snprintf(token, sizeof token, "LL "); break;
    case 3: std::snprintf(token, sizeof token, "ME "); break;
    case 1:
        if (!VYK_is_miss(d.plon) && d.plon != d.clon)
            std::snprintf(token, sizeof token, "PS:%f ", d.plon);
        else
            std::snprintf(token, sizeof token, "PS ");
        break;
    case 4:
        if (!VYK_is_miss(d.param[0]))
            std::snprintf(token, sizeof token, "LC:%f:%f:%f:%f:%f ", d.plat, d.plon, d.param[0],
                          d.param[1], d.param[2]);
        else if (!VYK_is_miss(d.plon))
            std::snprintf(token, sizeof token, "LC:%f ", d.plon);
        else
            std::snprintf(token, sizeof token, "LC ");
        break;
    case 9: {
        int n = std::snprintf(token, sizeof token, "SAT:%f:%f", d.plat, d.plon);
        if (n < 0 || n >= static_cast<int>(sizeof token)) n = 0;
        if (!VYK_is_miss(d.param[0]))
            std::snprintf(token + n, sizeof token - n, ":%f ", d.param[0]);
        else
            std::snprintf(token + n, sizeof token - n, " ");
        break;
    }
    default:
        // No token names this domain: the picture is written without one.
        std::fprintf(fp, "%d %d\n", image->width, image->height);
        return;
    }
    // The point counts are the picture's size; a domain of other counts is rescaled to it.
    float dx = d.dx, dy = d.dy;
    if (d.nx > 1 && image->width > 1 && d.nx != image->width && !VYK_is_miss(dx))
        dx = static_cast<float>(d.nx - 1) / static_cast<float>(image->width - 1) * dx;
    if (d.ny > 1 && image->height > 1 && d.ny != image->height && !VYK_is_miss(dy))
        dy = static_cast<float>(d.ny - 1) / static_cast<float>(image->height - 1) * dy;
    std::fprintf(fp, "%s%f %f %f %f %d %d\n", token, d.clat, d.clon, dx, dy, image->width,
                 image->height);
}

/// Where the pixel bytes go: straight to the file, or in blocks of BLOCK_BYTES, each
/// compressed as a zlib stream of its own.
class PixelSink {
public:
    PixelSink(FILE *fp, bool zipped) : fp_(fp), zipped_(zipped)
    {
        if (zipped_) {
            std::memset(&zs_, 0, sizeof zs_);
            ok_ = deflateInit(&zs_, Z_DEFAULT_COMPRESSION) == Z_OK;
            started_ = ok_;
        }
    }
    ~PixelSink()
    {
        if (started_) deflateEnd(&zs_);
    }
    PixelSink(const PixelSink &) = delete;
    PixelSink &operator=(const PixelSink &) = delete;

    void put(const unsigned char *p, size_t n)
    {
        if (!ok_) return;
        if (!zipped_) {
            if (std::fwrite(p, 1, n, fp_) != n) ok_ = false;
            return;
        }
        while (n > 0) {
            size_t take = BLOCK_BYTES - fill_;
            if (take > n) take = n;
            std::memcpy(block_ + fill_, p, take);
            fill_ += take;
            p += take;
            n -= take;
            if (fill_ == BLOCK_BYTES) flush();
        }
    }
    /// Writes the last block; true when everything was written.
    bool finish()
    {
        if (zipped_ && fill_ > 0) flush();
        return ok_;
    }

private:
    void flush()
    {
        deflateReset(&zs_);
        zs_.next_in = block_;
        zs_.avail_in = static_cast<uInt>(fill_);
        zs_.next_out = zbuf_;
        zs_.avail_out = sizeof zbuf_;
        const int st = deflate(&zs_, Z_FINISH);
        MESS_print(M_DEBUG_C, "Deflate+ %d = %d %lu = %d %lu\n", st, zs_.avail_in, zs_.total_in,
                   zs_.avail_out, zs_.total_out);
        const size_t out = sizeof zbuf_ - zs_.avail_out;
        if (st != Z_STREAM_END || std::fwrite(zbuf_, 1, out, fp_) != out) ok_ = false;
        fill_ = 0;
    }

    FILE *fp_;
    bool zipped_;
    bool ok_ = true;
    bool started_ = false;
    z_stream zs_;
    size_t fill_ = 0;
    unsigned char block_[BLOCK_BYTES];
    unsigned char zbuf_[ZBUF_BYTES];
};

bool write_pixels(FILE *fp, const IMG_report *image, const IMG_layout &lay, bool zipped)
{
    const size_t width = static_cast<size_t>(image->width);
    if (!zipped && lay.bits == 8 && static_cast<size_t>(image->bytes_line) == width) {
        const size_t n = width * static_cast<size_t>(image->height);
        return std::fwrite(image->data, 1, n, fp) == n;
    }
    PixelSink sink(fp, zipped);
    unsigned char *row_bytes = nullptr;
    if (lay.bits != 8) {
        row_bytes = static_cast<unsigned char *>(std::malloc(width));
        if (row_bytes == nullptr) return false;
    }
    for (int y = 0; y < image->height; y++) {
        const unsigned char *row = image->data + static_cast<size_t>(y) * image->bytes_line;
        if (lay.bits == 8) {
            sink.put(row, width);
        } else {
            for (size_t s = 0; s < width; s++)
                row_bytes[s] = slot_byte(row, lay, static_cast<int>(s));
            sink.put(row_bytes, width);
        }
    }
    std::free(row_bytes);
    return sink.finish();
}

}  // namespace

int IMG_set_read_wait(int tries, float seconds)
{
    State &state = vyk_state();
    state.wait_tries = tries < 0 ? 0 : tries;
    state.wait_seconds = seconds;
    return 0;
}

int VYK_read_stream(FILE *fp, IMG_report *image, int) { return read_vyk(fp, image); }

int IMG_read_vyk(const char *filename, IMG_report *image, int type)
{
    return IMG_read_named("IMG_read_vyk", filename, image, type, VYK_read_stream);
}

int VYK_write(const char *filename, IMG_report *image)
{
    return IMG_write(filename, image, IMG_WRITE_RAW);
}

int IMG_write(const char *filename, IMG_report *image, int type)
{
    IMG_layout lay;
    if (!IMG_get_layout("IMG_write", image, &lay)) return 0;
    errno = 0;
    FILE *fp = filename ? FILE_open(filename, "wb") : nullptr;
    if (fp == nullptr) {
        MESS_print(M_WARN, "Unable to open: %s: %s\n", filename ? filename : "",
                   std::strerror(errno));
        return 0;
    }
    std::fputs(type == IMG_WRITE_ZLIB ? "VYKIMGZ\n" : "VYKIMG\n", fp);
    put_text_line(fp, image->datim, sizeof image->datim);
    put_text_line(fp, image->info, sizeof image->info);
    put_geometry(fp, image);
    const bool written = write_pixels(fp, image, lay, type == IMG_WRITE_ZLIB);
    // A file that could not be written whole is removed.
    const bool ok = FILE_close_output(fp, -1, !written) == 0;
    if (!ok) {
        MESS_print(M_WARN, "IMG_write: Unable to write: %s: %s\n", filename, std::strerror(errno));
        return 0;
    }
    return 1;
}

int IMG_dump(const char *filename)
{
    IMG_report image;
    if (gget_image(&image) == 0) return 0;
    if (PLT_get_view_offset() <= 0.7f && MAP_get_domain(&image.domain) != nullptr) {
        Domain &d = image.domain;
        if (d.nx != image.width && d.nx > 1 && d.ny > 1 && image.width > 1 && image.height > 1) {
            d.dx = static_cast<float>(d.nx - 1) / static_cast<float>(image.width - 1) * d.dx;
            d.dy = static_cast<float>(d.ny - 1) / static_cast<float>(image.height - 1) * d.dy;
            d.nx = image.width;
            d.ny = image.height;
        }
    }
    const char *upper_left = PLT_get_label(0, 0);
    const char *lower_right = PLT_get_label(5, 0);
    const char *upper_right = PLT_get_label(2, 0);
    std::snprintf(image.info, sizeof image.info, "%s [%s]", upper_left ? upper_left : "",
                  lower_right ? lower_right : "");
    strfcpy(image.datim, upper_right);
    const int result = IMG_write(filename, &image, IMG_WRITE_RAW);
    IMG_free(&image);
    return result;
}
