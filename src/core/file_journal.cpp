// The outputs' undo journal (file_journal_internal.h says what a record holds and its phases):
// the records, what puts a file back or removes what an output made, and the two that undo
// the records of a process that ends before its outputs do: its one exit step, which abandons
// them (so that what their streams still hold when the exit flushes them is thrown away), and
// the handler of the watched signals (SIGTERM, SIGINT, SIGHUP), which then gives the signal its
// default action.  The handler is the journal's only while a record is held or journalled:
// once none is, each watched signal has the action it had again.  Everything the handler
// calls is async-signal-safe, and it reads the records themselves.
//
// A file-size limit (ulimit -f) is a failure of the output that passes it, not an end of the
// program: the kernel sends SIGXFSZ to a writer that passes it, whose default action would end
// the program with nothing undone (the old bytes of a file written in place lost, an append
// left cut, a replacement's temporary file left).  While a record is held or journalled, a
// SIGXFSZ that the caller left at its default is caught by a handler that does nothing, so that
// the write fails with EFBIG and its output is undone as any failed one; an action of the
// caller's own (a handler, or the signal ignored) stays, for the write fails the same way under
// it.  A handler, unlike an ignored signal, goes back to the default in a program the process
// starts.
#include "file_journal_internal.h"
#include "vyk_state_internal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

/// Records in a block of the list; a block is added when all are taken, and never goes.
constexpr int RECORDS_PER_BLOCK = 64;
/// The name of an unnamed file where the file system makes none unnamed, removed at once.
constexpr char UNNAMED_PATTERN[] = ".vyk-keep-XXXXXX";
/// Bytes copied at a time where the kernel cannot copy a file's bytes by itself.
constexpr size_t COPY_CHUNK = size_t{64} << 10;
/// The signals that undo the records before they take their default action.
constexpr int WATCHED_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};
/// The signal of a write past the file-size limit.
constexpr int LIMIT_SIGNAL = SIGXFSZ;

/// A block of records; the handler walks the blocks by next.
struct Block {
    Journal records[RECORDS_PER_BLOCK];
    Block *volatile next = nullptr;
};

// The component's state; the member initialisers are the start values.
struct State {
    /// The first block of records.
    Block first;
    /// Whether the exit step (abandon_unfinished) is registered.
    bool exit_step = false;
    /// The signal handler's buffer for copying a file's old bytes back.
    char handler_copy[COPY_CHUNK] = {};
};
// Never destroyed: the exit and the handler read the records after the static destructors.
// Lasts: each record is its output's until the output ends, which ends it.
/// The records of this process not ended: each named.  They are not ended here: the close of
/// their outputs (asked too) ends them.
int left_open_late(State &st, std::string &what, bool close);
State &state() { return vyk::lasting_record<State>(); }

JournalPhase phase_of(const Journal &j) { return static_cast<JournalPhase>(j.phase); }

/// Whether the record has an output to undo.
bool live(const Journal &j)
{
    const JournalPhase p = phase_of(j);
    return p == JournalPhase::held || p == JournalPhase::journalled;
}

/// Moves size bytes between buf and fd at offset at by op (pread or pwrite), a part at a time:
/// false when they could not all be moved.  Async-signal-safe.
template <typename Buf, typename Op>
bool move_all(Op op, int fd, Buf *buf, size_t size, off_t at)
{
    while (size > 0) {
        const ssize_t n = op(fd, buf, size, at);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;  // the file is shorter than it was
        if (n <= 0) return false;
        buf += n;
        size -= static_cast<size_t>(n);
        at += n;
    }
    return true;
}

