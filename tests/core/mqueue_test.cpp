// Messaging with the loop window program: the message formats of both transports driven
// in-process against raw queues and sockets, and whole exchanges between the client programs
// and a stand-in server (tests/tools/loopwin_stub) over the queue and the socket.
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sstream>
#include <string>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "test_util.h"
#include "vyk.h"
#include "vykresrc.h"
#include "vyk_state_internal.h"

using vyktest::quote;
using vyktest::run;
using vyktest::TempDir;
using vyktest::tool;

namespace {

// Queue numbers (keys) of this test process: 64 derived from the process id, so that tests
// running side by side do not meet.
int own_number() { return 0x56590000 + (static_cast<int>(getpid()) & 0xFFFF) * 64; }

bool queue_exists(int id)
{
    msqid_ds ds{};
    return id >= 0 && msgctl(id, IPC_STAT, &ds) == 0;
}

// Removes a queue that a test made, when it is still there (a failed test), with the system's
// own tool.
struct QueueGuard {
    int id = -1;
    ~QueueGuard()
    {
        if (queue_exists(id)) run("ipcrm -q " + std::to_string(id));
    }
};

struct RawMessage {
    long mtype;
    char mtext[256];
};

std::string repeat(char c, size_t n) { return std::string(n, c); }

// A listening socket on the loopback address with a port chosen by the system.
int raw_listener(int *port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd, 5) != 0) {
        close(fd);
        return -1;
    }
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    *port = ntohs(addr.sin_port);
    return fd;
}

// A port on the loopback address that nothing listens on just now.
int free_port()
{
    int port = 0;
    const int fd = raw_listener(&port);
    close(fd);
    return port;
}

// A socket server on a free port: the port is free when asked for, and another process may
// take it before the server binds it, so the server is made on the next free port then.
int create_socket_server()
{
    MQ_settype(1);
    for (int k = 0; k < 20; k++) {
        const int port = free_port();
        if (MQ_create(port) == 1) return port;
    }
    return -1;
}

int raw_connect(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void send_bytes(int fd, const std::string &bytes)
{
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
}

// Exactly n bytes from a socket (empty when they do not come).
std::string recv_bytes(int fd, size_t n)
{
    std::string s(n, '\0');
    size_t got = 0;
    while (got < n) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) return "";
        const ssize_t r = recv(fd, s.data() + got, n - got, 0);
        if (r <= 0) return "";
        got += static_cast<size_t>(r);
    }
    return s;
}

// A socket frame: the length byte, then the code character and the text.
std::string frame(const std::string &body)
{
    return std::string(1, static_cast<char>(body.size())) + body;
}

// The server's receive does not wait: asks again while the bytes are still on their way.
int sget_waiting(int *conn_id, char *item)
{
    int r = -1;
    for (int k = 0; k < 2000 && r == -1; k++) {
        r = MQ_sget(1, conn_id, item);
        if (r == -1) usleep(2000);
    }
    return r;
}

// The loop window stand-in, started in the background; its output is the log of the exchange.
class Stub {
public:
    explicit Stub(const std::vector<std::string> &args, bool sock = false) : sock_(sock)
    {
        std::vector<std::string> words{tool("loopwin_stub")};
        if (sock) words.push_back("-sock");
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        out_ = fds[0];
        const std::string first = read_line();
        log_ = first;
        if (sscanf(first.c_str(), "ready %d %d", &number_, &id_) != 2) id_ = -1;
    }

    ~Stub()
    {
        stop();
        if (!sock_ && queue_exists(id_)) run("ipcrm -q " + std::to_string(id_));
    }

    bool ready() const { return id_ != -1 && number_ != -1; }
    int number() const { return number_; }
    int id() const { return id_; }

    // Ends the stand-in with SIGTERM; its whole output.
    const std::string &stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            char buf[4096];
            for (;;) {
                pollfd p{out_, POLLIN, 0};
                if (poll(&p, 1, 20000) <= 0) break;
                const ssize_t r = read(out_, buf, sizeof buf);
                if (r <= 0) break;
                log_.append(buf, static_cast<size_t>(r));
            }
            int status = 0;
            waitpid(pid_, &status, 0);
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            pid_ = -1;
            close(out_);
        }
        return log_;
    }

    int status() const { return status_; }

private:
    std::string read_line()
    {
        std::string line;
        char c;
        for (;;) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 20000) <= 0 || read(out_, &c, 1) != 1) break;
            line += c;
            if (c == '\n') break;
        }
        return line;
    }

    bool sock_;
    pid_t pid_ = -1;
    int out_ = -1;
    int number_ = -1;
    int id_ = -1;
    int status_ = -1;
    std::string log_;
};

// Every test starts from the default settings: the queue, offset 0, a time-out of 20 s.
class Mqueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        MQ_settype(0);
        MQ_offset(0);
        MQ_timeout(20);
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The queue transport, in-process: this process is client and server at once.
// ---------------------------------------------------------------------------------------------

TEST_F(Mqueue, QueueMessagesAndConnectionIds)
{
    const int num = MQ_find(own_number());
    ASSERT_GE(num, own_number());
    QueueGuard guard{MQ_create(num)};
    const int id = guard.id;
    ASSERT_GE(id, 0);
    EXPECT_EQ(MQ_open(num), id);

    // A connection request of user 1000 is '/' and 1000 in a message of type 1.
    ASSERT_EQ(MQ_put(id, -1, "%d", 1000), 0);
    RawMessage raw{};
    ASSERT_EQ(msgrcv(id, &raw, 120, 0, IPC_NOWAIT), 120);
    EXPECT_EQ(raw.mtype, 1);
    EXPECT_STREQ(raw.mtext, "/1000");
    ASSERT_EQ(msgsnd(id, &raw, 120, 0), 0);

    // The server hands out id 3, answering on id 2 with flag 2; the next client gets 4.
    char item[MQ_TEXT_MAX + 1] = "old";
    int conn_id = -1;
    EXPECT_EQ(MQ_sget(id, &conn_id, item), 2);
    EXPECT_EQ(conn_id, 3);
    EXPECT_STREQ(item, "");
    EXPECT_EQ(MQ_get(id, 2, item), 2);
    EXPECT_STREQ(item, "3");
    ASSERT_EQ(MQ_put(id, -1, "%d", 1001), 0);
    EXPECT_EQ(MQ_sget(id, &conn_id, item), 2);
    EXPECT_EQ(conn_id, 4);
    EXPECT_EQ(MQ_get(id, 2, item), 2);
    EXPECT_STREQ(item, "4");
    EXPECT_EQ(MQ_sget(id, &conn_id, item), -1);  // nothing waits

    // "quit" from connection 5: type 1, '5', "quit", a zero byte, 120 bytes in all.
    ASSERT_EQ(MQ_put(id, 5, "quit"), 0);
    raw = RawMessage{};
    ASSERT_EQ(msgrcv(id, &raw, 120, 0, IPC_NOWAIT), 120);
    EXPECT_EQ(raw.mtype, 1);
    EXPECT_EQ(memcmp(raw.mtext, "5quit\0", 6), 0);

    ASSERT_EQ(MQ_put(id, 4, "query res %s", "level"), 0);
    EXPECT_EQ(MQ_sget(id, &conn_id, item), 1);
    EXPECT_EQ(conn_id, 4);
    EXPECT_STREQ(item, "query res level");

    // Replies: the flag is the code character minus '0'.
    ASSERT_EQ(MQ_sput(id, 3, 0, "abc"), 0);
    ASSERT_EQ(MQ_sput(id, 3, 1, "%s", ""), 0);
    ASSERT_EQ(MQ_sput(id, 3, -3, "%s", ""), 0);
    EXPECT_EQ(MQ_get(id, 3, item), 0);
    EXPECT_STREQ(item, "abc");
    EXPECT_EQ(MQ_get(id, 3, item), 1);
    EXPECT_STREQ(item, "");
    EXPECT_EQ(MQ_get(id, 3, item), -3);
    EXPECT_STREQ(item, "");

    // The negative flag freed id 3; ids never handed out and bad arguments are refused.
    struct Case {
        int msgqid, conn_id;
    };
    for (const Case c : {Case{id, 3}, Case{id, 9}, Case{id, 0}, Case{id, 1}, Case{id, 27},
                         Case{id, 200}, Case{id, -1}, Case{-1, 4}})
        EXPECT_EQ(MQ_sput(c.msgqid, c.conn_id, 0, "x"), -1) << c.msgqid << " " << c.conn_id;
    EXPECT_EQ(MQ_sput(id, 4, 0, "x"), 0);
    EXPECT_EQ(MQ_sget(-1, &conn_id, item), -1);

    EXPECT_EQ(MQ_del(id), 0);
    EXPECT_FALSE(queue_exists(id));
    EXPECT_EQ(MQ_open(num), -1);
}

