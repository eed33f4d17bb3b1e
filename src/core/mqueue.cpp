// Messaging with the loop window program: text messages over a System V message queue (the
// default) or a TCP stream socket on the local host, for both the client (open, connect, put,
// get) and the server (create, receive with connection handling, send, remove, find a free
// number), with an alarm that ends a client whose server stops answering.
//
// Every text travels behind one code character: '0' plus the sender's connection id (client to
// server) or '0' plus a flag (server to client).  On the queue every message carries 120 bytes
// of mtext; on the socket a frame is one length byte followed by the code and the text.
#include "vykmess.h"
#include "vykstr.h"
#include "vykproc.h"
#include "vykmq.h"
#include "vykresrc.h"
#include "own_fd_internal.h"
#include "proc_internal.h"
#include "vyk_state_internal.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <type_traits>
#include <unistd.h>

// glibc's calls beneath the C form of pthread_cleanup_push (C++ is given a form made of a
// destructor, which a jump does not run): longjmp and siglongjmp call the routine of every
// buffer pushed in a frame that they leave, before they jump.
extern "C" {
void _pthread_cleanup_push(_pthread_cleanup_buffer *buffer, void (*routine)(void *), void *arg);
void _pthread_cleanup_pop(_pthread_cleanup_buffer *buffer, int execute);
}

namespace {

constexpr int XFER = 120;                   // mtext bytes of every queue message
constexpr int FRAME_MAX = 1 + MQ_TEXT_MAX;  // code character and text of a socket frame
constexpr int NUM_CONN = 25;
constexpr int FIRST_SLOT = 1;               // slot i stands for connection id i + 2
constexpr int LAST_SLOT = 19;
constexpr int BACKLOG = 100;
constexpr int FRAME_WAIT_MS = 5000;         // server: longest wait for the rest of a frame
constexpr long CLIENT_TYPE = 1;             // mtype of every message to the server
constexpr int ANSWER_ID = 2;                // connection id of the answers to connection requests

constexpr int WAIT_DEPTH = 8;              // nested waits whose times are kept
constexpr int SOCKET_MARGIN_MS = 50;        // a socket wait outlasts its alarm by this much
using Nanos = long long;                    // nanoseconds on the monotonic clock
constexpr Nanos NO_DUE = -1;                // a wait without a time-out
constexpr Nanos NANOS = 1'000'000'000;
constexpr Nanos ALARM_SLACK = 1'000'000;    // a timer's signal stands for what is due this soon
constexpr Nanos ALARM_GRACE = NANOS;        // a wait whose alarm does not come ends this late

// A mark of the waits: a step of theirs that may block (a wait of the messaging's own, or a
// read or send within one of the program's), or a handler that they run (boundary), with the
// number of waits begun when it was set (and its own wait, while a wait of the messaging's
// runs).  Each lives in the frame of its step, linked to the one below it.  glibc's longjmp
// and siglongjmp call, before they jump, the cleanup routine of every frame they leave (the C
// form of pthread_cleanup_push), so a jump out of a handler is seen as it happens: the marks
// it leaves are known, and those beneath it still run.
struct Mark {
    _pthread_cleanup_buffer buffer{};
    Mark *below = nullptr;
    int depth = 0;
    bool boundary = false;
};

// What SIGALRM and the waits' own timer are while waits are begun.
enum class Hold {
    none,     // no wait: the program's action, and no timer of the waits'
    waits,    // the waits' handler (dispatch_alarm), their timer set for the innermost
    handler,  // a handler that the waits run: the program's action back, their timer stopped
};

// The component's state; the member initialisers are the start values.  (The handler's flags
// below stay apart: a signal handler may only touch a volatile sig_atomic_t, and another
// thread an atomic.)
struct State {
    int type = 0;                  // 0 message queue, 1 TCP socket
    int offset = 0;                // added to a server number: queue key or TCP port
    int timeout = 20;              // seconds of the alarm around blocking client operations
    MQ_handler to_func = nullptr;  // the time-out handler; NULL: MQ_intrp
    int msgqid = 0;                // queue id of the last open or create
    OwnFd sock1;                   // client: connected socket; server: listening socket
    OwnFd sock2;                   // server: the accepted client, none when none
    int conn[NUM_CONN] = {};       // server: connection slots in use
    bool held[NUM_CONN] = {};      // server: the slots handed out on the accepted client
    mqueuebuf msgb{};              // server and MQ_clear: the last message received
    // The waits under the time-out alarm (nested ones count) and when the time of each is up:
    // the earlier of its own time-out and the enclosing wait's (NO_DUE: none).  rung: the
    // alarms have come up to this time (NO_DUE: none yet); a wait due by then has had its alarm,
    // which comes once for every wait due at that time.  hold: who has SIGALRM; the program's
    // action is kept while the waits have it.  The waits' alarm comes from a timer of their
    // own (the real-time timer stays the program's), made for the outermost wait.  marks: the
    // innermost mark (see Mark).
    int waits = 0;
    Nanos due[WAIT_DEPTH] = {};
    Nanos rung = NO_DUE;
    Hold hold = Hold::none;
    struct sigaction caller_action {};
    timer_t timer{};
    bool timer_made = false;
    Mark *marks = nullptr;
};
// A fresh record: every wait over (SIGALRM the program's again, the waits' timer deleted) and
// the messaging's sockets closed (each checked as its own first).  Defined below the waits.
void reset_record(State &st);
/// Waits begun and not ended (MQ_enable_alarm without its MQ_disable_alarm): named, and ended
/// when close is set.
int left_open(State &st, std::string &what, bool close);
State &state() { return vyk::state_record<State>(); }

// Whether the default handler prints its message (the warning level when it was installed).
volatile sig_atomic_t intrp_loud = 1;
// Whether a wait under the time-out alarm is in progress.
volatile sig_atomic_t waiting = 0;
// Set by the default handler: the time of a wait ran out, and the wait ends the program.
volatile sig_atomic_t timed_out = 0;
// The thread whose waits hold SIGALRM (0: none): the program's alarms that the system hands
// to another thread go to the program's action there, leaving the waits alone.
constinit std::atomic<pid_t> wait_thread{0};

inline bool use_socket() { return state().type == 1; }

// The code character of n, or -1 when '0' + n is not a byte.
int code_char(int n)
{
    const long c = static_cast<long>('0') + n;
    return (c >= 0 && c <= UCHAR_MAX) ? static_cast<int>(c) : -1;
}

inline int code_value(char c) { return static_cast<int>(static_cast<unsigned char>(c)) - '0'; }

// Queue key of server num: offset + num; 0 when it cannot be one (out of range, or the
// private key, which would make a new queue nobody else can find).
key_t queue_key(int num)
{
    State &st = state();
    const long long key = static_cast<long long>(st.offset) + num;
    if (key == IPC_PRIVATE || key < INT_MIN || key > INT_MAX) return IPC_PRIVATE;
    return static_cast<key_t>(key);
}

// TCP port of server num: offset + num; 0 when out of range.
int socket_port(int num)
{
    State &st = state();
    const long long port = static_cast<long long>(st.offset) + num;
    return (port >= 1 && port <= 65535) ? static_cast<int>(port) : 0;
}

sockaddr_in loopback(int port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

// A stream socket connected to the loopback address, port offset + num; -1 on failure.
int connect_server(int num)
{
    const int port = socket_port(num);
    if (port == 0) return -1;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const sockaddr_in addr = loopback(port);
    int r;
    do {
        r = connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Queue lookup of server num without creating: its id, -1 when there is no such queue,
// MQ_OPEN_FAILED when it exists but the lookup fails, also when this user may not both read
// and write it (the exchange would otherwise fail only at the time-out).
int lookup_queue(int num)
{
    const key_t key = queue_key(num);
    if (key == IPC_PRIVATE) return -1;
    const int id = msgget(key, 0600);
    if (id >= 0) return id;
    return errno == ENOENT ? -1 : MQ_OPEN_FAILED;
}

// Whether a queue found by its key is the user's own server: owned and made by this user, and
// neither the group nor others may use it (someone else could otherwise have made it first, or
// listen and answer on it, and serve values or take what is sent).  A refusal is said.
bool queue_is_own(int id, int num)
{
    msqid_ds ds{};
    if (msgctl(id, IPC_STAT, &ds) != 0) return false;
    const uid_t me = geteuid();
    if (ds.msg_perm.uid == me && ds.msg_perm.cuid == me && (ds.msg_perm.mode & 077) == 0)
        return true;
    MESS_print(M_WARN, "MQ_open: the queue of server %d is not the user's own (owner %u, "
                       "mode %03o): refused\n",
               num, static_cast<unsigned>(ds.msg_perm.uid), ds.msg_perm.mode & 0777u);
    return false;
}

// The owner of the server's end of a connection on the loopback address: the socket table of
// the system (/proc/net/tcp) lists it with the user who made the listening socket.  Whether
// that is this user; false when it cannot be told (a server on this host's port could be
// anyone's).
bool peer_is_own(int fd)
{
    sockaddr_in local{}, peer{};
    socklen_t a = sizeof local, b = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &a) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &b) != 0)
        return false;
    FILE *fp = std::fopen("/proc/net/tcp", "re");
    if (!fp) return false;
    char line[256];
    bool found = false, own = false;
    while (!found && std::fgets(line, sizeof line, fp)) {
        // "sl local_address rem_address st ... uid": addresses as the hex of the address as
        // stored, ports in hex.
        unsigned laddr, lport, raddr, rport, state;
        unsigned long uid;
        if (std::sscanf(line, " %*u: %8X:%4X %8X:%4X %2X %*X:%*X %*X:%*X %*X %lu", &laddr,
                        &lport, &raddr, &rport, &state, &uid) != 6)
            continue;
        if (laddr == peer.sin_addr.s_addr && lport == ntohs(peer.sin_port) &&
            raddr == local.sin_addr.s_addr && rport == ntohs(local.sin_port)) {
            found = true;
            own = uid == geteuid();
        }
    }
    std::fclose(fp);
    return own;
}

Nanos now_ns()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<Nanos>(t.tv_sec) * NANOS + t.tv_nsec;
}