/// Copies size bytes of from (from offset from_at) to to (at to_at): by the kernel where it can
/// (without passing through this process; a file system that shares blocks shares them), else
/// through buf.  False, with errno, when they could not all be copied.  Async-signal-safe.
bool copy_range(int from, off_t from_at, int to, off_t to_at, off_t size, char *buf,
                size_t buf_size)
{
    while (size > 0) {
        loff_t in = from_at, out = to_at;
        const ssize_t n = copy_file_range(from, &in, to, &out, static_cast<size_t>(size), 0);
        if (n > 0) {
            from_at += n;
            to_at += n;
            size -= n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        // Two file systems, or one the kernel cannot copy on: through the buffer.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
        break;
    }
    while (size > 0) {
        const size_t n = size < static_cast<off_t>(buf_size) ? static_cast<size_t>(size) : buf_size;
        if (!move_all(::pread, from, buf, n, from_at) || !move_all(::pwrite, to, buf, n, to_at))
            return false;
        from_at += static_cast<off_t>(n);
        to_at += static_cast<off_t>(n);
        size -= static_cast<off_t>(n);
    }
    return true;
}

/// Writes the n old bytes at `old` to fd from offset at where the file does not hold them
/// already (read into cur, n bytes, through reader): only the span from the first byte that
/// differs to the last, so that a byte the file holds already is never written.  So the file's
/// time of change stays where nothing differs, and nothing is written past a file-size limit
/// (which refuses a write at or past it, also within the file), where no output could have
/// changed a byte.  Where the file cannot be read they are all written.  False when they could
/// not all be written.  Async-signal-safe.
bool restore_span(int fd, int reader, const char *old, size_t n, off_t at, char *cur)
{
    if (!move_all(::pread, reader, cur, n, at)) return move_all(::pwrite, fd, old, n, at);
    if (std::memcmp(cur, old, n) == 0) return true;
    size_t first = 0, last = n;
    while (cur[first] == old[first]) first++;
    while (cur[last - 1] == old[last - 1]) last--;
    return move_all(::pwrite, fd, old + first, last - first, at + static_cast<off_t>(first));
}

/// Writes the count bytes at `bytes` back to fd from offset at where the file (read through
/// reader) does not hold them already (restore_span), a part of buf_size at a time: false when
/// they could not all be written.  Async-signal-safe.
bool write_back(int fd, int reader, const char *bytes, size_t count, off_t at, char *buf,
                size_t buf_size)
{
    while (count > 0) {
        const size_t n = count < buf_size ? count : buf_size;
        if (!restore_span(fd, reader, bytes, n, at, buf)) return false;
        bytes += n;
        count -= n;
        at += static_cast<off_t>(n);
    }
    return true;
}

/// Writes the size bytes kept in the unnamed file keep back to fd from offset at where the file
/// (read through reader) does not hold them already (restore_span), half of buf at a time: the
/// first half takes the kept bytes, the second what the file holds.  False when they could not
/// all be written.  Async-signal-safe.
bool copy_back(int keep, int fd, int reader, off_t at, off_t size, char *buf, size_t buf_size)
{
    const size_t half = buf_size / 2;
    for (off_t done = 0; done < size;) {
        const size_t n = size - done < static_cast<off_t>(half) ? static_cast<size_t>(size - done)
                                                                : half;
        if (!move_all(::pread, keep, buf, n, done) ||
            !restore_span(fd, reader, buf, n, at + done, buf + half))
            return false;
        done += static_cast<off_t>(n);
    }
    return true;
}

/// Puts back the file of a journalled record, open on fd: its size and the old bytes kept.  A
/// byte that is as it was is not written (a file that is as it was keeps its time of change: a
/// change refused before it wrote leaves the file untouched).  A file written over from its
/// first byte that cannot be put back whole, or whose old bytes were never read, is emptied.
/// Async-signal-safe.
bool put_back(int fd, const JournalKept &k, char *buf, size_t buf_size)
{
    // The old bytes go where they were, also through a descriptor that appends.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_APPEND) != 0) fcntl(fd, F_SETFL, flags & ~O_APPEND);
    const int reader = k.reader >= 0 ? k.reader : fd;
    struct stat sb;
    const bool whole =
        k.size >= 0 &&
        ((fstat(fd, &sb) == 0 && sb.st_size == k.size) || ftruncate(fd, k.size) == 0) &&
        (k.bytes == nullptr || write_back(fd, reader, k.bytes, k.count, k.at, buf, buf_size)) &&
        (k.keep < 0 || copy_back(k.keep, fd, reader, k.at + static_cast<off_t>(k.count),
                                 k.keep_size, buf, buf_size));
    if (!whole && k.at == 0 && ftruncate(fd, 0) != 0) {}
    return whole;
}

/// Undoes a record through fd (-1: its file is not open): what the output made goes, a file it
/// wrote over is put back.  True when the file is as it was.  Async-signal-safe.
bool undo_record(const Journal &j, int fd, char *buf, size_t buf_size)
{
    if (!live(j)) return true;
    if (j.made) {
        struct stat sb;
        if (j.name[0] != '\0' && fstatat(j.dir, j.name, &sb, AT_SYMLINK_NOFOLLOW) == 0 &&
            file_ident_is(sb, j.id))
            return unlinkat(j.dir, j.name, 0) == 0;
        return true;
    }
    if (phase_of(j) == JournalPhase::held) return true;
    return fd >= 0 && put_back(fd, j.kept, buf, buf_size);
}

/// On a watched signal: the records of this process are undone, then the signal takes its
/// default action.  Only async-signal-safe calls.
void undo_on_signal(int sig)
{
    State &st = state();
    const pid_t me = getpid();
    for (Block *b = &st.first; b != nullptr; b = b->next)
        for (const Journal &j : b->records)
            if (j.owner == me) undo_record(j, j.fd, st.handler_copy, sizeof st.handler_copy);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);  // delivered when the handler returns
}

