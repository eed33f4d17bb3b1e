// GRIB framing and message search: bare messages, heading lines, LDM bulletins and size lines;
// junk and stray letters before a magic; stated lengths refused, and lengths that are not the
// message's read to its end section; the file's first date; raw copies; the numeric
// conversions; the corrupt-data threshold; the grids both editions place alike (Mercator grids
// across the date line, as eccodes' grib_set and GDAL's gdal_translate write them).
#include <gtest/gtest.h>

#include "gfile_fixture.h"
#include "grib_fixture.h"
#include "test_util.h"
#include "grib.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

namespace {

/// An edition-1 message of len octets (len at least 60): octets 9 on hold a product
/// definition with the date year, month, day, hour.
std::string ed1(long len, int year = 26, int month = 12, int day = 11, int hour = 6)
{
    std::string m = "GRIB";
    m += char(len >> 16);
    m += char(len >> 8);
    m += char(len);
    m += '\x01';
    std::string pds(28, '\0');
    pds[2] = 28;
    pds[4] = 7;  // centre
    pds[12] = char(year);
    pds[13] = char(month);
    pds[14] = char(day);
    pds[15] = char(hour);
    m += pds;
    m += std::string(size_t(len) - m.size() - 4, 'x');
    m += "7777";
    return m;
}

/// An edition-1 message whose length octets state len whatever it holds (60 octets).
std::string ed1_stating(long len)
{
    std::string m = ed1(60);
    m[4] = char(len >> 16);
    m[5] = char(len >> 8);
    m[6] = char(len);
    return m;
}

/// An edition-2 message of len octets: section 1 with the reference time 2025-09-12 12:30.
std::string ed2(long len)
{
    std::string m = "GRIB";
    m += std::string("\0\0\0\x02", 4);
    m += std::string(4, '\0');
    for (int s = 24; s >= 0; s -= 8) m += char(len >> s);
    std::string ids(21, '\0');
    ids[3] = 21;
    ids[4] = 1;
    ids[12] = char(2025 >> 8);
    ids[13] = char(2025 & 0xff);
    ids[14] = 9;
    ids[15] = 12;
    ids[16] = 12;
    ids[17] = 30;
    m += ids;
    m += std::string(size_t(len) - m.size() - 4, 'x');
    m += "7777";
    return m;
}

/// A stream opened in a slot.
struct Stream {
    vyktest::TempDir dir;
    int slot = -1;
    explicit Stream(const std::string &content)
    {
        const std::string f = dir.file("s.grib");
        vyktest::write_file(f, content);
        int kind = GRD_GRIB;
        slot = GRD_open(f.c_str(), GRD_ACCESS_READ, &kind);
    }
    ~Stream() { GRD_close(slot); }
    long pos() const { return std::ftell(GRD_get_gfile(slot)->file); }
    int itype() const { return GRD_get_gfile(slot)->itype; }
    std::string heading() const
    {
        char h[GRIB_WMO_HEADER_LEN + 1] = "";
        GRIB_get_WMO_header(slot, h);
        return std::string(h, strnlen(h, GRIB_WMO_HEADER_LEN));
    }
};

/// What each message of a stream is found as.
struct Found {
    long magic;     // offset of the magic
    long end;       // GRIB_next's end
    int itype;      // framing kind
    const char *heading;
    int version;
};

struct FramingCase {
    const char *name;
    std::string stream;
    std::vector<Found> found;
};

}  // namespace

TEST(GribFraming, FindsMessagesInEveryFraming)
{
    const std::string a = ed1(64), b = ed1(70), c = ed2(80);
    const std::string ldm1 = "\x01\r\r\n123 \r\r\nHRAA50 KWBC 111200\r\r\n";
    const std::string ldm2 = "\r\r\n\x03\x01\r\r\n124 \r\r\nHRAB50 KWBC 111200\r\r\n";
    const std::string size_head = "\x01\n001\nHTAA50 KWBC 111800\n";
    const std::string size_line_a = "GRIB: " + std::to_string(size_head.size() + a.size()) + "\n";
    const long s2 = long(size_line_a.size() + size_head.size() + a.size() + 1);
    const std::string size_line_b = "GRIB: " + std::to_string(size_head.size() + b.size()) + "\n";
    const std::vector<FramingCase> cases = {
        {"bare", a + b,
         {{0, 64, GRIB_FRAME_RAW, GRIB_RAW_HEADING, 1}, {64, 134, GRIB_FRAME_RAW, GRIB_RAW_HEADING, 1}}},
        {"junk and a stray G", "junk GG" + a + "\n\nmore junk BB" + b,
         {{7, 71, GRIB_FRAME_RAW, GRIB_RAW_HEADING, 1},
          {7 + 64 + 14, 7 + 64 + 14 + 70, GRIB_FRAME_RAW, GRIB_RAW_HEADING, 1}}},
        {"heading line, edition 2", "\r\r\n** HXAA50 KWBC 121200 /x\n" + c + "\r\r\n\x03",
         {{28, 28 + 80 + 4, GRIB_FRAME_HEADING, "HXAA50 KWBC 121200", 2}}},
        {"LDM bulletins", ldm1 + a + "\r\r\n\x03" + ldm2.substr(4) + b,
         {{long(ldm1.size()), long(ldm1.size() + 64 + 4), GRIB_FRAME_LDM, "HRAA50 KWBC 111200", 1},
          {long(ldm1.size() + 64 + 4 + ldm2.size() - 4), long(ldm1.size() + 68 + ldm2.size()) + 70,
           GRIB_FRAME_LDM, "HRAB50 KWBC 111200", 1}}},
        {"size lines", size_line_a + size_head + a + "\n" + size_line_b + size_head + b,
         {{long(size_line_a.size() + size_head.size()), s2, GRIB_FRAME_SIZE, "HTAA50 KWBC 111800", 1},
          {s2 + long(size_line_b.size() + size_head.size()),
           s2 + long(size_line_b.size() + size_head.size() + b.size() + 1), GRIB_FRAME_SIZE,
           "HTAA50 KWBC 111800", 1}}},
    };
    for (const FramingCase &fc : cases) {
        SCOPED_TRACE(fc.name);
        Stream s(fc.stream);
        ASSERT_GE(s.slot, 0);
        for (const Found &f : fc.found) {
            ASSERT_EQ(GRIB_header(s.slot), 1);
            const long after = s.pos();
            EXPECT_EQ(after - (f.version == 2 ? 16 : 8), f.magic);
            EXPECT_EQ(s.itype(), f.itype);
            EXPECT_EQ(s.heading(), f.heading);
            EXPECT_EQ(GRIB_get_version(), f.version);
            EXPECT_EQ(GRIB_get_type(), 'B');
            EXPECT_EQ(GRIB_next(s.slot, 0), f.end);
            EXPECT_EQ(s.pos(), after);  // not moved
            GRIB_end found;
            EXPECT_EQ(GRIB_next(s.slot, 1, &found), f.end);
            EXPECT_EQ(s.pos(), f.end);
            EXPECT_EQ(found.end, f.end);
            EXPECT_FALSE(found.refused);
        }
        EXPECT_EQ(GRIB_header(s.slot), -1);
        EXPECT_EQ(GRIB_get_version(), fc.found.back().version);  // still the last one's
    }
}

