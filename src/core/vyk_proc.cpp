// System services: the version text, ending the program, the table of background children,
// running a program or a function in a child process, and detaching into the background.
#include "vykmess.h"
#include "vykstr.h"
#include "vykproc.h"
#include "vykfile.h"
#include "proc_internal.h"
#include "vyk_state_internal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr const char *version_text = "5.60.2-LINUX-X11";
constexpr int PATH_FIELD = 70;  // redirection paths: at most 69 characters
constexpr int LET_GO_MAX = 4;   // holders of what a detach leaves to the background

// The component's state; the member initialisers are the start values.
struct State {
    proc_item procs[VYK_MAX_PROC] = {
        {0, "", -1}, {0, "", -1}, {0, "", -1}, {0, "", -1}, {0, "", -1},
        {0, "", -1}, {0, "", -1}, {0, "", -1}, {0, "", -1}, {0, "", -1},
    };
    int num_proc = 0;
    char proc_infile[PATH_FIELD] = "";
    char proc_outfile[PATH_FIELD] = "";
    VYK_exit_fn exit_fn = nullptr;  // the caller's end of the program; none: the process ends
    // What the foreground of a detach calls before it ends (proc_let_go_at_detach).  Lasts:
    // each holder enters it once, as it takes what it holds (the X11 driver its connection).
    void (*let_go[LET_GO_MAX])() = {};
};
void reset_record(State &st)
{
    State fresh;
    std::copy(std::begin(st.let_go), std::end(st.let_go), fresh.let_go);
    st = fresh;
}
State &state() { return vyk::state_record<State>(); }

bool valid_slot(int proc) { return proc >= 0 && proc < VYK_MAX_PROC; }

// Copies a path into a redirection field; a path that does not fit is refused (truncating it
// would name another file) and switches that redirection off.
int set_path(char *field, const char *name, const char *func)
{
    if (!name) name = "";
    size_t len = strlen(name);
    if (len >= PATH_FIELD) {
        MESS_print(M_WARN, "%s: file name longer than %d characters, redirection off: %s\n", func,
                   PATH_FIELD - 1, name);
        field[0] = '\0';
        return 0;
    }
    memcpy(field, name, len + 1);
    return 1;
}

// Reopens descriptor fd on path; false when the file cannot be opened.
bool reopen(int fd, const char *path, int flags)
{
    int nfd = open(path, flags, 0666);
    if (nfd < 0) return false;
    if (nfd != fd) {
        if (dup2(nfd, fd) < 0) {
            close(nfd);
            return false;
        }
        close(nfd);
    }
    return true;
}

// Status of an ended child: its exit status, or 128 + the number of the signal that ended it.
int child_status(int status)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 0;
}

// Whether the background child pid has ended: collected here when it is this process's child
// (only that child is waited for, so no other component's child is taken).  False while it
// runs; -1 when it is no child of this process.
int ended_child(pid_t pid)
{
    int status = 0;
    pid_t got;
    while ((got = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    return got == pid ? 1 : got == 0 ? 0 : -1;
}

// Waits until child pid ends; background children of the table that have ended meanwhile give
// up their slots.  Each wait names its own child: a child of another component (the netCDF-4
// reader) is never collected here.  Returns the child's status, or -1 when it cannot be
// waited for.
int wait_child(pid_t pid)
{
    State &st = state();
    int status = 0;
    pid_t got;
    while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    for (int i = 0; i < VYK_MAX_PROC; i++)
        if (st.procs[i].id > 0 && ended_child(st.procs[i].id) == 1) VYK_clr_proc(i);
    return got == pid ? child_status(status) : -1;
}

// Forks after flushing every stream (the child repeats no buffered output); the child takes
// the default interrupt handling.  -1 after a message when the system cannot fork.
pid_t start_child(const char *func)
{
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) MESS_print(M_WARN, "%s: cannot fork: %s\n", func, strerror(errno));
    if (pid == 0) signal(SIGINT, SIG_DFL);
    return pid;
}

}  // namespace

const char *VYK_version() { return version_text; }

void VYK_exit(int status)
{
    State &st = state();
    if (st.exit_fn != nullptr) st.exit_fn(status);
    std::exit(status);
}

VYK_exit_fn VYK_set_exit_fn(VYK_exit_fn fn)
{
    State &st = state();
    const VYK_exit_fn previous = st.exit_fn;
    st.exit_fn = fn;
    return previous;
}

int VYK_get_pid() { return static_cast<int>(getpid()); }

// ---------------------------------------------------------------------------------------------
// Background-process table
// ---------------------------------------------------------------------------------------------

int VYK_add_proc(int pid, const char *name)
{
    State &st = state();
    for (int i = 0; i < VYK_MAX_PROC; i++) {
        if (st.procs[i].id != -1) continue;
        st.procs[i].id = pid;
        strfcpy(st.procs[i].name, name);
        if (i >= st.num_proc) st.num_proc++;
        return i;
    }
    return -1;
}

int VYK_numproc() { return state().num_proc; }

