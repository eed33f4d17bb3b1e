// Children that run under limits (proc_internal.h).
#include "proc_internal.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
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

}  // namespace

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
    if (const uint64_t data = proc_size(); data > 0) {
        const auto limit = static_cast<rlim_t>(data + memory_more);
        proc_lower_limit(RLIMIT_DATA, limit, limit);
    }
}

void proc_limit_cpu_beyond(rlim_t seconds)
{
    struct rusage u;
    struct rlimit r;
    if (getrusage(RUSAGE_SELF, &u) != 0 || getrlimit(RLIMIT_CPU, &r) != 0)
        return;
    const auto used = static_cast<rlim_t>(u.ru_utime.tv_sec + u.ru_stime.tv_sec + 1);
    r.rlim_cur = used + seconds;
    if (r.rlim_max != RLIM_INFINITY)
        r.rlim_cur = std::min(r.rlim_cur, r.rlim_max);
    setrlimit(RLIMIT_CPU, &r);
}
