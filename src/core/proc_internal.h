// Children that run under limits: a process started to do one risky job (reading a file through
// a library that must not run in the program itself) settles itself with these before the job,
// so that whatever the job meets ends the child alone, within bounds the parent chose.  The
// other child processes of the system (programs, functions, the background) are vyk_proc.cpp's.
#pragma once

#include <cstdint>
#include <sys/resource.h>
#include <sys/types.h>

/// A size of this process in bytes from the kernel's account of it (field "VmData:", private
/// writable mappings, which the data limit counts, or "VmSize:", which the address space limit
/// counts); 0 when it cannot be read.
uint64_t proc_size(const char *field = "VmData:");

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

/// Gives the job about to start seconds of processor time beyond what this process has used
/// before it (then SIGXCPU ends it).
void proc_limit_cpu_beyond(rlim_t seconds);