TEST(GribFraming, LdmBulletinStartingWithSohAndAfterAnotherFraming)
{
    // The stream's framing is learnt once; a message in another framing is found by trying
    // them all, and the stream's own is tried first again for the next message.
    const std::string a = ed1(64);
    const std::string ldm = "\x01\r\r\n7 \r\r\nHRAA50 KWBC 111200\r\r\n";
    Stream s(ldm + a + "\r\r\n\x03" + a + ldm + a);
    ASSERT_EQ(GRIB_header(s.slot), 1);
    EXPECT_EQ(s.itype(), GRIB_FRAME_LDM);
    GRIB_next(s.slot, 1);
    ASSERT_EQ(GRIB_header(s.slot), 1);  // the bare one
    EXPECT_EQ(s.itype(), GRIB_FRAME_RAW);
    GRIB_next(s.slot, 1);
    ASSERT_EQ(GRIB_header(s.slot), 1);
    EXPECT_EQ(s.itype(), GRIB_FRAME_LDM);
    EXPECT_EQ(s.heading(), "HRAA50 KWBC 111200");
}

TEST(GribFraming, OtherMessagesEndAtTheirEndSection)
{
    // A GRID message carries no length: its end is found after "7777".
    const std::string grid = "GRID abc 123 7777\r\r\n";
    Stream s(grid + ed1(64));
    ASSERT_EQ(GRIB_header(s.slot), 1);
    EXPECT_EQ(GRIB_get_type(), 'D');
    EXPECT_EQ(GRIB_next(s.slot, 1), long(grid.size()));
    EXPECT_EQ(GRIB_get_version(), 0);
    ASSERT_EQ(GRIB_header(s.slot), 1);
    EXPECT_EQ(GRIB_get_type(), 'B');
}

TEST(GribFraming, StatedLengthsRefused)
{
    struct Case {
        long stated;
        long end;  // GRIB_next's end, from a stream of that message and a good one after it
    };
    const Case cases[] = {
        {0, 8},                   // too short: the search goes on after the indicator section
        {20, 8},
        {0xFFFFFF, 8},            // too long, its sections leading to no end section: the same
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stated);
        Stream s(ed1_stating(c.stated) + ed1(64));
        ASSERT_EQ(GRIB_header(s.slot), 1);
        vyktest::CaptureStdio cap;
        GRIB_end found;
        const long end = GRIB_next(s.slot, 1, &found);
        cap.finish();
        EXPECT_EQ(end, c.end);
        EXPECT_TRUE(found.refused);
        EXPECT_EQ(found.checked, -1);
        EXPECT_NE(cap.err().find("Invalid product size: " + std::to_string(c.stated)),
                  std::string::npos)
            << cap.err();
    }
    // The next message is still found after a short one.
    Stream s(ed1_stating(0) + ed1(64));
    ASSERT_EQ(GRIB_header(s.slot), 1);
    {
        vyktest::CaptureStdio cap;
        GRIB_next(s.slot, 1);
    }
    ASSERT_EQ(GRIB_header(s.slot), 1);
    EXPECT_EQ(s.pos(), 60 + 8);
    GRIB_end found;
    EXPECT_EQ(GRIB_next(s.slot, 0, &found), 60 + 64);
    EXPECT_FALSE(found.refused);
    EXPECT_EQ(found.checked, 60 + 64);  // its end section stood where its length put it
}

TEST(GribFraming, TruncatedStreams)
{
    // A magic at the very end, an indicator section cut short, nothing at all.
    for (const std::string &content :
         {std::string("xxGRIB"), std::string("GRIB\x00\x00"), std::string(""), ed2(80).substr(0, 12)}) {
        Stream s(content);
        EXPECT_EQ(GRIB_header(s.slot), -1);
    }
    // A last message cut short is found; its end lies past the end of the file.
    const std::string a = ed1(64);
    Stream s(a + a.substr(0, 30));
    ASSERT_EQ(GRIB_header(s.slot), 1);
    GRIB_next(s.slot, 1);
    ASSERT_EQ(GRIB_header(s.slot), 1);
    EXPECT_EQ(GRIB_next(s.slot, 0), 128);
}

