// The profiler display program: its resources and its run.  After the help and the checks of
// what the user asked for (prf_check.cpp), it takes the naming convention of the profiler files,
// the file and its date, the plot mode with its domain (a time-height section of one station, or
// a map of every station at one level: prf_section.cpp), the station and the plot variable;
// then the plot (prf_plot.cpp).  The program state lives here and is shared with the plot
// through prf_disp_internal.h; the open profiler file and the station listing are prf_wrap.cpp's.
#include "prf_disp_internal.h"
#include "vykplot.h"
#include "vykresrc.h"
#include "vykvar.h"
#include "vyk_state_internal.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

/// Longest answer to the station prompt.
constexpr int STATION_ANSWER_LEN = 80;
/// The batch-mode plot variable: wind barbs.
constexpr const char *BATCH_VARIABLE = "wbrb";
/// The naming convention of profiler files.
constexpr const char *PROFILER_CONVENTION = "prf_dat";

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

/// An end of the program taken back to PRF_main, which returns its status.
struct PrfEnd {
    int status;
};
[[noreturn]] void take_end(int status) { throw PrfEnd{status}; }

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

/// "prf_dat", then each in_file value in turn: the last one holds.  Without a convention file
/// that knows "prf_dat" no file name of the series can be made: the end (status 10).
void select_conventions()
{
    PrfState &state = prf_state();
    const int found = FILE_set_name(PROFILER_CONVENTION);
    state.convention = PROFILER_CONVENTION;
    const std::vector<std::string> types = prf_resource_words("in_file");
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
                       PROFILER_CONVENTION, prf_file_path_text());
        VYK_exit(VYK_EXIT_NO_FILE);
    }
}

/// Lists the stations of the file and asks for them; ends the program with status 31 in batch
/// mode or when the answer names none, and with status 10 when no message of the file could be
/// read (its warnings said why).
void ask_station(const char *file)
{
    PrfState &state = prf_state();
    PRF_list_stations(file);
    if (const std::string nothing = prf_nothing_read(file); !nothing.empty()) {
        MESS_print(M_ERROR, "PRF_main: no profiler file could be read: %s\n", nothing.c_str());
        VYK_exit(VYK_EXIT_NO_FILE);
    }
    if (!FLAG_batch()) {
        char answer[STATION_ANSWER_LEN] = "";
        VYK_prompts("Enter the stations: ", answer, STATION_ANSWER_LEN);
        set_identifiers(prf_words_of(answer));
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
                                "%s (set it with -fp)\n", prf_file_path_text());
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

/// The run of PRF_main: the statuses of the README; the program's ends in the library arrive
/// through VYK_exit.
int run(int argc, char **argv)
{
    PrfState &state = prf_state();
    RES_init(argc, argv, res_key, res_pos);
    if (FLAG_help())
        prf_print_help(res_key, res_pos);
    MESS_print_prog("PROFILER DISPLAY PROGRAM");
    prf_check_request();
    select_conventions();
    const bool lower = prf_lower_asked();

    char file[FILE_NAME_MAX + 1] = "";
    FILE_get_file("Enter the profiler filename: ", file);  // none found: status 10
    state.file = file;
    state.file_typed = FILE_get_filename_type() == 1;
    FILE_get_date(&state.file_date);
    state.named_date = state.file_date;
    if (VYK_is_miss(state.file_date.year))
        prf_date_from_header(file);
    set_identifiers(prf_resource_words("identifier"));

    Domain domain = {};
    DOM_init(&domain);
    if (RES_get("level") != nullptr)
        prf_level_map(&domain);
    else
        prf_time_height(&domain, lower);
    if (state.numid == 0 && state.plt_type == PRF_PLOT_SECTION)
        ask_station(file);

    obtain_variable();
    prf_check_lookup_files();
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

}  // namespace

std::vector<std::string> prf_words_of(const char *text)
{
    const word_list list(text, ',');
    return {list.begin(), list.end()};
}

std::vector<std::string> prf_resource_words(const char *name)
{
    const word_list list = RES_word_list(name);
    return {list.begin(), list.end()};
}

PrfState &prf_state()
{
    return vyk::state_record<PrfState>();
}

const char *prf_station()
{
    const PrfState &state = prf_state();
    return state.ids.empty() ? "" : state.ids[0].c_str();
}

const res_type *PRF_res_keys() { return res_key; }

const res_type *PRF_res_positions() { return res_pos; }

int PRF_main(int argc, char **argv)
{
    // Every end of the program comes back here as its status (the foreground's end when a batch
    // run leaves its window to the background, and a loop window program that does not answer,
    // included), so that the caller's process and its handler are its own again when the run
    // is over; the outputs the run leaves unfinished are removed at the process's exit, as at
    // any end.
    // The caller's handler is put back however the run ends, an exception of another kind
    // included.
    struct CallersEnd {
        VYK_exit_fn fn;
        ~CallersEnd() { VYK_set_exit_fn(fn); }
    } const callers{VYK_set_exit_fn(take_end)};
    try {
        return run(argc, argv);
    } catch (const PrfEnd &end) {
        return end.status;
    }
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

