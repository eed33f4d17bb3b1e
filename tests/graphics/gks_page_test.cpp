// The output of the page devices, the same for PostScript, HP-GL/2 and the metafile: a print
// command's output named by its command, an output opened again finished as a whole one first,
// a print command that has ended said to have failed without ending the program.
#include <gtest/gtest.h>

#include "test_util.h"

#include "gks.h"

#include <csignal>
#include <cstdlib>
#include <string>

// The file's own names: the test programs are compiled a batch of files at a time.
namespace gks_page_test {

using vyktest::CaptureStdio;
using vyktest::read_file;
using vyktest::TempDir;

namespace {

// A page device as its driver's calls reach it: open, start the file, write far more than a
// pipe holds, close; how its close names the output it made and one it could not write, and
// the bytes that end a whole file of it.
struct Device {
    const char *name;
    FILE *(*open)(const char *);
    void (*start)();
    void (*flood)();
    int (*close)();
    const char *made, *unable;
    std::string end;
};

const Device DEVICES[] = {
    {"PostScript", gps_open_file,
     [] {
         gps_init();
         gps_init_file();
     },
     [] {
         for (int i = 0; i < 100000; i++) gps_line_abs(100, 200);
     },
     gps_close_file, "Postscript file", "gps_close_file: unable to write postscript file",
     "%%End of plot\nsaveobj restore\nshowpage\nend\n%%EOF\n"},
    {"HP-GL/2", ghpgl_open_file,
     [] {
         ghpgl_init();
         ghpgl_init_file();
     },
     [] {
         for (int i = 0; i < 100000; i++) ghpgl_line_abs(100, 200);
     },
     ghpgl_close_file, "HPGL file", "ghpgl_close_file: unable to write the HPGL file",
     "SP;PG;\033%0A\033E"},
    {"CGM metafile", gmeta_open_file,
     [] {
         gmeta_set_type(1);
         gmeta_init_file();
     },
     [] {
         for (int i = 0; i < 100000; i++) gcgm_ps_point(100, 200);
     },
     gmeta_close_file, "metafile", "gmeta_close_file: unable to write the metafile",
     std::string("\x00\xA0\x00\x40", 4)},
};

void clear_environment()
{
    for (const char *name : {"PSCOLOR", "vykprint", "vykps_param", "vykhp_param"})
        unsetenv(name);
}

bool ends_with(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// The messages name a print command's output by the command, as it was spooled to, and the
// command receives the whole file.
TEST(GksPage, ACommandsOutputIsNamedByItsCommand)
{
    clear_environment();
    for (const Device &d : DEVICES) {
        SCOPED_TRACE(d.name);
        TempDir dir;
        const std::string fed = dir.file("fed");
        const std::string command = "cat > " + vyktest::quote(fed);
        CaptureStdio cap;
        ASSERT_NE(d.open(("|" + command).c_str()), nullptr);
        d.start();
        EXPECT_EQ(d.close(), 0);
        cap.finish();
        EXPECT_NE(cap.out().find(std::string("Created ") + d.made + ": " + command + "\n"),
                  std::string::npos)
            << cap.out();
        EXPECT_TRUE(ends_with(read_file(fed), d.end));
    }
}

// An output opened while another is open finishes that one first, as its close would: the
// file is whole, with its device's end, and said to be made.
TEST(GksPage, OpeningAgainFinishesThePreviousOutputWhole)
{
    clear_environment();
    for (const Device &d : DEVICES) {
        SCOPED_TRACE(d.name);
        TempDir dir;
        const std::string first = dir.file("first"), second = dir.file("second");
        CaptureStdio cap;
        ASSERT_NE(d.open(first.c_str()), nullptr);
        d.start();
        ASSERT_NE(d.open(second.c_str()), nullptr);
        d.start();
        EXPECT_EQ(d.close(), 0);
        EXPECT_EQ(d.close(), -1);  // nothing open any more
        cap.finish();
        EXPECT_TRUE(ends_with(read_file(first), d.end)) << read_file(first);
        EXPECT_TRUE(ends_with(read_file(second), d.end));
        const std::string said = cap.out();
        const size_t made_first = said.find(std::string("Created ") + d.made + ": " + first + "\n");
        EXPECT_NE(made_first, std::string::npos) << said;
        EXPECT_LT(made_first, said.find(second)) << said;
    }
    gmeta_set_type(0);
}

// A print command that reads nothing (here: one that ends at once) makes the writes fail: the
// program goes on, the close says so and fails, and SIGPIPE is as it was.
TEST(GksPage, APrintCommandThatHasEndedDoesNotEndTheProgram)
{
    clear_environment();
    for (const Device &d : DEVICES) {
        SCOPED_TRACE(d.name);
        CaptureStdio cap;
        ASSERT_NE(d.open("|exit 0"), nullptr);
        d.start();
        d.flood();
        EXPECT_EQ(d.close(), -1);
        cap.finish();
        EXPECT_NE(cap.err().find(std::string(d.unable) + ": exit 0: Broken pipe\n"),
                  std::string::npos)
            << cap.err();
        struct sigaction now {};
        sigaction(SIGPIPE, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL);
    }
    gmeta_set_type(0);
}

}  // namespace gks_page_test
