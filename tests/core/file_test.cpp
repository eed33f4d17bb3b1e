// Paths, file tests and opening files.
#include "file_internal.h"
#include "output_fault.h"
#include "test_util.h"
#include "vyk.h"
#include "vykcdf.h"
#include "vykresrc.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/xattr.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

using vyktest::InDir;
using vyktest::quote;
using vyktest::read_file;
using vyktest::run;
using vyktest::TempDir;
using vyktest::write_file;

namespace {

std::string trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

/// Home directory of the current user as the system's password database gives it.
std::string own_home()
{
    const std::string home = trimmed(run("getent passwd \"$(id -u)\" | cut -d: -f6").out);
    if (!home.empty())
        return home;
    const char *env = getenv("HOME");
    return env ? env : "";
}

std::string read_stream(FILE *fp)
{
    std::string text;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, fp)) > 0)
        text.append(buf, n);
    return text;
}

/// A path of exactly length characters inside dir.
std::string path_of_length(const TempDir &dir, size_t length)
{
    const std::string prefix = dir.path() + "/";
    return prefix + std::string(length - prefix.size(), 'n');
}

bool exists_on_disk(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

/// A name an opening of inputs is given, and what it gives: the text read, or a refusal.
struct OpenCase {
    const char *name;
    const char *text;  // nullptr: refused
    bool warned;       // refused with "reader: not a regular file, not read: NAME"
};

/// Opens every case's name with open (as the reader "reader") and checks what it gives.
template <size_t N>
void check_opens(FILE *(*open)(const char *, const char *), const OpenCase (&cases)[N])
{
    for (const OpenCase &c : cases) {
        SCOPED_TRACE(c.name);
        FILE *fp = nullptr;
        const std::string err = vyktest::stderr_of([&] { fp = open(c.name, "reader"); });
        EXPECT_EQ(err, c.warned ? std::string("reader: not a regular file, not read: ") + c.name + "\n"
                                : "");
        if (c.text) {
            ASSERT_NE(fp, nullptr);
            EXPECT_EQ(read_stream(fp), c.text);
            EXPECT_EQ(FILE_close(fp), 0);
        } else {
            EXPECT_EQ(fp, nullptr);
        }
    }
}

}  // namespace

TEST(File, FullPathAndStdioNames)
{
    struct Case {
        const char *name;
        int fullpath;
        int stdio;
    };
    const Case cases[] = {
        {"/data/x", 1, 0}, {"./x", 1, 0}, {"../x", 1, 0}, {"~/x", 1, 0}, {"~user", 1, 0},
        {".hidden", 1, 0}, {"x.dat", 0, 0}, {"", 0, 1},   {"-", 0, 1},   {"std", 0, 1},
        {"STD", 0, 1},     {"Stdn", 0, 1}, {"stdin", 0, 0}, {"--", 0, 0}, {"|cat", 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FILE_fullpath(c.name), c.fullpath) << c.name;
        EXPECT_EQ(FILE_is_stdio(c.name), c.stdio) << c.name;
    }
    EXPECT_EQ(FILE_fullpath(nullptr), 0);
    EXPECT_EQ(FILE_is_stdio(nullptr), 0);
}

TEST(File, StoreNameKeepsWholeNamesOnly)
{
    const std::string longest(FILE_NAME_MAX, 'a');
    const std::string too_long = longest + "b";
    struct Case {
        const char *name;
        int result;
        std::string out;
    } cases[] = {
        {"data/file.prf", 0, "data/file.prf"},
        {longest.c_str(), 0, longest},
        {too_long.c_str(), -1, FILE_NAME_TOO_LONG},  // never cut into another name
        {nullptr, 0, ""},
    };
    for (const Case &c : cases) {
        char out[FILE_NAME_MAX + 1];
        EXPECT_EQ(FILE_store_name(c.name, out), c.result) << (c.name ? c.name : "(null)");
        EXPECT_EQ(out, c.out);
    }
}

TEST(File, AddPath)
{
    struct Case {
        const char *dir;
        const char *name;
        const char *out;
    };
    const Case cases[] = {
        {"/data", "x.dat", "/data/x.dat"}, {"/data/", "x.dat", "/data/x.dat"},
        {"/data", "./x.dat", "./x.dat"},   {"/data", "~/x.dat", "~/x.dat"},
        {"/data", "/abs/x", "/abs/x"},     {nullptr, "x.dat", "x.dat"},
        {"", "x.dat", "x.dat"},            {"rel", "x.dat", "rel/x.dat"},
        {"/data", "-", "-"},               {"/data", "std", "std"},
        {"/data", "", ""},                 {"/data", "STDN", "STDN"},
    };
    for (const Case &c : cases) {
        char out[FILE_NAME_MAX + 1];
        EXPECT_EQ(FILE_add_path(c.dir, c.name, out), out);
        EXPECT_STREQ(out, c.out) << (c.dir ? c.dir : "NULL") << " + " << c.name;
    }
    // The name may live in the output buffer itself.
    char buf[FILE_NAME_MAX + 1] = "x.dat";
    FILE_add_path("/data", buf, buf);
    EXPECT_STREQ(buf, "/data/x.dat");
}

TEST(File, AddPathDelim)
{
    const char *cases[][2] = {{"/data", "/data/"}, {"/data/", "/data/"}, {"", ""}, {"a", "a/"}};
    for (const auto &c : cases) {
        char buf[32];
        strcpy(buf, c[0]);
        EXPECT_EQ(FILE_add_path_delim(buf), 0);
        EXPECT_STREQ(buf, c[1]);
    }
}

TEST(File, AddUserPath)
{
    const std::string home = own_home();
    ASSERT_FALSE(home.empty());
    const std::string root_home = trimmed(run("getent passwd root | cut -d: -f6").out);
    ASSERT_FALSE(root_home.empty());
    const std::string long_user = "~" + std::string(20, 'u') + "/x";
    struct Case {
        std::string name, out;
    };
    const Case cases[] = {
        {"~", home},
        {"~/x.dat", home + "/x.dat"},
        {"~root/x.dat", root_home + "/x.dat"},
        {"~root", root_home},
        {"~nosuchuserqq/x.dat", "~nosuchuserqq/x.dat"},
        {long_user, long_user},  // a user name of more than 19 characters is nobody's
        {"plain/x.dat", "plain/x.dat"},
        {"/a/~/b", "/a/~/b"},
    };
    for (const Case &c : cases) {
        char out[FILE_NAME_MAX + 1];
        EXPECT_EQ(FILE_add_user_path(c.name.c_str(), out), 0) << c.name;
        EXPECT_EQ(std::string(out), c.out) << c.name;
    }
    EXPECT_EQ(FILE_exist("~"), 1);
    EXPECT_EQ(FILE_is_dir("~/"), 1);
}

TEST(File, ExistAndKinds)
{
    TempDir dir;
    const std::string file = dir.file("f.dat"), fifo = dir.file("pipe"), sub = dir.file("sub");
    write_file(file, "abc");
    ASSERT_EQ(run("mkfifo " + quote(fifo) + " && mkdir " + quote(sub)).status, 0);
    struct Case {
        std::string name;
        int exist, dir, file, fifo, device;
    };
    const Case cases[] = {
        {file, 1, 0, 1, 0, 0},          {sub, 1, 1, 0, 0, 0},
        {fifo, 1, 0, 0, 1, 0},          {"/dev/null", 1, 0, 0, 0, 1},
        {dir.file("missing"), 0, 0, 0, 0, 0}, {"", 1, 0, 0, 0, 0},
        {"STD", 1, 0, 0, 0, 0},         {"-", 1, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FILE_exist(c.name.c_str()), c.exist) << c.name;
        EXPECT_EQ(FILE_is_dir(c.name.c_str()), c.dir) << c.name;
        EXPECT_EQ(FILE_is_file(c.name.c_str()), c.file) << c.name;
        EXPECT_EQ(FILE_is_fifo(c.name.c_str()), c.fifo) << c.name;
        EXPECT_EQ(FILE_is_device(c.name.c_str()), c.device) << c.name;
    }
    EXPECT_EQ(FILE_exist(nullptr), 0);
}

// What a reader may take as its input: a FIFO (whose opening would wait for a writer), a
// directory or a device is refused with a warning naming it; a command or a standard stream
// named by the user, a regular file and a missing name (its opening fails) pass.
TEST(File, InputOkRefusesWhatIsNoRegularFile)
{
    TempDir dir;
    const std::string file = dir.file("f.dat"), fifo = dir.file("pipe"), sub = dir.file("sub");
    write_file(file, "abc");
    ASSERT_EQ(run("mkfifo " + quote(fifo) + " && mkdir " + quote(sub)).status, 0);
    struct Case {
        std::string name;
        int ok;
    };
    const Case cases[] = {
        {file, 1}, {dir.file("missing"), 1}, {"-", 1}, {"std", 1}, {"|cat " + fifo, 1},
        {fifo, 0}, {sub, 0},                 {"/dev/null", 0},
    };
    for (const Case &c : cases) {
        int ok = -1;
        const std::string err = vyktest::stderr_of([&] { ok = FILE_input_ok(c.name.c_str(), "reader"); });
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(err, c.ok ? "" : "reader: not a regular file, not read: " + c.name + "\n") << c.name;
    }
}

// An output that is a FIFO is written only when a reader holds its other end: without one the
// open fails at once instead of waiting for ever (a FIFO left in a data folder under the name of
// an output); with one, what is written reaches the reader.
TEST(File, AFifoOutputOpensOnlyWithAReader)
{
    TempDir dir;
    const std::string fifo = dir.file("vyk.ps");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const char *mode : {"w", "a"}) {
        errno = 0;
        EXPECT_EQ(FILE_open(fifo.c_str(), mode), nullptr) << mode;
        EXPECT_EQ(errno, ENXIO) << mode;
    }
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    FILE *fp = FILE_open(fifo.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    std::fputs("%!PS", fp);
    EXPECT_EQ(FILE_close_output(fp, -1, 0), 0);
    char got[8] = "";
    EXPECT_EQ(read(reader, got, sizeof got), 4);
    EXPECT_EQ(std::string(got, 4), "%!PS");
    close(reader);
    EXPECT_EQ(FILE_is_fifo(fifo.c_str()), 1);  // the FIFO stays a FIFO
}

// A lookup or defaults file is opened without waiting and only when it is a regular file: a
// FIFO, a directory or a device is refused with a warning naming it, a name beginning '|' or
// naming a standard stream is a file of that name, and a missing file fails without a word.
TEST(File, LookupFilesAreRegularFilesOnly)
{
    TempDir dir;
    InDir in(dir.path());
    write_file("f.lup", "abc\n");
    write_file("|cat", "bar\n");
    write_file("-", "dash\n");
    ASSERT_EQ(run("mkfifo pipe && mkdir sub && ln -s f.lup link").status, 0);
    const OpenCase cases[] = {
        {"f.lup", "abc\n", false}, {"link", "abc\n", false}, {"|cat", "bar\n", false},
        {"-", "dash\n", false},    {"pipe", nullptr, true},  {"sub", nullptr, true},
        {"/dev/null", nullptr, true}, {"missing", nullptr, false}, {"", nullptr, false},
    };
    check_opens(FILE_open_lookup, cases);
}

// An input is a standard stream, a command, or a file opened once and read only when what was
// opened is a regular file: a FIFO is refused by name without waiting for a writer.
TEST(File, InputsAreStreamsCommandsOrRegularFiles)
{
    TempDir dir;
    InDir in(dir.path());
    write_file("f.dat", "abc\n");
    ASSERT_EQ(run("mkfifo pipe && mkdir sub").status, 0);
    const OpenCase cases[] = {
        {"f.dat", "abc\n", false},   {"|printf cmd", "cmd", false}, {"pipe", nullptr, true},
        {"sub", nullptr, true},      {"/dev/zero", nullptr, true},  {"missing", nullptr, false},
    };
    check_opens(FILE_open_input, cases);
    EXPECT_EQ(FILE_open_input("-", "reader"), stdin);
}

