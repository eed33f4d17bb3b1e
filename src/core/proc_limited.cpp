// Children that run under limits (proc_internal.h).
#include "proc_internal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

// A sanitizer's report of a fault in the child is the child's own end, not the report of the
// program that started it: the child takes back a test harness's death callback (the name is
// there only in sanitized builds).
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

/// Closes the descriptors from lo to hi.
void close_from_to(unsigned lo, unsigned hi)
{
    if (lo > hi || close_range(lo, hi, 0) == 0)
        return;
    struct rlimit r;
    const unsigned top = getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur != RLIM_INFINITY
                             ? static_cast<unsigned>(std::min<rlim_t>(r.rlim_cur, 1U << 20))
                             : 1U << 16;
    for (unsigned fd = lo; fd <= hi && fd < top; fd++)
        close(static_cast<int>(fd));
}

/// Whether one more private writable page can be mapped under a soft data limit of limit bytes
/// (the hard limit stays).
bool page_fits_under(rlim_t limit, const struct rlimit &was, size_t page)
{
    const struct rlimit trial = {limit, was.rlim_max};
    if (setrlimit(RLIMIT_DATA, &trial) != 0)
        return false;
    void *p = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return false;
    munmap(p, page);
    return true;
}

/// Milliseconds from now to the deadline, 0 once it has passed.
int remaining_ms(const timespec &deadline)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long ms = (deadline.tv_sec - now.tv_sec) * 1000LL +
                         (deadline.tv_nsec - now.tv_nsec) / 1000000;
    return ms <= 0 ? 0 : static_cast<int>(std::min<long long>(ms, INT32_MAX));
}

/// Reads up to n bytes from fd before the deadline: the count read (0 at the end), or -1 on an
/// error or when the deadline passed (*late then set).
ssize_t read_by(int fd, void *buf, size_t n, const timespec &deadline, bool *late)
{
    for (;;) {
        // Once the deadline has passed, what has come already is still taken: a program that
        // was itself stopped past it finds its reader's answer there.
        pollfd p = {fd, POLLIN, 0};
        const int ready = poll(&p, 1, remaining_ms(deadline));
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

}  // namespace

bool proc_mounted()
{
    struct statfs fs;
    return statfs("/proc", &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

uint64_t proc_probe_data_size()
{
    struct rlimit was;
    const long page_size = sysconf(_SC_PAGESIZE);
    if (getrlimit(RLIMIT_DATA, &was) != 0 || page_size <= 0)
        return 0;
    const auto page = static_cast<size_t>(page_size);
    // The kernel maps a page when the data size and the page stay within the soft limit; a
    // soft limit of 0 lets anything within the hard one through, so the search starts at a page.
    rlim_t lo = page, hi = was.rlim_max == RLIM_INFINITY ? rlim_t{1} << 62 : was.rlim_max;
    hi = hi / page * page;
    uint64_t size = 0;
    if (hi > lo && page_fits_under(hi, was, page) && !page_fits_under(lo, was, page)) {
        // No page fits under lo, one does under hi; both whole pages.
        while (hi - lo > page) {
            const rlim_t mid = lo + (hi - lo) / 2 / page * page;
            (page_fits_under(mid, was, page) ? hi : lo) = mid;
        }
        size = hi - page;
    }
    setrlimit(RLIMIT_DATA, &was);
    return size;
}

ProcMemoryLimit proc_memory_limit_for(uint64_t need)
{
    for (const auto &[resource, field] : {std::pair{RLIMIT_AS, "VmSize:"}, {RLIMIT_DATA, "VmData:"}}) {
        struct rlimit r;
        if (getrlimit(resource, &r) == 0 && r.rlim_cur != RLIM_INFINITY &&
            proc_room_under(resource, field) < need)
            return {resource, static_cast<uint64_t>(r.rlim_cur)};
    }
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    return {-1, pages > 0 && page > 0 ? uint64_t(pages) * uint64_t(page) : 0};
}

uint64_t proc_size(const char *field)
{
    FILE *fp = std::fopen("/proc/self/status", "r");
    if (fp == nullptr)
        return 0;
    char line[128];
    unsigned long long kb = 0;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, fp) != nullptr)
        if (std::strncmp(line, field, n) == 0 && std::sscanf(line + n, "%llu kB", &kb) == 1)
            break;
    std::fclose(fp);
    return static_cast<uint64_t>(kb) * 1024;
}

uint64_t proc_room_under(int resource, const char *field)
{
    struct rlimit r;
    if (getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY)
        return UINT64_MAX;
    const uint64_t used = proc_size(field);
    return r.rlim_cur > used ? static_cast<uint64_t>(r.rlim_cur) - used : 0;
}

void proc_lower_limit(int resource, rlim_t value, rlim_t hard)
{
    struct rlimit r;
    if (getrlimit(resource, &r) != 0)
        return;
    if (r.rlim_max == RLIM_INFINITY || hard < r.rlim_max)
        r.rlim_max = hard;
    if (r.rlim_cur == RLIM_INFINITY || value < r.rlim_cur)
        r.rlim_cur = std::min(value, r.rlim_max);
    setrlimit(resource, &r);
}

void proc_close_all_but(int a, int b)
{
    const int keep[2] = {std::min(a, b), std::max(a, b)};
    unsigned from = 3;
    for (const int k : keep) {
        if (k < static_cast<int>(from))
            continue;
        if (static_cast<unsigned>(k) > from)
            close_from_to(from, static_cast<unsigned>(k) - 1);
        from = static_cast<unsigned>(k) + 1;
    }
    close_from_to(from, ~0U);
}

bool proc_bind_to_parent(pid_t parent)
{
    // A parent that ended before the death signal was asked for has left the child to another.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    return getppid() == parent;
}

void proc_settle_limited(int keep_a, int keep_b, uint64_t memory_more)
{
    if (__sanitizer_set_death_callback != nullptr)
        __sanitizer_set_death_callback(nullptr);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGXCPU, SIGXFSZ,
                          SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGCHLD})
        std::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null != -1) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
    proc_close_all_but(keep_a, keep_b);
    proc_lower_limit(RLIMIT_CORE, 0, 0);
    proc_lower_limit(RLIMIT_FSIZE, 0, 0);
    // Without /proc the data size is found by trying limits (this child has one thread).
    uint64_t data = proc_size();
    if (data == 0)
        data = proc_probe_data_size();
    if (data > 0) {
        const auto limit = static_cast<rlim_t>(data + memory_more);
        proc_lower_limit(RLIMIT_DATA, limit, limit);
    }
}

