// Children that run under limits: a process started to do one risky job (reading a file through
// a library that must not run in the program itself) settles itself with these before the job,
// so that whatever the job meets ends the child alone, within bounds the parent chose.  The
// other child processes of the system (programs, functions, the background) are vyk_proc.cpp's;
// its one declaration here is for the higher folders that hold what a detach leaves to the
// background.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <sys/resource.h>
#include <sys/types.h>

/// Whether the kernel's process file system is mounted at /proc (a chroot or a container may
/// have none): the descriptors' links in /proc/self/fd and the sizes below need it.
bool proc_mounted();

/// A size of this process in bytes from the kernel's account of it (field "VmData:", private
/// writable mappings, which the data limit counts, or "VmSize:", which the address space limit
/// counts); 0 when it cannot be read.
uint64_t proc_size(const char *field = "VmData:");

/// The data size of this process as the data limit counts it, found without /proc: the smallest
/// soft limit under which one more private page can still be mapped, less that page (the limit
/// is tried and put back; only for a process of one thread, which allocates nothing meanwhile).
/// 0 when it cannot be found.
uint64_t proc_probe_data_size();

/// The memory limit that an allocation of need bytes meets: the address-space limit (RLIMIT_AS)
/// or the data limit (RLIMIT_DATA) whose room left is less than need, with that limit in bytes;
/// resource -1 when neither is in the way (the machine's memory: bytes is what it has, 0 when
/// not known).
struct ProcMemoryLimit {
    int resource = -1;
    uint64_t bytes = 0;
};
ProcMemoryLimit proc_memory_limit_for(uint64_t need);

/// What this process may still allocate within its soft limit of resource, when its size in the
/// kernel's field counts against it: UINT64_MAX for no limit.
uint64_t proc_room_under(int resource, const char *field);

/// Lowers a limit of this process to value, its hard limit to hard (never raises them).
void proc_lower_limit(int resource, rlim_t value, rlim_t hard);

/// Closes every descriptor above the standard ones but a and b (-1: none).
void proc_close_all_but(int a, int b);

/// Ties a child to parent, the process that forked it: the child is killed when the parent
/// ends.  False when the parent has ended already (the child is then another's and should end).
bool proc_bind_to_parent(pid_t parent);

/// A limited child's setting: default signal actions (a fault ends it, the parent's handlers
/// stay the parent's), nothing read or printed (the standard streams on /dev/null), no
/// descriptor of the parent's kept but keep_a and keep_b (-1: none), no core file and no file
/// written, and its memory limit: the data size, which counts from what the process already
/// holds (under AddressSanitizer its shadow of terabytes as well), may grow by memory_more.
void proc_settle_limited(int keep_a, int keep_b, uint64_t memory_more);

/// The processor seconds this process has used, rounded up.
rlim_t proc_cpu_seconds();
/// Gives a job seconds of processor time beyond the from seconds this process had used as it
/// started (proc_cpu_seconds then; SIGXCPU ends it after), and more later as the job learns
/// what it holds.
void proc_limit_cpu_from(rlim_t from, rlim_t seconds);

/// A limited child stopped from outside (SIGSTOP, a terminal's stop) passes its time limit by
/// no doing of its own.  proc_forget_continued takes back what the kernel still holds of an
/// earlier stop of the child ended by SIGCONT, before a job; proc_child_was_stopped then tells
/// whether the child is stopped, or has been stopped and continued since.
void proc_forget_continued(pid_t child);
bool proc_child_was_stopped(pid_t child);

// The parent of a limited child takes its answer before a deadline: a child that stalls (or is
// stopped) costs the wait and no more.

/// Now, and the moment ms milliseconds from start, on the monotonic clock.
timespec proc_now();
timespec proc_deadline_from(const timespec &start, long long ms);
/// Reads exactly n bytes from fd, waiting as long as it takes: false at the end or on an error.
bool proc_read_all(int fd, void *buf, size_t n);
/// Reads exactly n bytes from fd before the deadline: false at the end, on an error, or when
/// the deadline passed (*late then set).  Bytes that have come by then are taken even when the
/// deadline passed while this process could not look (it was stopped).
bool proc_read_all_by(int fd, void *buf, size_t n, const timespec &deadline, bool *late);

/// Registers let_go, which the foreground side of a detach (VYK_back_proc, vyk_proc.cpp) calls
/// before it ends: it lets go of what the background goes on with (the graphics kernel's display
/// connection), without a word to the other end.  Registering it again changes nothing; 0, or
/// -1 when no more can be registered.
int proc_let_go_at_detach(void (*let_go)());
