// netCDF-4 files, which are HDF5 files: found by the HDF5 signature, screened by what their
// superblock states, and read in a child process.
//
// The HDF5 library is not made to be safe on hostile files, and no check before it reads one
// can make it so: a netCDF-4 file is opened and read only in a child process, with limits on
// its memory, processor time and wall-clock time, which copies the file into a classic image
// (cdf_hdf5_copy.cpp) and hands the bytes back through a socket.  The program reads the image
// as it reads a classic file.  One child serves the process: started at its first netCDF-4
// file, it is handed each file's descriptor in turn, and it dies with its parent.  A child
// that dies, is killed or passes a limit is a file that could not be read, and the next file
// starts another; its answer is checked (a mark, its result, a size within the limit and
// nothing after the image) before it is used.  Time lost to readers that passed their limits
// is counted for the run: past its budget, files fail at once.
#include "vykfile.h"
#include "vykmess.h"
#include "vykstr.h"
#include "vykcdf.h"
#include "cdf_internal.h"
#include "proc_internal.h"

#include <netcdf.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

/// The memory a child may take beyond what it has when it starts and the image it makes (of at
/// most cdf_image_max() bytes): a slab of values, the library's own.
constexpr uint64_t CHILD_MEMORY_MORE = uint64_t{512} << 20;
/// Processor seconds of a child for one file (the wall-clock limits are in CdfReaderLimits).
constexpr rlim_t CHILD_CPU_SECONDS = 20;
/// The byte of a request to the reader, which carries the file's descriptor; the length of
/// the list of variables to read follows (UINT32_MAX: every variable), then the list, a name
/// and a newline for each, of at most ONLY_BYTES_MAX bytes.
constexpr char REQUEST = 'f';
constexpr uint32_t ONLY_NAMES_MAX = 1000;
constexpr uint32_t ONLY_BYTES_MAX = ONLY_NAMES_MAX * (NC_MAX_NAME + 1);

/// The start of a child's answer, followed by the image (size bytes) and the notes of what
/// it leaves out (notes bytes) when result is CDF_COPY_DONE, and by nothing else.
struct Answer {
    char mark[8];
    uint32_t result;
    uint32_t notes;
    uint64_t size;
};
constexpr char ANSWER_MARK[8] = {'v', 'y', 'k', 'c', 'd', 'f', '4', '\n'};

