// The profiler display program: its resources and help, the profiler file and its date, the
// plot mode (a time-height section of one station, or a map of every station at one level)
// with its domain, the station and the plot variable; then the plot.  Also the program's one
// open profiler file (the file wrappers), the station listing and the variable prompt.
//
// What the user asks for is checked before anything is drawn: an unknown option or plot_param
// word is named, and a naming convention or variable file that cannot be found, a forced hour,
// a level, a variable or an image type that the program does not know, and a region or plot
// domain that cannot carry the level map end it with a message and a status of their own
// (vykproc.h).
// The section's time axis is laid out here too: a span of the series in its steps, or the
// times of the files named.  The program state lives here; the plot (prf_plot.cpp) shares it
// through prf_disp.h.
#include "prf_disp.h"
#include "cont.h"
#include "cty.h"
#include "dadodu.h"
#include "vect_plot.h"
#include "vykcdf.h"
#include "vykplot.h"
#include "vykresrc.h"
#include "vykvar.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <numeric>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

/// Longest answer to the station prompt.
constexpr int STATION_ANSWER_LEN = 80;
/// Station identifiers per line of the listing.
constexpr int STATIONS_PER_LINE = 13;

/// The time-height section: a diagram of file columns against height above the ground.
constexpr int SECTION_PROJ = 24;
constexpr int SECTION_NX = 25, SECTION_NY = 21;
/// Default series: 12 hours back from the file's date.
constexpr int SECTION_HOURS = -12;
/// Hourly files when the series step is not usable.
constexpr int64_t SECTION_STEP = 3600;
/// Files named are put each on a column of its own while that makes no more columns than this.
constexpr int64_t SECTION_MAX_COLUMNS = 1000;
/// The normal and the "lower" form of the section.
struct Section_form {
    float y_origin;   // m
    float y_extent;   // m
    float dlev;       // height step of the plotted values, m
    float y_lines;    // step of the height lines (negative: on multiples of it), m
};
constexpr Section_form normal_form = {-1000, 18000, 500, -2000};
constexpr Section_form lower_form = {-400, 8000, 250, -1000};
/// View margins of the section: left, right, bottom, top.
constexpr float SECTION_VIEW[4] = {0.065f, 0.05f, 0.05f, 0.035f};

/// The batch-mode plot variable: wind barbs.
constexpr const char *BATCH_VARIABLE = "wbrb";
/// The naming convention of profiler files.
constexpr const char *PROFILER_CONVENTION = "prf_dat";
/// The stroke font the kernel loads when no font list is given, and the region file.
constexpr const char *DEFAULT_FONT = "modern.fnt";
constexpr const char *REGION_FILE = "vyk.reg";
/// The plot_param word of the section's lower form.
constexpr const char *LOWER_WORD = "lower";

const res_type res_key[] = {
    RES_help, RES_batch, RES_message, RES_file_path, RES_data_path, RES_con_path,
    RES_grid_path, RES_raw_path, RES_image_path, RES_watch_path, RES_text_path, RES_model_path,
    RES_sat_path, RES_city_file, RES_map_file, RES_name_conv, RES_in_files, RES_out_file,
    RES_file_param, RES_current, RES_hour, RES_num_hour, RES_identifier, RES_plot_domain,
    RES_grid_domain, RES_region, RES_stat_prior, RES_variable, RES_level, RES_plot_type,
    RES_plot_scale, RES_plot_format, RES_plot_param, RES_draw, RES_label, RES_con_interval,
    RES_con_base, RES_font_list, RES_color_table, RES_color_text, RES_color_data, RES_color_map,
    RES_color_grid, RES_color_line, RES_color_wind, RES_color_cloud, RES_color_wx,
    RES_color_cmap, RES_color_cont, RES_color_fill, RES_color_label, RES_color_clabel,
    RES_device, RES_title, RES_icon, RES_background, RES_geometry, RES_null};
static_assert(sizeof res_key / sizeof res_key[0] == 58, "57 keyed kinds and the end");
const res_type res_pos[] = {RES_filenames, RES_null};


/// The words of a ','-separated text (none for NULL).
std::vector<std::string> words_of(const char *text)
{
    const word_list list(text, ',');
    return {list.begin(), list.end()};
}

/// The words of a ','-separated resource (none when it is not set).
std::vector<std::string> resource_words(const char *name)
{
    word_list list;
    RES_getvals(name, &list.count, &list.list);
    return {list.begin(), list.end()};
}

