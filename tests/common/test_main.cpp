// The test programs' main: GoogleTest's, with each test started from the state a fresh process
// has and checked for what it leaves behind, and a program that ends before its run of tests
// does fails.
//
// Before each test the library's records are reset (vyk_state_internal.h: the resources, the
// message settings, the flags, the tables read from lookup files, ...), what the program sets
// at its start is set again (vyktest::at_each_test) and the current folder is the one the
// program started in.  After each test, a test fails that leaves behind what its own code must
// give back: a file, netCDF id, workstation, output or undo record the library holds open for
// it, an environment variable set, changed or removed, a standard stream redirected, the file
// creation mask, a signal's action or an alarm; each is given back then, so that the tests
// after it start clean.  So the tests of a suite pass together in any order.
//
// The library ends the process on some answers (the "exit" of a prompt, a fatal message); a
// test that reached such an end without EXPECT_EXIT would otherwise end the program with
// status 0, every check after it and every test after it never run, and pass.
#include "test_util.h"
#include "vyk_state_internal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

extern char **environ;

namespace {

// The process whose run of tests has begun and not yet ended; 0 outside the run.  A child a
// test forks has another identifier and ends as it likes.
pid_t running = 0;

void ended_before_the_tests()
{
    if (running != getpid()) return;
    std::fprintf(stderr, "\nthe test program ended before its tests did: a test ended the "
                         "process (exit) without EXPECT_EXIT\n");
    std::fflush(stderr);
    _exit(1);
}

/// The signals whose actions the library or the tests change for a while.
constexpr int WATCHED_SIGNALS[] = {SIGALRM, SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD, SIGXFSZ};

/// What the process had when a test began, that the test must give back.
struct Start {
    std::map<std::string, std::string> environment;
    struct stat streams[3] = {};
    bool stream_open[3] = {};
    mode_t mask = 0;
    struct sigaction actions[std::size(WATCHED_SIGNALS)] = {};
};

std::map<std::string, std::string> environment_now()
{
    std::map<std::string, std::string> env;
    for (char **e = environ; e && *e; e++) {
        const char *eq = std::strchr(*e, '=');
        if (eq) env.emplace(std::string(*e, static_cast<size_t>(eq - *e)), eq + 1);
    }
    return env;
}

Start start_now()
{
    Start s;
    s.environment = environment_now();
    for (int fd = 0; fd < 3; fd++) s.stream_open[fd] = fstat(fd, &s.streams[fd]) == 0;
    s.mask = umask(0);
    umask(s.mask);
    for (size_t i = 0; i < std::size(WATCHED_SIGNALS); i++)
        sigaction(WATCHED_SIGNALS[i], nullptr, &s.actions[i]);
    return s;
}

/// The environment variables the test set, changed or removed, each named in what and given
/// back its value.
void give_back_environment(const std::map<std::string, std::string> &before, std::string &what)
{
    const std::map<std::string, std::string> now = environment_now();
    for (const auto &[name, value] : now) {
        const auto was = before.find(name);
        if (was == before.end()) {
            what += "  the environment variable " + name + " set (to \"" + value + "\")\n";
            unsetenv(name.c_str());
        } else if (was->second != value) {
            what += "  the environment variable " + name + " changed (to \"" + value + "\")\n";
            setenv(name.c_str(), was->second.c_str(), 1);
        }
    }
    for (const auto &[name, value] : before)
        if (!now.count(name)) {
            what += "  the environment variable " + name + " removed\n";
            setenv(name.c_str(), value.c_str(), 1);
        }
}

/// Copies of the standard streams as the program started, to put back one a test redirected.
int saved_streams[3] = {-1, -1, -1};

/// What else of the process the test left changed, named in what and given back.
void compare_process(const Start &before, std::string &what)
{
    static const char *const names[] = {"standard input", "standard output", "standard error"};
    for (int fd = 0; fd < 3; fd++) {
        struct stat sb;
        const bool open = fstat(fd, &sb) == 0;
        if (open != before.stream_open[fd] ||
            (open && (sb.st_dev != before.streams[fd].st_dev ||
                      sb.st_ino != before.streams[fd].st_ino))) {
            what += std::string("  the ") + names[fd] + " redirected\n";
            if (saved_streams[fd] >= 0) dup2(saved_streams[fd], fd);
            if (fd == 0) {
                __fpurge(stdin);
                std::clearerr(stdin);
            }
        }
    }
    const mode_t mask = umask(before.mask);
    if (mask != before.mask) what += "  the file creation mask changed\n";
    for (size_t i = 0; i < std::size(WATCHED_SIGNALS); i++) {
        struct sigaction now;
        sigaction(WATCHED_SIGNALS[i], nullptr, &now);
        const struct sigaction &was = before.actions[i];
        if (now.sa_handler != was.sa_handler ||
            (now.sa_flags & SA_SIGINFO) != (was.sa_flags & SA_SIGINFO)) {
            what += std::string("  the action of ") + strsignal(WATCHED_SIGNALS[i]) + " changed\n";
            sigaction(WATCHED_SIGNALS[i], &was, nullptr);
        }
    }
    itimerval timer;
    if (getitimer(ITIMER_REAL, &timer) == 0 &&
        (timer.it_value.tv_sec != 0 || timer.it_value.tv_usec != 0)) {
        what += "  an alarm running\n";
        const itimerval none = {};
        setitimer(ITIMER_REAL, &none, nullptr);
    }
}

/// Starts each test from a fresh state and fails one that leaves something behind.
class FreshState : public testing::EmptyTestEventListener {
public:
    FreshState()
    {
        char dir[PATH_MAX];
        if (getcwd(dir, sizeof dir)) folder_ = dir;
        for (int fd = 0; fd < 3; fd++) saved_streams[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    }

    void OnTestStart(const testing::TestInfo &) override
    {
        if (!folder_.empty() && chdir(folder_.c_str()) != 0)
            std::fprintf(stderr, "cannot go back to %s\n", folder_.c_str());
        vyk::state_reset_all();
        vyktest::start_test();
        start_ = start_now();
    }

    void OnTestEnd(const testing::TestInfo &) override
    {
        std::string what;
        vyk::state_left_open(what, true);
        give_back_environment(start_.environment, what);
        compare_process(start_, what);
        if (vyk::state_table_full())
            what += "  a record of the library that found its table full: it is never reset\n";
        if (!what.empty()) ADD_FAILURE() << "the test left behind:\n" << what;
    }

private:
    std::string folder_;
    Start start_;
};

}  // namespace

int main(int argc, char **argv)
{
    // GoogleTest's child of a death test (in the "threadsafe" style, the program run again)
    // is meant to end in the statement it runs.
    bool death_test_child = false;
    static const char death_flag[] = "--gtest_internal_run_death_test";
    for (int i = 1; i < argc; i++)
        if (std::strncmp(argv[i], death_flag, sizeof death_flag - 1) == 0) death_test_child = true;
    testing::InitGoogleTest(&argc, argv);
    // Appended after GoogleTest's printer: the end of a test is told to the listeners in the
    // reverse order, so this one's comes first and a failure it adds is printed with the test.
    testing::UnitTest::GetInstance()->listeners().Append(new FreshState);
    if (!death_test_child) {
        running = getpid();
        std::atexit(ended_before_the_tests);
    }
    const int status = RUN_ALL_TESTS();
    running = 0;
    return status;
}