bool timer_ran_out()
{
    itimerval left{};
    getitimer(ITIMER_REAL, &left);
    return left.it_value.tv_sec == 0 && left.it_value.tv_usec == 0;
}

sigset_t alarm_set()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGALRM);
    return set;
}

// Every signal held for the life of the object (the thread's mask is back afterwards), so that
// no handler finds the waits' records half changed: not the alarm's, nor a handler of the
// program's (of SIGTERM, say) that begins or ends a wait of its own.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &before_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t before_{};
};

bool alarm_blocked()
{
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGALRM) == 1;
}

bool alarm_pending()
{
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGALRM) == 1;
}

// When the time of the innermost wait is up (NO_DUE: no time-out, or no wait).
Nanos innermost_due()
{
    State &st = state();
    return st.waits > 0 ? st.due[std::min(st.waits, WAIT_DEPTH) - 1] : NO_DUE;
}

// Whether the innermost wait's alarm has come (to it, or to a wait around it due as soon).
bool innermost_rang()
{
    State &st = state();
    const Nanos due = innermost_due();
    return due != NO_DUE && st.rung != NO_DUE && due <= st.rung;
}

// Whether a SIGALRM came from the waits' own timer: the system's timer code with the value that
// timer sends.  Every other one is the program's (its real-time timer, set from whichever
// thread, a timer of its own, a signal sent).
bool is_own_alarm(const siginfo_t *info)
{
    State &st = state();
    return info != nullptr && info->si_code == SI_TIMER && info->si_value.sival_ptr == &st;
}