/// Gives sig, where its action is the plain handler from, the handler to instead (which runs
/// with the watched signals held).
void move_action(int sig, void (*from)(int), void (*to)(int))
{
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 ||
        old.sa_handler != from)
        return;
    struct sigaction sa {};
    sa.sa_handler = to;
    sigemptyset(&sa.sa_mask);
    for (const int other : WATCHED_SIGNALS) sigaddset(&sa.sa_mask, other);
    sigaction(sig, &sa, nullptr);
}

/// A write passed the file-size limit: nothing to do, for the write fails with EFBIG.
void limit_passed(int) {}

/// The journal has a record to undo: the signals left at their default are its (a signal that
/// the program ignores, nohup, or handles itself stays so).
void take_signals()
{
    for (const int sig : WATCHED_SIGNALS) move_action(sig, SIG_DFL, undo_on_signal);
    move_action(LIMIT_SIGNAL, SIG_DFL, limit_passed);
}

/// No record is left to undo: the signals the journal took have their default again.
void give_back_signals()
{
    for (const int sig : WATCHED_SIGNALS) move_action(sig, undo_on_signal, SIG_DFL);
    move_action(LIMIT_SIGNAL, limit_passed, SIG_DFL);
}

/// Whether any record is held or journalled.
bool any_live()
{
    for (const Block *b = &state().first; b != nullptr; b = b->next)
        for (const Journal &j : b->records)
            if (live(j)) return true;
    return false;
}

/// The exit step: the records this process began and never ended are abandoned (undone).
void abandon_unfinished()
{
    const pid_t me = getpid();
    for (Block *b = &state().first; b != nullptr; b = b->next)
        for (Journal &j : b->records)
            if (j.owner == me && live(j)) journal_abandon(&j);
}

int left_open_late(State &st, std::string &what, bool)
{
    int left = 0;
    const pid_t me = getpid();
    for (Block *b = &st.first; b != nullptr; b = b->next)
        for (const Journal &j : b->records)
            if (j.owner == me && phase_of(j) != JournalPhase::ended) {
                what += std::string("  an undo record of ") + (j.name[0] ? j.name : "a file") +
                        " not ended\n";
                left++;
            }
    return left;
}

/// A free record, in a new block when every one is taken (the watched signals held).
Journal *free_record()
{
    State &st = state();
    Block *b = &st.first;
    for (;; b = b->next) {
        for (Journal &j : b->records)
            if (phase_of(j) == JournalPhase::ended) return &j;
        if (b->next == nullptr) break;
    }
    b->next = new Block;
    return &b->next->records[0];
}

/// An unnamed file in dir: one the kernel makes unnamed (O_TMPFILE) or, where the file system
/// makes none (NFS, CIFS), a named one removed at once (the watched signals held between).
/// -1 with errno when none can be made.
int unnamed_file(const std::string &dir)
{
    const int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    std::string name = dir + (dir.back() == '/' ? "" : "/") + UNNAMED_PATTERN;
    const SignalsHeld held;
    const int named = mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0 && unlink(name.c_str()) != 0) {
        const int err = errno;
        close(named);
        errno = err;
        return -1;
    }
    return named;
}

