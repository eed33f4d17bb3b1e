// Starts the library from a static initialiser of its own, before main, as a caller's program
// may: the resources (the file path's default), a message, a file name built from a
// naming template, a unit conversion and a colour of the colour table.  main then prints what
// each gave, one "what=value" a line, and calls them again: the records the early calls made
// are the ones the program goes on with.
#include "tool_args.h"
#include "vyk.h"
#include "vykgks.h"
#include "vykresrc.h"

#include <cstdio>
#include <string>

namespace {

const res_type RES_KEYS[] = {RES_message, RES_file_path, RES_name_conv, RES_color_table,
                             RES_null};
const res_type RES_POSITIONS[] = {RES_null};

/// What the calls give, one "what=value" a line.
std::string first_calls(const char *when)
{
    std::string out;
    auto line = [&out, when](const char *what, const std::string &value) {
        out += std::string(when) + " " + what + "=" + value + "\n";
    };
    MESS_print(M_PRINT, "%s message\n", when);
    const char *path = RES_default_file_path();
    line("file_path", path && path[0] ? "found" : "none");
    char name[FILE_NAME_MAX + 1] = "";
    FILE_set_name("@prf_%Y%m%d%h.nc");
    FILE_set_date(DATE_to_struct(2024, 3, 9, 6, 0), name);
    line("name", name);
    char knots[32];
    std::snprintf(knots, sizeof knots, "%.3f", static_cast<double>(UNIT_cvt(10.0f, "m/s", "knots")));
    line("knots", knots);
    CLR_read_table(nullptr);
    const int red = CLR_get_ind("red");
    float r = -1, g = -1, b = -1;
    CLR_get_rgb(red, &r, &g, &b);
    char colour[64];
    std::snprintf(colour, sizeof colour, "%d %.2f %.2f %.2f", red >= 0 ? 1 : 0,
                  static_cast<double>(r), static_cast<double>(g), static_cast<double>(b));
    line("red", colour);
    return out;
}

/// The caller's own object whose construction starts the library.
struct EarlyStart {
    std::string said;
    EarlyStart()
    {
        static char program[] = "early_start_tool";
        char *argv[] = {program, nullptr};
        RES_init(1, argv, RES_KEYS, RES_POSITIONS);
        said = first_calls("before");
    }
};
EarlyStart early;

}  // namespace

int main(int argc, char **argv)
{
    constexpr const char *USAGE = "early_start_tool (no arguments)";
    if (help_asked(argc, argv, USAGE)) return 0;
    if (argc > 1) return bad_usage(USAGE);
    std::fputs(early.said.c_str(), stdout);
    std::fputs(first_calls("after").c_str(), stdout);
    return 0;
}
