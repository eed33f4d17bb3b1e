// What the user asks of the profiler display, checked before any file is looked for or anything
// drawn: an option nobody takes, a defaults file named with -df that could not be read, a value
// of an option the program reads that does not decode (a geometry off the page among them), a
// run that would draw nothing, a device word that names another output format or a device item
// that the device does not take, an out_file entry that is no image dump, and the lookup files
// every plot reads.  Each is named and ends the program with its status (vykproc.h); a
// plot_param word that nothing takes is named and passed over.
#include "prf_disp_internal.h"
#include "cont.h"
#include "cty.h"
#include "dadodu.h"
#include "gks.h"
#include "img.h"
#include "plt_label.h"
#include "vect_plot.h"
#include "vykplot.h"
#include "vykvar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace {

/// The stroke font the kernel loads when no font list is given.
constexpr const char *DEFAULT_FONT = "modern.fnt";

// ---------------------------------------------------------------------------------------------
// Option values
// ---------------------------------------------------------------------------------------------

/// A number read to the end of the text.
bool number_at(std::string_view text, double &value)
{
    const std::string copy(text);
    char *end = nullptr;
    value = std::strtod(copy.c_str(), &end);
    return !copy.empty() && end == copy.c_str() + copy.size() && std::isfinite(value) &&
           !std::isspace(static_cast<unsigned char>(copy[0]));
}

bool is_number(std::string_view text)
{
    double v;
    return number_at(text, v);
}

/// Hours and minutes as the file series reads them: [+-]H, [+-]H:MM or [+-]:MM.
bool hours_minutes(std::string_view text)
{
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        text.remove_prefix(1);
    const size_t colon = text.find(':');
    const std::string_view hours = text.substr(0, colon);
    const std::string_view minutes =
        colon == std::string_view::npos ? std::string_view{} : text.substr(colon + 1);
    const auto digits = [](std::string_view s) {
        return s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!digits(hours) || !digits(minutes))
        return false;
    return colon == std::string_view::npos ? !hours.empty() : !minutes.empty();
}

/// Each check returns what it names of a value that does not decode (the value itself, or the
/// word of it that does not); nothing for a value that does.
using Problem = std::optional<std::string>;

Problem whole(const char *value, bool ok) { return ok ? Problem{} : Problem{value}; }

Problem forced_hour_problem(const char *value)
{
    Date date;
    return whole(value, RES_hour_date(value, &date) == 0);
}

Problem num_hour_problem(const char *value)
{
    const std::string_view text = value;
    const size_t comma = text.find(',');
    const bool ok = hours_minutes(text.substr(0, comma)) &&
                    (comma == std::string_view::npos || hours_minutes(text.substr(comma + 1)));
    return whole(value, ok);
}

Problem positive_problem(const char *value)
{
    double v = 0;
    return whole(value, number_at(value, v) && v > 0);
}

Problem number_problem(const char *value) { return whole(value, is_number(value)); }

Problem integer_problem(const char *value)
{
    const bool hex = value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
    char *end = nullptr;
    std::strtol(value, &end, hex ? 16 : 10);
    return whole(value, value[0] != '\0' && *end == '\0' &&
                            !std::isspace(static_cast<unsigned char>(value[0])));
}