TEST_F(Mqueue, QueueTextsAreBounded)
{
    const int num = MQ_find(own_number());
    QueueGuard guard{MQ_create(num)};
    const int id = guard.id;
    ASSERT_GE(id, 0);
    char item[MQ_TEXT_MAX + 1];
    int conn_id = -1;

    // Texts longer than 118 characters are cut, in both directions.
    ASSERT_EQ(MQ_put(id, -1, "%d", 7), 0);
    ASSERT_EQ(MQ_sget(id, &conn_id, item), 2);
    ASSERT_EQ(MQ_get(id, 2, item), 2);
    ASSERT_EQ(MQ_put(id, 3, "%s", repeat('a', 200).c_str()), 0);
    EXPECT_EQ(MQ_sget(id, &conn_id, item), 1);
    EXPECT_EQ(std::string(item), repeat('a', 118));
    ASSERT_EQ(MQ_sput(id, 3, 0, "%s", repeat('c', 300).c_str()), 0);
    EXPECT_EQ(MQ_get(id, 3, item), 0);
    EXPECT_EQ(std::string(item), repeat('c', 118));

    // A foreign message longer than 120 bytes without a zero byte is cut to the limit and
    // taken off the queue rather than blocking it.
    RawMessage raw{};
    raw.mtype = 1;
    memset(raw.mtext, 'b', 200);
    ASSERT_EQ(msgsnd(id, &raw, 200, 0), 0);
    EXPECT_EQ(MQ_sget(id, &conn_id, item), 1);
    EXPECT_EQ(conn_id, 'b' - '0');
    EXPECT_EQ(std::string(item), repeat('b', 118));
    EXPECT_EQ(MQ_sget(id, &conn_id, item), -1);

    // A message without even a code character: nothing for the server, a failure for the client.
    ASSERT_EQ(msgsnd(id, &raw, 0, 0), 0);
    EXPECT_EQ(MQ_sget(id, &conn_id, item), 0);
    raw.mtype = 3;
    ASSERT_EQ(msgsnd(id, &raw, 0, 0), 0);
    strcpy(item, "old");
    EXPECT_LT(MQ_get(id, 3, item), 0);
    EXPECT_STREQ(item, "");
    MQ_del(id);
}

TEST_F(Mqueue, CreateFindAndClear)
{
    EXPECT_EQ(MQ_create(-1), -2);
    const int num = MQ_find(own_number());
    ASSERT_GE(num, own_number());
    QueueGuard first{MQ_create(num)};
    QueueGuard second{MQ_create(num + 1)};
    ASSERT_GE(first.id, 0);
    ASSERT_GE(second.id, 0);
    EXPECT_EQ(MQ_create(num), -1);  // the queue exists already
    EXPECT_EQ(MQ_find(num), num + 2);

    // Key 0 would be a private queue that no client finds: no server can have that number.
    EXPECT_EQ(MQ_create(0), -1);
    EXPECT_EQ(MQ_open(0), -1);

    // The offset is added to the number.
    MQ_offset(1);
    EXPECT_EQ(MQ_open(num - 1), first.id);
    MQ_offset(0);

    // Clearing takes every waiting message of one type and leaves the others.
    RawMessage raw{};
    raw.mtype = 7;
    strcpy(raw.mtext, "07");
    for (int k = 0; k < 3; k++) ASSERT_EQ(msgsnd(first.id, &raw, 120, 0), 0);
    raw.mtype = 8;
    ASSERT_EQ(msgsnd(first.id, &raw, 120, 0), 0);
    EXPECT_EQ(MQ_clear(first.id, 7), -1);
    EXPECT_EQ(msgrcv(first.id, &raw, 120, 7, IPC_NOWAIT), -1);
    EXPECT_EQ(msgrcv(first.id, &raw, 120, 8, IPC_NOWAIT), 120);
    MQ_settype(1);
    EXPECT_EQ(MQ_clear(first.id, 7), 0);
    MQ_settype(0);

    EXPECT_EQ(MQ_del(first.id), 0);
    EXPECT_EQ(MQ_del(second.id), 0);
    EXPECT_FALSE(queue_exists(first.id));
    EXPECT_EQ(MQ_find(num), num);
}

// The server's queue is owner read and write only: ipcs shows it with the permissions 600, and
// the stand-in removes it when it is told to stop.
TEST_F(Mqueue, QueueIsOwnerOnlyAndRemoved)
{
    Stub stub({});
    ASSERT_TRUE(stub.ready()) << stub.stop();
    char key[16];
    snprintf(key, sizeof key, "0x%08x", static_cast<unsigned>(stub.number()));
    auto perms = [&]() -> std::string {
        const vyktest::RunResult r = run("ipcs -q");
        EXPECT_EQ(r.status, 0) << r.err;
        std::istringstream in(r.out);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string k, id, owner, mode;
            if (words >> k >> id >> owner >> mode && k == key && id == std::to_string(stub.id()))
                return mode;
        }
        return "(none)";
    };
    EXPECT_EQ(perms(), "600");
    const std::string log = stub.stop();
    EXPECT_EQ(stub.status(), 0);
    EXPECT_NE(log.find("bye\n"), std::string::npos) << log;
    EXPECT_EQ(perms(), "(none)");
}

// A queue that exists but that the client may not read and write gives a code that no queue id
// has (0 is a queue id like any other) at once, not a time-out later; the start-up decoder then
// warns that it cannot connect.  The queue has no permissions at all, and the client runs in a
// user namespace, where no privilege overrides them.
TEST_F(Mqueue, UnreachableQueueIsNotAnId)
{
    const int num = MQ_find(own_number());
    QueueGuard guard{msgget(num, IPC_CREAT | IPC_EXCL | 0000)};
    ASSERT_GE(guard.id, 0);

    vyktest::RunResult r = run("unshare -r " + tool("mq_client") + " talk " + std::to_string(num));
    EXPECT_EQ(r.out, "open -2\n") << r.err;
    EXPECT_EQ(r.status, 1);

    TempDir home;
    r = run("env -i HOME=" + quote(home.path()) + " PATH=/usr/bin:/bin vykdefault=" +
            quote("#" + std::to_string(num)) + " unshare -r " + tool("res_tool"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("VOVadev window: " + std::to_string(num) + " unable to connect\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("not running"), std::string::npos) << r.err;
}

// A queue found by its key serves the client only when it is the user's own: owned and made by
// this user, and closed to the group and others (who could otherwise have made it first, or
// answer and listen on it).  Any other is refused at once, with a warning.
TEST_F(Mqueue, QueueOfAnotherUserOrOpenToOthersIsRefused)
{
    struct Case {
        int mode;
        bool given_away;  // its owner is made another user
        bool served;
    } cases[] = {
        {0600, false, true}, {0660, false, false}, {0606, false, false}, {0640, false, false},
        {0600, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.given_away ? " given away" : ""));
        const int num = MQ_find(own_number());
        QueueGuard guard{msgget(num, IPC_CREAT | IPC_EXCL | c.mode)};
        ASSERT_GE(guard.id, 0);
        msqid_ds ds{};
        ASSERT_EQ(msgctl(guard.id, IPC_STAT, &ds), 0);
        if (c.given_away) {
            ds.msg_perm.uid = 65534;
            ASSERT_EQ(msgctl(guard.id, IPC_SET, &ds), 0);
        }
        int id = 0;
        const std::string err = vyktest::stderr_of([&] { id = MQ_open(num); });
        if (c.served) {
            EXPECT_EQ(id, guard.id);
            EXPECT_EQ(err, "");
            continue;
        }
        char text[160];
        snprintf(text, sizeof text,
                 "MQ_open: the queue of server %d is not the user's own (owner %u, mode %03o): "
                 "refused\n",
                 num, static_cast<unsigned>(c.given_away ? 65534 : geteuid()), c.mode);
        EXPECT_EQ(id, MQ_OPEN_FAILED);
        EXPECT_EQ(err, text);
    }
}

// In a fresh IPC namespace the first queue gets the id 0, and start-up reads from it.
TEST_F(Mqueue, QueueIdZeroServes)
{
    TempDir dir;
    const std::string log = dir.file("stub.log");
    const std::string script =
        quote(tool("loopwin_stub")) + " -num 77 -life 30 -r file_path=/zero/path > " + quote(log) +
        " & p=$!; i=0; while ! grep -q '^ready' " + quote(log) +
        " && [ $i -lt 400 ]; do i=$((i+1)); sleep 0.05; done; env -i HOME=" + quote(dir.path()) +
        " PATH=/usr/bin:/bin vykdefault='#77' " + quote(tool("res_tool")) +
        "; rc=$?; kill $p; wait $p; exit $rc";
    const vyktest::RunResult r = run("unshare -r --ipc sh -c " + quote(script));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("file_path=/zero/path\n"), std::string::npos) << r.out << r.err;
    const std::string stub_log = vyktest::read_file(log);
    EXPECT_EQ(stub_log.rfind("ready 77 0\nconn 3\n", 0), 0u) << stub_log;
    EXPECT_NE(stub_log.find("got 3 quit\n"), std::string::npos) << stub_log;
    EXPECT_NE(stub_log.find("bye\n"), std::string::npos) << stub_log;
}

// ---------------------------------------------------------------------------------------------
// The socket transport, in-process against raw sockets.
// ---------------------------------------------------------------------------------------------

TEST_F(Mqueue, SocketClientFrames)
{
    int port = 0;
    const int listener = raw_listener(&port);
    ASSERT_GE(listener, 0);
    MQ_settype(1);
    EXPECT_EQ(MQ_open(port), 1);
    const int peer = accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);

    // "quit" from connection 5 is the bytes 5, '5', 'q', 'u', 'i', 't'.
    EXPECT_EQ(MQ_put(1, 5, "quit"), 6);
    EXPECT_EQ(recv_bytes(peer, 6), std::string("\x05" "5quit"));
    // A long text is cut to 118 characters: 119 bytes behind the length byte.
    EXPECT_EQ(MQ_put(1, 3, "%s", repeat('a', 200).c_str()), 120);
    EXPECT_EQ(recv_bytes(peer, 120), "\x77" "3" + repeat('a', 118));

    send_bytes(peer, frame("0abc") + frame("1") + frame("-"));
    // Frames whose length does not fit are dropped whole (the length byte is unsigned, so
    // 200 is no negative number); the frame behind them is read.
    send_bytes(peer, std::string(1, '\xC8') + repeat('x', 200) + std::string(1, '\0') +
                         std::string(1, '\x80') + repeat('y', 128) + frame("1z"));
    char item[MQ_TEXT_MAX + 1];
    EXPECT_EQ(MQ_get(1, 3, item), 0);
    EXPECT_STREQ(item, "abc");
    EXPECT_EQ(MQ_get(1, 3, item), 1);
    EXPECT_STREQ(item, "");
    EXPECT_EQ(MQ_get(1, 3, item), -3);
    vyktest::CaptureStdio cap;
    EXPECT_EQ(MQ_get(1, 3, item), 1);
    cap.finish();
    EXPECT_STREQ(item, "z");
    EXPECT_EQ(cap.err(),
              "MQ_get: message of length 200 dropped\nMQ_get: message of length 0 dropped\n"
              "MQ_get: message of length 128 dropped\n");

    // A frame of the longest text fits.
    send_bytes(peer, frame("0" + repeat('w', 118)));
    EXPECT_EQ(MQ_get(1, 3, item), 0);
    EXPECT_EQ(std::string(item), repeat('w', 118));

    // The server goes away: nothing arrives.
    close(peer);
    strcpy(item, "old");
    EXPECT_EQ(MQ_get(1, 3, item), -1);
    EXPECT_STREQ(item, "");
    // Sending to it fails (once the connection is known to be gone) without SIGPIPE.
    int sent = 0;
    for (int k = 0; k < 100 && sent >= 0; k++) {
        sent = MQ_put(1, 3, "x");
        usleep(1000);
    }
    EXPECT_EQ(sent, -1);

    close(listener);
    EXPECT_EQ(MQ_open(port), -1);  // refused
    for (int bad : {0, -5, 65536, 70000}) EXPECT_EQ(MQ_open(bad), -1) << bad;
}