/// Copies the size bytes of from at offset at into an unnamed file in the directory of near (a
/// file's name), else among the temporary files (TMPDIR, else /tmp): its descriptor, or -1
/// with errno (ENOSPC where neither has room for them).
int keep_rest(int from, off_t at, off_t size, const std::string &near)
{
    const size_t slash = near.rfind('/');
    const std::string here = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : near.substr(0, slash);
    const char *tmp = std::getenv("TMPDIR");
    const std::string dirs[] = {here, tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp"};
    std::unique_ptr<char[]> buf = std::make_unique_for_overwrite<char[]>(COPY_CHUNK);
    int err = 0;
    for (const std::string &d : dirs) {
        const int keep = unnamed_file(d);
        // The room is taken first: a full disk is found before anything is copied.
        bool kept = keep >= 0 && (fallocate(keep, 0, 0, size) == 0 || errno == EOPNOTSUPP ||
                                  errno == ENOSYS);
        kept = kept && copy_range(from, at, keep, 0, size, buf.get(), COPY_CHUNK);
        if (kept) return keep;
        if (err != ENOSPC) err = errno == EDQUOT ? ENOSPC : errno;
        if (keep >= 0) close(keep);
    }
    errno = err;
    return -1;
}

}  // namespace

SignalsHeld::SignalsHeld()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : WATCHED_SIGNALS) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &saved_);
}

SignalsHeld::~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

bool journal_consistent(const Journal &j)
{
    [[maybe_unused]] const JournalPhase p = phase_of(j);
    [[maybe_unused]] const JournalKept &k = j.kept;
    assert(p >= JournalPhase::ended && p <= JournalPhase::abandoned);
    // What is kept is whole: memory for its count, an unnamed file for its size.
    assert((k.bytes == nullptr) == (k.count == 0));
    assert((k.keep < 0) == (k.keep_size == 0));
    if (p == JournalPhase::journalled) {
        // Within the file as it was, or nothing where its bytes could not be read.
        assert(k.size >= 0 || (k.bytes == nullptr && k.keep < 0 && k.reader < 0));
        assert(k.size < 0 ||
               (k.at >= 0 && k.at + static_cast<off_t>(k.count) + k.keep_size <= k.size));
    } else {
        // Held: the file is as it was; after: undone or whole, nothing left to put back.
        assert(k.size == -1 && k.bytes == nullptr && k.keep < 0 && k.reader < 0);
    }
    if (p == JournalPhase::ended) assert(j.fd == -1);
    else assert(j.owner != 0);
    return true;
}

Journal *journal_start(JournalPhase phase, int fd, int dir, const std::string &name, bool made)
{
    assert(phase == JournalPhase::held || phase == JournalPhase::journalled);
    State &st = state();
    if (!st.exit_step) st.exit_step = std::atexit(abandon_unfinished) == 0;
    const SignalsHeld held;
    Journal *j = free_record();
    assert(journal_consistent(*j) && phase_of(*j) == JournalPhase::ended);
    j->owner = getpid();
    j->fd = fd;
    struct stat sb;
    j->id = fstat(fd, &sb) == 0 ? file_ident(sb) : FileIdent{};
    j->dir = dir;
    j->name[0] = '\0';
    if (name.size() <= JOURNAL_NAME_MAX) std::memcpy(j->name, name.c_str(), name.size() + 1);
    j->made = made;
    j->kept = JournalKept{};
    if (phase == JournalPhase::journalled && fstat(fd, &sb) == 0)
        j->kept.size = j->kept.at = sb.st_size;
    take_signals();
    j->phase = static_cast<sig_atomic_t>(phase);
    assert(journal_consistent(*j));
    return j;
}

JournalPhase journal_phase(const Journal &j) { return phase_of(j); }

bool journal_keep_file(int from, off_t size, size_t room, const std::string &near,
                       JournalKept *kept)
{
    *kept = JournalKept{};
    // The first bytes in memory, as many as room allows (and the memory can be had) ...
    size_t count = size < static_cast<off_t>(room) ? static_cast<size_t>(size) : room;
    std::unique_ptr<char[]> bytes(count > 0 ? new (std::nothrow) char[count] : nullptr);
    if (bytes == nullptr) count = 0;
    if (count > 0 && !move_all(::pread, from, bytes.get(), count, 0)) return false;
    // ... the rest in an unnamed file.
    const off_t rest = size - static_cast<off_t>(count);
    const int keep = rest > 0 ? keep_rest(from, static_cast<off_t>(count), rest, near) : -1;
    if (rest > 0 && keep < 0) return false;
    kept->size = size;
    kept->bytes = bytes.release();
    kept->count = count;
    kept->keep = keep;
    kept->keep_size = keep >= 0 ? rest : 0;
    kept->reader = from;
    return true;
}