/// A number as the messages print it: "2", "0.5".
std::string number_text(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

/// How far past the page's edge a panel may end: the kernel reads the fractions as floats
/// (0.6 + 0.4 is a little above 1 there) and truncates the area it gives them to whole units.
constexpr double PAGE_EDGE_SLACK = 1e-6;

/// One side of a panel as fractions of the page or window: its offset and its size.
struct Panel_side {
    const char *offset_name;  // "an x offset"
    const char *size_name;    // "a width"
    double offset, size;
    std::string where;        // a grid's column or row, for the message
};

/// Whether a count of panels of a grid is a whole number.
bool whole_count(float v) { return v == std::floor(v); }

/// A panel that puts the plot off the page or window, named with its fractions (value: the
/// geometry, v its four numbers): a size fraction above 1 or of 0 or less, an offset fraction
/// below 0 or of 1 or more, or an offset and size that end past the page.  A grid of panels
/// (more than one column, a whole number of columns and rows) has the fractions of its panel:
/// the offsets of its column and row (counted from the top), the counts limited to 8 as the
/// kernel limits them.
Problem panel_problem(const char *value, const float (&v)[4])
{
    const std::string named = std::string(value) + ": ";
    std::vector<Panel_side> sides;
    if (v[0] > 1) {
        // A count that is no whole number is no grid: the size fraction it was meant for.
        if (!whole_count(v[0]))
            return named + "a width fraction of " + number_text(v[0]) + " puts the plot off the " +
                   "page (and " + number_text(v[0]) + " is no whole number of columns)";
        if (!whole_count(v[1]))
            return named + number_text(v[1]) + " is no whole number of rows";
        const double cols = std::min(v[0], 8.0f), rows = std::clamp(v[1], 1.0f, 8.0f);
        sides = {{"an x offset", "a width", v[2] / cols, 1 / cols,
                  " (column " + number_text(v[2]) + " of " + number_text(cols) + ")"},
                 {"a y offset", "a height", v[3] / rows, 1 / rows,
                  " (row " + number_text(v[3]) + " of " + number_text(rows) + ", from the top)"}};
    } else {
        sides = {{"an x offset", "a width", v[2], v[0], ""},
                 {"a y offset", "a height", v[3], v[1], ""}};
    }
    for (const Panel_side &s : sides) {
        if (s.size > 1)
            return named + s.size_name + " fraction of " + number_text(s.size) +
                   " puts the plot off the page";
        if (s.size <= 0)
            return named + s.size_name + " fraction of " + number_text(s.size) +
                   " leaves no room for the plot";
    }
    for (const Panel_side &s : sides)
        if (s.offset < 0 || s.offset >= 1)
            return named + s.offset_name + " fraction of " + number_text(s.offset) + s.where +
                   " puts the plot off the page";
    for (const Panel_side &s : sides)
        if (s.offset + s.size > 1 + PAGE_EDGE_SLACK)
            return named + s.offset_name + " fraction of " + number_text(s.offset) + s.where +
                   " and " + s.size_name + " fraction of " + number_text(s.size) +
                   " put the plot off the page (they end at " +
                   number_text(s.offset + s.size) + ")";
    return {};
}

/// A window or page geometry: a panel "P" and COLSxROWS+COL+ROW (or fractions), or
/// [=][WIDTH[xHEIGHT]][{+-}X{+-}Y] with at least one part.
Problem geometry_problem(const char *value)
{
    std::string_view text = value;
    if (!text.empty() && (text[0] == 'P' || text[0] == 'p')) {
        float v[4];
        int used = 0;
        const bool ok = std::sscanf(value + 1, "%fx%f+%f+%f%n", &v[0], &v[1], &v[2], &v[3],
                                    &used) == 4 &&
                        value[1 + used] == '\0' &&
                        std::all_of(std::begin(v), std::end(v),
                                    [](float x) { return std::isfinite(x); });
        if (!ok)
            return Problem{value};
        return panel_problem(value, v);
    }
    // The digits at the start of the text, taken off it.
    const auto digits = [&text]() {
        const size_t n = std::min(text.find_first_not_of("0123456789"), text.size());
        const std::string_view run = text.substr(0, n);
        text.remove_prefix(n);
        return run;
    };
    const auto zero = [](std::string_view run) {
        return run.find_first_not_of('0') == std::string_view::npos;
    };
    if (!text.empty() && text[0] == '=')
        text.remove_prefix(1);
    bool any = false;
    if (const std::string_view width = digits(); !width.empty()) {
        any = true;
        if (zero(width))
            return std::string(value) + ": a width of 0 leaves no room for the plot";
        if (!text.empty() && (text[0] == 'x' || text[0] == 'X')) {
            text.remove_prefix(1);
            const std::string_view height = digits();
            if (height.empty())
                return Problem{value};
            if (zero(height))
                return std::string(value) + ": a height of 0 leaves no room for the plot";
        }
    }
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        for (int k = 0; k < 2; k++) {
            if (text.empty() || (text[0] != '+' && text[0] != '-'))
                return Problem{value};
            text.remove_prefix(1);
            if (digits().empty())
                return Problem{value};
        }
        any = true;
    }
    return whole(value, any && text.empty());
}