// The waits' own timer, on the monotonic clock: its SIGALRM goes to the thread that makes it
// (the waits' thread).  Without one (the system gives none) the waits end by their time alone,
// without their time-out handler.
void make_timer()
{
    State &st = state();
    sigevent ev{};
    ev.sigev_notify = SIGEV_THREAD_ID;
    ev.sigev_signo = SIGALRM;
    ev.sigev_value.sival_ptr = &st;
    ev._sigev_un._tid = gettid();
    st.timer_made = timer_create(CLOCK_MONOTONIC, &ev, &st.timer) == 0;
    if (!st.timer_made)
        MESS_print(M_WARN, "MQ_enable_alarm: no timer for the time-out (%s): the wait ends at "
                           "its time without its handler\n",
                   strerror(errno));
    wait_thread = gettid();
}

void delete_timer()
{
    State &st = state();
    if (st.timer_made) timer_delete(st.timer);
    st.timer_made = false;
    wait_thread = 0;
}

// Sets the waits' timer to come at due (NO_DUE: stopped).
void set_timer(Nanos due)
{
    State &st = state();
    if (!st.timer_made) return;
    itimerspec when{};
    if (due != NO_DUE) {
        when.it_value.tv_sec = static_cast<time_t>(due / NANOS);
        when.it_value.tv_nsec = static_cast<long>(due % NANOS);
        if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
    }
    timer_settime(st.timer, TIMER_ABSTIME, &when, nullptr);
}

// Sends a SIGALRM of the program's again as it came (its sender and code kept): to this thread
// when it was sent to the thread, else to the process.
void send_again(siginfo_t info)
{
    if (info.si_code == SI_TKILL)
        syscall(SYS_rt_tgsigqueueinfo, getpid(), gettid(), SIGALRM, &info);
    else
        syscall(SYS_rt_sigqueueinfo, getpid(), SIGALRM, &info);
}

// Takes away a signal of the waits' timer that waits for the thread (it came while SIGALRM was
// held), so that the program's action never gets it; the program's own SIGALRMs taken with it
// are sent again.  Signals are held.
void drop_own_pending()
{
    if (!alarm_pending()) return;
    const sigset_t set = alarm_set();
    const timespec none{};
    siginfo_t others[4];
    int n = 0;
    siginfo_t info;
    while (sigtimedwait(&set, &info, &none) == SIGALRM)
        if (!is_own_alarm(&info) && n < 4) others[n++] = info;
    for (int i = 0; i < n; i++) send_again(others[i]);
}

void dispatch_alarm(int sig, siginfo_t *info, void *context);

// The waits' handler in place of the program's action, which is kept.
void take_action()
{
    State &st = state();
    sigaction(SIGALRM, nullptr, &st.caller_action);
    struct sigaction sa {};
    sa.sa_sigaction = dispatch_alarm;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO;  // a handler that returns interrupts the blocking call
    sigaction(SIGALRM, &sa, nullptr);
}

// Who is to have SIGALRM: nobody of the waits without a wait, a handler that the waits run
// when the innermost mark is one with no wait begun inside it, else the waits.
Hold wanted_hold()
{
    State &st = state();
    if (st.waits == 0) return Hold::none;
    if (st.marks != nullptr && st.marks->boundary && st.marks->depth >= st.waits)
        return Hold::handler;
    return Hold::waits;
}

// Brings SIGALRM and the waits' timer to what the waits and marks call for (wanted_hold), with
// signals held.  While the waits have SIGALRM, their timer is set for the innermost wait unless
// its alarm has come (at once when its time is up already: a handler that the waits ran kept
// it from coming); fresh: the innermost wait is another than before (one began, or the one
// around it goes on).
void settle(bool fresh)
{
    State &st = state();
    if (st.waits == 0) st.rung = NO_DUE;
    const Hold had = st.hold;
    const Hold want = wanted_hold();
    if (had == Hold::none && want != Hold::none) make_timer();
    if (had == Hold::waits && want != Hold::waits) {
        set_timer(NO_DUE);
        drop_own_pending();
        sigaction(SIGALRM, &st.caller_action, nullptr);
    }
    if (want == Hold::waits && had != Hold::waits) take_action();
    if (want == Hold::none && had != Hold::none) delete_timer();
    st.hold = want;
    waiting = st.waits > 0 ? 1 : 0;
    if (want == Hold::waits && (fresh || had != want))
        set_timer(innermost_rang() ? NO_DUE : innermost_due());
}

void leave_mark(void *arg);

// Sets a mark of the waits (see Mark) in the frame of a step of theirs.
void set_mark(Mark &mark, bool boundary)
{
    State &st = state();
    const SignalsHeld held;
    mark.below = st.marks;
    mark.depth = st.waits;
    mark.boundary = boundary;
    st.marks = &mark;
    _pthread_cleanup_push(&mark.buffer, leave_mark, &mark);
    settle(false);
}

// The step of a mark is over.  left: by a jump or an exception, and every wait begun since the
// mark below it was set is over with it (those beneath a step or handler that still runs go
// on, and where one of the program's own cannot be told from the waits the jump leaves, it is
// over too).  A handler that returns ends the waits it began and left.
void unmark(Mark &mark, bool left)
{
    State &st = state();
    st.marks = mark.below;
    int floor = st.waits;
    if (left)
        floor = mark.below != nullptr ? mark.below->depth : 0;
    else if (mark.boundary)
        floor = mark.depth;
    const bool shorter = st.waits > floor;
    if (shorter) st.waits = floor;
    settle(shorter);
}

void clear_mark(Mark &mark, bool left)
{
    const SignalsHeld held;
    _pthread_cleanup_pop(&mark.buffer, 0);
    unmark(mark, left);
}

// Called by glibc's jump for a mark whose frame it leaves (glibc unlinks it).
void leave_mark(void *arg)
{
    const int saved_errno = errno;
    {
        const SignalsHeld held;
        unmark(*static_cast<Mark *>(arg), true);
    }
    errno = saved_errno;
}

