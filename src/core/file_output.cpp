// Outputs: how a file opened for writing reaches its name.
//
// A file is replaced by a rename only where the rename keeps everything about it: a regular file
// of one name, the user's own, without set-id bits, whose group, permissions and extended
// attributes (access lists among them) a new file can take, in a directory where the user can
// make files, not a mount point, and not named through a symbolic link.  There the output is
// written under a temporary name beside the file (".NAME.part-XXXXXX") and takes the name's place
// when its stream is closed with every byte written, by FILE_close, FILE_close_output or a plain
// fclose alike: the stream's own close puts it in place.  An output that fails, one that its
// writer gives up, and one that the program leaves unfinished at its exit or on SIGTERM, SIGINT
// or SIGHUP is removed, and the file stays as it was.  A new name is made the same way.
//
// Everywhere else the name is opened in place by the kernel's own open, which follows a symbolic
// link itself (so that its protection of links in shared sticky directories applies) and keeps
// the file's names, owner, group, permissions and mount: a file of several names, another user's
// file, one whose group or permissions a new file could not take, a symbolic link, a mount point,
// a file in a directory where no file can be made.  Such an output keeps the file's bytes while
// it is held in memory (up to HELD_MAX bytes, until the stream reads or seeks); given up by
// then, it leaves the file as it was, and so does a disk that has no room for what it held (the
// room is taken before the file is changed, where the file system can reserve it).  Before it
// writes over the file it keeps the bytes it writes over: the first ones in memory (no more
// than it holds), the rest, where it cuts the file shorter before its close, in a file of its
// own (unnamed, beside the file or among the temporary files).  One that fails after it began
// writing, or that the program leaves unfinished at its exit or on a watched signal, is removed
// when it made the file, and otherwise the file is put back as it was, whatever the file
// system (one that cannot reserve room fills its disk in the middle of the write).  Where the
// old bytes cannot be kept (a file the user may write but not read) the output goes on only
// where the room for what it holds is reserved or free, and a failure then empties the file
// (what is left must not be taken for a whole output); so does a failure reported only by the
// close of an output that cut its file shorter.
//
// An append writes in place at the end of the file under the file's write lock, so that two
// programs appending to one file take turns (the second waits, and says so); an append that
// fails or is left unfinished (at the exit or on a watched signal) is cut back to where it
// began; a wait for another program's lock ends after a minute with a refusal.  Devices and FIFOs are written as
// they always were.
#include "vykfile.h"
#include "vykmess.h"
#include "file_internal.h"
#include "own_fd_internal.h"
#include "proc_internal.h"
#include "first_use_internal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

/// How an output reaches its file.
enum class Way { replace, in_place, append };

/// An output stream of this layer; the stream's cookie.
struct Output {
    Way way = Way::in_place;
    int fd = -1;             // the file written (the temporary file of a replacement)
    FILE *fp = nullptr;
    pid_t owner = 0;         // the process that ends it, and removes it when it exits unfinished
    bool failed = false;     // a write failed
    bool abandoned = false;  // given up: nothing more is written, and the close undoes it
    // A replacement: the directory (O_PATH), the temporary file's name and the name replaced in
    // it, and the output's entry in the list of temporary files.
    int dir = -1;
    std::string temp, base;
    int entry = -1;
    // In place and appends: the name opened, whether this output made the file, the file's
    // identity and where the output began (0 in place; the file's size for an append).
    std::string path;
    bool created = false;
    // In place: the file found keeps its bytes while the output is held in memory (held, up to
    // HELD_MAX bytes), until the output reads or moves, grows beyond that or ends whole; the
    // file is then emptied and written.  An output given up while held leaves it as it was.
    bool kept = false;
    std::string held;
    FileIdent id;
    off_t start = 0;
    // An append that writes over its file's trailer (FILE_append_over): the bytes cut off at
    // start, put back when the append is undone.
    std::string tail;
    // In place, once the output writes over the file it kept: the file as it was, put back when
    // the output is undone: its size (-1: not kept, the file is emptied), its first bytes, and
    // the bytes after them in a file of their own (rest), or -1 where they are still in the
    // file.
    off_t old_size = -1;
    std::string head;
    int rest = -1;
    int place = -1;  // its entry in the list of outputs in place, or -1
};

/// What undoes an output in place or an append on the file it found, as plain data that the
/// signal handler can use (pointers into the output's own strings).
struct Undo {
    bool append = false;
    off_t start = 0;             // an append: where it began
    const char *tail = nullptr;  // an append: the trailer written over, tail_size bytes
    size_t tail_size = 0;
    off_t old_size = -1;         // in place: the file as it was (Output's members of that name)
    const char *head = nullptr;
    size_t head_size = 0;
    int rest = -1;
};

/// Most bytes an output in place holds in memory before it writes over the file it found.
constexpr size_t HELD_MAX = size_t{64} << 20;
/// Bytes copied at a time between a file and the file that keeps its old bytes.
constexpr size_t COPY_CHUNK = size_t{64} << 10;

/// Longest part of the target's name kept in the temporary name, so that the temporary name
/// stays within the file system's limit.
constexpr size_t TEMP_BASE_MAX = 200;
/// "." NAME ".part-XXXXXX"
constexpr size_t TEMP_NAME_MAX = 1 + TEMP_BASE_MAX + 12;
/// Temporary files open at once that the signals remove; an output beyond them is written in
/// place.
constexpr int TEMP_LIST_MAX = 256;
/// The signals that remove the temporary files before they take their default action.
constexpr int WATCHED_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

