// The test programs' main: GoogleTest's, and a program that ends before its run of tests does
// fails.  The library ends the process on some answers (the "exit" of a prompt, a fatal
// message); a test that reached such an end without EXPECT_EXIT would otherwise end the
// program with status 0, every check after it and every test after it never run, and pass.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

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
    if (!death_test_child) {
        running = getpid();
        std::atexit(ended_before_the_tests);
    }
    const int status = RUN_ALL_TESTS();
    running = 0;
    return status;
}