/// Contour bases: numbers, one beginning '>' the lower cut-off, one beginning '<' the upper.
Problem con_base_problem(const char *value)
{
    const std::vector<std::string> items = prf_words_of(value);
    if (items.empty())
        return Problem{value};
    for (const std::string &item : items) {
        std::string_view number = item;
        if (!number.empty() && (number[0] == '>' || number[0] == '<'))
            number.remove_prefix(1);
        if (!is_number(number))
            return item;
    }
    return {};
}

/// A value of one word of a conversion's table (plot types, file parameters).
template <DEF_convert cvt> Problem word_problem(const char *value)
{
    return whole(value, RES_is_word(cvt, value));
}

/// A draw list: each word a plot component, with or without its sign; the first that is none is
/// named.
Problem draw_problem(const char *value)
{
    const std::vector<std::string> words = prf_words_of(value);
    if (words.empty())
        return Problem{value};
    for (const std::string &word : words)
        if (!RES_is_word(CV_draw, word.c_str()))
            return word;
    return {};
}

Problem label_problem(const char *value)
{
    const std::vector<std::string> items = prf_words_of(value);
    if (items.empty())
        return Problem{value};
    for (const std::string &item : items)
        if (!PLT_label_item_known(item.c_str()))
            return item;
    return {};
}

/// A value of an option the program reads, and what one is.
struct Option_value {
    const char *name;    // the resource
    const char *option;  // its option
    Problem (*problem)(const char *value);
    const char *form;    // what a value is (after the conversion's words, for a value of words)
    DEF_convert words;   // the conversion whose words the value takes, else CV_none
};

const Option_value OPTION_VALUES[] = {
    {"hour", "-ho", forced_hour_problem, "an hour of 0 to 23, a step such as -6 or -306, or a "
     "date such as #2024051412", CV_none},
    {"num_hour", "-nh", num_hour_problem, "hours back (negative) or on, H or H:MM, and a step "
     "after a comma: -12, -6,0:30", CV_none},
    {"plot_scale", "-sc", positive_problem, "a number above 0", CV_none},
    {"geometry", "-ge", geometry_problem, "WIDTHxHEIGHT, WIDTHxHEIGHT+X+Y or +X+Y, or a panel "
     "PCOLSxROWS+COL+ROW, or PWxH+X+Y in fractions of the page that keep the plot on it: X + W "
     "and Y + H up to 1", CV_none},
    {"stat_prior", "-pr", integer_problem, "a whole number, 0 the most important stations",
     CV_none},
    {"con_interval", "-in", number_problem, "a number", CV_none},
    {"con_base", "-cb", con_base_problem, "numbers, >N the lower and <N the upper cut-off",
     CV_none},
    {"plot_type", "-pl", word_problem<CV_plot_type>, "", CV_plot_type},
    {"file_param", "-pf", word_problem<CV_file_param>, "", CV_file_param},
    {"draw", "-dr", draw_problem, "; + before a word adds it, - takes it away", CV_draw},
    {"label", "-la", label_problem, "ul:TEXT, uc:, ur:, ll:, lc:, lr: a position and its text; "
     "ul2:TEXT its second line", CV_none},
};