void journal_release(JournalKept *kept)
{
    char *bytes = kept->bytes;
    const int keep = kept->keep, reader = kept->reader;
    *kept = JournalKept{};
    delete[] bytes;
    if (keep >= 0) close(keep);
    if (reader >= 0) close(reader);
}

void journal_write_over(Journal *j, JournalKept *kept)
{
    assert(journal_consistent(*j) && phase_of(*j) == JournalPhase::held);
    {
        const SignalsHeld held;
        j->kept = *kept;
        j->phase = static_cast<sig_atomic_t>(JournalPhase::journalled);
    }
    *kept = JournalKept{};
    assert(journal_consistent(*j));
}

bool journal_keep_bytes(Journal *j, off_t size, off_t at, const void *bytes, size_t count)
{
    assert(journal_consistent(*j) && phase_of(*j) == JournalPhase::journalled);
    char *copy = count > 0 ? new (std::nothrow) char[count] : nullptr;
    if (count > 0 && copy == nullptr) return false;
    if (count > 0) std::memcpy(copy, bytes, count);
    JournalKept old;
    {
        const SignalsHeld held;
        old = j->kept;
        j->kept = JournalKept{};
        j->kept.size = size;
        j->kept.at = at;
        j->kept.bytes = copy;
        j->kept.count = count;
    }
    journal_release(&old);
    assert(journal_consistent(*j));
    return true;
}

void journal_closed(Journal *j, int through)
{
    const SignalsHeld held;
    j->fd = through;
}

/// Moves a record that is done with its file (its output whole or undone) to phase: what it
/// kept goes, and the signals are given back when no record is left to undo.
void leave_file(Journal *j, JournalPhase phase)
{
    JournalKept old;
    {
        const SignalsHeld held;
        old = j->kept;
        j->kept = JournalKept{};
        j->phase = static_cast<sig_atomic_t>(phase);
        if (!any_live()) give_back_signals();
    }
    journal_release(&old);
    assert(journal_consistent(*j));
}

void journal_written(Journal *j)
{
    assert(journal_consistent(*j) && live(*j));
    leave_file(j, JournalPhase::written);
}

/// Undoes a record that is held or journalled and moves it to phase (failed or abandoned):
/// true when its file is as it was.
bool undo_into(Journal *j, JournalPhase phase)
{
    assert(journal_consistent(*j));
    if (!live(*j)) return true;
    std::unique_ptr<char[]> buf(new (std::nothrow) char[COPY_CHUNK]);
    char *copy = buf != nullptr ? buf.get() : state().handler_copy;  // the handler's, signals held
    bool whole;
    int err = 0;
    {
        const SignalsHeld held;
        if (j->fd >= 0 || j->made || phase_of(*j) != JournalPhase::journalled) {
            whole = undo_record(*j, j->fd, copy, COPY_CHUNK);
        } else {
            // Closed: through its name, while that leads to the very file.
            const int fd = j->name[0] == '\0'
                               ? -1
                               : openat(j->dir, j->name, O_WRONLY | O_CLOEXEC | O_NONBLOCK);
            whole = fd >= 0 && fd_leads_to(fd, j->id) && undo_record(*j, fd, copy, COPY_CHUNK);
            if (fd >= 0) close(fd);
        }
        if (!whole) err = errno;
    }
    leave_file(j, phase);
    errno = err;
    return whole;
}

bool journal_fail(Journal *j) { return undo_into(j, JournalPhase::failed); }

bool journal_abandon(Journal *j) { return undo_into(j, JournalPhase::abandoned); }

void journal_end(Journal *j)
{
    assert(journal_consistent(*j));
    assert(phase_of(*j) == JournalPhase::written || phase_of(*j) == JournalPhase::failed ||
           phase_of(*j) == JournalPhase::abandoned);
    const SignalsHeld held;
    j->fd = -1;
    j->phase = static_cast<sig_atomic_t>(JournalPhase::ended);
}

void journal_give(pid_t to)
{
    State &st = state();
    const SignalsHeld held;
    for (Block *b = &st.first; b != nullptr; b = b->next)
        for (Journal &j : b->records)
            if (live(j)) j.owner = to;
}