/// A temporary file as the signal handler sees it: the handler only unlinks name in dir.
struct TempEntry {
    volatile sig_atomic_t used = 0;
    int dir = -1;
    pid_t owner = 0;
    char name[TEMP_NAME_MAX + 1] = "";
};

/// An output in place or an append as the signal handler sees it: the handler undoes it as the
/// exit does (a file it made goes while path still leads to it, a file it found is put back as
/// it was unless it is still kept as it was).
struct PlaceEntry {
    volatile sig_atomic_t used = 0;
    volatile sig_atomic_t kept = 0;
    int fd = -1;
    pid_t owner = 0;
    Undo undo;
    bool created = false;
    FileIdent id;
    char path[FILE_NAME_MAX + 1] = "";
};

// The component's state; the member initialisers are the start values.
struct State {
    /// The output streams open, by stream (each owns its cookie).
    std::map<FILE *, std::unique_ptr<Output>> outputs;
    /// The files this process holds the write lock of (device, inode).
    std::set<std::pair<dev_t, ino_t>> locked;
    /// The temporary files, for the signal handler.
    TempEntry temps[TEMP_LIST_MAX];
    /// The outputs in place and appends, for the signal handler.
    PlaceEntry places[TEMP_LIST_MAX];
    /// Whether the removal of unfinished outputs at exit is registered.
    bool exit_cleanup = false;
    /// Mixed into temporary names when the system gives no random bytes.
    uint64_t name_count = 0;
    /// Seconds an output waits for another program's lock on its file.
    int lock_wait = 60;
    /// The signal handler's buffer for putting back a file's old bytes.
    char handler_copy[COPY_CHUNK] = {};
};
// Never destroyed: the streams are flushed, and may be closed, after the static destructors
// have run at the exit.
State &state() { return vyk::first_use<State>(); }

/// What undoes o on the file it found.
Undo undo_of(const Output &o)
{
    Undo u;
    u.append = o.way == Way::append;
    u.start = o.start;
    u.tail = o.tail.data();
    u.tail_size = o.tail.size();
    u.old_size = o.old_size;
    u.head = o.head.data();
    u.head_size = o.head.size();
    u.rest = o.rest;
    return u;
}

/// Moves size bytes between buf and fd at offset at by op (pread or pwrite), a part at a time:
/// false when they could not all be moved.  Async-signal-safe.
template <typename Buf, typename Op>
bool move_all(Op op, int fd, Buf *buf, size_t size, off_t at)
{
    while (size > 0) {
        const ssize_t n = op(fd, buf, size, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buf += n;
        size -= static_cast<size_t>(n);
        at += n;
    }
    return true;
}

/// Writes size bytes at buf to fd at offset at (at its end where fd appends): false when they
/// could not all be written.  Async-signal-safe.
bool pwrite_all(int fd, const char *buf, size_t size, off_t at)
{
    return move_all(::pwrite, fd, buf, size, at);
}

/// Reads size bytes of fd from offset at into buf: false when they could not all be read.
/// Async-signal-safe.
bool pread_all(int fd, char *buf, size_t size, off_t at)
{
    return move_all(::pread, fd, buf, size, at);
}

/// Copies size bytes of from (from offset from_at) to to (at to_at) through buf: false when
/// they could not all be copied.  Async-signal-safe.
bool copy_bytes(int from, off_t from_at, int to, off_t to_at, off_t size, char *buf,
                size_t buf_size)
{
    while (size > 0) {
        const size_t n = size < static_cast<off_t>(buf_size) ? static_cast<size_t>(size) : buf_size;
        if (!pread_all(from, buf, n, from_at) || !pwrite_all(to, buf, n, to_at)) return false;
        from_at += static_cast<off_t>(n);
        to_at += static_cast<off_t>(n);
        size -= static_cast<off_t>(n);
    }
    return true;
}

/// Puts back the file that an output found, open on fd (u): an append is cut back to where it
/// began and the trailer it wrote over is put back; an output in place that kept the file's
/// bytes gives them back, in its old size, and one that could not (or whose putting back
/// fails) empties it, so that nobody takes what is left for a whole file.  A file that cannot
/// be cut stays as it is.  buf is for the copying.  Async-signal-safe.
void put_back(int fd, const Undo &u, char *buf, size_t buf_size)
{
    if (u.append) {
        if (ftruncate(fd, u.start) == 0 && u.tail_size > 0)
            pwrite_all(fd, u.tail, u.tail_size, u.start);  // at the end
        return;
    }
    const bool whole =
        u.old_size >= 0 && ftruncate(fd, u.old_size) == 0 &&
        pwrite_all(fd, u.head, u.head_size, 0) &&
        (u.rest < 0 || copy_bytes(u.rest, 0, fd, static_cast<off_t>(u.head_size),
                                  u.old_size - static_cast<off_t>(u.head_size), buf, buf_size));
    if (!whole && ftruncate(fd, 0) != 0) {}
}

/// The watched signals blocked for the life of the object (the list of temporary files changes).
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        for (const int sig : WATCHED_SIGNALS) sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &saved_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t saved_;
};

