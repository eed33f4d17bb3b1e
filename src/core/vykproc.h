// vykproc.h: the program's version and end, processes, prompts and timing (vyk_proc.cpp,
// vyk_prompt.cpp, vyk_time.cpp).
//
// Results: VYK_run the child's id or status, -1 when it cannot be started; the prompts the
// answer's buffer, NULL when no answer could be read; VYK_exit does not return; VYK_set_exit_fn
// the handler it replaces; the others 0, or -1 for failure.
#ifndef VYKPROC_H
#define VYKPROC_H

/// Exit statuses with which the system ends itself.
enum VYK_exit_status {
    VYK_EXIT_OK = 0,          // normal end, help, "exit" or "list" answered, foreground of a detach
    VYK_EXIT_REDIRECT = 1,    // a detached process or a child cannot redirect its standard streams
    VYK_EXIT_EXEC = 2,        // a started child cannot execute its program
    VYK_EXIT_GRAPHICS = 4,    // the graphics kernel, the workstation or the X server failed
    VYK_EXIT_LOOP_WINDOW = 7, // the loop window program does not answer
    VYK_EXIT_NO_FILE = 10,    // an input file is missing or cannot be opened
    VYK_EXIT_NO_STATION = 31, // no station named in batch mode, or a named station not found
    VYK_EXIT_BAD_REGION = 43, // a domain or region text at the region prompt does not decode
    VYK_EXIT_BAD_REQUEST = 44,// a variable, level or image type that the program does not know
    VYK_EXIT_NO_DATA = 45,    // the files read hold no value of what was asked for
};

constexpr int VYK_MAX_PROC = 10;

struct proc_item {
    int index;
    char name[15];  // program name, at most 14 characters
    int id;         // process id; -1 marks a free slot
};

const char *VYK_version();
/// Ends the program with one of the statuses above: the system's ends pass here (only those
/// inside Xlib's error callbacks end the process at once, and the loop window messaging's
/// default time-out handler where a program installed it for an alarm of its own).  With a handler
/// set (VYK_set_exit_fn) the handler is called first; when it returns, the process ends all the
/// same, so that the call that failed is never returned into.
[[noreturn]] void VYK_exit(int status);

/// A caller's end of the program, called with the status: it ends the process, or leaves to
/// the caller's own code by throwing (or longjmp) and never returns into the failed call.
typedef void (*VYK_exit_fn)(int status);
/// Sets the one handler through which VYK_exit passes (NULL: none, the process ends there);
/// returns the handler it replaces.
VYK_exit_fn VYK_set_exit_fn(VYK_exit_fn fn);
int VYK_get_pid();

int VYK_add_proc(int pid, const char *name);
int VYK_numproc();
int VYK_proc(int pid);
int VYK_proc_id(int proc);
const char *VYK_proc_name(int proc);
int VYK_set_proc(int proc, int value);
int VYK_clr_proc(int proc);
int VYK_chk_proc(int proc);

int VYK_set_outfile(const char *name);
int VYK_set_infile(const char *name);
int VYK_run(const char *filename, char *const *argv, char *const *env, int flag);
int VYK_run_func(int (*func)(int), int arg);
/// Detaches into the background: the foreground side ends there through VYK_exit(0), the
/// outputs it began handed to the background; the background side returns 1 with its standard
/// streams on /dev/null, 0 when /dev/null cannot be opened.  When no process can be made, a
/// warning and 1: the program goes on in the foreground.
int VYK_back_proc();

char *VYK_prompts(const char *prompt, char *str, int length);
char *VYK_promptl(const char *prompt, char *str);
float VYK_promptf(const char *prompt);
int VYK_promptd(const char *prompt);
int VYK_set_command(const char *string);
/// 1 once a prompt has met the end of its input (every later prompt gets an empty answer), else
/// 0: a caller that would ask again stops asking and goes on as in batch mode.
int VYK_prompt_ended();

int VYK_sleep(float secs);
int VYK_init_time();
float VYK_elapse_time();
long VYK_get_virt_mem();

#endif