/// Station identifiers from a ','-separated text; empty entries are passed over.
void set_identifiers(const std::vector<std::string> &words)
{
    PrfState &state = prf_state();
    state.ids.clear();
    for (const std::string &w : words)
        if (!w.empty())
            state.ids.push_back(w);
    state.numid = static_cast<int>(state.ids.size());
}

/// The program's own help after the options': what its device, image, plot-parameter, level
/// and region values are.
constexpr const char *PROGRAM_HELP[] = {
    "prfdisp's values...",
    " -de dev[,file][,item...]  Output device, by its first letter:",
    "               d (or any other) the program's window, p PostScript, h or q HP-GL/2,",
    "               m the metafile, w the loop window program's window; items:",
    "               eps (PostScript as EPS), port (a portrait page), color (PostScript in",
    "               colour), pcl (HP-GL/2 in PCL), cgm (a binary CGM metafile), vyk (the",
    "               text metafile); a file +NAME is appended to, |COMMAND is fed",
    " -of TYPE=FILE[,...]  Image dumps of the window: png, gif, xwd or img",
    " -pp word[,...]  lower (the lower section: 8000 m), inv (a light background),",
    "               pscolor (PostScript in colour), psrev, full (full labels), bar,",
    "               bar=min:max, nobar, nohdr, font=NAME, and the words of the contour,",
    "               vector and point plotters",
    " -le level     A map of every station at that height: 3000m_ag (above the",
    "               ground), 3000m (above the sea), 700mb",
    " -re region    us,ne,at,se,mw,sp,nw,sw, or a region of the region file vyk.reg:",
};

[[noreturn]] void print_help()
{
    char prog[FILE_NAME_MAX + 1];
    RES_get_progname(prog, sizeof prog);
    MESS_print(M_PRINT, "%s: This program plots profiler data\n", prog);
    RES_help_print(prog, res_key, res_pos);
    for (const char *line : PROGRAM_HELP)
        MESS_print(M_PRINT, "%s\n", line);
    RES_default_file_path();
    DOM_print_file("vyk.reg");
    VYK_exit(VYK_EXIT_OK);
}

/// The files and folders of a defaults path the user named (none for the built-in path): its
/// ':'-separated items but the tags ('+') and the loop window ('#').
std::vector<std::string> defaults_items()
{
    std::vector<std::string> items;
    const char *path = RES_get("default");
    if (path == nullptr)
        return items;
    const std::string text = path;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find(':', start), text.size());
        const std::string item = text.substr(start, end - start);
        if (!item.empty() && item[0] != '+' && item[0] != '#')
            items.push_back(item);
        start = end + 1;
    }
    return items;
}

/// An option of the command line that the program does not know (a typo, kept as a free-form
/// resource that no part of the program reads, its value perhaps the file meant) ends the
/// program before anything is drawn (status 44): each is named, then the usage.  A defaults
/// file named (-df, vykdefault) that could not be read (named as the resources were read) ends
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
    for (const std::string &item : defaults_items())
        if (!FILE_is_dir(item.c_str()) && !FILE_is_file(item.c_str()))
            VYK_exit(VYK_EXIT_NO_FILE);
}

/// With every plot component switched off (-dr none) nothing would be drawn and no output made:
/// the run is refused (status 44) rather than ending well without a picture.
void refuse_nothing_to_draw()
{
    if (FLAG_getplot(PLOT_ALL) != 0)
        return;
    MESS_print(M_ERROR, "PRF_main: nothing to draw: draw (-dr) switches every plot component "
                        "off; no picture is made\n");
    VYK_exit(VYK_EXIT_BAD_REQUEST);
}

/// Whether a word of plot_param is one that the program or a layer it draws with takes.
bool plot_param_known(const std::string &word)
{
    const char *w = word.c_str();
    return stricmp(w, LOWER_WORD) == 0 || PLT_param_known(w) || VAR_param_known(w) ||
           CONT_param_known(w) || VECT_param_known(w) || RAW_param_known(w) ||
           CTY_param_known(w);
}

/// Names the plot_param words that nothing takes (they would be passed over in silence).
void warn_unknown_plot_param()
{
    for (const std::string &word : resource_words("plot_param"))
        if (!word.empty() && !plot_param_known(word))
            MESS_print(M_WARN, "PRF_main: unknown plot_param (-pp) word %s; ignored\n",
                       word.c_str());
}

