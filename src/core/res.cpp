// The resource list and the catalogue of resource kinds.
//
// Every setting of a program is a named text resource.  The list keeps them in order of creation
// behind a fixed head record; records are never removed, and a value is released only when it is
// replaced.  The catalogue holds the declaration row of every kind a program may accept: its
// name, environment variable, option abbreviation or positional slot, conversion and help.
#include "vykbase.h"
#include "vykmess.h"
#include "vykstr.h"
#include "vykfile.h"
#include "vykproc.h"
#include "vykresrc.h"
#include "vyk_state_internal.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// The component's state; the member initialisers are the start values.
struct State {
    // Head of the list: find_res, RES_untyped_holder, RES_list and RES_first all walk from here
    // through next, so creation order is the order they see. Records leave the list only in
    // reset_record, which frees them all at once.
    resource *first = nullptr;  // the list, in order of creation
    // Tail of the list, so add_res appends without a walk. It is NULL exactly when first is NULL,
    // and add_res sets both on the first record.
    resource *last = nullptr;
    // The remembered command line.
    int cl_argc = 0;
    // RES_setCL stores the pointer itself, not a copy of the strings, so RES_get_prog reads
    // argv[0] from the caller's array each time it is asked.
    char **cl_argv = nullptr;  // the caller's
};

// A fresh list: the records and their texts freed.
void reset_record(State &st)
{
    // next is read before r is freed, because r->next cannot be read once r is gone.
    for (resource *r = st.first, *next; r; r = next) {
        next = r->next;
        free(r->name);
        free(r->data);
        free(r);
    }
    vyk::fresh(st);
}
State &state() { return vyk::state_record<State>(); }

// One catalogue row with its help.
struct Row {
    // The kind picks this row's slot in row_index. Where two rows give the same kind,
    // make_row_index keeps the later one, so the earlier row could never be found.
    res_type kind;
    const char *def;
    const char *env;
    const char *cmd;   // option abbreviation; NULL for a positional kind
    // Rows with a cmd are keyed and use 0 here. Rows without a cmd are positional and keep this
    // number, which RES_enter hands on through the positional RES_fill_obj.
    int slot;          // positional slot; 0 for a keyed kind
    DEF_convert cvt;
    const char *arg;   // help argument
    // Four rows have NULL text: plot_domain, grid_domain, region and object_param. RES_help_item
    // prints each of them in its own case, because the default case passes text to %s.
    const char *text;  // one-line help text; NULL where the help has several lines
};

