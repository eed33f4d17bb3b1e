// The own raster format: header forms and flag letters, raw, compressed and separate-pixel-file
// pixels (the compressed streams checked with python3's zlib), the projection tokens, conversion
// of deeper pixel layouts, the dump of the window picture, hostile files that must fail quickly,
// and the writers of every kind on a full disk.
#include <gtest/gtest.h>

#include "test_util.h"

#include "gks.h"
#include "img.h"
#include "image_util.h"

#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The file's own names: the test programs are compiled a batch of files at a time.
namespace img_vyk_test {

using vyktest::CaptureStdio;
using vyktest::TempDir;
using vyktest::quote;
using vyktest::read_file;
using vyktest::run;
using vyktest::write_file;
using vyktest::grey_bytes;
using vyktest::make_grey;
using vyktest::pixels_of;
using Image = vyktest::ImageRecord;

namespace {

/// One zlib stream of the bytes.
std::string deflated(const std::string &bytes)
{
    // compressBound is the largest size one call of compress can produce, so the buffer starts at
    // that size; compress then overwrites n with the stream's real length, and the resize keeps
    // just those bytes.
    uLongf n = compressBound(bytes.size());
    std::string out(n, '\0');
    compress(reinterpret_cast<Bytef *>(out.data()), &n,
             reinterpret_cast<const Bytef *>(bytes.data()), bytes.size());
    out.resize(n);
    return out;
}

/// The bytes after the first `lines` line ends.
std::string after_lines(const std::string &text, int lines)
{
    size_t p = 0;
    // Each search starts just past the previous line end, so after_lines("a\nb\nc", 2) returns
    // "c".
    for (int i = 0; i < lines; i++) p = text.find('\n', p) + 1;
    return text.substr(p);
}

// Every test gets its own temporary directory, so the fixed file names reused inside one test
// cannot meet files from another test.
class ImgVyk : public ::testing::Test {
protected:
    // Runs before each test and sets the read wait to zeros, so the longer wait set in the
    // growing-file test does not carry into other tests, and a short file fails at once.
    void SetUp() override { IMG_set_read_wait(0, 0); }
    TempDir dir;
};

}  // namespace
TEST_F(ImgVyk, RawFileOfTwoIntegersReadsTheBytesAfterTheLineEnd)
{
    const std::string pixels = grey_bytes(640, 480);
    // The header is four lines (magic, date, info, geometry); a geometry line of two integers is
    // read as width and height, and the 640 x 480 = 307200 bytes that follow are the pixels.
    write_file(dir.file("a.img"), "VYKIMG\n12Z 05 MAR 2024\nRadar picture\n640 480\n" + pixels);
    Image im;
    ASSERT_EQ(IMG_read(dir.file("a.img").c_str(), &im.r, 0), 1);
    EXPECT_EQ(im.r.source, IMG_SOURCE_VYK);
    EXPECT_EQ(im.r.width, 640);
    EXPECT_EQ(im.r.height, 480);
    EXPECT_EQ(im.r.depth, 8);
    // One byte per pixel with no row padding, so bytes_line equals the width.
    EXPECT_EQ(im.r.bytes_line, 640);
    EXPECT_STREQ(im.r.datim, "12Z 05 MAR 2024");
    EXPECT_STREQ(im.r.info, "Radar picture");
    // With no projection token, the domain is neither the PS (1) nor the LL (2) kind that the
    // tokens below set.
    EXPECT_NE(im.r.domain.proj, 1);
    EXPECT_NE(im.r.domain.proj, 2);
    EXPECT_EQ(pixels_of(im.r), pixels);
}

TEST_F(ImgVyk, WriteAndReadBackRawAndCompressed)
{
    // Type 0 writes the pixels raw and type 1 compressed; the magic line tells the reader which
    // one it gets.
    for (int type : {0, 1}) {
        Image src;
        make_grey(&src.r, 250, 100);  // 25000 pixel bytes
        std::snprintf(src.r.datim, sizeof src.r.datim, "06Z 10 JUN 2025");
        std::snprintf(src.r.info, sizeof src.r.info, "Profiler section");
        const std::string name = dir.file("t" + std::to_string(type) + ".img");
        ASSERT_EQ(IMG_write(name.c_str(), &src.r, type), 1);
        const std::string text = read_file(name);
        EXPECT_EQ(text.substr(0, text.find('\n') + 1), type ? "VYKIMGZ\n" : "VYKIMG\n");
        const std::string header = "06Z 10 JUN 2025\nProfiler section\n250 100\n";
        // after_lines(text, 1) drops the magic line, so the date, info and size lines must follow
        // it unchanged.
        EXPECT_EQ(after_lines(text, 1).substr(0, header.size()), header);
        if (type == 0) {
            // Only the raw form can be compared byte for byte; the compressed form is checked by
            // reading it back.
            EXPECT_EQ(after_lines(text, 4), pixels_of(src.r));
        }
        Image back;
        ASSERT_EQ(IMG_read(name.c_str(), &back.r, 0), 1) << type;
        EXPECT_EQ(back.r.width, 250);
        EXPECT_EQ(back.r.height, 100);
        EXPECT_STREQ(back.r.datim, "06Z 10 JUN 2025");
        EXPECT_STREQ(back.r.info, "Profiler section");
        EXPECT_EQ(pixels_of(back.r), pixels_of(src.r)) << type;
    }
}

TEST_F(ImgVyk, CompressedPixelsAreIndependentStreamsOfTenThousandBytes)
{
    Image src;
    make_grey(&src.r, 250, 100);
    const std::string name = dir.file("z.img");
    ASSERT_EQ(IMG_write(name.c_str(), &src.r, 1), 1);
    // Skipping four lines leaves only the compressed streams, even if those bytes contain line
    // ends themselves.
    write_file(dir.file("streams"), after_lines(read_file(name), 4));
    // Each stream is decoded on its own by python's zlib; the unused tail begins the next.
    const std::string script =
        "import sys, zlib\n"
        "rest = open(sys.argv[1], 'rb').read()\n"
        "out = b''\n"
        "while rest:\n"
        "    d = zlib.decompressobj()\n"
        "    part = d.decompress(rest)\n"
        "    assert d.eof\n"
        "    print(len(part))\n"
        "    out += part\n"
        "    rest = d.unused_data\n"
        "open(sys.argv[2], 'wb').write(out)\n";
    write_file(dir.file("split.py"), script);
    const auto r = run("python3 " + quote(dir.file("split.py")) + " " + quote(dir.file("streams")) +
                       " " + quote(dir.file("pixels")));
    ASSERT_EQ(r.status, 0) << r.err;
    // The 250 x 100 = 25000 pixel bytes must come out as streams of 10000, 10000 and the remaining
    // 5000.
    EXPECT_EQ(r.out, "10000\n10000\n5000\n");
    EXPECT_EQ(read_file(dir.file("pixels")), pixels_of(src.r));
}

TEST_F(ImgVyk, ProjectionTokensOfTheGeometryLine)
{
    // M in the table marks a field that the token does not name; such fields are compared with the
    // untouched record's value, not with M.
    const float M = VYK_MISS_F;
    struct Case {
        const char *token;
        int proj;
        float plat, plon, p0, p1, p2;
    } cases[] = {
        {"LL ", 2, M, M, M, M, M},
        {"ME ", 3, M, M, M, M, M},
        {"PS ", 1, M, M, M, M, M},
        {"PS:-105.000000 ", 1, M, -105, M, M, M},
        {"LC ", 4, M, M, M, M, M},
        {"LC:-95.000000 ", 4, M, -95, M, M, M},
        {"LC:25.0:-95.0:25.0:35.0:0.5 ", 4, 25, -95, 25, 35, 0.5f},
        {"SAT:0.000000:-75.000000:35786.0 ", 9, 0, -75, 35786, M, M},
        {"SAT:0.000000:-135.000000 ", 9, 0, -135, M, M, M},
    };
    const std::string pixels = grey_bytes(101, 81);
    // 101 x 81 = 8181 bytes, split here into streams of 5000 and 3181, so the reader must join
    // streams of any size, not only 10000.
    const std::string zipped = deflated(pixels.substr(0, 5000)) + deflated(pixels.substr(5000));
    for (const Case &c : cases) {
        // The date line is empty; the token comes first on the geometry line, and the numbers
        // after it give clat, clon, dx, dy, nx and ny, with nx and ny also becoming the picture's
        // width and height.
        write_file(dir.file("p.img"), std::string("VYKIMGZ\n\ninfo\n") + c.token +
                                          "40 -105 0.25 0.25 101 81\n" + zipped);
        Image im;
        ASSERT_EQ(IMG_read(dir.file("p.img").c_str(), &im.r, 0), 1) << c.token;
        const Domain &d = im.r.domain;
        EXPECT_EQ(d.proj, c.proj) << c.token;
        EXPECT_FLOAT_EQ(d.clat, 40) << c.token;
        EXPECT_FLOAT_EQ(d.clon, -105) << c.token;
        EXPECT_FLOAT_EQ(d.dx, 0.25f) << c.token;
        EXPECT_FLOAT_EQ(d.dy, 0.25f) << c.token;
        EXPECT_EQ(d.nx, 101);
        EXPECT_EQ(d.ny, 81);
        EXPECT_EQ(im.r.width, 101);
        EXPECT_EQ(im.r.height, 81);
        // Fields that the token does not name keep what the empty domain holds.
        Image empty;
        auto expect = [&](float want, float got, float unset) {
            // A field that was never set must equal the empty record's value exactly, so EXPECT_EQ
            // is used here instead of a float tolerance.
            if (want == M) EXPECT_EQ(got, unset) << c.token;
            else EXPECT_FLOAT_EQ(got, want) << c.token;
        };
        expect(c.plat, d.plat, empty.r.domain.plat);
        expect(c.plon, d.plon, empty.r.domain.plon);
        expect(c.p0, d.param[0], empty.r.domain.param[0]);
        expect(c.p1, d.param[1], empty.r.domain.param[1]);
        expect(c.p2, d.param[2], empty.r.domain.param[2]);
        EXPECT_EQ(pixels_of(im.r), pixels) << c.token;
    }
}

TEST_F(ImgVyk, DomainWrittenAsTokenReadsBack)
{
    struct Case {
        int proj;
        float plat, plon, p0, p1, p2;
        const char *line;
    } cases[] = {
        {2, 0, 0, 0, 0, 0, "LL 40.000000 -105.000000 0.250000 0.500000 30 20\n"},
        {3, 0, 0, 0, 0, 0, "ME 40.000000 -105.000000 0.250000 0.500000 30 20\n"},
        {1, 60, -105, 0, 0, 0, "PS 40.000000 -105.000000 0.250000 0.500000 30 20\n"},
        {1, 60, -90, 0, 0, 0, "PS:-90.000000 40.000000 -105.000000 0.250000 0.500000 30 20\n"},
        {4, 25, -95, 25, 35, 0, "LC:25.000000:-95.000000:25.000000:35.000000:0.000000 "
                                "40.000000 -105.000000 0.250000 0.500000 30 20\n"},
        {9, 0, -75, 35786, 0, 0, "SAT:0.000000:-75.000000:35786.000000 "
                                 "40.000000 -105.000000 0.250000 0.500000 30 20\n"},
    };
    // The two PS cases differ only in plon: -105, the same as clon, gives the bare token, while
    // -90 is written after a colon; LC writes all five values and SAT three.
    for (const Case &c : cases) {
        Image src;
        make_grey(&src.r, 30, 20);
        Domain &d = src.r.domain;
        d.proj = c.proj;
        d.plat = c.plat;
        d.plon = c.plon;
        d.param[0] = c.p0;
        d.param[1] = c.p1;
        d.param[2] = c.p2;
        d.clat = 40;
        d.clon = -105;
        d.dx = 0.25f;
        d.dy = 0.5f;
        d.nx = 30;
        d.ny = 20;
        const std::string name = dir.file("d.img");
        ASSERT_EQ(IMG_write(name.c_str(), &src.r, 0), 1);
        // Skipping the magic, date and info lines leaves the geometry line, which must match the
        // expected text from its start.
        EXPECT_EQ(after_lines(read_file(name), 3).substr(0, std::strlen(c.line)), c.line);
        Image back;
        ASSERT_EQ(IMG_read(name.c_str(), &back.r, 0), 1);
        EXPECT_EQ(back.r.domain.proj, c.proj);
        EXPECT_FLOAT_EQ(back.r.domain.clat, 40);
        EXPECT_FLOAT_EQ(back.r.domain.dy, 0.5f);
        EXPECT_EQ(pixels_of(back.r), pixels_of(src.r));
    }
}

TEST_F(ImgVyk, DomainWithoutATokenIsWrittenAsSizeOnly)
{
    Image src;
    make_grey(&src.r, 30, 20);
    src.r.domain.proj = 24;  // a diagram space: no token names it
    src.r.domain.nx = 30;
    src.r.domain.ny = 20;
    ASSERT_EQ(IMG_write(dir.file("n.img").c_str(), &src.r, 0), 1);
    // Without a token, the geometry line is just nx and ny, and the file still reads back.
    EXPECT_EQ(after_lines(read_file(dir.file("n.img")), 3).substr(0, 6), "30 20\n");
    Image back;
    EXPECT_EQ(IMG_read(dir.file("n.img").c_str(), &back.r, 0), 1);
}

TEST_F(ImgVyk, SeparatePixelFileAndSkippedBlocks)
{
    const std::string pixels = grey_bytes(40, 30);
    write_file(dir.file("pix.raw"), pixels);
    // The magic ends in '*', and the line after the geometry names the file that holds the 40 x 30
    // = 1200 pixel bytes.
    write_file(dir.file("s.img"), "VYKIMG*\ndate\ninfo\n40 30\n" + dir.file("pix.raw") + "\n");
    Image a;
    ASSERT_EQ(IMG_read(dir.file("s.img").c_str(), &a.r, 0), 1);
    EXPECT_EQ(pixels_of(a.r), pixels);

    // 'V': 1024 bytes skipped; 'C': 2 bytes, then 2 bytes whose second is a count of pairs.
    std::string skip(1024, 'v');
    // For 'C', the 2 bytes "ab" are skipped, then "x" and the count 3, then 3 pairs ("112233"),
    // which is 10 bytes in all; 'V' has already skipped the 1024 bytes before them, in the order
    // the letters appear.
    std::string block = std::string("ab") + std::string("x\x03", 2) + "112233";
    write_file(dir.file("vc.img"), "VYKIMGVC\ndate\ninfo\n40 30\n" + skip + block + pixels);
    Image b;
    ASSERT_EQ(IMG_read(dir.file("vc.img").c_str(), &b.r, 0), 1);
    EXPECT_EQ(pixels_of(b.r), pixels);

    // A negative count is refused.
    block = std::string("ab") + std::string("x\xfe", 2);
    write_file(dir.file("neg.img"), "VYKIMGC\ndate\ninfo\n40 30\n" + block + pixels);
    Image c;
    CaptureStdio cap;
    EXPECT_EQ(IMG_read(dir.file("neg.img").c_str(), &c.r, 0), 0);
    cap.finish();
    EXPECT_NE(cap.err().find("IMG_read_vyk: Invalid block count: -2"), std::string::npos)
        << cap.err();
    EXPECT_EQ(c.r.data, nullptr);
}

TEST_F(ImgVyk, VersionFourTakesItsSizeFromTheDomainString)
{
    // The reader takes the size (21 x 11) and the domain from this one string: plat 60, plon -105,
    // clat 40, clon -105, dx and dy 0.5.
    const char *domain = "ps:60.000:-105.000:::,40.000,-105.000,21,11,0.5000,0.5000";
    const std::string pixels = grey_bytes(21, 11);
    write_file(dir.file("v4.img"), std::string("VYKIMG4\ndate\ninfo\n") + domain + "\n" + pixels);
    Image im;
    ASSERT_EQ(IMG_read(dir.file("v4.img").c_str(), &im.r, 0), 1);
    EXPECT_EQ(im.r.width, 21);
    EXPECT_EQ(im.r.height, 11);
    EXPECT_EQ(pixels_of(im.r), pixels);
    const Domain &d = im.r.domain;
    EXPECT_EQ(d.proj, 1);
    EXPECT_FLOAT_EQ(d.plat, 60);
    EXPECT_FLOAT_EQ(d.plon, -105);
    EXPECT_FLOAT_EQ(d.clat, 40);
    EXPECT_FLOAT_EQ(d.clon, -105);
    EXPECT_FLOAT_EQ(d.dx, 0.5f);
    EXPECT_FLOAT_EQ(d.dy, 0.5f);

    // A domain line that is no domain gives no size: the file is refused, nothing allocated.
    write_file(dir.file("bad.img"), std::string("VYKIMG4\ndate\ninfo\nnowhere\n") + pixels);
    Image bad;
    CaptureStdio cap;
    // With no size, the reader returns 0 before allocating any pixels.
    EXPECT_EQ(IMG_read(dir.file("bad.img").c_str(), &bad.r, 0), 0);
    cap.finish();
    EXPECT_EQ(bad.r.data, nullptr);
}

// Traced: 32 bits, order 1, pixel 0,30,60,90 gives the mean of 30, 60 and 90, which is 60 (0x3c),
// while order 0 reads the three colour bytes first; 24 bits, order 1, pixel 1,2,3 gives 3; 16
// bits, order 0, pixel 1,2 gives 1; 4 bits take the high nibble first (0x12, 0x30 give 1, 2, 3); 1
// bit takes the lowest bit first (0x05 gives 1, 0, 1); the 7, 0xff and 0 bytes are row padding
// that is never read.
TEST_F(ImgVyk, DeeperLayoutsAreWrittenOneBytePerPixel)
{
    // Two rows of three pixels, each layout with row padding; the byte written per pixel:
    // 32 bits the mean of the colour bytes, 24 and 16 bits the least significant byte.
    struct Case {
        int depth, bits, bytes_line, order;
        std::vector<unsigned char> data;
        std::string want;
    } cases[] = {
        {24, 32, 16, 1,
         {0, 30, 60, 90, 0, 3, 6, 9, 0, 255, 255, 255, 7, 7, 7, 7,
          0, 0, 0, 3, 0, 1, 1, 1, 0, 10, 20, 30, 7, 7, 7, 7},
         std::string("\x3c\x06\xff\x01\x01\x14", 6)},
        {24, 32, 12, 0,
         {90, 60, 30, 0, 9, 6, 3, 0, 255, 255, 255, 0,
          3, 0, 0, 0, 1, 1, 1, 0, 30, 20, 10, 0},
         std::string("\x3c\x06\xff\x01\x01\x14", 6)},
        {24, 24, 10, 1,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
         std::string("\x03\x06\x09\x07\x04\x01", 6)},
        {16, 16, 8, 0,
         {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0},
         std::string("\x01\x03\x05\x07\x09\x0b", 6)},
        {4, 4, 4, 1, {0x12, 0x30, 0xff, 0xff, 0x45, 0x60, 0xff, 0xff},
         std::string("\x01\x02\x03\x04\x05\x06", 6)},
        {1, 1, 1, 1, {0x05, 0x02}, std::string("\x01\x00\x01\x00\x01\x00", 6)},
    };
    for (const Case &c : cases) {
        // Each layout goes through both the raw and the compressed writer.
        for (int type : {0, 1}) {
            Image src;
            src.r.width = 3;
            src.r.height = 2;
            src.r.depth = c.depth;
            src.r.bits_pixel = c.bits;
            src.r.bytes_line = c.bytes_line;
            src.r.byte_order = c.order;
            src.r.data = static_cast<unsigned char *>(std::malloc(c.data.size()));
            std::memcpy(src.r.data, c.data.data(), c.data.size());
            const std::string name = dir.file("deep.img");
            ASSERT_EQ(IMG_write(name.c_str(), &src.r, type), 1) << c.depth;
            Image back;
            ASSERT_EQ(IMG_read(name.c_str(), &back.r, 0), 1) << c.depth << " " << type;
            EXPECT_EQ(back.r.width, 3);
            EXPECT_EQ(pixels_of(back.r), c.want) << c.depth << " " << c.bits << " " << type;
        }
    }
}

TEST_F(ImgVyk, HeaderTextsStayOnTheirLines)
{
    Image src;
    make_grey(&src.r, 4, 2);
    // Since nothing terminates the field, the writer may read no further than IMG_INFO_LEN bytes.
    std::memset(src.r.info, 'i', sizeof src.r.info);  // no terminator: the field bounds it
    src.r.info[3] = '\n';
    ASSERT_EQ(IMG_write(dir.file("t.img").c_str(), &src.r, 0), 1);
    Image back;
    ASSERT_EQ(IMG_read(dir.file("t.img").c_str(), &back.r, 0), 1);
    // The read-back text has IMG_INFO_LEN - 1 characters, and the newline has become a space, so
    // the info stays on its own header line.
    EXPECT_EQ(std::string(back.r.info), "iii " + std::string(IMG_INFO_LEN - 5, 'i'));
    EXPECT_EQ(pixels_of(back.r), pixels_of(src.r));
}

TEST_F(ImgVyk, DumpFailsWithoutACapture)
{
    CaptureStdio cap;
    // No workstation is open, so there is no picture to dump: IMG_dump returns 0 and must not
    // create the file.
    EXPECT_EQ(IMG_dump(dir.file("dump.img").c_str()), 0);
    cap.finish();
    EXPECT_EQ(access(dir.file("dump.img").c_str(), F_OK), -1);
}

TEST_F(ImgVyk, DumpsOfTheWindowPicture)
{
    ASSERT_EQ(gopen_gks(nullptr, 0), 0);
    // Every dump below reads the open X11 window, so without an X server the whole test stops
    // here.
    ASSERT_EQ(gopen_ws(1, "", GWS_X11), 0) << "needs an X server";
    int w = 0, h = 0;
    // The window's size is kept so that each dump's size can be compared with it after the
    // workstation is closed.
    gget_win_size(&w, &h);
    ASSERT_GT(w, 0);
    ASSERT_EQ(IMG_dump(dir.file("dump.img").c_str()), 1);
    ASSERT_EQ(XWD_dump(dir.file("dump.xwd").c_str()), 1);
    ASSERT_EQ(PNG_dump(dir.file("dump.png").c_str()), 1);
    ASSERT_EQ(GIF_dump(dir.file("dump.gif").c_str()), 1);
    gclose_ws(1);
    gclose_gks();

    // The own format: the picture's size, one byte per pixel, the title cut to its field.
    Image im;
    ASSERT_EQ(IMG_read(dir.file("dump.img").c_str(), &im.r, 0), 1);
    EXPECT_EQ(im.r.width, w);
    EXPECT_EQ(im.r.height, h);
    EXPECT_LT(std::strlen(im.r.info), static_cast<size_t>(IMG_INFO_LEN));
    EXPECT_EQ(read_file(dir.file("dump.img")).substr(0, 7), "VYKIMG\n");
    const std::string size = std::to_string(w) + " " + std::to_string(h);
    EXPECT_EQ(after_lines(read_file(dir.file("dump.img")), 3).substr(0, size.size() + 1),
              size + "\n");

    // Outside tools check the other three dumps: xwdtopnm must produce binary PPM, which starts
    // with "P6", pngcheck must accept the PNG, and giftext must report the window's size.
    const auto xwd = run("xwdtopnm " + quote(dir.file("dump.xwd")) + " | head -c 2");
    EXPECT_EQ(xwd.out, "P6") << xwd.err;
    EXPECT_EQ(run("pngcheck " + quote(dir.file("dump.png"))).status, 0);
    const auto gif = run("giftext " + quote(dir.file("dump.gif")));
    EXPECT_NE(gif.out.find("Width = " + std::to_string(w) + ", Height = " + std::to_string(h)),
              std::string::npos)
        << gif.out;
}

TEST_F(ImgVyk, HostileFilesFailQuickly)
{
    const std::string pixels = grey_bytes(40, 30);
    const std::string z = deflated(pixels);
    struct Case {
        const char *what;
        std::string bytes;
        const char *message;
    } cases[] = {
        {"empty", "", "Unable to read dump file header"},
        {"bad magic", "VYKING\n", "Invalid image type"},
        {"magic only", "VYKIMG\n", "Image header ends early"},
        {"no geometry", "VYKIMG\ndate\ninfo", "Invalid geometry line"},
        {"zero size", "VYKIMG\nd\ni\n0 30\n" + pixels, "Invalid image size"},
        {"negative size", "VYKIMG\nd\ni\n-40 30\n" + pixels, "Invalid image size"},
        {"too wide", "VYKIMG\nd\ni\n70000 2\n" + pixels, "Invalid image size"},
        {"too many bytes", "VYKIMG\nd\ni\n60000 60000\n" + pixels, "Invalid image size"},
        {"int overflow", "VYKIMG\nd\ni\n2147483647 2147483647\n", "Invalid image size"},
        {"token size", "VYKIMG\nd\ni\nLL 40 -105 0.1 0.1 -3 5\n", "Invalid image size"},
        {"token short", "VYKIMG\nd\ni\nLL 40 -105 0.1\n", "Invalid geometry line"},
        {"short raw", "VYKIMG\nd\ni\n40 30\n" + pixels.substr(0, 700), "ends after 700 of 1200"},
        {"short zlib", "VYKIMGZ\nd\ni\n40 30\n" + z.substr(0, z.size() / 2), "ends after"},
        {"bad zlib", "VYKIMGZ\nd\ni\n40 30\n" + std::string(300, '\x55'), "Bad compressed data"},
        {"no pixel file", "VYKIMG*\nd\ni\n40 30\n" + dir.file("none"), "Unable to open"},
        {"short V", "VYKIMGV\nd\ni\n40 30\n" + std::string(100, 'v'), "header ends early"},
    };
    // Every hostile file must return 0, print its own message, and leave no pixel buffer.
    for (const Case &c : cases) {
        write_file(dir.file("h.img"), c.bytes);
        Image im;
        CaptureStdio cap;
        EXPECT_EQ(IMG_read(dir.file("h.img").c_str(), &im.r, 0), 0) << c.what;
        cap.finish();
        EXPECT_NE(cap.err().find(c.message), std::string::npos) << c.what << ": " << cap.err();
        EXPECT_EQ(im.r.data, nullptr) << c.what;
    }
}

// The pixel file's name comes from the data: a FIFO or a directory under it is refused by
// name, never waited on or read (the alarm ends a wait as a failure).
TEST_F(ImgVyk, APixelFileThatIsNotARegularFileIsRefused)
{
    const std::string fifo = dir.file("fifo"), sub = dir.file("sub");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    // Opening a FIFO with no writer blocks, so if the reader ever waited on it, SIGALRM's default
    // action would kill the test after 60 seconds instead of letting it hang; alarm(0) cancels
    // that once both names have been tried.
    alarm(60);
    for (const std::string &name : {fifo, sub}) {
        SCOPED_TRACE(name);
        write_file(dir.file("p.img"), "VYKIMG*\nd\ni\n40 30\n" + name + "\n");
        Image im;
        CaptureStdio cap;
        EXPECT_EQ(IMG_read(dir.file("p.img").c_str(), &im.r, 0), 0);
        cap.finish();
        // The message must be exactly this one line, naming the file without trying to read it.
        EXPECT_EQ(cap.err(), "IMG_read_vyk: not a regular file, not read: " + name + "\n");
    }
    alarm(0);
}

TEST_F(ImgVyk, ShortRawReadLeavesZeros)
{
    const std::string pixels = grey_bytes(40, 30);
    write_file(dir.file("short.img"), "VYKIMG\nd\ni\n40 30\n" + pixels.substr(0, 700));
    Image im;
    CaptureStdio cap;
    // Called directly, IMG_read_vyk returns 0 but keeps its buffer, where the 500 bytes that were
    // never read stay zero; through IMG_read, the same file leaves no data at all.
    EXPECT_EQ(IMG_read_vyk(dir.file("short.img").c_str(), &im.r, 0), 0);
    cap.finish();
    ASSERT_NE(im.r.data, nullptr);
    EXPECT_EQ(pixels_of(im.r), pixels.substr(0, 700) + std::string(500, '\0'));
}

TEST_F(ImgVyk, InflatedBytesBeyondThePixelAreaAreNotStored)
{
    const std::string pixels = grey_bytes(40, 30);
    // One stream of twice the pixel bytes, then another stream.
    write_file(dir.file("long.img"), "VYKIMGZ\nd\ni\n40 30\n" + deflated(pixels + pixels) +
                                         deflated(pixels));
    Image im;
    ASSERT_EQ(IMG_read(dir.file("long.img").c_str(), &im.r, 0), 1);
    EXPECT_EQ(pixels_of(im.r), pixels);
}

TEST_F(ImgVyk, CompressedReaderWaitsForAFileStillBeingWritten)
{
    const std::string pixels = grey_bytes(200, 150);
    // 200 x 150 = 30000 bytes, in streams of 10000 and 20000; only the first third of the
    // compressed bytes is on disk when the read starts.
    const std::string z = deflated(pixels.substr(0, 10000)) + deflated(pixels.substr(10000));
    const std::string head = "VYKIMGZ\nd\ni\n200 150\n";
    const std::string name = dir.file("growing.img");
    write_file(name, head + z.substr(0, z.size() / 3));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child waits 0.2 seconds and then appends the rest, so the reader must wait for the
        // file to grow and not fail at the end of the first third.
        usleep(200000);
        FILE *fp = std::fopen(name.c_str(), "ab");
        std::fwrite(z.data() + z.size() / 3, 1, z.size() - z.size() / 3, fp);
        std::fclose(fp);
        _exit(0);
    }
    IMG_set_read_wait(400, 0.05f);  // far longer than the writer needs, even under load
    Image im;
    const int r = IMG_read(name.c_str(), &im.r, 0);
    int status = 0;
    // The child is reaped before the assertions, so a failed ASSERT does not leave it unwaited.
    waitpid(child, &status, 0);
    ASSERT_EQ(r, 1);
    EXPECT_EQ(pixels_of(im.r), pixels);
}