/// Every out_file entry asks for an image dump of the plot ("none" for none): an entry of
/// another type ends the program (status 44) before anything is drawn, so that a run asked for
/// a dump never holds a window instead.
void check_out_file()
{
    for (const std::string &entry : resource_words("out_file")) {
        if (entry.empty() || stricmp(entry.c_str(), "none") == 0 ||
            PLT_out_file_dump(entry.c_str()) != PLT_DUMP_NONE)
            continue;
        const size_t type_end = entry.find_first_of("=:.,");
        MESS_print(M_ERROR, "PRF_main: unknown image type %s (%s)\n",
                   entry.substr(0, type_end).c_str(), PLT_image_types());
        VYK_exit(VYK_EXIT_BAD_REQUEST);
    }
}

/// A device word that names no device (-de png,map.png; -de eps,out.eps) ends the program
/// (status 44) before anything is drawn: its first letter alone would choose a device that was
/// not meant (PostScript written into map.png, a display named out.eps).
void check_device()
{
    const char *device = RES_get("device");
    if (device == nullptr)
        return;
    // The device letters, or the beginning of a device's name, in any letter case.
    const std::string word(device, std::strcspn(device, ","));
    for (const char *name : {"display", "x11", "postscript", "hpgl", "qms", "metafile", "window"})
        if (word.empty() || (word.size() <= std::strlen(name) &&
                             strnicmp(word.c_str(), name, word.size()) == 0))
            return;
    MESS_print(M_ERROR, "PRF_main: unknown device %s (-de: D the window, P PostScript, H HP-GL/2, "
                        "M metafile, W the loop window; items after the file name: eps, port, "
                        "cgm)\n", word.c_str());
    VYK_exit(VYK_EXIT_BAD_REQUEST);
}

/// A forced hour (-ho) that is no forced time ends the program (status 44) before any file is
/// looked for: 25 would end the section more than a day back, and abc or nothing would be
/// passed over without a word.
void check_forced_hour()
{
    for (const resource *r = RES_first(); r; r = r->next) {
        if (std::strcmp(r->name, "hour") != 0)
            continue;
        Date date;
        if (r->data != nullptr && RES_hour_date(r->data, &date) == 0)
            return;
        MESS_print(M_ERROR, "PRF_main: invalid hour (-ho): %s (an hour of 0 to 23, a step such as "
                            "-6 or -306, or a date such as #2024051412)\n",
                   r->data != nullptr && r->data[0] != '\0' ? r->data : "\"\"");
        VYK_exit(VYK_EXIT_BAD_REQUEST);
    }
}

/// The file path searched for the lookup files, for messages.
const char *file_path_text()
{
    const char *path = RES_get("file_path");
    return path != nullptr ? path : "(not set)";
}

/// "prf_dat", then each in_file value in turn: the last one holds.  Without a convention file
/// that knows "prf_dat" no file name of the series can be made: the end (status 10).
void select_conventions()
{
    PrfState &state = prf_state();
    const int found = FILE_set_name(PROFILER_CONVENTION);
    state.convention = PROFILER_CONVENTION;
    const std::vector<std::string> types = resource_words("in_file");
    FILE_from from;  // the conventions keep where the in_file value came from
    RES_get_from("in_file", &from);
    for (const std::string &type : types) {
        if (FILE_set_name_from(type.c_str(), &from) == 0 && type[0] != '@')
            MESS_print(M_WARN, "PRF_main: in_file %s is not a naming convention of the "
                               "convention file; taken as a file name\n", type.c_str());
        state.convention = type;
    }
    if (found == 0 && types.empty()) {
        const char *named = RES_get("name_conv");
        char path[FILE_NAME_MAX + 1];
        FILE_add_path(RES_lookup_dir(RES_convention_file()), RES_convention_file(), path);
        if (FILE_is_file(path))
            MESS_print(M_ERROR, "PRF_main: the naming convention %s of profiler files is not "
                                "in the convention file %s\n", PROFILER_CONVENTION, path);
        else if (named != nullptr)
            MESS_print(M_ERROR, "PRF_main: the naming convention %s of profiler files is not "
                                "known: the convention file %s (-nc %s) does not exist\n",
                       PROFILER_CONVENTION, path, named);
        else
            MESS_print(M_ERROR, "PRF_main: the naming convention %s of profiler files is not "
                                "known: no name_conv in the file path %s (set it with -fp)\n",
                       PROFILER_CONVENTION, file_path_text());
        VYK_exit(VYK_EXIT_NO_FILE);
    }
}