// In the order in which the catalogue is searched: where two rows share an abbreviation the
// first one is met first.
constexpr Row rows[] = {
    {RES_help, "help", "vykhelp", "h", 0, CV_help, "-h", "Print this help"},
    {RES_batch, "batch", "vykbatch", "ba", 0, CV_batch, "-ba", "Run program in batch mode"},
    {RES_message, "message", "vykmess", "me", 0, CV_mess, "-me level", "Message level to be displayed:"},
    {RES_ingestor, "ingestor", "vykingestor", "di", 0, CV_ingestor, "-di name", "Ingestor type: vyk,whole,split,ldm,none"},
    {RES_name_conv, "name_conv", "vyknameconv", "nc", 0, CV_name, "-nc type", "Naming convention file name"},
    {RES_in_files, "in_file", "vykinfile", "if", 0, CV_string, "-if type[,...]", "Input data file type"},
    {RES_in_file, "in_file", "vykinfile", "if", 0, CV_string, "-if type", "Input data file type"},
    {RES_out_file, "out_file", "vykoutfile", "of", 0, CV_string, "-of type", "Output file type"},
    {RES_input, "input", "vykin", "in", 0, CV_string, "-in type", "Type of input"},
    {RES_inputg, "input", "vykin", "inp", 0, CV_string, "-inp type", "Type of input"},
    {RES_output, "output", "vykout", "ou", 0, CV_string, "-ou type", "Type of output"},
    {RES_file_path, "file_path", "vykfile", "fp", 0, CV_path, "-fp path", "File path"},
    {RES_data_path, "data_path", "vykdata", "dp", 0, CV_path, "-dp path", "Raw data path"},
    {RES_con_path, "con_path", "vykcon", "cp", 0, CV_path, "-cp path", "Converted data path"},
    {RES_raw_path, "raw_path", "dadodu", "rp", 0, CV_path, "-rp path", "Raw files path"},
    {RES_grid_path, "grid_path", "vykgrid", "gp", 0, CV_path, "-gp path", "Gridded data path"},
    {RES_watch_path, "watch_path", "vykwatch", "wp", 0, CV_path, "-wp path", "Watch file data path"},
    {RES_image_path, "image_path", "vykimage", "ip", 0, CV_string, "-ip path", "Image file path"},
    {RES_text_path, "text_path", "vyktext", "tp", 0, CV_path, "-tp path", "Text file path"},
    {RES_model_path, "model_path", "vykmpath", "mp", 0, CV_path, "-mp path", "Model file path"},
    {RES_sat_path, "sat_path", "vyksat", "sp", 0, CV_path, "-sp path", "Satellite file path"},
    {RES_map_file, "map_file", "vykmap", "mf", 0, CV_string, "-mf file[,file]", "Map database files"},
    {RES_bull_file, "bull_file", "vykbullfile", "bf", 0, CV_string, "-bf file", "Bulletin file name"},
    {RES_log_file, "log_file", "vyklog", "lf", 0, CV_string, "-lf file", "Log file name"},
    {RES_city_file, "city_file", "vykcity", "cf", 0, CV_string, "-cf file", "City database file name"},
    {RES_file_param, "file_param", "vykfileparam", "pf", 0, CV_file_param, "-pf param", "File parameters: use,calc,over,app"},
    {RES_current, "current", "vykcurrent", "cu", 0, CV_current, "-cu [hour]", "Use current data file"},
    {RES_hour, "hour", "vykhour", "ho", 0, CV_hour, "-ho hour", "Actual hour of the file"},
    {RES_num_hour, "num_hour", "vyknumhour", "nh", 0, CV_string, "-nh hour[,step]", "Number of hours to view"},
    {RES_decode_hour, "decode_hour", "vykdecode", "dh", 0, CV_string, "-dh hour", "Actual hour to decode"},
    {RES_model, "model", "vykmodel", "mo", 0, CV_string, "-mo model", "Specific model to use"},
    {RES_grid_type, "grid_type", "vykgridtype", "gt", 0, CV_int, "-gt number", "Specific grid type (number) to use"},
    {RES_grid_num, "grid_num", "vykgridnum", "gn", 0, CV_string, "-gn number", "Specific grid index in file to use"},
    {RES_identifier, "identifier", "vykident", "id", 0, CV_string, "-id ident", "Specific station identifier"},
    {RES_product, "product", "vykproduct", "ph", 0, CV_string, "-ph header", "Specific product header"},
    {RES_forecast, "forecast", "vykforecast", "fc", 0, CV_string, "-fc type", "Specific forecast product"},
    {RES_state, "state", "vykstate", "st", 0, CV_string, "-st state", "Specific state to parse"},
    {RES_plot_domain, "plot_domain", "vykdomain", "pd", 0, CV_domain, "-pd region or [proj],clat,clon[,nx,ny][,dx,dy]", nullptr},
    {RES_grid_domain, "grid_domain", "vykgrddomain", "gd", 0, CV_domain, "-gd region or [proj],clat,clon[,nx,ny][,dx,dy]", nullptr},
    {RES_region, "region", "vykregion", "re", 0, CV_region, "-re region or [proj],clat,clon[,nx,ny][,dx,dy]", nullptr},
    {RES_time, "time", "vyktime", "ft", 0, CV_string, "-ft time", "Forecast time to be plotted or contoured"},
    {RES_level, "level", "vyklevel", "le", 0, CV_string, "-le level", "Vertical level to be plotted or contoured"},
    {RES_variable, "variable", "vykvar", "va", 0, CV_string, "-va var", "Variable to be plotted or contoured"},
    {RES_stat_prior, "stat_prior", "vykprior", "pr", 0, CV_int, "-pr prior", "Priority of stations used in the plot"},
    {RES_object_param, "object_param", "vykobject", "oa", 0, CV_string, "-oa smooth[,radinf,pass,conv,min]", nullptr},
    {RES_con_interval, "con_interval", "vykconint", "in", 0, CV_float, "-in intrvl", "Contour interval"},
    {RES_plot_type, "plot_type", "vykplot", "pl", 0, CV_plot_type, "-pl type", "Plot type: cf,lcf,ln,dln,ndln,value,none"},
    {RES_draw, "draw", "vykdraw", "dr", 0, CV_draw, "-dr param[,...]", "Draw components: text,data,sum,map,none"},
    {RES_parameter, "parameter", "vykparam", "pa", 0, CV_string, "-pa param[,...]", "Program parameters"},
    {RES_table, "table", "vyktable", "ta", 0, CV_bool, "-ta", "Prints a table"},
    {RES_plot_scale, "plot_scale", "vykscale", "sc", 0, CV_float, "-sc scale", "Text and wind vector scale factor"},
    {RES_con_base, "con_base", "vykconbase", "cb", 0, CV_float, "-cb base", "Color fill contour/vector base value"},
    {RES_plot_format, "plot_format", "vykformat", "fm", 0, CV_string, "-fm format", "Numeric format"},
    {RES_plot_param, "plot_param", "vykpltparam", "pp", 0, CV_string, "-pp param", "Plot parameters"},
    {RES_label, "label", "vyklabel", "la", 0, CV_string, "-la label", "Plot labels"},
    {RES_color_table, "color_table", "vykclrtbl", "ct", 0, CV_string, "-ct file", "Color table file name"},
    {RES_background, "background", "vykback", "bg", 0, CV_string, "-bg clr", "Background color"},
    {RES_color_text, "color_text", "vykclrtext", "cot", 0, CV_string, "-cot clr", "Text color"},
    {RES_color_data, "color_data", "vykclrdata", "cod", 0, CV_string, "-cod clr", "Data plotting color"},
    {RES_color_map, "color_map", "vykclrmap", "com", 0, CV_string, "-com clr", "line map color"},
    {RES_color_grid, "color_grid", "vykclrgrid", "cogr", 0, CV_string, "-cogr clr", "grid color"},
    {RES_color_line, "color_line", "vykclrln", "coln", 0, CV_string, "-coln clr", "Lat-lon line color"},
    {RES_color_cmap, "color_cmap", "vykclrcmap", "cocm", 0, CV_string, "-cocm clr", "Fill map color"},
    {RES_color_cont, "color_cont", "vykclrcont", "coco", 0, CV_string, "-coco clr", "Line contour color"},
    {RES_color_label, "color_label", "vykclrlab", "cola", 0, CV_string, "-cola clr", "Line label color"},
    {RES_color_clabel, "color_clabel", "vykclrclab", "cocl", 0, CV_string, "-cocl clr", "Fill label color"},
    {RES_color_front, "color_front", "vykclrfront", "cofr", 0, CV_string, "-cofr hclr,lclr,cclr,wclr,oclr,tclr", "Front colors"},
    {RES_color_watch, "color_watch", "vykclrwatch", "cowa", 0, CV_string, "-cowa sclr,tclr", "Watch box colors"},
    {RES_color_fill, "color_fill", "vykclrfill", "cof", 0, CV_string, "-cof clr[,...]", "Fill contour colors"},
    {RES_color_wind, "color_wind", "vykclrwind", "cowd", 0, CV_string, "-cowd clr", "Wind barb colors"},
    {RES_color_cloud, "color_cloud", "vykclrcld", "cocd", 0, CV_string, "-cocd clr", "Cloud cover symbol colors"},
    {RES_color_wx, "color_wx", "vykclrwx", "cowx", 0, CV_string, "-cowx clr", "Weather symbol colors"},
    {RES_color_pop, "color_pop", "vykclrpop", "copp", 0, CV_string, "-copp clr", "Probablilty of precipitation color"},
    {RES_color_sound, "color_sound", "vykclrsnd", "cosd", 0, CV_string, "-cosd tclr,tdclr", "Sounding colors"},
    {RES_color_therm, "color_therm", "vykclrtherm", "coth", 0, CV_string, "-coth pclr,tclr,daclr,maclr,mrclr", "Thermodynamic diagram colors"},
    {RES_color_thrmtxt, "color_thrmtxt", "vykclrthtxt", "cott", 0, CV_string, "-cott pclr,tclr,daclr,maclr,mrclr", "Thermodynamic diagram text colors"},
    {RES_color_hodo, "color_hodo", "vykclrhodo", "coh", 0, CV_string, "-coh dclr,sclr,hclr", "Hodograph colors"},
    {RES_color_hodtxt, "color_hodtxt", "vykclrhdtxt", "coht", 0, CV_string, "-coht dclr,sclr,hclr", "Hodograph text colors"},
    {RES_font_list, "font_list", "vykfontlist", "fl", 0, CV_string, "-fl list", "List of fonts to use"},
    {RES_window_num, "window_num", "vykwindownum", "wn", 0, CV_int, "-de dev[,name]", "VOVAdev window number"},
    {RES_device, "device", "vykdevice", "de", 0, CV_device, "-de dev[,name]", "Output device: d,p,q,w,m"},
    {RES_title, "title", "vyktitle", "ti", 0, CV_string, "-ti title", "Window title"},
    {RES_geometry, "geometry", "vykgeometry", "ge", 0, CV_string, "-ge wxh+x+y", "Window geometry"},
    {RES_icon, "icon", "vykicon", "ic", 0, CV_bool, "-ic", "Open window iconified"},
    {RES_command, "command", "vykcommand", nullptr, 10, CV_strings, "command", "Commands to be run"},
    {RES_commands, "command", "vykcommand", "cd", 0, CV_string, "-cd cmd[;cmd]", "Commands to be run"},
    {RES_filename, "filename", "vykfilename", nullptr, 1, CV_strcpy, "file", "Input file name"},
    {RES_filenames, "filename", "vykfilename", nullptr, 10, CV_strings, "file [file...]", "Input file names"},
    {RES_values, "value", "vykvalue", nullptr, 10, CV_strings, "val1 val2 ...", "Input values:"},
};

