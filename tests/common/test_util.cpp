/*
 * Gives the tests their process-level helpers: temporary folders, scoped changes to the current
 * folder, the environment and the standard streams, shell commands run with their output captured,
 * child processes such as a private Xvfb or a tool read line by line, and a watch on allocations
 * through the address sanitizer's hooks. The second half makes output fail on purpose. A forked
 * child gets a private mount namespace holding a nearly full tmpfs or ext2 disk, or seccomp
 * filters that refuse or trap chosen system calls. run_on_output_fault ties these together: it
 * runs a command against a full device node or a full disk and sums up, in a short string, whether
 * the command failed, whether it named its output, and what it left behind.
 */
#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <stdio_ext.h>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <iterator>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <csignal>
#include <poll.h>
#include <sched.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/ucontext.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vyktest {

namespace {

// A function-local static is built on first use, so at_each_test works from other files' static
// initialisers whatever their order.
std::vector<void (*)()> &test_starts()
{
    static std::vector<void (*)()> starts;
    return starts;
}

}  // namespace

bool at_each_test(void (*start)())
{
    test_starts().push_back(start);
    // The start is run once at once, as the program's start would, and again before every test
    // through start_test. Returning true lets a call initialise a static.
    start();
    return true;
}

void start_test()
{
    for (void (*start)() : test_starts()) start();
}

TempDir::TempDir()
{
    char tmpl[] = "/tmp/vyktest.XXXXXX";
    // mkdtemp fills in the XXXXXX in place; with no folder no test can go on.
    if (!mkdtemp(tmpl)) abort();
    path_ = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of a destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string &name) const { return path_ + "/" + name; }

InDir::InDir(const std::string &dir)
{
    char buf[4096];
    // Falls back to / when the current folder cannot be named.
    saved_ = getcwd(buf, sizeof buf) ? buf : "/";
    EXPECT_EQ(chdir(dir.c_str()), 0) << dir;
}

// A failed return is reported against the running test.
InDir::~InDir() { EXPECT_EQ(chdir(saved_.c_str()), 0) << saved_; }

SavedEnv::SavedEnv(const char *const *first, const char *const *last)
{
    for (; first != last; ++first) {
        const char *name = *first;
        const char *value = std::getenv(name);
        // It is recorded whether each name was set, so that one that was unset is removed again
        // rather than set empty.
        saved_.push_back({name, value != nullptr, value ? value : ""});
    }
}

SavedEnv::~SavedEnv()
{
    bool zone = false;
    for (const Saved &s : saved_) {
        if (s.set) setenv(s.name.c_str(), s.value.c_str(), 1);
        else unsetenv(s.name.c_str());
        zone = zone || s.name == "TZ";
    }
    // tzset makes later time conversions use the restored TZ, not the zone the test set.
    if (zone) tzset();
}

StdinFrom::StdinFrom(const std::string &file)
{
    std::fflush(stdin);
    // The copy is taken at descriptor 3 or above, so it never takes a standard stream's place;
    // CLOEXEC keeps it out of the programs a test runs.
    saved_ = fcntl(0, F_DUPFD_CLOEXEC, 3);
    ok_ = saved_ >= 0 && std::freopen(file.c_str(), "r", stdin) != nullptr;
}

StdinFrom::~StdinFrom()
{
    if (saved_ < 0) return;
    // Drops what stdin read ahead from the file, so reading after the restore starts in the
    // original input; clearerr then clears the end of file met in it.
    __fpurge(stdin);
    dup2(saved_, 0);
    close(saved_);
    std::clearerr(stdin);
}

