// The reader child of netCDF-4 files: one serves the process, started at its first netCDF-4
// file, handed each file's descriptor in turn over a socket, and ended with the process.  It
// dies with its parent, keeps none of its descriptors but the socket, and reads each file under
// limits on its memory and processor time; the parent takes its answer before a deadline and
// ends a reader that fails with a file or passes a limit, so that the next file starts another.
// Whether a reader that passed its deadline had been stopped from outside is told: the file
// then did not cause it.
//
// The socket is the library's own descriptor held across the caller's calls: its identity is
// recorded when it is made and checked before each use, so that a caller that closed it (a
// daemon closes every descriptor) and opened one of its own under its number keeps what it
// opened, unread and unwritten, and the reader is replaced.
#include "vykfile.h"
#include "cdf_hdf5_internal.h"
#include "own_fd_internal.h"
#include "proc_internal.h"
#include "first_use_internal.h"

#include <netcdf.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

/// The memory a child may take beyond what it has when it starts and the image it makes (of at
/// most cdf_image_max() bytes): a slab of values, the library's own.
constexpr uint64_t CHILD_MEMORY_MORE = uint64_t{512} << 20;

// The component's state; the member initialisers are the start values.  Lasts across the
// library's resets (vyk_state_internal.h): the child serves the process until its end.
struct State {
    /// The reader child that serves this process (-1: none) and the process that started it (a
    /// process forked from the program after that starts its own).
    pid_t reader = -1;
    pid_t owner = 0;
    /// The socket to it, known by the identity it had when it was made.
    OwnFd socket;
    /// The cap of the images of the reader that runs (fixed as it starts; 0: none started).
    uint64_t image_max = 0;
};
constinit State st{};

/// Whether the reader that runs is this process's and can be asked.
bool reader_usable()
{
    return st.reader > 0 && st.owner == getpid() && own_fd_still(st.socket);
}

/// Ends this process's reader child: killed unless it has ended, then waited for (which the
/// kill bounds).  Its wait status, or -1 when it cannot be had (a program that leaves its
/// children to the system, or a process forked from the one that started the reader, which only
/// lets go of it).  The socket is closed only while it is still the one made.
int end_reader()
{
    int status = -1;
    own_fd_close(&st.socket);
    // A reader that a caller's wait for any child has collected is no child any more: its
    // number may be another process's now, so it is neither killed nor waited for.
    siginfo_t child{};
    if (st.reader > 0 && st.owner == getpid() &&
        waitid(P_PID, static_cast<id_t>(st.reader), &child, WEXITED | WNOHANG | WNOWAIT) == 0) {
        if (child.si_pid == 0)  // still running (or stopped)
            kill(st.reader, SIGKILL);
        while (waitpid(st.reader, &status, 0) < 0)
            if (errno != EINTR) {
                status = -1;
                break;
            }
    }
    st = State{};
    return status;
}

/// Ends the reader at the process's exit, so that it is waited for (its processor time is the
/// program's) and leaves nothing behind.
void end_reader_at_exit()
{
    end_reader();
}

/// The exit's end of the reader, registered once, at the first reader's start.
struct ExitHook {
    bool registered = std::atexit(end_reader_at_exit) == 0;
};

/// The tests' stalled reader: tells its process id on fd and waits: it goes on when a byte comes
/// back, and ends when the other end is closed.
void stall_here(int fd)
{
    const auto pid = static_cast<int32_t>(getpid());
    FILE_write_all(fd, &pid, sizeof pid);
    for (char b;;) {
        const ssize_t got = read(fd, &b, 1);
        if (got == 1)
            return;
        if (got == 0 || errno != EINTR)
            _exit(0);
    }
}

/// Reads the file open on fd for the request and answers on sock: the file has the request's
/// processor seconds, and more once it has stated what it stores for the variables it reads,
/// and values it never wrote are read as fill up to what its time then fills (stall: the
/// tests').  False when the program is gone.
bool answer_file(int sock, int fd, const CdfRequest &request, int stall, uint64_t image_max)
{
    const auto stall_at = [&](CdfStall at) {
        if (request.stall == at && stall != -1)
            stall_here(stall);
    };
    stall_at(CDF_STALL_BEFORE);
    const rlim_t from = proc_cpu_seconds();
    proc_limit_cpu_from(from, request.cpu_seconds);
    const auto stated = [&](uint64_t stored) {
        cdf_wire_state(sock, stored);  // a program gone is found by the answer
        proc_limit_cpu_from(from, static_cast<rlim_t>(cdf_file_cpu_seconds(request, stored)));
        stall_at(CDF_STALL_STATED);
        return cdf_unwritten_room(request, stored);
    };
    void *image = nullptr;
    size_t size = 0;
    std::string notes;
    const int result = cdf_hdf5_copy(fd, image_max, &image, &size, &notes,
                                     request.all ? nullptr : &request.only, stated);
    const ProcMemoryLimit met =
        result == CDF_COPY_NO_MEMORY ? proc_memory_limit_for(size) : ProcMemoryLimit{};
    const bool sent = cdf_wire_answer(sock, static_cast<uint32_t>(result), image, size, notes,
                                      met.resource, met.bytes,
                                      [&] { stall_at(CDF_STALL_ANSWER); });
    std::free(image);
    return sent;
}

