// netCDF-4 files, which are HDF5 files, read in a child process: what a file may cost, and what
// its failure means.
//
// The HDF5 library is not made to be safe on hostile files, and no check before it reads one
// can make it so: a netCDF-4 file is opened and read only in a child process (the reader,
// cdf_hdf5_reader.cpp), with limits on its memory, processor time and wall-clock time, which
// copies the file into a classic image (cdf_hdf5_copy.cpp) and hands the bytes back through a
// socket.  The program reads the image as it reads a classic file.
//
// One bad file costs only itself.  Each file has its own limits, which grow with what it stores
// for the variables read (the chunks written, at most the file's size, at a modest rate of
// reading, up to a ceiling), so that a valid large file is read while a file of a few kB that
// states billions of values has the base limit; values a file never wrote (read as fill) take
// its time too, at a modest rate of filling, so that a file whose model run has written some of
// its steps reads while a file of a few kB that states billions of values is refused before it
// takes the memory.  A file whose reading passes a limit is charged that limit on the run's
// account, and a file read whole gives the account back.  While the account
// holds the run's budget, each file has a short limit instead (a valid file of common size
// reads in milliseconds): files that stall one after the other cost the run a bounded time, and
// a valid file after them is still read.  A reader ended by a signal that no file can cause (a
// kill from outside) has the file read once more by a new reader.  A file that failed by its
// own doing is remembered while it stays as it was and fails again at once; a failure it did
// not cause (the short limit of a spent account, a reader stopped or killed from outside, no
// reader to be had) is only named, and the file is read again when it is asked for again.
#include "vykmess.h"
#include "vykstr.h"
#include "vykcdf.h"
#include "cdf_hdf5_internal.h"
#include "proc_internal.h"
#include "vyk_state_internal.h"

#include <netcdf.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

/// Processor seconds of a file (the wall-clock limits are in CdfReaderLimits), and of a file
/// read once the run's budget is spent.
constexpr uint32_t CPU_SECONDS = 20;
constexpr uint32_t SPENT_CPU_SECONDS = 2;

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
    /// wrong with it starts one child) if it failed by its own doing (lasting); a failure it
    /// did not cause says nothing about the file and is only kept to be named.
    FileId failed;
    std::string why;
    bool lasting = false;
    /// The variables read (CDF_read_vars); all when every variable is.
    std::vector<std::string> only;
    bool all = true;
    /// The limits, and the milliseconds lost to readers that passed them since the last file
    /// read whole.
    CdfReaderLimits limits;
    long long lost_ms = 0;
};
State &state()
{
    return vyk::state_record<State>();
}

/// Forgets the file that last failed.
void forget_failure()
{
    State &st = state();
    st.failed = FileId{};
    st.why.clear();
    st.lasting = false;
}

/// The cap of an image for this machine and this process as it stands.
uint64_t machine_image_cap()
{
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    const uint64_t phys = pages > 0 && page > 0 ? uint64_t(pages) * uint64_t(page) : 0;
    return cdf_image_cap(phys, std::min(proc_room_under(RLIMIT_DATA, "VmData:"),
                                        proc_room_under(RLIMIT_AS, "VmSize:")));
}

/// Milliseconds as text in seconds: "60 s", "0.25 s".
std::string seconds_text(long long ms)
{
    char text[32];
    std::snprintf(text, sizeof text, ms % 1000 == 0 ? "%.0f s" : "%g s",
                  static_cast<double>(ms) / 1000);
    return text;
}

/// Bytes as text in MiB, rounded up: "400 MiB".
std::string mib_text(uint64_t bytes)
{
    return std::to_string(bytes / (uint64_t{1} << 20) + (bytes % (uint64_t{1} << 20) != 0)) +
           " MiB";
}

/// Bytes as text in the largest binary unit they fill, to a tenth: "4.0 KiB", "953.7 MiB".
std::string bytes_text(uint64_t bytes)
{
    static constexpr const char *UNITS[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    if (bytes < 1024)
        return std::to_string(bytes) + " bytes";
    double value = static_cast<double>(bytes) / 1024;
    size_t unit = 0;
    for (; value >= 1024 && unit + 1 < std::size(UNITS); unit++)
        value /= 1024;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, UNITS[unit]);
    return text;
}