std::string quote(const std::string &text)
{
    std::string q = "'";
    for (char c : text) {
        // Each ' closes the quote, adds an escaped quote and opens the quote again: it's becomes
        // 'it'\''s'.
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

RunResult ncpdq(const std::string &order, const std::string &in, const std::string &out)
{
    // -O lets ncpdq overwrite out, and -a gives the new order of the dimensions.
    return run("ncpdq -O -a " + quote(order) + " " + quote(in) + " " + quote(out));
}

bool has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

int count(const std::string &text, const std::string &part)
{
    int n = 0;
    // The search resumes one character after each match, so matches may overlap: count("aaa",
    // "aa") is 2. An empty part counts size + 1.
    for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) n++;
    return n;
}

bool has_line(const std::vector<std::string> &lines, const std::string &line)
{
    for (const std::string &l : lines)
        if (l == line) return true;
    return false;
}

std::string read_file(const std::string &path)
{
    // A missing or unreadable file reads as empty.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const std::string &path, const std::string &content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}

std::vector<std::string> names_in(const std::string &dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    // A missing folder gives an empty list; the names are sorted so that lists compare equal
    // whatever the directory order.
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

RunResult run(const std::string &command, const std::string &input)
{
    TempDir dir;
    write_file(dir.file("in"), input);
    // The subshell makes the redirections apply to the whole command, pipes and && included; input
    // is always a file, empty when none is given.
    std::string line = "(" + command + ") <" + dir.file("in") + " >" + dir.file("out") + " 2>" +
                       dir.file("err");
    // Flushing every stdio buffer makes what this process has written so far come before the
    // command's output.
    fflush(nullptr);
    int st = std::system(line.c_str());
    RunResult r;
    if (st != -1) {
        // The exit code, or 128 plus the signal as a shell reports it (SIGKILL gives 137). When
        // system itself fails, status keeps RunResult's default.
        if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
        else if (WIFSIGNALED(st)) r.status = 128 + WTERMSIG(st);
    }
    r.out = read_file(dir.file("out"));
    r.err = read_file(dir.file("err"));
    return r;
}

std::string tool(const std::string &name) { return std::string(VYK_TEST_TOOLS_DIR) + "/" + name; }

std::string data(const std::string &name) { return std::string(VYK_TEST_DATA_DIR) + "/" + name; }

CaptureStdio::CaptureStdio()
{
    char o[] = "/tmp/vykout.XXXXXX", e[] = "/tmp/vykerr.XXXXXX";
    int fo = mkstemp(o), fe = mkstemp(e);
    out_path_ = o;
    err_path_ = e;
    // Flushing first sends earlier output to the real streams, not into the capture.
    fflush(stdout);
    fflush(stderr);
    // The descriptors themselves are redirected, so direct writes and child processes are captured
    // too, not only stdio.
    saved_out_ = dup(1);
    saved_err_ = dup(2);
    dup2(fo, 1);
    dup2(fe, 2);
    close(fo);
    close(fe);
}

void CaptureStdio::finish()
{
    // done_ makes finish run once, so a test may call it early to read the output, and the
    // destructor then does nothing.
    if (done_) return;
    done_ = true;
    // Buffered text is flushed into the capture files before the descriptors are put back.
    fflush(stdout);
    fflush(stderr);
    dup2(saved_out_, 1);
    dup2(saved_err_, 2);
    close(saved_out_);
    close(saved_err_);
    out_ = read_file(out_path_);
    err_ = read_file(err_path_);
    unlink(out_path_.c_str());
    unlink(err_path_.c_str());
}

CaptureStdio::~CaptureStdio() { finish(); }

PrivateX::PrivateX(const std::string &screen, bool set_display)
{
    // DISPLAY is remembered so the destructor can restore it, or unset it when there was none.
    if (const char *d = std::getenv("DISPLAY")) {
        had_display_ = true;
        saved_display_ = d;
    }
    int fds[2];
    if (pipe(fds) != 0) return;
    fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        const std::string fd = std::to_string(fds[1]);
        // -displayfd makes Xvfb pick a free display and write its number and a newline to the
        // pipe. -noreset keeps the server up when its last client leaves.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char *>(nullptr));
        // 127, as shells use, when Xvfb cannot be started.
        _exit(127);
    }
    // With the write end closed here, a server that ends before writing gives end of file instead
    // of a read that never returns.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // With no number, name_ stays empty and DISPLAY is left alone.
    if (!number.empty()) {
        name_ = ":" + number;
        if (set_display) use();
    }
}

void PrivateX::use() const
{
    setenv("DISPLAY", name_.c_str(), 1);
}

PrivateX::~PrivateX()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Reaping the server ends it before DISPLAY is put back.
        waitpid(pid_, nullptr, 0);
    }
    if (had_display_) setenv("DISPLAY", saved_display_.c_str(), 1);
    else unsetenv("DISPLAY");
}

