// The image kinds and reading image files: the lookups in the table of the kinds (img.h), the
// one way every image reader opens its file, and the reading of any supported image file by the
// reader of the kind whose signature its first bytes hold (else the kind without a signature,
// XWD).
#include "img.h"
#include "img_internal.h"

#include "gks.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

/// A stream that gives the bytes already taken from a file, then the rest of the file.
struct Replay {
    std::string head;
    size_t pos;
    FILE *rest;
};

ssize_t replay_read(void *cookie, char *buf, size_t size)
{
    Replay *r = static_cast<Replay *>(cookie);
    if (r->pos < r->head.size()) {
        const size_t n = std::min(size, r->head.size() - r->pos);
        std::memcpy(buf, r->head.data() + r->pos, n);
        r->pos += n;
        return static_cast<ssize_t>(n);
    }
    // A reader that waits for a growing file reads again after the end.
    if (std::feof(r->rest)) std::clearerr(r->rest);
    const size_t n = std::fread(buf, 1, size, r->rest);
    return n == 0 && std::ferror(r->rest) ? -1 : static_cast<ssize_t>(n);
}

FILE *replay_stream(Replay *r)
{
    cookie_io_functions_t io{};
    io.read = replay_read;
    return fopencookie(r, "r", io);
}

constexpr size_t MAGIC_BYTES = 6;
constexpr size_t MAX_COMMENT = 4096;  // a longer first comment line is not an image's

/// The kind of every file that no other kind claims.
const IMG_format &fallback_format()
{
    for (const IMG_format &f : IMG_FORMATS)
        if (f.magic[0] == '\0') return f;
    return IMG_FORMATS[0];
}

/// Reads the first bytes of fp into head (a first line beginning "** " is a comment: the six
/// bytes after it decide) and returns the reader of their kind.
const IMG_format &sniff_kind(FILE *fp, std::string &head)
{
    auto take = [&](size_t n) {
        char buf[MAGIC_BYTES];
        const size_t got = std::fread(buf, 1, std::min(n, sizeof buf), fp);
        head.append(buf, got);
        return got;
    };
    take(MAGIC_BYTES);
    size_t start = 0;
    if (head.compare(0, 3, "** ") == 0) {
        size_t nl = head.find('\n');
        for (int c; nl == std::string::npos && head.size() < MAX_COMMENT &&
                    (c = std::getc(fp)) != EOF;) {
            head += static_cast<char>(c);
            if (c == '\n') nl = head.size() - 1;
        }
        if (nl == std::string::npos) return fallback_format();
        start = nl + 1;
        if (head.size() < start + MAGIC_BYTES) take(start + MAGIC_BYTES - head.size());
    }
    const std::string magic = head.substr(start, MAGIC_BYTES);
    for (const IMG_format &f : IMG_FORMATS) {
        const size_t at = static_cast<size_t>(f.magic_at), len = std::strlen(f.magic);
        if (len > 0 && magic.size() >= at + len && magic.compare(at, len, f.magic) == 0) return f;
    }
    return fallback_format();
}

}  // namespace

std::span<const IMG_format> IMG_formats() { return IMG_FORMATS; }

const IMG_format *IMG_format_of(int code)
{
    for (const IMG_format &f : IMG_FORMATS)
        if (f.code == code) return &f;
    return nullptr;
}

const IMG_format &IMG_format_saved(int save_type)
{
    for (const IMG_format &f : IMG_FORMATS)
        if (f.save_type != 0 && f.save_type == save_type) return f;
    return fallback_format();
}

const IMG_format *IMG_format_named(const char *word)
{
    if (word == nullptr) return nullptr;
    for (const IMG_format &f : IMG_FORMATS)
        if (strnicmp(word, f.keyword, static_cast<int>(std::strlen(f.keyword))) == 0) return &f;
    return nullptr;
}

FILE *IMG_open_input(const char *who, const char *filename)
{
    if (filename != nullptr && !FILE_input_ok(filename, who)) return nullptr;
    FILE *fp = filename != nullptr ? FILE_open_input(filename, who) : nullptr;
    if (fp == nullptr)
        MESS_print(M_WARN, "%s: Unable to open image file: %s\n", who,
                   filename != nullptr ? filename : "");
    return fp;
}

int IMG_read_named(const char *who, const char *filename, IMG_report *image, int type,
                   IMG_stream_reader read)
{
    image->data = nullptr;
    image->colors = nullptr;
    FILE *fp = IMG_open_input(who, filename);
    if (fp == nullptr) return 0;
    const int result = read(fp, image, type);
    FILE_close(fp);
    return result;
}

int IMG_read(const char *filename, IMG_report *image, int type)
{
    FILE *fp = IMG_open_input("IMG_read", filename);
    if (fp == nullptr) return 0;
    // The file is read once: the sniffed bytes are replayed to the reader before the rest.
    Replay replay{{}, 0, fp};
    const IMG_format &kind = sniff_kind(fp, replay.head);
    IMG_init(image);
    image->depth = gget_win_depth();
    if (type == IMG_READ_HEADER && image->depth == 0) image->depth = 32;
    FILE *stream = replay_stream(&replay);
    int result = 0;
    if (stream == nullptr) {
        MESS_print(M_WARN, "IMG_read: Unable to read image file: %s\n", filename);
    } else {
        result = kind.read(stream, image, type);
        std::fclose(stream);
    }
    FILE_close(fp);
    if (result == 0) IMG_free(image);
    return result;
}