rlim_t proc_cpu_seconds()
{
    struct rusage u;
    if (getrusage(RUSAGE_SELF, &u) != 0)
        return 0;
    return static_cast<rlim_t>(u.ru_utime.tv_sec + u.ru_stime.tv_sec + 1);
}

void proc_limit_cpu_from(rlim_t from, rlim_t seconds)
{
    struct rlimit r;
    if (getrlimit(RLIMIT_CPU, &r) != 0)
        return;
    r.rlim_cur = from + seconds;
    if (r.rlim_max != RLIM_INFINITY)
        r.rlim_cur = std::min(r.rlim_cur, r.rlim_max);
    setrlimit(RLIMIT_CPU, &r);
}

void proc_forget_continued(pid_t child)
{
    siginfo_t info;
    while (waitid(P_PID, static_cast<id_t>(child), &info, WCONTINUED | WNOHANG) == 0 &&
           info.si_pid != 0) {
    }
}

bool proc_child_was_stopped(pid_t child)
{
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(child), &info,
                  WSTOPPED | WCONTINUED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == child && (info.si_code == CLD_STOPPED || info.si_code == CLD_TRAPPED ||
                                    info.si_code == CLD_CONTINUED);
}

timespec proc_now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

timespec proc_deadline_from(const timespec &start, long long ms)
{
    timespec at = start;
    at.tv_sec += static_cast<time_t>(ms / 1000);
    at.tv_nsec += static_cast<long>(ms % 1000) * 1000000;
    if (at.tv_nsec >= 1000000000) {
        at.tv_sec++;
        at.tv_nsec -= 1000000000;
    }
    return at;
}

bool proc_read_all(int fd, void *buf, size_t n)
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

bool proc_read_all_by(int fd, void *buf, size_t n, const timespec &deadline, bool *late)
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