ByteStream::ByteStream(const std::string &content)
{
    fp_ = tmpfile();
    if (fp_ != nullptr) {
        fwrite(content.data(), 1, content.size(), fp_);
        // Rewinding makes reads start at the first byte; tmpfile's file goes away when it is
        // closed.
        rewind(fp_);
    }
}

ByteStream::~ByteStream()
{
    if (fp_ != nullptr) fclose(fp_);
}

ToolProcess::ToolProcess(const std::string &path, const std::vector<std::string> &args,
                         const std::vector<std::string> &env, bool with_stderr)
{
    int fds[2];
    if (pipe(fds) != 0) return;
    fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        if (with_stderr) dup2(fds[1], 2);
        // The pipe end is closed unless it already is descriptor 1 or 2 itself.
        if (fds[1] != 1 && fds[1] != 2) close(fds[1]);
        for (const std::string &e : env) {
            const size_t eq = e.find('=');
            // NAME=value entries are added to the inherited environment; an entry without '=' is
            // ignored.
            if (eq != std::string::npos) setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
        }
        std::vector<char *> argv{const_cast<char *>(path.c_str())};
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        // execv does not search PATH, so path must name the program; it is also argv[0].
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    fd_ = fds[0];
}

ToolProcess::~ToolProcess()
{
    if (fd_ >= 0) close(fd_);
    // A child that status or running has already reaped is not killed again.
    if (pid_ > 0 && !ended_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool ToolProcess::line(std::string &out, int timeout_ms)
{
    for (;;) {
        const size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            out = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            // all_ keeps every line that has been returned, in order.
            all_ += out + "\n";
            return true;
        }
        if (fd_ < 0) return false;
        pollfd p{fd_, POLLIN, 0};
        // A timeout or a poll error gives false and keeps any partial line in buffer_ for a later
        // call.
        if (poll(&p, 1, timeout_ms) <= 0) return false;
        char chunk[512];
        const ssize_t n = read(fd_, chunk, sizeof chunk);
        if (n <= 0) {
            close(fd_);
            fd_ = -1;
            // At end of file, an unterminated last line gets a newline so that the next turn
            // returns it; after that, line gives false.
            if (!buffer_.empty()) buffer_ += '\n';
            continue;
        }
        buffer_.append(chunk, static_cast<size_t>(n));
    }
}

std::string ToolProcess::wait_for(const std::string &prefix, int timeout_ms)
{
    std::string l;
    // The timeout is for each line, not for the whole wait. Lines without the prefix are consumed,
    // though all_ keeps them.
    while (line(l, timeout_ms))
        if (l.compare(0, prefix.size(), prefix) == 0) return l;
    return "";
}

std::vector<std::string> ToolProcess::rest(int timeout_ms)
{
    std::vector<std::string> lines;
    std::string l;
    while (line(l, timeout_ms)) lines.push_back(l);
    return lines;
}

bool ToolProcess::running()
{
    int st = 0;
    if (pid_ <= 0 || ended_) return false;
    // WNOHANG returns 0 while the child runs; anything but its pid counts as still running.
    if (waitpid(pid_, &st, WNOHANG) != pid_) return true;
    ended_ = true;
    // As in run: the exit code, or 128 plus the signal.
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return false;
}

int ToolProcess::status(int limit_ms)
{
    if (limit_ms >= 0) {
        // Checks every 100 ms: a limit of 250 means up to three sleeps, 300 ms in all, then -1
        // when the child is still running.
        for (int waited = 0; waited < limit_ms && running(); waited += 100) usleep(100000);
        return ended_ ? status_ : -1;
    }
    int st = 0;
    if (ended_) return status_;
    // A negative limit blocks until the child ends.
    if (pid_ <= 0 || waitpid(pid_, &st, 0) != pid_) return -1;
    ended_ = true;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return status_;
}

}  // namespace vyktest