// The rule for names that the user did not type: no command, and an output only in the current
// directory or a data directory the user typed, never through a link.  Names the user typed
// and the standard streams pass whatever they name; inputs may be read anywhere.
TEST(File, NamesNotTypedOpenNoCommandAndWriteOnlyHere)
{
    TempDir dir, other, typed;
    InDir in(dir.path());
    ASSERT_EQ(run("mkdir sub && ln -s .. up && ln -s " + quote(other.file("x")) + " link.ps && " +
                  "ln -s sub down")
                  .status,
              0);
    RES_put("data_path", typed.path().c_str());
    RES_new_from(VYK_MISS, "image_path", other.path().c_str(), CV_string, FILE_FOLDER);
    RES_put("file_path", other.path().c_str());  // lookup files: no place for outputs
    struct Case {
        std::string name;
        int origin, output, allowed;
        const char *why;  // of a refusal
    };
    const char *outside = "an output outside the current directory";
    const Case cases[] = {
        {"plot.ps", FILE_FOLDER, 1, 1, ""},
        {"sub/new/deeper/plot.ps", FILE_LOOKUP, 1, 1, ""},
        {"new/../plot.ps", FILE_FOLDER, 1, 1, ""},
        {"down/plot.ps", FILE_FOLDER, 1, 1, ""},
        {"./sub/../plot.ps", FILE_FOLDER, 1, 1, ""},
        {"-", FILE_FOLDER, 1, 1, ""},
        {typed.file("new/plot.ps"), FILE_LOOKUP, 1, 1, ""},
        {"../plot.ps", FILE_FOLDER, 1, 0, outside},
        {"new/../../plot.ps", FILE_FOLDER, 1, 0, outside},
        {"up/plot.ps", FILE_LOOP_WINDOW, 1, 0, outside},
        {other.file("plot.ps"), FILE_FOLDER, 1, 0, outside},
        {typed.file("../plot.ps"), FILE_LOOKUP, 1, 0, outside},
        {"~/plot.ps", FILE_LOOKUP, 1, 0, outside},
        {"sub/..", FILE_FOLDER, 1, 0, outside},
        {"link.ps", FILE_FOLDER, 1, 0, "an output through a symbolic link"},
        {"|cat", FILE_FOLDER, 0, 0, "no command is run from it"},
        {"|cat", FILE_LOOKUP, 1, 0, "no command is run from it"},
        {"|cat", FILE_TYPED, 0, 1, ""},
        {other.file("plot.ps"), FILE_TYPED, 1, 1, ""},
        {other.file("plot.ps"), FILE_FOLDER, 0, 1, ""},
        {"../plot.ps", FILE_DATA, 0, 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.origin) + " " + std::to_string(c.output));
        FILE_from from;
        FILE_set_from(&from, c.origin, c.origin == FILE_LOOKUP ? "the file x" : nullptr);
        int allowed = -1;
        const std::string err = vyktest::stderr_of(
            [&] { allowed = FILE_name_allowed(c.name.c_str(), &from, c.output, "who"); });
        EXPECT_EQ(allowed, c.allowed);
        EXPECT_EQ(err, c.allowed ? "" : "who: " + c.name + " from " + from.source + " refused: " +
                                             c.why + "\n");
    }
    EXPECT_EQ(FILE_name_allowed("|cat", nullptr, 1, "who"), 1);  // no origin: the caller's own
}