TEST_F(ImgVyk, WritersNameTheSystemsReason)
{
    // A write that fails is named with the file and the system's reason, by every kind's
    // writer alike.
    const struct {
        const char *who;
        int (*write)(const char *, IMG_report *);
    } kinds[] = {
        {"IMG_write", VYK_write},
        {"GIF_write", GIF_write},
        {"PNG_write", PNG_write},
        {"XWD_write", XWD_write},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.who);
        Image src;
        make_grey(&src.r, 300, 200);
        vyktest::CaptureStdio cap;
        // Every write to /dev/full fails with ENOSPC, and the writer must report it with the
        // system's text for that error.
        EXPECT_EQ(k.write("/dev/full", &src.r), 0);
        cap.finish();
        EXPECT_TRUE(vyktest::has(cap.err(), ": No space left on device\n")) << cap.err();
        EXPECT_FALSE(vyktest::has(cap.err(), "Write Error")) << cap.err();
    }
}

TEST_F(ImgVyk, WritersOnAFullDiskFailAndLeaveNoCutFile)
{
    struct Kind {
        const char *file;
        int (*write)(const char *, IMG_report *);
    };
    const Kind kinds[] = {
        {"raw.img", [](const char *f, IMG_report *r) { return IMG_write(f, r, IMG_WRITE_RAW); }},
        {"z.img", [](const char *f, IMG_report *r) { return IMG_write(f, r, IMG_WRITE_ZLIB); }},
        {"a.gif", GIF_write},
        {"a.png", PNG_write},
        {"a.xwd", XWD_write},
    };
    bool on_device = false;
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.file);
        // The lambda writes to /dev/full when it is handed an empty directory; otherwise it writes
        // into the directory it is handed, and the returned string holds the writer's result and
        // whether the file is still there.
        const std::string result = vyktest::on_full_disk([&](const std::string &dir) {
            const std::string path = dir.empty() ? "/dev/full" : dir + "/" + k.file;
            Image src;
            make_grey(&src.r, 300, 200);
            MESS_set(0, 0);
            const int written = k.write(path.c_str(), &src.r);
            const std::string left =
                dir.empty() ? "device" : access(path.c_str(), F_OK) == 0 ? "left" : "gone";
            return std::to_string(written) + " " + left;
        });
        // Every writer must return 0, and on a real full disk it must remove its cut file.
        EXPECT_TRUE(result == "0 gone" || result == "0 device") << result;
        on_device = on_device || result == "0 device";
    }
    // When any kind met /dev/full instead of a full disk, the removal of the cut file was not
    // tested, so the test reports itself as skipped.
    if (on_device) GTEST_SKIP() << "no mount namespace here: the writers met /dev/full, not a full disk";
}

}  // namespace img_vyk_test