/// The value of every option the program reads decodes; else the first that does not is named
/// with what a value is, and the program ends (status 44).  An option given without a value is
/// one whose value is "".
void check_option_values()
{
    for (const Option_value &o : OPTION_VALUES) {
        for (const resource *r = RES_first(); r; r = r->next) {
            if (std::strcmp(r->name, o.name) != 0)
                continue;
            const char *value = r->data != nullptr ? r->data : "";
            const Problem problem = o.problem(value);
            if (!problem)
                break;
            const std::string form =
                o.words != CV_none ? "one of " + RES_words(o.words) + o.form : std::string(o.form);
            MESS_print(M_ERROR, "PRF_main: invalid %s (%s): %s (%s)\n", o.name, o.option,
                       problem->empty() ? "\"\"" : problem->c_str(), form.c_str());
            VYK_exit(VYK_EXIT_BAD_REQUEST);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Options, defaults files, components
// ---------------------------------------------------------------------------------------------

/// An option of the command line that the program does not know (a typo, kept as a free-form
/// resource that no part of the program reads, its value perhaps the file meant) ends the
/// program before anything is drawn (status 44): each is named, then the usage.  The one
/// defaults file named with -df that could not be read (named as the resources were read) ends
/// it too (status 10): its settings are missing.
void refuse_unknown_options()
{
    int unknown = 0;
    for (; const char *option = RES_unknown_option(unknown); unknown++)
        MESS_print(M_ERROR, "PRF_main: unknown option %s (see -h for the options)\n", option);
    if (unknown > 0) {
        char prog[FILE_NAME_MAX + 1];
        RES_get_progname(prog, sizeof prog);
        MESS_print(M_ERROR, "usage: %s [options...] [profiler file]\n", prog);
        VYK_exit(VYK_EXIT_BAD_REQUEST);
    }
    if (RES_unread_defaults() != nullptr)
        VYK_exit(VYK_EXIT_NO_FILE);
}

// ---------------------------------------------------------------------------------------------
// A run that would draw nothing
// ---------------------------------------------------------------------------------------------

/// Whether an item of the label resource (-la) writes a text at a label position.
bool labelled(int pos)
{
    for (const std::string &item : prf_resource_words("label"))
        if (PLT_label_item_pos(item.c_str()) == pos)
            return true;
    return false;
}

/// Whether plot_param asks for a colour bar (its last word of the bar begins "bar", not
/// "nobar"), which is drawn whatever the components.
bool bar_asked()
{
    bool bar = false;
    for (const std::string &word : prf_resource_words("plot_param")) {
        if (strnicmp(word.c_str(), "bar", 3) == 0)
            bar = true;
        else if (stricmp(word.c_str(), "nobar") == 0)
            bar = false;
    }
    return bar;
}

bool level_map() { return RES_get("level") != nullptr; }

/// Whether a map list is named (map_file): besides geographic map files it may hold images,
/// metafiles and raw files, which are drawn on a section too.
bool map_list_named()
{
    const char *list = RES_get("map_file");
    return list != nullptr && list[0] != '\0';
}

/// What the program draws of a plot component switched on: the component, whether something of
/// it is drawn (given the other components and the request), and what it is drawn with, for the
/// message when nothing is.
struct Component_drawn {
    int component;
    bool (*drawn)();
    const char *with;
};

constexpr Component_drawn COMPONENTS_DRAWN[] = {
    {PLOT_DATA, [] { return true; }, ""},
    {PLOT_TEXT_UL, [] { return true; }, ""},  // the title
    {PLOT_TEXT_UR, [] { return true; }, ""},  // the date
    {PLOT_BORD, [] { return true; }, ""},
    {PLOT_TEXT_UC, [] { return labelled(PLT_UP_CENTER); }, "drawn with a label, -la uc:TEXT"},
    {PLOT_TEXT_LL, [] { return labelled(PLT_LOW_LEFT); }, "drawn with a label, -la ll:TEXT"},
    {PLOT_TEXT_LC, [] { return labelled(PLT_LOW_CENTER); }, "drawn with a label, -la lc:TEXT"},
    {PLOT_TEXT_LR, [] { return labelled(PLT_LOW_RIGHT); }, "drawn with a label, -la lr:TEXT"},
    // A section's map is its height lines, which are the map's grid, and the items of a map
    // list that are no geographic map file.
    {PLOT_MAP, [] { return level_map() || FLAG_getplot(PLOT_GRID) != 0 || map_list_named(); },
     "on a section drawn with grid"},
    {PLOT_GRID, [] { return FLAG_getplot(PLOT_MAP) != 0; }, "drawn with map"},
    {PLOT_SUM, [] { return false; }, "not drawn by this program"},
};

/// The components switched on when the program draws nothing of any of them, each with what it
/// is drawn with: "draw (-dr) switches on only sum (...)"; "" when something is drawn.
std::string undrawn_components()
{
    std::string list;
    for (const Component_drawn &c : COMPONENTS_DRAWN) {
        if (FLAG_getplot(c.component) == 0)
            continue;
        if (c.drawn())
            return "";
        list += (list.empty() ? "" : ", ") + std::string(RES_draw_word(c.component)) + " (" +
                c.with + ")";
    }
    return "draw (-dr) switches on only " + list;
}

/// A run that would draw nothing is refused (status 44) rather than ending well without a
/// picture: every plot component switched off (-dr none), the plot type none (-pl none), or
/// only components of which the program draws nothing (-dr sum, a label position without a
/// label).
void refuse_nothing_to_draw()
{
    std::string why;
    if (FLAG_getplot(PLOT_ALL) == 0)
        why = "draw (-dr) switches every plot component off";
    else if (FLAG_get(FLAG_PLOT_TYPE) == FLAG_PLOT_TYPE_NONE)
        why = "plot_type (-pl) none plots nothing";
    else if (!bar_asked())
        why = undrawn_components();
    if (why.empty())
        return;
    MESS_print(M_ERROR, "PRF_main: nothing to draw: %s; no picture is made\n", why.c_str());
    VYK_exit(VYK_EXIT_BAD_REQUEST);
}

/// Whether a word of plot_param is one that the program or a layer it draws with takes.
bool plot_param_known(const std::string &word)
{
    const char *w = word.c_str();
    return stricmp(w, PRF_LOWER_WORD) == 0 || PLT_param_known(w) || VAR_param_known(w) ||
           CONT_param_known(w) || VECT_param_known(w) || RAW_param_known(w) ||
           CTY_param_known(w);
}

/// Names the plot_param words that nothing takes (they would be passed over in silence).
void warn_unknown_plot_param()
{
    for (const std::string &word : prf_resource_words("plot_param"))
        if (!word.empty() && !plot_param_known(word))
            MESS_print(M_WARN, "PRF_main: unknown plot_param (-pp) word %s; ignored\n",
                       word.c_str());
}

/// Every out_file entry asks for an image dump of the plot ("none" for none): an entry of
/// another type ends the program (status 44) before anything is drawn, so that a run asked for
/// a dump never holds a window instead.
void check_out_file()
{
    for (const std::string &entry : prf_resource_words("out_file")) {
        if (entry.empty() || stricmp(entry.c_str(), "none") == 0 ||
            PLT_out_file_dump(entry.c_str()) != PLT_DUMP_NONE)
            continue;
        const size_t type_end = entry.find_first_of("=:.,");
        MESS_print(M_ERROR, "PRF_main: unknown image type %s (%s)\n",
                   entry.substr(0, type_end).c_str(), PLT_image_types());
        VYK_exit(VYK_EXIT_BAD_REQUEST);
    }
}

// ---------------------------------------------------------------------------------------------
// The device
// ---------------------------------------------------------------------------------------------

/// Words of output formats that no device letter stands for: items of a device (EPS is
/// PostScript's) and formats the program does not write.
constexpr const char *FORMAT_WORDS[] = {"eps", "cgm", "jpg", "jpeg", "pdf", "svg"};

/// The items a device takes, for messages: "port, land, ..., scale=F, ...".
std::string items_of(Gws_type type)
{
    std::string list;
    for (const Gdevice_item &row : gtype_items(type)) {
        if (row.env_only)
            continue;
        std::string item = row.form == GITEM_PAPER ? std::string("a paper (") + gpaper_names() +
                                                         ")"
                                                   : row.word;
        if (row.value[0] != '\0')
            item.append("=").append(row.value);
        list += (list.empty() ? "" : ", ") + item;
    }
    return list;
}

/// The device whose items hold the word, else GWS_ASK.
Gws_type device_of_item(const char *word)
{
    for (const Gws_type type : gtype_list())
        for (const Gdevice_item &row : gtype_items(type))
            if (row.form == GITEM_WORD && stricmp(row.word, word) == 0)
                return type;
    return GWS_ASK;
}

/// A device word that names another output format (-de png,map.png; -de eps,out.eps) ends the
/// program (status 44): its first letter alone would choose a device that was not meant
/// (a window named map.png, or PostScript written into it).  Any other word chooses a device by
/// its first letter.
void check_device_word(const std::string &word)
{
    const char *w = word.c_str();
    if (const IMG_format *kind = IMG_format_named(w); kind && stricmp(w, kind->keyword) == 0) {
        MESS_print(M_ERROR, "PRF_main: -de %s: %s is an image type, not a device: an image dump of "
                            "the window is -of %s=FILE\n", w, w, kind->keyword);
        VYK_exit(VYK_EXIT_BAD_REQUEST);
    }
    for (const char *format : FORMAT_WORDS) {
        if (stricmp(w, format) != 0)
            continue;
        if (const Gws_type type = device_of_item(w); type != GWS_ASK)
            MESS_print(M_ERROR, "PRF_main: -de %s: %s is an item of %s, not a device: -de "
                                "%c,FILE,%s\n", w, w, gtype_name(type), gtype_letter(type), w);
        else
            MESS_print(M_ERROR, "PRF_main: -de %s: the program does not write %s (it draws on a "
                                "window and writes PostScript, EPS, HP-GL/2, metafiles and the "
                                "images %s)\n", w, w, PLT_image_types());
        VYK_exit(VYK_EXIT_BAD_REQUEST);
    }
}

/// The device's items after its output (or display and window): an item the device does not
/// take, or one without the value its form needs, is named with the device's items (status 44),
/// rather than passed over in silence (an EPS asked for as "esp" would be plain PostScript).
void check_device()
{
    const char *device = RES_get("device");
    if (device == nullptr)
        return;
    const std::vector<std::string> words = prf_words_of(device);
    if (words.empty())
        return;
    check_device_word(words[0]);
    const Gws_type type = RES_set_device(words[0].c_str());
    const char letter = gtype_letter(type);
    for (size_t k = 1 + static_cast<size_t>(gtype_fixed_items(type)); k < words.size(); k++) {
        const std::string &item = words[k];
        if (item.empty())
            continue;
        const Gdevice_item *row = gtype_item(type, item.c_str());
        if (row != nullptr && gitem_value_ok(*row, item.c_str()))
            continue;
        const std::string items = items_of(type);
        if (row == nullptr)
            MESS_print(M_ERROR, "PRF_main: unknown item %s of -de %c (%s takes %s)\n",
                       item.c_str(), letter, gtype_name(type),
                       items.empty() ? "no items" : items.c_str());
        else
            MESS_print(M_ERROR, "PRF_main: the item %s of -de %c needs its value: %s=%s\n",
                       item.c_str(), letter, row->word, row->value);
        VYK_exit(VYK_EXIT_BAD_REQUEST);
    }
}

// ---------------------------------------------------------------------------------------------
// Lookup files
// ---------------------------------------------------------------------------------------------

/// Where a lookup file is looked for: the file path, or with none set the working folder and
/// then the installed lookup files.
std::string lookup_path(const char *name)
{
    char path[FILE_NAME_MAX + 1];
    FILE_add_path(RES_lookup_dir(name), name, path);
    return path;
}

}  // namespace

void prf_check_request()
{
    refuse_unknown_options();
    check_option_values();
    refuse_nothing_to_draw();
    check_device();
    warn_unknown_plot_param();
    check_out_file();
}

const char *prf_file_path_text()
{
    const char *path = RES_get("file_path");
    return path != nullptr ? path : "(not set)";
}

bool prf_lookup_found(const char *name)
{
    return FILE_is_file(lookup_path(name).c_str()) != 0;
}

void prf_missing_lookup(const char *name)
{
    const std::string path = lookup_path(name);
    struct stat sb;
    if (stat(path.c_str(), &sb) == 0 && !S_ISREG(sb.st_mode))
        MESS_print(M_ERROR, "PRF_main: the lookup file %s is not a regular file, not read\n",
                   path.c_str());
    else
        MESS_print(M_ERROR, "PRF_main: the lookup file %s was not found in the file path %s "
                            "(set it with -fp)\n", name, prf_file_path_text());
    VYK_exit(VYK_EXIT_NO_FILE);
}

/// The lookup files every plot reads: the variable table and the units (without them no value
/// is described or converted, and the plot would end as one without values), and the default
/// stroke font when no font list is given.
void prf_check_lookup_files()
{
    for (const char *name : {"variable.lup", "units.lup"})
        if (!prf_lookup_found(name))
            prf_missing_lookup(name);
    if (RES_get("font_list") == nullptr && !prf_lookup_found(DEFAULT_FONT))
        prf_missing_lookup(DEFAULT_FONT);
}
