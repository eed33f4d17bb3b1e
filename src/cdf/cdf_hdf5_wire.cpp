// What travels between the program and its netCDF-4 reader child over their socket.  A request
// is one byte that carries the file's descriptor (SCM_RIGHTS), then the processor and
// wall-clock time the file may take, how its limits grow with what it stores, the rate at which
// its time fills values it never wrote, where the reader stalls on it (a test's), and the list
// of variables to read.  The reader may first state the bytes that the
// file stores for the variables it is about to read (a mark and the count), which gives the file
// the time they take (at most its size's: the program does not take the reader's word beyond);
// the answer is a fixed header (a mark, the result, the sizes, the memory limit met) followed by
// the image and the notes of what it leaves out.  The program checks every answer as data: the
// reader reads hostile files.
#include "vykfile.h"
#include "cdf_hdf5_internal.h"
#include "proc_internal.h"

#include <netcdf.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <sys/socket.h>
#include <unistd.h>

namespace {

/// The byte of a request, which carries the file's descriptor; the fixed part follows, then
/// the list of variables to read, a name and a newline for each, of at most ONLY_BYTES_MAX
/// bytes.
constexpr char REQUEST = 'f';
constexpr uint32_t ONLY_BYTES_MAX = CDF_ONLY_NAMES_MAX * (NC_MAX_NAME + 1);

/// The fixed part of a request: how the file's limits grow, the fill rate of values never
/// written, the processor seconds, the wall-clock milliseconds, the most the limits grow to,
/// the stall, the length of the list of variables (ALL_VARIABLES: every variable).
struct RequestHead {
    uint64_t rate;
    uint64_t fill_rate;
    uint32_t cpu_seconds;
    uint32_t wall_ms;
    uint32_t most_ms;
    uint32_t stall;
    uint32_t only_bytes;
};
constexpr uint32_t ALL_VARIABLES = UINT32_MAX;

/// What the reader sends begins with a mark: its statement of what the file stores for the
/// variables it reads (once, before the answer), or its answer.
using Mark = char[8];
constexpr Mark STATED_MARK = {'v', 'y', 'k', 'c', 'd', 'f', '4', 's'};
constexpr Mark ANSWER_MARK = {'v', 'y', 'k', 'c', 'd', 'f', '4', '\n'};

/// The statement: its mark and the bytes stored.
struct Stated {
    Mark mark;
    uint64_t stored;
};

/// The start of a child's answer, followed by the image (size bytes) and the notes of what
/// it leaves out (notes bytes) when result is CDF_COPY_DONE, and by nothing else.
struct Answer {
    Mark mark;
    uint32_t result;
    uint32_t notes;
    uint64_t size;
    int32_t limit_resource;
    uint32_t unused;
    uint64_t limit;
};

/// The list of variables to read, of len bytes, that follows a request on sock into *request:
/// false when it cannot be read.
bool take_only(int sock, uint32_t len, CdfRequest *request)
{
    request->only.clear();
    request->all = len == ALL_VARIABLES;
    if (request->all)
        return true;
    if (len > ONLY_BYTES_MAX)
        return false;
    std::string text(len, '\0');
    if (!proc_read_all(sock, text.data(), len))
        return false;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos)
            return false;
        request->only.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return true;
}

/// The descriptor that comes with the request's byte on sock, or -1 when the program has closed
/// its end or sent what is no request.
int take_descriptor(int sock)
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

/// The start of the answer on sock into *a, after the statement of the bytes stored that may
/// come first, which moves *deadline to the limit they give (from start, with wall_ms of *r as
/// the base; they count up to stored_max).  False, with *r saying why, when no start came.
bool take_start(int sock, const CdfRequest &request, const timespec &start, uint64_t stored_max,
                timespec *deadline, Answer *a, CdfReply *r)
{
    if (!proc_read_all_by(sock, a->mark, sizeof a->mark, *deadline, &r->late)) {
        r->closed = !r->late;
        return false;
    }
    if (std::memcmp(a->mark, STATED_MARK, sizeof a->mark) == 0) {
        uint64_t stored = 0;
        if (!proc_read_all_by(sock, &stored, sizeof stored, *deadline, &r->late)) {
            r->closed = !r->late;
            return false;
        }
        r->stated = true;
        r->stored = std::min(stored, stored_max);
        r->limit_ms = cdf_file_limit_ms(r->limit_ms, r->stored, request.rate, request.most_ms);
        *deadline = proc_deadline_from(start, r->limit_ms);
        if (!proc_read_all_by(sock, a->mark, sizeof a->mark, *deadline, &r->late)) {
            r->closed = !r->late;
            return false;
        }
    }
    auto *rest = reinterpret_cast<char *>(a) + sizeof a->mark;
    if (!proc_read_all_by(sock, rest, sizeof *a - sizeof a->mark, *deadline, &r->late)) {
        r->closed = !r->late;
        return false;
    }
    return true;
}

}  // namespace