/// A file by its identity and its state when it was read.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    timespec mtime = {};
    timespec ctime = {};

    bool operator==(const FileId &o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
               ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

FileId file_id(const struct stat &sb)
{
    return {sb.st_dev, sb.st_ino, sb.st_size, sb.st_mtim, sb.st_ctim};
}

// The component's state; the member initialisers are the start values.
struct State {
    /// The last netCDF-4 file that could not be read, and why: it fails again at once while
    /// it stays as it was (a program that looks at a file, opens it and then names what is
    /// wrong with it starts one child) if its reader ran (lasting); a failure to start one (no
    /// pipe, no process) says nothing about the file and is only kept to be named.
    FileId failed;
    std::string why;
    bool lasting = false;
    /// The reader child that serves this process (-1: none), the socket to it, and the process
    /// that started it (a process forked from the program after that starts its own).
    pid_t reader = -1;
    int socket = -1;
    pid_t owner = 0;
    /// The variables read (CDF_read_vars); all when every variable is.
    std::vector<std::string> only;
    bool all = true;
    /// The limits, and the milliseconds of the run lost to readers that passed them.
    CdfReaderLimits limits;
    long long lost_ms = 0;
    /// The cap of the images of the reader that runs (fixed as it starts; 0: none started).
    uint64_t image_max = 0;
};
State &state()
{
    static State s;
    return s;
}

/// Forgets the file that last failed.
void forget_failure()
{
    State &st = state();
    st.failed = FileId{};
    st.why.clear();
    st.lasting = false;
}

/// The signature of an HDF5 file, which a netCDF-4 file is: at its start, or after a user block
/// of 512, 1024, 2048, ... bytes (the offsets the format allows, and those the library tries).
constexpr unsigned char HDF5_SIGNATURE[8] = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n'};
constexpr uint64_t HDF5_FIRST_BLOCK = 512;

/// Bob Jenkins' lookup3 hash of n bytes (initial value 0), the checksum of HDF5 metadata.
uint32_t lookup3(const unsigned char *k, size_t n)
{
    const auto rot = [](uint32_t x, int r) { return (x << r) | (x >> (32 - r)); };
    const auto word = [](const unsigned char *p, size_t len) {
        uint32_t w = 0;
        for (size_t i = 0; i < len && i < 4; i++)
            w |= uint32_t{p[i]} << (8 * i);
        return w;
    };
    uint32_t a, b, c;
    a = b = c = 0xdeadbeef + static_cast<uint32_t>(n);
    for (; n > 12; n -= 12, k += 12) {
        a += word(k, 4);
        b += word(k + 4, 4);
        c += word(k + 8, 4);
        a -= c; a ^= rot(c, 4);  c += b;
        b -= a; b ^= rot(a, 6);  a += c;
        c -= b; c ^= rot(b, 8);  b += a;
        a -= c; a ^= rot(c, 16); c += b;
        b -= a; b ^= rot(a, 19); a += c;
        c -= b; c ^= rot(b, 4);  b += a;
    }
    if (n == 0)
        return c;
    a += word(k, n);
    b += n > 4 ? word(k + 4, n - 4) : 0;
    c += n > 8 ? word(k + 8, n - 8) : 0;
    c ^= b; c -= rot(b, 14);
    a ^= c; a -= rot(c, 11);
    b ^= a; b -= rot(a, 25);
    c ^= b; c -= rot(b, 16);
    a ^= c; a -= rot(c, 4);
    b ^= a; b -= rot(a, 14);
    c ^= b; c -= rot(b, 24);
    return c;
}

/// The screening of a netCDF-4 file whose HDF5 signature stands at offset at: what can be
/// checked without the HDF5 library, in its superblock.  The versions the library reads, sizes
/// of addresses and lengths it can hold, the checksum of a version 2 or 3 superblock, and the
/// end of file and root group that the superblock states within the file (a file cut short is
/// refused here, before the library reads past its end).  Writes the damage into why (size
/// bytes) and returns false, or returns true for a superblock that may be handed on.
bool hdf5_superblock_ok(int fd, uint64_t at, uint64_t size, char *why, size_t why_size)
{
    // Version 0 or 1: fixed fields, then base, free-space, end-of-file and driver addresses and
    // the root group's entry (link name offset, object header address).  Version 2 or 3: base,
    // extension, end-of-file and root group addresses, then the checksum.
    unsigned char sb[28 + 6 * 8];
    const size_t have = static_cast<size_t>(std::min<uint64_t>(sizeof sb, size - at));
    std::memset(sb, 0, sizeof sb);
    if (!cdf_read_at(fd, at, sb, have)) {
        std::snprintf(why, why_size, "unreadable superblock");
        return false;
    }
    const int version = sb[8];
    if (version > 3) {
        std::snprintf(why, why_size, "superblock version %d is not read", version);
        return false;
    }
    const bool old = version <= 1;
    const unsigned addr_size = old ? sb[13] : sb[9], len_size = old ? sb[14] : sb[10];
    const auto valid_size = [](unsigned s) { return s == 2 || s == 4 || s == 8; };
    if (!valid_size(addr_size) || !valid_size(len_size)) {
        std::snprintf(why, why_size, "addresses of %u and lengths of %u bytes", addr_size,
                      len_size);
        return false;
    }
    const size_t first = old ? (version == 0 ? 24 : 28) : 12;
    const size_t base_at = first, eof_at = first + 2 * addr_size,
                 root_at = old ? first + 5 * addr_size : first + 3 * addr_size,
                 need = old ? first + 6 * addr_size : first + 4 * addr_size + 4;
    if (have < need) {
        std::snprintf(why, why_size, "cut short in its superblock");
        return false;
    }
    if (!old) {
        const uint32_t stored = sb[need - 4] | uint32_t{sb[need - 3]} << 8 |
                                uint32_t{sb[need - 2]} << 16 | uint32_t{sb[need - 1]} << 24;
        if (lookup3(sb, need - 4) != stored) {
            std::snprintf(why, why_size, "superblock checksum does not match");
            return false;
        }
    }
    const auto address = [&](size_t off) {
        uint64_t v = 0;
        for (unsigned i = addr_size; i-- > 0;)
            v = v << 8 | sb[off + i];
        return addr_size == 8 || v != (uint64_t{1} << (8 * addr_size)) - 1 ? v : UINT64_MAX;
    };
    const uint64_t base = address(base_at), eof = address(eof_at), root = address(root_at);
    // The end of file is stored from the base address; the library moves the base to where the
    // signature stands, and the end with it.
    using wide = unsigned __int128;
    if (eof == UINT64_MAX || base == UINT64_MAX || wide{eof} + at < base) {
        std::snprintf(why, why_size, "no end of file in its superblock");
        return false;
    }
    const wide end = wide{eof} + at - base;
    if (end > size) {
        std::snprintf(why, why_size, "cut short: %llu bytes stated, %llu in the file",
                      static_cast<unsigned long long>(std::min<wide>(end, UINT64_MAX)),
                      static_cast<unsigned long long>(size));
        return false;
    }
    if (root == UINT64_MAX || root >= eof) {
        std::snprintf(why, why_size, "root group outside the file");
        return false;
    }
    return true;
}

}  // namespace