// A size line whose size ends its message before the message's indicator section ends (back
// at the size line itself, back inside the message before it, inside its own indicator
// section) is no size: the message has no end (-1, as for a negative size), and a listing of
// the file ends there, never going back to read what it read before.
TEST(GribFraming, SizeLinesEndingTheMessageBeforeItsIndicatorAreNone)
{
    const std::string a = ed1(64);
    const std::string head = "\x01\n001\nHTAA50 KWBC 111800\n";
    const std::string first = "GRIB: " + std::to_string(head.size() + a.size()) + "\n" + head + a;
    struct Case {
        const char *name;
        long size;
    };
    const Case cases[] = {
        {"back at its size line", -11},  // "GRIB: -11\n": ten octets, the end one before them
        {"back inside the message before", -50},
        {"inside its own indicator section", long(head.size()) + 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stream =
            first + "\n" + "GRIB: " + std::to_string(c.size) + "\n" + head + a + "\n";
        {
            Stream s(stream);
            ASSERT_EQ(GRIB_header(s.slot), 1);
            ASSERT_EQ(GRIB_next(s.slot, 1), long(first.size()) + 1);
            ASSERT_EQ(GRIB_header(s.slot), 1);
            EXPECT_EQ(s.itype(), GRIB_FRAME_SIZE);
            ASSERT_EQ(GRIB_next(s.slot, 0), -1);
        }
        vyktest::TempDir dir;
        const std::string file = dir.file("s.grib");
        vyktest::write_file(file, stream);
        gribtest::Open g(file);
        ASSERT_EQ(g.info_result, 0);
        vyktest::CaptureStdio cap;
        EXPECT_EQ(gribtest::count_products(g.slot), 1);
    }
}

TEST(GribFraming, FirstDateOfTheFile)
{
    struct Case {
        std::string stream;
        int year, month, day, hour, min, mark;
    };
    std::string ed0 = "GRIB";
    ed0 += std::string("\0\0\x18\x01", 4);  // PDS octets 1-4 (length 24, table 1)
    std::string ed0_rest(40, '\0');
    ed0_rest[0] = 98;  // centre (PDS octet 5)
    ed0_rest[8] = 88;  // year octet 13
    ed0_rest[9] = 13;  // month above 12: 1
    ed0_rest[10] = 2;
    ed0_rest[11] = 18;
    ed0[7] = 0;  // edition octet 0
    const Case cases[] = {
        {ed1(64, 99, 3, 4, 5), 1999, 3, 4, 5, 0, 1},
        {ed1(64, 5, 3, 4, 5), 2005, 3, 4, 5, 0, 1},
        {ed1(64, 100, 1, 2, 0), 2000, 1, 2, 0, 0, 1},
        {ed2(80), 2025, 9, 12, 12, 30, 2},
        {ed0 + ed0_rest + "7777", 1988, 1, 2, 18, 0, 10},
        // Minutes as section 1 states them (octet 17), as NCEP writes its members' times.
        {ed1(64, 26, 12, 11, 0).replace(8 + 16, 1, 1, '\x06'), 2026, 12, 11, 0, 6, 1},
    };
    for (const Case &c : cases) {
        Stream s(c.stream);
        ASSERT_EQ(GRIB_header(s.slot), 1);
        GRD_info info{};
        ASSERT_EQ(GRIB_get_info(s.slot, &info), 0);
        EXPECT_EQ(info.date.year, c.year);
        EXPECT_EQ(info.date.month, c.month);
        EXPECT_EQ(info.date.day, c.day);
        EXPECT_EQ(info.date.hour, c.hour);
        EXPECT_EQ(info.date.min, c.min);
        EXPECT_EQ(GRD_get_gfile(s.slot)->grid, c.mark);
        EXPECT_NE(info.datim[0], '\0');
    }
    Stream s(ed1(64).substr(0, 30));
    ASSERT_EQ(GRIB_header(s.slot), 1);
    GRD_info info{};
    EXPECT_EQ(GRIB_get_info(s.slot, &info), -1);
}

/// Streams framed by turns (a bare edition-1 stream, edition 2 in heading lines, size lines):
/// each message's end and each stream's first date come from the message its own framing
/// found, never from the one found last in the other stream; the getters that take no slot
/// answer for the message found last, of whichever stream.
TEST(GribFraming, StreamsFramedByTurnsEachTakeTheirOwnMessage)
{
    const std::string a = ed1(64, 26, 12, 11, 6);
    const std::string headed = "\r\r\n** HXAA50 KWBC 121200 /x\n" + ed2(80) + "\r\r\n\x03";
    const std::string size_head = "\x01\n001\nHTAA50 KWBC 111800\n";
    const std::string sized =
        "GRIB: " + std::to_string(size_head.size() + a.size()) + "\n" + size_head + a;
    struct Case {
        const char *name;
        std::string stream;
        long end;  // of its first message
        int edition, year;
        const char *heading;
    };
    const Case cases[] = {
        {"bare", a + a, 64, 1, 2026, GRIB_RAW_HEADING},
        {"heading line", headed + headed, long(headed.size()), 2, 2025, "HXAA50 KWBC 121200"},
        {"size line", sized + "\n" + sized, long(sized.size()) + 1, 1, 2026, "HTAA50 KWBC 111800"},
    };
    for (const Case &x : cases) {
        for (const Case &y : cases) {
            if (&x == &y) continue;
            SCOPED_TRACE(std::string(x.name) + " then " + y.name);
            {
                Stream sx(x.stream), sy(y.stream);
                ASSERT_EQ(GRIB_header(sx.slot), 1);
                ASSERT_EQ(GRIB_header(sy.slot), 1);
                EXPECT_EQ(GRIB_get_edition(), y.edition);
                EXPECT_EQ(GRIB_get_version(), y.edition);
                EXPECT_EQ(sy.heading(), y.heading);
                GRIB_end found;
                EXPECT_EQ(GRIB_next(sx.slot, 1, &found), x.end);
                EXPECT_FALSE(found.refused);
                EXPECT_EQ(GRIB_next(sy.slot, 1), y.end);
                ASSERT_EQ(GRIB_header(sx.slot), 1);  // x's second message
                EXPECT_EQ(GRIB_get_edition(), x.edition);
                EXPECT_EQ(sx.heading(), x.heading);
            }
            Stream sx(x.stream), sy(y.stream);
            ASSERT_EQ(GRIB_header(sx.slot), 1);
            ASSERT_EQ(GRIB_header(sy.slot), 1);
            GRD_info ix{}, iy{};
            ASSERT_EQ(GRIB_get_info(sx.slot, &ix), 0);
            ASSERT_EQ(GRIB_get_info(sy.slot, &iy), 0);
            EXPECT_EQ(ix.date.year, x.year);
            EXPECT_EQ(iy.date.year, y.year);
            EXPECT_EQ(GRD_get_gfile(sx.slot)->grid, x.edition);
            EXPECT_EQ(GRD_get_gfile(sy.slot)->grid, y.edition);
        }
    }
}

TEST(GribFraming, RawCopyOfTheCurrentProduct)
{
    const std::string ldm = "\x01\r\r\n7 \r\r\nHRAA50 KWBC 111200\r\r\n";
    const std::string a = ldm + ed1(64) + "\r\r\n\x03";
    const std::string b = ldm + ed1(70) + "\r\r\n\x03";
    vyktest::TempDir dir;
    const std::string f = dir.file("two.grib");
    vyktest::write_file(f, a + b);
    gribtest::Open g(f);
    ASSERT_EQ(g.info_result, 0);
    gribtest::Rec rec;
    int num = 1;
    ASSERT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_HEADER, &num), 0);
    // Into a new buffer: the second product with its framing.
    unsigned char *data = nullptr;
    long size = 0;
    ASSERT_EQ(GRIB_get_raw(g.slot, &data, &size), long(b.size()));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, long(b.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(data), size_t(size)), b);
    delete[] data;
    // Into the caller's buffer: it must hold the product.
    std::vector<unsigned char> buf(b.size());
    unsigned char *p = buf.data();
    size = long(buf.size());
    EXPECT_EQ(GRIB_get_raw(g.slot, &p, &size), long(b.size()));
    EXPECT_EQ(std::memcmp(buf.data(), b.data(), b.size()), 0);
    size = long(b.size()) - 1;
    vyktest::CaptureStdio cap;
    EXPECT_EQ(GRIB_get_raw(g.slot, &p, &size), -1);
    cap.finish();
    EXPECT_NE(cap.err().find("buffer holds"), std::string::npos) << cap.err();
}

/// The peak of this process's resident memory since it was last reset, in bytes; reset_peak
/// makes it the memory resident now.
uint64_t resident_peak()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    return 0;
}
bool reset_peak()
{
    std::ofstream clear("/proc/self/clear_refs");
    return bool(clear << "5" << std::flush);
}

// A message cut short (eccodes' sample, its data section of 1000 octets ending 20 in) that states
// 15,900,000 octets, within the bound a length is taken by, is copied raw as far as the file
// holds it, and the copy takes memory for no more than that: a hostile length costs nothing.
TEST(GribFraming, RawCopyOfAMessageCutShortTakesMemoryForWhatTheFileHolds)
{
    const std::vector<std::string> s =
        gribtest::sections(gribtest::octets(gribtest::sample("GRIB2")));
    std::string s7(1005, '\0');  // a data section of 1000 octets
    s7[2] = char(1005 >> 8);
    s7[3] = char(1005 & 0xFF);
    s7[4] = 7;
    std::string m = gribtest::message(s[0], {s[1], s[3], s[4], s[5], s[6], s7});
    m.resize(m.size() - 4 - s7.size() + 20);
    const uint64_t stated = 15900000;
    for (int k = 0; k < 8; k++) m[size_t(8 + k)] = char(stated >> (56 - 8 * k));
    vyktest::TempDir dir;
    const std::string f = dir.file("cut.grib2");
    vyktest::write_file(f, m);
    gribtest::Open g(f);
    ASSERT_EQ(g.info_result, 0);
    gribtest::Rec rec;
    int num = 0;
    vyktest::CaptureStdio cap;
    ASSERT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_HEADER, &num), 0);
    ASSERT_TRUE(reset_peak());
    const uint64_t before = resident_peak();
    unsigned char *data = nullptr;
    long size = 0;
    const long got = GRIB_get_raw(g.slot, &data, &size);
    const uint64_t peak = resident_peak();
    cap.finish();
    EXPECT_EQ(got, long(m.size()));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(data), size_t(size)), m);
    delete[] data;
    ASSERT_GT(before, 0u);
    EXPECT_LT(peak - before, uint64_t{4} << 20) << cap.err();
}

TEST(GribFraming, Conversions)
{
    struct FltCase {
        unsigned char o[4];
        float v;
    };
    const FltCase flt[] = {
        {{0x42, 0x64, 0x00, 0x00}, 100.0f},  {{0xC2, 0x64, 0x00, 0x00}, -100.0f},
        {{0x00, 0x64, 0x00, 0x00}, 0.0f},    {{0x41, 0x10, 0x00, 0x00}, 1.0f},
        {{0x40, 0x80, 0x00, 0x00}, 0.5f},    {{0x44, 0x01, 0x00, 0x00}, 256.0f},
    };
    for (const FltCase &c : flt) EXPECT_FLOAT_EQ(GRIB_flt_conv(c.o), c.v);
    struct SclCase {
        unsigned char o[2];
        float v;
    };
    const SclCase scl[] = {
        {{0x80, 0x03}, 0.125f}, {{0x00, 0x00}, 1.0f}, {{0x00, 0x04}, 16.0f}, {{0x80, 0x00}, 1.0f},
    };
    for (const SclCase &c : scl) EXPECT_FLOAT_EQ(GRIB_scl_conv(c.o), c.v);
}