// Size of row_index, covering kinds 0 to RES_sat_path. find_row reports no row for any key outside
// this range before it indexes the array.
constexpr int NUM_KINDS = RES_sat_path + 1;

// Row number of every kind, -1 for a kind without a row.
constexpr std::array<short, NUM_KINDS> make_row_index()
{
    // The array starts zeroed and is then filled with -1, so a kind that no row names keeps -1 and
    // find_row returns NULL for it.
    std::array<short, NUM_KINDS> index{};
    for (auto &i : index) i = -1;
    // Rows are taken in table order and each writes its own index. RES_in_files and RES_in_file
    // share the name "in_file" but are separate kinds, so each keeps its own row.
    for (size_t r = 0; r < sizeof rows / sizeof rows[0]; r++)
        index[rows[r].kind] = static_cast<short>(r);
    return index;
}
// Built at compile time, so looking up a kind's row costs one index, not a search of the table.
constexpr std::array<short, NUM_KINDS> row_index = make_row_index();

// Adding or removing a row fails compilation until this count is changed along with it.
static_assert(sizeof rows / sizeof rows[0] == 89, "catalogue rows");

const Row *find_row(res_type key)
{
    // The key is checked as an int, so a negative value is refused before it reaches the array.
    int k = static_cast<int>(key);
    if (k < 0 || k >= NUM_KINDS || row_index[k] < 0) return nullptr;
    return &rows[row_index[k]];
}