/// The memory limit an image met, as text.
std::string limit_text(int resource, uint64_t bytes)
{
    if (resource == RLIMIT_AS)
        return "the address-space limit of " + mib_text(bytes) + " (ulimit -v)";
    if (resource == RLIMIT_DATA)
        return "the data-size limit of " + mib_text(bytes) + " (ulimit -d)";
    return bytes > 0 ? "the machine's memory of " + mib_text(bytes) : "the machine's memory";
}

/// Why a reader's answer refused its file (reply: the answer, image_max: the reader's cap).
std::string result_text(const CdfReply &reply, uint64_t image_max)
{
    switch (reply.result) {
    case CDF_COPY_UNREADABLE:
        return "the library could not read it";
    case CDF_COPY_CHUNKS:
        return "chunks far larger than its variables";
    case CDF_COPY_TOO_LARGE:
        return "its values pass " + std::to_string(image_max >> 20) + " MiB";
    case CDF_COPY_NO_IMAGE:
        return "no classic copy of it could be made";
    case CDF_COPY_NOTES:
        return "more than " + std::to_string(CDF_NOTES_ENTRIES) +
               " variables, attributes and groups that are not read";
    case CDF_COPY_NO_MEMORY:
        return "its classic copy of " + mib_text(reply.size) + " finds no room within " +
               limit_text(reply.limit_resource, reply.limit);
    case CDF_COPY_NO_PROC:
        return "it is read through /proc, which is not mounted (without it, files of up to " +
               mib_text(CDF_WHOLE_MAX_NO_PROC) + " are read)";
    default:
        return "an answer that is no answer";
    }
}

/// A file that could not be read: why, and whether by its own doing (it is then refused at
/// once while unchanged).
struct Failure {
    std::string why;
    bool own = false;
};

/// Why a file had the time limit of limit_ms rather than base_ms, what it stores as the reader
/// stated in reply and the rate and ceiling of the request: "" for the base limit, else what it
/// stores that gave it more, or (spent) the short limit that earlier files left it.
std::string limit_why(long long base_ms, long long limit_ms, const CdfReply &reply,
                      const CdfRequest &request, bool spent)
{
    if (spent)
        return ", the short limit of each file once earlier files of this run passed their "
               "limits for " + seconds_text(state().lost_ms);
    if (limit_ms <= base_ms || !reply.stated)
        return "";
    const std::string stored = bytes_text(reply.stored);
    if (limit_ms >= request.most_ms)
        return ", the most any file is given (it stores " + stored + " for the variables read)";
    return ", the time the " + stored + " it stores for the variables read take at " +
           bytes_text(request.rate) + "/s";
}

/// Whether a reader's end by signal sig may be the doing of the file it read (a fault, an abort,
/// a limit passed); any other signal came from outside.
bool file_signal(int sig)
{
    for (const int s : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGSYS, SIGTRAP, SIGXCPU, SIGXFSZ})
        if (sig == s)
            return true;
    return false;
}

/// Whether the reader ended with the file by a signal from outside: its end of the socket
/// closed before its answer was whole (also in the middle of it), and a signal that no file
/// causes ended it.
bool ended_from_outside(const CdfReading &r)
{
    return r.reply.closed && r.status != -1 && WIFSIGNALED(r.status) &&
           !file_signal(WTERMSIG(r.status));
}

/// A file whose reading passed its wall-clock limit (wall_ms before it stated its values),
/// charged on the run's account: its own doing unless the limit was the short one of a spent
/// account, its reader was stopped from outside, or the reader had read it and was handing
/// over its copy (this process, not the file, was slow to take it: stopped or swapped out).
Failure late(const CdfReading &r, const CdfRequest &request, long long wall_ms, bool spent)
{
    const long long limit = r.reply.limit_ms;
    const bool copied = r.reply.spoke && r.reply.result == CDF_COPY_DONE;
    Failure f = {"its reading took more than " + seconds_text(limit) +
                     limit_why(wall_ms, limit, r.reply, request, spent),
                 !spent && !r.stopped && !copied};
    if (r.stopped)
        f.why += "; its reader was stopped from outside";
    state().lost_ms += limit;
    return f;
}

