// Helpers shared by the test programs: scratch directories, running commands, reading files.
#ifndef VYK_TEST_UTIL_H
#define VYK_TEST_UTIL_H

#include <cstdio>
#include <sys/types.h>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace vyktest {

/// Enters what a test program sets at its start (a flag, a resource), done again before each
/// of its tests once the library's records are reset (test_main.cpp): every test of the
/// program starts from that state.  Used as an initialiser:
///     const bool on_etc = vyktest::at_each_test(+[] { RES_put("file_path", ...); });
bool at_each_test(void (*start)());

/// Runs what at_each_test entered, in the order entered.
void start_test();

/// A fresh directory under /tmp, removed with its contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    /// path() + "/" + name
    std::string file(const std::string &name) const;

private:
    std::string path_;
};

/// Works in dir for the life of the object: the working directory is changed to dir, and back
/// when the object goes (a change that fails fails the test).
class InDir {
public:
    explicit InDir(const std::string &dir);
    ~InDir();
    InDir(const InDir &) = delete;
    InDir &operator=(const InDir &) = delete;

private:
    std::string saved_;
};

/// The environment variables named, as they are when the object is made, given back (their
/// values, or their absence) when it goes: a test that sets or removes variables declares one
/// first, naming them.
class SavedEnv {
public:
    SavedEnv(std::initializer_list<const char *> names) : SavedEnv(names.begin(), names.end()) {}
    SavedEnv(const char *const *first, const char *const *last);
    ~SavedEnv();
    SavedEnv(const SavedEnv &) = delete;
    SavedEnv &operator=(const SavedEnv &) = delete;

private:
    struct Saved {
        std::string name;
        bool set;
        std::string value;
    };
    std::vector<Saved> saved_;
};

/// Reads the standard input from file for the life of the object (ok() says whether it could
/// be opened), and gives the program's own back when it goes, nothing of the file left in the
/// stream's buffer.
class StdinFrom {
public:
    explicit StdinFrom(const std::string &file);
    ~StdinFrom();
    StdinFrom(const StdinFrom &) = delete;
    StdinFrom &operator=(const StdinFrom &) = delete;
    bool ok() const { return ok_; }

private:
    int saved_ = -1;
    bool ok_ = false;
};

struct RunResult {
    int status = -1;   // exit status, or 128 + signal number
    std::string out;   // standard output
    std::string err;   // standard error
};

/// Runs a shell command line with the given text on its standard input.
RunResult run(const std::string &command, const std::string &input = "");

/// Path of a test-only driver program built from tests/tools.
std::string tool(const std::string &name);

/// Path of a fixture in tests/data.
std::string data(const std::string &name);

std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &content);
/// The names in a directory (hidden ones too, not "." and ".."), sorted.
std::vector<std::string> names_in(const std::string &dir);

/// Quotes a text for the shell.
std::string quote(const std::string &text);

/// out made from the netCDF file in with its dimensions reordered as ncpdq -a order reorders
/// them (nco: a producer's tool), the first of them made the unlimited one.
RunResult ncpdq(const std::string &order, const std::string &in, const std::string &out);

/// True when part occurs in text.
bool has(const std::string &text, const std::string &part);
/// How often part occurs in text (overlapping occurrences counted).
int count(const std::string &text, const std::string &part);
/// True when one of the lines is line.
bool has_line(const std::vector<std::string> &lines, const std::string &line);

/// Captures what a piece of code writes to standard output and standard error (file level).
class CaptureStdio {
public:
    CaptureStdio();
    ~CaptureStdio();
    /// Stops capturing and returns the captured texts.
    void finish();
    const std::string &out() const { return out_; }
    const std::string &err() const { return err_; }

private:
    int saved_out_ = -1, saved_err_ = -1;
    std::string out_path_, err_path_, out_, err_;
    bool done_ = false;
};

/// What f writes to standard error (standard output is captured and dropped).
template <class F> std::string stderr_of(F f)
{
    CaptureStdio cap;
    f();
    cap.finish();
    return cap.err();
}