/// The reader child, started by the process parent: it dies with its parent, keeps none of
/// its descriptors but sock (and the tests' stall), its data size may grow by the image's cap
/// and CHILD_MEMORY_MORE, the netCDF library prints nothing, and it reads the netCDF-4 files
/// handed over on sock one after the other, each copied into a classic image that goes back on
/// sock as its answer, until the parent closes its end.  The file is read through its
/// descriptor, so that the child reads the file the parent screened even when another has
/// taken its name since.
[[noreturn]] void serve(int sock, pid_t parent, int stall, uint64_t image_max)
{
    // A parent that ended before the death signal was asked for has left the child to another.
    if (!proc_bind_to_parent(parent))
        _exit(1);
    proc_settle_limited(sock, stall, image_max + CHILD_MEMORY_MORE);
    ncopts = 0;
    for (;;) {
        CdfRequest request;
        const int fd = cdf_wire_take_request(sock, &request);
        if (fd == -1)
            _exit(0);
        const bool sent = answer_file(sock, fd, request, stall, image_max);
        close(fd);
        if (!sent)
            _exit(1);
    }
}

/// This process's reader child, started when there is none that can be asked (none, one that
/// lost its socket, another process's): false with why when it cannot be.
bool have_reader(int stall_fd, std::string *why)
{
    if (reader_usable())
        return true;
    end_reader();
    vyk::first_use<ExitHook>();
    int s[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s) != 0) {
        *why = std::string("no pipe to a reader: ") + std::strerror(errno);
        return false;
    }
    const OwnFd made = own_fd_made(s[0]);
    if (made.fd < 0) {
        *why = std::string("no pipe to a reader: ") + std::strerror(errno);
        close(s[0]);
        close(s[1]);
        return false;
    }
    const pid_t parent = getpid();
    const uint64_t image_max = cdf_image_max();  // the child's, and the answers' it gives
    const pid_t pid = fork();
    if (pid == 0) {
        close(s[0]);
        serve(s[1], parent, stall_fd, image_max);
    }
    close(s[1]);
    if (pid < 0) {
        *why = std::string("no process to read it: ") + std::strerror(errno);
        close(s[0]);
        return false;
    }
    st.reader = pid;
    st.owner = parent;
    st.socket = made;
    st.image_max = image_max;
    return true;
}

}  // namespace

CdfReading cdf_reader_read(int fd, const CdfRequest &request, long long wall_ms, int stall_fd,
                           size_t pad, std::vector<unsigned char> *image, std::string *notes,
                           std::string *why)
{
    CdfReading r;
    bool sent = false;
    int err = 0;
    // A reader that has ended while it waited (its limits, a kill) is replaced once.
    for (int tries = 0; tries < 2 && !sent; tries++) {
        if (!have_reader(stall_fd, why))
            return r;
        // A stop of the reader ended before this file is no part of this file's time.
        proc_forget_continued(st.reader);
        if (!(sent = cdf_wire_send(st.socket.fd, fd, request))) {
            err = errno;
            end_reader();
        }
    }
    if (!sent) {
        *why = std::string("no reader took it: ") + std::strerror(err);
        return r;
    }
    r.started = true;
    r.image_max = st.image_max;
    const int sock = st.socket.fd;
    // The file stores at most its size: what the reader states counts up to that.
    struct stat sb;
    const uint64_t stored_max = fstat(fd, &sb) == 0 && sb.st_size >= 0
                                    ? static_cast<uint64_t>(sb.st_size)
                                    : 0;
    r.reply = cdf_wire_take_answer(sock, request, proc_now(), wall_ms, st.image_max, stored_max,
                                   pad, image, notes);
    // Bytes after a whole answer make it no answer.
    const bool more = r.reply.whole && !cdf_wire_answer_ended(sock);
    if (more)
        r.reply.result = CDF_NO_ANSWER;
    r.stopped = r.reply.late && proc_child_was_stopped(st.reader);
    if (!r.reply.whole || more || cdf_wire_reader_ended(sock))
        r.status = end_reader();
    return r;
}

void cdf_reader_end()
{
    end_reader();
}

int cdf_hdf5_reader()
{
    return st.reader > 0 && st.owner == getpid() ? static_cast<int>(st.reader) : -1;
}