resource *find_res(const char *name)
{
    // A linear search by exact name that returns the first match. Names are unique because
    // RES_new_from adds a record only after this search fails. A NULL name finds nothing.
    State &st = state();
    if (!name) return nullptr;
    for (resource *r = st.first; r; r = r->next)
        if (strcmp(r->name, name) == 0) return r;
    return nullptr;
}

// A malloc'ed copy of text; NULL for NULL text or when storage cannot be had.
char *copy_text(const char *text)
{
    if (!text) return nullptr;
    // The count includes the terminator, so the memcpy copies the whole string with its NUL.
    size_t n = strlen(text) + 1;
    char *copy = static_cast<char *>(malloc(n));
    if (copy) memcpy(copy, text, n);
    return copy;
}

// Links a new record for name at the end of the list; NULL when storage cannot be had.
resource *add_res(const char *name)
{
    State &st = state();
    // The record's fields are all set below. Only name and data own storage, and reset_record
    // frees both.
    resource *r = static_cast<resource *>(malloc(sizeof(resource)));
    if (!r) return nullptr;
    r->name = copy_text(name);
    // If the name cannot be copied, the bare record is freed, so the list never holds a record
    // without a name, which find_res's strcmp relies on.
    if (!r->name) {
        free(r);
        return nullptr;
    }
    // Start values for a new record: no index, no value, string conversion and typed origin.
    // RES_new_from overwrites all of them immediately after.
    r->index = VYK_MISS;
    r->data = nullptr;
    r->cvt = CV_string;
    r->next = nullptr;
    r->origin = FILE_TYPED;
    // On an empty list the record becomes the head as well as the tail.
    if (st.last) st.last->next = r;
    else st.first = r;
    st.last = r;
    return r;
}