/// An X server of the test's own (Xvfb on a free display, chosen by the server), made the
/// DISPLAY for as long as the object lives (unless set_display is false: then the caller names
/// the server itself, or calls use()).  Tests that read pixels back from the screen use it,
/// so that windows of tests running beside them cannot cover what they capture.
class PrivateX {
public:
    explicit PrivateX(const std::string &screen = "1024x768x24", bool set_display = true);
    ~PrivateX();
    PrivateX(const PrivateX &) = delete;
    PrivateX &operator=(const PrivateX &) = delete;
    /// ":N", or empty when the server could not be started.
    const std::string &name() const { return name_; }
    /// Makes this process's own X11 calls use the server.
    void use() const;

private:
    int pid_ = -1;
    std::string name_, saved_display_;
    bool had_display_ = false;
};

/// A stream holding the given bytes, read from the start (a temporary file).
class ByteStream {
public:
    explicit ByteStream(const std::string &content);
    ~ByteStream();
    ByteStream(const ByteStream &) = delete;
    ByteStream &operator=(const ByteStream &) = delete;
    FILE *get() const { return fp_; }

private:
    FILE *fp_ = nullptr;
};

/// A program running beside the test, its standard output read line by line (standard error
/// stays the test's, unless it is read too).  The program is killed when the object goes,
/// unless it has ended.
class ToolProcess {
public:
    /// Runs path with args; env holds "NAME=value" settings added to the environment; with
    /// with_stderr its standard error is read with its standard output.
    ToolProcess(const std::string &path, const std::vector<std::string> &args,
                const std::vector<std::string> &env = {}, bool with_stderr = false);
    ~ToolProcess();
    ToolProcess(const ToolProcess &) = delete;
    ToolProcess &operator=(const ToolProcess &) = delete;
    /// The next line, waiting at most timeout_ms; false at the end of the output or on time-out.
    bool line(std::string &out, int timeout_ms);
    /// The next line that begins with prefix, skipping others; empty when none comes in time.
    std::string wait_for(const std::string &prefix, int timeout_ms = 20000);
    /// Every remaining line, up to the end of the output (each waited for at most timeout_ms).
    std::vector<std::string> rest(int timeout_ms = 20000);
    /// Whether the program is still running (once it has ended, status() gives its status at
    /// once).
    bool running();
    /// The exit status once the program has ended (128 + signal when killed); with limit_ms,
    /// -1 when it has not ended within about that long (a program that never ends then fails
    /// the test instead of hanging it).
    int status(int limit_ms = -1);
    /// Everything read so far.
    const std::string &output() const { return all_; }
    /// True once the end of the output was read (every writer closed it).
    bool output_closed() const { return fd_ < 0; }

private:
    int pid_ = -1;
    int fd_ = -1;
    bool ended_ = false;
    int status_ = -1;
    std::string buffer_, all_;
};

/// The file system of a full disk: a tmpfs, or a small ext2 (a file system that cannot reserve
/// room, as vfat and NFS before 4.2 cannot) made in an image file and mounted through a loop
/// device, its lost+found removed so that it holds only what is put there.
enum class DiskKind { tmpfs, ext2 };

/// Runs body in a child process with a full file system: a tiny file system (kind) mounted over
/// a directory in a private mount namespace (unshare, with a user namespace when not root) and
/// filled to its last byte, or to room bytes before it (whole pages); body gets that directory
/// and returns a text, which comes back here.  setup, when given, puts files on the file system
/// before it is filled.  A tmpfs holds tmpfs_bytes (64 KiB when 0: room for small files; more
/// for files of many megabytes).  Where no mount namespace can be made (or no loop device, for
/// ext2), body gets "" and writes to /dev/full instead (its files cannot be looked at then).  A
/// body that crashes gives "crashed".
std::string on_full_disk(const std::function<std::string(const std::string &dir)> &body,
                         size_t room = 0,
                         const std::function<void(const std::string &dir)> &setup = nullptr,
                         DiskKind kind = DiskKind::tmpfs, size_t tmpfs_bytes = 0);

/// Runs body in a child process after prepare (run in the child first) and gives back body's
/// text; "" when prepare fails (what the body needs cannot be made here), "crashed" when the
/// child dies.  Rows that need another user or mounts of their own run their work this way.
std::string in_child(const std::function<bool()> &prepare,
                     const std::function<std::string()> &body);
