// vykmq.h: messaging with the loop window program (mqueue.cpp).
//
// Results: MQ_open and MQ_create a queue id (0 included) or 1 on the socket, -1 (MQ_OPEN_FAILED
// where the server's queue exists but cannot be used) for none; MQ_put and MQ_get the count sent
// or received, or -1.
#ifndef VYKMQ_H
#define VYKMQ_H

// Texts travel behind a one-character code ('0' plus a connection id or a flag) and hold at most
// MQ_TEXT_MAX characters; a buffer that receives one (item) holds MQ_TEXT_MAX + 1 characters.

constexpr int MQ_TEXT_MAX = 118;
/// MQ_open: the server's queue exists but this user may not read and write it, or it is not the
/// user's own (another user owns or made it, or the group or others may use it); or the server
/// on the socket's port is not the user's own (never a queue id).
constexpr int MQ_OPEN_FAILED = -2;

/// The message of the queue transport: 120 bytes of mtext travel with every message.
struct mqueuebuf {
    long mtype;      // 1 to the server; the connection id (2 for connection answers) to a client
    char mtext[124]; // code character, text, zero byte
};

typedef void (*MQ_handler)(int);

/// Opens server num: queue id (0 included), 1 on the socket; -1 no such server; MQ_OPEN_FAILED
/// (with a warning when refused) when the server is not one this user may trust: the queue
/// exists but this user may not read and write it, or it is not the user's own (see above), or
/// another user listens on the port.
int MQ_open(int num);
int MQ_connect(int msgqid);
int MQ_put(int msgqid, int conn_id, const char *format, ...) __attribute__((format(printf, 3, 4)));
int MQ_get(int msgqid, int conn_id, char *item);

int MQ_clear(int msgqid, int index);
int MQ_create(int num);
int MQ_sget(int msgqid, int *conn_id, char *item);
int MQ_sput(int msgqid, int conn_id, int flag, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
int MQ_del(int msgqid);
int MQ_find(int ind);
int MQ_timeout(int val);
int MQ_timeout_func(MQ_handler func);
int MQ_offset(int ind);
int MQ_settype(int ind);
int MQ_params();
/// The time-out alarm around a blocking wait: MQ_enable_alarm begins a wait under an alarm of
/// the time-out with the time-out handler (MQ_timeout_func's, else MQ_intrp); MQ_disable_alarm
/// ends it.  SIGALRM's action is the messaging's while a wait runs, and the outermost
/// MQ_disable_alarm gives the program's own back.  The wait's alarm comes from a timer of its
/// own, sent to the waiting thread: the program's real-time timer (alarm, setitimer, from
/// whichever thread) stays the program's, and every SIGALRM that is not the wait's own (that
/// timer's, a timer of the program's own, a signal sent) comes to the program's action on time
/// without ending the wait; its handler runs with the program's action in place and nothing of
/// the wait's (on another thread than the waiting one, where the system hands it there).
/// A wait inside another ends when either's time is up (the earlier alarm holds), and the wait
/// around it goes on with the time it has left.  So does a wait begun in a handler that runs
/// during another wait (the program's SIGALRM handler, the time-out handler, a handler of
/// another signal): the wait beneath goes on once the handler returns, and a handler that
/// returns ends the waits it began and left.  A wait whose time is up ends there: MQ_get,
/// MQ_put and MQ_connect then fail (-1) once a handler of the program's has returned; with the
/// default handler the program ends, status 7, through VYK_exit (at MQ_disable_alarm for a wait
/// of the program's own).  Where SIGALRM is held (the program holds it blocked, or the wait
/// runs in the program's SIGALRM handler, where the system holds it) the wait ends at its time
/// all the same, without the time-out handler, and the wait's own alarm is taken back before
/// the program's action is given back (an alarm of the program's that came meanwhile stays
/// waiting for it).
/// A handler may leave a wait by a jump (siglongjmp or longjmp) or an exception: the time-out
/// handler, the program's SIGALRM handler, or its handler of another signal that came during
/// one of the messaging's calls.  The waits it leaves are over: every wait begun since the
/// handler or call beneath it that still runs (every wait, where none does), a wait of the
/// program's own (MQ_enable_alarm) among them.  The jump finds SIGALRM as those waits found it
/// (the program's action, where none is left), the next wait begins afresh, and nothing need
/// be called after the jump (a MQ_disable_alarm there does no harm: it never ends a wait begun
/// beneath a handler that still runs).  A jump out of
/// the program's own code between its MQ_enable_alarm and MQ_disable_alarm leaves its wait to
/// that MQ_disable_alarm.  The messaging's calls come from one thread at a time.
int MQ_enable_alarm();
int MQ_disable_alarm();
/// A wait of the program's own under an alarm of seconds with the time-out handler, for the
/// life of the object (as MQ_enable_alarm and MQ_disable_alarm: the end of the program that a
/// time-out of the default handler brings comes as the object goes, unless an exception is
/// passing).
class MQ_wait {
public:
    explicit MQ_wait(int seconds);
    ~MQ_wait() noexcept(false);
    MQ_wait(const MQ_wait &) = delete;
    MQ_wait &operator=(const MQ_wait &) = delete;
};
/// The default time-out handler.  As the handler of a wait it notes the time-out, and the wait
/// ends the program once the handler has returned: "Queue not responding!!" and VYK_exit with
/// status 7, every wait given back first.  Called by the program (sig 0) it ends the program
/// so at once; installed by the program for an alarm outside the messaging's waits it ends
/// the process from the handler (status 7).
void MQ_intrp(int sig = 0);

#endif