int VYK_proc(int pid)
{
    State &st = state();
    for (int i = 0; i < VYK_MAX_PROC; i++)
        if (st.procs[i].id == pid) return i;
    return -1;
}

int VYK_proc_id(int proc) { return valid_slot(proc) ? state().procs[proc].id : -1; }

const char *VYK_proc_name(int proc) { return valid_slot(proc) ? state().procs[proc].name : ""; }

int VYK_set_proc(int proc, int value)
{
    State &st = state();
    if (!valid_slot(proc)) return -1;
    st.procs[proc].id = value;
    return 0;
}

int VYK_clr_proc(int proc)
{
    State &st = state();
    if (!valid_slot(proc)) return -1;
    st.procs[proc].id = -1;
    st.procs[proc].name[0] = '\0';
    return 0;
}

int VYK_chk_proc(int proc)
{
    State &st = state();
    if (!valid_slot(proc)) return 0;
    // Process id 0 would probe the whole process group: it names no child.
    if (st.procs[proc].id <= 0) return 0;
    // A child of this process is asked by its wait (an ended one is collected, else it would
    // answer the probe as long as it is not waited for); any other process by the probe.
    const int ended = ended_child(st.procs[proc].id);
    if (ended == 0 || (ended == -1 && kill(st.procs[proc].id, 0) == 0)) return 1;
    VYK_clr_proc(proc);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Running children
// ---------------------------------------------------------------------------------------------

int VYK_set_outfile(const char *name)
{
    return set_path(state().proc_outfile, name, "VYK_set_outfile");
}

int VYK_set_infile(const char *name)
{
    return set_path(state().proc_infile, name, "VYK_set_infile");
}

int VYK_run(const char *filename, char *const *argv, char *const *env, int flag)
{
    State &st = state();
    const bool background = flag & 2;
    if (background && st.num_proc >= VYK_MAX_PROC) return 0;
    if (!filename) filename = "";
    char *fallback[2] = {const_cast<char *>(filename), nullptr};
    if (!argv || !argv[0]) argv = fallback;

    const pid_t pid = start_child("VYK_run");
    if (pid < 0) return -1;
    if (pid == 0) {
        if (flag & 1) {
            if (chdir(filename) != 0) { /* stays in the current directory */ }
        }
        // A background child reads /dev/null unless given an input file.
        const char *in = background && !st.proc_infile[0] ? "/dev/null" : st.proc_infile;
        if (in[0] && !reopen(0, in, O_RDONLY)) _exit(VYK_EXIT_REDIRECT);
        if (st.proc_outfile[0] && !reopen(1, st.proc_outfile, O_WRONLY | O_CREAT | O_TRUNC))
            _exit(VYK_EXIT_REDIRECT);
        if (background) setpgid(0, 0);
        if (env) environ = const_cast<char **>(env);
        execvp(filename, argv);
        std::string text = std::string("Running ") + filename;
        perror(text.c_str());
        _exit(VYK_EXIT_EXEC);
    }
    if (background) return VYK_add_proc(static_cast<int>(pid), argv[0]);
    return wait_child(pid);
}

int VYK_run_func(int (*func)(int), int arg)
{
    const pid_t pid = start_child("VYK_run_func");
    if (pid < 0) return -1;
    if (pid == 0) {
        int result = func ? func(arg) : 0;
        // The child's own output is written; the parent's exit handlers stay the parent's.
        fflush(nullptr);
        _exit(result);
    }
    return wait_child(pid);
}

int VYK_back_proc()
{
    State &st = state();
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        MESS_print(M_WARN, "VYK_back_proc: cannot fork, continuing in the foreground\n");
        return 1;
    }
    // The foreground side ends through the program's end (a caller's end handler and the exit
    // handlers run there; every stream was flushed before the fork); the outputs it began are
    // the background's to end, so its exit leaves them alone.
    if (pid > 0) {
        FILE_give_outputs(static_cast<int>(pid));
        // What the background goes on with (the display connection) is let go of without a
        // word to the other end, so that a caller that takes the end back cannot use it.
        for (void (*let_go)() : st.let_go)
            if (let_go) let_go();
        VYK_exit(VYK_EXIT_OK);
    }

    FILE_take_outputs();
    signal(SIGINT, SIG_DFL);
    // Open first, so that a failure leaves the standard streams in place rather than closed
    // (closed descriptors 0 to 2 would be handed to the next files opened).
    int fd = open("/dev/null", O_RDWR);
    if (fd < 0) return 0;
    for (int std_fd = 0; std_fd <= 2; std_fd++)
        if (fd != std_fd) dup2(fd, std_fd);
    if (fd > 2) close(fd);
    setpgid(0, 0);
    return 1;
}

int proc_let_go_at_detach(void (*let_go)())
{
    State &st = state();
    if (!let_go) return -1;
    for (void (*&slot)() : st.let_go) {
        if (slot == let_go) return 0;
        if (!slot) {
            slot = let_go;
            return 0;
        }
    }
    return -1;
}