/// On a watched signal: the temporary files of this process go and its outputs in place and
/// appends are undone as at its exit, then the signal takes its default action.  Only
/// async-signal-safe calls.
void remove_temporaries(int sig)
{
    State &st = state();
    const pid_t me = getpid();
    for (const TempEntry &t : st.temps)
        if (t.used && t.owner == me) unlinkat(t.dir, t.name, 0);
    for (const PlaceEntry &p : st.places) {
        if (!p.used || p.owner != me || p.kept) continue;
        if (!p.created)
            put_back(p.fd, p.undo, st.handler_copy, sizeof st.handler_copy);
        else if (name_leads_to(p.path, p.id))
            unlink(p.path);
    }
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);  // delivered when the handler returns
}

/// Gives each watched signal whose action is the plain handler from the handler to instead
/// (which runs with the watched signals held).
void move_watched(void (*from)(int), void (*to)(int))
{
    state();  // the lists the handler reads exist before it can run
    for (const int sig : WATCHED_SIGNALS) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 ||
            old.sa_handler != from)
            continue;
        struct sigaction sa {};
        sa.sa_handler = to;
        sigemptyset(&sa.sa_mask);
        for (const int other : WATCHED_SIGNALS) sigaddset(&sa.sa_mask, other);
        sigaction(sig, &sa, nullptr);
    }
}

/// Takes the watched signals that have their default action (asked at every temporary file: a
/// program may have set them back); a signal that the program ignores (nohup) or handles
/// itself stays so.
void watch_signals() { move_watched(SIG_DFL, remove_temporaries); }

/// Gives the watched signals back (their default action, which they had when they were taken)
/// once no temporary file and no output in place is left in the signals' lists: the handler is
/// the layer's only while it has something to undo.  The watched signals are held.
void release_signals()
{
    State &st = state();
    for (const TempEntry &t : st.temps)
        if (t.used) return;
    for (const PlaceEntry &p : st.places)
        if (p.used) return;
    move_watched(remove_temporaries, SIG_DFL);
}

/// Enters a temporary file in the signals' list: its entry, or -1 when the list is full.
int list_temp(int dir, const std::string &name)
{
    State &st = state();
    const SignalsHeld held;
    for (int k = 0; k < TEMP_LIST_MAX; k++) {
        TempEntry &t = st.temps[k];
        if (t.used) continue;
        t.dir = dir;
        t.owner = getpid();
        std::memcpy(t.name, name.c_str(), name.size() + 1);
        t.used = 1;
        return k;
    }
    return -1;
}

void unlist_temp(int entry)
{
    State &st = state();
    if (entry < 0) return;
    const SignalsHeld held;
    st.temps[entry].used = 0;
    release_signals();
}

/// Enters an output in place or an append in the signals' list: its entry, or -1 when the list
/// is full (the output is then left to the exit alone).
int list_place(const Output &o)
{
    State &st = state();
    const SignalsHeld held;
    for (int k = 0; k < TEMP_LIST_MAX; k++) {
        PlaceEntry &p = st.places[k];
        if (p.used) continue;
        p.fd = o.fd;
        p.owner = getpid();
        p.undo = undo_of(o);
        p.created = o.created;
        p.kept = o.kept ? 1 : 0;
        p.id = o.id;
        p.path[0] = '\0';
        if (o.path.size() <= static_cast<size_t>(FILE_NAME_MAX))
            std::memcpy(p.path, o.path.c_str(), o.path.size() + 1);
        p.used = 1;
        return k;
    }
    return -1;
}

/// Gives the signals' list what now undoes o (the watched signals held).
void sync_place(const Output &o)
{
    State &st = state();
    if (o.place < 0) return;
    PlaceEntry &p = st.places[o.place];
    p.undo = undo_of(o);
    p.kept = o.kept ? 1 : 0;
}

/// Takes an output out of the signals' list, before its descriptor closes.
void unlist_place(Output &o)
{
    State &st = state();
    if (o.place < 0) return;
    const SignalsHeld held;
    st.places[o.place].used = 0;
    o.place = -1;
    release_signals();
}

mode_t creation_mask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

/// Whether o's name still leads to the file it writes.
bool still_named(const Output &o) { return name_leads_to(o.path.c_str(), o.id); }

/// A descriptor that reads the file of o (which it writes through a descriptor that may only
/// write): through this process's link to it, or, where /proc is not mounted, its name opened
/// again when it still leads to that very file.  -1 when there is none.
int reading_descriptor(const Output &o)
{
    if (proc_mounted())
        return ::open(("/proc/self/fd/" + std::to_string(o.fd)).c_str(), O_RDONLY | O_CLOEXEC);
    const int fd = o.path.empty() ? -1 : ::open(o.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0 && !fd_leads_to(fd, o.id)) {
        close(fd);
        return -1;
    }
    return fd;
}