/// Where a lookup file is looked for: the file path, or with none set the working folder and
/// then the installed lookup files.
std::string lookup_path(const char *name)
{
    char path[FILE_NAME_MAX + 1];
    FILE_add_path(RES_lookup_dir(name), name, path);
    return path;
}

/// Whether a lookup file is found where it is looked for.
bool lookup_found(const char *name)
{
    return FILE_is_file(lookup_path(name).c_str()) != 0;
}

/// A lookup file that is not found, or is not a regular file, is named and ends the program
/// (status 10).
[[noreturn]] void missing_lookup(const char *name)
{
    const std::string path = lookup_path(name);
    struct stat sb;
    if (stat(path.c_str(), &sb) == 0 && !S_ISREG(sb.st_mode))
        MESS_print(M_ERROR, "PRF_main: the lookup file %s is not a regular file, not read\n",
                   path.c_str());
    else
        MESS_print(M_ERROR, "PRF_main: the lookup file %s was not found in the file path %s "
                            "(set it with -fp)\n", name, file_path_text());
    VYK_exit(VYK_EXIT_NO_FILE);
}

/// The lookup files every plot reads: the variable table and the units (without them no value
/// is described or converted, and the plot would end as one without values), and the default
/// stroke font when no font list is given.  A missing one ends the program (status 10) before
/// anything is drawn.
void check_lookup_files()
{
    for (const char *name : {"variable.lup", "units.lup"})
        if (!lookup_found(name))
            missing_lookup(name);
    if (RES_get("font_list") == nullptr && !lookup_found(DEFAULT_FONT))
        missing_lookup(DEFAULT_FONT);
}

/// Whether plot_param asks for the lower form of the section.
bool lower_asked()
{
    for (const std::string &word : resource_words("plot_param"))
        if (stricmp(word.c_str(), LOWER_WORD) == 0)
            return true;
    return false;
}

/// Opens a profiler file of any kind and reads its header into info: the handle, or -1.
int open_with_header(const char *filename)
{
    PrfState &state = prf_state();
    int type = 0;
    const int fd = PRF_open(filename, 0, &type);
    if (fd == -1)
        return -1;
    state.info = PRF_info{};
    PRF_getinfo(fd, &state.info);
    return fd;
}

/// The date of a file's header (of its first report for a bulletin file); year -9999 when it
/// has none or cannot be read.
Date header_date(const char *filename)
{
    PrfState &state = prf_state();
    Date date;
    DATE_init(&date);
    const int fd = open_with_header(filename);
    if (fd == -1)
        return date;
    if (!VYK_is_miss(state.info.date.year) && state.info.date.year != 0)
        date = state.info.date;
    PRF_close(fd);
    return date;
}

/// The date of a file whose name carries none: that of its header, when it has one.
void date_from_header(const char *filename)
{
    PrfState &state = prf_state();
    const Date date = header_date(filename);
    if (VYK_is_miss(date.year))
        return;
    state.file_date = state.named_date = date;
    // The series steps by the period of the naming convention, which the file layer learns
    // from a name it makes.
    char name[FILE_NAME_MAX + 1];
    FILE_set_date(&state.file_date, name);
}

/// Where the level map's domain comes from, for messages: the option as the user typed it, or
/// the region file.
std::string domain_source()
{
    if (const char *text = RES_get("plot_domain"))
        return std::string("-pd ") + text;
    if (const char *text = RES_get("region"))
        return std::string("-re ") + text;
    return "the first region of vyk.reg";
}

/// What keeps a decoded domain from carrying the level map ("" when nothing): it must be a
/// domain, of a map projection with formulas, centred on a place the projection shows, and of
/// a positive size.
std::string map_domain_problem(int decoded, const Domain &d)
{
    if (decoded == DOM_INVALID)
        return "not a region or a domain string";
    if (decoded <= 0)
        return "no region in the region file vyk.reg of the file path";
    if (!MAP_proj_drawn(d.proj)) {
        const std::string name = DOM_proj_name(d.proj);
        return "projection " + (name.empty() ? std::to_string(d.proj) : name) +
               " is not a map projection that the program draws";
    }
    if (VYK_is_miss(d.clat) || VYK_is_miss(d.clon))
        return "no centre";
    const auto positive = [](float v) { return std::isfinite(v) && v > 0; };
    if (d.nx < 2 || d.ny < 2 || !positive(d.dx) || !positive(d.dy)) {
        char text[200];
        std::snprintf(text, sizeof text, "its %d x %d points of %g x %g around %g, %g make no "
                      "area (nx and ny above 1, dx and dy above 0)", d.nx, d.ny, d.dx, d.dy,
                      d.clat, d.clon);
        return text;
    }
    const MAP_keep keep;
    MAP_domain(&d);
    float x = 0, y = 0;
    MAP_tran(d.clat, d.clon, &x, &y);
    MAP_limits lim = {};
    MAP_get_limits(&lim);
    if (VYK_is_miss(x) || VYK_is_miss(y))
        return "its centre is not on the projection";
    if (!std::isfinite(lim.x_max - lim.x_min) || !std::isfinite(lim.y_max - lim.y_min))
        return "its size is beyond the projection";
    return "";
}