TEST(GribFraming, CorruptDataThreshold)
{
    gfiletest::KeepSettings keep;
    EXPECT_EQ(GRIB_get_max_bad(), -1);  // off until set
    EXPECT_EQ(GRIB_set_max_bad(5), 0);
    EXPECT_EQ(GRIB_get_max_bad(), 5);
    EXPECT_EQ(GRIB_set_max_bad(0), 0);
    EXPECT_EQ(GRIB_get_max_bad(), 0);
}

// ---------------------------------------------------------------------------------------------
// Stated lengths that are not the message's: a message whose length octets are wrong (as
// ECMWF's sample "corrupted" states 1588 octets of a message of 22068) is read to the end
// section its sections lead to, with a warning naming the file and the offset; one whose
// sections lead to none is refused by name, and the messages after it still read.
// ---------------------------------------------------------------------------------------------

namespace {

/// Latitude-longitude grids of 40 by 21 and of 8 by 6 points a degree apart, as eccodes' keys.
constexpr const char *GRID_40X21 =
    "Ni=40,Nj=21,latitudeOfFirstGridPointInDegrees=60,latitudeOfLastGridPointInDegrees=40,"
    "iDirectionIncrementInDegrees=1,longitudeOfFirstGridPointInDegrees=0,"
    "jDirectionIncrementInDegrees=1,longitudeOfLastGridPointInDegrees=39";
constexpr const char *GRID_8X6 =
    "Ni=8,Nj=6,latitudeOfFirstGridPointInDegrees=60,latitudeOfLastGridPointInDegrees=55,"
    "iDirectionIncrementInDegrees=1,longitudeOfFirstGridPointInDegrees=0,"
    "jDirectionIncrementInDegrees=1,longitudeOfLastGridPointInDegrees=7";

/// A GRIB file of eccodes' sample with a field of n varied values, the keys set.
std::string field_file(const vyktest::TempDir &dir, const std::string &name,
                       const std::string &sample, const std::string &keys, int n)
{
    std::vector<double> v(static_cast<size_t>(n));
    for (int k = 0; k < n; k++) v[size_t(k)] = 280 + 10 * std::sin(k * 0.37) + 0.01 * k;
    const std::string out = dir.file(name);
    gribtest::make(out, gribtest::sample(sample), keys, "set bitsPerValue = 16;", v);
    return out;
}

/// m with its n octets at `at` set to v, the most significant first.
std::string with_uint(std::string m, size_t at, int n, long v)
{
    for (int k = 0; k < n; k++) m[at + size_t(k)] = char(v >> (8 * (n - 1 - k)));
    return m;
}

/// The message's length octets set to len (edition 1: octets 5-7; edition 2: 13-16).
std::string stating(const std::string &m, long len)
{
    return m[7] == 1 ? with_uint(m, 4, 3, len) : with_uint(m, 12, 4, len);
}

}  // namespace

TEST(GribFraming, StatedLengthThatIsNotTheMessages)
{
    vyktest::TempDir dir;
    const std::string grid = GRID_40X21;
    const std::string one = field_file(dir, "a.grib1", "GRIB1", grid, 40 * 21);
    const std::string two = field_file(dir, "a.grib2", "GRIB2", grid, 40 * 21);
    if (HasFatalFailure()) return;
    for (const std::string &from : {one, two}) {
        SCOPED_TRACE(from);
        const std::string m = gribtest::octets(from);
        const std::string bad = dir.file("bad.grib");
        // Too short (as the sample "corrupted") and too long, within the file.
        for (long len : {long(m.size()) / 4, long(m.size()) + 100}) {
            SCOPED_TRACE(len);
            gribtest::put_octets(bad, stating(m, len) + m);
            gribtest::Open g(bad);
            ASSERT_EQ(g.info_result, 0);
            vyktest::CaptureStdio cap;
            EXPECT_EQ(gribtest::count_products(g.slot), 2);
            gribtest::Rec first, second;
            int num = 0;
            const int r0 = GRD_read(g.slot, &first.r, GRD_READ_VALUES, &num);
            num = 1;
            const int r1 = GRD_read(g.slot, &second.r, GRD_READ_VALUES, &num);
            cap.finish();
            ASSERT_EQ(r0, 0) << cap.err();
            ASSERT_EQ(r1, 0) << cap.err();
            const std::vector<gribtest::Point> pts = gribtest::points(from);
            for (const GRD_report *g2 : {&first.r, &second.r}) {
                const gribtest::Agreement a = gribtest::agree(*g2, pts);
                EXPECT_EQ(a.off_grid + a.wrong, 0u) << a.first;
            }
            EXPECT_TRUE(vyktest::has(cap.err(), "states a length of " + std::to_string(len) +
                                                    " octets, but its sections end at its end "
                                                    "section after " +
                                                    std::to_string(m.size())))
                << cap.err();
            EXPECT_TRUE(vyktest::has(cap.err(), "(" + bad + ", message at offset 0)")) << cap.err();
        }
        // Sections that lead to no end section: refused by name; the next message reads.
        std::string broken = stating(m, long(m.size()) / 4);
        broken.replace(broken.size() - 4, 4, "8888");
        gribtest::put_octets(bad, broken + m);
        gribtest::Open g(bad);
        vyktest::CaptureStdio cap;
        const int products = gribtest::count_products(g.slot);
        cap.finish();
        EXPECT_EQ(products, 1);
        EXPECT_TRUE(vyktest::has(cap.err(), "neither there nor where its sections end is its end "
                                            "section 7777: it is not read (" +
                                                bad + ", message at offset 0)"))
            << cap.err();
    }
}

// A length past the largest message is checked by the message's sections as a wrong one is:
// read to the end section they lead to, or refused when they lead to none, the messages after
// it read either way.
TEST(GribFraming, LengthBeyondAnyMessageIsCheckedByItsSections)
{
    vyktest::TempDir dir;
    const std::string grid = GRID_8X6;
    struct Edition {
        const char *name, *sample;
        long huge;  // all the length octets set
    };
    for (const Edition &e : {Edition{"edition 1", "GRIB1", 0xFFFFFFL},
                             Edition{"edition 2", "GRIB2", 0xFFFFFFFFL}}) {
        SCOPED_TRACE(e.name);
        const std::string from = field_file(dir, "f.grib", e.sample, grid, 8 * 6);
        if (HasFatalFailure()) return;
        const std::string m = gribtest::octets(from);
        std::string broken = stating(m, e.huge);
        broken.replace(broken.size() - 4, 4, "8888");
        const std::vector<gribtest::Point> pts = gribtest::points(from);
        struct Case {
            const char *name;
            std::string second;  // the second of four messages
            int products;
            std::string said;
        };
        const Case cases[] = {
            {"its sections end at its end section", stating(m, e.huge), 4,
             "states a length of " + std::to_string(e.huge) + " octets, but its sections end at "
             "its end section after " + std::to_string(m.size()) + ": it is read to there"},
            {"its sections lead to none", broken, 3,
             "Invalid product size: " + std::to_string(e.huge) + ", and its sections lead to no "
             "end section 7777: it is not read"},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            const std::string file = dir.file("four.grib");
            gribtest::put_octets(file, m + c.second + m + m);
            gribtest::Open g(file);
            ASSERT_EQ(g.info_result, 0);
            vyktest::CaptureStdio cap;
            EXPECT_EQ(gribtest::count_products(g.slot), c.products);
            for (int k = 0; k < c.products; k++) {
                gribtest::Rec rec;
                int num = k;
                ASSERT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num), 0) << k;
                const gribtest::Agreement a = gribtest::agree(rec.r, pts);
                EXPECT_EQ(a.off_grid + a.wrong, 0u) << k << ": " << a.first;
            }
            cap.finish();
            EXPECT_TRUE(vyktest::has(cap.err(), c.said + " (" + file + ", message at offset " +
                                                    std::to_string(m.size()) + ")"))
                << cap.err();
        }
    }
}