// A command named by a value of the current directory's defaults file is not run, wherever the
// opening of it happens, even when the user typed the same text in another value; once the
// user's own value takes the place of the folder's, it is.
TEST(File, PipeOfAValueNotTypedIsRefused)
{
    TempDir dir;
    const std::string made = dir.file("made");
    const std::string command = "|cat > " + quote(made);
    RES_new_from(VYK_MISS, "device", ("P," + command).c_str(), CV_string, FILE_FOLDER);
    RES_new(VYK_MISS, "log_file", command.c_str(), CV_string);
    FILE *fp = nullptr;
    const std::string err = vyktest::stderr_of([&] { fp = FILE_open(command.c_str(), "w"); });
    EXPECT_EQ(fp, nullptr);
    EXPECT_EQ(err, "FILE_open: " + command + " from the current directory's defaults file "
                   "refused: no command is run from it\n");
    EXPECT_NE(access(made.c_str(), F_OK), 0);

    RES_new(VYK_MISS, "device", ("P," + command).c_str(), CV_string);
    fp = FILE_open(command.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    fputs("typed\n", fp);
    EXPECT_EQ(FILE_close(fp), 0);
    EXPECT_EQ(read_file(made), "typed\n");
}

TEST(File, HomeDirectory)
{
    TempDir dir;
    EXPECT_EQ(FILE_is_home_dir(own_home().c_str()), 1);
    EXPECT_EQ(FILE_is_home_dir((own_home() + "/.").c_str()), 1);
    EXPECT_EQ(FILE_is_home_dir(dir.path().c_str()), 0);
    EXPECT_EQ(FILE_is_home_dir(nullptr), 0);
}

TEST(File, SizeAndModificationTime)
{
    TempDir dir;
    const std::string empty = dir.file("empty"), five = dir.file("five");
    write_file(empty, "");
    write_file(five, "12345");
    EXPECT_EQ(FILE_size(dir.file("missing").c_str()), -1);
    EXPECT_EQ(FILE_size(empty.c_str()), 0);
    EXPECT_EQ(FILE_size(five.c_str()), 5);
    EXPECT_EQ(FILE_modtime(dir.file("missing").c_str()), -1);

    // Times after 2038 need 64 bits; GNU touch sets them and GNU date reads them back.
    for (const char *when : {"2001-02-03 04:05:06 UTC", "2100-01-01 00:00:00 UTC"}) {
        ASSERT_EQ(run("touch -d " + quote(when) + " " + quote(five)).status, 0);
        const std::string expected = trimmed(run("date -r " + quote(five) + " +%s").out);
        EXPECT_EQ(std::to_string(FILE_modtime(five.c_str())), expected) << when;
    }
    EXPECT_EQ(FILE_modtime(five.c_str()), int64_t{4102444800});
}

TEST(File, Delete)
{
    TempDir dir;
    InDir in(dir.path());
    write_file("victim", "x");
    write_file("-", "a file called minus");
    EXPECT_EQ(FILE_delete("victim"), 0);
    EXPECT_FALSE(exists_on_disk("victim"));
    EXPECT_EQ(FILE_delete("victim"), -1);
    // A standard-stream name is no file to remove.
    EXPECT_EQ(FILE_delete("-"), -1);
    EXPECT_TRUE(exists_on_disk("-"));
    EXPECT_EQ(FILE_delete(nullptr), -1);
}

TEST(File, OpenStandardStreams)
{
    struct Case {
        const char *name, *mode;
        FILE *expected;
    };
    const Case cases[] = {
        {"-", "r", stdin},   {"-", "w", stdout},  {"", "r", stdin},     {"", "a", stdout},
        {"STD", "r", stdin}, {"std", "w", stdout}, {"Stdn", "rb", stdin}, {"stdn", "wb", stdout},
    };
    for (const Case &c : cases) {
        FILE *fp = FILE_open(c.name, c.mode);
        EXPECT_EQ(fp, c.expected) << c.name << " " << c.mode;
        EXPECT_EQ(FILE_close(fp), 0);
    }
    // Closing left them open.
    EXPECT_NE(fcntl(fileno(stdout), F_GETFD), -1);
    EXPECT_NE(fcntl(fileno(stdin), F_GETFD), -1);
    EXPECT_EQ(FILE_open(nullptr, "r"), nullptr);
    EXPECT_EQ(FILE_open("x", nullptr), nullptr);
    EXPECT_EQ(FILE_close(nullptr), -1);
}

TEST(File, OpenForWritingCreatesDirectories)
{
    TempDir dir;
    const std::string name = dir.file("a/b/c.dat");
    FILE *fp = FILE_open(name.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    fputs("one\n", fp);
    EXPECT_EQ(FILE_close(fp), 0);
    EXPECT_EQ(FILE_is_dir(dir.file("a").c_str()), 1);
    EXPECT_EQ(FILE_is_dir(dir.file("a/b").c_str()), 1);

    fp = FILE_open(dir.file("x/y/z.dat").c_str(), "a");
    ASSERT_NE(fp, nullptr);
    FILE_close(fp);
    EXPECT_EQ(FILE_is_file(dir.file("x/y/z.dat").c_str()), 1);

    fp = FILE_open(name.c_str(), "a");
    ASSERT_NE(fp, nullptr);
    fputs("two\n", fp);
    FILE_close(fp);
    fp = FILE_open(name.c_str(), "r");
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(read_stream(fp), "one\ntwo\n");
    EXPECT_EQ(FILE_close(fp), 0);

    // Reading creates nothing.
    EXPECT_EQ(FILE_open(dir.file("p/q/r.dat").c_str(), "r"), nullptr);
    EXPECT_FALSE(exists_on_disk(dir.file("p")));
}

TEST(File, OpenRelativeDirectoriesNamedLikeStreams)
{
    // "std/x" and "-/x" are files in directories, and the directories get made.
    TempDir dir;
    InDir in(dir.path());
    for (const char *name : {"std/x.dat", "-/y.dat", "STDN/z.dat"}) {
        FILE *fp = FILE_open(name, "w");
        ASSERT_NE(fp, nullptr) << name;
        EXPECT_NE(fp, stdout);
        EXPECT_EQ(FILE_close(fp), 0);
        EXPECT_TRUE(exists_on_disk(name)) << name;
    }
}

TEST(File, PipeReadsTheOutputOfACommand)
{
    TempDir dir;
    const std::string text = "line one\nline two\n";
    write_file(dir.file("data.txt"), text);
    ASSERT_EQ(run("gzip -k " + quote(dir.file("data.txt"))).status, 0);
    FILE *fp = FILE_open(("|gzip -dc " + quote(dir.file("data.txt.gz"))).c_str(), "r");
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(read_stream(fp), text);
    EXPECT_EQ(FILE_close(fp), 0);
}

TEST(File, PipeFeedsACommand)
{
    TempDir dir;
    const std::string gz = dir.file("out.gz");
    FILE *fp = FILE_open(("|gzip -c > " + quote(gz)).c_str(), "w");
    ASSERT_NE(fp, nullptr);
    fputs("to the command\n", fp);
    EXPECT_EQ(FILE_close(fp), 0);
    EXPECT_EQ(run("gzip -dc " + quote(gz)).out, "to the command\n");
}

TEST(File, ClosingAPipeGivesTheCommandStatus)
{
    FILE *fp = FILE_open("|exit 3", "r");
    ASSERT_NE(fp, nullptr);
    read_stream(fp);
    const int status = FILE_close(fp);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST(File, MakeDir)
{
    TempDir dir;
    struct Case {
        std::string path;
        int flag;
        int result;
        std::vector<std::string> dirs;     // made
        std::vector<std::string> not_dirs; // not made
    };
    const Case cases[] = {
        {dir.file("a/b/c.dat"), 1, 0, {"a", "a/b"}, {"a/b/c.dat"}},
        {dir.file("a/b/d.dat"), 1, 1, {}, {"a/b/d.dat"}},  // the parent exists
        {dir.file("e/f/g"), 0, 0, {"e", "e/f", "e/f/g"}, {}},
        {dir.file("h/i/j.dat"), 2, 0, {"h"}, {"h/i"}},
        {dir.file("k//l/m.dat"), 1, 0, {"k", "k/l"}, {"k/l/m.dat"}},
        {dir.file("n/o/"), 1, 0, {"n"}, {"n/o"}},  // a trailing '/' ends no component
    };
    for (const Case &c : cases) {
        std::vector<char> buf(c.path.begin(), c.path.end());
        buf.push_back('\0');
        EXPECT_EQ(FILE_make_dir(buf.data(), c.flag), c.result) << c.path;
        for (const std::string &d : c.dirs)
            EXPECT_EQ(FILE_is_dir(dir.file(d).c_str()), 1) << c.path << ": " << d;
        for (const std::string &d : c.not_dirs)
            EXPECT_FALSE(exists_on_disk(dir.file(d))) << c.path << ": " << d;
    }

    // Backslashes become slashes in the caller's text.
    char path[FILE_NAME_MAX + 1];
    snprintf(path, sizeof path, "%s\\p\\q.dat", dir.path().c_str());
    EXPECT_EQ(FILE_make_dir(path, 1), 0);
    EXPECT_EQ(std::string(path), dir.file("p/q.dat"));
    EXPECT_EQ(FILE_is_dir(dir.file("p").c_str()), 1);
}

TEST(File, LongNamesFailInsteadOfBeingCut)
{
    TempDir dir;
    const std::string name159 = path_of_length(dir, FILE_NAME_MAX);
    const std::string name160 = name159 + "n";
    ASSERT_EQ(name159.size(), 159u);
    write_file(name159, "the file of 159 characters");

    FILE *fp = FILE_open(name159.c_str(), "r");
    ASSERT_NE(fp, nullptr);
    FILE_close(fp);
    EXPECT_EQ(FILE_exist(name159.c_str()), 1);

    // Cut to 159 characters the longer name would be the other file: it must fail.
    EXPECT_EQ(FILE_open(name160.c_str(), "r"), nullptr);
    EXPECT_EQ(FILE_open(name160.c_str(), "w"), nullptr);
    EXPECT_EQ(FILE_open(name160.c_str(), "a"), nullptr);
    EXPECT_EQ(read_file(name159), "the file of 159 characters");
    EXPECT_EQ(FILE_exist(name160.c_str()), 0);
    EXPECT_EQ(FILE_is_file(name160.c_str()), 0);
    EXPECT_EQ(FILE_size(name160.c_str()), -1);
    EXPECT_EQ(FILE_modtime(name160.c_str()), -1);
    EXPECT_EQ(FILE_type(name160.c_str()), -1);
    EXPECT_EQ(FILE_delete(name160.c_str()), -1);
    EXPECT_TRUE(exists_on_disk(name159));

    // Joining: exactly 159 characters is a name, one more gives the refused marker.
    const std::string base = name159.substr(dir.path().size() + 1);
    char out[FILE_NAME_MAX + 1];
    FILE_add_path(dir.path().c_str(), base.c_str(), out);
    EXPECT_EQ(std::string(out), name159);
    FILE_add_path(dir.path().c_str(), (base + "n").c_str(), out);
    EXPECT_STREQ(out, FILE_NAME_TOO_LONG);
    EXPECT_EQ(FILE_open(out, "r"), nullptr);
    EXPECT_EQ(FILE_open(out, "w"), nullptr);
    EXPECT_EQ(FILE_exist(out), 0);
    EXPECT_EQ(FILE_open((std::string(out) + ".gz").c_str(), "w"), nullptr);
    FILE_add_path(nullptr, name160.c_str(), out);
    EXPECT_STREQ(out, FILE_NAME_TOO_LONG);

    // Home expansion that grows past the limit.
    const std::string tilde = "~/" + std::string(FILE_NAME_MAX - 2, 'h');
    EXPECT_EQ(FILE_add_user_path(tilde.c_str(), out), -1);
    EXPECT_STREQ(out, FILE_NAME_TOO_LONG);
    EXPECT_EQ(FILE_exist(tilde.c_str()), 0);
    EXPECT_EQ(FILE_open(tilde.c_str(), "w"), nullptr);
}

TEST(File, TypeByMagic)
{
    TempDir dir;
    struct Case {
        std::string content;
        int code;
    };
    const Case cases[] = {
        {"VYKSFC 1\n", FILE_TYPE_SFC}, {"ZAZUDI", FILE_TYPE_UPA},
        {"DADODU\nx", FILE_TYPE_RAW},  {"VYKGRID4\n", FILE_TYPE_GRID},
        {"VYKGRID", FILE_TYPE_GRID},   {"VYKMETA 2", FILE_TYPE_META},
        {"VYKIMG", FILE_TYPE_IMAGE},   {"VYKIMGRID", FILE_TYPE_IMAGE},
        {"VYKGRI", -1},                {"DADOD", -1},
        {"vyksfc", -1},                {" VYKSFC", -1},
        {"", -1},                      {std::string("VYK\0SFC", 7), -1},
    };
    int i = 0;
    for (const Case &c : cases) {
        const std::string name = dir.file("f" + std::to_string(i++));
        write_file(name, c.content);
        EXPECT_EQ(FILE_type(name.c_str()), c.code) << c.content;
    }
    EXPECT_EQ(FILE_type(dir.file("missing").c_str()), -1);
    EXPECT_EQ(FILE_type(dir.path().c_str()), -1);

    // A name with a suffix after '-' falls back to the part before it.
    write_file(dir.file("data.raw"), "DADODU\n");
    EXPECT_EQ(FILE_type(dir.file("data.raw-extra").c_str()), FILE_TYPE_RAW);
    EXPECT_EQ(FILE_type(dir.file("nothing-extra").c_str()), -1);
}

TEST(File, TypeNeverReadsStreamsOrRunsCommands)
{
    TempDir dir;
    // Standard input holds a magic that must stay unread.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "VYKSFC\n", 7), 7);
    close(fds[1]);
    const int saved = dup(0);
    dup2(fds[0], 0);
    close(fds[0]);
    clearerr(stdin);

    const std::string marker = dir.file("ran");
    const std::string names[] = {"", "-", "std", "STDN", "std-x", "-x", "Stdn-abc",
                                 "|touch " + marker, "|touch " + marker + "-x"};
    for (const std::string &name : names)
        EXPECT_EQ(FILE_type(name.c_str()), -1) << name;
    EXPECT_EQ(FILE_type(nullptr), -1);

    char buf[16];
    const ssize_t got = read(0, buf, sizeof buf);
    dup2(saved, 0);
    close(saved);
    EXPECT_EQ(std::string(buf, got > 0 ? static_cast<size_t>(got) : 0), "VYKSFC\n");
    EXPECT_FALSE(exists_on_disk(marker));
    EXPECT_FALSE(exists_on_disk(marker + "-x"));

    // A FIFO is not opened (it would wait for a writer and lose its data).
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(run("mkfifo " + quote(fifo)).status, 0);
    EXPECT_EQ(FILE_type(fifo.c_str()), -1);
}

TEST(File, OverwriteWithoutAsking)
{
    TempDir dir;
    const std::string existing = dir.file("old.dat");
    write_file(existing, "x");
    const std::string missing = dir.file("new.dat");
    const std::string t = vyktest::tool("file_overwrite_tool");
    struct Case {
        std::string args;
        int result;
    };
    const Case cases[] = {
        {quote(missing) + " 2", FILE_WRITE},
        {quote(missing) + " 2 batch", FILE_WRITE},
        {"- 1", FILE_WRITE},
        {"std 2", FILE_WRITE},
        {quote(existing) + " 2 batch", FILE_USE},
        {quote(existing) + " 1 batch", FILE_USE},
        {quote(existing) + " 2 param=2", FILE_APPEND},
        {quote(existing) + " 1 batch param=1", FILE_WRITE},
        {quote(existing) + " 2 param=3", FILE_USE},
        {quote(existing) + " 5", FILE_NO_QUESTION},
    };
    for (const Case &c : cases) {
        const vyktest::RunResult r = run(t + " " + c.args, "y\n");
        EXPECT_EQ(r.status, 0) << c.args;
        EXPECT_EQ(r.out.find("exists overwrite"), std::string::npos) << c.args;
        EXPECT_NE(r.out.find("result=" + std::to_string(c.result) + "\n"), std::string::npos)
            << c.args << ": " << r.out;
    }
}

TEST(File, OverwriteAnswers)
{
    TempDir dir;
    const std::string existing = dir.file("old.dat");
    write_file(existing, "x");
    const std::string t = vyktest::tool("file_overwrite_tool");
    struct Case {
        int kind;
        const char *answer;
        int result;
    };
    const Case cases[] = {
        {2, "y\n", 1}, {2, "Yes\n", 1}, {2, "n\n", 3}, {2, "N\n", 3}, {2, "o\n", 1},
        {2, "Over\n", 1}, {2, "u\n", 3}, {2, "U\n", 3}, {2, "a\n", 2}, {2, "App\n", 2},
        {2, "x\n", 3}, {2, "\n", 3}, {2, "  \n", 3},
        {1, "y\n", 1}, {1, "O\n", 1}, {1, "a\n", 3}, {1, "n\n", 3}, {1, "u\n", 3}, {1, "\n", 3},
    };
    for (const Case &c : cases) {
        const vyktest::RunResult r = run(t + " " + quote(existing) + " " + std::to_string(c.kind), c.answer);
        const std::string prompt = existing + (c.kind == 2 ? ": exists overwrite (Y,N,Use,Over,App): "
                                                           : ": exists overwrite (Y,N,Use,Over): ");
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find(prompt), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("result=" + std::to_string(c.result) + "\n"), std::string::npos)
            << "kind " << c.kind << " answer '" << c.answer << "': " << r.out;
    }
}

TEST(File, OverwriteInProcess)
{
    TempDir dir;
    const std::string existing = dir.file("old.dat");
    write_file(existing, "x");
    FLAG_set_batch(1);
    EXPECT_EQ(FILE_overwrite(existing.c_str(), 2), FILE_USE);
    EXPECT_EQ(FILE_overwrite(dir.file("missing").c_str(), 2), FILE_WRITE);
    FLAG_set(FLAG_FILE_PARAM, FILE_APPEND);
    EXPECT_EQ(FILE_overwrite(existing.c_str(), 1), FILE_APPEND);
}

TEST(File, Share)
{
    EXPECT_EQ(VYK_share(0), 0);
    EXPECT_EQ(VYK_share(1), 0);
}

// An output that could not be written whole leaves no cut file: a file made for it goes, a
// file it was to replace stays as it was, a file appended to is cut back to what it held (with
// the trailer it wrote over); a whole output stays; pipes and devices are only closed.
TEST(File, CloseOutputUndoesAFailedOutput)
{
    TempDir dir;
    struct Case {
        const char *what;
        const char *before;  // the file's content before; nullptr: no file
        const char *mode;
        bool writer_failed;
        const char *device;  // written instead of a file of dir
        int result;
        const char *left;  // the file's content afterwards; nullptr: removed
        const char *over = nullptr;  // the trailer the append writes over, where it ends so
        int over_result = 0;         // FILE_append_over's result
    };
    const Case cases[] = {
        {"whole new file", nullptr, "w", false, nullptr, 0, "+new"},
        {"failed new file", nullptr, "w", true, nullptr, -1, nullptr},
        {"whole replacement", "before", "w", false, nullptr, 0, "+new"},
        {"failed replacement", "before", "w", true, nullptr, -1, "before"},
        {"whole append", "before", "a", false, nullptr, 0, "before+new"},
        {"failed append", "before", "a", true, nullptr, -1, "before"},
        {"whole append over the end", "before", "a", false, nullptr, 0, "befo+new", "re", 1},
        {"failed append over the end", "before", "a", true, nullptr, -1, "before", "re", 1},
        {"append to another end", "before", "a", false, nullptr, 0, "before+new", "rx", 0},
        {"full device", nullptr, "w", false, "/dev/full", -1, nullptr},
        {"null device", nullptr, "w", true, "/dev/null", -1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = c.device ? c.device : dir.file("out");
        if (!c.device) unlink(path.c_str());
        if (c.before) write_file(path, c.before);
        FILE *fp = FILE_open(path.c_str(), c.mode);
        ASSERT_NE(fp, nullptr);
        const long start = FILE_output_start(fp, c.mode[0] == 'a');
        EXPECT_EQ(start, c.mode[0] == 'a' && !c.device ? 6 : -1);
        if (c.over) {
            EXPECT_EQ(FILE_append_over(fp, c.over, 2), c.over_result);
        }
        std::fputs("+new", fp);
        EXPECT_EQ(FILE_close_output(fp, start, c.writer_failed), c.result);
        if (c.device) {
            struct stat sb;
            EXPECT_EQ(stat(c.device, &sb), 0);
            EXPECT_TRUE(S_ISCHR(sb.st_mode));
        } else {
            if (c.left) {
                EXPECT_EQ(read_file(path), c.left);
            }
            EXPECT_EQ(vyktest::names_in(dir.path()), c.left ? std::vector<std::string>{"out"}
                                                            : std::vector<std::string>{});
        }
    }
    // A pipe is only closed: the command's status is its own, a failed write is reported.
    FILE *fp = FILE_open(("|cat > " + quote(dir.file("piped"))).c_str(), "w");
    ASSERT_NE(fp, nullptr);
    std::fputs("text", fp);
    EXPECT_EQ(FILE_close_output(fp, -1, 0), 0);
    EXPECT_EQ(read_file(dir.file("piped")), "text");
    fp = FILE_open("|exit 3", "w");
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(FILE_close_output(fp, -1, 0), 0);
    EXPECT_EQ(FILE_close_output(nullptr, -1, 0), -1);
}

// A file opened for writing is written beside its name and takes the name's place at the close:
// until then the name holds the old file; the new one has the old one's permissions (a new
// name those of a plain creation); a symbolic link's target is written through the link, which
// stays; a file of two names is written in place.
// An output the program leaves unfinished at its exit is removed; one killed leaves its
// temporary file, named after the output.  Logs are written in place; the plain-file opening
// refuses the standard streams and commands.
TEST(File, AnOutputTakesItsFilesPlaceWhenItEnds)
{
    TempDir dir;
    const std::string out = dir.file("out");
    auto mode_of = [](const std::string &path) {
        struct stat sb;
        return lstat(path.c_str(), &sb) == 0 ? static_cast<int>(sb.st_mode & 07777) : -1;
    };
    auto temp_of = [&](const std::string &d) {
        for (const std::string &name : vyktest::names_in(d))
            if (name.rfind(".out.part-", 0) == 0) return name;
        return std::string();
    };

    write_file(out, "old");
    chmod(out.c_str(), 0640);
    FILE *fp = FILE_open(out.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    std::fputs("new", fp);
    std::fflush(fp);
    EXPECT_EQ(read_file(out), "old");
    EXPECT_EQ(read_file(dir.file(temp_of(dir.path()))), "new");
    EXPECT_EQ(FILE_close(fp), 0);
    EXPECT_EQ(read_file(out), "new");
    EXPECT_EQ(mode_of(out), 0640);
    EXPECT_EQ(vyktest::names_in(dir.path()), std::vector<std::string>{"out"});

    const mode_t mask = umask(027);
    fp = FILE_open(dir.file("fresh").c_str(), "w");
    umask(mask);
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(FILE_close_output(fp, -1, 0), 0);
    EXPECT_EQ(mode_of(dir.file("fresh")), 0640);
    unlink(dir.file("fresh").c_str());

    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    write_file(dir.file("sub/out"), "target");
    const std::string link = dir.file("link");
    ASSERT_EQ(symlink("sub/out", link.c_str()), 0);
    fp = FILE_open(link.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    std::fputs("through", fp);
    EXPECT_EQ(FILE_close_output(fp, -1, 0), 0);
    EXPECT_EQ(read_file(dir.file("sub/out")), "through");
    struct stat sb;
    ASSERT_EQ(lstat(link.c_str(), &sb), 0);
    EXPECT_TRUE(S_ISLNK(sb.st_mode));
    EXPECT_EQ(vyktest::names_in(dir.file("sub")), std::vector<std::string>{"out"});
    unlink(link.c_str());

    // A file of two names (hard links) is written in place, so that both keep showing it.
    write_file(dir.file("one"), "old");
    ASSERT_EQ(::link(dir.file("one").c_str(), dir.file("two").c_str()), 0);
    fp = FILE_open(dir.file("one").c_str(), "w");
    ASSERT_NE(fp, nullptr);
    std::fputs("both", fp);
    EXPECT_EQ(FILE_close_output(fp, -1, 0), 0);
    EXPECT_EQ(read_file(dir.file("two")), "both");
    unlink(dir.file("one").c_str());
    unlink(dir.file("two").c_str());

    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "exit");
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FILE *f = FILE_open(out.c_str(), "w");
            std::fputs("unfinished", f);
            std::fflush(f);
            if (killed) raise(SIGKILL);
            std::exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(read_file(out), "new");
        const std::string temp = temp_of(dir.path());
        if (killed) {
            EXPECT_EQ(read_file(dir.file(temp)), "unfinished");
            unlink(dir.file(temp).c_str());
        } else {
            EXPECT_EQ(temp, "");
        }
    }

    fp = FILE_open_log(out.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    std::fputs("logged", fp);
    std::fflush(fp);
    EXPECT_EQ(read_file(out), "logged");
    EXPECT_EQ(FILE_close(fp), 0);
    EXPECT_EQ(vyktest::names_in(dir.path()), (std::vector<std::string>{"out", "sub"}));

    for (const char *name : {"-", "std", "|cat"})
        EXPECT_EQ(FILE_open_file(name, "w"), nullptr) << name;
}

// A caller's own fclose ends an output of FILE_open as the core's closes do: a whole output is
// the file (a new name, a replacement, an append, a file read back before its close), the
// descriptor FILE_fileno gives is the file's, and one that could not be written whole (a full
// disk) leaves the file as it was and nothing beside it.
TEST(File, APlainFcloseEndsTheOutput)
{
    struct Row {
        const char *what;
        const char *before;  // nullptr: no file
        const char *mode;
        long at;  // where ftell says the stream stands when it is opened, as fopen's would
        const char *after;
    };
    const Row rows[] = {
        {"new name", nullptr, "w", 0, "new"},
        {"replacement", "old", "w", 0, "new"},
        {"append", "old", "a", 3, "oldnew"},
        {"append and read", "old", "a+", 0, "oldnew"},
        {"read back before the close", "old", "w+", 0, "new"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        TempDir dir;
        const std::string out = dir.file("out");
        if (r.before) write_file(out, r.before);
        FILE *fp = FILE_open(out.c_str(), r.mode);
        ASSERT_NE(fp, nullptr);
        EXPECT_EQ(std::ftell(fp), r.at);
        std::fputs("new", fp);
        struct stat sb;
        EXPECT_EQ(fstat(FILE_fileno(fp), &sb), 0);
        EXPECT_TRUE(S_ISREG(sb.st_mode));
        if (r.mode[1] == '+') {
            std::rewind(fp);
            EXPECT_EQ(read_stream(fp), r.after);
        }
        EXPECT_EQ(std::fclose(fp), 0);
        EXPECT_EQ(read_file(out), r.after);
        EXPECT_EQ(vyktest::names_in(dir.path()), std::vector<std::string>{"out"});
    }
    for (const char *mode : {"w", "a"}) {
        SCOPED_TRACE(std::string("full disk, mode ") + mode);
        const std::string result = vyktest::on_full_disk(
            [&](const std::string &d) {
                if (d.empty()) return std::string("no disk");
                FILE *fp = FILE_open((d + "/out").c_str(), mode);
                if (fp == nullptr) return std::string("not opened");
                const std::string block(65536, 'x');
                std::fwrite(block.data(), 1, block.size(), fp);
                std::string left = std::fclose(fp) == 0 ? "fclose 0" : "fclose EOF";
                left += read_file(d + "/out") == vyktest::yesterdays_file() ? ", kept" : ", changed";
                for (const std::string &n : vyktest::names_in(d))
                    if (n != "out" && n != "filler") left += ", stray " + n;
                return left;
            },
            0, [](const std::string &d) { write_file(d + "/out", vyktest::yesterdays_file()); });
        if (result == "no disk") GTEST_SKIP() << "no mount namespace here";
        EXPECT_EQ(result, "fclose EOF, kept");
    }
}

// A file written in place (here one of two names) keeps its bytes until the output is whole or
// too long to hold: an output given up, or left by an exit, before then leaves it as it was.
TEST(File, AnOutputInPlaceLeavesTheFileUntilItIsWhole)
{
    struct Row {
        const char *what;
        std::function<void(FILE *)> end;  // how the output ends (in a child that exits after)
        const char *after;
    };
    const Row rows[] = {
        {"closed whole", [](FILE *fp) { std::fclose(fp); }, "new"},
        {"given up", [](FILE *fp) { FILE_close_output(fp, 0, 1); }, "old"},
        {"left by an exit", [](FILE *) {}, "old"},
        {"told where it stands, then given up",
         [](FILE *fp) {
             if (std::ftell(fp) == 3) FILE_close_output(fp, 0, 1);
         },
         "old"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        TempDir dir;
        const std::string out = dir.file("out"), other = dir.file("other");
        write_file(out, "old");
        ASSERT_EQ(link(out.c_str(), other.c_str()), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FILE *fp = FILE_open(out.c_str(), "w");
            if (fp == nullptr) _exit(2);
            std::fputs("new", fp);
            std::fflush(fp);
            r.end(fp);
            std::exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(read_file(out), r.after);
        EXPECT_EQ(read_file(other), r.after);
    }
}

namespace {

/// The user and groups that the rows of the replacement rule write as (when the test is root).
constexpr uid_t OTHER_UID = 4321;
constexpr gid_t OTHER_GID = 4321;
constexpr gid_t SHARED_GID = 3000;
constexpr uid_t STRANGER_UID = 5555;

/// A row of the replacement rule: dir/out set up (as root, or as the test's user), then written
/// with FILE_open "w" and a plain fclose by the row's user, and what became of the file.
struct KeepRow {
    const char *what;
    const char *name;  // the output's name in dir
    /// Makes dir/out (and anything beside it) in the child before it becomes the writer;
    /// returns the file that the output should reach (dir/out itself, or a link's target),
    /// empty when the row cannot be made here.
    std::function<std::string(const std::string &dir)> setup;
    /// The writer: user OTHER_UID with these supplementary groups, or the test's own user.
    bool other_user;
    std::vector<gid_t> groups;
    /// What becomes of the file: "replaced", "in place" or "refused", then what it holds.
    std::function<std::string()> expect;
};

bool root() { return getuid() == 0; }

/// The file's identity and what a rename could lose of it.
struct FileFacts {
    ino_t ino = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    std::string attr;  // the value of user.vyk, empty when none
};

FileFacts facts_of(const std::string &path)
{
    FileFacts f;
    struct stat sb;
    if (stat(path.c_str(), &sb) != 0) return f;
    f.ino = sb.st_ino;
    f.uid = sb.st_uid;
    f.gid = sb.st_gid;
    f.mode = sb.st_mode & 07777;
    char value[64];
    const ssize_t n = getxattr(path.c_str(), "user.vyk", value, sizeof value);
    if (n > 0) f.attr.assign(value, static_cast<size_t>(n));
    return f;
}

/// A file of content owned by uid:gid with mode.
bool own_file(const std::string &path, const std::string &content, uid_t uid, gid_t gid,
              mode_t mode)
{
    write_file(path, content);
    return (uid == getuid() || chown(path.c_str(), uid, gid) == 0) &&
           chmod(path.c_str(), mode) == 0;
}

/// dir/out as a file "old" of user OTHER_UID and group gid with mode, in dir made that user's
/// own (own_dir) or left as it is; the file's name, empty when the test is not root.
std::string users_file(const std::string &d, gid_t gid, mode_t mode, bool own_dir)
{
    if (!root() || (own_dir && chown(d.c_str(), OTHER_UID, OTHER_GID) != 0) ||
        !own_file(d + "/out", "old", OTHER_UID, gid, mode))
        return "";
    return d + "/out";
}

std::string protected_symlinks() { return trimmed(read_file("/proc/sys/fs/protected_symlinks")); }

const KeepRow KEEP_ROWS[] = {
    {"own_file", "out",
     [](const std::string &d) {
         return own_file(d + "/out", "old", getuid(), getgid(), 0640) ? d + "/out" : "";
     },
     false, {}, [] { return std::string("replaced, new, attributes kept"); }},
    {"two_names", "out",
     [](const std::string &d) {
         write_file(d + "/out", "old");
         return ::link((d + "/out").c_str(), (d + "/two").c_str()) == 0 ? d + "/two" : "";
     },
     false, {}, [] { return std::string("in place, new, attributes kept"); }},
    {"another_users_file", "out",
     [](const std::string &d) { return users_file(d, OTHER_GID, 0664, false); },
     false, {}, [] { return std::string("in place, new, attributes kept"); }},
    {"group_not_the_users", "out",
     [](const std::string &d) { return users_file(d, SHARED_GID, 0660, true); },
     true, {}, [] { return std::string("in place, new, attributes kept"); }},
    {"group_the_user_is_in", "out",
     [](const std::string &d) { return users_file(d, SHARED_GID, 0660, true); },
     true, {SHARED_GID}, [] { return std::string("replaced, new, attributes kept"); }},
    {"set_group_id", "out",
     [](const std::string &d) {
         return own_file(d + "/out", "old", getuid(), getgid(), 02750) ? d + "/out" : "";
     },
     false, {}, [] { return std::string("in place, new, attributes kept"); }},
    {"extended_attribute", "out",
     [](const std::string &d) {
         const std::string out = d + "/out";
         write_file(out, "old");
         return setxattr(out.c_str(), "user.vyk", "kept", 4, 0) == 0 ? out : "";
     },
     false, {}, [] { return std::string("replaced, new, attributes kept"); }},
    {"symbolic_link", "out",
     [](const std::string &d) {
         write_file(d + "/target", "old");
         return symlink("target", (d + "/out").c_str()) == 0 ? d + "/target" : "";
     },
     false, {}, [] { return std::string("in place, new, attributes kept"); }},
    // Another user's link in a shared sticky folder, to a file of the writer's: the kernel
    // decides (refused where it protects such links, followed where it does not).
    {"link_in_a_sticky_folder", "tmp/out",
     [](const std::string &d) {
         const std::string tmp = d + "/tmp", target = d + "/mine";
         if (!root() || mkdir(tmp.c_str(), 0777) != 0 || chmod(tmp.c_str(), 01777) != 0 ||
             !own_file(target, "old", OTHER_UID, OTHER_GID, 0644))
             return std::string();
         const std::string link = tmp + "/out";
         return symlink(target.c_str(), link.c_str()) == 0 &&
                        lchown(link.c_str(), STRANGER_UID, STRANGER_UID) == 0
                    ? target
                    : "";
     },
     true, {},
     [] {
         return std::string(protected_symlinks() == "0" ? "in place, new, attributes kept"
                                                        : "refused, old, attributes kept");
     }},
    {"folder_the_user_cannot_write", "out",
     [](const std::string &d) {
         const std::string out = users_file(d, OTHER_GID, 0644, false);
         return chmod(d.c_str(), 0555) == 0 ? out : "";
     },
     true, {}, [] { return std::string("in place, new, attributes kept"); }},
    {"file_the_user_may_not_write", "out",
     [](const std::string &d) { return users_file(d, OTHER_GID, 0444, true); },
     true, {}, [] { return std::string("refused, old, attributes kept"); }},
    // A container's bind-mounted output: the mount's file is written in place.
    {"bind_mount", "out",
     [](const std::string &d) {
         write_file(d + "/host", "old");
         write_file(d + "/out", "");
         return vyktest::private_mounts() &&
                        mount((d + "/host").c_str(), (d + "/out").c_str(), nullptr, MS_BIND,
                              nullptr) == 0
                    ? d + "/host"
                    : "";
     },
     false, {}, [] { return std::string("in place, new, attributes kept"); }},
};

class OutputsKeepTheirFile : public ::testing::TestWithParam<size_t> {};

std::string keep_row_name(const ::testing::TestParamInfo<size_t> &info)
{
    return KEEP_ROWS[info.param].what;
}

}  // namespace

// A file is replaced by a rename only where the rename keeps everything about it; everywhere
// else it is written in place through the kernel's own open.  Each row writes dir/out and
// tells whether the file that the output reached was replaced (another inode) or written in
// place, or whether the output was refused, what it holds, and whether its owner, group,
// permissions and extended attribute stayed; nothing is left beside it.  Rows that need
// another user, or a mount, are skipped alone where they cannot be made (not root, no mount
// namespace).
TEST_P(OutputsKeepTheirFile, OnlyARenameThatKeepsEverythingReplaces)
{
    const KeepRow &row = KEEP_ROWS[GetParam()];
    TempDir dir;
    chmod(dir.path().c_str(), 0755);
    const std::string out = dir.file(row.name);
    std::string file;
    FileFacts before;
    std::vector<std::string> names;
    const std::string result = vyktest::in_child(
        [&] {
            file = row.setup(dir.path());
            if (file.empty()) return false;
            before = facts_of(file);
            names = vyktest::names_in(dir.path());
            return !row.other_user || vyktest::become_user(OTHER_UID, OTHER_GID, row.groups);
        },
        [&] {
            FILE *fp = FILE_open(out.c_str(), "w");
            std::string how = "refused";
            if (fp != nullptr) {
                std::fputs("new", fp);
                const bool closed = std::fclose(fp) == 0;
                how = !closed ? "failed" : facts_of(file).ino == before.ino ? "in place" : "replaced";
            }
            const FileFacts after = facts_of(file);
            std::string text = how + ", " + read_file(file);
            text += after.uid == before.uid && after.gid == before.gid &&
                            after.mode == before.mode && after.attr == before.attr
                        ? ", attributes kept"
                        : ", attributes changed";
            if (vyktest::names_in(dir.path()) != names) text += ", names changed";
            return text;
        });
    if (result.empty())
        GTEST_SKIP() << "cannot be made here ("
                     << (row.other_user ? "another user needs root" : "no mount namespace") << ")";
    EXPECT_EQ(result, row.expect());
}

INSTANTIATE_TEST_SUITE_P(File, OutputsKeepTheirFile,
                         ::testing::Range<size_t>(0, std::size(KEEP_ROWS)), keep_row_name);

// SIGTERM, SIGINT and SIGHUP while outputs are being written: their temporary files go, the
// file one was to replace stays as it was, and the signal then ends the program as it would
// have.
TEST(File, SignalsRemoveTemporaryFiles)
{
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        TempDir dir;
        const std::string out = dir.file("out");
        write_file(out, "old");
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (const int s : {SIGTERM, SIGINT, SIGHUP}) signal(s, SIG_DFL);
            FILE *a = FILE_open(out.c_str(), "w");
            FILE *b = FILE_open(dir.file("new").c_str(), "w");
            if (a == nullptr || b == nullptr) _exit(2);
            std::fputs("unfinished", a);
            std::fputs("unfinished", b);
            std::fflush(nullptr);
            if (write(ready[1], "r", 1) != 1) _exit(3);
            for (;;) pause();
        }
        close(ready[1]);
        char c = 0;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        EXPECT_EQ(vyktest::names_in(dir.path()).size(), 3u);  // out and the two temporaries
        kill(child, sig);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(vyktest::names_in(dir.path()), std::vector<std::string>{"out"});
        EXPECT_EQ(read_file(out), "old");
    }
}

// An output in place (a file of two names) that began writing over its file (a file shorter
// and one longer than what it wrote by then), an append, and an append that wrote over its
// file's trailer (a metafile's end, FILE_append_over), ended by a signal before their close:
// undone as the exit undoes them, the file put back as it was byte for byte under every name
// (the append cut back with its trailer put back), never a cut copy that looks finished.
TEST(File, SignalsUndoOutputsInPlace)
{
    const struct {
        const char *mode;
        const char *over;  // the trailer written over, or null
        std::string before;  // the file before, and after
    } rows[] = {
        {"w", nullptr, "old\nEND"},
        {"w", nullptr, vyktest::yesterdays_file()},
        {"a", nullptr, "old\nEND"},
        {"a", "END", "old\nEND"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.mode) + (row.over ? " over" : "") + ", " +
                     std::to_string(row.before.size()) + " bytes before");
        TempDir dir;
        const std::string out = dir.file("out"), other = dir.file("other");
        write_file(out, row.before);
        ASSERT_EQ(link(out.c_str(), other.c_str()), 0);
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            signal(SIGTERM, SIG_DFL);
            FILE *fp = FILE_open(out.c_str(), row.mode);
            if (fp == nullptr) _exit(2);
            if (row.over && FILE_append_over(fp, row.over, std::strlen(row.over)) != 1) _exit(5);
            std::fputs("unfinished\n", fp);
            // Past what an output in place holds in memory: its file is being written.
            if (std::fseek(fp, 0, SEEK_END) != 0 || std::fflush(fp) != 0) _exit(3);
            raise(SIGTERM);
            _exit(4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        EXPECT_EQ(read_file(out), row.before);
        EXPECT_EQ(read_file(other), row.before);
        EXPECT_EQ(vyktest::names_in(dir.path()), (std::vector<std::string>{"other", "out"}));
    }
}

// The handler that undoes outputs on SIGTERM, SIGINT and SIGHUP is the file layer's only while
// it has an output to undo: once the last one ends, each signal has the action it had again.
TEST(File, SignalsAreGivenBackWhenNoOutputIsLeft)
{
    TempDir dir;
    const std::string out = dir.file("out");
    write_file(out, "old\n");
    const auto defaults = [] {
        std::string text;
        for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
            struct sigaction now {};
            sigaction(sig, nullptr, &now);
            text += now.sa_handler == SIG_DFL ? "default " : "taken ";
        }
        return text;
    };
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) signal(sig, SIG_DFL);
    for (const char *mode : {"w", "a"}) {
        SCOPED_TRACE(mode);
        FILE *first = FILE_open(out.c_str(), mode);
        FILE *second = FILE_open(dir.file("new").c_str(), "w");
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(defaults(), "taken taken taken ");
        EXPECT_EQ(std::fclose(first), 0);
        EXPECT_EQ(defaults(), "taken taken taken ");
        EXPECT_EQ(std::fclose(second), 0);
        EXPECT_EQ(defaults(), "default default default ");
    }
}

namespace {

/// The file-size limit of the writers of the limit table, and what they meet.
constexpr size_t SIZE_LIMIT = size_t{512} << 10;
int limit_signals_caught = 0;
void count_limit_signal(int) { limit_signals_caught++; }

}  // namespace

// A file-size limit (ulimit -f, prlimit --fsize) that an output passes fails the output, as a
// full disk does, instead of ending the program with nothing undone: the close fails naming
// why ("File too large"), the file is as it was under both names (an output in place, whether
// held to its close or begun before it, an append), a replacement leaves no temporary file, a
// new name is removed.  SIGXFSZ is the file layer's while it has outputs, only where the
// caller left it at its default, and has that action again after; a caller's own handler stays
// its own, and is called.
TEST(File, AFileSizeLimitFailsTheOutputAndUndoesIt)
{
    const std::string before(SIZE_LIMIT / 2, 'o');
    const struct {
        const char *what;
        const char *mode;
        bool exists, two_names;
        bool begun;     // begins writing over its file before its close (a seek)
        bool handler;   // the caller handles SIGXFSZ itself
        const char *expect;
    } rows[] = {
        {"in place, held to its close", "w", true, true, false, false,
         "close failed: File too large, kept, default after"},
        {"in place, begun before its close", "w", true, true, true, false,
         "close failed: File too large, kept, default after"},
        {"append", "a", true, false, false, false,
         "close failed: File too large, kept, default after"},
        {"replacement", "w", true, false, false, false,
         "close failed: File too large, kept, default after"},
        {"new name", "w", false, false, false, false,
         "close failed: File too large, gone, default after"},
        {"in place, the caller's handler", "w", true, true, true, true,
         "close failed: File too large, kept, the caller's after, caught"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        const std::string out = dir.file("out");
        std::vector<std::string> names;
        if (row.exists) {
            write_file(out, before);
            if (row.two_names) {
                ASSERT_EQ(link(out.c_str(), dir.file("other").c_str()), 0);
            }
            names = vyktest::names_in(dir.path());
        }
        const std::string result = vyktest::in_child(
            [&] {
                const struct rlimit limit = {SIZE_LIMIT, SIZE_LIMIT};
                signal(SIGXFSZ, row.handler ? count_limit_signal : SIG_DFL);
                return setrlimit(RLIMIT_FSIZE, &limit) == 0;
            },
            [&] {
                FILE *fp = FILE_open(out.c_str(), row.mode);
                if (fp == nullptr) return std::string("not opened");
                if (row.begun) {
                    std::fputs("begun", fp);
                    if (std::fflush(fp) != 0 || std::fseek(fp, 0, SEEK_END) != 0)
                        return std::string("not begun");
                }
                const std::string text(2 * SIZE_LIMIT, 'n');
                std::fwrite(text.data(), 1, text.size(), fp);
                errno = 0;
                std::string said = std::fclose(fp) == 0
                                       ? "closed"
                                       : std::string("close failed: ") + std::strerror(errno);
                said += !row.exists                ? (exists_on_disk(out) ? ", left" : ", gone")
                        : read_file(out) == before ? ", kept"
                                                   : ", changed";
                if (row.exists && vyktest::names_in(dir.path()) != names) said += ", names changed";
                struct sigaction now {};
                sigaction(SIGXFSZ, nullptr, &now);
                said += now.sa_handler == SIG_DFL             ? ", default after"
                        : now.sa_handler == count_limit_signal ? ", the caller's after"
                                                               : ", taken after";
                if (limit_signals_caught > 0) said += ", caught";
                return said;
            });
        EXPECT_EQ(result, row.expect);
        if (row.two_names) {
            EXPECT_TRUE(read_file(dir.file("other")) == before);
        }
    }
}

// Outputs written in place (a file of two names, appended to as well) on a file system that
// cannot reserve room: written as before there was a reservation, under both names.
TEST(File, OutputsInPlaceWhereNoRoomCanBeReserved)
{
    TempDir dir;
    const std::string out = dir.file("out"), other = dir.file("other");
    write_file(out, "old\n");
    ASSERT_EQ(link(out.c_str(), other.c_str()), 0);
    const std::string result = vyktest::in_child(vyktest::without_fallocate, [&] {
        std::string text;
        for (const char *mode : {"w", "a"}) {
            FILE *fp = FILE_open(out.c_str(), mode);
            if (fp == nullptr) return std::string("not opened: ") + std::strerror(errno);
            std::fputs("new\n", fp);
            const int closed = std::fclose(fp);
            text += std::string(mode) + (closed == 0 ? " written, " : " failed, ");
        }
        return text + read_file(other);
    });
    if (result.empty()) GTEST_SKIP() << "no seccomp filter can be installed here";
    EXPECT_EQ(result, "w written, a written, new\nnew\n");
}

// A failure that only the close reports (a file system that loses a write and says so at the
// close, as NFS does; here a close refused with EIO): an output in place of a file of two names
// puts the file back as it was through its name, under both names, also one that had cut its
// file shorter (it kept every byte of it).  An append is cut back, with the trailer it wrote
// over put back.
TEST(File, AFailureReportedByTheCloseUndoesTheOutput)
{
    const struct {
        const char *what;
        const char *mode;
        const char *before;
        const char *over;  // the trailer written over, or null
        const char *text;
        const char *after;
    } rows[] = {
        {"in place", "w", "old", nullptr, "newer text", "old"},
        {"in place, cut shorter", "w", "old text", nullptr, "new", "old text"},
        {"append", "a", "old\n", nullptr, "more", "old\n"},
        {"append over its trailer", "a", "old\nEND", "END", "more", "old\nEND"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        const std::string out = dir.file("out"), other = dir.file("other");
        write_file(out, row.before);
        ASSERT_EQ(link(out.c_str(), other.c_str()), 0);
        const std::string result = vyktest::in_child([] { return true; }, [&] {
            FILE *fp = FILE_open(out.c_str(), row.mode);
            if (fp == nullptr) return std::string("not opened");
            if (row.over && FILE_append_over(fp, row.over, std::strlen(row.over)) != 1)
                return std::string("no trailer");
            std::fputs(row.text, fp);
            if (!vyktest::refuse_call(__NR_close, EIO, FILE_fileno(fp))) return std::string();
            return std::string(std::fclose(fp) == 0 ? "closed" : "failed");
        });
        if (result.empty()) GTEST_SKIP() << "no seccomp filter can be installed here";
        EXPECT_EQ(result, "failed");
        EXPECT_EQ(read_file(out), row.after);
        EXPECT_EQ(read_file(other), row.after);
        EXPECT_EQ(vyktest::names_in(dir.path()), (std::vector<std::string>{"other", "out"}));
    }
}

namespace {

/// The hand-over between a writer whose close reports a lost write and another program waiting
/// to write its file: the writer says that its descriptor went, the other says when it tried
/// the lock.
int descriptor_went[2] = {-1, -1};
int lock_tried[2] = {-1, -1};

/// Between the going of the writer's descriptor and its close's failure: the other program
/// tries the file's lock, and the writer waits until it did.
void let_the_other_program_try()
{
    char c = 'w';
    if (write(descriptor_went[1], &c, 1) != 1 || read(lock_tried[0], &c, 1) != 1) _exit(6);
}

/// The other program: once the writer's descriptor went, it takes the file's lock (the file
/// layer's), at once or after waiting for it, and writes its own output over what it finds:
/// what it says of that.
std::string other_program(const std::string &out)
{
    char c = 0;
    if (read(descriptor_went[0], &c, 1) != 1) return "never tried";
    const int fd = open(out.c_str(), O_RDWR | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool at_once = fd >= 0 && fcntl(fd, F_OFD_SETLK, &lock) == 0;
    if (!at_once && (write(lock_tried[1], "w", 1) != 1 || fcntl(fd, F_OFD_SETLKW, &lock) != 0))
        return "no lock";
    char found[64] = "";
    const ssize_t n = pread(fd, found, sizeof found - 1, 0);
    const std::string text = "the other program's output";
    if (n < 0 || ftruncate(fd, 0) != 0 ||
        pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
        return "not written";
    if (at_once && write(lock_tried[1], "a", 1) != 1) return "no answer";
    return std::string(at_once ? "at once" : "after waiting") + ", found " + found;
}

}  // namespace

// A close that reports a lost write lets its descriptor go all the same, and with the last
// descriptor of the file goes its lock: the output (in place, a file of two names) is undone
// before its lock goes, so that another program waiting to write the file takes the lock only
// once the file is as it was, and its own output is then whole.  The close here lets the
// descriptor go and then fails (a seccomp filter's trap), the other program trying the lock in
// between; the hand-over is through pipes.
TEST(File, AnOutputIsUndoneBeforeItsLockGoes)
{
    TempDir dir;
    const std::string out = dir.file("out"), other = dir.file("other");
    write_file(out, "old text");
    ASSERT_EQ(link(out.c_str(), other.c_str()), 0);
    ASSERT_EQ(pipe(descriptor_went), 0);
    ASSERT_EQ(pipe(lock_tried), 0);
    int said[2];
    ASSERT_EQ(pipe(said), 0);
    std::fflush(nullptr);
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        close(descriptor_went[1]);
        close(lock_tried[0]);
        close(said[0]);
        const std::string text = other_program(out);
        _exit(write(said[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0
                                                                                            : 1);
    }
    // The writer holds only its own ends: either's end reaches the other.
    close(descriptor_went[0]);
    close(lock_tried[1]);
    close(said[1]);
    const std::string result = vyktest::in_child([] { return true; }, [&] {
        FILE *fp = FILE_open(out.c_str(), "w");
        if (fp == nullptr) return std::string("not opened");
        std::fputs("the writer's output", fp);
        if (!vyktest::close_loses_write(FILE_fileno(fp), let_the_other_program_try))
            return std::string();
        return std::string(std::fclose(fp) == 0 ? "closed" : "failed");
    });
    close(descriptor_went[1]);
    close(lock_tried[0]);
    const std::string program_said = vyktest::read_to_end(said[0]);
    close(said[0]);
    int status = 0;
    ASSERT_EQ(waitpid(program, &status, 0), program);
    if (result.empty()) GTEST_SKIP() << "no seccomp filter can be installed here";
    EXPECT_EQ(result, "failed");
    EXPECT_EQ(program_said, "after waiting, found old text");
    EXPECT_EQ(read_file(out), "the other program's output");
    EXPECT_EQ(read_file(other), "the other program's output");
}

// Without /proc (a mount namespace of its own with an empty file system over it): an append
// that writes over its file's trailer still reads the file's end (through the file's name,
// which leads to the very file appended to) and puts it back when it fails.
TEST(File, AppendOverTheEndWithoutProc)
{
    TempDir dir;
    const std::string out = dir.file("out");
    const std::string result = vyktest::in_child(
        [] {
            return vyktest::private_mounts() &&
                   mount("none", "/proc", "tmpfs", 0, "size=16k") == 0;
        },
        [&] {
            std::string text;
            for (const int failed : {0, 1}) {
                write_file(out, "before");
                FILE *fp = FILE_open(out.c_str(), "a");
                if (fp == nullptr) return std::string("not opened");
                text += std::to_string(FILE_append_over(fp, "re", 2)) + " ";
                std::fputs("+new", fp);
                FILE_close_output(fp, -1, failed);
                text += read_file(out) + "\n";
            }
            return text;
        });
    if (result.empty()) GTEST_SKIP() << "no mount namespace here: /proc cannot be hidden";
    EXPECT_EQ(result, "1 befo+new\n1 before\n");
}

namespace {

/// A row of the full-disk table: dir/out (a file of two names, out and other) written on a
/// full disk with FILE_open and a plain fclose.
struct FullDiskRow {
    const char *what;
    const char *mode;
    std::string before;          // the file before
    const char *early;           // written, then a seek, so that the output writes over its
                                 // file before its close; nullptr: held to the close
    const char *trailer;         // an append's trailer written over (FILE_append_over)
    size_t size;                 // bytes written then
    size_t room;                 // the disk's room
    bool may_read;               // the writer may read its file (else the file is the writer's,
                                 // of two names, that it may write but not read)
    const char *expect;          // "failed kept" or "written new"
};

const FullDiskRow FULL_DISK_ROWS[] = {
    {"held_too_long", "w", vyktest::yesterdays_file(), nullptr, nullptr, 20000, 0, true,
     "failed kept"},
    {"held_fits_in_the_files_room", "w", vyktest::yesterdays_file(), nullptr, nullptr, 6, 0, true,
     "written new"},
    {"begun_over_a_shorter_file", "w", "old\n", "begun", nullptr, 20000, 0, true, "failed kept"},
    {"begun_over_a_longer_file", "w", vyktest::yesterdays_file(), "b", nullptr, 65536,
     vyktest::LATE_DISK_ROOM, true, "failed kept"},
    {"begun_over_a_longer_file_no_room_beside_it", "w", vyktest::yesterdays_file(), "b", nullptr,
     20000, 0, true, "failed kept"},
    {"a_file_the_writer_may_not_read", "w", vyktest::yesterdays_file(), nullptr, nullptr, 20000,
     0, false, "failed kept"},
    {"append", "a", vyktest::yesterdays_file(), nullptr, nullptr, 20000, 0, true, "failed kept"},
    {"append_over_its_trailer", "a", vyktest::yesterdays_file() + "END", nullptr, "END", 20000, 0,
     true, "failed kept"},
};

/// The full-disk table's parameter: a row, and whether the file system reserves room.
using FullDiskCase = std::tuple<size_t, bool>;

class OutputsOnAFullDisk : public ::testing::TestWithParam<FullDiskCase> {};

std::string full_disk_case_name(const ::testing::TestParamInfo<FullDiskCase> &info)
{
    return std::string(FULL_DISK_ROWS[std::get<0>(info.param)].what) +
           (std::get<1>(info.param) ? "_reserving" : "_without_reservation");
}

/// Writes a full-disk row's output on the disk full (as the row's writer, on a file system that
/// reserves room or not): what became of it, "" when the writer cannot be made here.
std::string write_on_full_disk(const FullDiskRow &row, bool reserving, const std::string &full)
{
    if (!row.may_read && !vyktest::become_user(OTHER_UID, OTHER_GID)) return "";
    if (!reserving && !vyktest::without_fallocate()) return "";
    const std::string out = full + "/out";
    FILE *fp = FILE_open(out.c_str(), row.mode);
    if (fp == nullptr) return "not opened";
    if (row.trailer && FILE_append_over(fp, row.trailer, std::strlen(row.trailer)) != 1)
        return "trailer not found";
    std::string text;
    if (row.early) {
        text = row.early;
        std::fputs(row.early, fp);
        if (std::fflush(fp) != 0 || std::fseek(fp, 0, SEEK_END) != 0) return "not begun";
    }
    const std::string rest(row.size, 'n');
    text += rest;
    std::fwrite(rest.data(), 1, rest.size(), fp);
    const int closed = std::fclose(fp);
    if (!row.may_read && chmod(out.c_str(), 0600) != 0) return "not readable";
    const std::string now = read_file(out);
    std::string result = std::string(closed == 0 ? "written" : "failed") +
                         (now == row.before ? " kept" : now == text ? " new" : " changed");
    if (read_file(full + "/other") != now) result += ", names differ";
    for (const std::string &name : vyktest::names_in(full))
        if (name != "out" && name != "other" && name != "filler") result += ", stray " + name;
    return result;
}

}  // namespace

// An output in place (a file of two names) and an append whose disk fills while they write,
// on a file system that reserves room and on one that cannot (fallocate refused, as ext2, vfat
// and NFS before 4.2 refuse it): the file stays as it was under both names, byte for byte,
// with nothing beside it, whether the output held everything until its close or began writing
// over its file before (a seek) over a file shorter or longer than what it held then, and
// whether the writer may read the file or only write it.  An append, also one over its file's
// trailer, is cut back.  An output that fits in the file's own room is written.
TEST_P(OutputsOnAFullDisk, KeepTheFileTheyWereToReplace)
{
    const FullDiskRow &row = FULL_DISK_ROWS[std::get<0>(GetParam())];
    const bool reserving = std::get<1>(GetParam());
    const std::string result = vyktest::on_full_disk(
        [&](const std::string &full) {
            if (full.empty()) return std::string("no disk");
            const std::string made = write_on_full_disk(row, reserving, full);
            return made.empty() ? std::string("no writer") : made;
        },
        row.room,
        [&](const std::string &full) {
            write_file(full + "/out", row.before);
            // The writer's own file, which it may write but not read, on a disk it reaches.
            if (!row.may_read &&
                (chmod((full + "/..").c_str(), 0711) != 0 ||
                 chown((full + "/out").c_str(), OTHER_UID, OTHER_GID) != 0 ||
                 chmod((full + "/out").c_str(), 0200) != 0)) {}
            if (link((full + "/out").c_str(), (full + "/other").c_str()) != 0) {}
        });
    if (result == "no disk") GTEST_SKIP() << "no mount namespace here: a full disk cannot be made";
    if (result == "no writer")
        GTEST_SKIP() << (row.may_read ? "no seccomp filter can be installed here"
                                      : "another user needs root");
    EXPECT_EQ(result, row.expect);
}

INSTANTIATE_TEST_SUITE_P(File, OutputsOnAFullDisk,
                         ::testing::Combine(::testing::Range(size_t{0}, std::size(FULL_DISK_ROWS)),
                                            ::testing::Bool()),
                         full_disk_case_name);

namespace {

constexpr size_t MIB = size_t{1} << 20;

/// n bytes of a big file's content from offset at: one letter per 4096-byte block, lower case
/// for the file before and upper case for the output, so that the two differ at every byte.
std::string big_content(bool output, size_t at, size_t n)
{
    std::string text;
    text.reserve(n);
    for (size_t end = at + n; at < end;) {
        const size_t block_end = std::min(end, (at / 4096 + 1) * 4096);
        text.append(block_end - at, static_cast<char>((output ? 'A' : 'a') + at / 4096 % 26));
        at = block_end;
    }
    return text;
}

/// What the file at path holds: "old" (the content before, of old_size bytes), "new" (the
/// output, of new_size bytes) or "changed, N bytes".
std::string big_file_is(const std::string &path, size_t old_size, size_t new_size)
{
    FILE *fp = std::fopen(path.c_str(), "rb");
    if (fp == nullptr) return "gone";
    bool old = true, fresh = true;
    size_t size = 0;
    std::string piece(MIB, '\0');
    for (size_t n; (n = std::fread(piece.data(), 1, piece.size(), fp)) > 0; size += n) {
        const std::string_view got(piece.data(), n);
        old = old && size + n <= old_size && got == big_content(false, size, n);
        fresh = fresh && size + n <= new_size && got == big_content(true, size, n);
    }
    std::fclose(fp);
    return old && size == old_size     ? "old"
           : fresh && size == new_size ? "new"
                                       : "changed, " + std::to_string(size) + " bytes";
}

/// A row of the outputs in place whose old bytes may find no room: dir/out, a file of two
/// names (out and other) of before bytes, written over by an output of size bytes on a disk
/// with no room left but what the file takes and room bytes.
struct NoRoomRow {
    const char *what;
    size_t before, size;
    bool tmpdir_full;  // the temporary files' folder (TMPDIR) is the full disk too
    bool sigterm;      // the writer is stopped by SIGTERM after its writes, before its close
    const char *expect;
    size_t room = 0;
    bool begun = false;       // begins writing over its file after its first MiB (a seek)
    bool no_tmpfile = false;  // the file system makes no unnamed files (as NFS and CIFS)
};

const NoRoomRow NO_ROOM_ROWS[] = {
    {"past_what_it_holds", 66 * MIB, 65 * MIB, true, false,
     "failed, named, old"},
    {"past_what_it_holds_then_SIGTERM", 66 * MIB, 65 * MIB, true, true,
     "SIGTERM, named, old"},
    {"held_to_its_close", 40 * MIB, 30 * MIB, true, false, "failed, named, old"},
    {"room_among_the_temporary_files", 66 * MIB, 65 * MIB, false, false,
     "written, new"},
    {"room_among_the_temporary_files_then_SIGTERM", 66 * MIB, 65 * MIB, false, true,
     "SIGTERM, old"},
    // Memory keeps what it can of the old bytes (60 MiB beside the 4 held, 63 beside the
    // first MiB of one begun early, 64 beside an empty output); the rest needs room beside it.
    {"memory_and_room_beside_it", 66 * MIB, 4 * MIB, true, false, "written, new", 8 * MIB},
    {"memory_and_room_beside_it_begun_then_SIGTERM", 66 * MIB, 4 * MIB, true, true,
     "SIGTERM, old", 8 * MIB, true},
    {"empty_output_memory_and_room_beside_it", 66 * MIB, 0, true, false, "written, new",
     4 * MIB},
    {"memory_and_a_named_file_beside_it", 66 * MIB, 4 * MIB, true, false, "written, new",
     8 * MIB, false, true},
    {"memory_and_a_named_file_beside_it_begun_then_SIGTERM", 66 * MIB, 4 * MIB, true, true,
     "SIGTERM, old", 8 * MIB, true, true},
};

class OutputsInPlaceWithoutRoomForTheOldBytes : public ::testing::TestWithParam<size_t> {};

std::string no_room_row_name(const ::testing::TestParamInfo<size_t> &info)
{
    return NO_ROOM_ROWS[info.param].what;
}

/// Writes a row's output in a child process of its own (TMPDIR set as the row says, spare
/// when it has room) and tells what became of it and of the file.
std::string write_without_room(const NoRoomRow &row, const std::string &full,
                               const std::string &spare)
{
    const std::string out = full + "/out";
    setenv("TMPDIR", row.tmpdir_full ? full.c_str() : spare.c_str(), 1);
    int err[2];
    if (pipe(err) != 0) return "no pipe";
    std::fflush(nullptr);
    const pid_t writer = fork();
    if (writer < 0) return "no fork";
    if (writer == 0) {
        signal(SIGTERM, SIG_DFL);
        dup2(err[1], 2);
        if (row.no_tmpfile && !vyktest::without_tmpfile()) _exit(3);
        FILE *fp = FILE_open(out.c_str(), "w");
        if (fp == nullptr) _exit(2);
        for (size_t at = 0; at < row.size; at += MIB) {
            const std::string piece = big_content(true, at, std::min(MIB, row.size - at));
            if (std::fwrite(piece.data(), 1, piece.size(), fp) != piece.size()) break;
            if (row.begun && at == 0 && (std::fflush(fp) != 0 || std::fseek(fp, 0, SEEK_END) != 0))
                break;
        }
        if (row.sigterm) raise(SIGTERM);
        _exit(std::fclose(fp) == 0 ? 0 : 1);
    }
    close(err[1]);
    const std::string said = vyktest::read_to_end(err[0]);
    close(err[0]);
    int status = 0;
    waitpid(writer, &status, 0);
    std::string result = WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM ? "SIGTERM"
                         : !WIFEXITED(status)       ? "crashed"
                         : WEXITSTATUS(status) == 0 ? "written"
                         : WEXITSTATUS(status) == 1 ? "failed"
                         : WEXITSTATUS(status) == 3 ? "no seccomp"
                                                    : "not opened";
    if (vyktest::has(said, out + " is left as it was: no room to keep the bytes it would write over"))
        result += ", named";
    else if (vyktest::has(said, out + " is left as it was: "))
        result += ", refused";  // for another reason
    result += ", " + big_file_is(out, row.before, row.size);
    struct stat one, two;
    if (stat(out.c_str(), &one) != 0 || stat((full + "/other").c_str(), &two) != 0 ||
        one.st_ino != two.st_ino)
        result += ", the names part";
    for (const std::string &name : vyktest::names_in(full))
        if (name != "out" && name != "other" && name != "filler") result += ", stray " + name;
    return result;
}

}  // namespace

// An output in place (a file of two names) over a file that it may read, on a disk that has no
// room but the file's own (the output fits in it), whose temporary files' folder is full too:
// where the bytes it would write over cannot be kept (the memory it may hold is taken by what
// it holds, and there is no room for them in the file's folder or among the temporary files),
// it never writes over the file: it fails before, naming why, and the file stays whole under
// both names, whether the output is past what it holds in memory or held to its close, closed
// or stopped by SIGTERM.  Where the temporary files have room the bytes are kept there and the
// output is written, or put back from there by SIGTERM.  Memory keeps what it can of them, so
// that only the rest needs room: beside the file, in an unnamed file or, where the file system
// makes none, a named one removed at once (nothing is left beside the file either way).
TEST_P(OutputsInPlaceWithoutRoomForTheOldBytes, NeverWriteOverTheFile)
{
    const NoRoomRow &row = NO_ROOM_ROWS[GetParam()];
    TempDir spare;
    const std::string result = vyktest::on_full_disk(
        [&](const std::string &full) {
            return full.empty() ? std::string("no disk") : write_without_room(row, full, spare.path());
        },
        row.room,
        [&](const std::string &full) {
            FILE *fp = std::fopen((full + "/out").c_str(), "wb");
            for (size_t at = 0; fp != nullptr && at < row.before; at += MIB) {
                const std::string piece = big_content(false, at, std::min(MIB, row.before - at));
                std::fwrite(piece.data(), 1, piece.size(), fp);
            }
            if (fp != nullptr) std::fclose(fp);
            if (link((full + "/out").c_str(), (full + "/other").c_str()) != 0) {}
        },
        vyktest::DiskKind::tmpfs, row.before + row.room + 2 * MIB);
    if (result == "no disk") GTEST_SKIP() << "no mount namespace here: a full disk cannot be made";
    if (result.rfind("no seccomp", 0) == 0) GTEST_SKIP() << "no seccomp filter can be installed here";
    EXPECT_EQ(result, row.expect);
}

INSTANTIATE_TEST_SUITE_P(File, OutputsInPlaceWithoutRoomForTheOldBytes,
                         ::testing::Range<size_t>(0, std::size(NO_ROOM_ROWS)), no_room_row_name);

namespace {

/// The file-size limit of the outputs over a file larger than it: within a block of a big
/// file, so that a part of the old bytes put back runs past it.
constexpr size_t LOW_LIMIT = 3 * MIB + 1000;
/// The file larger than the limit, and what an output in place holds in memory here (the old
/// bytes of an output begun early are then kept half in memory, half in a file of their own,
/// which fits under the limit).
constexpr size_t LARGE_FILE = 4 * MIB;
constexpr size_t LOW_HELD_MAX = 2 * MIB;

/// A writer over a file larger than the limit: what it writes over it, and how it ends.
struct LargeFileRow {
    const char *what;
    const char *mode;
    size_t size;        // bytes written (after the trailer written over, for an append)
    bool over;          // an append that first writes over the file's last bytes
    bool gap;           // skips from its second MiB to the middle of it, reads back what it wrote
    bool sigterm;       // stopped by SIGTERM after its writes, before its close
    const char *expect;
};

/// What out holds after a large-file row: the output (written up to size, zeros over a gap).
std::string large_file_output(const LargeFileRow &row)
{
    std::string text = big_content(true, 0, row.size);
    if (row.gap) std::fill(text.begin() + MIB, text.begin() + MIB + MIB / 2, '\0');
    return text;
}

/// Writes a large-file row's output over out (a file of two names) under the low limit, in a
/// child of its own: how the writer ended.
std::string write_large_file_row(const LargeFileRow &row, const std::string &out)
{
    std::fflush(nullptr);
    const pid_t writer = fork();
    if (writer < 0) return "no fork";
    if (writer == 0) {
        const struct rlimit limit = {LOW_LIMIT, LOW_LIMIT};
        signal(SIGXFSZ, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(4);
        output_set_held_max(LOW_HELD_MAX);
        FILE *fp = FILE_open(out.c_str(), row.mode);
        if (fp == nullptr) _exit(2);
        if (row.over) {
            const std::string tail = big_content(false, LARGE_FILE - 3, 3);
            FILE_append_over(fp, tail.data(), tail.size());
        }
        // Written over begun early (a seek), so that the old bytes are kept half in memory.
        const std::string text = large_file_output(row);
        const size_t early = row.over ? 0 : 4096;
        std::fwrite(text.data(), 1, early, fp);
        if (!row.over && (std::fflush(fp) != 0 || std::fseek(fp, 0, SEEK_END) != 0)) _exit(3);
        for (size_t at = early; at < text.size();) {
            if (row.gap && at == MIB) {
                at += MIB / 2;
                if (std::fseek(fp, static_cast<long>(at), SEEK_SET) != 0) _exit(3);
            }
            const size_t n = std::min(MIB - at % MIB, text.size() - at);
            if (std::fwrite(text.data() + at, 1, n, fp) != n) break;
            at += n;
        }
        if (row.sigterm && std::fflush(fp) == 0) raise(SIGTERM);
        if (row.gap) {
            std::string back(text.size() + 1, '\0');
            if (std::fseek(fp, 0, SEEK_END) != 0 ||
                std::ftell(fp) != static_cast<long>(text.size()) ||
                std::fseek(fp, 0, SEEK_SET) != 0 ||
                std::fread(back.data(), 1, back.size(), fp) != text.size() ||
                back.compare(0, text.size(), text) != 0)
                _exit(5);
        }
        _exit(std::fclose(fp) == 0 ? 0 : 1);
    }
    int status = 0;
    if (waitpid(writer, &status, 0) != writer) return "not waited for";
    if (WIFSIGNALED(status)) return std::string("ended by ") + strsignal(WTERMSIG(status));
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return code == 0 ? "written" : code == 1 ? "failed" : "writer's error " + std::to_string(code);
}

}  // namespace

// A file larger than the file-size limit (ulimit -f), of two names (written in place), is
// never cut shorter before an output over it ends whole: no undoing could grow it back, and
// the undoing writes nothing past the limit (where the output could not have changed a byte,
// and where the kernel refuses a write even within the file).  So an output that passes the
// limit fails, and one stopped by SIGTERM before its close is undone, with the file as it was
// under both names (its old bytes kept half in memory, half in a file beside it); an append
// over its last bytes (a trailer) leaves them.  An output that shrinks the file is written:
// the file ends where the output ends, and what the output reads back is what it wrote, zeros
// where it skipped, never the old bytes after it.
TEST(File, AFileLargerThanTheSizeLimitIsKeptUntilTheOutputEnds)
{
    const LargeFileRow rows[] = {
        {"passes the limit", "w", LARGE_FILE, false, false, false, "failed, old"},
        {"stopped by SIGTERM below the limit", "w", 2 * MIB, false, false, true,
         "ended by Terminated, old"},
        {"an append over its trailer", "a", 4096, true, false, false, "failed, old"},
        {"shrinks it", "w", 2 * MIB, false, false, false, "written, new"},
        {"shrinks it, skips and reads back", "w+", 2 * MIB, false, true, false, "written, new"},
    };
    for (const LargeFileRow &row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        const std::string out = dir.file("out"), other = dir.file("other");
        const std::string before = big_content(false, 0, LARGE_FILE);
        write_file(out, before);
        ASSERT_EQ(link(out.c_str(), other.c_str()), 0);
        std::string result = write_large_file_row(row, out);
        const std::string now = read_file(out);
        result += now == before                   ? ", old"
                  : now == large_file_output(row) ? ", new"
                                                  : ", changed to " + std::to_string(now.size()) +
                                                        " bytes";
        EXPECT_EQ(result, row.expect);
        EXPECT_TRUE(read_file(other) == now);
        EXPECT_EQ(vyktest::names_in(dir.path()), (std::vector<std::string>{"other", "out"}));
    }
}

namespace {

/// What a writer says while another program holds the lock of out.
std::string waiting_for_lock(const std::string &out)
{
    return "FILE_open: waiting for another program writing " + out + " (at most 60 seconds)\n";
}

/// A second writer of a file that another program holds the lock of: a child process that
/// opens it with a mode, writes a text and closes it (exit status 0 when the close succeeds),
/// what it said (its standard error; its standard output goes nowhere) once it said it waits or
/// ended, and that stream's end.
struct SecondWriter {
    pid_t pid = -1;
    int out = -1;
    std::string said;
};

/// Starts the second writer of out, which first runs first (letting go of what the child must
/// not hold), and reads what it says until it says it waits for the lock, or ends.
SecondWriter start_second_writer(const std::string &out, const char *mode, const char *text,
                                 const std::function<void()> &first)
{
    SecondWriter w;
    int said[2];
    if (pipe(said) != 0) return w;
    std::fflush(nullptr);
    w.pid = fork();
    if (w.pid == 0) {
        first();
        close(said[0]);
        dup2(said[1], 2);
        if (!std::freopen("/dev/null", "w", stdout)) _exit(3);
        FILE *fp = FILE_open(out.c_str(), mode);
        if (fp == nullptr) _exit(2);
        std::fputs(text, fp);
        _exit(std::fclose(fp) == 0 ? 0 : 1);
    }
    close(said[1]);
    w.out = said[0];
    char chunk[256];
    for (ssize_t n; !vyktest::has(w.said, waiting_for_lock(out)) &&
                    (n = read(w.out, chunk, sizeof chunk)) > 0;)
        w.said.append(chunk, static_cast<size_t>(n));
    return w;
}

/// Waits for the second writer to end, taking the rest of what it says: its wait status.
int end_second_writer(SecondWriter &w)
{
    int status = -1;
    if (w.out >= 0) w.said += vyktest::read_to_end(w.out);
    if (w.pid > 0) waitpid(w.pid, &status, 0);
    close(w.out);
    return status;
}

}  // namespace

// Appends to one file take turns: while another program holds the file's lock an append
// waits, saying so, and writes once the lock is let go; this program appending to a file it
// is appending to already is refused with a message.
TEST(File, AppendsToOneFileTakeTurns)
{
    TempDir dir;
    const std::string out = dir.file("out");
    write_file(out, "first\n");
    vyktest::FileLock held(out);
    ASSERT_TRUE(held.held());
    // The test's lock stays the test's.
    SecondWriter second = start_second_writer(out, "a", "second\n", [&] { held.release(); });
    ASSERT_GE(second.pid, 0);
    EXPECT_EQ(second.said, waiting_for_lock(out));
    EXPECT_EQ(read_file(out), "first\n");  // the append waits
    held.release();
    const int status = end_second_writer(second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_file(out), "first\nsecond\n");

    FILE *first = FILE_open(out.c_str(), "a");
    ASSERT_NE(first, nullptr);
    const std::string err = vyktest::stderr_of([&] { EXPECT_EQ(FILE_open(out.c_str(), "a"), nullptr); });
    EXPECT_EQ(err, "FILE_open: " + out + " is being written by this program already\n");
    EXPECT_EQ(std::fclose(first), 0);
}

// A batch run (its messages at the batch default: print, error and warn) whose output another
// program is writing says that it waits, on standard error, once, and writes once the lock is
// let go: an append, and an output in place (a file of two names) held to its close.
TEST(File, ABatchRunNamesItsWaitOnce)
{
    for (const char *mode : {"a", "w"}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const std::string out = dir.file("out");
        write_file(out, "first\n");
        ASSERT_EQ(link(out.c_str(), dir.file("other").c_str()), 0);
        vyktest::FileLock held(out);
        ASSERT_TRUE(held.held());
        SecondWriter second = start_second_writer(out, mode, "second\n", [&] {
            held.release();
            MESS_set(MESS_USER_SET, M_PRINT | M_ERROR | M_WARN);
        });
        ASSERT_GE(second.pid, 0);
        held.release();
        const int status = end_second_writer(second);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(second.said, waiting_for_lock(out));
        EXPECT_EQ(read_file(out), mode[0] == 'a' ? "first\nsecond\n" : "second\n");
    }
}

// Two programs writing one file in place (a file of two names) take turns as appends do: the
// second waits for the lock of the first, which is writing over the file (past what it holds
// in memory), says so, and writes once the first has ended; the file ends as one whole output,
// the second's, under both names.
TEST(File, OutputsInPlaceTakeTurns)
{
    TempDir dir;
    const std::string out = dir.file("out"), other = dir.file("other");
    write_file(out, "old file\n");
    ASSERT_EQ(link(out.c_str(), other.c_str()), 0);
    int begun[2], go[2];
    ASSERT_EQ(pipe(begun), 0);
    ASSERT_EQ(pipe(go), 0);
    std::fflush(nullptr);
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        close(begun[0]);
        close(go[1]);
        FILE *fp = FILE_open(out.c_str(), "w");
        if (fp == nullptr) _exit(2);
        std::fputs("first output, begun\n", fp);
        if (std::fseek(fp, 0, SEEK_END) != 0 || std::fflush(fp) != 0) _exit(3);
        char c = 0;
        if (write(begun[1], "b", 1) != 1 || read(go[0], &c, 1) != 1) _exit(4);
        std::fputs("first output, ended\n", fp);
        _exit(std::fclose(fp) == 0 ? 0 : 1);
    }
    close(begun[1]);
    close(go[0]);
    char c = 0;
    ASSERT_EQ(read(begun[0], &c, 1), 1);
    close(begun[0]);
    EXPECT_EQ(read_file(other), "first output, begun\n");
    SecondWriter second = start_second_writer(out, "w", "second output\n", [&] { close(go[1]); });
    ASSERT_GE(second.pid, 0);
    EXPECT_EQ(second.said, waiting_for_lock(out));
    EXPECT_EQ(read_file(other), "first output, begun\n");  // the second waits
    ASSERT_EQ(write(go[1], "g", 1), 1);
    close(go[1]);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    status = end_second_writer(second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_file(out), "second output\n");
    EXPECT_EQ(read_file(other), "second output\n");
    EXPECT_EQ(vyktest::names_in(dir.path()), (std::vector<std::string>{"other", "out"}));
}

// Two programs writing one file in place (a file of two names), each holding its output in
// memory, never wait for each other: the lock is taken when an output begins writing over its
// file, here at its close.  The second, opened and closed while the first is open, writes at
// once without a word (it would give up at once if it had to wait); the first, closed after,
// writes the file as one whole output of its own under both names.
TEST(File, OutputsHeldInMemoryDoNotWaitForEachOther)
{
    TempDir dir;
    const std::string out = dir.file("out"), other = dir.file("other");
    write_file(out, "old file\n");
    ASSERT_EQ(link(out.c_str(), other.c_str()), 0);
    int opened[2], go[2];
    ASSERT_EQ(pipe(opened), 0);
    ASSERT_EQ(pipe(go), 0);
    std::fflush(nullptr);
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        close(opened[0]);
        close(go[1]);
        FILE *fp = FILE_open(out.c_str(), "w");
        if (fp == nullptr) _exit(2);
        std::fputs("first output\n", fp);
        char c = 0;
        if (std::fflush(fp) != 0 || write(opened[1], "o", 1) != 1 || read(go[0], &c, 1) != 1)
            _exit(3);
        _exit(std::fclose(fp) == 0 ? 0 : 1);
    }
    close(opened[1]);
    close(go[0]);
    char c = 0;
    ASSERT_EQ(read(opened[0], &c, 1), 1);
    close(opened[0]);
    SecondWriter second = start_second_writer(out, "w", "second output\n", [&] {
        close(go[1]);
        FILE_set_lock_wait(0);
    });
    ASSERT_GE(second.pid, 0);
    int status = end_second_writer(second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(second.said, "");
    EXPECT_EQ(read_file(other), "second output\n");
    ASSERT_EQ(write(go[1], "g", 1), 1);
    close(go[1]);
    ASSERT_EQ(waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_file(out), "first output\n");
    EXPECT_EQ(read_file(other), "first output\n");
    EXPECT_EQ(vyktest::names_in(dir.path()), (std::vector<std::string>{"other", "out"}));
}

// A wait for another program's lock has an end: an append, a netCDF file changed in place and
// an output in place (a file of two names), whose file another program (here a lock of the
// test's own) holds past the wait (set short here; a minute at start) are refused naming the
// file, and the file stays as it was.
TEST(File, AWaitForAnotherProgramsLockEnds)
{
    TempDir dir;
    const std::string cdl = dir.file("f.cdl"), nc = dir.file("f.nc");
    write_file(cdl, "netcdf f {\nvariables:\n\tfloat x ;\ndata:\n x = 1 ;\n}\n");
    ASSERT_EQ(vyktest::run("ncgen -b -k nc3 -o " + vyktest::quote(nc) + " " + vyktest::quote(cdl)).status, 0);
    const std::string text = read_file(nc);
    struct Row {
        const char *what, *who;
        std::function<bool(const std::string &)> change;  // true when it was made
    };
    const Row rows[] = {
        {"append", "FILE_open",
         [](const std::string &path) {
             FILE *fp = FILE_open(path.c_str(), "a");
             if (fp == nullptr) return false;
             std::fputs("more", fp);
             return std::fclose(fp) == 0;
         }},
        {"netCDF change", "CDF_open",
         [](const std::string &path) { return CDF_open(path.c_str(), 2) >= 0 && CDF_close() == 0; }},
        {"output in place", "FILE_open",
         [](const std::string &path) {
             if (link(path.c_str(), (path + ".two").c_str()) != 0) return false;
             FILE *fp = FILE_open(path.c_str(), "w");
             if (fp == nullptr) return false;
             std::fputs("more", fp);
             return std::fclose(fp) == 0;
         }},
    };
    FILE_set_lock_wait(1);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const std::string out = dir.file(std::string(row.what) + ".nc");
        write_file(out, text);
        vyktest::FileLock held(out);
        ASSERT_TRUE(held.held());
        vyktest::CaptureStdio cap;
        EXPECT_FALSE(row.change(out));
        cap.finish();
        EXPECT_EQ(cap.out() + cap.err(),
                  std::string(row.who) + ": waiting for another program writing " + out +
                      " (at most 1 seconds)\n" + row.who + ": " + out +
                      " is still being written by another program after 1 seconds; not written\n");
        EXPECT_EQ(read_file(out), text);
    }
}