/// Undoes an output in place or an append: a file it made goes, a file it found is put back as
/// it was.  The file's descriptor is used while it is open (fd), else its name, opened again
/// when it still leads to the very file.
void undo_in_place(const Output &o, bool open)
{
    if (o.created) {
        if (still_named(o)) unlink(o.path.c_str());
        return;
    }
    if (o.kept) return;  // nothing of it was written
    std::vector<char> buf(COPY_CHUNK);
    if (open) {
        put_back(o.fd, undo_of(o), buf.data(), buf.size());
        return;
    }
    const int fd = o.path.empty() ? -1 : ::open(o.path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    if (fd_leads_to(fd, o.id)) put_back(fd, undo_of(o), buf.data(), buf.size());
    close(fd);
}

/// Releases the lock of the file open on fd (held through FILE_lock_output) and closes fd.
int close_locked(int fd)
{
    State &st = state();
    struct stat sb;
    if (fd >= 0 && fstat(fd, &sb) == 0) st.locked.erase({sb.st_dev, sb.st_ino});
    return fd >= 0 ? close(fd) : -1;
}

/// Whether a lock that failed with err is held by another program.
bool held_by_other(int err) { return err == EAGAIN || err == EACCES; }

/// Takes the lock on fd that another program holds, asking again every tenth of a second for
/// at most st.lock_wait seconds (a program that stalls holding the lock, a read lock of any
/// reader of the file among them, would otherwise hold this one without end): 0 once it is
/// taken, else -1 with errno (EAGAIN or EACCES while the other program still holds it).
int wait_for_lock(int fd, struct flock &lock)
{
    State &st = state();
    struct timespec now {}, until {};
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += st.lock_wait;
    for (;;) {
        if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
        if (!held_by_other(errno)) return -1;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec > until.tv_sec ||
            (now.tv_sec == until.tv_sec && now.tv_nsec >= until.tv_nsec))
            return -1;
        const struct timespec pause {0, 100'000'000};
        nanosleep(&pause, nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// The stream: its reads, writes, seeks and close
// ---------------------------------------------------------------------------------------------

/// What a file system gives of the room an output in place asks for.
enum class Room { reserved, not_reservable, none };

/// Takes the room that an output in place needs for the size bytes it held in the file that it
/// kept (of before bytes), before anything of the file is changed: none, with the file as it
/// was, when the disk cannot give it (its end is put back where the reservation may have moved
/// it).  A file system that cannot reserve room (ext2, vfat, NFS before 4.2) is not asked
/// again through the C library's stand-in, which would read the file through a descriptor that
/// only writes.
Room reserve_room(int fd, off_t before, size_t size)
{
    if (size == 0) return Room::reserved;
    int r;
    do r = fallocate(fd, 0, 0, static_cast<off_t>(size));
    while (r != 0 && errno == EINTR);
    if (r == 0) return Room::reserved;
    const int err = errno;
    if (err == EOPNOTSUPP || err == ENOSYS) return Room::not_reservable;
    if (ftruncate(fd, before) != 0) {}
    errno = err;
    return Room::none;
}

/// Whether the file system of fd has free room for what size bytes written over the file (sb)
/// add to the room it takes.
bool room_free(int fd, const struct stat &sb, size_t size)
{
    struct statvfs vfs;
    if (fstatvfs(fd, &vfs) != 0) return false;
    const auto taken = static_cast<unsigned long long>(sb.st_blocks) * 512;
    const unsigned long long need = size > taken ? size - taken : 0;
    return need <= static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
}

/// Splits full into its directory ("." when it names none) and its last component.
void split_name(const std::string &full, std::string &dir, std::string &base)
{
    const size_t slash = full.rfind('/');
    if (slash == std::string::npos) {
        dir.assign(1, '.');  // not = ".": GCC 12 at -O3 warns falsely of an overlapping copy
        base = full;
        return;
    }
    dir = slash == 0 ? std::string(1, '/') : full.substr(0, slash);
    base = full.substr(slash + 1);
}

/// Copies the bytes of from (from offset at to its size) into an unnamed file of their own: in
/// the directory of the file at path where it has room for them, else among the temporary
/// files.  The file's descriptor, or -1 when they cannot be kept anywhere.
int keep_rest(int from, off_t at, off_t size, const std::string &path)
{
    std::string dir, base;
    split_name(path, dir, base);
    const char *tmp = std::getenv("TMPDIR");
    const std::string dirs[] = {dir, tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp"};
    std::vector<char> buf(COPY_CHUNK);
    for (const std::string &d : dirs) {
        const int fd = open(d.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        if (copy_bytes(from, at, fd, 0, size - at, buf.data(), buf.size())) return fd;
        close(fd);
    }
    return -1;
}

/// Keeps the bytes of the file that o (sb: the file as it is) writes over when it begins
/// writing size bytes, so that its undoing puts them back: the first ones (no more than it
/// holds) in memory, and where it cuts the file shorter before its close (not last) the rest
/// in a file of its own.  The last cut, at the close, is the output's last change: those bytes
/// stay in the file until then.  False when they cannot be read or kept.
bool keep_old(Output *o, const struct stat &sb, size_t size, bool last)
{
    const off_t before = sb.st_size;
    const size_t first = before < static_cast<off_t>(size) ? static_cast<size_t>(before) : size;
    const int fd = reading_descriptor(*o);
    if (fd < 0) return false;
    std::string head(first, '\0');
    bool kept = pread_all(fd, head.data(), first, 0);
    int rest = -1;
    if (kept && !last && before > static_cast<off_t>(first)) {
        rest = keep_rest(fd, static_cast<off_t>(first), before, o->path);
        kept = rest >= 0;
    }
    close(fd);
    if (!kept) return false;
    o->old_size = before;
    o->head = std::move(head);
    o->rest = rest;
    return true;
}

/// Forgets the old bytes that o kept.
void drop_old(Output *o)
{
    if (o->rest >= 0) close(o->rest);
    o->rest = -1;
    o->old_size = -1;
    std::string().swap(o->head);
}

/// Whether an output in place that kept the file it found (sb) may write the size bytes it
/// holds over it (the watched signals held): the room is taken first, so that a full disk
/// leaves the file as it was, and the output goes on where the file's old bytes are kept
/// (kept_old) or, where they could not be, only where the room is reserved or free.  False,
/// with the file as it was, when it may not.
bool may_write_over(Output *o, const struct stat &sb, size_t size, bool kept_old)
{
    const Room room = reserve_room(o->fd, sb.st_size, size);
    if (room == Room::none) return false;
    if (kept_old || room == Room::reserved || room_free(o->fd, sb, size)) return true;
    if (ftruncate(o->fd, sb.st_size) != 0) {}
    errno = ENOSPC;
    return false;
}

/// An output in place that kept the file it found writes what it held over it and cuts it to
/// that, as if emptied at its opening as the opening asked (last: at its close).  The room is
/// taken and the bytes it writes over are kept first, so that a full disk, and a failure
/// later, leaves the file as it was (the output failed) instead of emptied.
void begin_output(Output *o, bool last)
{
    if (!o->kept || o->failed) return;
    const size_t size = o->held.size();
    struct stat sb;
    if (fstat(o->fd, &sb) != 0) {
        o->failed = true;
        return;
    }
    const bool kept_old = keep_old(o, sb, size, last);
    {
        const SignalsHeld held;  // the signals' undoing follows the file's state
        if (!may_write_over(o, sb, size, kept_old)) {
            drop_old(o);
            o->failed = true;  // still kept: nothing of the file was changed
            return;
        }
        o->kept = false;
        sync_place(*o);
    }
    if (lseek(o->fd, 0, SEEK_SET) != 0 || !FILE_write_all(o->fd, o->held.data(), size))
        o->failed = true;
    std::string().swap(o->held);
    if (o->failed || sb.st_size <= static_cast<off_t>(size)) return;
    const SignalsHeld held;
    if (ftruncate(o->fd, static_cast<off_t>(size)) != 0) o->failed = true;
    if (o->rest < 0) drop_old(o);  // the bytes cut off were kept in the file alone
    sync_place(*o);
}

ssize_t output_read(void *cookie, char *buf, size_t size)
{
    Output *o = static_cast<Output *>(cookie);
    begin_output(o, false);
    ssize_t n;
    do {
        n = read(o->fd, buf, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

ssize_t output_write(void *cookie, const char *buf, size_t size)
{
    Output *o = static_cast<Output *>(cookie);
    if (o->abandoned) return static_cast<ssize_t>(size);  // thrown away
    if (o->failed) return 0;
    if (o->kept && o->held.size() + size <= HELD_MAX) {
        o->held.append(buf, size);
        return static_cast<ssize_t>(size);
    }
    begin_output(o, false);
    if (!o->failed && !FILE_write_all(o->fd, buf, size)) o->failed = true;
    return o->failed ? 0 : static_cast<ssize_t>(size);  // stdio takes 0 for a failed write
}

int output_seek(void *cookie, off64_t *offset, int whence)
{
    Output *o = static_cast<Output *>(cookie);
    if (o->kept && whence == SEEK_CUR && *offset == 0) {  // ftell of what is held
        *offset = static_cast<off64_t>(o->held.size());
        return 0;
    }
    begin_output(o, false);
    const off_t at = lseek(o->fd, static_cast<off_t>(*offset), whence);
    if (at < 0) return -1;
    *offset = at;
    return 0;
}

/// Ends an output (the stream's buffer already written): a whole replacement takes its name's
/// place, anything else that is not whole is undone.  0, or -1 when the output is not whole.
int end_output(Output *o)
{
    // An output of nothing is an empty file.
    if (!o->failed && !o->abandoned) begin_output(o, true);
    bool whole = !o->failed && !o->abandoned;
    if (!whole && o->way != Way::replace) undo_in_place(*o, true);
    unlist_place(*o);
    const int closed = o->way == Way::append ? close_locked(o->fd) : close(o->fd);
    if (closed != 0 && whole) {  // a file system that reports a lost write only at the close
        whole = false;
        if (o->way != Way::replace) undo_in_place(*o, false);
    }
    drop_old(o);
    if (o->way == Way::replace) {
        if (whole && renameat(o->dir, o->temp.c_str(), o->dir, o->base.c_str()) != 0)
            whole = false;
        if (!whole) unlinkat(o->dir, o->temp.c_str(), 0);
        unlist_temp(o->entry);
        close(o->dir);
    }
    return whole ? 0 : -1;
}

int output_close(void *cookie)
{
    State &st = state();
    Output *o = static_cast<Output *>(cookie);
    const int result = end_output(o);
    st.outputs.erase(o->fp);  // the cookie goes with it
    return result;
}

constexpr cookie_io_functions_t OUTPUT_IO = {output_read, output_write, output_seek, output_close};

/// At exit: the outputs this process began and never ended are no whole files.  What the
/// streams still buffer is thrown away when the exit flushes them.
void end_unfinished()
{
    State &st = state();
    const pid_t me = getpid();
    for (auto &[fp, o] : st.outputs) {
        if (o->owner != me) continue;
        o->abandoned = true;
        if (o->way == Way::replace)
            unlinkat(o->dir, o->temp.c_str(), 0);
        else
            undo_in_place(*o, true);
    }
}

/// Undoes and releases an output that got no stream.
void discard(Output &o)
{
    o.abandoned = true;
    end_output(&o);
}

/// The stream of an output, which then belongs to the layer; NULL (the output discarded) when
/// no stream can be made.
FILE *stream_of(std::unique_ptr<Output> o, const char *mode)
{
    State &st = state();
    FILE *fp = fopencookie(o.get(), mode, OUTPUT_IO);
    if (fp == nullptr) {
        const int err = errno;
        discard(*o);
        errno = err;
        return nullptr;
    }
    // fileno() gives the file's descriptor (fstat, fsync) as for any stream of a file; the
    // stream's own calls are the cookie's.
    fp->_fileno = o->fd;
    o->fp = fp;
    o->owner = getpid();
    st.outputs[fp] = std::move(o);
    if (!st.exit_cleanup) st.exit_cleanup = std::atexit(end_unfinished) == 0;
    return fp;
}

// ---------------------------------------------------------------------------------------------
// The rule
// ---------------------------------------------------------------------------------------------

/// Whether base in dir (sb; the directory's dsb) is the root of a mount (a bind-mounted file),
/// which no rename can replace.
bool mount_point(int dir, const std::string &base, const struct stat &sb, const struct stat &dsb)
{
    if (sb.st_dev != dsb.st_dev) return true;
    struct statx sx {};
    return statx(dir, base.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) == 0 &&
           (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
           (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

/// Whether the file base in dir (sb) may be replaced by a rename, as far as the file itself
/// tells: a regular file of one name, the user's own, without set-id bits, not a mount point.
bool replaceable(int dir, const std::string &base, const struct stat &sb)
{
    struct stat dsb;
    return S_ISREG(sb.st_mode) && sb.st_nlink == 1 && sb.st_uid == geteuid() &&
           (sb.st_mode & (S_ISUID | S_ISGID)) == 0 && fstat(dir, &dsb) == 0 &&
           !mount_point(dir, base, sb, dsb);
}

/// Six letters and digits for a temporary name.
std::string random_suffix()
{
    State &st = state();
    static constexpr char symbols[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        uint64_t x = (static_cast<uint64_t>(getpid()) << 32) ^ ++st.name_count ^
                     reinterpret_cast<uintptr_t>(&x);
        for (unsigned char &b : bytes) {
            x = x * 6364136223846793005ULL + 1442695040888963407ULL;
            b = static_cast<unsigned char>(x >> 56);
        }
    }
    std::string s;
    for (const unsigned char b : bytes) s += symbols[b % (sizeof symbols - 1)];
    return s;
}

/// Makes a temporary file for base in dir: its descriptor and name, or -1.
int make_temp(int dir, const std::string &base, std::string &temp)
{
    for (int tries = 0; tries < 100; tries++) {
        temp.assign(1, '.');
        temp.append(base, 0, TEMP_BASE_MAX);
        temp.append(".part-");
        temp.append(random_suffix());
        const int fd = openat(dir, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

/// Gives the temporary file fd everything that a rename would take from the file base in dir
/// (sb): its extended attributes (access lists among them), its group and its permissions.
/// False when any of them cannot be given (a group the user is not in, an attribute the
/// system keeps to itself): the file is then written in place.
bool take_everything(int fd, int dir, const std::string &base, const struct stat &sb)
{
    const std::string src = "/proc/self/fd/" + std::to_string(dir) + "/" + base;
    ssize_t len = llistxattr(src.c_str(), nullptr, 0);
    if (len < 0 && errno != ENOTSUP) return false;
    std::vector<char> names(static_cast<size_t>(len > 0 ? len : 0));
    if (len > 0 && (len = llistxattr(src.c_str(), names.data(), names.size())) < 0) return false;
    for (size_t at = 0; len > 0 && at < static_cast<size_t>(len);) {
        const char *name = names.data() + at;
        at += std::strlen(name) + 1;
        const ssize_t size = lgetxattr(src.c_str(), name, nullptr, 0);
        if (size < 0) return false;
        std::vector<char> value(static_cast<size_t>(size));
        const ssize_t got = lgetxattr(src.c_str(), name, value.data(), value.size());
        if (got < 0 || fsetxattr(fd, name, value.data(), static_cast<size_t>(got), 0) != 0)
            return false;
    }
    struct stat now;
    return fchown(fd, static_cast<uid_t>(-1), sb.st_gid) == 0 &&
           fchmod(fd, sb.st_mode & 07777) == 0 && fstat(fd, &now) == 0 &&
           now.st_uid == sb.st_uid && now.st_gid == sb.st_gid &&
           (now.st_mode & 07777) == (sb.st_mode & 07777);
}

/// Opens a replacement for full (a mode beginning 'w').  NULL when the rule does not allow one
/// (in_place true: the caller writes in place) or when the output is refused as an opening in
/// place would refuse it (in_place false: a file the user may not write).
FILE *open_replacement(const std::string &full, const char *mode, bool &in_place)
{
    in_place = true;
    std::string dirname, base;
    split_name(full, dirname, base);
    if (base.empty() || base == "." || base == ".." || base.size() > NAME_MAX) return nullptr;
    const int dir = open(dirname.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return nullptr;
    // The watched signals wait from before the temporary file is made until it is in their
    // list, so that none comes between and leaves it behind.
    const SignalsHeld held;
    struct stat sb;
    const bool exists = fstatat(dir, base.c_str(), &sb, AT_SYMLINK_NOFOLLOW) == 0;
    std::string temp;
    int fd = -1;
    if ((exists || errno == ENOENT) && (!exists || replaceable(dir, base, sb))) {
        if (exists && faccessat(dir, base.c_str(), W_OK, AT_EACCESS) != 0) {
            in_place = false;
            close(dir);
            errno = EACCES;
            return nullptr;
        }
        fd = make_temp(dir, base, temp);
    }
    const bool taken = fd >= 0 && (exists ? take_everything(fd, dir, base, sb)
                                          : fchmod(fd, 0666 & ~creation_mask()) == 0);
    auto o = std::make_unique<Output>();
    o->way = Way::replace;
    o->fd = fd;
    o->dir = dir;
    o->temp = temp;
    o->base = base;
    if (taken) {
        watch_signals();
        o->entry = list_temp(dir, temp);
    }
    if (o->entry < 0) {
        if (fd >= 0) discard(*o);
        else close(dir);
        return nullptr;
    }
    in_place = false;  // a failure from here on is the stream's
    return stream_of(std::move(o), mode);
}

/// Opens full as the kernel's open does (following a symbolic link under its protection) with
/// flags, making it when it is not there: the descriptor, or -1.  created tells whether the
/// name was made by this opening.
int open_named(const std::string &full, int flags, bool &created)
{
    int fd = open(full.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0666);
    created = fd >= 0;
    if (fd < 0 && errno == EEXIST)
        fd = open(full.c_str(), flags | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    return fd;
}

/// An output in place (way in_place or append) on the file open on fd; NULL with the output
/// undone when it gets no stream.
FILE *in_place_stream(Way way, int fd, const std::string &full, bool created, const char *mode,
                      bool kept = false)
{
    struct stat sb;
    if (fstat(fd, &sb) != 0) {
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto o = std::make_unique<Output>();
    o->way = way;
    o->fd = fd;
    o->path = full;
    o->created = created;
    o->kept = kept && !created;
    o->id = file_ident(sb);
    o->start = way == Way::append ? sb.st_size : 0;
    watch_signals();
    o->place = list_place(*o);
    return stream_of(std::move(o), mode);
}

int access_flags(const char *mode) { return std::strchr(mode, '+') ? O_RDWR : O_WRONLY; }

/// Opens full in place for a mode beginning 'w' (emptied as the output begins).
FILE *open_in_place(const std::string &full, const char *mode)
{
    bool created = false;
    const int fd = open_named(full, access_flags(mode), created);
    if (fd < 0) return nullptr;
    struct stat sb;
    if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {  // turned into a FIFO or device meanwhile
        close(fd);
        return output_open_plain(full, mode);
    }
    return in_place_stream(Way::in_place, fd, full, created, mode, true);
}

/// Opens full for an append (a mode beginning 'a'), under the file's lock.
FILE *open_append(const std::string &full, const char *mode)
{
    bool created = false;
    const int fd = open_named(full, access_flags(mode) | O_APPEND, created);
    if (fd < 0) return nullptr;
    struct stat sb;
    if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
        close(fd);
        return output_open_plain(full, mode);
    }
    if (FILE_lock_output(fd, full.c_str(), "FILE_open") != 0) {
        if (created) unlink(full.c_str());
        close(fd);
        errno = EWOULDBLOCK;
        return nullptr;
    }
    // A stream that only appends stands at the file's end, as fopen leaves it, so that ftell
    // tells where the output begins (one that also reads begins at the start).
    if (std::strchr(mode, '+') == nullptr && lseek(fd, 0, SEEK_END) < 0) {
        if (created) unlink(full.c_str());
        close_locked(fd);
        return nullptr;
    }
    return in_place_stream(Way::append, fd, full, created, mode);
}

/// An output that is a FIFO: opened only when a reader holds its other end (a process
/// substitution, a viewer waiting on it), never waiting for one.  NULL with errno ENXIO when
/// no reader is there; NULL with errno 0 when full is no FIFO, for the plain open.
FILE *open_fifo_for_writing(const std::string &full, const char *mode)
{
    struct stat sb;
    errno = 0;
    if (stat(full.c_str(), &sb) != 0 || !S_ISFIFO(sb.st_mode)) {
        errno = 0;
        return nullptr;
    }
    const int fd = open(full.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC |
                                          (mode[0] == 'a' ? O_APPEND : 0));
    if (fd < 0) return nullptr;
    // Written as any stream once open: a full pipe waits for its reader.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE *fp = fdopen(fd, mode[0] == 'a' ? "a" : "w");
    if (fp == nullptr) close(fd);
    return fp;
}

}  // namespace

FILE *output_open_plain(const std::string &full, const char *mode)
{
    FILE *fp = open_fifo_for_writing(full, mode);
    if (fp == nullptr && errno != ENXIO) fp = std::fopen(full.c_str(), mode);
    return fp;
}

FILE *output_open(const std::string &full, const char *mode)
{
    struct stat sb;
    if (stat(full.c_str(), &sb) == 0 && !S_ISREG(sb.st_mode)) return output_open_plain(full, mode);
    if (mode[0] == 'a') return open_append(full, mode);
    bool in_place = true;
    if (FILE *fp = open_replacement(full, mode, in_place)) return fp;
    return in_place ? open_in_place(full, mode) : nullptr;
}

long FILE_output_start(FILE *fp, int append)
{
    State &st = state();
    if (fp == nullptr) return -1;
    if (const auto it = st.outputs.find(fp); it != st.outputs.end())
        return it->second->way == Way::append ? static_cast<long>(it->second->start) : -1;
    struct stat sb;
    if (!append || fstat(fileno(fp), &sb) != 0 || !S_ISREG(sb.st_mode)) return -1;
    return static_cast<long>(sb.st_size);
}

int FILE_append_over(FILE *fp, const void *tail, size_t size)
{
    State &st = state();
    const auto it = fp != nullptr ? st.outputs.find(fp) : st.outputs.end();
    if (it == st.outputs.end() || it->second->way != Way::append || size == 0) return -1;
    Output &o = *it->second;
    if (!o.tail.empty() || o.failed || o.abandoned || std::fflush(fp) != 0) return -1;
    struct stat sb;
    if (fstat(o.fd, &sb) != 0 || sb.st_size != o.start) return -1;  // written to already
    if (o.start < static_cast<off_t>(size)) return 0;
    // The descriptor only writes: the file's end is read through a descriptor of its own.
    const int fd = reading_descriptor(o);
    if (fd < 0) return -1;
    std::string end(size, '\0');
    const ssize_t got = pread(fd, end.data(), size, o.start - static_cast<off_t>(size));
    close(fd);
    if (got != static_cast<ssize_t>(size)) return -1;
    if (std::memcmp(end.data(), tail, size) != 0) return 0;
    const SignalsHeld held;  // the signals' undoing follows the file's state
    if (ftruncate(o.fd, o.start - static_cast<off_t>(size)) != 0) return -1;
    o.start -= static_cast<off_t>(size);
    o.tail = std::move(end);
    sync_place(o);
    return 1;
}

int FILE_close_output(FILE *fp, long start, int writer_failed)
{
    State &st = state();
    if (fp == nullptr) return -1;
    if (const auto it = st.outputs.find(fp); it != st.outputs.end()) {
        if (writer_failed) it->second->abandoned = true;
        return std::fclose(fp) == 0 ? 0 : -1;
    }
    // Pipes, devices, FIFOs, the standard streams, and files opened in place for logs.
    bool failed = std::fflush(fp) != 0 || std::ferror(fp) != 0 || writer_failed != 0;
    struct stat sb;
    const bool known = fp != stdout && fp != stderr && fstat(fileno(fp), &sb) == 0;
    if (failed && known && S_ISREG(sb.st_mode) && start >= 0) {
        if (ftruncate(fileno(fp), static_cast<off_t>(start)) != 0) {}  // it stays as it is
    }
    // The status of a pipe's command is not a write failure.
    if (FILE_close(fp) != 0 && !(known && S_ISFIFO(sb.st_mode))) failed = true;
    return failed ? -1 : 0;
}

int FILE_lock_output(int fd, const char *name, const char *who)
{
    State &st = state();
    if (who == nullptr) who = "FILE_lock_output";
    if (name == nullptr) name = "";
    struct stat sb;
    if (fd < 0 || fstat(fd, &sb) != 0) return -1;
    if (st.locked.count({sb.st_dev, sb.st_ino}) != 0) {
        MESS_print(M_WARN, "%s: %s is being written by this program already\n", who, name);
        return -1;
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;  // start 0, length 0: the whole file, however it grows
    int r = fcntl(fd, F_OFD_SETLK, &lock);
    if (r != 0 && held_by_other(errno)) {
        MESS_print(M_MESS, "%s: waiting for another program writing %s (at most %d seconds)\n",
                   who, name, st.lock_wait);
        std::fflush(stdout);  // seen before the wait, also where the output is a pipe
        r = wait_for_lock(fd, lock);
        if (r != 0 && held_by_other(errno)) {
            MESS_print(M_WARN, "%s: %s is still being written by another program after %d "
                               "seconds; not written\n", who, name, st.lock_wait);
            return -1;
        }
    }
    // A file system without locks is written without one.
    if (r != 0 && errno != ENOLCK && errno != EINVAL && errno != ENOTSUP) {
        MESS_print(M_WARN, "%s: cannot lock %s: %s\n", who, name, std::strerror(errno));
        return -1;
    }
    st.locked.insert({sb.st_dev, sb.st_ino});
    return 0;
}

int FILE_set_lock_wait(int seconds)
{
    State &st = state();
    st.lock_wait = seconds < 0 ? 0 : seconds;
    return 0;
}

int FILE_close_locked(int fd) { return close_locked(fd); }

void FILE_give_outputs(int pid)
{
    State &st = state();
    const SignalsHeld held;
    const pid_t to = static_cast<pid_t>(pid);
    for (auto &[fp, o] : st.outputs) o->owner = to;
    for (TempEntry &t : st.temps)
        if (t.used) t.owner = to;
    for (PlaceEntry &p : st.places)
        if (p.used) p.owner = to;
}

void FILE_take_outputs() { FILE_give_outputs(static_cast<int>(getpid())); }

bool FILE_write_all(int fd, const void *buf, size_t size)
{
    const auto *p = static_cast<const char *>(buf);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
