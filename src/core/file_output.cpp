// Outputs: how a file opened for writing reaches its name.  An output goes one of four ways,
// chosen when it is opened (output_open), and an output of the first three keeps one record
// in the undo journal (file_journal_internal.h), whose phase (held, journalled, failed,
// abandoned; written and ended at the close) is where the output stands, and which is all that
// its close, the exit and the watched signals need to undo it.  A write, the close or the
// rename that fails undoes the output then (failed: its later writes fail too); a writer that
// gives it up (FILE_close_output) and the program's exit undo it too (abandoned: what it is
// still given is thrown away).  The Debug build checks the rules of each phase and way
// (output_consistent) at every call of the stream.
//
//   replace   where a rename keeps everything about the file: a regular file of one name, the
//             user's own, without set-id bits, whose group, permissions and extended
//             attributes (access lists among them) a new file can take, in a directory where
//             the user can make files, not a mount point, not named through a symbolic link;
//             and a new name.  Written under a temporary name beside it (".NAME.part-XXXXXX"),
//             which takes the name's place when the stream is closed with every byte written,
//             by FILE_close, FILE_close_output or a plain fclose alike.  Held until then: the
//             undoing removes the temporary file, and the file stays as it was.
//   in place  everywhere else ('w'): the name is opened by the kernel's own open, which
//             follows a symbolic link itself (so that its protection of links in shared sticky
//             directories applies) and keeps the file's names, owner, group, permissions and
//             mount.  The output is held in memory with the file as it was (up to HELD_MAX
//             bytes, until the stream reads or seeks, or its close); before it writes over the
//             file, it takes the file's write lock and the file's bytes go to its journal (as
//             many as fit in memory beside what it holds within HELD_MAX, the rest in an
//             unnamed file beside the file or among the temporary files) and the room for what
//             it holds is taken where the file system can reserve it.  Where the old bytes
//             cannot be kept the output fails before it changes the file, and says why; only a
//             file the user may write but not read is written without them (where the room for
//             what it holds is reserved or free), and a failure then empties it.  A new name
//             that cannot be replaced is made and written at once, and removed when undone.
//   append    ('a') in place at the end of the file, under its write lock: journalled from the
//             start (where it began, and the trailer it writes over: FILE_append_over), cut
//             back when undone.
//   plain     devices and FIFOs (opened only while a reader holds the other end), and logs
//             (FILE_open_log): written as they always were.
//
// The lock makes two programs writing one file in place or appending to it take turns, each
// from when it begins writing over the file (at its close for an output held in memory to the
// end, so that two such outputs never wait for each other) or from its opening (an append, a
// file made), until it is whole or undone (a failure that only the close reports is undone
// before the lock goes): the second waits, saying so, and after a minute gives up with a
// refusal.  An output that fails, that its writer gives up, or that the program leaves
// unfinished at its exit or on SIGTERM, SIGINT or SIGHUP is undone.  A SIGKILL undoes
// nothing: a replacement leaves its temporary file beside the file, which is whole; an output
// in place that began writing over its file leaves the new bytes written so far in it
// (followed by the old bytes after them where its cut waited), the old bytes they wrote over
// gone with the journal; an append leaves what it appended so far.
#include "vykfile.h"
#include "vykmess.h"
#include "file_internal.h"
#include "file_journal_internal.h"
#include "own_fd_internal.h"
#include "proc_internal.h"
#include "vyk_state_internal.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

/// Most bytes an output in place holds in memory, what it wrote and the old bytes it keeps of
/// its file together (at start: output_set_held_max sets it for tests).
constexpr size_t HELD_MAX = size_t{64} << 20;
/// The pieces in which an output holds what it wrote: each as large as all before it, between
/// these sizes, so that it grows without being copied.
constexpr size_t HELD_PIECE_MIN = size_t{4} << 10;
constexpr size_t HELD_PIECE_MAX = size_t{4} << 20;

/// Longest part of the target's name kept in the temporary name, so that the temporary name
/// stays within the file system's limit.
constexpr size_t TEMP_BASE_MAX = 200;

/// The way an output reaches its file (a plain stream is no output of this layer's).
enum class Way { replace, in_place, append };