int cdf_wire_take_request(int sock, CdfRequest *request)
{
    const int fd = take_descriptor(sock);
    RequestHead head;
    if (fd == -1)
        return -1;
    if (!proc_read_all(sock, &head, sizeof head) || !take_only(sock, head.only_bytes, request)) {
        close(fd);
        return -1;
    }
    request->cpu_seconds = head.cpu_seconds;
    request->wall_ms = head.wall_ms;
    request->rate = head.rate;
    request->fill_rate = head.fill_rate;
    request->most_ms = head.most_ms;
    request->stall = head.stall <= CDF_STALL_ANSWER ? static_cast<CdfStall>(head.stall)
                                                    : CDF_STALL_NONE;
    return fd;
}

bool cdf_wire_answer(int sock, uint32_t result, const void *image, uint64_t size,
                     const std::string &notes, int limit_resource, uint64_t limit,
                     const std::function<void()> &after_start)
{
    Answer a = {};
    std::memcpy(a.mark, ANSWER_MARK, sizeof a.mark);
    a.result = result;
    const bool done = result == CDF_COPY_DONE;
    a.size = done || result == CDF_COPY_NO_MEMORY || result == CDF_COPY_UNWRITTEN ? size : 0;
    a.notes = done ? static_cast<uint32_t>(notes.size()) : 0;
    a.limit_resource = limit_resource;
    a.limit = limit;
    if (!FILE_write_all(sock, &a, sizeof a))
        return false;
    if (after_start)
        after_start();
    return (!done || FILE_write_all(sock, image, a.size)) &&
           FILE_write_all(sock, notes.data(), a.notes);
}

bool cdf_wire_state(int sock, uint64_t stored)
{
    Stated s = {};
    std::memcpy(s.mark, STATED_MARK, sizeof s.mark);
    s.stored = stored;
    return FILE_write_all(sock, &s, sizeof s);
}

bool cdf_wire_send(int sock, int fd, const CdfRequest &request)
{
    std::string text;
    for (const std::string &name : request.only)
        text += name + '\n';
    const RequestHead head = {request.rate,    request.fill_rate, request.cpu_seconds,
                              request.wall_ms, request.most_ms,
                              static_cast<uint32_t>(request.stall),
                              request.all ? ALL_VARIABLES : static_cast<uint32_t>(text.size())};
    std::string message(1, REQUEST);
    message.append(reinterpret_cast<const char *>(&head), sizeof head);
    message += text;
    iovec io = {message.data(), message.size()};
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
        sent = sendmsg(sock, &m, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    size_t at = sent > 0 ? static_cast<size_t>(sent) : 0;
    while (sent > 0 && at < message.size()) {
        sent = send(sock, message.data() + at, message.size() - at, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            sent = 1;
        else if (sent > 0)
            at += static_cast<size_t>(sent);
    }
    return sent > 0;
}

CdfReply cdf_wire_take_answer(int sock, const CdfRequest &request, const timespec &start,
                              long long wall_ms, uint64_t image_max, uint64_t stored_max,
                              size_t pad, std::vector<unsigned char> *image, std::string *notes)
{
    CdfReply r;
    r.limit_ms = wall_ms;
    timespec deadline = proc_deadline_from(start, wall_ms);
    Answer a;
    if (!take_start(sock, request, start, stored_max, &deadline, &a, &r))
        return r;
    r.spoke = true;
    if (std::memcmp(a.mark, ANSWER_MARK, sizeof a.mark) != 0)
        return r;
    r.result = a.result;
    if (a.result != CDF_COPY_DONE) {
        r.whole = true;
        r.size = a.result == CDF_COPY_NO_MEMORY || a.result == CDF_COPY_UNWRITTEN ? a.size : 0;
        r.limit_resource = a.limit_resource;
        r.limit = a.limit;
        return r;
    }
    if (a.size > image_max) {
        r.result = CDF_COPY_TOO_LARGE;
        return r;
    }
    r.size = a.size;
    if (a.notes > CDF_NOTES_MAX) {
        r.result = CDF_NO_ANSWER;
        return r;
    }
    try {
        image->assign(static_cast<size_t>(a.size) + pad, 0);
        notes->assign(a.notes, '\0');
    } catch (const std::bad_alloc &) {
        // The program's own memory has no room for the image: its limit is named.
        const ProcMemoryLimit met = proc_memory_limit_for(a.size + pad);
        image->clear();
        r.result = CDF_COPY_NO_MEMORY;
        r.limit_resource = met.resource;
        r.limit = met.bytes;
        return r;
    }
    if (!proc_read_all_by(sock, image->data(), static_cast<size_t>(a.size), deadline, &r.late) ||
        !proc_read_all_by(sock, notes->data(), notes->size(), deadline, &r.late)) {
        image->clear();
        r.result = CDF_NO_ANSWER;
        r.closed = !r.late;
        return r;
    }
    r.whole = true;
    return r;
}

bool cdf_wire_answer_ended(int sock)
{
    char b;
    ssize_t got;
    do
        got = recv(sock, &b, 1, MSG_PEEK | MSG_DONTWAIT);
    while (got < 0 && errno == EINTR);
    return got <= 0;
}

bool cdf_wire_reader_ended(int sock)
{
    char b;
    return recv(sock, &b, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}