namespace {

/// A message with the length octets of one section set to len, its total length and end
/// section left as they were: edition 1 the product definition (sect 1), edition 2 section sect.
std::string section_stating(const std::string &m, int sect, long len)
{
    size_t at = 8;
    int octets = 3;
    if (m[7] == 2) {
        at = 16;
        octets = 4;
        while (at + 5 <= m.size() && uint8_t(m[at + 4]) != sect) {
            size_t l = 0;
            for (size_t k = 0; k < 4; k++) l = (l << 8) | uint8_t(m[at + k]);
            at += l;
        }
    }
    return with_uint(m, at, octets, len);
}

}  // namespace

// A message whose total length and end section are intact but one of whose sections states a
// wrong length costs only itself: it is passed over by its stated length and counted refused,
// a listing failing and naming it, and the intact messages after it read as they read alone.
TEST(GribFraming, ADamagedSectionCostsOnlyItsMessage)
{
    vyktest::TempDir dir;
    const std::string grid = GRID_40X21;
    const std::string from1 = field_file(dir, "a.grib1", "GRIB1", grid, 40 * 21);
    const std::string from2 = field_file(dir, "a.grib2", "GRIB2", grid, 40 * 21);
    if (HasFatalFailure()) return;
    const std::string one = gribtest::octets(from1), two = gribtest::octets(from2);
    struct Case {
        const char *name;
        bool ed2;
        int sect;
        long len;
    };
    const long into_next = long(two.size()) + 100;  // a section reaching into the next message
    const Case cases[] = {
        {"section 1 stating 5", true, 1, 5},
        {"section 1 stating 30963", true, 1, 30963},
        {"section 3 stating 30963", true, 3, 30963},
        {"section 4 stating 30963", true, 4, 30963},
        {"section 5 stating 30963", true, 5, 30963},
        {"section 6 stating 30963", true, 6, 30963},
        {"section 7 stating 30963", true, 7, 30963},
        {"section 3 reaching into the next message", true, 3, into_next},
        {"section 7 reaching into the next message", true, 7, into_next},
        {"product definition stating 29", false, 1, 29},
        {"product definition stating 0x800000", false, 1, 0x800000},
        {"product definition stating 0xFFFFFF", false, 1, 0xFFFFFF},
    };
    const std::string file = dir.file("damaged.grib");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string &m = c.ed2 ? two : one;
        gribtest::put_octets(file, m + section_stating(m, c.sect, c.len) + m + m);
        const std::vector<gribtest::Point> pts = gribtest::points(c.ed2 ? from2 : from1);
        {
            gribtest::Open g(file);
            ASSERT_EQ(g.info_result, 0);
            vyktest::CaptureStdio cap;
            const int products = gribtest::count_products(g.slot);
            std::vector<gribtest::Rec> recs(3);
            std::vector<int> read(3);
            for (int k = 0; k < 3; k++) {
                int num = k;
                read[size_t(k)] = GRD_read(g.slot, &recs[size_t(k)].r, GRD_READ_VALUES, &num);
            }
            cap.finish();
            EXPECT_EQ(products, 3) << cap.err();
            for (int k = 0; k < 3; k++) {
                EXPECT_EQ(read[size_t(k)], 0) << k << cap.err();
                if (read[size_t(k)] != 0) continue;
                const gribtest::Agreement a = gribtest::agree(recs[size_t(k)].r, pts);
                EXPECT_EQ(a.off_grid + a.wrong, 0u) << k << ": " << a.first;
            }
            EXPECT_EQ(GRIB_refused(g.slot), 1);
            EXPECT_TRUE(vyktest::has(cap.err(), "is passed over (")) << cap.err();
            EXPECT_TRUE(vyktest::has(cap.err(), "(" + file + ", message at offset " +
                                                    std::to_string(m.size()) + ")"))
                << cap.err();
        }
        const vyktest::RunResult list =
            vyktest::run(vyktest::tool("grid_tool") + " list " + vyktest::quote(file));
        EXPECT_EQ(list.status, 1) << list.err;
        EXPECT_EQ(vyktest::count(list.out, "\nproduct "), 3) << list.out;
        EXPECT_TRUE(vyktest::has(list.err, "1 product of " + file + " refused")) << list.err;
    }
}

// A whole message larger than the bound of a search for a message's end, its end section where
// its length says, is read as eccodes reads it (edition 2 states no limit; edition 1 up to its
// 24 bits): nothing inside it is taken for a message, not even a whole message its octets
// hold, and the message after it reads.
TEST(GribFraming, AWholeMessageLargerThanASearchFollowsIsRead)
{
    vyktest::TempDir dir;
    const std::string grid = GRID_8X6;
    const std::string from1 = field_file(dir, "s.grib1", "GRIB1", grid, 8 * 6);
    const std::string from2 = field_file(dir, "s.grib2", "GRIB2", grid, 8 * 6);
    if (HasFatalFailure()) return;
    const std::string one = gribtest::octets(from1), two = gribtest::octets(from2);
    // Edition 2: a local use section holding the small message, making 17,000,179 octets.
    const std::vector<std::string> s = gribtest::sections(two);
    const size_t big2 = 17000179;
    const size_t rest = gribtest::message(s[0], {s[1], s[3], s[4], s[5], s[6], s[7]}).size();
    std::string local(big2 - rest, '\0');
    for (int k = 0; k < 4; k++) local[size_t(k)] = char((big2 - rest) >> (24 - 8 * k));
    local[4] = 2;
    local.replace(5, two.size(), two);
    const std::string huge2 = gribtest::message(s[0], {s[1], local, s[3], s[4], s[5], s[6], s[7]});
    ASSERT_EQ(huge2.size(), big2);
    // Edition 1: the data section grown with the small message and zeros, to 16,500,000 octets.
    const size_t big1 = 16500000;
    const auto u3 = [](const std::string &m, size_t at) {
        return size_t(uint8_t(m[at])) << 16 | size_t(uint8_t(m[at + 1])) << 8 | uint8_t(m[at + 2]);
    };
    const auto put3 = [](std::string &m, size_t at, size_t v) {
        for (int k = 0; k < 3; k++) m[at + size_t(k)] = char(v >> (16 - 8 * k));
    };
    const size_t bds = 8 + u3(one, 8) + ((uint8_t(one[15]) & 0x80) ? u3(one, 8 + u3(one, 8)) : 0);
    std::string huge1 = one.substr(0, one.size() - 4) + one;
    huge1.resize(big1 - 4, '\0');
    huge1 += "7777";
    put3(huge1, 4, big1);
    put3(huge1, bds, big1 - 4 - bds);
    struct Case {
        const char *name;
        std::string huge, small, from;
    };
    const Case cases[] = {{"edition 2", huge2, two, from2}, {"edition 1", huge1, one, from1}};
    const std::string file = dir.file("huge.grib");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gribtest::put_octets(file, c.huge + c.small);
        EXPECT_EQ(vyktest::count(gribtest::keys(file, "numberOfValues"), "\n"), 2);
        gribtest::Open g(file);
        ASSERT_EQ(g.info_result, 0);
        vyktest::CaptureStdio cap;
        const int products = gribtest::count_products(g.slot);
        const std::vector<gribtest::Point> pts = gribtest::points(c.from);
        for (int num : {0, 1}) {
            gribtest::Rec rec;
            ASSERT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num), 0) << cap.err();
            const gribtest::Agreement a = gribtest::agree(rec.r, pts);
            EXPECT_EQ(a.off_grid + a.wrong, 0u) << num << ": " << a.first;
        }
        cap.finish();
        EXPECT_EQ(products, 2) << cap.err();
        EXPECT_EQ(GRIB_refused(g.slot), 0);
        EXPECT_FALSE(vyktest::has(cap.err(), "message at offset")) << cap.err();
    }
}

