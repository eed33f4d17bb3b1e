// Reading image files: the choice of reader by the first bytes, a file read once (through a
// command or the standard input), and the one way every reader opens its file.
#include <gtest/gtest.h>

#include "test_util.h"

#include "img.h"
#include "image_util.h"

#include <cstdio>
#include <string>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// The file's own names: the test programs are compiled a batch of files at a time.
namespace img_read_test {

using vyktest::CaptureStdio;
using vyktest::make_grey;
using vyktest::quote;
using vyktest::read_file;
using vyktest::write_file;
using Image = vyktest::ImageRecord;

namespace {

class ImgRead : public ::testing::Test {
protected:
    vyktest::TempDir dir;
};

/// Reads "-" with read in a child process whose standard input is the file input; its status:
/// 0 when read gives 1 and a 40 x 30 picture.
int read_in_child(const std::string &input, int (*read)(const char *, IMG_report *))
{
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        const int fd = open(input.c_str(), O_RDONLY);
        if (fd < 0 || dup2(fd, 0) < 0) _exit(3);
        MESS_set(0, 0);
        IMG_report r;
        IMG_init(&r);
        _exit(read("-", &r) == 1 && r.width == 40 && r.height == 30 ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST_F(ImgRead, SniffingByTheFirstBytes)
{
    // Three letters send a file to the own-format reader, which wants all six.
    write_file(dir.file("grid"), "VYKGRID\n1 2 3\n");
    write_file(dir.file("dadodu"), std::string("DADODU\n") + std::string(200, '1'));
    Image a;
    CaptureStdio cap;
    EXPECT_EQ(IMG_read(dir.file("grid").c_str(), &a.r, 0), 0);
    EXPECT_EQ(IMG_read(dir.file("dadodu").c_str(), &a.r, 0), 0);
    EXPECT_EQ(IMG_read(dir.file("missing").c_str(), &a.r, 0), 0);
    cap.finish();
    EXPECT_NE(cap.err().find("IMG_read_vyk: Invalid image type"), std::string::npos) << cap.err();
    EXPECT_NE(cap.err().find("XWD file format version mismatch"), std::string::npos) << cap.err();
    EXPECT_NE(cap.err().find("IMG_read: Unable to open image file: " + dir.file("missing")),
              std::string::npos);
    EXPECT_EQ(a.r.data, nullptr);
}

TEST_F(ImgRead, ReadOpensTheFileOnce)
{
    // Every kind through a command (which must run once) and through standard input (whose
    // first bytes must reach the reader).  (XWD files want a window's depth: not here.)
    Image src;
    make_grey(&src.r, 40, 30);
    struct Kind {
        const char *file;
        int (*write)(const char *, IMG_report *);
    };
    const Kind kinds[] = {
        {"own.img", [](const char *f, IMG_report *r) { return IMG_write(f, r, IMG_WRITE_ZLIB); }},
        {"a.gif", GIF_write},
        {"a.png", PNG_write},
    };
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.file);
        const std::string file = dir.file(k.file), count = dir.file("count");
        ASSERT_EQ(k.write(file.c_str(), &src.r), 1);
        std::remove(count.c_str());
        const std::string command = "|echo run >> " + quote(count) + "; cat " + quote(file);
        Image piped;
        ASSERT_EQ(IMG_read(command.c_str(), &piped.r, 0), 1);
        EXPECT_EQ(read_file(count), "run\n");
        EXPECT_EQ(piped.r.width, 40);
        EXPECT_EQ(piped.r.height, 30);

        const auto read_any = [](const char *f, IMG_report *r) { return IMG_read(f, r, 0); };
        EXPECT_EQ(read_in_child(file, read_any), 0);
    }
    // A first comment line goes to the reader too.
    write_file(dir.file("commented.gif"), "** a comment\n" + read_file(dir.file("a.gif")));
    Image commented;
    EXPECT_EQ(IMG_read(dir.file("commented.gif").c_str(), &commented.r, 0), 1);
}

TEST_F(ImgRead, EveryReaderOpensItsFileTheSameWay)
{
    // Each reader takes "-" as the standard input, names the file it cannot open and refuses a
    // name that is no regular file, in the same words.
    Image src;
    make_grey(&src.r, 40, 30);
    const std::string own = dir.file("a.img"), gif = dir.file("a.gif"), png = dir.file("a.png"),
                      xwd = dir.file("a.xwd");
    ASSERT_EQ(IMG_write(own.c_str(), &src.r, IMG_WRITE_RAW), 1);
    ASSERT_EQ(GIF_write(gif.c_str(), &src.r), 1);
    ASSERT_EQ(PNG_write(png.c_str(), &src.r), 1);
    ASSERT_EQ(XWD_write(xwd.c_str(), &src.r), 1);
    struct Reader {
        const char *who;
        const std::string &file;
        int (*read)(const char *, IMG_report *);
    };
    const Reader readers[] = {
        {"IMG_read", own, [](const char *f, IMG_report *r) { return IMG_read(f, r, 0); }},
        {"IMG_read_vyk", own, [](const char *f, IMG_report *r) { return IMG_read_vyk(f, r, 0); }},
        {"GIF_read", gif, [](const char *f, IMG_report *r) { return GIF_read(f, r, 0); }},
        {"PNG_read", png, [](const char *f, IMG_report *r) { return PNG_read(f, r, 0); }},
        // The XWD reader takes the deepest image it accepts from the record.
        {"XWD_read", xwd,
         [](const char *f, IMG_report *r) {
             r->depth = 8;
             return XWD_read(f, r, 0);
         }},
    };
    for (const Reader &k : readers) {
        SCOPED_TRACE(k.who);
        EXPECT_EQ(read_in_child(k.file, k.read), 0);
        const std::string missing = dir.file("missing"), folder = dir.path();
        Image a, b;
        CaptureStdio cap;
        EXPECT_EQ(k.read(missing.c_str(), &a.r), 0);
        EXPECT_EQ(k.read(folder.c_str(), &b.r), 0);
        cap.finish();
        EXPECT_EQ(cap.err(), std::string(k.who) + ": Unable to open image file: " + missing +
                                 "\n" + k.who + ": not a regular file, not read: " + folder +
                                 "\n");
        EXPECT_EQ(a.r.data, nullptr);
        EXPECT_EQ(b.r.data, nullptr);
    }
}

}  // namespace img_read_test
