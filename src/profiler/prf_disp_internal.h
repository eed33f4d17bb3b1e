// prf_disp_internal.h: what the files of the profiler display program share.  The program
// (prf_disp.cpp) runs the steps in order; each of the other files does one of them:
//   - prf_help.cpp: the help (-h), the device and image lines made from the kernel's rows;
//   - prf_check.cpp: what the user asked for, checked before anything is looked for or drawn;
//   - prf_section.cpp: the plot mode and its domain (the time-height section's axes, the level
//     map's domain);
//   - prf_wrap.cpp: the program's one open profiler file, its header and date, and the station
//     listing;
//   - prf_plot.cpp: the plot, which reads the program state on every pass.
// The program state is one record, filled before the first plot; the plot keeps the date and
// header of the files it reads in it.
//
// Results as the functions say; a request that cannot be met ends the program through VYK_exit
// with a status of vykproc.h, after a message naming it.
#ifndef PRF_DISP_INTERNAL_H
#define PRF_DISP_INTERNAL_H

#include "vykprf.h"
#include "vykresrc.h"

#include <cstdint>
#include <string>
#include <vector>

/// Plot modes.
enum PRF_plot_mode {
    PRF_PLOT_LEVEL = 71,    // every station of one file at one level, on a map
    PRF_PLOT_SECTION = 73,  // time-height section of one station over a file series
};

/// Longest variable text (var_str holds it and the end).
constexpr int PRF_VAR_STR_LEN = 80;

/// The program's state with its start values.
struct PrfState {
    int plt_type = PRF_PLOT_SECTION;
    int numid = -1;                    // identifiers in ids (0 or more once read)
    std::vector<std::string> ids;      // station identifiers; the first is plotted
    float dlev = 500;                  // height step of the section, m
    // The section's time axis: file column 0 stands for col_start (seconds since 1970) and
    // one column follows every col_step seconds; without col_timed (files named whose times
    // are not all known) the files stand in the order named, one a column.
    bool col_timed = true;
    int64_t col_start = 0;
    int64_t col_step = 3600;
    bool list = false;                 // the section's files are the names given
    std::vector<Date> list_dates;      // their dates (from the name, else the header)
    int variable_prompt = 1;           // the variable is still to be obtained
    bool var_file_opened = false;      // the variable file was opened (first prompt)
    char var_str[PRF_VAR_STR_LEN] = "";  // the variable text
    std::string convention;            // the naming convention of the file series
    std::string file;                  // the profiler file named (or found) at the start
    bool file_typed = false;           // file is a name the user gave (command line, prompt)
    Date named_date = {};              // its date (year -9999 when it is not known)
    Date file_date = {};               // date of the profiler file in use
    PRF_info info = {};                // header of the last profiler file opened
    int prf_fd = -1;                   // the file opened through the wrappers
    int stat_num = 0;                  // its record counter
};

/// The one program state of the process.
PrfState &prf_state();

/// The station of the time-height section: the first identifier named ("" when none).
const char *prf_station();

/// What keeps a profiler file from being read, as a message: "cannot open NAME: why" (no such
/// file, a directory, not a regular file, the system's reason), "not a profiler file: NAME
/// (why)" (empty, a damaged netCDF file, neither a bulletin nor a netCDF file) or what
/// prf_nothing_read says; "" when it can be read.
std::string prf_file_problem(const char *filename);

/// "NAME gives no report: every message of it was skipped" for a file whose every message the
/// reader refuses (as bulletins of an edition not read), read through without a warning; ""
/// for any other.
std::string prf_nothing_read(const char *filename);

/// The station identifiers of a file as the listing prints them: 13 a line, each line ended
/// ("\n" for a file without stations); "" when the file cannot be opened.  The file's header
/// is left in the state's info.
std::string prf_station_lines(const char *filename);

/// Who speaks in the program's messages.
constexpr const char *PRF_WHO = "PRF_main";
/// The region file of the level map's regions.
constexpr const char *PRF_REGION_FILE = "vyk.reg";
/// The plot_param word of the section's lower form.
constexpr const char *PRF_LOWER_WORD = "lower";

/// The words of a ','-separated text (none for NULL).
std::vector<std::string> prf_words_of(const char *text);
/// The words of a ','-separated resource (none when it is not set).
std::vector<std::string> prf_resource_words(const char *name);

// The help (prf_help.cpp).
/// Prints the usage, the resources' help and the program's own values; ends with status 0.
[[noreturn]] void prf_print_help(const res_type *keys, const res_type *positions);
/// The program's own help lines (after the resources'), each ended by a line end: the device
/// letters and items and the image types from the kernel's rows, then the plot parameters,
/// levels and regions.
std::string prf_help_lines();

// The checks (prf_check.cpp).  Each ends the program with a message and its status when the
// request cannot be met.
/// Options nobody takes and a defaults file named with -df that could not be read; the values
/// of the options the program reads; a run that would draw nothing; the device word and its
/// items; plot_param words nobody takes (a warning); out_file entries that are no image dump.
void prf_check_request();
/// The lookup files every plot reads (status 10 when one is missing).
void prf_check_lookup_files();
/// Whether a lookup file is found where it is looked for.
bool prf_lookup_found(const char *name);
/// A lookup file that is not found, or is not a regular file, is named; status 10.
[[noreturn]] void prf_missing_lookup(const char *name);
/// The file path searched for the lookup files, for messages.
const char *prf_file_path_text();

// The plot mode (prf_section.cpp).
/// Whether plot_param asks for the lower form of the section.
bool prf_lower_asked();
/// The single-level map: the level into flags 7 and 8 and the map domain from the resources.  A
/// level that does not decode ends the program (status 44), a domain that cannot carry the map
/// too (status 43).
void prf_level_map(Domain *domain);
/// The time-height section: its domain, the time axis of the series and the height lines.
void prf_time_height(Domain *domain, bool lower);

// The open file and its header (prf_wrap.cpp).
/// Opens a profiler file of any kind and reads its header into the state's info: the handle,
/// or -1.
int prf_open_with_header(const char *filename);
/// The date of a file's header (of its first report for a bulletin file); year -9999 when it
/// has none or cannot be read.
Date prf_header_date(const char *filename);
/// The date of a file whose name carries none: that of its header, when it has one (the named
/// and the file date of the state).
void prf_date_from_header(const char *filename);

#endif
