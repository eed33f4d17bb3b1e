// A caller of the library that reads netCDF-4 files as programs and daemons do, for the tests of
// the netCDF-4 reader: the variable i of each file is printed, one line each, or "failed: WHY".
//   cdf4_caller [-as MIB] [-closes OWN | -closes-socket OWN] FILE...
//   -as MIB              first limits the address space to what the program has and MIB MiB
//                        more, as prlimit --as would, and prints "limit N" (N: the limit in MiB,
//                        rounded up)
//   -closes OWN          after the first file, closes every descriptor but the standard ones, as
//                        a daemon does, and opens OWN under every number from 3 to 63; after the
//                        last file prints "own kept" when every one of them still leads to OWN,
//                        unread and unwritten, else "own lost"
//   -closes-socket OWN   the same with one end of a socket pair of its own under those numbers:
//                        "own kept" when nothing came to the other end
// Exit status 0, 2 for usage.
#include "tool_args.h"
#include "vykcdf.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int OWN_FIRST = 3, OWN_LAST = 63;

/// What the caller opened: every number from OWN_FIRST to OWN_LAST leads to it (but peer).
struct Own {
    int fd = -1;
    int peer = -1;  // the socket pair's other end
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
};

/// This process's size in bytes as the kernel counts it for the address-space limit.
unsigned long long vm_size()
{
    FILE *fp = std::fopen("/proc/self/status", "r");
    unsigned long long kb = 0;
    char line[128];
    while (fp != nullptr && std::fgets(line, sizeof line, fp) != nullptr)
        if (std::sscanf(line, "VmSize: %llu kB", &kb) == 1)
            break;
    if (fp != nullptr)
        std::fclose(fp);
    return kb * 1024;
}

void read_file(const char *name)
{
    CDF_print_errors(0);
    if (CDF_open(name, 0) < 0) {
        char why[200] = "";
        CDF_hdf5_failure(name, why, sizeof why);
        std::printf("failed: %s\n", why);
    } else {
        CDF_set_pos(1, 0);
        std::printf("%ld\n", CDF_get_long(CDF_get_var("i")));
        CDF_close();
    }
    std::fflush(stdout);
}

/// Closes every descriptor above the standard ones and opens what the caller owns under each
/// number it keeps.
Own close_all_and_open(const char *own_name, bool socket_kind)
{
    close_range(OWN_FIRST, ~0U, 0);
    Own own;
    if (socket_kind) {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
            return own;
        own.fd = pair[0];
        own.peer = pair[1];
    } else {
        own.fd = open(own_name, O_RDWR);
    }
    struct stat sb;
    if (own.fd < 0 || fstat(own.fd, &sb) != 0)
        return own;
    own.dev = sb.st_dev;
    own.ino = sb.st_ino;
    own.size = sb.st_size;
    for (int n = OWN_FIRST; n <= OWN_LAST; n++)
        if (n != own.fd && n != own.peer)
            dup2(own.fd, n);
    return own;
}

/// Whether what the caller opened is as it was: every number still leads to it, a file has its
/// size, a socket's other end received nothing.
bool own_kept(const Own &own)
{
    for (int n = OWN_FIRST; n <= OWN_LAST; n++) {
        struct stat sb;
        if (n != own.peer && (fstat(n, &sb) != 0 || sb.st_dev != own.dev || sb.st_ino != own.ino ||
                              (own.peer < 0 && sb.st_size != own.size)))
            return false;
    }
    char b;
    return own.peer < 0 || (recv(own.peer, &b, 1, MSG_DONTWAIT) < 0 && errno == EAGAIN);
}

}  // namespace

constexpr const char *USAGE = "cdf4_caller [-as MIB] [-closes OWN | -closes-socket OWN] FILE...";

int main(int argc, char **argv)
{
    if (help_asked(argc, argv, USAGE)) return 0;
    int i = 1;
    const char *own_name = nullptr;
    bool socket_kind = false;
    for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
        const std::string a = argv[i];
        if (a == "-as") {
            const unsigned long long more = std::strtoull(argv[i + 1], nullptr, 10) << 20;
            struct rlimit r;
            if (getrlimit(RLIMIT_AS, &r) != 0)
                return 2;
            r.rlim_cur = vm_size() + more;
            if (r.rlim_max != RLIM_INFINITY && r.rlim_cur > r.rlim_max)
                r.rlim_cur = r.rlim_max;
            if (setrlimit(RLIMIT_AS, &r) != 0)
                return 2;
            std::printf("limit %llu\n", (r.rlim_cur + (1ULL << 20) - 1) >> 20);
        } else if (a == "-closes" || a == "-closes-socket") {
            own_name = argv[i + 1];
            socket_kind = a == "-closes-socket";
        } else {
            break;
        }
    }
    if (i >= argc || argv[i][0] == '-') return bad_usage(USAGE);
    Own own;
    for (int k = i; k < argc; k++) {
        read_file(argv[k]);
        if (k == i && own_name != nullptr)
            own = close_all_and_open(own_name, socket_kind);
    }
    if (own_name != nullptr)
        std::printf("own %s\n", own_kept(own) ? "kept" : "lost");
    return 0;
}