// Runs body as a step of the waits under a mark (boundary: a handler that they run).  The mark
// lives on the stack itself: the address sanitizer's own stack for locals would hide it from
// the jump, which tells the frames it leaves by their addresses.
template <class Body>
__attribute__((no_sanitize("address"))) auto marked(bool boundary, Body body) -> decltype(body())
{
    Mark mark;
    set_mark(mark, boundary);
    try {
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            clear_mark(mark, false);
        } else {
            auto result = body();
            clear_mark(mark, false);
            return result;
        }
    } catch (...) {
        clear_mark(mark, true);
        throw;
    }
}

void begin_wait(unsigned seconds, bool marked_here = false);
void end_wait(bool may_end, bool marked_here = false);

// Runs body within a wait of the messaging's own under the time-out alarm, marked from before
// it begins to after it ends (the mark holds the wait while it runs).
template <class Body>
auto in_wait(Body body) -> decltype(body())
{
    State &st = state();
    return marked(false, [&] {
        begin_wait(st.timeout > 0 ? static_cast<unsigned>(st.timeout) : 0u, true);
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            end_wait(true, true);
        } else {
            auto result = body();
            end_wait(true, true);
            return result;
        }
    });
}

// A SIGALRM of the program's, delivered to its action as the system would: ignored; the
// default action, which ends the process; or its handler, run with its mask.  On the waits'
// thread the handler runs as a mark of theirs, with the program's action in place and their
// timer stopped: it may begin waits of its own, which nest, return, or leave by a jump.
void deliver_to_caller(int sig, siginfo_t *info, void *context, bool waits_thread)
{
    State &st = state();
    struct sigaction action {};
    {
        const SignalsHeld held;
        action = st.caller_action;
        const bool handler = (action.sa_flags & SA_SIGINFO) != 0 ||
                             (action.sa_handler != SIG_IGN && action.sa_handler != SIG_DFL);
        if (handler && (action.sa_flags & SA_RESETHAND)) {  // the default once it has come
            st.caller_action.sa_handler = SIG_DFL;
            st.caller_action.sa_flags &= ~(SA_SIGINFO | SA_RESETHAND);
        }
    }
    const bool with_info = (action.sa_flags & SA_SIGINFO) != 0;
    if (!with_info && action.sa_handler == SIG_IGN) return;
    if (!with_info && action.sa_handler == SIG_DFL) {
        sigaction(SIGALRM, &action, nullptr);
        raise(SIGALRM);  // the default action, which ends the process, as this handler returns
        return;
    }
    sigset_t before;
    sigprocmask(SIG_BLOCK, &action.sa_mask, &before);
    const auto call = [&] {
        if (with_info)
            action.sa_sigaction(sig, info, context);
        else
            action.sa_handler(sig);
    };
    if (waits_thread)
        marked(true, call);
    else
        call();
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

// Whether a signal of the waits' timer is the innermost wait's alarm (else it is one of a wait
// that ended or went on as it came); noted when it is.
bool innermost_rings()
{
    State &st = state();
    const SignalsHeld held;
    const Nanos due = innermost_due();
    if (st.hold != Hold::waits || due == NO_DUE || innermost_rang() ||
        due > now_ns() + ALARM_SLACK)
        return false;
    st.rung = due;
    return true;
}

// The SIGALRM handler while waits run.  Every alarm of the program's goes to its action (on
// another thread than the waits', there, leaving the waits alone); the innermost wait's alarm
// to the time-out handler (to_func, else MQ_intrp), run as a mark of the waits'; an alarm of a
// wait that is over is dropped.
void dispatch_alarm(int sig, siginfo_t *info, void *context)
{
    State &st = state();
    const int saved_errno = errno;
    if (gettid() != wait_thread) {
        deliver_to_caller(sig, info, context, false);
    } else if (!is_own_alarm(info)) {
        deliver_to_caller(sig, info, context, true);
    } else if (innermost_rings()) {
        const MQ_handler handler = st.to_func ? st.to_func : MQ_intrp;
        marked(true, [&] { handler(sig); });
    }
    errno = saved_errno;
}

// Whether the time of the innermost wait is up: its alarm has come (its handler has run by the
// time this is asked).  Where the alarm cannot come (the caller holds SIGALRM blocked, the
// waits have no timer, or a handler that they run has SIGALRM) the time itself tells; and a
// wait whose alarm never comes (its signal taken from it) ends a little after its time.
bool wait_expired()
{
    State &st = state();
    if (st.waits == 0) return false;
    if (innermost_rang() || timed_out) return true;
    const Nanos due = innermost_due();
    if (due == NO_DUE) return false;
    const Nanos now = now_ns();
    const bool no_alarm = alarm_blocked() || !st.timer_made || st.hold != Hold::waits;
    return (due <= now && no_alarm) || due + ALARM_GRACE <= now;
}

// After a blocking call was interrupted by a signal: whether the wait ends.  Within the
// messaging's waits, once their time is up; otherwise (a socket read that the caller bounds
// with an alarm of its own) once the caller's alarm has run out, unless no time-out is in force.
bool interrupted_wait_ends()
{
    State &st = state();
    if (st.waits > 0) return wait_expired();
    return st.timeout > 0 && timer_ran_out();
}

// Milliseconds a blocking step of the innermost wait may last: a little beyond the time it has
// left, so that its alarm ends it first; -1 without a time-out.
int wait_step_ms()
{
    const Nanos due = innermost_due();
    if (due == NO_DUE) return -1;
    const Nanos left = std::max<Nanos>(due - now_ns(), 0);
    return static_cast<int>(std::min<Nanos>(left / 1'000'000 + 1 + SOCKET_MARGIN_MS, INT_MAX));
}

// Every wait is over: SIGALRM is the program's again and the waits' timer is gone.
void end_every_wait()
{
    State &st = state();
    const SignalsHeld held;
    st.waits = 0;
    settle(true);
}

// The end of the program when the default handler noted a time-out: every wait is over and
// what the caller had is back (a caller's end handler that leaves by throwing finds its own
// process), then "Queue not responding!!" and the end, status 7.
[[noreturn]] void end_for_timeout()
{
    end_every_wait();
    timed_out = 0;
    MESS_print(M_WARN, "Queue not responding!!\n");
    VYK_exit(VYK_EXIT_LOOP_WINDOW);
}

// Begins a wait under an alarm of seconds (0: none) with the time-out handler (to_func, else
// MQ_intrp).  SIGALRM's action is the messaging's for the waits alone: the outermost takes it,
// keeping the caller's action, to which every alarm of the caller's still comes on time, and
// gives it back as it ends (end_wait); a handler that the waits run has it back meanwhile.  A
// wait inside another (also one begun in a handler that runs during it) ends when either's
// time is up: the earlier alarm holds.  marked_here: the innermost mark was set for this wait
// (in_wait), and holds it from now on.
void begin_wait(unsigned seconds, bool marked_here)
{
    State &st = state();
    intrp_loud = MESS_check(M_WARN) ? 1 : 0;
    const SignalsHeld held;
    if (st.waits == 0) timed_out = 0;
    const Nanos enclosing = innermost_due();
    Nanos due = seconds > 0 ? now_ns() + static_cast<Nanos>(seconds) * NANOS : NO_DUE;
    if (enclosing != NO_DUE && (due == NO_DUE || enclosing < due)) due = enclosing;
    if (st.waits < WAIT_DEPTH) st.due[st.waits] = due;
    st.waits++;
    if (marked_here && st.marks != nullptr) st.marks->depth = st.waits;
    settle(true);
}

// Ends the innermost wait: the wait around it goes on with the time it has left; the outermost
// gives back what the caller had.  A wait begun beneath the innermost mark (beneath a handler
// or step that still runs) is not this one to end, and one that a jump ended is over already:
// neither is ended here.  When the default handler noted a time-out, the program ends here
// (may_end: not while an exception passes, which a wait's object sees as it goes).
// marked_here: the wait that the innermost mark holds (in_wait).
void end_wait(bool may_end, bool marked_here)
{
    State &st = state();
    {
        const SignalsHeld held;
        if (marked_here && st.marks != nullptr && st.marks->depth == st.waits) st.marks->depth--;
        const int floor = st.marks != nullptr ? st.marks->depth : 0;
        if (st.waits <= floor) return;
        st.waits--;
        settle(true);
    }
    if (may_end && timed_out) end_for_timeout();
}

void reset_record(State &st)
{
    end_every_wait();
    own_fd_close(&st.sock1);
    own_fd_close(&st.sock2);
    vyk::fresh(st);
    intrp_loud = 1;
    waiting = 0;
    timed_out = 0;
}

int left_open(State &st, std::string &what, bool close)
{
    if (st.waits == 0) return 0;
    what += "  " + std::to_string(st.waits) +
            " wait(s) of the loop window messaging begun and not ended\n";
    if (close) end_every_wait();
    return 1;
}

// Formats the code character of n and the text (at most MQ_TEXT_MAX characters) into out,
// which holds FRAME_MAX + 1 characters; the length of code and text, or -1 for a code that is
// not a byte.
int build_text(char *out, int n, const char *format, va_list ap)
{
    const int code = code_char(n);
    if (code < 0) return -1;
    out[0] = static_cast<char>(code);
    out[1] = '\0';
    if (format) vsnprintf(out + 1, MQ_TEXT_MAX + 1, format, ap);
    return 1 + static_cast<int>(strnlen(out + 1, MQ_TEXT_MAX));
}

// Sends one queue message of XFER bytes of mtext, waiting for room; the result of msgsnd.  A
// client's send (alarmed) waits under the time-out alarm and no longer than its time.
int queue_send(int id, long mtype, const char *text, int len, bool alarmed)
{
    mqueuebuf buf{};
    buf.mtype = mtype;
    memcpy(buf.mtext, text, static_cast<size_t>(len));
    const auto send = [&] {
        int r;
        bool late;
        do {
            late = alarmed && wait_expired();  // one more try without waiting
            r = msgsnd(id, &buf, XFER, late ? IPC_NOWAIT : 0);
        } while (r != 0 && errno == EINTR && !late);
        return r;
    };
    return alarmed ? in_wait(send) : send();
}

// Receives one queue message of the given type without waiting into buf, its mtext ended by
// a zero byte; the byte count, or -1 (errno set).  Longer messages are cut to XFER bytes
// rather than left blocking the queue.
ssize_t queue_receive(int id, long mtype, mqueuebuf &buf)
{
    memset(buf.mtext, 0, sizeof buf.mtext);
    return msgrcv(id, &buf, XFER, mtype, IPC_NOWAIT | MSG_NOERROR);
}

// Sends one socket frame: the length byte, the code character and the text, in one send; a
// send that has to wait for room ends with the wait it is part of.
ssize_t frame_send(int fd, const char *text, int len)
{
    unsigned char frame[1 + FRAME_MAX];
    frame[0] = static_cast<unsigned char>(len);
    memcpy(frame + 1, text, static_cast<size_t>(len));
    return marked(false, [&] {
        ssize_t r;
        bool late;
        do {
            late = wait_expired();
            r = send(fd, frame, static_cast<size_t>(len) + 1,
                     MSG_NOSIGNAL | (late ? MSG_DONTWAIT : 0));
        } while (r < 0 && errno == EINTR && !late && !interrupted_wait_ends());
        return r;
    });
}

// wait_ms of a client's read: as long as the wait it is part of lasts (none: without end).
constexpr int CLIENT_WAIT = -1;

// Waits until fd has bytes to read (or the peer closed it): true then, false when the wait
// ended first or failed.  The server waits at most wait_ms for each piece; a client
// (CLIENT_WAIT) as long as its wait lasts, or until the caller's own alarm interrupts it.
bool readable(int fd, int wait_ms)
{
    State &st = state();
    const bool client = wait_ms == CLIENT_WAIT;
    const auto look = [&] {
        for (;;) {
            const bool late = client && wait_expired();  // one more look without waiting
            pollfd p{fd, POLLIN, 0};
            const int pr = poll(&p, 1, late ? 0 : client ? wait_step_ms() : wait_ms);
            if (pr > 0) return true;
            if (pr < 0 && errno != EINTR) return false;
            if (!client) {
                if (pr == 0) return false;
            } else if (late || (pr < 0 && st.waits == 0 && interrupted_wait_ends())) {
                return false;
            }
        }
    };
    return client ? marked(false, look) : look();
}

// Reads exactly n bytes; n on success, 0 when the peer closed the connection first, -1 on a
// failure or when the wait ended (readable).
ssize_t read_full(int fd, unsigned char *buf, size_t n, int wait_ms)
{
    size_t got = 0;
    while (got < n) {
        if (!readable(fd, wait_ms)) return -1;
        const ssize_t r = recv(fd, buf + got, n - got, MSG_DONTWAIT);
        if (r == 0) return 0;
        if (r < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return -1;
        }
        got += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(n);
}

// Length byte of a frame, read unsigned: whether a frame of that length fits (the code and at
// most MQ_TEXT_MAX characters).
inline bool frame_length_ok(unsigned len) { return len >= 1 && len <= FRAME_MAX; }

// Discards the len bytes of a frame that does not fit; the result of the read.
ssize_t drop_frame(int fd, unsigned len, int wait_ms, const char *who)
{
    unsigned char junk[UCHAR_MAX];
    MESS_print(M_WARN, "%s: message of length %u dropped\n", who, len);
    return len ? read_full(fd, junk, len, wait_ms) : 1;
}

int client_get_socket(char *item)
{
    State &st = state();
    const int fd = own_fd_get(&st.sock1);
    if (fd < 0) return -1;
    for (;;) {
        unsigned char len = 0;
        const ssize_t r = read_full(fd, &len, 1, CLIENT_WAIT);
        if (r <= 0) return -1;
        if (!frame_length_ok(len)) {
            if (drop_frame(fd, len, CLIENT_WAIT, "MQ_get") <= 0) return -1;
            continue;
        }
        unsigned char frame[FRAME_MAX];
        const ssize_t got = read_full(fd, frame, len, CLIENT_WAIT);
        if (got <= 0) return -1;
        strfcpy(item, MQ_TEXT_MAX + 1, reinterpret_cast<const char *>(frame) + 1, len - 1u);
        MESS_print(M_DEBUG_D, "Received: %d %d %d => %s\n", static_cast<int>(got), len,
                   frame[0], item);
        return code_value(static_cast<char>(frame[0]));
    }
}

// The pause after attempt k of a queue receive: 1 second after 200 attempts, else 0.1 second
// after 2, never beyond the time the wait has left (its alarm comes then).
void back_off(int k)
{
    float secs = k > 200 ? 1.0f : k > 2 ? 0.1f : 0.0f;
    const Nanos due = innermost_due();
    if (secs > 0 && due != NO_DUE) {
        const double left = static_cast<double>(due - now_ns()) / NANOS;
        secs = static_cast<float>(std::clamp(left, 0.001, static_cast<double>(secs)));
    }
    if (secs > 0) VYK_sleep(secs);
}

// A client's receive under the time-out alarm.  The message is kept in a buffer of its own: a
// handler that runs during the wait may receive messages of its own.
int client_get_queue(int id, int conn_id, char *item)
{
    mqueuebuf msg{};
    const ssize_t r = in_wait([&] {
        for (int k = 1;; k++) {
            const ssize_t got = queue_receive(id, conn_id, msg);
            const int err = got < 0 ? errno : 0;
            MESS_print(M_DEBUG_D, "GET-MSG:%d %d %d %d\n", id, static_cast<int>(got), err, k);
            // Nothing came in the time of the wait: it ends without a message.
            const bool late = got < 0 && err == ENOMSG && wait_expired();
            if (!late) back_off(k);
            if (got >= 0 || err != ENOMSG || late) {
                errno = err;
                return got;
            }
        }
    });
    MESS_print(M_DEBUG_D, "GET:%s\n", msg.mtext);
    if (r < 1) {  // nothing received, or a message without even its code character
        item[0] = '\0';
        return r < 0 ? static_cast<int>(r) : -1;
    }
    strfcpy(item, MQ_TEXT_MAX + 1, msg.mtext + 1, static_cast<size_t>(r) - 1);
    return code_value(msg.mtext[0]);
}

// Server: accepts the next client on the listening socket when none is connected.
bool accept_client()
{
    State &st = state();
    if (own_fd_get(&st.sock2) >= 0) return true;
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const int fd = accept(own_fd_get(&st.sock1), reinterpret_cast<sockaddr *>(&from), &size);
    if (fd < 0) {
        const int err = errno;
        MESS_print(M_DEBUG_D, "Accept failed\n");
        MESS_print(M_DEBUG_D, "accept: %s\n", strerror(err));
        return false;
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    st.sock2 = own_fd_made(fd);
    MESS_print(M_DEBUG_D, "Connection made from %X on port %d\n",
               static_cast<unsigned>(ntohl(from.sin_addr.s_addr)), ntohs(from.sin_port));
    return true;
}

// Server: closes the accepted client; the connection ids it was given are free again.
void forget_client()
{
    State &st = state();
    own_fd_close(&st.sock2);
    for (int i = 0; i < NUM_CONN; i++) {
        if (st.held[i]) st.conn[i] = 0;
        st.held[i] = false;
    }
}

// Server: the next frame of the connected client into msgb.mtext (code and text, ended by a
// zero byte); its length, or -1 when nothing was received.
int server_read_socket()
{
    State &st = state();
    if (own_fd_get(&st.sock1) < 0 || !accept_client()) return -1;
    const int fd = st.sock2.fd;
    unsigned char len = 0;
    const ssize_t r = recv(fd, &len, 1, MSG_DONTWAIT);
    if (r == 0) {
        MESS_print(M_DEBUG_D, "Client disconnect\n");
        forget_client();
        return -1;
    }
    if (r < 0) {  // nothing waiting, or a failed connection
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            MESS_print(M_DEBUG_D, "Client connection failed: %s\n", strerror(errno));
            forget_client();
        }
        return -1;
    }
    if (!frame_length_ok(len)) {
        if (drop_frame(fd, len, FRAME_WAIT_MS, "MQ_sget") <= 0) forget_client();
        return -1;
    }
    unsigned char frame[FRAME_MAX];
    const ssize_t got = read_full(fd, frame, len, FRAME_WAIT_MS);
    if (got <= 0) {  // the client went away or stalled in the middle of a frame
        MESS_print(M_DEBUG_D, "Client disconnect\n");
        forget_client();
        return -1;
    }
    memset(st.msgb.mtext, 0, sizeof st.msgb.mtext);
    memcpy(st.msgb.mtext, frame, len);
    MESS_print(M_DEBUG_D, "Received: %d %d %d => %s\n", static_cast<int>(got), len, frame[0],
               st.msgb.mtext + 1);
    return len;
}

// Whether server number num can be served and no server answers on it.
bool number_free(int num)
{
    if (use_socket()) {
        if (socket_port(num) == 0) return false;
        const int fd = connect_server(num);
        if (fd < 0) return true;
        close(fd);
        return false;
    }
    return queue_key(num) != IPC_PRIVATE && lookup_queue(num) == -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Client
// ---------------------------------------------------------------------------------------------

int MQ_open(int num)
{
    State &st = state();
    if (use_socket()) {
        const int fd = connect_server(num);
        if (fd < 0) return -1;
        if (!peer_is_own(fd)) {
            if (proc_mounted())
                MESS_print(M_WARN, "MQ_open: the server on port %d is not the user's own: refused\n",
                           socket_port(num));
            else
                MESS_print(M_WARN, "MQ_open: whose the server on port %d is cannot be told "
                                   "without /proc, which is not mounted: refused\n",
                           socket_port(num));
            close(fd);
            return MQ_OPEN_FAILED;
        }
        own_fd_close(&st.sock1);
        st.sock1 = own_fd_made(fd);
        return 1;
    }
    // The time-out handler is installed for each wait alone (begin_wait): the program's own
    // SIGALRM action stays between them.
    intrp_loud = MESS_check(M_WARN) ? 1 : 0;
    const int id = lookup_queue(num);
    if (id >= 0 && !queue_is_own(id, num)) return MQ_OPEN_FAILED;
    if (id >= 0) st.msgqid = id;
    return id;
}

int MQ_connect(int id)
{
    if (id < 0) return -1;
    MQ_clear(id, ANSWER_ID);
    MQ_put(id, -1, "%d", static_cast<int>(getuid()));
    return in_wait([&] {
        char item[MQ_TEXT_MAX + 1];
        if (MQ_get(id, ANSWER_ID, item) != 2) return -1;
        char *end = nullptr;
        errno = 0;
        const long n = strtol(item, &end, 10);
        // A usable id: a number whose code character is a byte and that names neither the
        // server's messages nor the connection answers.
        if (end == item || errno != 0 || n <= ANSWER_ID || code_char(static_cast<int>(n)) < 0)
            return -1;
        MQ_clear(id, static_cast<int>(n));
        return static_cast<int>(n);
    });
}

int MQ_put(int id, int conn_id, const char *format, ...)
{
    State &st = state();
    char text[FRAME_MAX + 1];
    va_list ap;
    va_start(ap, format);
    const int len = build_text(text, conn_id, format, ap);
    va_end(ap);
    if (len < 0) return -1;
    if (use_socket()) {
        const int fd = own_fd_get(&st.sock1);
        const ssize_t r = fd >= 0 ? frame_send(fd, text, len) : -1;
        MESS_print(M_DEBUG_D, "Send: %d %d %d => %s\n", static_cast<int>(r), len,
                   static_cast<unsigned char>(text[0]), text + 1);
        if (timed_out) end_for_timeout();  // the send ended with the wait of the caller's
        return static_cast<int>(r);
    }
    MESS_print(M_DEBUG_D, "PUT:%d:%s\n", id, text);
    return queue_send(id, CLIENT_TYPE, text, len, true);
}

int MQ_get(int id, int conn_id, char *item)
{
    if (!item) return -1;
    item[0] = '\0';
    if (!use_socket()) return client_get_queue(id, conn_id, item);
    const int flag = client_get_socket(item);
    if (timed_out) end_for_timeout();  // the read ended with the wait of the caller's
    return flag;
}

int MQ_clear(int id, int index)
{
    State &st = state();
    if (use_socket()) return 0;
    ssize_t r;
    while ((r = queue_receive(id, index, st.msgb)) >= 0) {
    }
    return static_cast<int>(r);
}

// ---------------------------------------------------------------------------------------------
// Server
// ---------------------------------------------------------------------------------------------

int MQ_create(int num)
{
    State &st = state();
    if (num == -1) return -2;
    std::fill(st.conn, st.conn + NUM_CONN, 0);
    if (use_socket()) {
        forget_client();
        own_fd_close(&st.sock1);
        const int port = socket_port(num);
        if (port == 0) return -1;
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // Only this host's programs may talk to the server.
        const sockaddr_in addr = loopback(port);
        if (bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 ||
            listen(fd, BACKLOG) != 0) {
            close(fd);
            return -1;
        }
        const int flags = fcntl(fd, F_GETFL, 0);
        fcntl(fd, F_SETFL, (flags < 0 ? 0 : flags) | O_NONBLOCK);
        st.sock1 = own_fd_made(fd);
        return 1;
    }
    const key_t key = queue_key(num);
    if (key == IPC_PRIVATE) return -1;
    const int id = msgget(key, IPC_CREAT | IPC_EXCL | 0600);
    if (id < 0) return -1;
    st.msgqid = id;
    return id;
}

int MQ_sget(int id, int *conn_id, char *item)
{
    State &st = state();
    if (id < 0) return -1;
    int dummy;
    if (!conn_id) conn_id = &dummy;
    *conn_id = -1;
    int len;
    if (use_socket()) {
        len = server_read_socket();
        if (len <= 0) return -1;
    } else {
        const ssize_t r = queue_receive(id, CLIENT_TYPE, st.msgb);
        if (r <= 0) return static_cast<int>(r);
        len = static_cast<int>(r);
        MESS_print(M_DEBUG_D, "SGET:%s\n", st.msgb.mtext);
    }
    if (st.msgb.mtext[0] != '/') {
        *conn_id = code_value(st.msgb.mtext[0]);
        if (item) strfcpy(item, MQ_TEXT_MAX + 1, st.msgb.mtext + 1, static_cast<size_t>(len) - 1);
        return 1;
    }
    // A connection request: hand out the first free id.
    if (item) item[0] = '\0';
    for (int i = FIRST_SLOT; i <= LAST_SLOT; i++) {
        if (st.conn[i]) continue;
        st.conn[0] = 1;
        const int sent = MQ_sput(id, ANSWER_ID, 2, "%d", i + 2);
        st.conn[0] = 0;
        if (sent < 0 && use_socket()) break;  // the client left before its answer
        st.conn[i] = 1;
        st.held[i] = use_socket();
        *conn_id = i + 2;
        break;
    }
    return 2;
}

int MQ_sput(int id, int conn_id, int flag, const char *format, ...)
{
    State &st = state();
    if (id < 0 || conn_id < 0) return -1;
    const int slot = conn_id - 2;
    if (slot < 0 || slot >= NUM_CONN || !st.conn[slot]) return -1;
    char text[FRAME_MAX + 1];
    va_list ap;
    va_start(ap, format);
    const int len = build_text(text, flag, format, ap);
    va_end(ap);
    if (len < 0) return -1;
    if (flag < 0) {
        st.conn[slot] = 0;
        st.held[slot] = false;
    }
    if (use_socket()) {
        const int fd = own_fd_get(&st.sock2);
        const ssize_t r = fd >= 0 ? frame_send(fd, text, len) : -1;
        MESS_print(M_DEBUG_D, "Send: %d %d %d => %s\n", static_cast<int>(r), len,
                   static_cast<unsigned char>(text[0]), text + 1);
        if (r < 0) forget_client();  // the client is gone
        return static_cast<int>(r);
    }
    MESS_print(M_DEBUG_D, "SPUT:%d:%s:", conn_id, text);
    return queue_send(id, conn_id, text, len, false);
}

int MQ_del(int id)
{
    State &st = state();
    if (use_socket()) {
        forget_client();
        own_fd_close(&st.sock1);
        return 0;
    }
    if (id >= 0) msgctl(id, IPC_RMID, nullptr);
    return 0;
}

int MQ_find(int ind)
{
    for (long long n = ind; n < static_cast<long long>(ind) + 50 && n <= INT_MAX; n++)
        if (number_free(static_cast<int>(n))) return static_cast<int>(n);
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Settings and the time-out
// ---------------------------------------------------------------------------------------------

int MQ_timeout(int val)
{
    State &st = state();
    st.timeout = val;
    return 0;
}

int MQ_timeout_func(MQ_handler func)
{
    State &st = state();
    st.to_func = func;
    return 0;
}

int MQ_offset(int ind)
{
    State &st = state();
    st.offset = ind;
    return 0;
}

int MQ_settype(int ind)
{
    State &st = state();
    st.type = ind;
    return 0;
}

int MQ_params()
{
    State &st = state();
    const word_list items = RES_word_list("parameter");
    for (int i = 0; i < items.count; i++) {
        const char *item = items[i];
        if (!item) continue;
        if (strnicmp(item, "to", 2) == 0) {
            // "to=N": the number from the 4th character on (none: 0, no time-out).
            const char *value = strlen(item) > 3 ? item + 3 : "";
            const long n = strtol(value, nullptr, 10);
            st.timeout = static_cast<int>(std::clamp(n, 0L, static_cast<long>(INT_MAX)));
        } else if (stricmp(item, "qtype=sock") == 0) {
            st.type = 1;
        } else if (stricmp(item, "qtype=mqueue") == 0) {
            st.type = 0;
        }
    }
    return 0;
}

int MQ_enable_alarm()
{
    State &st = state();
    begin_wait(st.timeout > 0 ? static_cast<unsigned>(st.timeout) : 0u);
    return 0;
}

int MQ_disable_alarm()
{
    end_wait(true);
    return 0;
}

MQ_wait::MQ_wait(int seconds) { begin_wait(seconds > 0 ? static_cast<unsigned>(seconds) : 0u); }

MQ_wait::~MQ_wait() noexcept(false) { end_wait(std::uncaught_exceptions() == 0); }

void MQ_intrp(int sig)
{
    if (sig != SIGALRM) end_for_timeout();  // called by the program: the end at once
    // Runs as a signal handler: only async-signal-safe calls.  Within a wait it only notes the
    // time-out: the wait ends, and with it the program, once the handler has returned.
    if (waiting) {
        timed_out = 1;
        return;
    }
    // The program's own handler outside every wait: nothing else would end the program.
    static const char text[] = "Queue not responding!!\n";
    if (intrp_loud) {
        const ssize_t w = write(STDERR_FILENO, text, sizeof text - 1);
        (void)w;
    }
    _exit(VYK_EXIT_LOOP_WINDOW);
}