/// What an output in place holds in memory before it writes over its file.
class Held {
public:
    size_t size() const { return size_; }
    /// Adds n bytes at buf: false, with nothing added, when the memory for them cannot be had.
    bool append(const char *buf, size_t n)
    {
        // The room first, so that a failure leaves what is held as it was.
        while (free_ < n)
            if (!add_piece(std::clamp(size_ + free_, HELD_PIECE_MIN, HELD_PIECE_MAX))) return false;
        free_ -= n;
        size_ += n;
        while (n > 0) {
            Piece &p = pieces_[fill_];
            const size_t k = std::min(n, p.room - p.used);
            std::memcpy(p.bytes.get() + p.used, buf, k);
            p.used += k;
            buf += k;
            n -= k;
            if (p.used == p.room) fill_++;
        }
        return true;
    }
    /// Writes it all to fd at fd's offset: false when it could not all be written.
    bool write_to(int fd) const
    {
        for (const Piece &p : pieces_)
            if (!FILE_write_all(fd, p.bytes.get(), p.used)) return false;
        return true;
    }
    void clear()
    {
        pieces_.clear();
        size_ = free_ = fill_ = 0;
    }

private:
    struct Piece {
        std::unique_ptr<char[]> bytes;
        size_t used, room;
    };
    /// Adds an empty piece of room bytes: false when the memory cannot be had.
    bool add_piece(size_t room)
    {
        std::unique_ptr<char[]> bytes(new (std::nothrow) char[room]);
        if (bytes == nullptr) return false;
        try {
            pieces_.push_back({std::move(bytes), 0, room});
        } catch (const std::bad_alloc &) {
            return false;
        }
        free_ += room;
        return true;
    }
    std::vector<Piece> pieces_;  // full ones, the one being filled (fill_), empty ones
    size_t size_ = 0;            // bytes held
    size_t free_ = 0;            // room left in the pieces
    size_t fill_ = 0;
};

/// An output stream of this layer; the stream's cookie.  Where it stands is its journal
/// record's phase: held, journalled, failed or abandoned while the stream is open (written and
/// ended at its close); output_consistent says what each phase asks of the rest.
struct Output {
    Way way = Way::in_place;
    int fd = -1;  // the file written (the temporary file of a replacement)
    FILE *fp = nullptr;
    Journal *journal = nullptr;  // how it is undone, and its phase
    int error = 0;               // failed: why (errno), told by its close
    bool locked = false;         // it holds its file's write lock (FILE_lock_output)
    // A replacement: the directory (O_PATH) and the name that the temporary file replaces.
    int dir = -1;
    std::string base;
    // In place and appends: the name opened; in place, what the output holds while its journal
    // is held.
    std::string path;
    Held held;
    // In place over a file larger than the file-size limit, which no undoing could grow back
    // once cut: where what the output wrote ends (-1: its file was cut there at once).  The
    // old bytes after it stay until the output ends whole, and are cut off then.
    off_t cut_at = -1;
};

// The component's state; the member initialisers are the start values.
struct State {
    /// The output streams open, by stream (each owns its cookie).
    std::map<FILE *, std::unique_ptr<Output>> outputs;
    /// The files this process holds the write lock of (device, inode).
    std::set<std::pair<dev_t, ino_t>> locked;
    /// Mixed into temporary names when the system gives no random bytes.
    uint64_t name_count = 0;
    /// Seconds an output waits for another program's lock on its file.
    int lock_wait = 60;
    /// Most bytes an output in place holds in memory.
    size_t held_max = HELD_MAX;
};
// Never destroyed: the streams are flushed, and may be closed, after the static destructors
// have run at the exit.  The outputs open and their locks last across a reset: each output is
// its caller's to close.
void reset_record(State &st)
{
    vyk::fresh_keeping(st, &State::outputs, &State::locked, &State::name_count);
}
/// The outputs that no other record holds, left open: each named (and given up, its file left
/// as it was, when close is set).
int left_open_late(State &st, std::string &what, bool close)
{
    std::vector<FILE *> left;
    for (const auto &[fp, o] : st.outputs) {
        what += "  an output open: " + (o->path.empty() ? o->base : o->path) + "\n";
        left.push_back(fp);
    }
    if (close)
        for (FILE *fp : left) FILE_close_output(fp, -1, 1);
    return static_cast<int>(left.size());
}
State &state() { return vyk::state_record<State>(); }

