// The image record: its start values, its copy and its printout.
#include <gtest/gtest.h>

#include "test_util.h"

#include "img.h"
#include "image_util.h"

#include <cstdlib>
#include <cstring>
#include <string>

// The file's own names: the test programs are compiled a batch of files at a time.
namespace img_test {

using vyktest::CaptureStdio;
using vyktest::make_grey;
using vyktest::pixels_of;
using Image = vyktest::ImageRecord;

TEST(Img, InitGivesAnEmptyRecord)
{
    IMG_report r;
    std::memset(&r, 0x5a, sizeof r);
    EXPECT_EQ(IMG_init(&r), 0);
    EXPECT_EQ(r.source, 0);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.depth, 0);
    EXPECT_EQ(r.bytes_line, 0);
    EXPECT_EQ(r.num_colors, 0);
    EXPECT_STREQ(r.datim, "");
    EXPECT_STREQ(r.info, "");
    EXPECT_EQ(r.date.year, VYK_MISS);
    EXPECT_EQ(r.byte_order, 1);
    EXPECT_EQ(r.trans_color, -1);
    EXPECT_EQ(r.colors, nullptr);
    EXPECT_EQ(r.data, nullptr);
}

TEST(Img, CopyOwnsItsPixelsAndColours)
{
    Image src;
    src.r.width = 5;  // padded rows: 8 bytes for 5 pixels
    src.r.height = 3;
    src.r.depth = 8;
    src.r.bits_pixel = 8;
    src.r.bytes_line = 8;
    src.r.data = static_cast<unsigned char *>(std::malloc(24));
    for (int i = 0; i < 24; i++) src.r.data[i] = static_cast<unsigned char>(i);
    src.r.num_colors = 2;
    src.r.colors = static_cast<IMG_color *>(std::calloc(2, sizeof(IMG_color)));
    src.r.colors[1] = {1, 0.5f, 0};
    std::snprintf(src.r.info, sizeof src.r.info, "copy me");
    Image dst;
    ASSERT_EQ(IMG_copy(&dst.r, &src.r), 0);
    EXPECT_NE(dst.r.data, src.r.data);
    EXPECT_NE(dst.r.colors, src.r.colors);
    EXPECT_EQ(pixels_of(dst.r), pixels_of(src.r));  // all bytes_line x height bytes
    EXPECT_FLOAT_EQ(dst.r.colors[1].g, 0.5f);
    EXPECT_STREQ(dst.r.info, "copy me");
    EXPECT_EQ(dst.r.num_colors, 2);
    IMG_free(&src.r);
    EXPECT_EQ(dst.r.data[23], 23);  // still its own after the source is released
}

TEST(Img, PrintShowsEveryField)
{
    Image im;
    make_grey(&im.r, 64, 32);
    std::snprintf(im.r.datim, sizeof im.r.datim, "00Z 01 JAN 2025");
    std::snprintf(im.r.info, sizeof im.r.info, "printed");
    CaptureStdio cap;
    IMG_print(M_PRINT, &im.r);
    cap.finish();
    const std::string want =
        "Source: 0\nVersion: 0\nDate: 00Z 01 JAN 2025\nInfo: printed\nType: 0\nSize: 64x32\n"
        "Resolution: 0.00x0.00\nOffset: 0.00x0.00\nDepth: 8\nBits per pixel: 8\n"
        "Bytes per line: 64\nBytes order: 1\nNumber of colors: 0\nTranparent colors: -1\n";
    EXPECT_EQ(cap.out().substr(0, want.size()), want);
}

}  // namespace img_test