/// A global grid of 0.1 degree, 3600 x 1801 values of 24 bits in simple packing (from 90 N
/// 0 E, rows north to south): a message of 19,450,979 octets.
std::string tenth_degree_message()
{
    const std::vector<std::string> s =
        gribtest::sections(gribtest::octets(gribtest::sample("GRIB2")));
    const uint32_t nx = 3600, ny = 1801, n = nx * ny;
    std::string s3 = s[3], s5 = s[5];
    s3 = with_uint(s3, 6, 4, n);                    // number of data points
    s3 = with_uint(s3, 30, 4, nx);                  // Ni
    s3 = with_uint(s3, 34, 4, ny);                  // Nj
    s3 = with_uint(s3, 46, 4, 90000000);            // La1
    s3 = with_uint(s3, 50, 4, 0);                   // Lo1
    s3 = with_uint(s3, 55, 4, 0x80000000L | 90000000);  // La2, 90 S
    s3 = with_uint(s3, 59, 4, 359900000);           // Lo2
    s3 = with_uint(s3, 63, 4, 100000);              // Di
    s3 = with_uint(s3, 67, 4, 100000);              // Dj
    s3[71] = 0;                                     // scanning mode
    s5 = with_uint(s5, 5, 4, n);                    // values packed
    s5 = with_uint(s5, 11, 4, 0x43480000);          // R = 200 (IEEE)
    s5 = with_uint(s5, 15, 2, 0x800A);              // E = -10
    s5 = with_uint(s5, 17, 2, 0);                   // D = 0
    s5[19] = 24;                                    // bits per value
    const std::string s6("\0\0\0\x06\x06\xFF", 6);  // no bit map
    std::string s7 = with_uint(std::string(5, '\0'), 0, 4, 5 + 3L * n);
    s7[4] = 7;
    s7.resize(5 + 3 * size_t(n));
    for (uint32_t k = 0; k < n; k++) {
        const uint32_t x = (k * 7919u + (k / nx) * 104729u) & 0xFFFFFF;
        for (int b = 0; b < 3; b++) s7[5 + 3 * size_t(k) + size_t(b)] = char(x >> (16 - 8 * b));
    }
    return gribtest::message(s[0], {s[1], s3, s[4], s5, s6, s7});
}

// A message of 19,450,979 octets (a global grid of 0.1 degree, 3600 x 1801 values of 24 bits)
// whose end section stands at its stated length reads, every place and value as eccodes lists
// it (one point in 9973 compared), and copies out raw octet for octet.  The same message
// stating one octet more is not where a search for its end goes (its sections end past the
// bound such a search follows): refused by name.
TEST(GribFraming, AMessageOfNineteenMillionOctetsIsRead)
{
    vyktest::TempDir dir;
    const std::string m = tenth_degree_message();
    ASSERT_EQ(m.size(), 19450979u);
    const std::string file = dir.file("tenth.grib2");
    gribtest::put_octets(file, m);
    {
        gribtest::Open g(file);
        ASSERT_EQ(g.info_result, 0);
        gribtest::Rec rec;
        int num = 0;
        const std::string err = vyktest::stderr_of([&] {
            ASSERT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num), 0);
        });
        EXPECT_FALSE(vyktest::has(err, "message at offset")) << err;
        EXPECT_EQ(rec.r.domain.nx, 3600);
        EXPECT_EQ(rec.r.domain.ny, 1801);
        const gribtest::Agreement a = gribtest::agree(rec.r, gribtest::points(file, 9973));
        EXPECT_GT(a.points, 600u);
        EXPECT_EQ(a.off_grid + a.wrong, 0u) << a.first;
    }
    const std::string copy = dir.file("copy.grib2");
    const vyktest::RunResult r = vyktest::run(vyktest::tool("grid_tool") + " copy " +
                                              vyktest::quote(file) + " grib " +
                                              vyktest::quote(copy));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(gribtest::octets(copy) == m);
    // Stating one octet more.
    gribtest::put_octets(file, stating(m, long(m.size()) + 1));
    const vyktest::RunResult list =
        vyktest::run(vyktest::tool("grid_tool") + " list " + vyktest::quote(file));
    EXPECT_EQ(list.status, 1);
    EXPECT_TRUE(vyktest::has(list.err, "Invalid product size: 19450980, and its sections lead "
                                       "to no end section 7777: it is not read (" +
                                           file + ", message at offset 0)"))
        << list.err;
}

// Letters "GRIB" that begin no message (stray octets between two messages, whose octets 5 to 7
// are no length: 0, or text) are passed over with a warning, and the message after them is
// read: they never take the next message's octets for their own.  A message of edition 0, which
// states no length, still reads as ever, with octets between its data and end sections too, and
// a file that begins with one takes its header from it.
TEST(GribFraming, StrayMagicLettersAreNoMessage)
{
    vyktest::TempDir dir;
    const std::string grid = GRID_8X6;
    std::vector<std::string> one, two;
    for (int param : {11, 7, 52}) {
        const std::string p = std::to_string(param);
        one.push_back(gribtest::octets(field_file(dir, "p" + p + ".grib1", "GRIB1",
                                                  grid + ",indicatorOfParameter=" + p, 48)));
        two.push_back(gribtest::octets(field_file(dir, "p" + p + ".grib2", "GRIB2",
                                                  grid + ",parameterNumber=" + p, 48)));
    }
    if (HasFatalFailure()) return;
    // An edition-0 message: the edition-1 message without its length octets, its product
    // definition straight after the magic (octet 4 of which, the table version, is octet 8).
    std::string ed0 = "GRIB" + one[0].substr(8);
    ed0[7] = 3;
    // An edition-0 message with two octets between its data section and its end section, as
    // the scan for the end of a message without a length reads it.
    std::string padded = ed0;
    padded.insert(padded.size() - 4, std::string(2, '\0'));
    // The header, the variables and values of each product of a stream, in order, and what it
    // warned.
    const std::string file = dir.file("stray.grib");
    using Products = std::pair<std::string, std::vector<std::pair<int, std::vector<float>>>>;
    const auto products = [&file](const std::string &stream, std::string *err) {
        gribtest::put_octets(file, stream);
        gribtest::Open g(file);
        Products got;
        EXPECT_EQ(g.info_result, 0);
        got.first = std::string(g.info.datim) + " mark " +
                    std::to_string(GRD_get_gfile(g.slot)->grid);
        vyktest::CaptureStdio cap;
        for (int k = 0;; k++) {
            gribtest::Rec rec;
            int num = k;
            if (GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num) != 0) break;
            const size_t n = size_t(rec.r.domain.nx) * size_t(rec.r.domain.ny);
            got.second.emplace_back(rec.r.var, std::vector<float>(rec.r.grid, rec.r.grid + n));
        }
        cap.finish();
        if (err) *err = cap.err();
        return got;
    };
    struct Case {
        const char *name;
        std::string stray;
        std::vector<std::string> messages;  // the first, then the stray octets, then the rest
        std::vector<std::string> as;        // messages read alike (none: the same)
    };
    const std::string zeros("GRIB\0\0\0\0", 8);
    const Case cases[] = {
        {"edition 1, GRIB", "GRIB", one, {}},
        {"edition 1, GRIB and four zeros", zeros, one, {}},
        {"edition 1, GRIBxxxx", "GRIBxxxx", one, {}},
        {"edition 2, GRIB", "GRIB", two, {}},
        // (an edition-0 message ends where the next one begins: an edition-1 one ends these)
        {"edition 0, GRIB", "GRIB", {ed0, ed0, one[2]}, {}},
        {"edition 0, a word", "GRIB file ", {ed0, ed0, one[2]}, {}},
        {"edition 0, none", "", {ed0, ed0, one[2]}, {}},
        {"edition 0 with a pad, first", "", {padded, one[1], one[2]}, {ed0, one[1], one[2]}},
        {"edition 0 with a pad, twice", "", {padded, padded, one[2]}, {ed0, ed0, one[2]}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string stream, intact;
        for (size_t k = 0; k < c.messages.size(); k++) {
            stream += (k == 1 ? c.stray : "") + c.messages[k];
            intact += (c.as.empty() ? c.messages : c.as)[k];
        }
        const Products want = products(intact, nullptr);
        ASSERT_EQ(want.second.size(), c.messages.size());
        std::string err;
        const Products got = products(stream, &err);
        EXPECT_EQ(got.first, want.first);
        EXPECT_TRUE(got.second == want.second) << err;
        EXPECT_EQ(vyktest::has(err, "is no message: its octets 5 to 7 are no length of a product "
                                    "definition, and it is not read (" + file +
                                    ", message at offset " +
                                    std::to_string(c.messages[0].size()) + ")"),
                  !c.stray.empty())
            << err;
    }
}

