// vykresrc.h: the resource kinds, their declaration rows, the resource list, defaults files and
// the value conversions.
//
// Results: 0 for success and -1 for failure (a value that does not convert, a defaults file that
// cannot be read) after a message; RES_get and the other lookups the value, or NULL when the
// resource is not set.
#ifndef VYKRESRC_H
#define VYKRESRC_H

#include "vykbase.h"
#include "vykdate.h"
#include "vykfile.h"
#include "vykstr.h"

#include <cstddef>
#include <string>

/// The catalogue of resource kinds from which every program picks the ones it accepts.
enum res_type {
    RES_null = 0, RES_age, RES_background, RES_batch, RES_bin_path, RES_bull_file, RES_city_file,
    RES_color_cgrid, RES_color_clabel, RES_color_cloud, RES_color_cmap, RES_color_cont,
    RES_color_conts, RES_color_data, RES_color_echo, RES_color_fill, RES_color_front,
    RES_color_grid, RES_color_hodo, RES_color_hodtxt, RES_color_label, RES_color_labels,
    RES_color_line, RES_color_map, RES_color_pop, RES_color_rep, RES_color_sound,
    RES_color_table, RES_color_text, RES_color_therm, RES_color_thrmtxt, RES_color_wind,
    RES_color_wx, RES_command, RES_commands, RES_con_base, RES_con_bases, RES_con_interval,
    RES_con_intervals, RES_con_path, RES_current, RES_data_path, RES_data_src, RES_default,
    RES_draw, RES_decode_hour, RES_device, RES_file_param, RES_file_path, RES_filename,
    RES_filenames, RES_font_list, RES_forecast, RES_geometry, RES_grid_num, RES_grid_path,
    RES_grid_type, RES_help, RES_hour, RES_icon, RES_identifier, RES_identifiers,
    RES_identifierp, RES_image_path, RES_in_file, RES_in_files, RES_ingest_port, RES_ingestor,
    RES_input, RES_label, RES_labels, RES_level, RES_map_file, RES_message, RES_model, RES_name,
    RES_name_conv, RES_num_grid, RES_num_hour, RES_object_param, RES_out_file, RES_out_files,
    RES_output, RES_parameter, RES_plot_domain, RES_plot_format, RES_plot_param, RES_plot_range,
    RES_plot_scale, RES_plot_type, RES_plot_types, RES_position, RES_product, RES_program,
    RES_raw_path, RES_read_conf, RES_region, RES_save_param, RES_stat_prior, RES_state,
    RES_table, RES_time, RES_title, RES_unit, RES_values, RES_variable, RES_watch_path,
    RES_window_num, RES_color_watch, RES_log_file, RES_grid_domain, RES_inputg, RES_text_path,
    RES_model_path, RES_sat_path
};
static_assert(RES_sat_path == 114);

/// How a resource's text is turned into a value.
enum DEF_convert {
    CV_none = 0, CV_bool, CV_int, CV_short, CV_long, CV_float, CV_string, CV_strcpy, CV_path,
    CV_mess, CV_draw, CV_current, CV_hour, CV_region, CV_name, CV_ingestor, CV_file_param,
    CV_device, CV_plot_type, CV_color, CV_domain, CV_strings, CV_batch, CV_help
};
static_assert(CV_help == 23);

/// Most kinds one program accepts in its two lists together.
constexpr int RES_MAX_DEF = 74;

/// One declaration row: how one accepted kind is named, found and converted.
struct RES_defobj {
    const char *def;  // resource name; "" for a kind without a row; NULL ends a table
    const char *env;  // environment variable
    const char *cmd;  // option abbreviation without the '-'; NULL for a positional kind
    int slot;         // positional slot 1 to 10 (10 takes every word no other slot takes); 0 keyed
    DEF_convert cvt;  // conversion kind
    void *out;        // where a start-up conversion stores its value; NULL in catalogue rows
    int *num;         // word count of a CV_strings value; NULL in catalogue rows
};