// ---------------------------------------------------------------------------------------------
// Allocation watch
// ---------------------------------------------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's interface (its header does not come with every compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void *, size_t), void (*free_hook)(const volatile void *));
#define VYK_ALLOCATION_HOOKS 1
#endif

namespace {

// Atomics, because the hooks can be called from any thread.
std::atomic<bool> watching{false};
std::atomic<size_t> largest_allocation{0};

[[maybe_unused]] void on_allocation(const volatile void *, size_t size)
{
    if (!watching.load(std::memory_order_relaxed)) return;
    size_t seen = largest_allocation.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, and the loop stops once size is no longer larger, so the
    // largest single request is kept and not the total.
    while (size > seen && !largest_allocation.compare_exchange_weak(seen, size)) {
    }
}

[[maybe_unused]] void on_release(const volatile void *) {}

}  // namespace

namespace vyktest {

AllocationWatch::AllocationWatch()
{
#ifdef VYK_ALLOCATION_HOOKS
    // The hooks cannot be removed: they are installed once and switched on and off.
    static const bool installed =
        (__sanitizer_install_malloc_and_free_hooks(on_allocation, on_release), true);
    (void)installed;
#endif
    // Without the sanitizer nothing calls on_allocation, so largest stays 0.
    largest_allocation = 0;
    watching = true;
}

// Switches the shared flag off, and for any other watch still alive as well.
AllocationWatch::~AllocationWatch() { watching = false; }

size_t AllocationWatch::largest() const { return largest_allocation.load(); }

}  // namespace vyktest

// ---------------------------------------------------------------------------------------------
// A full disk
// ---------------------------------------------------------------------------------------------

