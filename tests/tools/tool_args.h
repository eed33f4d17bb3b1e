// The command line of a test-only driver: reading it, with help on request and a message for an
// option the driver does not know, and its file-name arguments.
#ifndef VYK_TOOL_ARGS_H
#define VYK_TOOL_ARGS_H

#include "vyk.h"
#include "plt_frame.h"
#include "vykresrc.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

/// The status with which a driver ends after naming an option that it does not know.
constexpr int TOOL_EXIT_USAGE = 2;

/// Names on standard error the first keyed option of the command line just read that neither
/// the program's declarations nor its own options (own, the free-form names it reads) match;
/// true when there was one.
inline bool unknown_option(const char *program, std::initializer_list<const char *> own)
{
    for (int k = 0; const char *option = RES_unknown_option(k); k++) {
        const std::string typed = option;
        const size_t start = typed.find_first_not_of('-');
        const std::string name = start == std::string::npos ? "" : typed.substr(start, typed.find('=') - start);
        bool known = false;
        for (const char *o : own) known = known || name == o;
        if (known) continue;
        std::fprintf(stderr, "%s: unknown option %s (see -h for the options)\n", program, option);
        return true;
    }
    return false;
}

/// Reads the command line.  -1 to go on; else the status to end with: 0 when it asks for help,
/// which is then printed under program, TOOL_EXIT_USAGE when it holds an option that is neither
/// declared nor one of the program's own (own).
inline int read_command_line(int argc, char **argv, const char *program, const res_type *keys,
                             const res_type *pos, std::initializer_list<const char *> own = {})
{
    RES_init(argc, argv, keys, pos);
    // A batch run's window is left to a process in the background, as the profiler display
    // program does.
    PLT_set_detach(1);
    if (FLAG_help()) {
        RES_help_print(program, keys, pos);
        return 0;
    }
    return unknown_option(program, own) ? TOOL_EXIT_USAGE : -1;
}

/// A driver that reads its own command line: true when its first word asks for help (-h or
/// --help), after printing "usage: " and usage on standard output.
inline bool help_asked(int argc, char **argv, const char *usage)
{
    if (argc < 2 || (std::strcmp(argv[1], "-h") != 0 && std::strcmp(argv[1], "--help") != 0))
        return false;
    std::printf("usage: %s\n", usage);
    return true;
}

/// A command line that the driver does not understand: "usage: " and usage on standard error;
/// status is returned.
inline int bad_usage(const char *usage, int status = TOOL_EXIT_USAGE)
{
    std::fprintf(stderr, "usage: %s\n", usage);
    return status;
}

/// The file-name arguments, one a line; empty ones are passed over.
inline std::vector<std::string> file_arguments()
{
    std::vector<std::string> out;
    const char *names = RES_get("filename");
    std::istringstream in(names ? names : "");
    for (std::string w; std::getline(in, w);)
        if (!w.empty()) out.push_back(w);
    return out;
}

/// The first line of the file-name arguments ("" when there are none).
inline std::string first_argument()
{
    const char *names = RES_get("filename");
    const std::string text = names ? names : "";
    return text.substr(0, text.find('\n'));
}

#endif