/// Everything read from fd until its end (every writer closed it).
std::string read_to_end(int fd);
/// In a child: a mount namespace of its own, its mounts private (with a user namespace when not
/// root); false when none can be made.
bool private_mounts();
/// In a child: the system call nr refused with err (only where its first argument is arg, when
/// arg is not negative), by a seccomp filter that the programs it runs inherit; false where
/// none can be installed.
bool refuse_call(long nr, int err, long arg = -1);
/// In a child: the next close of fd lets the descriptor go, as every close does, and then fails
/// with EIO, as on a file system that reports a lost write only at the close (NFS); between,
/// when given, runs after the descriptor went and before the close returns (in a signal
/// handler: async-signal-safe calls only).  Later closes of a descriptor of that number
/// succeed.  False where that cannot be done (no seccomp filter can be installed).
bool close_loses_write(int fd, void (*between)() = nullptr);
/// In a child: the fallocate call refused as a file system that cannot reserve room refuses it
/// (ext2, vfat, NFS before 4.2: EOPNOTSUPP); false where that cannot be done.
bool without_fallocate();
/// In a child: unnamed files refused as a file system that makes none refuses them (NFS, CIFS:
/// an openat with O_TMPFILE fails with EOPNOTSUPP); false where that cannot be done.
bool without_tmpfile();
/// In a child run by root: becomes user uid with group gid and the supplementary groups given;
/// false when that cannot be done (not root).
bool become_user(uid_t uid, gid_t gid, const std::vector<gid_t> &groups = {});

/// The write lock of a file, held as another program writing it would hold it (the file layer's
/// lock), for the life of the object or until release().  A child forked without exec that is
/// not to hold it calls release() (its copy of the descriptor goes; the parent's lock stays).
class FileLock {
public:
    explicit FileLock(const std::string &path);
    ~FileLock() { release(); }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    bool held() const { return held_; }
    void release();

private:
    int fd_ = -1;
    bool held_ = false;
};

/// What an output can meet: a file system with no space left; one with a little space left (the
/// output begins and is cut); one with room for the first pages of an output (its header and
/// what the writer writes before its close fit, the rest does not), each a tmpfs of its own in
/// a private mount namespace; and a device that takes no byte, a node of the full device
/// (1, 7) made with mknod in a scratch directory of its own.
enum class OutputFault { full_disk, short_disk, late_disk, full_device };
constexpr OutputFault OUTPUT_FAULTS[] = {OutputFault::full_disk, OutputFault::short_disk,
                                         OutputFault::late_disk, OutputFault::full_device};
/// The fault's name, for traces ("full disk", ...).
const char *fault_name(OutputFault fault);
/// Bytes the short disk has left.
constexpr size_t SHORT_DISK_ROOM = 4096;
/// Bytes the late disk has left: the first four pages of an output.
constexpr size_t LATE_DISK_ROOM = 16384;

/// Runs the shell line that command(path) gives, which writes an output file at path, with
/// path on the fault, and tells what became of the run: "failed" (a non-zero status; else
/// "status 0"), "named" when its messages name path (else "silent"), then for a disk "gone"
/// when no file is left at path (else "left N bytes"), for the device "kept" while path is
/// still that device node (else "lost").  With old given, a file of that content stands at
/// path before the run (on a disk; the device is the device): the last word is then "kept"
/// when path holds it byte for byte afterwards (else "changed", or "gone").  On a disk, any
/// other file the run leaves beside path adds " stray NAME".  So a writer that does what it
/// should gives "failed named gone" or "failed named kept".  Empty when the fault cannot be
/// made here (no mount namespace, mknod refused).
std::string run_on_output_fault(OutputFault fault, const std::string &name,
                                const std::function<std::string(const std::string &path)> &command,
                                const std::string *old = nullptr);

/// Watches the allocations of this process while it lives: the size of the largest single
/// one.  It sees them through the address sanitizer's allocation hooks (the test builds use
/// it); in a build without the sanitizer it sees none.
class AllocationWatch {
public:
    AllocationWatch();
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch &) = delete;
    AllocationWatch &operator=(const AllocationWatch &) = delete;
    size_t largest() const;
};

}  // namespace vyktest

#endif