namespace {

/// The file that fills a full disk.
constexpr const char *FILLER = "filler";

bool write_proc(const char *file, const std::string &text)
{
    const int fd = open(file, O_WRONLY);
    if (fd < 0) return false;
    // The whole text goes in one write, as the uid and gid map files require.
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

/// Size of the ext2 image of a full disk.
constexpr int EXT2_IMAGE_KIB = 1024;

// In the child: mounts a small file system of kind on dir (an ext2 made in the image file
// image); false when it cannot be mounted here.
bool mount_small_disk(const std::string &dir, const std::string &image, vyktest::DiskKind kind,
                      size_t tmpfs_bytes)
{
    if (kind == vyktest::DiskKind::tmpfs) {
        // tmpfs gets 64 KiB when no size is asked for.
        const std::string size = "size=" + std::to_string(tmpfs_bytes > 0 ? tmpfs_bytes : 65536);
        return mount("tmpfs", dir.c_str(), "tmpfs", 0, size.c_str()) == 0;
    }
    const std::string img = vyktest::quote(image);
    // -m 0 reserves no blocks for root, so filling from this process takes the whole disk; -F lets
    // mkfs use a regular file.
    return vyktest::run("truncate -s " + std::to_string(EXT2_IMAGE_KIB) + "K " + img +
                        " && mkfs.ext2 -q -F -m 0 " + img)
                   .status == 0 &&
           vyktest::run("mount -o loop " + img + " " + vyktest::quote(dir)).status == 0 &&
           rmdir((dir + "/lost+found").c_str()) == 0;  // the disk holds only what is put there
}

// In the child: a private mount namespace with a full file system of kind on dir (its image,
// where it needs one, in image), room bytes (whole pages) left, setup's files on it; false
// when none can be made.
bool make_full_disk(const std::string &dir, const std::string &image, size_t room,
                    const std::function<void(const std::string &dir)> &setup,
                    vyktest::DiskKind kind, size_t tmpfs_bytes)
{
    // The namespace comes first, so the mount is seen only by this child and goes away with it.
    if (!vyktest::private_mounts() || !mount_small_disk(dir, image, kind, tmpfs_bytes))
        return false;
    // setup's files are written before filling, so they already have their room.
    if (setup) setup(dir);
    // Every block taken by a file of filler.
    const int fd = open((dir + "/" + FILLER).c_str(), O_WRONLY | O_CREAT, 0600);
    if (fd < 0) return false;
    const std::string block(4096, 'f');
    off_t size = 0;
    // 4096-byte writes until one fails, then single bytes to take what is left of the last block.
    for (ssize_t n; (n = write(fd, block.data(), block.size())) > 0;) size += n;
    while (write(fd, block.data(), 1) > 0) size++;
    // Freeing room bytes from the end of the filler; a room larger than the filler empties it.
    // Room 0 leaves the disk completely full.
    const off_t keep = size > static_cast<off_t>(room) ? size - static_cast<off_t>(room) : 0;
    const bool made = room == 0 || ftruncate(fd, keep) == 0;
    close(fd);
    return made;
}

}  // namespace

namespace vyktest {

bool private_mounts()
{
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    // A plain mount namespace needs privilege. Failing that, a new user namespace makes this
    // process root there, with 0 mapped to its own uid and gid.
    if (unshare(CLONE_NEWNS) != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        // The kernel requires setgroups to be denied before an unprivileged process may write
        // gid_map.
        write_proc("/proc/self/setgroups", "deny");
        if (!write_proc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !write_proc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    // Makes every mount private, so mounts made here never spread back to the parent's namespace.
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

bool become_user(uid_t uid, gid_t gid, const std::vector<gid_t> &groups)
{
    // Groups first, then the gid, then the uid: once the uid is dropped, the other two calls would
    // be refused.
    return getuid() == 0 && setgroups(groups.size(), groups.data()) == 0 &&
           setresgid(gid, gid, gid) == 0 && setresuid(uid, uid, uid) == 0;
}

std::string read_to_end(int fd)
{
    std::string text;
    char chunk[512];
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<size_t>(n));
    return text;
}

std::string in_child(const std::function<bool()> &prepare,
                     const std::function<std::string()> &body)
{
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return "no fork";
    if (pid == 0) {
        close(fds[0]);
        // body runs only when prepare succeeds; otherwise the child sends empty text.
        std::string text = prepare() ? body() : std::string();
        if (text.empty()) text = "\n";  // nothing made: told apart from a child that said nothing
        const bool sent =
            write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        // _exit skips atexit handlers and the flushing of stdio buffers copied from the parent.
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    const std::string text = read_to_end(fds[0]);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that was signalled, or that could not send its whole text, gives "crashed".
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "crashed";
    // A lone newline maps back to empty: prepare failed or body returned nothing.
    return text == "\n" ? "" : text;
}

FileLock::FileLock(const std::string &path)
{
    fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // An open-file-description lock conflicts even with other opens in this process and goes with
    // release's close. l_len 0 covers the whole file, and F_SETLK does not wait, so a lock held
    // elsewhere leaves held_ false.
    held_ = fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &lock) == 0;
}

void FileLock::release()
{
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    held_ = false;
}

std::string on_full_disk(const std::function<std::string(const std::string &dir)> &body,
                         size_t room, const std::function<void(const std::string &dir)> &setup,
                         DiskKind kind, size_t tmpfs_bytes)
{
    // The folders are made in the parent; the mount lives only in the child's namespace, so top's
    // removal sees a plain folder.
    TempDir top;
    const std::string dir = top.file("full");
    mkdir(dir.c_str(), 0700);
    // The disk is made inside body, so a disk that cannot be made reaches body as an empty dir
    // rather than as no answer.
    return in_child([] { return true; }, [&] {
        return body(make_full_disk(dir, top.file("disk.img"), room, setup, kind, tmpfs_bytes)
                        ? dir
                        : "");
    });
}

/// In a child: installs the seccomp filter of n instructions, which the programs it runs
/// inherit; false where it cannot be installed.
static bool install_filter(struct sock_filter *filter, size_t n)
{
    struct sock_fprog program = {static_cast<unsigned short>(n), filter};
    // An unprivileged process must set no_new_privs before it may install a filter; the filter
    // then holds across fork and exec.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

/// The architecture the filters check, the one this program runs on; 0 where no filter is
/// made (an architecture whose system calls they do not know).
#if defined(__x86_64__)
constexpr unsigned FILTER_ARCH = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned FILTER_ARCH = AUDIT_ARCH_AARCH64;
#else
constexpr unsigned FILTER_ARCH = 0;
#endif

/// In a child: installs a filter that meets the system call nr (only where its first argument
/// is arg, when arg is not negative) with action; false where it cannot be installed.
static bool filter_call(long nr, long arg, uint32_t action)
{
    constexpr unsigned arch = FILTER_ARCH;
    if (arch == 0) return false;
    // The first argument's low word (both architectures are little-endian), then its high word.
    const auto low = static_cast<uint32_t>(static_cast<uint64_t>(arg));
    const auto high = static_cast<uint32_t>(static_cast<uint64_t>(arg) >> 32);
    const unsigned char any = arg < 0 ? 1 : 0;  // jumps over the argument's checks
    // Jumps count from the next instruction. Another architecture is allowed, and a different call
    // number jumps 6 from index 4 to the final ALLOW. When any is set, the jump of 4 from index 5
    // reaches the action; otherwise a mismatch of either word goes on to ALLOW.
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(nr), 0, 6),
        BPF_JUMP(BPF_JMP | BPF_JA, any ? 4u : 0u, 0, 0),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, low, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[0]) + 4),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, high, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, action),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    return install_filter(filter, std::size(filter));
}

bool refuse_call(long nr, int err, long arg)
{
    // err is kept within SECCOMP_RET_DATA, so the call returns -1 with errno err.
    return filter_call(nr, arg,
                       SECCOMP_RET_ERRNO | (static_cast<uint32_t>(err) & SECCOMP_RET_DATA));
}

namespace {

/// The descriptor whose next close lets it go and fails (close_loses_write), what runs in
/// between, and whether that close came.
int losing_fd = -1;
void (*losing_between)() = nullptr;
volatile sig_atomic_t losing_done = 0;

/// The SIGSYS of a close of losing_fd, which the filter stopped: the descriptor goes (through
/// close_range, which the filter lets by), then the first such close fails with EIO and later
/// ones succeed, as the close's result that the handler leaves in its return register says.
void lose_at_close(int, siginfo_t *, void *context)
{
    const int saved = errno;
    // close_range is not filtered, so the descriptor really goes even though the close was
    // stopped.
    syscall(SYS_close_range, losing_fd, losing_fd, 0);
    long result = 0;
    // Only the first close runs between and fails with EIO; later closes return 0.
    if (!losing_done) {
        losing_done = 1;
        if (losing_between) losing_between();
        result = -EIO;
    }
    auto *uc = static_cast<ucontext_t *>(context);
#if defined(__x86_64__)
    // The value in the return register becomes the trapped call's result, and libc turns -EIO into
    // errno EIO.
    uc->uc_mcontext.gregs[REG_RAX] = result;
#elif defined(__aarch64__)
    uc->uc_mcontext.regs[0] = static_cast<unsigned long long>(result);
#endif
    // errno is put back because the system call and between may change it.
    errno = saved;
}

}  // namespace

bool close_loses_write(int fd, void (*between)())
{
    losing_fd = fd;
    losing_between = between;
    losing_done = 0;
    struct sigaction sa {};
    sa.sa_sigaction = lose_at_close;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    // The handler is in place before the filter, so the first trapped close meets it rather than
    // SIGSYS's default action.
    return sigaction(SIGSYS, &sa, nullptr) == 0 && filter_call(__NR_close, fd, SECCOMP_RET_TRAP);
}

// fallocate is refused with EOPNOTSUPP, so a writer meets a file system without it.
bool without_fallocate() { return refuse_call(__NR_fallocate, EOPNOTSUPP); }

bool without_tmpfile()
{
    constexpr unsigned arch = FILTER_ARCH;
    // No filter can be made here, so false.
    if (arch == 0) return false;
    // openat's flags (its third argument; they fit in its low word) with O_TMPFILE's own bit.
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, static_cast<uint32_t>(O_TMPFILE & ~O_DIRECTORY), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    return install_filter(filter, std::size(filter));
}

const char *fault_name(OutputFault fault)
{
    switch (fault) {
    case OutputFault::full_disk: return "full disk";
    case OutputFault::short_disk: return "short disk";
    case OutputFault::late_disk: return "late disk";
    case OutputFault::full_device: return "full device";
    }
    // Reached only by a value outside the four faults.
    return "";
}

std::string run_on_output_fault(OutputFault fault, const std::string &name,
                                const std::function<std::string(const std::string &path)> &command,
                                const std::string *old)
{
    // The outcome is "status 0" or "failed", then "named" or "silent" by whether the path appears
    // in the command's output.
    auto outcome = [](const RunResult &r, const std::string &path) {
        return std::string(r.status == 0 ? "status 0" : "failed") +
               (has(r.err + r.out, path) ? " named" : " silent");
    };
    if (fault == OutputFault::full_device) {
        // A node of its own: the system's /dev/full is never handed to a writer.
        TempDir dir;
        const std::string path = dir.file(name);
        // 1, 7 are /dev/full's device numbers, so writes fail with ENOSPC. An empty answer means
        // the fault cannot be made here.
        if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) return "";
        const RunResult r = run(command(path));
        struct stat sb;
        // The node counts as kept only while it is still the same character device; a writer that
        // replaced it with a file gives "lost".
        const bool kept = lstat(path.c_str(), &sb) == 0 && S_ISCHR(sb.st_mode) &&
                          sb.st_rdev == makedev(1, 7);
        return outcome(r, path) + (kept ? " kept" : " lost");
    }
    // Only the full disk leaves no room.
    const size_t room = fault == OutputFault::short_disk  ? SHORT_DISK_ROOM
                        : fault == OutputFault::late_disk ? LATE_DISK_ROOM
                                                          : 0;
    const std::string text = on_full_disk(
        [&](const std::string &dir) {
            // "no disk" stands apart from any outcome, so the last line can turn it into the empty
            // answer.
            if (dir.empty()) return std::string("no disk");
            const std::string path = dir + "/" + name;
            const RunResult r = run(command(path));
            struct stat sb;
            std::string left;
            // Then "gone", "kept" or "changed" against the old file, or the size left, followed by
            // each stray name other than the output and the filler; for example "failed named
            // kept".
            if (lstat(path.c_str(), &sb) != 0)
                left = " gone";
            else if (old)
                left = read_file(path) == *old ? " kept" : " changed";
            else
                left = " left " + std::to_string(sb.st_size) + " bytes";
            for (const std::string &other : names_in(dir))
                if (other != name && other != FILLER) left += " stray " + other;
            return outcome(r, path) + left;
        },
        room,
        [&](const std::string &dir) {
            // The old file is written before the filler takes the rest of the disk.
            if (old) write_file(dir + "/" + name, *old);
        });
    return text == "no disk" ? "" : text;
}

}  // namespace vyktest