uint64_t cdf_hdf5_offset(int fd, uint64_t size)
{
    unsigned char b[sizeof HDF5_SIGNATURE];
    for (uint64_t at = 0; size >= sizeof b && at <= size - sizeof b;
         at = at == 0 ? HDF5_FIRST_BLOCK : 2 * at) {
        if (cdf_read_at(fd, at, b, sizeof b) && std::memcmp(b, HDF5_SIGNATURE, sizeof b) == 0)
            return at;
        if (at > size / 2)
            break;
    }
    return CDF_NO_OFFSET;
}

int cdf_hdf5_header(const char *filename, int fd, uint64_t at, uint64_t size, const char *who)
{
    char why[96];
    if (hdf5_superblock_ok(fd, at, size, why, sizeof why))
        return -1;
    if (ncopts & NC_VERBOSE)
        MESS_print(M_WARN, "%s: %s: damaged netCDF-4 header (%s)\n", who, filename, why);
    return 0;
}

namespace {

// ---------------------------------------------------------------------------------------------
// The child
// ---------------------------------------------------------------------------------------------

/// The cap of an image for this machine and this process as it stands.
uint64_t machine_image_cap()
{
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    const uint64_t phys = pages > 0 && page > 0 ? uint64_t(pages) * uint64_t(page) : 0;
    return cdf_image_cap(phys, std::min(proc_room_under(RLIMIT_DATA, "VmData:"),
                                        proc_room_under(RLIMIT_AS, "VmSize:")));
}

/// The child's setting (proc_settle_limited): no descriptor of the parent's kept but sock (and
/// the tests' stall), its data size may grow by the image's cap and CHILD_MEMORY_MORE, and the
/// netCDF library prints nothing.
void settle_child(int sock, int stall)
{
    State &st = state();
    proc_settle_limited(sock, stall, st.image_max + CHILD_MEMORY_MORE);
    ncopts = 0;
}

/// Reads n bytes from fd: false at its end or on an error.
bool read_all(int fd, void *buf, size_t n)
{
    auto *p = static_cast<char *>(buf);
    while (n > 0) {
        const ssize_t got = read(fd, p, n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

/// The list of variables to read that follows a request on sock: false when it cannot be
/// read; *all when every variable is to be read.
bool receive_only(int sock, std::vector<std::string> *only, bool *all)
{
    uint32_t len = 0;
    if (!read_all(sock, &len, sizeof len))
        return false;
    only->clear();
    *all = len == UINT32_MAX;
    if (*all)
        return true;
    if (len > ONLY_BYTES_MAX)
        return false;
    std::string text(len, '\0');
    if (!read_all(sock, text.data(), len))
        return false;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos)
            return false;
        only->push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return true;
}

/// The next file the parent hands over on sock: its descriptor, or -1 when the parent has
/// closed its end or sent what is no request.
int receive_file(int sock)
{
    char byte = 0;
    iovec io = {&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr m = {};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    ssize_t got;
    do
        got = recvmsg(sock, &m, MSG_CMSG_CLOEXEC);
    while (got < 0 && errno == EINTR);
    int fd = -1;
    if (got == 1)
        for (cmsghdr *c = CMSG_FIRSTHDR(&m); c != nullptr; c = CMSG_NXTHDR(&m, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS &&
                c->cmsg_len == CMSG_LEN(sizeof(int)))
                std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
    if (got != 1 || byte != REQUEST || (m.msg_flags & MSG_CTRUNC) != 0) {
        if (fd != -1)
            close(fd);
        return -1;
    }
    return fd;
}

/// The tests' stalled reader: tells its process id on fd, waits until the other end is
/// closed, and ends.
[[noreturn]] void stall_here(int fd)
{
    const auto pid = static_cast<int32_t>(getpid());
    FILE_write_all(fd, &pid, sizeof pid);
    for (char b;;) {
        const ssize_t got = read(fd, &b, 1);
        if (got == 0 || (got < 0 && errno != EINTR))
            _exit(0);
    }
}

/// The reader child, started by the process parent: it dies with its parent, keeps none of
/// its descriptors but sock, and reads the netCDF-4 files handed over on sock one after the
/// other, each copied into a classic image that goes back on sock as its answer, until the
/// parent closes its end.  The library opens a file through the descriptor's name in /proc,
/// so that the child reads the file the parent screened even when another has taken its name
/// since.
[[noreturn]] void serve(int sock, pid_t parent, int stall)
{
    State &st = state();
    // A parent that ended before the death signal was asked for has left the child to another.
    if (!proc_bind_to_parent(parent))
        _exit(1);
    settle_child(sock, stall);
    for (;;) {
        const int fd = receive_file(sock);
        std::vector<std::string> only;
        bool all = true;
        if (fd == -1 || !receive_only(sock, &only, &all))
            _exit(0);
        if (stall != -1)
            stall_here(stall);
        proc_limit_cpu_beyond(CHILD_CPU_SECONDS);
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        void *image = nullptr;
        size_t size = 0;
        std::string notes;
        Answer a = {};
        std::memcpy(a.mark, ANSWER_MARK, sizeof a.mark);
        a.result = static_cast<uint32_t>(access(path, R_OK) == 0
                                             ? cdf_hdf5_copy(path, st.image_max, &image, &size,
                                                             &notes, all ? nullptr : &only)
                                             : CDF_COPY_UNREADABLE);
        const bool done = a.result == CDF_COPY_DONE;
        a.size = done ? size : 0;
        a.notes = done ? static_cast<uint32_t>(notes.size()) : 0;
        const bool sent = FILE_write_all(sock, &a, sizeof a) &&
                          FILE_write_all(sock, image, a.size) &&
                          FILE_write_all(sock, notes.data(), a.notes);
        std::free(image);
        close(fd);
        if (!sent)
            _exit(1);
    }
}

// ---------------------------------------------------------------------------------------------
// The parent
// ---------------------------------------------------------------------------------------------

/// Milliseconds from now to the deadline, 0 once it has passed.
int remaining_ms(const timespec &deadline)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long ms = (deadline.tv_sec - now.tv_sec) * 1000LL +
                         (deadline.tv_nsec - now.tv_nsec) / 1000000;
    return ms <= 0 ? 0 : static_cast<int>(std::min<long long>(ms, INT32_MAX));
}

/// Reads up to n bytes from fd before the deadline: the count read (0 at the end of the
/// answer), or -1 on an error or when the deadline passed (*late then set).
ssize_t read_by(int fd, void *buf, size_t n, const timespec &deadline, bool *late)
{
    for (;;) {
        const int ms = remaining_ms(deadline);
        pollfd p = {fd, POLLIN, 0};
        const int ready = ms > 0 ? poll(&p, 1, ms) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            *late = true;
            return -1;
        }
        if (ready < 0)
            return -1;
        const ssize_t got = read(fd, buf, n);
        if (got < 0 && errno == EINTR)
            continue;
        return got;
    }
}

/// Reads exactly n bytes before the deadline.
bool read_all_by(int fd, void *buf, size_t n, const timespec &deadline, bool *late)
{
    auto *p = static_cast<unsigned char *>(buf);
    while (n > 0) {
        const ssize_t got = read_by(fd, p, n, deadline, late);
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

/// Ends this process's reader child: killed, then waited for (which the kill bounds).  Its
/// wait status, or -1 when it cannot be had (a program that leaves its children to the system,
/// or a process forked from the one that started the reader, which only lets go of it).
int end_reader()
{
    State &st = state();
    int status = -1;
    if (st.socket != -1)
        close(st.socket);
    // A reader that a caller's wait for any child has collected is no child any more: its
    // number may be another process's now, so it is neither killed nor waited for.
    siginfo_t child{};
    if (st.reader > 0 && st.owner == getpid() &&
        waitid(P_PID, static_cast<id_t>(st.reader), &child, WEXITED | WNOHANG | WNOWAIT) == 0) {
        kill(st.reader, SIGKILL);
        while (waitpid(st.reader, &status, 0) < 0)
            if (errno != EINTR) {
                status = -1;
                break;
            }
    }
    st.reader = -1;
    st.socket = -1;
    st.owner = 0;
    st.image_max = 0;
    return status;
}

/// Ends the reader at the process's exit, so that it is waited for (its processor time is the
/// program's) and leaves nothing behind.
void end_reader_at_exit()
{
    end_reader();
}

/// This process's reader child, started when there is none: false with why when it cannot be.
bool have_reader(std::string *why)
{
    State &st = state();
    if (st.reader > 0 && st.owner == getpid())
        return true;
    end_reader();
    static const bool registered = std::atexit(end_reader_at_exit) == 0;
    (void)registered;
    int s[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s) != 0) {
        *why = std::string("no pipe to a reader: ") + std::strerror(errno);
        return false;
    }
    const pid_t parent = getpid();
    st.image_max = cdf_image_max();  // the child's, and the answers' it gives
    const pid_t pid = fork();
    if (pid == 0) {
        close(s[0]);
        serve(s[1], parent, st.limits.stall_fd);
    }
    close(s[1]);
    if (pid < 0) {
        close(s[0]);
        *why = std::string("no process to read it: ") + std::strerror(errno);
        return false;
    }
    st.reader = pid;
    st.socket = s[0];
    st.owner = parent;
    return true;
}

/// Hands the file open on fd to the reader, with the variables to read: false when the reader
/// is gone.
bool send_file(int fd)
{
    State &st = state();
    std::string text;
    for (const std::string &name : st.only)
        text += name + '\n';
    const uint32_t len = st.all ? UINT32_MAX : static_cast<uint32_t>(text.size());
    std::string request(1, REQUEST);
    request.append(reinterpret_cast<const char *>(&len), sizeof len);
    request += text;
    iovec io = {request.data(), request.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr m = {};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    cmsghdr *c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    // The descriptor goes with the first bytes; what the socket did not take then follows.
    ssize_t sent;
    do
        sent = sendmsg(st.socket, &m, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    size_t at = sent > 0 ? static_cast<size_t>(sent) : 0;
    while (sent > 0 && at < request.size()) {
        sent = send(st.socket, request.data() + at, request.size() - at, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            sent = 1;
        else if (sent > 0)
            at += static_cast<size_t>(sent);
    }
    return sent > 0;
}

/// Whether nothing follows an answer read whole from the reader on sock (the reader waits for
/// the next file, or has ended); bytes after it are no answer.
bool answer_ended(int sock)
{
    char b;
    ssize_t got;
    do
        got = recv(sock, &b, 1, MSG_PEEK | MSG_DONTWAIT);
    while (got < 0 && errno == EINTR);
    return got <= 0;
}

/// Whether the reader on sock has ended (its end of the socket closed).
bool reader_ended(int sock)
{
    char b;
    return recv(sock, &b, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

/// Milliseconds as text in seconds: "60 s", "0.25 s".
std::string seconds_text(long long ms)
{
    char text[32];
    std::snprintf(text, sizeof text, ms % 1000 == 0 ? "%.0f s" : "%g s",
                  static_cast<double>(ms) / 1000);
    return text;
}

/// Why a child's result refused its file.
std::string result_text(uint32_t result)
{
    State &st = state();
    switch (result) {
    case CDF_COPY_UNREADABLE:
        return "the library could not read it";
    case CDF_COPY_CHUNKS:
        return "chunks far larger than its variables";
    case CDF_COPY_TOO_LARGE:
        return "its values pass " + std::to_string(st.image_max >> 20) + " MiB";
    case CDF_COPY_NO_IMAGE:
        return "no classic copy of it could be made";
    case CDF_COPY_NOTES:
        return "more than " + std::to_string(CDF_NOTES_ENTRIES) +
               " variables, attributes and groups that are not read";
    default:
        return "an answer that is no answer";
    }
}

/// The child's answer from in: the image into *image (with pad zero bytes after it, its size
/// in *size) and its notes into *notes, or the reason why not.  *whole tells whether the
/// answer was read to its end (and the reader may read the next file).
std::string take_answer(int in, const timespec &deadline, size_t pad,
                        std::vector<unsigned char> *image, size_t *size, std::string *notes,
                        bool *late, bool *whole)
{
    State &st = state();
    *whole = false;
    Answer a;
    if (!read_all_by(in, &a, sizeof a, deadline, late))
        return "";
    if (std::memcmp(a.mark, ANSWER_MARK, sizeof a.mark) != 0)
        return result_text(UINT32_MAX);
    if (a.result != CDF_COPY_DONE) {
        *whole = true;
        return result_text(a.result);
    }
    if (a.size > st.image_max)
        return result_text(CDF_COPY_TOO_LARGE);
    if (a.notes > CDF_NOTES_MAX)
        return result_text(UINT32_MAX);
    image->assign(static_cast<size_t>(a.size) + pad, 0);
    notes->assign(a.notes, '\0');
    if (!read_all_by(in, image->data(), static_cast<size_t>(a.size), deadline, late) ||
        !read_all_by(in, notes->data(), notes->size(), deadline, late)) {
        image->clear();
        return *late ? "" : result_text(UINT32_MAX);
    }
    *size = static_cast<size_t>(a.size);
    *whole = true;
    return "";
}

/// Runs the reader on the file open on fd: "" when it handed back an image (and its notes),
/// else the reason why not; *ran tells whether a reader read it.  The reader serves the
/// process's files one after the other; one that fails or passes a limit is ended, and the
/// next file starts another.  A file whose reading passes its time limit is charged that time
/// on the run's account: once the account reaches the run's budget, files fail at once.
std::string read_in_child(int fd, size_t pad, std::vector<unsigned char> *image, size_t *size,
                          std::string *notes, bool *ran)
{
    State &st = state();
    *ran = false;
    const CdfReaderLimits &lim = st.limits;
    if (st.lost_ms >= lim.budget_ms)
        return "the readers of this run passed their time limits for " +
               seconds_text(st.lost_ms) + ", no more are started";
    std::string why;
    bool sent = false;
    // A reader that has ended while it waited (its limits, a kill) is replaced once.
    for (int tries = 0; tries < 2 && !sent; tries++) {
        if (!have_reader(&why))
            return why;
        if (!(sent = send_file(fd)))
            end_reader();
    }
    if (!sent)
        return std::string("no reader took it: ") + std::strerror(errno);
    *ran = true;
    const long long wall_ms = std::min<long long>(lim.wall_ms, lim.budget_ms - st.lost_ms);
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += wall_ms / 1000;
    deadline.tv_nsec += (wall_ms % 1000) * 1000000;
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_sec++;
        deadline.tv_nsec -= 1000000000;
    }
    bool late = false, whole = false;
    const std::string refused =
        take_answer(st.socket, deadline, pad, image, size, notes, &late, &whole);
    const bool more = whole && !answer_ended(st.socket);
    const int status = !whole || more || reader_ended(st.socket) ? end_reader() : 0;
    if (late) {
        why = "its reading took more than " + seconds_text(wall_ms);
        st.lost_ms += wall_ms;
    } else if (more || whole) {
        why = more ? result_text(UINT32_MAX) : refused;
    } else if (status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) {
        why = "its reading took more than " + std::to_string(CHILD_CPU_SECONDS) +
              " s of processor time";
        st.lost_ms += 1000LL * CHILD_CPU_SECONDS;
    } else if (!refused.empty()) {
        why = refused;
    } else if (status != -1 && WIFSIGNALED(status)) {
        why = "its reader ended by signal " + std::to_string(WTERMSIG(status));
    } else if (status != -1 && WEXITSTATUS(status) != 0) {
        why = "its reader failed";
    } else {
        why = result_text(UINT32_MAX);
    }
    if (!why.empty())
        image->clear();
    return why;
}

}  // namespace

bool cdf_read_notes(const std::string &notes, std::vector<CdfLeftOut> *left_out)
{
    left_out->clear();
    size_t from = 0;
    while (from < notes.size()) {
        const size_t end = notes.find('\n', from);
        if (end == std::string::npos || left_out->size() >= CDF_NOTES_ENTRIES)
            return false;
        std::vector<std::string> f;
        for (size_t at = from;;) {
            const size_t tab = std::min(notes.find('\t', at), end);
            f.push_back(notes.substr(at, tab - at));
            if (tab == end)
                break;
            at = tab + 1;
        }
        from = end + 1;
        // Names and reasons are text of bounded length, without control characters.
        for (const std::string &field : f)
            if (field.size() > NC_MAX_NAME + 80 ||
                std::any_of(field.begin(), field.end(), [](char c) {
                    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
                }))
                return false;
        CdfLeftOut e;
        if (f.size() == 3 && f[0] == "v" && !f[1].empty())
            e = {'v', f[1], "", "", f[2]};
        else if (f.size() == 4 && f[0] == "a" && !f[2].empty())
            e = {'a', f[1], f[2], "", f[3]};
        else if (f.size() == 3 && f[0] == "g" && !f[1].empty())
            e = {'g', f[2], "", f[1], "lies in group " + f[1] + ", which is not read"};
        else
            return false;
        left_out->push_back(std::move(e));
    }
    return true;
}

int CDF_read_vars(const char *const *names, int n)
{
    State &st = state();
    if (names == nullptr) {
        st.only.clear();
        st.all = true;
        return 0;
    }
    if (n < 0 || n > static_cast<int>(ONLY_NAMES_MAX))
        return -1;
    std::vector<std::string> only;
    for (int k = 0; k < n; k++) {
        if (names[k] == nullptr || std::strlen(names[k]) > NC_MAX_NAME ||
            std::strchr(names[k], '\n') != nullptr)
            return -1;
        only.emplace_back(names[k]);
    }
    st.only = std::move(only);
    st.all = false;
    return 0;
}

uint64_t cdf_image_cap(uint64_t phys, uint64_t room)
{
    return std::max(CDF_IMAGE_MIN, std::min(phys / 2, room / 2));
}

uint64_t cdf_image_max()
{
    State &st = state();
    return st.limits.image_max != 0 ? st.limits.image_max : machine_image_cap();
}

void cdf_hdf5_set_limits(const CdfReaderLimits &limits)
{
    State &st = state();
    end_reader();
    forget_failure();
    st.limits = limits;
    st.lost_ms = 0;
}

int cdf_hdf5_reader()
{
    State &st = state();
    return st.reader > 0 && st.owner == getpid() ? static_cast<int>(st.reader) : -1;
}

bool cdf_hdf5_failed(int fd)
{
    State &st = state();
    struct stat sb;
    return fstat(fd, &sb) == 0 && !st.why.empty() && file_id(sb) == st.failed;
}

int CDF_hdf5_failure(const char *filename, char *why, int size)
{
    State &st = state();
    if (filename == nullptr || why == nullptr || size <= 0)
        return 0;
    why[0] = '\0';
    const int fd = open(filename, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd == -1)
        return 0;
    const bool failed = cdf_hdf5_failed(fd);
    close(fd);
    if (failed)
        strfcpy(why, static_cast<size_t>(size), st.why.c_str(), st.why.size());
    return failed ? 1 : 0;
}

bool cdf_hdf5_image(const char *filename, int fd, const char *who, size_t pad,
                    std::vector<unsigned char> *image, size_t *size,
                    std::vector<CdfLeftOut> *left_out)
{
    State &st = state();
    struct stat sb;
    std::string why, notes;
    bool known = true, ran = false;
    if (fstat(fd, &sb) != 0) {
        why = std::strerror(errno);
        known = false;
    } else if (st.lasting && cdf_hdf5_failed(fd)) {
        why = st.why;
        ran = true;
    } else if (image == nullptr) {
        return true;
    } else {
        why = read_in_child(fd, pad, image, size, &notes, &ran);
    }
    if (why.empty() && !cdf_read_notes(notes, left_out)) {
        image->clear();
        why = result_text(UINT32_MAX);
    }
    if (why.empty()) {
        // A file whose reader could not be started before is no longer named as failed.
        if (file_id(sb) == st.failed)
            forget_failure();
        return true;
    }
    if (known) {
        st.failed = file_id(sb);
        st.why = why;
        st.lasting = ran;
    }
    if (ncopts & NC_VERBOSE)
        MESS_print(M_WARN, "%s: %s: the netCDF-4 file could not be read (%s)\n", who, filename,
                   why.c_str());
    return false;
}