namespace {

/// Octets this process has read from files so far (the kernel's count); -1 unknown.
long octets_read()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long n = 0;
    while (io >> key >> n)
        if (key == "rchar:") return n;
    return -1;
}

}  // namespace

// A file of stray edition-2 indicators, each stating 2^32-1 octets and followed by a section
// header that leads to the next one's (21 octets a unit), is read in proportion to its size:
// the sections one indicator's walk followed are not followed again for the indicators after
// it (each of which used to walk every later unit, reading the square of the file's size).
// Every indicator is refused and counted, the first few named by their own offsets, and the
// message after them reads.
TEST(GribFraming, StrayIndicatorsAreWalkedOnce)
{
    vyktest::TempDir dir;
    const std::string from = field_file(dir, "m.grib2", "GRIB2", GRID_8X6, 8 * 6);
    if (HasFatalFailure()) return;
    const std::string unit("GRIB\0\0\0\x02\0\0\0\0\xFF\xFF\xFF\xFF\0\0\0\x15\x01", 21);
    constexpr int UNITS = 1000;
    std::string stream;
    for (int k = 0; k < UNITS; k++) stream += unit;
    // (Octets that are no section header end the walks before the message.)
    stream += std::string(8, '\0') + gribtest::octets(from);
    const std::string file = dir.file("stray.grib2");
    gribtest::put_octets(file, stream);
    gribtest::Open g(file);
    ASSERT_EQ(g.info_result, 0);
    long before = -1, read = -1;
    int products = 0;
    const std::string err = vyktest::stderr_of([&] {
        before = octets_read();
        products = gribtest::count_products(g.slot);
        read = octets_read() - before;
    });
    ASSERT_GE(before, 0) << "no count of octets read";
    EXPECT_LE(read, 16 * long(stream.size()));
    EXPECT_EQ(products, 1);
    EXPECT_EQ(GRIB_refused(g.slot), UNITS);
    // Each named by the offset of its own letters "GRIB", the first ten of them; the rest are
    // counted, not named.
    const std::string refused = "Invalid product size: 4294967295, and its sections lead to no "
                                "end section 7777: it is not read";
    EXPECT_EQ(vyktest::count(err, refused), 10) << err.substr(0, 2000);
    for (int k = 0; k < 10; k++)
        EXPECT_TRUE(vyktest::has(err, refused + " (" + file + ", message at offset " +
                                          std::to_string(21 * k) + ")\n"))
            << k << "\n" << err.substr(0, 2000);
    EXPECT_EQ(vyktest::count(err, "GRIB: further messages refused so (a length and sections that "
                                  "lead to no end section 7777) are counted, not named (" +
                                      file + ", message at offset 210)\n"),
              1)
        << err.substr(0, 2000);
    EXPECT_EQ(vyktest::count(err, "message at offset "), 11) << err.substr(0, 2000);
    gribtest::Rec rec;
    int num = 0, r = -1;
    const std::string values = vyktest::stderr_of([&] {
        r = GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num);
    });
    ASSERT_EQ(r, 0) << values.substr(0, 2000);
    const gribtest::Agreement a = gribtest::agree(rec.r, gribtest::points(from));
    EXPECT_EQ(a.off_grid + a.wrong, 0u) << a.first;
}

// ---------------------------------------------------------------------------------------------
// Mercator grids are placed as their points lie: from the first point along the columns'
// direction by the grid's increments, never by an average of longitudes folded to either side
// of the date line.  The points are eccodes' where eccodes places them by the increments (its
// iterator steps rows by Di, so grids of Di = Dj), else PROJ's own Mercator of the grid's sphere
// and standard parallel stepped by Di and Dj (a grid of Di and Dj unequal, gdal_translate's).
// ---------------------------------------------------------------------------------------------

namespace {

/// A Mercator grid's projection and its first point, for PROJ: the sphere, the latitude of
/// true scale, and the first point's projected x and y with the increments (metres).
struct MercatorProj {
    double radius = 0, lad = 0;
    double x0 = 0, y0 = 0, di = 0, dj = 0;
};

/// The points of rows of nx (south to north, each west to east) as PROJ places them, with the
/// values in data order.
std::vector<gribtest::Point> proj_points(const vyktest::TempDir &dir, const MercatorProj &m,
                                         int nx, int ny, const std::vector<double> &v)
{
    std::string xy;
    for (int j = 0; j < ny; j++)
        for (int i = 0; i < nx; i++)
            xy += std::to_string(m.x0 + i * m.di) + " " + std::to_string(m.y0 + j * m.dj) + "\n";
    const std::string in = dir.file("xy.txt");
    vyktest::write_file(in, xy);
    char proj[160];
    std::snprintf(proj, sizeof proj, "proj -I -f %%.9f +proj=merc +R=%.1f +lat_ts=%.6f ",
                  m.radius, m.lad);
    const vyktest::RunResult r = vyktest::run(proj + vyktest::quote(in));
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<gribtest::Point> pts;
    std::istringstream lines(r.out);
    double lon, lat;
    for (size_t k = 0; lines >> lon >> lat && k < v.size(); k++)
        pts.push_back({lat, lon, v[k], false});
    return pts;
}

/// PROJ's projected x and y of a point.
std::pair<double, double> proj_forward(const MercatorProj &m, double lat, double lon)
{
    char cmd[200];
    std::snprintf(cmd, sizeof cmd, "echo '%.9f %.9f' | proj -f %%.6f +proj=merc +R=%.1f "
                                   "+lat_ts=%.6f", lon, lat, m.radius, m.lad);
    const vyktest::RunResult r = vyktest::run(cmd);
    std::istringstream out(r.out);
    double x = 0, y = 0;
    out >> x >> y;
    return {x, y};
}

std::vector<double> varied(int n)
{
    std::vector<double> v(static_cast<size_t>(n));
    for (int k = 0; k < n; k++) v[size_t(k)] = 280 + 10 * std::sin(k * 0.37) + 0.01 * k;
    return v;
}

}  // namespace