/// The single-level map: the level into flags 7 and 8, the map domain from the resources.  A
/// level that does not decode ends the program (status 44), and so does a domain that cannot
/// carry the map (status 43).
void level_map(Domain *domain)
{
    PrfState &state = prf_state();
    const char *text = RES_get("level");
    int ltype = VYK_MISS, level = VYK_MISS;
    VAR_dec_level(text, &ltype, &level);
    if (VYK_is_miss(ltype) || VYK_is_miss(level)) {
        MESS_print(M_ERROR, "PRF_main: invalid level: %s (a height such as 3000m_ag or "
                            "1500m, a pressure such as 700mb, or sfc)\n", text);
        VYK_exit(VYK_EXIT_BAD_REQUEST);
    }
    FLAG_set(FLAG_LEVEL, level);
    FLAG_set(FLAG_LEVEL_TYPE, ltype);
    const int decoded = DOM_get_region(domain, 4);
    if (const std::string problem = map_domain_problem(decoded, *domain); !problem.empty()) {
        // A region named (or the first one) is looked for in the region file.
        if (RES_get("plot_domain") == nullptr && !lookup_found(REGION_FILE))
            missing_lookup(REGION_FILE);
        MESS_print(M_ERROR, "PRF_main: %s is not a valid plot domain: %s (see -h for -pd and "
                            "-re)\n", domain_source().c_str(), problem.c_str());
        VYK_exit(VYK_EXIT_BAD_REGION);
    }
    state.plt_type = PRF_PLOT_LEVEL;
}

/// The step of the section's columns: the series step, hourly when it is not known; a step
/// that is not positive cannot make columns, and hourly columns are taken instead.
int64_t column_step()
{
    const int64_t step = FILE_get_skip();
    if (step == VYK_MISS)
        return SECTION_STEP;
    if (step <= 0) {
        MESS_print(M_WARN, "prfdisp: series step of %lld s is not usable; hourly columns\n",
                   static_cast<long long>(step));
        return SECTION_STEP;
    }
    return step;
}

int64_t seconds_of(Date date) { return DATE_num_sec(&date); }

/// Whether the user forced a date (the `hour` resource): a fixed value or a step in any field.
bool date_forced()
{
    Date forced;
    FILE_get_time(&forced);
    for (int field : {forced.year, forced.month, forced.day, forced.hour, forced.min})
        if (field != VYK_MISS)
            return true;
    return false;
}

/// A series over a span ends at the last time at or before the file's date that the forced date
/// allows (-ho 6: the last 06 UTC), as the current and latest files do.  When that is not the
/// date of the file named, the series ends without it, and the user is told.
void fit_forced_date()
{
    PrfState &state = prf_state();
    if (!date_forced() || VYK_is_miss(state.named_date.year))
        return;
    const Date &n = state.named_date;
    char forced[64];
    std::snprintf(forced, sizeof forced, "#%04d%02d%02d%02d%02d", n.year, n.month, n.day,
                  VYK_is_miss(n.hour) ? 0 : n.hour, VYK_is_miss(n.min) ? 0 : n.min);
    // The file layer's fitting builds a name as the current one: the name given stays current.
    char given[FILE_NAME_MAX + 1], built[FILE_NAME_MAX + 1];
    FILE_get_filename(given);
    const int given_type = FILE_get_filename_type();
    FILE_set_current(forced, built);
    Date end;
    FILE_get_date(&end);
    FILE_set_filename(given);
    FILE_set_filename_type(given_type);
    if (VYK_is_miss(end.year) || seconds_of(end) == seconds_of(state.named_date))
        return;
    char from[DATE_LABEL_LEN], to[DATE_LABEL_LEN];
    DATE_make_label(&state.named_date, from);
    DATE_make_label(&end, to);
    MESS_print(M_WARN, "PRF_main: the hour forced by -ho %s ends the section at %s, before the "
                       "file named (%s)\n", RES_get("hour") ? RES_get("hour") : "", to, from);
    state.named_date = end;
    state.file.clear();  // not a file of the series
}