mode_t creation_mask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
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

/// A descriptor that reads the file of o (which it writes through a descriptor that may only
/// write): through this process's link to it, or, where /proc is not mounted, its name opened
/// again when it still leads to that very file.  -1 with errno when there is none (EACCES: the
/// user may not read it).
int reading_descriptor(const Output &o)
{
    if (proc_mounted())
        return ::open(("/proc/self/fd/" + std::to_string(o.fd)).c_str(), O_RDONLY | O_CLOEXEC);
    const int fd = o.path.empty() ? -1 : ::open(o.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (o.path.empty() || (fd >= 0 && !fd_leads_to(fd, o.journal->id))) {
        if (fd >= 0) close(fd);
        errno = ENOENT;  // the name no longer leads to the file written
        return -1;
    }
    return fd;
}

// ---------------------------------------------------------------------------------------------
// One writer at a time: the file's write lock
// ---------------------------------------------------------------------------------------------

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
// In place: the journal before writing over
// ---------------------------------------------------------------------------------------------

/// What a file system gives of the room an output in place asks for.
enum class Room { reserved, not_reservable, none };

/// Takes the room that an output in place needs for the size bytes it held in the file (of
/// before bytes), before anything of the file is changed: none, with the file as it was, when
/// the disk cannot give it (its end is put back where the reservation may have moved it).  A
/// file system that cannot reserve room (ext2, vfat, NFS before 4.2) is not asked again
/// through the C library's stand-in, which would read the file through a descriptor that only
/// writes.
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

/// Keeps in kept the bytes of the file (sb) that o writes over: all of them, in memory where
/// they fit beside the size bytes it holds.  True when kept, and for a file that the user may
/// write but not read (nothing kept: its undoing empties it).  False, naming why, when the
/// bytes of a file that can be read cannot be kept: the file is then never written over.
bool keep_old_bytes(const Output &o, const struct stat &sb, size_t size, JournalKept *kept)
{
    *kept = JournalKept{};
    const size_t held_max = state().held_max;
    const int from = reading_descriptor(o);
    if (from < 0 && (errno == EACCES || errno == EPERM)) return true;
    const bool done = from >= 0 && journal_keep_file(from, sb.st_size,
                                                     held_max - std::min(size, held_max), o.path,
                                                     kept);
    if (done) return true;  // kept reads the file through from
    const int err = errno;
    if (from >= 0) close(from);
    if (err == ENOSPC)
        MESS_print(M_WARN, "FILE_open: %s is left as it was: no room to keep the bytes it "
                           "would write over\n", o.path.c_str());
    else
        MESS_print(M_WARN, "FILE_open: %s is left as it was: cannot keep the bytes it would "
                           "write over: %s\n", o.path.c_str(), std::strerror(err));
    errno = err;
    return false;
}

/// Takes the room for the size bytes that o holds, over the file (sb) whose old bytes are kept
/// (readable) or could not be read (the watched signals held, so that none comes between the
/// reservation and the journal): where the file system can reserve it, else where the old
/// bytes are kept (a disk that fills then fails the output, which puts them back) or the room
/// is free.  False, with the file as it was and errno, when it cannot be had.
bool take_room(const Output &o, const struct stat &sb, size_t size, bool readable)
{
    const Room room = reserve_room(o.fd, sb.st_size, size);
    if (room == Room::none) return false;
    if (room == Room::reserved || readable || room_free(o.fd, sb, size)) return true;
    errno = ENOSPC;
    return false;
}

/// Whether a file of size bytes is larger than the file-size limit in force (ulimit -f), so
/// that once cut shorter it could not be grown back (true where the limit cannot be read).
bool past_size_limit(off_t size)
{
    struct rlimit limit;
    return getrlimit(RLIMIT_FSIZE, &limit) != 0 ||
           (limit.rlim_cur != RLIM_INFINITY && static_cast<rlim_t>(size) > limit.rlim_cur);
}

JournalPhase phase(const Output &o) { return journal_phase(*o.journal); }

/// Whether o holds what it wrote, its file as it was.
bool holding(const Output &o) { return o.way == Way::in_place && phase(o) == JournalPhase::held; }

/// Whether o was undone: failed, or given up.
bool undone(const Output &o)
{
    return phase(o) == JournalPhase::failed || phase(o) == JournalPhase::abandoned;
}

/// Whether o keeps the rules of its phase and its way, while its stream is open: true, or (in
/// the Debug build) an assertion that fails naming the rule.
[[maybe_unused]] bool output_consistent(const Output &o)
{
    [[maybe_unused]] const Journal &j = *o.journal;
    [[maybe_unused]] const JournalPhase p = phase(o);
    assert(journal_consistent(j));
    assert(o.fd >= 0 && j.fd == o.fd);
    assert(p != JournalPhase::ended && p != JournalPhase::written);  // those come at the close
    // Only a held output holds bytes (and one the exit abandoned: they are never written).
    assert(o.held.size() == 0 || p == JournalPhase::held || p == JournalPhase::abandoned);
    assert(o.error == 0 || p == JournalPhase::failed);
    // Only an output in place that writes over its file waits for its cut.
    assert(o.cut_at < 0 || (o.way == Way::in_place && p != JournalPhase::held));
    switch (o.way) {
    case Way::replace:
        // Written straight to the temporary file it made, and never locked.
        assert(j.made && o.dir >= 0 && !o.locked && p != JournalPhase::journalled);
        break;
    case Way::in_place:
        // A file found is held without the lock, which it takes to write over the file; a file
        // made is written at once.
        assert(p != JournalPhase::held || (!j.made && !o.locked));
        assert(p != JournalPhase::journalled || o.locked);
        break;
    case Way::append:
        // Journalled under the lock from its opening.
        assert(o.locked && p != JournalPhase::held);
        break;
    }
    return true;
}

/// The output failed, as errno says: it is undone now, and what it holds goes.  An output
/// undone already stays as it is (the first failure is the one told).
void fail(Output *o)
{
    const int err = errno;
    o->held.clear();
    if (!undone(*o)) {
        o->error = err != 0 ? err : EIO;
        journal_fail(o->journal);
    }
    errno = err;
}

/// The output is given up: undone now; what it holds, and what it is still given, goes.
void abandon(Output *o)
{
    o->held.clear();
    journal_abandon(o->journal);
}

/// An output in place that holds what it wrote begins writing over the file it found, under
/// the file's lock: the file's bytes go to its journal and the room is taken first, so that a
/// full disk now, and a failure later, leaves the file as it was; where they cannot be kept
/// the output fails with its file untouched.  Then it writes what it holds and cuts the file
/// to that, as if emptied at its opening as the opening asked: at once, unless the file is
/// larger than the file-size limit (no undoing could grow it back), whose cut waits for the
/// output's end (cut_at).
void begin_writing_over(Output *o)
{
    if (!holding(*o)) return;
    // The lock first: the bytes kept are those of the file as the last writer left it.
    if (!o->locked && FILE_lock_output(o->fd, o->path.c_str(), "FILE_open") != 0) {
        errno = EWOULDBLOCK;
        return fail(o);  // still held: nothing of the file was changed
    }
    o->locked = true;
    const size_t size = o->held.size();
    struct stat sb;
    JournalKept kept;
    if (fstat(o->fd, &sb) != 0 || !keep_old_bytes(*o, sb, size, &kept)) return fail(o);
    {
        const SignalsHeld held;
        if (!take_room(*o, sb, size, kept.size >= 0)) {
            const int err = errno;
            journal_release(&kept);
            errno = err;
            return fail(o);  // still held
        }
        journal_write_over(o->journal, &kept);
    }
    const bool written = lseek(o->fd, 0, SEEK_SET) == 0 && o->held.write_to(o->fd);
    o->held.clear();
    if (!written) return fail(o);
    if (sb.st_size <= static_cast<off_t>(size)) return;
    if (past_size_limit(sb.st_size)) o->cut_at = static_cast<off_t>(size);
    else if (ftruncate(o->fd, static_cast<off_t>(size)) != 0) fail(o);
}

/// Writes zeros over the old bytes of o's file (whose cut waits) from where what the output
/// wrote ends to offset to, as a file cut at once reads between its end and a write past it:
/// false when they could not all be written.
bool zero_old_bytes(const Output &o, off_t to)
{
    static const char zeros[4096] = {};
    struct stat sb;
    if (fstat(o.fd, &sb) != 0) return false;
    for (off_t at = o.cut_at, end = std::min(to, sb.st_size); at < end;) {
        const auto n_max = static_cast<size_t>(std::min<off_t>(end - at, sizeof zeros));
        const ssize_t n = pwrite(o.fd, zeros, n_max, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
    }
    return true;
}

/// Writes the size bytes at buf over o's file from where it stands; where the file's cut waits,
/// the output's end moves past them (and what lies between its end and them is zeroed first).
/// False when they could not all be written.
bool write_over(Output *o, const char *buf, size_t size)
{
    if (o->cut_at < 0) return FILE_write_all(o->fd, buf, size);
    const off_t at = lseek(o->fd, 0, SEEK_CUR);
    if (at < 0 || (at > o->cut_at && !zero_old_bytes(*o, at)) ||
        !FILE_write_all(o->fd, buf, size))
        return false;
    o->cut_at = std::max(o->cut_at, at + static_cast<off_t>(size));
    return true;
}

// ---------------------------------------------------------------------------------------------
// The stream: its reads, writes, seeks and close
// ---------------------------------------------------------------------------------------------

ssize_t output_read(void *cookie, char *buf, size_t size)
{
    Output *o = static_cast<Output *>(cookie);
    assert(output_consistent(*o));
    begin_writing_over(o);
    if (undone(*o)) {  // nothing of it is in the file
        errno = o->error != 0 ? o->error : EIO;
        return -1;
    }
    // Where the file's cut waits, what the output reads ends where what it wrote ends.
    if (o->cut_at >= 0) {
        const off_t at = lseek(o->fd, 0, SEEK_CUR);
        if (at < 0) return -1;
        size = at >= o->cut_at ? 0 : static_cast<size_t>(std::min<off_t>(size, o->cut_at - at));
    }
    ssize_t n;
    do {
        n = read(o->fd, buf, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

ssize_t output_write(void *cookie, const char *buf, size_t size)
{
    Output *o = static_cast<Output *>(cookie);
    assert(output_consistent(*o));
    if (phase(*o) == JournalPhase::abandoned) return static_cast<ssize_t>(size);  // thrown away
    if (holding(*o) && o->held.size() + size <= state().held_max && o->held.append(buf, size))
        return static_cast<ssize_t>(size);
    // Past what it may hold (or memory to hold it): written over its file from now on.
    begin_writing_over(o);
    if (!undone(*o) && !write_over(o, buf, size)) fail(o);
    if (!undone(*o)) return static_cast<ssize_t>(size);
    errno = o->error != 0 ? o->error : EIO;
    return 0;  // stdio takes 0 for a failed write
}

int output_seek(void *cookie, off64_t *offset, int whence)
{
    Output *o = static_cast<Output *>(cookie);
    assert(output_consistent(*o));
    if (holding(*o) && whence == SEEK_CUR && *offset == 0) {  // ftell of what is held
        *offset = static_cast<off64_t>(o->held.size());
        return 0;
    }
    begin_writing_over(o);
    off_t to = static_cast<off_t>(*offset);
    if (o->cut_at >= 0 && whence == SEEK_END) {  // the end is where what it wrote ends
        to += o->cut_at;
        whence = SEEK_SET;
    }
    const off_t at = lseek(o->fd, to, whence);
    if (at < 0) return -1;
    *offset = at;
    return 0;
}

/// Closes o's file: a close that reports a lost write (a file system that reports it only
/// there, as NFS does) fails the output, which is undone.  A file under its lock is undone
/// before the lock goes, so that no program waiting for it writes the file first: such a file
/// system reports a lost write at the close of any of the file's descriptors, and the lock
/// goes with the last, so the output's own is closed while a copy keeps the lock (without a
/// descriptor to spare, the file is flushed to its disk instead).  Then the cut that waited for
/// the output's end is made, and the lock goes: nothing of the output is left to lose by that
/// last close, which the output's result does not wait for.
void close_file(Output *o)
{
    Journal *j = o->journal;
    if (!o->locked) {
        journal_closed(j, -1);
        if (close(o->fd) != 0) fail(o);
        return;
    }
    const int copy = fcntl(o->fd, F_DUPFD_CLOEXEC, 0);
    if (copy >= 0) {
        journal_closed(j, copy);
        if (close_locked(o->fd) != 0) fail(o);
    } else if (fdatasync(o->fd) != 0 && errno != EINVAL) {
        fail(o);
    }
    const int fd = copy >= 0 ? copy : o->fd;
    if (!undone(*o) && o->cut_at >= 0 && ftruncate(fd, o->cut_at) != 0) fail(o);
    journal_closed(j, -1);
    if ((copy >= 0 ? close(copy) : close_locked(o->fd)) != 0) {}
}

/// Ends an output (the stream's buffer already written): one held to its close writes over its
/// file now, a whole replacement takes its name's place, a failure of the close or the rename
/// undoes it.  0 when it is written whole, else -1.
int end_output(Output *o)
{
    assert(output_consistent(*o));
    Journal *j = o->journal;
    begin_writing_over(o);  // held to its close (an output of nothing is an empty file)
    close_file(o);
    if (o->way == Way::replace) {
        if (!undone(*o) && renameat(o->dir, j->name, o->dir, o->base.c_str()) != 0) fail(o);
        close(o->dir);
    }
    const bool whole = !undone(*o);
    if (whole) journal_written(j);
    journal_end(j);
    return whole ? 0 : -1;
}

int output_close(void *cookie)
{
    State &st = state();
    Output *o = static_cast<Output *>(cookie);
    const int result = end_output(o);
    const int err = o->error;
    st.outputs.erase(o->fp);  // the cookie goes with it
    if (result != 0 && err != 0) errno = err;  // why, for the writer's message
    return result;
}

constexpr cookie_io_functions_t OUTPUT_IO = {output_read, output_write, output_seek, output_close};

/// Undoes and releases an output that got no stream.
void discard(Output &o)
{
    abandon(&o);
    end_output(&o);
}

/// The stream of an output, which then belongs to the layer; NULL (the output discarded) when
/// no stream can be made.  The stream has no descriptor of its own (fileno gives -1): its
/// calls are the cookie's, and FILE_fileno gives its file's.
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
    o->fp = fp;
    assert(output_consistent(*o));
    st.outputs[fp] = std::move(o);
    return fp;
}

// ---------------------------------------------------------------------------------------------
// The choice of way, and the openings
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
    // The watched signals wait from before the temporary file is made until it is in its
    // journal, so that none comes between and leaves it behind.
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
    if (!taken) {
        if (fd >= 0) {
            unlinkat(dir, temp.c_str(), 0);
            close(fd);
        }
        close(dir);
        return nullptr;
    }
    auto o = std::make_unique<Output>();
    o->way = Way::replace;
    o->fd = fd;
    o->dir = dir;
    o->base = base;
    o->journal = journal_start(JournalPhase::held, fd, dir, temp, true);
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

/// Opens full in place: for a mode beginning 'w' written over (held until then, and locked
/// from then on), for 'a' appended to (under the file's lock from the start).  NULL with errno
/// when it cannot be opened or locked.
FILE *open_in_place(const std::string &full, const char *mode)
{
    const Way way = mode[0] == 'a' ? Way::append : Way::in_place;
    bool created = false;
    const int flags = std::strchr(mode, '+') ? O_RDWR : O_WRONLY;
    const int fd = open_named(full, flags | (way == Way::append ? O_APPEND : 0), created);
    if (fd < 0) return nullptr;
    struct stat sb;
    if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {  // turned into a FIFO or device meanwhile
        close(fd);
        return output_open_plain(full, mode);
    }
    // A file found and written over is held until then, and needs no lock before: two outputs
    // held in memory never wait for each other.  A file made, and an append, are written at
    // once.
    const bool held = way == Way::in_place && !created;
    if (!held && FILE_lock_output(fd, full.c_str(), "FILE_open") != 0) {
        if (created) unlink(full.c_str());
        close(fd);
        errno = EWOULDBLOCK;
        return nullptr;
    }
    // A stream that only appends stands at the file's end, as fopen leaves it, so that ftell
    // tells where the output begins (one that also reads begins at the start).
    if (way == Way::append && std::strchr(mode, '+') == nullptr && lseek(fd, 0, SEEK_END) < 0) {
        if (created) unlink(full.c_str());
        close_locked(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto o = std::make_unique<Output>();
    o->way = way;
    o->fd = fd;
    o->path = full;
    o->locked = !held;
    o->journal = journal_start(held ? JournalPhase::held : JournalPhase::journalled, fd,
                               AT_FDCWD, full, created);
    return stream_of(std::move(o), mode);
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

void output_set_held_max(size_t bytes) { state().held_max = bytes; }

FILE *output_open(const std::string &full, const char *mode)
{
    struct stat sb;
    if (stat(full.c_str(), &sb) == 0 && !S_ISREG(sb.st_mode))  // a device or FIFO: plain
        return output_open_plain(full, mode);
    if (mode[0] == 'a') return open_in_place(full, mode);  // an append
    bool in_place = true;
    if (FILE *fp = open_replacement(full, mode, in_place)) return fp;
    return in_place ? open_in_place(full, mode) : nullptr;
}

long FILE_output_start(FILE *fp, int append)
{
    State &st = state();
    if (fp == nullptr) return -1;
    if (const auto it = st.outputs.find(fp); it != st.outputs.end())
        return it->second->way == Way::append ? static_cast<long>(it->second->journal->kept.at)
                                              : -1;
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
    assert(output_consistent(o));
    Journal *j = o.journal;
    if (phase(o) != JournalPhase::journalled || j->kept.count != 0 || std::fflush(fp) != 0)
        return -1;
    const off_t start = j->kept.at;
    struct stat sb;
    if (fstat(o.fd, &sb) != 0 || sb.st_size != start) return -1;  // written to already
    if (start < static_cast<off_t>(size)) return 0;
    // Cut shorter, a file larger than the file-size limit could not be grown back.
    if (past_size_limit(start)) {
        errno = EFBIG;
        return -1;
    }
    // The descriptor only writes: the file's end is read through a descriptor of its own.
    const int fd = reading_descriptor(o);
    if (fd < 0) return -1;
    std::unique_ptr<char[]> end = std::make_unique_for_overwrite<char[]>(size);
    const ssize_t got = pread(fd, end.get(), size, start - static_cast<off_t>(size));
    close(fd);
    if (got != static_cast<ssize_t>(size)) return -1;
    if (std::memcmp(end.get(), tail, size) != 0) return 0;
    // The journal first: an undoing from here on puts the trailer back.
    const off_t before = j->kept.size;
    if (!journal_keep_bytes(j, before, start - static_cast<off_t>(size), end.get(), size))
        return -1;
    if (ftruncate(o.fd, start - static_cast<off_t>(size)) != 0) {
        journal_keep_bytes(j, before, start, nullptr, 0);
        return -1;
    }
    return 1;
}

int FILE_close_output(FILE *fp, long start, int writer_failed)
{
    State &st = state();
    if (fp == nullptr) return -1;
    if (const auto it = st.outputs.find(fp); it != st.outputs.end()) {
        assert(output_consistent(*it->second));
        if (writer_failed) abandon(it->second.get());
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

int FILE_fileno(FILE *fp)
{
    State &st = state();
    if (fp == nullptr) return -1;
    const auto it = st.outputs.find(fp);
    return it != st.outputs.end() ? it->second->fd : fileno(fp);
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
        // Named at the default level of every run, a batch run's included, on standard error
        // (unbuffered: seen before the wait).
        MESS_print(M_WARN_C, "%s: waiting for another program writing %s (at most %d seconds)\n",
                   who, name, st.lock_wait);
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

void FILE_give_outputs(int pid) { journal_give(static_cast<pid_t>(pid)); }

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