TEST(GribGrids, MercatorGridsPlacedFromTheirFirstPoint)
{
    struct Case {
        const char *name;
        const char *sample;  // nullptr: gdal_translate's
        std::string keys;
        int nx, ny;
        bool by_proj;        // PROJ's points, else eccodes'
        double radius = 0, lad = 0, la1 = 0, lo1 = 0, di = 0, dj = 0;
    };
    const std::string g1 = "gridType=mercator,Ni=10,Nj=9,jScansPositively=1,LaDInDegrees=20,"
                           "latitudeOfFirstGridPointInDegrees=10,";
    const Case cases[] = {
        {"edition 1 across the date line", "GRIB1",
         g1 + "DiInMetres=200000,DjInMetres=200000,longitudeOfFirstGridPointInDegrees=170,"
              "latitudeOfLastGridPointInDegrees=25,longitudeOfLastGridPointInDegrees=-170",
         10, 9, false},
        {"edition 1 west of it", "GRIB1",
         g1 + "DiInMetres=200000,DjInMetres=200000,longitudeOfFirstGridPointInDegrees=-100,"
              "latitudeOfLastGridPointInDegrees=25,longitudeOfLastGridPointInDegrees=-83",
         10, 9, false},
        {"edition 1 of rows further apart than columns", "GRIB1",
         g1 + "DiInMetres=200000,DjInMetres=250000,longitudeOfFirstGridPointInDegrees=170,"
              "latitudeOfLastGridPointInDegrees=30,longitudeOfLastGridPointInDegrees=-170",
         10, 9, true, 6367470, 20, 10, 170, 200000, 250000},
        // NDFD's oceanic grids run from 130 E to 110 W.
        {"edition 2 from 130 E to 110 W", "GRIB2",
         "gridType=mercator,LaDInDegrees=20,DiInMetres=1000000,DjInMetres=1000000,Ni=13,Nj=7,"
         "jScansPositively=1,latitudeOfFirstGridPointInDegrees=0,"
         "longitudeOfFirstGridPointInDegrees=130,latitudeOfLastGridPointInDegrees=50,"
         "longitudeOfLastGridPointInDegrees=250",
         13, 7, false},
        {"gdal_translate's from 170.5 E", nullptr, "", 20, 10, true, 6371229, 0},
    };
    vyktest::TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string file;
        std::vector<double> v;
        MercatorProj m{c.radius, c.lad, 0, 0, c.di, c.dj};
        if (c.sample) {
            file = field_file(dir, "m.grib", c.sample, c.keys, c.nx * c.ny);
            if (HasFatalFailure()) return;
            v = varied(c.nx * c.ny);
            std::tie(m.x0, m.y0) = proj_forward(m, c.la1, c.lo1);
        } else {
            // A 20 by 10 raster from 170.5 E, 13.4 to 26.0 N, top row first, written with its
            // cells' centres as the grid's points, rows south to north.
            std::string asc = "ncols 20\nnrows 10\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
            for (int j = 0; j < c.ny; j++)
                for (int i = 0; i < c.nx; i++)
                    asc += std::to_string(250 + i + 10 * j) + (i + 1 < c.nx ? " " : "\n");
            vyktest::write_file(dir.file("m.asc"), asc);
            file = dir.file("m.grib2");
            const double left = 18959416, right = 21594831, top = 3000000, bottom = 1700000;
            const vyktest::RunResult r = vyktest::run(
                "gdal_translate -q -of GRIB -a_srs '+proj=merc +R=6371229 +lon_0=0 +units=m' "
                "-a_ullr " + std::to_string(left) + " " + std::to_string(top) + " " +
                std::to_string(right) + " " + std::to_string(bottom) + " " +
                vyktest::quote(dir.file("m.asc")) + " " + vyktest::quote(file));
            ASSERT_EQ(r.status, 0) << r.err;
            m.di = (right - left) / c.nx;
            m.dj = (top - bottom) / c.ny;
            m.x0 = left + m.di / 2;
            m.y0 = bottom + m.dj / 2;
            for (int j = c.ny - 1; j >= 0; j--)
                for (int i = 0; i < c.nx; i++) v.push_back(250 + i + 10 * j);
        }
        gribtest::Rec rec;
        gribtest::Open g(file);
        ASSERT_EQ(g.info_result, 0);
        int num = 0;
        ASSERT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num), 0);
        const GRD_report &d = rec.r;
        EXPECT_EQ(d.domain.proj, 3);
        EXPECT_EQ(d.domain.nx, c.nx);
        EXPECT_EQ(d.domain.ny, c.ny);
        const std::vector<gribtest::Point> pts =
            c.by_proj ? proj_points(dir, m, c.nx, c.ny, v) : gribtest::points(file);
        ASSERT_EQ(pts.size(), size_t(c.nx * c.ny));
        const gribtest::Agreement a = gribtest::agree(d, pts, 0.01, 1e-4);
        EXPECT_EQ(a.off_grid + a.wrong, 0u) << a.first;
        // The centre lies half way along the columns from the first point.
        const double mid = pts[0].lon + std::remainder(pts[size_t(c.nx) - 1].lon - pts[0].lon,
                                                       360.0) / 2;
        EXPECT_NEAR(std::remainder(double(d.domain.clon) - mid, 360.0), 0, 0.01) << d.domain.clon;
    }
}

// Latitude-longitude rows around the whole earth that repeat their first meridian at their end
// (0 to 360 E, 180 W to 180 E, and the same run westward): the span is the full circle, never
// the nothing the two ends' folded longitudes would make of it.  The points are eccodes'; the
// last column, on the first one's meridian, lies where the plot puts the first.
TEST(GribGrids, RowsAroundTheWholeEarthRepeatingTheirFirstMeridian)
{
    struct Case {
        const char *name;
        const char *sample;
        std::string keys;
        double clon;  // the centre's longitude, to a whole turn
    };
    const std::string rows = "Ni=361,Nj=5,latitudeOfFirstGridPointInDegrees=10,"
                             "latitudeOfLastGridPointInDegrees=6,jDirectionIncrementInDegrees=1,"
                             "iDirectionIncrementInDegrees=1,";
    const Case cases[] = {
        {"edition 1 from 0 to 360 E", "GRIB1", rows + "longitudeOfFirstGridPointInDegrees=0,"
                                                      "longitudeOfLastGridPointInDegrees=360", 180},
        {"edition 2 from 0 to 360 E", "GRIB2", rows + "longitudeOfFirstGridPointInDegrees=0,"
                                                      "longitudeOfLastGridPointInDegrees=360", 180},
        {"edition 1 from 180 W to 180 E", "GRIB1",
         rows + "longitudeOfFirstGridPointInDegrees=-180,longitudeOfLastGridPointInDegrees=180", 0},
        {"edition 2 from 180 W to 180 E", "GRIB2",
         rows + "longitudeOfFirstGridPointInDegrees=-180,longitudeOfLastGridPointInDegrees=180", 0},
        {"edition 1 westward from 360 to 0 E", "GRIB1",
         rows + "iScansNegatively=1,longitudeOfFirstGridPointInDegrees=360,"
                "longitudeOfLastGridPointInDegrees=0", 180},
        {"edition 2 westward from 360 to 0 E", "GRIB2",
         rows + "iScansNegatively=1,longitudeOfFirstGridPointInDegrees=360,"
                "longitudeOfLastGridPointInDegrees=0", 180},
    };
    vyktest::TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = field_file(dir, "w.grib", c.sample, c.keys, 361 * 5);
        if (HasFatalFailure()) return;
        gribtest::Rec rec;
        gribtest::Open g(file);
        ASSERT_EQ(g.info_result, 0);
        int num = 0;
        ASSERT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num), 0);
        const Domain &d = rec.r.domain;
        EXPECT_EQ(d.nx, 361);
        EXPECT_NEAR(d.dx, 1, 1e-4);
        EXPECT_NEAR(std::remainder(double(d.clon) - c.clon, 360.0), 0, 1e-3) << d.clon;
        // Every point but those of the last column, which the plot folds onto the first.
        std::vector<gribtest::Point> pts = gribtest::points(file);
        ASSERT_EQ(pts.size(), 361u * 5);
        std::vector<gribtest::Point> inside;
        for (size_t k = 0; k < pts.size(); k++)
            if ((c.keys.find("iScansNegatively") == std::string::npos ? k % 361 != 360
                                                                       : k % 361 != 0))
                inside.push_back(pts[k]);
        const gribtest::Agreement a = gribtest::agree(rec.r, inside);
        EXPECT_EQ(a.off_grid + a.wrong, 0u) << a.first;
    }
}