/// The time axis of a series over a span: its files run back (or on) from the file's date, which
/// stands in the last column (the first for a span forward).  Returns the last file column.
int64_t span_axis()
{
    PrfState &state = prf_state();
    fit_forced_date();
    const int64_t span = FILE_num_hour();
    state.col_step = column_step();
    const int64_t last = (span < 0 ? -span : span) / state.col_step;
    state.col_start = seconds_of(state.named_date) - (span < 0 ? last * state.col_step : 0);
    return last;
}

/// The time axis of the files named: from the first time to the last, in columns of the series
/// step or of the largest step that puts every file on a column of its own.  When the time of
/// a file is not known (neither its name nor its header gives it), the files stand in the
/// order named.  Returns the last file column.
int64_t list_axis()
{
    PrfState &state = prf_state();
    state.col_step = column_step();
    state.list_dates.clear();
    FILE_first(&state.named_date);
    char name[FILE_NAME_MAX + 1];
    std::vector<int64_t> times;
    while (FILE_get_next(name)) {
        Date date;
        FILE_get_date(&date);
        if (VYK_is_miss(date.year))
            date = header_date(name);
        state.list_dates.push_back(date);
        if (!VYK_is_miss(date.year))
            times.push_back(seconds_of(date));
    }
    const int64_t files = static_cast<int64_t>(state.list_dates.size());
    if (files == 0 || static_cast<int64_t>(times.size()) < files) {
        state.col_timed = false;
        return files > 0 ? files - 1 : 0;
    }
    const auto [first, last] = std::minmax_element(times.begin(), times.end());
    state.col_start = *first;
    int64_t step = state.col_step;
    for (int64_t t : times)
        step = std::gcd(step, t - *first);
    if ((*last - *first) / step <= SECTION_MAX_COLUMNS)
        state.col_step = step;
    return (*last - *first + state.col_step - 1) / state.col_step;
}

/// The time-height section: one column per step of the series, one before the first file and
/// one after the last; heights from below the ground to 17000 m (7600 m in the lower form).
void time_height(Domain *domain, bool lower)
{
    PrfState &state = prf_state();
    const Section_form &form = lower ? lower_form : normal_form;
    FILE_set_def_hours(SECTION_HOURS);
    FILE_first(&state.named_date);
    state.list = FILE_series_is_list() != 0;
    const int64_t last = state.list ? list_axis() : span_axis();
    domain->proj = SECTION_PROJ;
    domain->clat = -1;
    domain->dx = static_cast<float>(last + 2);
    domain->clon = form.y_origin;
    domain->dy = form.y_extent;
    domain->nx = SECTION_NX;
    domain->ny = SECTION_NY;
    state.dlev = form.dlev;
    PLT_set_view_offsets(SECTION_VIEW[0], SECTION_VIEW[1], SECTION_VIEW[2], SECTION_VIEW[3]);
    MAP_latlon(1, form.y_lines, 0, 0);
}

/// Lists the stations of the file and asks for them; ends the program with status 31 in batch
/// mode or when the answer names none.
void ask_station(const char *file)
{
    PrfState &state = prf_state();
    PRF_list_stations(file);
    if (!FLAG_batch()) {
        char answer[STATION_ANSWER_LEN] = "";
        VYK_prompts("Enter the stations: ", answer, STATION_ANSWER_LEN);
        set_identifiers(words_of(answer));
        if (state.numid > 0)
            return;
    }
    MESS_print(M_ERROR, "No station specified!\n");
    VYK_exit(VYK_EXIT_NO_STATION);
}

/// What keeps the variables set up from being plotted, ", "-separated: the names of the plotted
/// variables that the program does not compute, or the text when it names no plotted variable.
std::string unknown_variables()
{
    PrfState &state = prf_state();
    std::string names;
    bool plotted = false;
    for (int k = 0; k < VAR_get_num(); k++) {
        if (!VAR_is_type_PLOT(k))
            continue;
        plotted = true;
        if (!PRF_is_variable(VAR_get_var(k)))
            names += (names.empty() ? "" : ", ") + std::string(VAR_get_var(k)->name);
    }
    if (plotted)
        return names;
    std::string text(1, '"');
    text.append(state.var_str).push_back('"');
    return text;
}