// A server on the port that another user of the host listens on is refused: the socket table
// of the system tells who owns the server's end.  The client's own listeners serve (above).
TEST_F(Mqueue, SocketServerOfAnotherUserIsRefused)
{
    if (geteuid() != 0) GTEST_SKIP() << "cannot be made here: a listener of another user needs root";
    int ready[2], hold[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(hold), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(ready[0]);
        close(hold[1]);
        int port = 0;
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
        const int fd = raw_listener(&port);
        if (fd < 0 || write(ready[1], &port, sizeof port) != sizeof port) _exit(1);
        char c;
        while (read(hold[0], &c, 1) > 0) {
        }
        _exit(0);
    }
    close(ready[1]);
    close(hold[0]);
    int port = 0;
    ASSERT_EQ(read(ready[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    MQ_settype(1);
    int r = 0;
    const std::string err = vyktest::stderr_of([&] { r = MQ_open(port); });
    EXPECT_EQ(r, MQ_OPEN_FAILED);
    EXPECT_EQ(err, "MQ_open: the server on port " + std::to_string(port) +
                       " is not the user's own: refused\n");
    close(hold[1]);
    close(ready[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(Mqueue, SocketServerFrames)
{
    const int port = create_socket_server();
    ASSERT_GT(port, 0);

    // Bound to the loopback address only, listening (state 0A).
    char local[32];
    snprintf(local, sizeof local, "0100007F:%04X", port);
    char any[32];
    snprintf(any, sizeof any, "00000000:%04X", port);
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    int listening = 0;
    while (std::getline(tcp, line)) {
        std::istringstream words(line);
        std::string slot, loc, rem, st;
        if (!(words >> slot >> loc >> rem >> st)) continue;
        if (loc == local && st == "0A") listening++;
        EXPECT_NE(loc, any);
    }
    EXPECT_EQ(listening, 1);

    char item[MQ_TEXT_MAX + 1];
    int conn_id = 0;
    EXPECT_EQ(MQ_sget(1, &conn_id, item), -1);  // nobody connected

    int client = raw_connect(port);
    ASSERT_GE(client, 0);
    send_bytes(client, frame("/1000"));
    EXPECT_EQ(sget_waiting(&conn_id, item), 2);
    EXPECT_EQ(conn_id, 3);
    EXPECT_EQ(recv_bytes(client, 3), frame("23"));

    send_bytes(client, frame("3quit"));
    EXPECT_EQ(sget_waiting(&conn_id, item), 1);
    EXPECT_EQ(conn_id, 3);
    EXPECT_STREQ(item, "quit");

    // A frame longer than the buffer is dropped; the next one is read.
    send_bytes(client, std::string(1, '\xC8') + repeat('x', 200) + frame("3k"));
    vyktest::CaptureStdio cap;
    EXPECT_EQ(sget_waiting(&conn_id, item), 1);
    cap.finish();
    EXPECT_STREQ(item, "k");
    EXPECT_EQ(cap.err(), "MQ_sget: message of length 200 dropped\n");

    EXPECT_EQ(MQ_sput(1, 3, 0, "abc"), 5);
    EXPECT_EQ(recv_bytes(client, 5), frame("0abc"));
    EXPECT_EQ(MQ_sput(1, 3, 1, "%s", repeat('d', 200).c_str()), 120);
    EXPECT_EQ(recv_bytes(client, 120), frame("1" + repeat('d', 118)));
    EXPECT_EQ(MQ_sput(1, 4, 0, "x"), -1);  // not handed out

    // The client leaves; the next one is accepted and gets the id the first one held.
    close(client);
    EXPECT_EQ(MQ_sget(1, &conn_id, item), -1);
    client = raw_connect(port);
    ASSERT_GE(client, 0);
    send_bytes(client, frame("/1000"));
    EXPECT_EQ(sget_waiting(&conn_id, item), 2);
    EXPECT_EQ(conn_id, 3);
    EXPECT_EQ(recv_bytes(client, 3), frame("23"));
    close(client);

    EXPECT_EQ(MQ_del(1), 0);
    EXPECT_EQ(raw_connect(port), -1);
}

TEST_F(Mqueue, SocketClientsThatLeaveWithoutQuitFreeTheirIds)
{
    const int port = create_socket_server();
    ASSERT_GT(port, 0);
    char item[MQ_TEXT_MAX + 1];
    // More clients than there are ids, each asking for one and leaving without "quit": the
    // next request made over a dropped or reset connection still gets an id.
    for (int k = 0; k < 30; k++) {
        SCOPED_TRACE(k);
        const int client = raw_connect(port);
        ASSERT_GE(client, 0);
        send_bytes(client, frame("/1000"));
        int conn_id = 0;
        ASSERT_EQ(sget_waiting(&conn_id, item), 2);
        EXPECT_EQ(conn_id, 3);
        EXPECT_EQ(recv_bytes(client, 3), frame("23"));
        if (k % 2) {  // a reset instead of an orderly close
            const linger hard{1, 0};
            setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        }
        close(client);
    }
    EXPECT_EQ(MQ_del(1), 0);
}

TEST_F(Mqueue, SocketFindSkipsServers)
{
    // Two servers on neighbouring ports.
    int port = 0;
    int first = -1;
    int second = -1;
    for (int k = 0; k < 50 && second < 0; k++) {
        if (first >= 0) close(first);
        first = raw_listener(&port);
        second = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port + 1));
        if (port >= 65534 || bind(second, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
            listen(second, 5) != 0) {
            close(second);
            second = -1;
        }
    }
    ASSERT_GE(second, 0);
    MQ_settype(1);
    EXPECT_GE(MQ_find(port), port + 2);
    EXPECT_EQ(MQ_find(port + 1), MQ_find(port));
    close(first);
    close(second);
    EXPECT_EQ(MQ_find(port), port);
}

// ---------------------------------------------------------------------------------------------
// Whole exchanges with the stand-in server.
// ---------------------------------------------------------------------------------------------

TEST_F(Mqueue, ExchangesWithStandIn)
{
    struct Case {
        bool sock;
        const char *mode;
        std::vector<std::string> texts;
        const char *replies;  // the client's output after "open ID"
        const char *log;      // the stand-in's output after "ready NUM ID"
    };
    const char *answer_replies =
        "connect 3\n"
        "put ok\nreply 0 /loop/path\\n\nreply 0 /second\\n\nreply 0 700\nreply 1\n"
        "put ok\nreply 1\n"
        "put ok\nreply 1\n"
        "put ok\nreply -2\n";
    const char *answer_log =
        "conn 3\ngot 3 query res file_path\ngot 3 query res unknown\ngot 3 set res level 2\n"
        "got 3 quit\nbye\n";
    const std::vector<std::string> texts{"query res file_path", "query res unknown",
                                         "set res level 2", "quit"};
    const Case cases[] = {
        {false, "answer", texts, answer_replies, answer_log},
        {true, "answer", texts, answer_replies, answer_log},
        {false, "down", {"query res file_path"}, "connect 3\nput ok\nreply -3 not running\n",
         "conn 3\ngot 3 query res file_path\nbye\n"},
        {true, "down", {"query res file_path"}, "connect 3\nput ok\nreply -3 not running\n",
         "conn 3\ngot 3 query res file_path\nbye\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.sock ? "socket " : "queue ") + c.mode);
        Stub stub({"-mode", c.mode, "-r", "file_path=/loop/path", "-r", "file_path=/second", "-R",
                   "file_path=700"},
                  c.sock);
        ASSERT_TRUE(stub.ready()) << stub.stop();
        std::string cmd = tool("mq_client") + (c.sock ? " -sock" : "") + " -to 20 talk " +
                          std::to_string(stub.number());
        for (const std::string &t : c.texts) cmd += " " + quote(t);
        const vyktest::RunResult r = run(cmd);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "open " + std::to_string(c.sock ? 1 : stub.id()) + "\n" + c.replies)
            << r.err;
        const std::string log = stub.stop();
        const std::string ready =
            "ready " + std::to_string(stub.number()) + " " + std::to_string(stub.id()) + "\n";
        EXPECT_EQ(log, ready + c.log);
        if (!c.sock) {
            EXPECT_FALSE(queue_exists(stub.id()));
        }
    }
}

// A server that stops answering ends the client with status 7 once the time-out has run out.
TEST_F(Mqueue, SilentServerEndsClient)
{
    struct Case {
        bool sock;
        const char *mode;     // mute: connection ids only; silent: reads nothing
        const char *options;  // of the client
        const char *out;
    };
    const Case cases[] = {
        {false, "mute", "-to 1", "connect 3\nput ok\n"},
        {false, "silent", "-to 2", ""},
        {false, "mute", "-param TO=1", "connect 3\nput ok\n"},
        {true, "mute", "-sock -to 1 -alarm", "connect 3\nput ok\n"},
        {true, "silent", "-sock -to 1", ""},
        {true, "mute", "-param qtype=sock,to=1 -alarm", "connect 3\nput ok\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.options);
        Stub stub({"-mode", c.mode}, c.sock);
        ASSERT_TRUE(stub.ready()) << stub.stop();
        const vyktest::RunResult r = run(tool("mq_client") + " " + c.options + " talk " +
                                         std::to_string(stub.number()) + " " +
                                         quote("query res level"));
        EXPECT_EQ(r.status, 7);
        EXPECT_EQ(r.err, "Queue not responding!!\n");
        EXPECT_EQ(r.out, "open " + std::to_string(c.sock ? 1 : stub.id()) + "\n" + c.out);
        stub.stop();
        EXPECT_EQ(stub.status(), 0);
    }
}

// A program may end a time-out its own way.
TEST_F(Mqueue, OwnTimeoutHandler)
{
    const int num = MQ_find(own_number());
    QueueGuard guard{MQ_create(num)};
    ASSERT_GE(guard.id, 0);
    EXPECT_EXIT(
        {
            MQ_timeout(1);
            MQ_timeout_func([](int) { _exit(3); });
            MQ_connect(MQ_open(num));  // nobody answers the request
        },
        testing::ExitedWithCode(3), "");
    MQ_del(guard.id);
}

// A client that closed the messaging's socket and opened a file of its own under its number
// (as a daemon that closes every descriptor does) keeps its file: nothing is sent to it, and
// a new open does not close it.
TEST_F(Mqueue, SocketNumberTheProgramReusedIsNeverTheMessagings)
{
    Stub stub({"-r", "level=700"}, true);
    ASSERT_TRUE(stub.ready()) << stub.stop();
    TempDir dir;
    const std::string own = dir.file("own");
    vyktest::write_file(own, "the program's own\n");
    MQ_settype(1);
    const int next = dup(0);  // the number the socket gets
    ASSERT_GE(next, 0);
    close(next);
    ASSERT_EQ(MQ_open(stub.number()), 1);
    struct stat sb {};
    ASSERT_EQ(fstat(next, &sb), 0);
    ASSERT_TRUE(S_ISSOCK(sb.st_mode));
    close(next);
    const int fd = open(own.c_str(), O_RDWR);
    ASSERT_EQ(fd, next);
    EXPECT_EQ(MQ_put(1, 3, "query res level"), -1);
    EXPECT_EQ(MQ_open(stub.number()), 1);
    ASSERT_EQ(fstat(fd, &sb), 0);
    EXPECT_TRUE(S_ISREG(sb.st_mode));
    EXPECT_EQ(vyktest::read_file(own), "the program's own\n");
    close(fd);
    MQ_settype(0);
}

// Without /proc the owner of a server on a local port cannot be told: the server is refused,
// naming /proc, not taken for another user's.
TEST_F(Mqueue, SocketServerWithoutProcIsRefusedNamingProc)
{
    Stub stub({}, true);
    ASSERT_TRUE(stub.ready()) << stub.stop();
    const std::string result = vyktest::in_child(
        [] {
            return vyktest::private_mounts() &&
                   mount("none", "/proc", "tmpfs", 0, "size=16k") == 0;
        },
        [&] {
            MQ_settype(1);
            int opened = 0;
            const std::string err =
                vyktest::stderr_of([&] { opened = MQ_open(stub.number()); });
            return std::to_string(opened) + " " + err;
        });
    if (result.empty()) GTEST_SKIP() << "no mount namespace here: /proc cannot be hidden";
    EXPECT_EQ(result, std::to_string(MQ_OPEN_FAILED) + " MQ_open: whose the server on port " +
                          std::to_string(stub.number()) +
                          " is cannot be told without /proc, which is not mounted: refused\n");
}

/// The program's own SIGALRM handler in the tests of the time-out alarm.
volatile sig_atomic_t own_alarm_rang = 0;
void own_alarm(int) { own_alarm_rang = 1; }

/// Whether SIGALRM has the program's own handler.
bool alarm_is_own()
{
    struct sigaction now {};
    sigaction(SIGALRM, nullptr, &now);
    return now.sa_handler == own_alarm;
}

// The time-out handler is the messaging's for each wait alone: a program's own SIGALRM handler
// and the alarm it started are back after every step of an exchange over the queue and the
// socket (the open, the connection, a message and its replies, an alarm of the program's asking)
// and after the resource decoding that queries a loop window program, never left to the
// messaging's handler nor cancelled.
TEST_F(Mqueue, TheProgramsAlarmIsGivenBack)
{
    const vyktest::SavedEnv env{"vykdefault"};
    struct sigaction own {};
    own.sa_handler = own_alarm;
    sigemptyset(&own.sa_mask);
    // The program's action and alarm are the test's: the process's own are back after it.
    struct Given {
        struct sigaction before {};
        ~Given()
        {
            alarm(0);
            sigaction(SIGALRM, &before, nullptr);
        }
    } given;
    ASSERT_EQ(sigaction(SIGALRM, &own, &given.before), 0);
    alarm(1000);
    for (const bool sock : {false, true}) {
        SCOPED_TRACE(sock ? "socket" : "queue");
        Stub stub({"-r", "level=700"}, sock);
        ASSERT_TRUE(stub.ready()) << stub.stop();
        MQ_settype(sock ? 1 : 0);
        const int id = MQ_open(stub.number());
        EXPECT_TRUE(alarm_is_own()) << "open";
        const int conn = MQ_connect(id);
        ASSERT_GT(conn, 0);
        EXPECT_TRUE(alarm_is_own()) << "connect";
        EXPECT_GE(MQ_put(id, conn, "query res level"), 0);
        EXPECT_TRUE(alarm_is_own()) << "put";
        char item[MQ_TEXT_MAX + 1];
        EXPECT_EQ(MQ_get(id, conn, item), 0);
        EXPECT_STREQ(item, "700\n");
        MQ_enable_alarm();
        EXPECT_FALSE(alarm_is_own()) << "the wait's own";
        EXPECT_NE(MQ_get(id, conn, item), 0);
        MQ_disable_alarm();
        EXPECT_TRUE(alarm_is_own()) << "get";
        MQ_put(id, conn, "quit");
        MQ_get(id, conn, item);
        MQ_settype(0);
    }
    Stub stub({"-r", "level=700"});
    ASSERT_TRUE(stub.ready()) << stub.stop();
    setenv("vykdefault", ("#" + std::to_string(stub.number())).c_str(), 1);
    static const res_type keys[] = {RES_level, RES_null};
    static const res_type positional[] = {RES_null};
    char program[] = "mqueue_test";
    char *argv[] = {program, nullptr};
    RES_init(1, argv, keys, positional);
    EXPECT_STREQ(RES_get("level"), "700");
    EXPECT_TRUE(alarm_is_own()) << "resource decoding";
    const unsigned left = alarm(0);
    EXPECT_GT(left, 900u);
    EXPECT_LE(left, 1000u);
    EXPECT_EQ(own_alarm_rang, 0);
}

namespace {

/// The time-out handler of the program's in the tests of the waits: it counts and returns.
volatile sig_atomic_t timeouts = 0;
void count_timeout(int) { timeouts = timeouts + 1; }

/// What a child process said and how it ended.
struct ChildEnd {
    int status = -1;   // exit status; 128 + signal when killed; -1 when it did not end in time
    std::string text;  // what it wrote on its pipe
};

/// Runs body in a child process, which writes body's text on a pipe and ends with status 0; a
/// child that has not ended after limit_s seconds is killed (a wait that never ends fails the
/// test instead of holding it).
ChildEnd within(int limit_s, const std::function<std::string()> &body)
{
    int fds[2];
    if (pipe(fds) != 0) return {};
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string text = body();
        const bool sent = write(fds[1], text.data(), text.size()) ==
                          static_cast<ssize_t>(text.size());
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    ChildEnd end;
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += limit_s;
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long ms = (until.tv_sec - now.tv_sec) * 1000LL +
                             (until.tv_nsec - now.tv_nsec) / 1'000'000;
        pollfd p{fds[0], POLLIN, 0};
        if (ms <= 0 || poll(&p, 1, static_cast<int>(ms)) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            close(fds[0]);
            end.text += "(timed out)";
            return end;
        }
        char chunk[512];
        const ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        end.text.append(chunk, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return end;
}

/// The program's own SIGALRM handler installed and its alarm of seconds started.
void own_alarm_in(int seconds)
{
    struct sigaction own {};
    own.sa_handler = own_alarm;
    sigemptyset(&own.sa_mask);
    sigaction(SIGALRM, &own, nullptr);
    itimerval timer{};
    timer.it_value.tv_sec = seconds;
    setitimer(ITIMER_REAL, &timer, nullptr);
}

/// Microseconds the alarm has left.
long long alarm_left_us()
{
    itimerval left{};
    getitimer(ITIMER_REAL, &left);
    return left.it_value.tv_sec * 1'000'000LL + left.it_value.tv_usec;
}

/// Waits for the program's own alarm.
void await_own_alarm()
{
    sigset_t blocked, before;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGALRM);
    sigprocmask(SIG_BLOCK, &blocked, &before);
    while (!own_alarm_rang) sigsuspend(&before);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

/// A client of the server opened and connected, with a query sent that the mute stand-in does
/// not answer; the connection id, or -1.
int mute_client(const Stub &stub, bool sock, int *id)
{
    MQ_settype(sock ? 1 : 0);
    *id = MQ_open(stub.number());
    const int conn = MQ_connect(*id);
    if (conn > 0) MQ_put(*id, conn, "query res level");
    return conn;
}

[[noreturn]] void throw_status(int status) { throw status; }

}  // namespace

// A time-out handler of the program's that returns ends the wait at its time-out, over the
// queue as over the socket (a read under the alarm): the read fails (-1), the handler came
// once, and the program's own SIGALRM handler is back with its alarm, which has the time it
// had left (3 s less the wait of at least 2 s) and comes.
TEST_F(Mqueue, ReturningTimeoutHandlerEndsTheWait)
{
    for (const bool sock : {false, true}) {
        SCOPED_TRACE(sock ? "socket" : "queue");
        Stub stub({"-mode", "mute"}, sock);
        ASSERT_TRUE(stub.ready()) << stub.stop();
        const ChildEnd end = within(30, [&] {
            MQ_timeout(2);
            MQ_timeout_func(count_timeout);
            int id = -1;
            const int conn = mute_client(stub, sock, &id);
            if (conn <= 0) return std::string("no connection");
            own_alarm_in(3);
            char item[MQ_TEXT_MAX + 1];
            MQ_enable_alarm();  // the socket's read has no alarm of its own
            const int flag = MQ_get(id, conn, item);
            MQ_disable_alarm();
            const long long left = alarm_left_us();
            std::string text = "flag " + std::to_string(flag) + ", time-outs " +
                               std::to_string(timeouts) + ", own handler " +
                               std::to_string(alarm_is_own()) + ", own alarm " +
                               (own_alarm_rang ? "came early" : left > 0 && left <= 1'000'000
                                                                    ? "pending"
                                                                    : std::to_string(left));
            await_own_alarm();
            return text + ", came";
        });
        EXPECT_EQ(end.status, 0);
        EXPECT_EQ(end.text, "flag -1, time-outs 1, own handler 1, own alarm pending, came");
    }
}

// A wait inside another ends at its own time-out and leaves the outer wait's running: the
// outer one's alarm comes with the time it has left, and it ends the next read.  The waits'
// alarms come from a timer of their own: the program's real-time timer is left alone (none).
TEST_F(Mqueue, AnInnerWaitLeavesTheOuterTimeoutRunning)
{
    for (const bool sock : {false, true}) {
        SCOPED_TRACE(sock ? "socket" : "queue");
        Stub stub({"-mode", "mute"}, sock);
        ASSERT_TRUE(stub.ready()) << stub.stop();
        const ChildEnd end = within(30, [&] {
            MQ_timeout_func(count_timeout);
            int id = -1;
            const int conn = mute_client(stub, sock, &id);
            if (conn <= 0) return std::string("no connection");
            char item[MQ_TEXT_MAX + 1];
            const MQ_wait outer(2);
            MQ_timeout(1);
            MQ_enable_alarm();
            const int first = MQ_get(id, conn, item);
            MQ_disable_alarm();
            const std::string text = "first " + std::to_string(first) +
                                     ", the program's timer " +
                                     (alarm_left_us() == 0 ? "none" : "set");
            MQ_timeout(60);  // the outer wait's alarm comes first
            const int second = MQ_get(id, conn, item);
            return text + ", second " + std::to_string(second) + ", time-outs " +
                   std::to_string(timeouts);
        });
        EXPECT_EQ(end.status, 0);
        EXPECT_EQ(end.text, "first -1, the program's timer none, second -1, time-outs 2");
    }
}

namespace {

/// The program's own alarms in the tests of its timer during a wait: how many came, and how
/// many of them came before the wait's time-out handler ran.
volatile sig_atomic_t ticks = 0;
volatile sig_atomic_t ticks_in_wait = 0;
void own_tick(int)
{
    ticks = ticks + 1;
    if (timeouts == 0) ticks_in_wait = ticks_in_wait + 1;
}

/// Whether SIGALRM has the handler h.
bool alarm_handler_is(void (*h)(int))
{
    struct sigaction now {};
    sigaction(SIGALRM, nullptr, &now);
    return (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == h;
}

/// The program's own SIGALRM handler h installed and its timer started: first after first_ms,
/// then every interval_ms (0: once).
void own_timer(void (*h)(int), long first_ms, long interval_ms)
{
    struct sigaction own {};
    own.sa_handler = h;
    sigemptyset(&own.sa_mask);
    sigaction(SIGALRM, &own, nullptr);
    itimerval timer{};
    timer.it_value.tv_sec = first_ms / 1000;
    timer.it_value.tv_usec = first_ms % 1000 * 1000;
    timer.it_interval.tv_sec = interval_ms / 1000;
    timer.it_interval.tv_usec = interval_ms % 1000 * 1000;
    setitimer(ITIMER_REAL, &timer, nullptr);
}

/// A read under a wait of the program's own (the socket's read has no alarm of its own).
int get_in_wait(int id, int conn)
{
    char item[MQ_TEXT_MAX + 1];
    MQ_enable_alarm();
    const int flag = MQ_get(id, conn, item);
    MQ_disable_alarm();
    return flag;
}

sigjmp_buf jump_back;
void jump_out(int) { siglongjmp(jump_back, 1); }

/// Runs body in a child (as within) as a client of a stand-in started with stub_args over the
/// queue or the socket, opened and connected with the time-out handler timeout_handler: body
/// gets the queue id and the connection id and gives the child's text.  A mute stand-in has a
/// query sent that it does not answer.
ChildEnd with_client(const std::vector<std::string> &stub_args, bool sock,
                     MQ_handler timeout_handler,
                     const std::function<std::string(int id, int conn)> &body)
{
    Stub stub(stub_args, sock);
    if (!stub.ready()) return {-1, "no stand-in: " + stub.stop()};
    const bool mute = std::find(stub_args.begin(), stub_args.end(), "mute") != stub_args.end();
    return within(30, [&] {
        MQ_timeout_func(timeout_handler);
        int id = -1;
        int conn = -1;
        if (mute) {
            conn = mute_client(stub, sock, &id);
        } else {
            MQ_settype(sock ? 1 : 0);
            id = MQ_open(stub.number());
            conn = MQ_connect(id);
        }
        return conn > 0 ? body(id, conn) : std::string("no connection");
    });
}

/// A client of a mute stand-in (as with_client).
ChildEnd with_mute_client(bool sock, MQ_handler timeout_handler,
                          const std::function<std::string(int id, int conn)> &body)
{
    return with_client({"-mode", "mute"}, sock, timeout_handler, body);
}

/// Whether a wait of the messaging's has SIGALRM: its handler takes the signal with its
/// siginfo, which none of the program's own handlers here asks for.
bool a_wait_has_the_alarm()
{
    struct sigaction now {};
    sigaction(SIGALRM, nullptr, &now);
    return (now.sa_flags & SA_SIGINFO) != 0;
}

/// Another thread of the program, which runs act once a wait of the messaging's has SIGALRM
/// (it looks every millisecond: the wait's beginning orders the two, not a time) and is joined
/// as the object goes.  The signals that the tests send are held in it, so that only the
/// thread of the waits takes them.
class WhenAWaitRuns {
public:
    explicit WhenAWaitRuns(std::function<void()> act)
    {
        sigset_t held, before;
        sigemptyset(&held);
        for (const int sig : {SIGALRM, SIGINT, SIGTERM}) sigaddset(&held, sig);
        pthread_sigmask(SIG_BLOCK, &held, &before);
        thread_ = std::thread([act = std::move(act)] {
            while (!a_wait_has_the_alarm()) usleep(1000);
            act();
        });
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    ~WhenAWaitRuns() { thread_.join(); }
    WhenAWaitRuns(const WhenAWaitRuns &) = delete;
    WhenAWaitRuns &operator=(const WhenAWaitRuns &) = delete;

private:
    std::thread thread_;
};

/// The program's own handler h for sig (no timer).
void own_handler(int sig, void (*h)(int))
{
    struct sigaction own {};
    own.sa_handler = h;
    sigemptyset(&own.sa_mask);
    sigaction(sig, &own, nullptr);
}

}  // namespace

// The program's own timer goes on during a wait that its server does not answer: an alarm
// shorter than the wait comes to the program's handler on time, and so does every tick of an
// interval timer; none ends the wait, which ends at its own time-out.  The program's handler
// and its interval are back afterwards.  (The ticks are counted with room for a loaded
// machine: 3 s of a 0.5 s timer give about six before the time-out; two are asked for, and no
// more than nine in all, which ticks delivered twice would go past.)
TEST_F(Mqueue, TheProgramsTimerComesOnTimeDuringAWait)
{
    struct Case {
        const char *what;
        long first_ms, interval_ms;
        int least, most;  // ticks before the time-out; ticks in all
    };
    const Case cases[] = {
        {"an alarm shorter than the wait", 1000, 0, 1, 1},
        {"an interval timer", 500, 500, 2, 9},
    };
    for (const bool sock : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(sock ? "socket, " : "queue, ") + c.what);
            const ChildEnd end = with_mute_client(sock, count_timeout, [&](int id, int conn) {
                MQ_timeout(3);
                own_timer(own_tick, c.first_ms, c.interval_ms);
                const int flag = get_in_wait(id, conn);
                itimerval after{};
                getitimer(ITIMER_REAL, &after);
                const std::string counted =
                    ticks_in_wait >= c.least && ticks <= c.most
                        ? "on time"
                        : std::to_string(ticks_in_wait) + " of " + std::to_string(ticks);
                return "flag " + std::to_string(flag) + ", time-outs " +
                       std::to_string(timeouts) + ", ticks " + counted + ", own handler " +
                       std::to_string(alarm_handler_is(own_tick)) + ", interval " +
                       std::to_string(after.it_interval.tv_sec * 1000 +
                                      after.it_interval.tv_usec / 1000);
            });
            EXPECT_EQ(end.status, 0);
            EXPECT_EQ(end.text, "flag -1, time-outs 1, ticks on time, own handler 1, interval " +
                                    std::to_string(c.interval_ms));
        }
    }
}

// A program that holds SIGALRM blocked gets none of a wait's own alarm: the wait ends at its
// time-out all the same (its handler cannot run), and once the program lets SIGALRM through
// only an alarm of its own that came meanwhile reaches its handler.
TEST_F(Mqueue, ABlockedAlarmKeepsOnlyTheProgramsOwn)
{
    struct Case {
        long own_ms;  // the program's own alarm (0: none)
        const char *expected;
    };
    const Case cases[] = {
        {0, "flag -1, waiting 0, came 0, time-outs 0"},
        {1000, "flag -1, waiting 1, came 1, time-outs 0"},
    };
    for (const bool sock : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(sock ? "socket, own alarm " : "queue, own alarm ") +
                         std::to_string(c.own_ms));
            const ChildEnd end = with_mute_client(sock, count_timeout, [&](int id, int conn) {
                MQ_timeout(2);
                sigset_t alarm_only, before;
                sigemptyset(&alarm_only);
                sigaddset(&alarm_only, SIGALRM);
                sigprocmask(SIG_BLOCK, &alarm_only, &before);
                own_timer(own_tick, c.own_ms, 0);
                const int flag = get_in_wait(id, conn);
                sigset_t waiting;
                sigpending(&waiting);
                const int pending = sigismember(&waiting, SIGALRM);
                sigprocmask(SIG_SETMASK, &before, nullptr);
                return "flag " + std::to_string(flag) + ", waiting " + std::to_string(pending) +
                       ", came " + std::to_string(ticks) + ", time-outs " +
                       std::to_string(timeouts);
            });
            EXPECT_EQ(end.status, 0);
            EXPECT_EQ(end.text, c.expected);
        }
    }
}

// A handler that leaves a wait by a jump (the time-out handler, the program's own alarm
// handler while the wait runs, or the program's handler of another signal that comes during
// the wait's read) leaves every wait: the program's handler and alarm are back at once, with
// nothing called after the jump, and the next wait begins afresh (its own alarm ends it, not
// the dead wait's time).  (The other signal is sent by another thread once the queue's read
// has begun its wait; on the socket the read has no wait of its own to tell that by.)
TEST_F(Mqueue, AJumpOutOfAWaitLeavesEveryWait)
{
    enum class Jumper { timeout, own_alarm, other_signal };
    struct Case {
        const char *what;
        Jumper jumper;
        long own_ms;
        const char *alarm_after;  // the program's alarm after the jump
    };
    const Case cases[] = {
        {"the time-out handler jumps", Jumper::timeout, 100'000, "pending"},
        {"the program's handler jumps", Jumper::own_alarm, 1000, "none"},
        {"the program's SIGINT handler jumps", Jumper::other_signal, 100'000, "pending"},
    };
    for (const bool sock : {false, true}) {
        for (const Case &c : cases) {
            if (sock && c.jumper == Jumper::other_signal) continue;
            SCOPED_TRACE(std::string(sock ? "socket, " : "queue, ") + c.what);
            const MQ_handler timeout_handler =
                c.jumper == Jumper::timeout ? jump_out : count_timeout;
            const ChildEnd end = with_mute_client(sock, timeout_handler, [&](int id, int conn) {
                MQ_timeout(3);
                void (*const own)(int) = c.jumper == Jumper::own_alarm ? jump_out : own_alarm;
                own_timer(own, c.own_ms, 0);
                std::optional<WhenAWaitRuns> other;
                if (c.jumper == Jumper::other_signal) {
                    own_handler(SIGINT, jump_out);
                    other.emplace([main = pthread_self()] { pthread_kill(main, SIGINT); });
                }
                volatile int flag = 99;
                char item[MQ_TEXT_MAX + 1];
                if (sigsetjmp(jump_back, 1) == 0)
                    flag = other ? MQ_get(id, conn, item) : get_in_wait(id, conn);
                const bool back = alarm_handler_is(own);
                const long long left = alarm_left_us();
                const auto alarm_text = [&](long long us) {
                    return us == 0 ? std::string("none")
                           : us > 90'000'000 ? std::string("pending")
                                             : std::to_string(us);
                };
                std::string text = std::string(flag == 99 ? "jumped" : "returned") +
                                   ", own handler " + std::to_string(back) + ", own alarm " +
                                   alarm_text(left);
                MQ_timeout_func(count_timeout);
                MQ_timeout(1);
                const int second = get_in_wait(id, conn);
                return text + ", next wait " + std::to_string(second) + " at its time-out " +
                       std::to_string(timeouts) + ", own handler " +
                       std::to_string(alarm_handler_is(own)) + ", own alarm " +
                       alarm_text(alarm_left_us());
            });
            EXPECT_EQ(end.status, 0);
            EXPECT_EQ(end.text, std::string("jumped, own handler 1, own alarm ") + c.alarm_after +
                                    ", next wait -1 at its time-out 1, own handler 1, own alarm " +
                                    c.alarm_after);
        }
    }
}

namespace {

/// The client of the tests of waits that nest, for the program's handlers that read.
int nest_id = -1;
int nest_conn = -1;
bool nest_sock = false;
/// What the handler's own exchange read: the value, and the flag that ended it.
char inner_text[MQ_TEXT_MAX + 1];
volatile sig_atomic_t inner_flag = 99;

/// The handler's own exchange: asks the stand-in for the level and reads the answer, each step
/// under a wait of its own (the socket's reads under one of the program's own).
void ask_level(int)
{
    MQ_put(nest_id, nest_conn, "query res level");
    char item[MQ_TEXT_MAX + 1];
    int flag;
    if (nest_sock) MQ_enable_alarm();
    do {
        flag = MQ_get(nest_id, nest_conn, item);
        if (flag == 0) memcpy(inner_text, item, sizeof item);
    } while (flag == 0);
    if (nest_sock) MQ_disable_alarm();
    inner_flag = flag;
}

/// A time-out handler that reads once more (nothing is asked, so nothing comes).
void read_again(int sig)
{
    count_timeout(sig);
    char item[MQ_TEXT_MAX + 1];
    inner_flag = MQ_get(nest_id, nest_conn, item);
}

/// A handler that reads what nobody sends, under a wait of a second.
void read_unanswered(int)
{
    MQ_timeout(1);
    char item[MQ_TEXT_MAX + 1];
    inner_flag = MQ_get(nest_id, nest_conn, item);
}

/// A handler whose read (as read_unanswered's) ends by a jump of the read's time-out handler
/// back into it (inner flag 98).
sigjmp_buf into_handler;
void jump_into_handler(int) { siglongjmp(into_handler, 1); }
void read_until_jumped_back(int sig)
{
    MQ_timeout_func(jump_into_handler);
    if (sigsetjmp(into_handler, 1) == 0)
        read_unanswered(sig);
    else
        inner_flag = 98;
    MQ_timeout_func(count_timeout);
}

}  // namespace

// A wait begun in a handler that runs during another wait nests in it: the handler's waits end
// at their own times (a wait inside another ends when either's time is up), and the wait
// beneath goes on once the handler returns and ends at its own time-out.  So for the program's
// alarm handler (the alarm raised in a wait of the program's own, or another thread's during
// the queue's read; SIGALRM is held in it, as the system holds it, so that a read of its own
// that nobody answers ends at its time without the time-out handler), its handler of another
// signal (also when the time-out handler of its read jumps back into it), and the time-out
// handler (whose time is up, so its read ends at once).  The outer read waits for what the
// server never sends; where the program's wait is around it, its own wait would last a minute.
TEST_F(Mqueue, AWaitBegunInAHandlerNestsInTheWaitBeneath)
{
    enum class Start { raised, thread, timeout };
    struct Case {
        const char *what;
        bool sock;
        Start start;
        int sig;               // the signal of the handler (Start::thread)
        void (*handler)(int);  // the program's handler of sig, or the time-out handler
        int outer_s;           // the outer wait's time-out
        const char *inner;     // what the handler's read gave
    };
    const Case cases[] = {
        {"alarm raised in a wait of the program's own", false, Start::raised, SIGALRM, ask_level,
         1, "700"},
        {"alarm raised in a wait of the program's own", true, Start::raised, SIGALRM, ask_level,
         1, "700"},
        {"another thread's alarm during the read", false, Start::thread, SIGALRM, ask_level, 2,
         "700"},
        {"alarm handler reading what nobody sends", false, Start::raised, SIGALRM,
         read_unanswered, 2, "-1"},
        {"another thread's SIGTERM during the read", false, Start::thread, SIGTERM, ask_level, 2,
         "700"},
        {"SIGTERM handler left by a jump back into it", false, Start::thread, SIGTERM,
         read_until_jumped_back, 2, "98"},
        {"the read's time-out handler", false, Start::timeout, SIGALRM, read_again, 1, "-1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.sock ? "socket, " : "queue, ") + c.what);
        const ChildEnd end =
            with_client({"-r", "level=700"}, c.sock, count_timeout, [&](int id, int conn) {
                nest_id = id;
                nest_conn = conn;
                nest_sock = c.sock;
                MQ_timeout(c.outer_s);
                void (*const alarm_handler)(int) =
                    c.start != Start::timeout && c.sig == SIGALRM ? c.handler : own_alarm;
                own_handler(SIGALRM, alarm_handler);
                if (c.start == Start::timeout) MQ_timeout_func(c.handler);
                if (c.sig != SIGALRM) own_handler(c.sig, c.handler);
                std::optional<WhenAWaitRuns> other;
                if (c.start == Start::thread)
                    other.emplace(
                        [main = pthread_self(), sig = c.sig] { pthread_kill(main, sig); });
                char item[MQ_TEXT_MAX + 1];
                int outer;
                if (c.start == Start::raised) {
                    MQ_enable_alarm();
                    MQ_timeout(60);
                    raise(SIGALRM);
                    outer = MQ_get(id, conn, item);
                    MQ_disable_alarm();
                } else {
                    outer = MQ_get(id, conn, item);  // the queue's read under its own wait
                }
                other.reset();
                const std::string inner =
                    inner_flag == 1 ? std::string(inner_text, strcspn(inner_text, "\n"))
                                    : std::to_string(inner_flag);
                return "inner " + inner + ", outer " + std::to_string(outer) + ", time-outs " +
                       std::to_string(timeouts) + ", own handler " +
                       std::to_string(alarm_handler_is(alarm_handler));
            });
        EXPECT_EQ(end.status, 0);
        EXPECT_EQ(end.text, std::string("inner ") + c.inner +
                                ", outer -1, time-outs 1, own handler 1");
    }
}

namespace {

/// The program's SIGTERM handler in the test of a read's message: reads a message of another
/// connection id.
void read_other(int)
{
    char item[MQ_TEXT_MAX + 1];
    inner_flag = MQ_get(nest_id, nest_conn + 1, item);
    memcpy(inner_text, item, sizeof item);
}

/// Puts a message for connection conn on the queue, as the server would: the code and the text.
void put_for(int id, int conn, const std::string &mtext)
{
    RawMessage m{};
    m.mtype = conn;
    memcpy(m.mtext, mtext.c_str(), mtext.size() + 1);
    msgsnd(id, &m, 120, 0);
}

}  // namespace

// A message that the queue's read has received stays its own while a handler that runs in the
// read's pause after it (a read that asked more than twice pauses after every attempt) receives
// one of its own.  The read's trace (its debug messages, on a pipe) orders the steps: another
// thread puts both messages once the read pauses between attempts, and sends SIGTERM once the
// read has received its message.
TEST_F(Mqueue, AMessageTheReadReceivedStaysItsOwnWhileAHandlerReads)
{
    const ChildEnd end = with_mute_client(false, count_timeout, [&](int id, int conn) {
        nest_id = id;
        nest_conn = conn;
        MQ_timeout(5);
        own_handler(SIGTERM, read_other);
        int fds[2];
        if (pipe(fds) != 0) return std::string("no pipe");
        fflush(stdout);
        const int saved_out = dup(STDOUT_FILENO);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        setvbuf(stdout, nullptr, _IOLBF, 0);
        MESS_set(MESS_USER_ADD, M_DEBUG_D);
        std::thread helper;
        {
            sigset_t held, before;
            sigemptyset(&held);
            sigaddset(&held, SIGTERM);
            sigaddset(&held, SIGALRM);
            pthread_sigmask(SIG_BLOCK, &held, &before);
            helper = std::thread([&, main = pthread_self()] {
                FILE *trace = fdopen(fds[0], "r");
                char line[512];
                int step = 0;
                while (trace && fgets(line, sizeof line, trace)) {
                    int qid, got, err, k;
                    if (sscanf(line, "GET-MSG:%d %d %d %d", &qid, &got, &err, &k) != 4) continue;
                    if (step == 0 && got < 0 && k >= 3) {
                        put_for(id, conn, "0the read's");
                        put_for(id, conn + 1, "1the handler's");
                        step = 1;
                    } else if (step == 1 && got > 0) {
                        pthread_kill(main, SIGTERM);
                        step = 2;
                    }
                }
                if (trace) fclose(trace);
            });
            pthread_sigmask(SIG_SETMASK, &before, nullptr);
        }
        char item[MQ_TEXT_MAX + 1];
        const int flag = MQ_get(id, conn, item);
        MESS_set(MESS_USER_CLEAR, M_DEBUG_D);
        fflush(stdout);
        dup2(saved_out, STDOUT_FILENO);  // the trace's end: the helper stops reading
        close(saved_out);
        helper.join();
        return "read " + std::to_string(flag) + " " + item + ", handler " +
               std::to_string(inner_flag) + " " + inner_text;
    });
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.text, "read 0 the read's, handler 1 the handler's");
}

namespace {

/// The program's own SIGALRM handler in the test of another thread's alarm: notes the thread
/// it ran on.
volatile pid_t alarm_thread = 0;
void own_alarm_on_thread(int sig)
{
    alarm_thread = gettid();
    own_alarm(sig);
}

}  // namespace

// An alarm that another thread of the program sets while a wait runs (the real-time timer is
// the program's, whichever thread sets it) comes to the program's handler, and the wait ends at
// its own time-out all the same: one shorter than the wait comes, one longer is left running
// after the wait and comes then.  Where the waiting thread holds SIGALRM, the system hands the
// alarm to the other thread, and the program's handler runs there (the wait ends at its time,
// without the time-out handler).
TEST_F(Mqueue, AnotherThreadsAlarmComesToTheProgramsHandler)
{
    struct Case {
        const char *what;
        long ms;            // the other thread's alarm, from the wait's beginning
        bool waiter_holds;  // the waiting thread holds SIGALRM, the other takes it
        const char *expected;
    };
    const Case cases[] = {
        {"shorter than the wait", 100, false, "flag -1, time-outs 1, own alarm came"},
        {"longer than the wait", 1500, false, "flag -1, time-outs 1, own alarm pending, came"},
        {"taken by the other thread", 100, true,
         "flag -1, time-outs 0, own alarm came on the other thread"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ChildEnd end = with_mute_client(false, count_timeout, [&](int id, int conn) {
            MQ_timeout(1);
            own_handler(SIGALRM, own_alarm_on_thread);
            sigset_t alarm_only, before;
            sigemptyset(&alarm_only);
            sigaddset(&alarm_only, SIGALRM);
            if (c.waiter_holds) sigprocmask(SIG_BLOCK, &alarm_only, &before);
            char item[MQ_TEXT_MAX + 1];
            int flag;
            pid_t other_thread = 0;
            {
                const WhenAWaitRuns other([&] {
                    other_thread = gettid();
                    itimerval timer{};
                    timer.it_value.tv_sec = c.ms / 1000;
                    timer.it_value.tv_usec = c.ms % 1000 * 1000;
                    setitimer(ITIMER_REAL, &timer, nullptr);
                    if (!c.waiter_holds) return;
                    sigset_t open;  // this thread takes the alarm
                    pthread_sigmask(SIG_SETMASK, nullptr, &open);
                    sigdelset(&open, SIGALRM);
                    while (!own_alarm_rang) sigsuspend(&open);
                });
                flag = MQ_get(id, conn, item);  // the queue's read under its own wait
            }
            std::string text = "flag " + std::to_string(flag) + ", time-outs " +
                               std::to_string(timeouts) + ", own alarm ";
            if (c.ms > 1000) text += alarm_left_us() > 0 ? "pending, " : "none, ";
            if (c.waiter_holds) {
                sigprocmask(SIG_SETMASK, &before, nullptr);
                return text + (own_alarm_rang && alarm_thread == other_thread
                                   ? "came on the other thread"
                                   : "came elsewhere");
            }
            await_own_alarm();
            return text + "came";
        });
        EXPECT_EQ(end.status, 0);
        EXPECT_EQ(end.text, c.expected);
    }
}

// The default handler only notes the time-out; the wait then ends the program through the
// program's end (VYK_exit, status 7): the queue's read, and a wait of the program's own
// around a read over the queue or the socket (whose read has no alarm of its own).  A caller's end handler sees it and finds its own
// process: its SIGALRM handler and pending alarm are back.  Without one the process ends as at
// any end: the output left unfinished leaves no file behind.
TEST_F(Mqueue, TimeoutEndsThroughTheProgramsEnd)
{
    struct Case {
        bool sock;
        bool wrapped;  // a wait of the program's own around the read
    };
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(std::string(c.sock ? "socket" : "queue") + (c.wrapped ? " wrapped" : ""));
        Stub stub({"-mode", "mute"}, c.sock);
        ASSERT_TRUE(stub.ready()) << stub.stop();
        const auto read_reply = [&](int id, int conn) {
            MQ_timeout(1);
            char item[MQ_TEXT_MAX + 1];
            if (c.wrapped) MQ_enable_alarm();
            MQ_get(id, conn, item);
            if (c.wrapped) MQ_disable_alarm();
        };
        ChildEnd end = within(30, [&] {
            int id = -1;
            const int conn = mute_client(stub, c.sock, &id);
            if (conn <= 0) return std::string("no connection");
            VYK_set_exit_fn(throw_status);
            own_alarm_in(100);
            std::string text;
            const std::string err = vyktest::stderr_of([&] {
                try {
                    read_reply(id, conn);
                    text = "returned";
                } catch (int status) {
                    text = "ended " + std::to_string(status);
                }
            });
            const long long left = alarm_left_us();
            return text + ", " + err + "own handler " + std::to_string(alarm_is_own()) +
                   ", own alarm " + (left > 90'000'000 ? "pending" : std::to_string(left));
        });
        EXPECT_EQ(end.status, 0);
        EXPECT_EQ(end.text, "ended 7, Queue not responding!!\nown handler 1, own alarm pending");

        TempDir dir;
        const std::string out = dir.file("out.txt");
        end = within(30, [&] {
            int id = -1;
            const int conn = mute_client(stub, c.sock, &id);
            if (conn <= 0) return std::string("no connection");
            FILE *fp = FILE_open(out.c_str(), "w");
            if (!fp) return std::string("no output");
            fputs("begun\n", fp);
            fflush(fp);
            read_reply(id, conn);
            return std::string("returned");
        });
        EXPECT_EQ(end.status, 7) << end.text;
        EXPECT_EQ(vyktest::names_in(dir.path()), std::vector<std::string>{});
    }
}

// Resources queried at start-up arrive in the resource list: the profiler display's list over
// the queue, and a short list over the socket.  A value loses its last character only when
// that is a line end; what the server lacks is sent back, and the exchange ends with "quit".
TEST_F(Mqueue, StartupResourcesFromStandIn)
{
    TempDir dir;
    vyktest::write_file(dir.file("vyk.cfg"), "*.variable wind\n*.level 300\n");
    struct Case {
        bool sock;
        const char *client;
        int rows;
    };
    for (const Case c : {Case{false, "res_tool", 58}, Case{true, "mq_client -sock decode", 5}}) {
        SCOPED_TRACE(c.client);
        Stub stub({"-r", "file_path=/loop/path", "-R", "level=700", "-r", "label=Upper|air", "-r",
                   "title=!no value", "-r", "title=", "-R", "title=", "-r", "variable="},
                  c.sock);
        ASSERT_TRUE(stub.ready()) << stub.stop();
        const std::string program = c.sock ? tool("mq_client") + " -sock decode" : tool("res_tool");
        const vyktest::RunResult r =
            run("cd " + quote(dir.path()) + " && env -i HOME=" + quote(dir.path()) +
                " PATH=/usr/bin:/bin vykdefault=" +
                quote(dir.path() + ":#" + std::to_string(stub.number())) + " " + program +
                " -ti Main");
        EXPECT_EQ(r.status, 0) << r.err;
        // The values served keep that they came from the loop window program: none of them
        // runs a command or writes outside the current directory where it is opened.  A '|'
        // in a label stays.
        const std::string loop = c.sock ? " (from the loop window program)\n" : "\n";
        for (const std::string &want : {"file_path=/loop/path" + loop, "level=700" + loop,
                                        "label=Upper|air" + loop, std::string("variable=wind\n"),
                                        std::string("title=Main\n")})
            EXPECT_NE(r.out.find(want), std::string::npos) << want << r.out;
        const std::string log = stub.stop();
        size_t queries = 0;
        for (size_t at = log.find("got 3 query res "); at != std::string::npos;
             at = log.find("got 3 query res ", at + 1))
            queries++;
        EXPECT_EQ(queries, static_cast<size_t>(c.rows)) << log;
        const size_t end_of_queries = log.rfind("got 3 query res ");
        EXPECT_NE(log.find("got 3 set res variable wind\ngot 3 set res title Main\ngot 3 quit\n",
                           end_of_queries),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("set res file_path"), std::string::npos) << log;
    }
}

namespace {

/// The POSIX timers of this process (the system's list of them).
int posix_timers()
{
    std::ifstream list("/proc/self/timers");
    int n = 0;
    for (std::string line; std::getline(list, line);) n += line.rfind("ID:", 0) == 0 ? 1 : 0;
    return n;
}

bool same_action(const struct sigaction &a, const struct sigaction &b)
{
    return a.sa_handler == b.sa_handler && (a.sa_flags & SA_SIGINFO) == (b.sa_flags & SA_SIGINFO);
}

}  // namespace

// A wait that a program leaves begun (MQ_enable_alarm without its MQ_disable_alarm) is named by
// the check of what is left open, which ends it, and a reset of the library's records ends it
// too: either way SIGALRM's action is the program's again and the waits' own timer is gone, so
// that nothing is left to send a signal that no handler of the waits' takes.  (No time-out: the
// wait's timer is made, and never set.)
TEST_F(Mqueue, AWaitLeftBegunIsEndedByTheCheckAndByAReset)
{
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGALRM, nullptr, &before), 0);
    const int timers = posix_timers();
    MQ_timeout(0);
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "a reset" : "the check");
        MQ_enable_alarm();
        struct sigaction now {};
        sigaction(SIGALRM, nullptr, &now);
        EXPECT_FALSE(same_action(now, before));
        EXPECT_EQ(posix_timers(), timers + 1);
        std::string what;
        if (reset) {
            vyk::state_reset_all();
        } else {
            EXPECT_EQ(vyk::state_left_open(what, true), 1);
            EXPECT_NE(what.find("1 wait(s) of the loop window messaging begun and not ended"),
                      std::string::npos)
                << what;
        }
        sigaction(SIGALRM, nullptr, &now);
        EXPECT_TRUE(same_action(now, before));
        EXPECT_EQ(posix_timers(), timers);
        what.clear();
        EXPECT_EQ(vyk::state_left_open(what, false), 0) << what;
    }
}