/// A file whose reading passed its processor time (the request's seconds, or the time what it
/// stores gave it), charged on the run's account: its own doing unless the limit was the short
/// one of a spent account.
Failure out_of_cpu(const CdfReading &r, const CdfRequest &request, bool spent)
{
    const long long base = 1000LL * request.cpu_seconds;
    long long limit = base;
    if (r.reply.stated)
        limit = 1000LL * cdf_file_cpu_seconds(request, r.reply.stored);
    state().lost_ms += limit;
    return {"its reading took more than " + seconds_text(limit) + " of processor time" +
                limit_why(base, limit, r.reply, request, spent),
            !spent};
}

/// A file refused for the values it never wrote (as the reader stated them in reply): more than
/// its time fills (request: the limits it had; spent: the short ones of a spent budget, which
/// the file did not cause).
Failure unwritten(const CdfReply &reply, const CdfRequest &request, bool spent)
{
    const uint64_t stored = reply.stated ? reply.stored : 0;
    const long long base = std::min<long long>(request.wall_ms, 1000LL * request.cpu_seconds);
    const long long ms = cdf_file_time_ms(request, stored);
    return {"its variables hold " + bytes_text(reply.size) + " of values it never wrote, more " +
                "than the " + bytes_text(cdf_unwritten_room(request, stored)) +
                " that its time of " + seconds_text(ms) + " fills at " +
                bytes_text(request.fill_rate) + "/s" + limit_why(base, ms, reply, request, spent),
            !spent};
}