/// One resource of the process-wide list.
struct resource {
    int index;        // row of the declaration that last set it; -9999 for a free-form resource
    char *name;       // compared exactly
    char *data;       // value; NULL for a resource given without one
    DEF_convert cvt;  // kind of the declaration that last set it (CV_string when free-form)
    resource *next;
    int origin;       // where the value came from (FILE_origin): FILE_TYPED unless set otherwise
};
typedef resource res_obj;

// The resource list and the catalogue (res.cpp).
int RES_put(const char *name, const char *value);
int RES_list();
int RES_new(int index, const char *name, const char *data, DEF_convert cvt);
int RES_append(int index, const char *name, const char *data, DEF_convert cvt);
/// RES_new for a value that came from origin (FILE_origin): the value keeps it, so that the
/// places that open a file or run a command by it know whether the user typed it.
int RES_new_from(int index, const char *name, const char *data, DEF_convert cvt, int origin);
const char *RES_get(const char *name);
/// Where the value of a resource came from (FILE_origin); FILE_TYPED for a resource not set.
int RES_get_origin(const char *name);
/// Where the value of a resource came from, into from (with the usual description of that
/// origin, for messages); returns the origin.  A text taken from the value (a word of it, the
/// part after a comma) comes from there too.
int RES_get_from(const char *name, FILE_from *from);
/// The last guard of the commands that FILE_open runs: the origin of the first value that the
/// user did not type and that holds text (FILE_TYPED when none does), into from.  Only a
/// refusal may rest on it: a text that no untyped value holds is not thereby typed; where a
/// name came from travels with it from the resource it was taken from (RES_get_from).
int RES_untyped_holder(const char *text, FILE_from *from);
int RES_getvals(const char *name, int *paramc, char ***paramv);
/// The words of a resource, split as RES_getvals splits them, in a list that releases them:
/// none when the resource is not set or has no value.
word_list RES_word_list(const char *name);
/// The first resource of the list, in order of creation (NULL when empty).
const resource *RES_first();
int RES_setCL(int argc, char **argv);
const char *RES_get_prog();
/// The program's base name copied into prog (at most size - 1 characters; 0 stands for
/// FILE_NAME_MAX + 1 bytes), or into new storage owned by the caller when prog is NULL (NULL
/// when no storage could be had).
char *RES_get_progname(char *prog, size_t size = 0);
int RES_fill_obj(RES_defobj *obj, const char *def, const char *env, const char *cmd,
                 DEF_convert cvt, void *out, int *num);
int RES_fill_obj(RES_defobj *obj, const char *def, const char *env, int slot, DEF_convert cvt,
                 void *out, int *num);
int RES_enter(RES_defobj *obj, res_type key);
int RES_help_item(res_type res);
int RES_help_print(const char *name, const res_type *res_key, const res_type *res_pos);

// Decoding and start-up (res_decode.cpp).
/// Decodes the program's resources, then gives the file path its default
/// (RES_default_file_path).  1.
int RES_init(int argc, char **argv, const res_type *res_key, const res_type *res_pos);
int RES_decode(const char *progname, const char *cls, int argc, char **argv,
               RES_defobj *def_table);
/// The k-th keyed option (from 0, as typed) of the last command line decoded that no
/// declaration of the program matched; it was kept as a free-form resource.  NULL past the last.
const char *RES_unknown_option(int k);
/// The defaults file that the user named with -df on the command line (a path of that one file,
/// tags and loop windows aside) and that could not be read when the last command line was
/// decoded (RES_init names it, with the system's reason); NULL when there is none.  Any other
/// item of a defaults path that cannot be opened contributes nothing, without a message.
const char *RES_unread_defaults();