// The lines that follow the argument of a domain kind's help.
void print_domain_help(const char *arg, const char *description, bool region)
{
    MESS_print(M_PRINT, " %-10s\n", arg);
    MESS_print(M_PRINT, "             %s\n", description);
    MESS_print(M_PRINT, "               region=predefined region:\n");
    MESS_print(M_PRINT, "                  us,ne,at,se,mw,sp,nw,sw,etc\n");
    MESS_print(M_PRINT,
               "               proj=projection, clat=central latitude, clon=central longitude,\n");
    MESS_print(M_PRINT, "               nx,ny=number of gridpoints and dx,dy=grid spacing\n");
    MESS_print(M_PRINT, "               proj (default ps): ps polar stereographic, ll latitude-longitude,\n");
    MESS_print(M_PRINT, "                  me Mercator, lc Lambert conformal, or orthographic,\n");
    MESS_print(M_PRINT, "                  mo Mollweide, la Lambert azimuthal, sat satellite view;\n");
    MESS_print(M_PRINT, "                  ':' parts give pole and parameters: lc:plat:plon:lat1:lat2\n");
    // Only the region kind lists the extra choice "var" after the common lines.
    if (region) MESS_print(M_PRINT, "               us,ne,at,se,mw,sp,nw,sw,var\n");
}

}  // namespace

int RES_new(int index, const char *name, const char *data, DEF_convert cvt)
{
    // Values set through RES_new are marked FILE_TYPED, so RES_untyped_holder never reports them.
    return RES_new_from(index, name, data, cvt, FILE_TYPED);
}

int RES_new_from(int index, const char *name, const char *data, DEF_convert cvt, int origin)
{
    // A NULL name is the only input refused with -1. The other -1 comes from a failed record
    // allocation.
    if (!name) return -1;
    resource *r = find_res(name);
    // An existing record is reused, so setting a name twice replaces its value rather than adding
    // a second record.
    if (!r) {
        r = add_res(name);
        if (!r) return -1;
    }
    // Copy before releasing: data may be the record's own value.
    char *copy = copy_text(data);
    // If the copy could not be made, copy is NULL. The old value is still released, the record is
    // left without a value (RES_get then gives ""), and the call still returns 0.
    free(r->data);
    r->data = copy;
    // Conversion, index and origin are replaced along with the value, so the last setter decides
    // how RES_getvals splits the value.
    r->cvt = cvt;
    r->index = index;
    r->origin = origin;
    return 0;
}

int RES_append(int index, const char *name, const char *data, DEF_convert cvt)
{
    // A NULL name returns 0 here, unlike RES_new_from's -1.
    if (!name) return 0;
    resource *r = find_res(name);
    if (!r) {
        // The first append creates the record through RES_new, with this cvt and index and typed
        // origin. Later appends leave cvt, index and origin as they were.
        RES_new(index, name, data, cvt);
        return 0;
    }
    // Appending NULL data leaves the value unchanged.
    if (!data) return 0;
    char *value;
    // A record without a value takes the data as it stands, with no leading newline.
    if (!r->data) {
        value = copy_text(data);
    } else {
        size_t a = strlen(r->data), b = strlen(data);
        // Two bytes extra: one for the newline and one for the terminator. For example, "a"
        // followed by "bc" gives a=1, b=2, 5 bytes, holding "a\nbc".
        value = static_cast<char *>(malloc(a + b + 2));
        if (value) {
            memcpy(value, r->data, a);
            value[a] = '\n';
            memcpy(value + a + 1, data, b + 1);
        }
    }
    // If the joined storage could not be had, value is NULL and the record is left without a
    // value.
    free(r->data);
    r->data = value;
    return 0;
}