/// The plot variable: from the resource, the batch default or the menu.  A variable file that
/// cannot be found ends the program (status 10); a variable that the program does not compute
/// ends it when it was given (status 44) and is asked for again when it came from the menu,
/// unless the input has ended (as in batch mode, status 44).  The menu's "back" is asked again
/// too: no menu comes before it.
void obtain_variable()
{
    PrfState &state = prf_state();
    for (;;) {
        const int answer = PRF_prompt_variable();
        if (!state.var_file_opened) {
            MESS_print(M_ERROR, "PRF_main: the variable file was not found in the file path "
                                "%s (set it with -fp)\n", file_path_text());
            VYK_exit(VYK_EXIT_NO_FILE);
        }
        if (answer == 0) {
            MESS_print(M_WARN, "PRF_main: the variable menu is the first: no menu to return to "
                               "(-1 ends the program)\n");
            continue;
        }
        const std::string unknown = unknown_variables();
        if (unknown.empty())
            return;
        char known[PRF_VAR_STR_LEN * 2];
        PRF_variable_names(known, sizeof known);
        MESS_print(M_ERROR, "PRF_main: unknown variable: %s (the program plots %s)\n",
                   unknown.c_str(), known);
        if (state.variable_prompt == 0 || VYK_prompt_ended())
            VYK_exit(VYK_EXIT_BAD_REQUEST);
    }
}

}  // namespace

PrfState &prf_state()
{
    static PrfState s;
    return s;
}

const char *prf_station()
{
    const PrfState &state = prf_state();
    return state.ids.empty() ? "" : state.ids[0].c_str();
}

std::string prf_file_problem(const char *filename)
{
    const std::string name = filename != nullptr ? filename : "";
    const auto cannot_open = [&](const char *why) { return "cannot open " + name + ": " + why; };
    const auto not_profiler = [&](const char *why) {
        return "not a profiler file: " + name + " (" + why + ")";
    };
    if (!FILE_exist(filename))
        return cannot_open("no such file");
    if (FILE_is_dir(filename))
        return cannot_open("a directory");
    if (!FILE_is_file(filename))
        return cannot_open("not a regular file");
    // Opened once and without waiting: what was opened is what is judged (the name may have
    // come to stand for a FIFO or a device since it was looked at).
    const int fd = open(filename, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd == -1)
        return cannot_open(std::strerror(errno));
    struct stat sb;
    const bool regular = fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode);
    close(fd);
    if (!regular)
        return cannot_open("not a regular file");
    if (sb.st_size == 0)
        return not_profiler("empty");
    if (PRF_chktype(filename) == -1) {
        // A netCDF-4 file that could not be read, and a netCDF file whose header the screening
        // refuses, are named so.
        char why[120];
        if (CDF_hdf5_failure(filename, why, sizeof why))
            return name + ": the netCDF-4 file could not be read (" + why + ")";
        const CDF_quiet quiet;
        const bool damaged = CDF_header_ok(filename, "PRF_open") == 0;
        return not_profiler(damaged ? "a damaged netCDF file"
                                    : "neither a bulletin nor a netCDF file");
    }
    return "";
}

std::string prf_station_lines(const char *filename)
{
    // The header of the file stays in info.
    std::string lines;
    if (!PRF_open_file(filename))
        return lines;
    PRF_report report;
    int n = 0;
    char id[PRF_ID_LEN + 2];
    while (PRF_read_next(&report) > 0) {
        std::snprintf(id, sizeof id, "%5s ", report.id);
        lines += id;
        if (++n % STATIONS_PER_LINE == 0)
            lines += '\n';
    }
    if (n == 0 || n % STATIONS_PER_LINE != 0)
        lines += '\n';
    PRF_close_file();
    return lines;
}

const res_type *PRF_res_keys() { return res_key; }

const res_type *PRF_res_positions() { return res_pos; }