// The default of the file path (res_path.cpp).
/// Where the lookup files are when the user set no file path: the working directory when it
/// holds the naming-convention file (name_conv, or the one the name_conv resource names; NULL is
/// returned); else the working directory first and, for each lookup file it lacks, the
/// share/vyk/etc installed with the library, found from the shared library's folder or the
/// program's, or where the build installs it, when it holds that file (that folder is returned).
/// The file path stays unset.  A file path that is set is returned as it is; NULL when nothing
/// was found.
const char *RES_default_file_path();
/// The folder to join a lookup file's name to (FILE_add_path): the file path when set; else
/// NULL (the working directory), or the installed lookup folder (RES_default_file_path) when
/// the working directory lacks the file and that folder holds it.
const char *RES_lookup_dir(const char *name);
/// The naming-convention file the lookup files are known by: the one the name_conv resource
/// names, else "name_conv".
const char *RES_convention_file();

// Value conversions (res_conv.cpp).  `size` is the size of a CV_strcpy destination buffer;
// 0 stands for FILE_NAME_MAX + 1 bytes.
int RES_conv_data(const char *data, void *out, DEF_convert cvt, size_t size = 0);
/// RES_conv_data of a resource's value, which keeps the resource's origin (a log file of a
/// message setting that the user did not type writes only where such a name may).  0 for none.
int RES_conv_resource(const resource *r, void *out, DEF_convert cvt, size_t size = 0);
int RES_getval(const char *name, void *data, DEF_convert cvt, size_t size = 0);
/// The workstation type that a device word names by its first letter, any case: 'P' PostScript
/// (4), 'H' or 'Q' HP-GL/2 (5), 'M' the metafile (3), 'W' the loop window (6); the own window (1)
/// for any other word and for none.  The graphics kernel's device rows carry the same letters.
int RES_set_device(const char *str);
/// Whether text is a draw list: every comma-separated item a word of the `draw` resource,
/// with or without a sign.
bool RES_is_draw_list(const char *text);
/// Whether a word is one of the words of a conversion that reads words: a plot type
/// (CV_plot_type), a file parameter (CV_file_param) or a word of the draw list with or without
/// its sign (CV_draw); false for any other conversion.
bool RES_is_word(DEF_convert cvt, const char *word);
/// The words of such a conversion, ", "-separated, for messages; "" for any other.
std::string RES_words(DEF_convert cvt);
/// The word of a plot component (PLOT_TEXT_UL to PLOT_BORD, vykflag.h) in the draw list
/// ("text_ul", "data", ...); "" for any other number.
const char *RES_draw_word(int component);
/// Reads the text of a forced file time (the `hour` resource) into date, every field not given
/// being -9999.  Returns 0 for a forced time: a text read to its end that forces a field, each
/// field a value that a date holds (a month of 1 to 12, a day of 1 to 31, an hour of 0 to 23, a
/// minute of 0 to 59, a year of up to four digits) or a step of days, hours or minutes (not of
/// 0, not longer than a day or an hour, an offset that keeps every step within the day or the
/// hour); 1 for a text that is none ("25", "abc", "6x", "", an hour step of 0, -301), the fields
/// as far as read; -1 when text or date is none.
int RES_hour_date(const char *text, Date *date);

// Defaults files and environment lookup (def_read.cpp).
constexpr int DEF_KEY_LEN = 50;     // key buffer of DEF_get: 49 characters and the end
constexpr int DEF_VALUE_LEN = 200;  // value buffer of DEF_get and DEF_env
int DEF_open(const char *filename);
/// DEF_open for a file that may come with a directory from anywhere (the current directory of
/// the built-in defaults path): a file that is not the user's own, or that group or others may
/// write, is not read (one warning, -1).
int DEF_open_owned(const char *filename);
int DEF_close();
int DEF_prog();
int DEF_name(const char *name);
int DEF_title(const char *title);
int DEF_clr_tag();
int DEF_tag(const char *str);
int DEF_get(char *resrc, char *value);
int DEF_cmp(const char *resrc, const char *string);
int DEF_valid(const char *string);
int DEF_parse_name(const char *str, char *ostr);
int DEF_env(const char *resrc, const char *env, char *value);

#endif