// A plain string setting with no index. Through RES_new it gets typed origin.
int RES_put(const char *name, const char *value) { return RES_new(VYK_MISS, name, value, CV_string); }

const char *RES_get(const char *name)
{
    const resource *r = find_res(name);
    if (!r) return nullptr;
    // This separates a missing resource (NULL) from one present without a value (""), which
    // callers can test apart.
    return r->data ? r->data : "";
}

int RES_getvals(const char *name, int *paramc, char ***paramv)
{
    // The outputs are cleared first, so every early return below leaves a count of 0 and a NULL
    // list.
    if (paramc) *paramc = 0;
    if (paramv) *paramv = nullptr;
    const resource *r = find_res(name);
    if (!r || !paramc || !paramv || !r->data) return 0;
    // Values joined by RES_append or held by positional CV_strings kinds are split on newlines;
    // every other conversion is split on commas. On a parse failure the outputs are cleared again.
    if (parse_string(r->data, r->cvt == CV_strings ? '\n' : ',', paramc, paramv) != 0) {
        *paramc = 0;
        *paramv = nullptr;
    }
    return *paramc;
}

word_list RES_word_list(const char *name)
{
    word_list words;
    // The count and list come straight from RES_getvals, so a missing resource gives an empty
    // word_list.
    RES_getvals(name, &words.count, &words.list);
    return words;
}

int RES_get_origin(const char *name)
{
    const resource *r = find_res(name);
    // A name with no record reads as FILE_TYPED, the same origin a typed setting has.
    return r ? r->origin : FILE_TYPED;
}

int RES_get_from(const char *name, FILE_from *from)
{
    // The origin is passed to FILE_set_from as well as returned, so callers can use either.
    const int origin = RES_get_origin(name);
    FILE_set_from(from, origin);
    return origin;
}

int RES_untyped_holder(const char *text, FILE_from *from)
{
    State &st = state();
    int origin = FILE_TYPED;
    // A NULL or empty text matches nothing and leaves FILE_TYPED. Otherwise the first record in
    // creation order that is not typed and whose value contains text anywhere, as a substring,
    // gives its origin.
    if (text && text[0]) {
        for (const resource *r = st.first; r; r = r->next) {
            if (r->origin != FILE_TYPED && r->data && strstr(r->data, text)) {
                origin = r->origin;
                break;
            }
        }
    }
    FILE_set_from(from, origin);
    return origin;
}

// Callers may walk the whole list from here through next, in creation order.
const resource *RES_first() { return state().first; }

int RES_list()
{
    State &st = state();
    for (const resource *r = st.first; r; r = r->next) {
        // A record without a value is listed as its name and a colon alone.
        if (r->data) MESS_print(M_PRINT_D, "%s: %s\n", r->name, r->data);
        else MESS_print(M_PRINT_D, "%s:\n", r->name);
    }
    return 0;
}

int RES_setCL(int argc, char **argv)
{
    State &st = state();
    // Always returns 1. A later call replaces the remembered line.
    st.cl_argc = argc;
    st.cl_argv = argv;
    return 1;
}

const char *RES_get_prog()
{
    State &st = state();
    // With argc below 1 or no argv, there is no program name to give.
    if (st.cl_argc < 1 || !st.cl_argv) return nullptr;
    return st.cl_argv[0];
}

char *RES_get_progname(char *prog, size_t size)
{
    const char *first = RES_get_prog();
    // Used when no command line was remembered.
    const char *base = "VYK";
    if (first) {
        // Only the part after the last slash is kept, so "/usr/local/bin/vykplot" gives "vykplot".
        // A name without a slash is used whole.
        const char *slash = strrchr(first, '/');
        base = slash ? slash + 1 : first;
    }
    if (!prog) return copy_text(base);  // the caller frees it: never a static array
    // A size of 0 tells this function to assume FILE_NAME_MAX + 1, so the caller's buffer must
    // really hold that many bytes.
    if (size == 0) size = FILE_NAME_MAX + 1;
    strfcpy(prog, size, base);
    return prog;
}