int PRF_main(int argc, char **argv)
{
    PrfState &state = prf_state();
    RES_init(argc, argv, res_key, res_pos);
    if (FLAG_help())
        print_help();
    MESS_print_prog("PROFILER DISPLAY PROGRAM");
    refuse_unknown_options();
    refuse_nothing_to_draw();
    check_device();
    check_forced_hour();
    warn_unknown_plot_param();
    check_out_file();
    select_conventions();
    const bool lower = lower_asked();

    char file[FILE_NAME_MAX + 1] = "";
    if (FILE_get_file("Enter the profiler filename: ", file) < 0)
        VYK_exit(VYK_EXIT_NO_FILE);
    state.file = file;
    state.file_typed = FILE_get_filename_type() == 1;
    FILE_get_date(&state.file_date);
    state.named_date = state.file_date;
    if (VYK_is_miss(state.file_date.year))
        date_from_header(file);
    set_identifiers(resource_words("identifier"));

    Domain domain = {};
    DOM_init(&domain);
    if (RES_get("level") != nullptr)
        level_map(&domain);
    else
        time_height(&domain, lower);
    if (state.numid == 0 && state.plt_type == PRF_PLOT_SECTION)
        ask_station(file);

    obtain_variable();
    check_lookup_files();
    // A batch run, and one whose input has ended (answered as batch mode), leaves its window to
    // a process of its own in the background: the run ends at once.
    PLT_set_detach(1);
    // A plot that could not open ends the run with the status of its cause; the plot's output
    // (the device file or an image dump) that could not be written is a failure of the run; a
    // plot without data ends the program in the plot.
    if (PRF_plot(&domain) != 0) {
        const int failure = PLT_get_failure();
        return failure != VYK_EXIT_OK ? failure : VYK_EXIT_GRAPHICS;
    }
    return VYK_EXIT_OK;
}

int PRF_prompt_variable()
{
    PrfState &state = prf_state();
    if (!state.var_file_opened)
        state.var_file_opened = VAR_open_file(nullptr) != 0;
    VAR_read_menu();
    if (state.variable_prompt == 0)
        return 0;

    int answer;
    if (const char *variable = RES_get("variable")) {
        if (strfcpy(state.var_str, variable) < std::strlen(variable))
            MESS_print(M_WARN, "PRF_prompt_variable: variable cut to %d characters: %s\n",
                       PRF_VAR_STR_LEN - 1, state.var_str);
        state.variable_prompt = 0;
        answer = 1;
    } else if (FLAG_batch()) {
        strfcpy(state.var_str, BATCH_VARIABLE);
        state.variable_prompt = 0;
        answer = 1;
    } else {
        // A bare Return (and the end of the input) takes the batch-mode variable.
        strfcpy(state.var_str, BATCH_VARIABLE);
        answer = VAR_menu("\n        Variable Menu\n", "Enter the variable: ", state.var_str, 3);
    }
    if (answer == 0)
        return 0;
    if (answer < 0 && answer != VYK_MISS)
        VYK_exit(VYK_EXIT_OK);
    VAR_setup(nullptr, state.var_str);
    return answer;
}

int PRF_set_prompt_variable(int val)
{
    PrfState &state = prf_state();
    state.variable_prompt = val;
    return 0;
}

int PRF_list_stations(const char *filename)
{
    PrfState &state = prf_state();
    const std::string lines = prf_station_lines(filename);
    if (lines.empty())
        return 0;  // the file cannot be opened
    MESS_print(M_MESS, "\nDate: %s\n", state.info.datim);
    MESS_print(M_MESS, "\nAvailable stations:\n");
    MESS_print(M_MESS, "%s", lines.c_str());
    return 0;
}

int PRF_open_file(const char *filename)
{
    PrfState &state = prf_state();
    state.prf_fd = open_with_header(filename);
    state.stat_num = 0;
    return state.prf_fd == -1 ? 0 : 1;
}

int PRF_read_next(PRF_report *report)
{
    PrfState &state = prf_state();
    const int r = PRF_read(state.prf_fd, report, 0, &state.stat_num);
    state.stat_num++;
    return r;
}

int PRF_rewind_file()
{
    PrfState &state = prf_state();
    state.stat_num = 0;  // the wrappers read by their own counter: it starts again too
    return PRF_rewind(state.prf_fd);
}

void PRF_close_file()
{
    PrfState &state = prf_state();
    PRF_close(state.prf_fd);
    state.prf_fd = -1;
}

int PRF_read_station(const char *filename, const char *id, PRF_report *report)
{
    const int fd = open_with_header(filename);
    if (fd == -1)
        return 0;
    int counter = 0;
    while (PRF_read(fd, report, 0, &counter) > 0) {
        if (stricmp(report->id, id) == 0) {
            PRF_print_report(M_OUT4, report);
            PRF_close(fd);
            return 1;
        }
        counter++;
    }
    PRF_close(fd);
    return 0;
}