/// Why a file that a reader took was not read (why empty when it was) and whether by its own
/// doing, each limit it passed charged on the run's account (request and wall_ms: the limits
/// it had; spent: the budget was).
Failure why_not_read(const CdfReading &r, const CdfRequest &request, long long wall_ms,
                     bool spent)
{
    const int status = r.status;
    if (r.reply.late)
        return late(r, request, wall_ms, spent);
    if (r.reply.whole && r.reply.result == CDF_COPY_UNWRITTEN)
        return unwritten(r.reply, request, spent);
    if (r.reply.whole)
        return {r.reply.result == CDF_COPY_DONE ? "" : result_text(r.reply, r.image_max), true};
    if (status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
        return out_of_cpu(r, request, spent);
    if (ended_from_outside(r))
        return {"its reader was ended from outside (signal " + std::to_string(WTERMSIG(status)) +
                    ")",
                false};
    if (r.reply.spoke)
        return {result_text(r.reply, r.image_max), true};
    if (status != -1 && WIFSIGNALED(status))
        return {"its reader ended by signal " + std::to_string(WTERMSIG(status)), true};
    if (status != -1 && WEXITSTATUS(status) != 0)
        return {"its reader failed", true};
    return {result_text(CdfReply{}, r.image_max), true};
}

/// The request for the file filename with the limits in force (spent: the run's account holds
/// its budget, and the file has the short limits, which do not grow).
CdfRequest request_for(const char *filename, bool spent)
{
    const State &st = state();
    const CdfReaderLimits &lim = st.limits;
    CdfRequest request;
    request.cpu_seconds = spent ? SPENT_CPU_SECONDS : CPU_SECONDS;
    request.wall_ms = static_cast<uint32_t>(std::max(spent ? lim.spent_wall_ms : lim.wall_ms, 0));
    request.rate = spent ? 0 : lim.stored_per_second;
    request.fill_rate = lim.unwritten_per_second;
    request.most_ms = static_cast<uint32_t>(std::max(lim.most_ms, 0));
    request.all = st.all;
    request.only = st.only;
    if (lim.stall_fd != -1 &&
        (lim.stall_name == nullptr || std::strstr(filename, lim.stall_name) != nullptr))
        request.stall = lim.stall_at;
    return request;
}

/// Runs the reader on the file open on fd: why empty when it handed back an image (and its
/// notes), else the reason why not, and whether the file caused it.  A reader ended from
/// outside has the file read once more by a new one.
Failure read_in_child(const char *filename, int fd, size_t pad, std::vector<unsigned char> *image,
                      size_t *size, std::string *notes)
{
    State &st = state();
    const bool spent = st.lost_ms >= st.limits.budget_ms;
    const CdfRequest request = request_for(filename, spent);
    const long long wall_ms = request.wall_ms;
    Failure f;
    for (int tries = 0; tries < 2; tries++) {
        f = Failure{};
        const CdfReading r =
            cdf_reader_read(fd, request, wall_ms, st.limits.stall_fd, pad, image, notes, &f.why);
        if (!r.started)
            return f;
        f = why_not_read(r, request, wall_ms, spent);
        if (f.why.empty()) {
            *size = static_cast<size_t>(r.reply.size);
            st.lost_ms = 0;  // a file read whole gives the run's account back
            return f;
        }
        image->clear();
        if (!ended_from_outside(r))
            break;
    }
    return f;
}

/// Whether the file open on fd is the one that last failed, unchanged.
bool failed_unchanged(int fd)
{
    State &st = state();
    struct stat sb;
    return fstat(fd, &sb) == 0 && !st.why.empty() && file_id(sb) == st.failed;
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
    if (n < 0 || n > static_cast<int>(CDF_ONLY_NAMES_MAX))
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

long long cdf_file_limit_ms(long long base_ms, uint64_t stored, uint64_t rate, long long most_ms)
{
    if (rate == 0)
        return base_ms;
    const unsigned __int128 ms = static_cast<unsigned __int128>(stored) * 1000 / rate;
    const long long grown =
        ms >= static_cast<unsigned __int128>(std::max(most_ms, 0LL)) ? most_ms
                                                                      : static_cast<long long>(ms);
    return std::max(base_ms, grown);
}

long long cdf_file_cpu_seconds(const CdfRequest &request, uint64_t stored)
{
    const long long ms =
        cdf_file_limit_ms(1000LL * request.cpu_seconds, stored, request.rate, request.most_ms);
    return (ms + 999) / 1000;
}

long long cdf_file_time_ms(const CdfRequest &request, uint64_t stored)
{
    return std::min(cdf_file_limit_ms(request.wall_ms, stored, request.rate, request.most_ms),
                    1000 * cdf_file_cpu_seconds(request, stored));
}

uint64_t cdf_unwritten_room(const CdfRequest &request, uint64_t stored)
{
    const unsigned __int128 room = static_cast<unsigned __int128>(
                                       std::max(cdf_file_time_ms(request, stored), 0LL)) *
                                   request.fill_rate / 1000;
    return room > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(room);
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
    cdf_reader_end();
    forget_failure();
    st.limits = limits;
    st.lost_ms = 0;
}

bool cdf_hdf5_failed(int fd)
{
    return failed_unchanged(fd);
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
    const bool failed = failed_unchanged(fd);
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
    std::string notes;
    Failure f;
    bool known = true;
    if (fstat(fd, &sb) != 0) {
        f.why = std::strerror(errno);
        known = false;
    } else if (st.lasting && failed_unchanged(fd)) {
        f = {st.why, true};
    } else if (image == nullptr) {
        return true;
    } else {
        f = read_in_child(filename, fd, pad, image, size, &notes);
    }
    if (f.why.empty() && !cdf_read_notes(notes, left_out)) {
        image->clear();
        f = {result_text(CdfReply{}, 0), true};
    }
    const std::string &why = f.why;
    if (why.empty()) {
        // A file that failed before by no doing of its own is no longer named as failed.
        if (file_id(sb) == st.failed)
            forget_failure();
        return true;
    }
    if (known) {
        st.failed = file_id(sb);
        st.why = why;
        st.lasting = f.own;
    }
    if (ncopts & NC_VERBOSE)
        MESS_print(M_WARN, "%s: %s: the netCDF-4 file could not be read (%s)\n", who, filename,
                   why.c_str());
    return false;
}