// The keyed form: cmd is the option abbreviation and slot is 0, matching the catalogue's
// convention for keyed rows. It always returns 1.
int RES_fill_obj(RES_defobj *obj, const char *def, const char *env, const char *cmd,
                 DEF_convert cvt, void *out, int *num)
{
    *obj = RES_defobj{def, env, cmd, 0, cvt, out, num};
    return 1;
}

// The positional form: cmd is NULL and slot gives the position, matching the catalogue's
// positional rows.
int RES_fill_obj(RES_defobj *obj, const char *def, const char *env, int slot, DEF_convert cvt,
                 void *out, int *num)
{
    *obj = RES_defobj{def, env, nullptr, slot, cvt, out, num};
    return 1;
}

int RES_enter(RES_defobj *obj, res_type key)
{
    const Row *row = find_row(key);
    if (!row) {
        // A kind without a row takes no part in decoding.  Its number goes straight to the
        // standard output: a program whose list names a kind the catalogue has no row for shows
        // its mistake on every run, before the message settings are decoded (this runs inside
        // RES_init) and whatever they turn off later.
        RES_fill_obj(obj, "", nullptr, nullptr, CV_none, nullptr, nullptr);
        fprintf(stdout, "%d\n", static_cast<int>(key));
        return 1;
    }
    // A row with an abbreviation is entered as keyed and one without as positional. Both forms
    // leave out and num NULL.
    if (row->cmd) RES_fill_obj(obj, row->def, row->env, row->cmd, row->cvt, nullptr, nullptr);
    else RES_fill_obj(obj, row->def, row->env, row->slot, row->cvt, nullptr, nullptr);
    return 1;
}

int RES_help_item(res_type res)
{
    const Row *row = find_row(res);
    if (!row) {
        // As in RES_enter: the number of a kind without a row, past the message settings.
        fprintf(stdout, "%d\n", static_cast<int>(res));
        return 1;
    }
    // Each case here covers either a kind whose row has NULL text or one that needs extra lines.
    // Every other kind prints its argument and one-line text.
    switch (res) {
    case RES_message:
        MESS_print(M_PRINT, " %-10s  %s\n", row->arg, row->text);
        MESS_print(M_PRINT,
                   "               none,print,error,warn,mess,out1,*out2,out3,out4,debug\n");
        break;
    case RES_plot_domain: print_domain_help(row->arg, "Output plot domain", false); break;
    case RES_grid_domain: print_domain_help(row->arg, "Grid domain", false); break;
    case RES_region:
        print_domain_help(row->arg, "Region to be used for plotting and gridding", true);
        break;
    case RES_object_param:
        MESS_print(M_PRINT, " %-10s\n", row->arg);
        MESS_print(M_PRINT, "             Objective analysis parameters\n");
        break;
    default: MESS_print(M_PRINT, " %-10s  %s\n", row->arg, row->text); break;
    }
    return 1;
}

int RES_help_print(const char *name, const res_type *res_key, const res_type *res_pos)
{
    // A NULL name prints as an empty string in the headings.
    if (!name) name = "";
    MESS_print(M_PRINT, "%s syntax (version:%s)\n", name, VYK_version());
    MESS_print(M_PRINT, "   %s [options...]\n", name);
    MESS_print(M_PRINT, "Keyed options...\n");
    // -df and -na are always printed by hand, because the catalogue has no rows for them.
    MESS_print(M_PRINT, " %-10s  Resource/defaults file name\n", "-df file");
    MESS_print(M_PRINT, " %-10s  Program name\n", "-na name");
    // Each list ends at RES_null. A NULL list prints only its heading.
    for (const res_type *k = res_key; k && *k != RES_null; k++) RES_help_item(*k);
    MESS_print(M_PRINT, "Positional options...\n");
    for (const res_type *k = res_pos; k && *k != RES_null; k++) RES_help_item(*k);
    return 1;
}
