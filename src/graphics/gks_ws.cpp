// Kernel and workstation control: opening and closing the kernel and the one workstation, the
// dispatcher that chooses the current back end's device table and hands the kept calls to it,
// what the page devices share when they open (options, paper sizes, geometry), the back-end
// predicates and the kernel's error report.
#include "gks.h"
#include "gks_internal.h"
#include "vyk.h"
#include "vykresrc.h"
#include "first_use_internal.h"
#include "vyk_state_internal.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// The table of a type that names no back end: every entry is missing.
constexpr Gdevice no_device{};

// The order matters: gdevice_of and gtype_of_letter stop at the first table that matches,
// gtype_list reports types in this order, and gdefine_colour visits every table here.
const Gdevice *const devices[] = {&gdev_x11, &gdev_pix, &gdev_ps, &gdev_hpgl, &gdev_meta};

// The kernel's one record of workstation state, held through vyk::state_record; reset_record
// closes any log file and then starts the record afresh.
struct State {
    int open_graphics = 0;     // 1 while a workstation is open
    Gws_type win_type = 0;     // the current back end
    const Gdevice *current = &no_device;  // the table of win_type
    int pix_mode = 0;          // cooperation with the loop window program: 0, 1, 2 or 9
    FILE *err_file = nullptr;  // the error channel; reports are printed only while it is set
    char prog_name[20] = "V11_Ududi";
};
// The error channel closed.
void reset_record(State &st)
{
    // stderr is never closed here; only a channel opened by gopen_gks is.
    if (st.err_file && st.err_file != stderr) FILE_close(st.err_file);
    vyk::fresh(st);
}
// An open workstation is its caller's, closed by its caller: a workstation left open, with
// the device it draws on, is named (and closed when close is set).
int left_open(State &st, std::string &what, bool close);
State &ws_state() { return vyk::state_record<State>(); }

// Keeps win_type and current in step; an unknown type gets the empty table, so gdev() always has a
// table and each hook check finds nothing to call.
void set_type(Gws_type type)
{
    State &state = ws_state();
    state.win_type = type;
    const Gdevice *dev = gdevice_of(type);
    state.current = dev ? dev : &no_device;
}

struct Paper {
    const char *name;
    float width, height;  // inches, long side first
};
// Looked up by name without regard to case, first match winning; gpaper_names lists them in this
// order.
constexpr Paper papers[] = {
    {"letter", 11, 8.5f},     {"legal", 14, 8.5f},      {"11x17", 17, 11},
    {"a4", 11.69f, 8.26f},    {"a3", 16.54f, 11.69f},   {"a2", 23.39f, 16.54f},
    {"a1", 33.11f, 23.39f},   {"b4", 14.33f, 10.12f},   {"b3", 20.27f, 14.33f},
    {"b2", 28.66f, 20.27f},   {"b1", 40.55f, 28.66f},   {"ansid", 34, 22},
};

const char *geometry_setting(const char *env1, const char *env2)
{
    // The geometry resource wins over both variables, and env1 is tried before env2; a null
    // variable name is skipped, but a variable set to empty text counts as found.
    if (const char *geom = RES_get("geometry")) return geom;
    for (const char *env : {env1, env2})
        if (const char *geom = env ? std::getenv(env) : nullptr) return geom;
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The device table
// ---------------------------------------------------------------------------------------------

const Gdevice *gdevice_of(Gws_type type)
{
    // A linear search; the caller decides what an unknown type (nullptr) means.
    for (const Gdevice *dev : devices)
        if (dev->type == type) return dev;
    return nullptr;
}

// Never null: set_type always stores either a real table or the empty one.
const Gdevice &gdev() { return *ws_state().current; }

void gkeep(Gobj_code code, int values, int size, const void *data)
{
    // The object is recorded in the display list first, then handed to the device's object hook
    // when the current table has one.
    gnew_obj(code, values, size, data);
    if (const auto object = gdev().object) object(code, values, data);
}

bool gcheck_open(const char *func)
{
    State &state = ws_state();
    if (state.open_graphics) return true;
    gerr_printf(func, "GKS not opened\n");
    return false;
}

Gint gset_measure(const char *func, const char *what, Gfloat value, float &field,
                  Gobj_code code)
{
    if (!gcheck_open(func)) return -1;
    // Written as !(value >= 0) so that NaN, for which every comparison is false, is refused too;
    // isfinite then refuses infinity. 0 is accepted.
    if (!(value >= 0) || !std::isfinite(value)) {
        gerr_printf(func, "invalid %s: %f\n", what, static_cast<double>(value));
        return -1;
    }
    // An unchanged value returns at once, so repeated settings add no objects to the display list.
    if (value == field) return 0;
    field = value;
    gkeep(code, 1, sizeof(float), &value);
    return 0;
}

// The caller works out validity itself, since the allowed range differs by attribute.
Gint gset_number(const char *func, const char *what, Gint value, bool valid, int &field,
                 Gobj_code code)
{
    if (!gcheck_open(func)) return -1;
    if (!valid) {
        gerr_printf(func, "invalid %s: %d\n", what, value);
        return -1;
    }
    if (value == field) return 0;
    field = value;
    gkeep(code, value);
    return 0;
}

bool gcheck_points(const char *func, Gint n, const Gpt *points, Gint least)
{
    if (!gcheck_open(func)) return false;
    // Null points are allowed only with n == 0, and only if least is 0; for example least 2 with n
    // 1 is reported.
    if (n >= least && (points || n == 0)) return true;
    gerr_printf(func, "invalid number of points: %d\n", n);
    return false;
}

void gdefine_colour(int ind, float red, float green, float blue)
{
    // Each back end gets the colour, not only the current one, so a table opened later already
    // holds it.
    for (const Gdevice *dev : devices)
        if (dev->colour_rep) dev->colour_rep(ind, red, green, blue);
}

// ---------------------------------------------------------------------------------------------
// The kernel
// ---------------------------------------------------------------------------------------------

Gint gopen_gks(const Gchar *err_f, long)
{
    State &state = ws_state();
    // No file name selects stderr as the channel.
    if (!err_f) {
        state.err_file = stderr;
        return 0;
    }
    FILE *fp = FILE_open_log(err_f, "w");
    // When the log cannot be opened, 1 is returned and the previous channel stays in use.
    if (!fp) return 1;
    // The old log is closed only after the new one has opened.
    if (state.err_file && state.err_file != stderr) FILE_close(state.err_file);
    state.err_file = fp;
    return 0;
}

Gint gclose_gks()
{
    State &state = ws_state();
    // A stderr channel stays set, so reports keep going to stderr after the kernel is closed.
    if (state.err_file && state.err_file != stderr) {
        FILE_close(state.err_file);
        state.err_file = nullptr;
    }
    return 0;
}

Gint gemergency_close_gks() { return 0; }

int gerr_printf(const char *func, const char *mess, ...)
{
    State &state = ws_state();
    // A warning below the reporting level costs this test, not a format.
    if (!state.err_file || !MESS_check(M_WARN)) return 0;
    // vsnprintf fits the message into 80 bytes, so at most 79 characters of it are printed.
    char text[80] = "";
    if (mess) {
        va_list args;
        va_start(args, mess);
        std::vsnprintf(text, sizeof text, mess, args);
        va_end(args);
    }
    MESS_print(M_WARN, "%s: ", func ? func : "");
    MESS_print(M_WARN, "%s\n", text);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The workstation
// ---------------------------------------------------------------------------------------------

namespace {

// The type that a request opens: PostScript turns into HP-GL/2 when vykprint says "hpgl".
Gws_type opened_type(Gws_type ws_type)
{
    if (ws_type == GWS_PS) {
        const char *print = std::getenv("vykprint");
        // The comparison ignores case.
        if (print && stricmp(print, "hpgl") == 0) return GWS_HPGL;
    }
    return ws_type;
}

}  // namespace

Gint gws_output(Gws_type ws_type, const Gchar *conn_id, char *name)
{
    // Cleared first, so a failing call leaves the caller an empty name.
    if (name) name[0] = '\0';
    const Gdevice *dev = gdevice_of(opened_type(ws_type));
    if (!dev || !dev->output) return -1;
    // conn_id is split at commas into the items that the device's output hook reads.
    const word_list items(conn_id, ',');
    std::string out;
    // The hook's answer is returned as it stands; the file name it fills is stored into name.
    const int source = dev->output(items.count, items.list, out);
    if (name) FILE_store_name(out.c_str(), name);
    return source;
}

Gint gopen_ws(Gint, const Gchar *conn_id, Gws_type ws_type)
{
    State &state = ws_state();
    ws_type = opened_type(ws_type);
    const Gdevice *dev = gdevice_of(ws_type);
    if (!dev) {
        gerr_printf("gopen_ws", "invalid workstation type: %d\n", ws_type);
        return -1;
    }
    // Only the own window keeps the display list and handles events.
    const bool own = dev->caps & GDEV_OWN_WINDOW;
    // The display list is kept only for a device with its own window; other devices also get
    // redraw turned off.
    gset_cache(own ? 1 : 0);
    if (!own) gset_redraw(0);
    // Remembered so that a failed open can restore the previous type and table, leaving gdev() as
    // it was.
    const Gws_type before = state.win_type;
    set_type(ws_type);
    const word_list items(conn_id, ',');
    if (dev->open(items.count, items.list) != 0) {
        set_type(before);
        return -1;
    }

    // Set before the initialisation steps, so the calls after it run with the workstation counted
    // as open.
    state.open_graphics = 1;
    ginit_objs();
    ginit_plot(dev->init_kind);
    gsetup_fonts();
    ginit_background();
    if (ws_type == GWS_PIX && state.pix_mode == 1) gclear_frame(-3);
    gsync();
    gcheck_event();
    gset_cursor(8);
    return 0;
}

Gint gactivate_ws(Gint) { return 0; }
Gint gdeactivate_ws(Gint) { return 0; }

Gint gclear_ws(Gint, Gclear_flag)
{
    if (const auto clear = gdev().clear) clear();
    return 0;
}

namespace {

// Returns 1 and appends the current device's name to what when a workstation is open, 0 otherwise;
// with close set it also closes the workstation and the kernel.
int left_open(State &st, std::string &what, bool close)
{
    if (!st.open_graphics) return 0;
    what += std::string("  a workstation open on ") + st.current->name + "\n";
    if (close) {
        gclose_ws(0);
        gclose_gks();
    }
    return 1;
}

}  // namespace

Gint gclose_ws(Gint)
{
    State &state = ws_state();
    // Closing when nothing is open answers -1 and touches no device.
    if (!state.open_graphics) return -1;
    gx_set_device(0, 0, 0, 0);
    // A file back end that could not write its output reports it here.
    int result = 0;
    // A nonzero answer from the device's close hook becomes -1.
    if (const auto close = gdev().close) result = close() != 0 ? -1 : 0;
    // Cleared even when the close hook failed, so the workstation counts as closed either way.
    state.open_graphics = 0;
    return result;
}

int ginit_plot(int type)
{
    // A device whose init kind is GINIT_NONE is not initialised.
    if (type == GINIT_NONE) return -1;
    // The attribute resets run before the init steps, and ginit_tran runs before text, line,
    // marker and fill are set up for the kind.
    greset_text();
    greset_line();
    greset_marker();
    greset_fill();
    ginit_loop();
    ginit_tran(type);
    ginit_text(type);
    ginit_line(type);
    ginit_marker(type);
    ginit_fill(type);
    // Only the window kinds set up events and synchronise.
    if (type == GINIT_WINDOW || type == GINIT_REDRAW) {
        ginit_event(type);
        gsync();
    }
    return 0;
}

Gint gmessage(Gint ws_id, const Gchar *message)
{
    // A null message is kept as empty text; the size includes the terminating zero.
    if (!message) message = "";
    gkeep(GOBJ_MESSAGE, ws_id, static_cast<int>(std::strlen(message) + 1), message);
    return 0;
}

// A device that keeps segments itself (the metafile) writes them and answers -1; elsewhere the
// display list keeps them.
Gint gcreate_seg(Gint seg_name)
{
    // A device with a segment hook answers for itself; otherwise the segment start goes to the
    // display list and 0 is returned.
    if (const auto segment = gdev().segment) return segment(GOBJ_SEG_START, seg_name);
    gnew_obj(GOBJ_SEG_START, seg_name, 0, nullptr);
    return 0;
}

Gint gclose_seg(Gint seg_name)
{
    if (const auto segment = gdev().segment) return segment(GOBJ_SEG_END, seg_name);
    gnew_obj(GOBJ_SEG_END, seg_name, 0, nullptr);
    return 0;
}

Gint gdel_seg(Gint seg_name)
{
    // Without a segment hook, the segment's objects are deleted from the display list.
    if (const auto segment = gdev().segment) return segment(GSEG_DELETE, seg_name);
    gdel_seg_objs(seg_name);
    return 0;
}

int gchk_graphics() { return ws_state().open_graphics; }

int gset_prog_name(const char *str)
{
    State &state = ws_state();
    strfcpy(state.prog_name, str);
    return 0;
}

const char *gget_prog_name() { return ws_state().prog_name; }

// There is one workstation, so the id is always 1.
int gget_ws_id() { return 1; }

int gset_win_type(Gws_type val)
{
    set_type(val);
    return 0;
}

Gws_type gget_win_type() { return ws_state().win_type; }

int gset_pix_mode(int mode)
{
    State &state = ws_state();
    state.pix_mode = mode;
    return 0;
}

int gget_pix_mode() { return ws_state().pix_mode; }

int gsync()
{
    if (const auto update = gdev().update) update();
    return 0;
}

int gtype_is_WIN() { return ws_state().win_type == GWS_X11; }
int gtype_is_PIX() { return ws_state().win_type == GWS_PIX; }
int gtype_is_WIN_PIX()
{
    State &state = ws_state();
    return state.win_type == GWS_X11 || state.win_type == GWS_PIX;
}
int gtype_is_PS() { return ws_state().win_type == GWS_PS; }
int gtype_is_HPGL() { return ws_state().win_type == GWS_HPGL; }
int gtype_is_META() { return ws_state().win_type == GWS_META; }

int gtype_has_window(Gws_type type)
{
    const Gdevice *dev = gdevice_of(type);
    return dev && (dev->caps & GDEV_WINDOW) ? 1 : 0;
}

const char *gtype_name(Gws_type type)
{
    const Gdevice *dev = gdevice_of(type);
    return dev ? dev->name : "";
}

// For an unknown type the letters are "", so the answer is '\0'.
char gtype_letter(Gws_type type) { return gtype_letters(type)[0]; }

// ---------------------------------------------------------------------------------------------
// The device rows: letters and items
// ---------------------------------------------------------------------------------------------

namespace {

/// The text of an item after the row's word and one separator; NULL when the item ends before.
const char *value_text(const Gdevice_item &row, const char *item)
{
    // Skips the word and one more character without checking what that character is; with word
    // "roll", "roll=3" gives "3", while "roll=" gives NULL.
    const size_t from = std::strlen(row.word) + 1;
    return std::strlen(item) > from ? item + from : nullptr;
}

/// Whether an item is the row's: its word, or an item beginning with it for a row with a value.
bool item_is(const Gdevice_item &row, const char *item)
{
    float width, height;
    switch (row.form) {
    // A word row needs the whole item, case ignored.
    case GITEM_WORD: return stricmp(item, row.word) == 0;
    case GITEM_NUMBER:
    // Number and size rows match any item that starts with the word, case ignored.
    case GITEM_SIZE: return strnicmp(item, row.word, static_cast<int>(std::strlen(row.word))) == 0;
    // A paper row matches any item that is a known paper name.
    case GITEM_PAPER: return gpaper_size(item, width, height);
    }
    return false;
}

/// The first row of the device that an item is (a row of the environment only when from_env).
const Gdevice_item *row_of(const Gdevice &dev, const char *item, bool from_env)
{
    // Rows marked env_only are passed over unless the item came from the environment.
    for (const Gdevice_item &row : dev.items)
        if ((from_env || !row.env_only) && item_is(row, item)) return &row;
    return nullptr;
}

}  // namespace

std::span<const Gws_type> gtype_list()
{
    // Built once, on first use, from the device table in its order.
    struct Types {
        const std::vector<Gws_type> list = [] {
            std::vector<Gws_type> l;
            for (const Gdevice *dev : devices) l.push_back(dev->type);
            return l;
        }();
    };
    return vyk::first_use<Types>().list;
}

const char *gtype_letters(Gws_type type)
{
    const Gdevice *dev = gdevice_of(type);
    return dev ? dev->letters : "";
}

Gws_type gtype_of_letter(char letter)
{
    // Letters are compared in upper case; '\0' is refused because strchr would find every string's
    // terminator.
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    for (const Gdevice *dev : devices)
        if (up != '\0' && std::strchr(dev->letters, up)) return dev->type;
    // A letter that names no device gives GWS_X11.
    return GWS_X11;
}

std::span<const Gdevice_item> gtype_items(Gws_type type)
{
    const Gdevice *dev = gdevice_of(type);
    return dev ? dev->items : std::span<const Gdevice_item>{};
}

int gtype_fixed_items(Gws_type type)
{
    const Gdevice *dev = gdevice_of(type);
    // An unknown type counts one fixed item.
    return dev ? dev->fixed_items : 1;
}

const Gdevice_item *gtype_item(Gws_type type, const char *item)
{
    const Gdevice *dev = gdevice_of(type);
    return dev && item ? row_of(*dev, item, false) : nullptr;
}

int gitem_value_ok(const Gdevice_item &row, const char *item)
{
    const char *text = item ? value_text(row, item) : nullptr;
    switch (row.form) {
    case GITEM_WORD:
    case GITEM_PAPER: return 1;
    case GITEM_NUMBER: {
        // The whole value must be a finite number: "roll=3" passes, while "roll=3x" and "roll="
        // fail.
        if (!text) return 0;
        char *end = nullptr;
        const double v = std::strtod(text, &end);
        return end != text && *end == '\0' && std::isfinite(v) ? 1 : 0;
    }
    case GITEM_SIZE: {
        float width = 0, height = 0;
        int used = 0;
        // %n records how much was read, so trailing text fails; for example "8.5x11" passes, while
        // "8.5x11cm" and "0x11" do not.
        return text && std::sscanf(text, "%fx%f%n", &width, &height, &used) == 2 &&
                       text[used] == '\0' && std::isfinite(width) && std::isfinite(height) &&
                       width > 0 && height > 0 ? 1 : 0;
    }
    }
    return 0;
}

const char *gpaper_names()
{
    struct Names {
        const std::string list = [] {
            std::string l;
            // The names are joined with ", " in table order.
            for (const Paper &p : papers) l += (l.empty() ? "" : ", ") + std::string(p.name);
            return l;
        }();
    };
    return vyk::first_use<Names>().list.c_str();
}

// ---------------------------------------------------------------------------------------------
// What the page devices share when they open
// ---------------------------------------------------------------------------------------------

void gapply_items(const Gdevice &dev, const char *env, int count, char **items,
                  Gitem_setting &set)
{
    const auto apply = [&](const char *item, bool from_env) {
        // Set before each row applies the item, so the row's apply function can tell where the
        // item came from.
        set.from_env = from_env;
        if (const Gdevice_item *row = row_of(dev, item, from_env)) row->apply(*row, item, set);
    };
    // The environment's items are applied first and the caller's items after them, so a caller's
    // item overrides the same setting from the environment.
    if (const char *param = env ? std::getenv(env) : nullptr) {
        const word_list extra(param, ',');
        for (int i = 0; i < extra.count; i++) apply(extra.list[i], true);
    }
    // The first fixed_items items are not options and are skipped.
    for (int i = dev.fixed_items; i < count; i++) apply(items[i], false);
}

bool gpaper_size(const char *item, float &width, float &height)
{
    for (const Paper &p : papers)
        if (stricmp(item, p.name) == 0) {
            width = p.width;
            height = p.height;
            return true;
        }
    return false;
}

float gitem_number(const Gdevice_item &row, const char *item)
{
    const char *text = value_text(row, item);
    // A missing value reads as 0; atof also reads a leading number and ignores the rest.
    return text ? static_cast<float>(std::atof(text)) : 0.0f;
}

// An item given without its number ("rot", "roll=", "scale=x") leaves the setting alone.
bool gitem_value(const Gdevice_item &row, const char *item, double &value)
{
    const char *text = value_text(row, item);
    if (!text) return false;
    char *end = nullptr;
    const double v = std::strtod(text, &end);
    // Unlike gitem_value_ok, trailing text is allowed here: "3abc" gives 3.
    if (end == text || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool gitem_size(const Gdevice_item &row, const char *item, float &width, float &height)
{
    const char *text = value_text(row, item);
    float w, h;
    // On failure width and height are left unchanged; no check on sign or finiteness is made here.
    if (!text || std::sscanf(text, "%fx%f", &w, &h) != 2) return false;
    width = w;
    height = h;
    return true;
}

void gitem_page_size(const Gdevice_item &row, const char *item, Gitem_setting &set)
{
    gitem_size(row, item, set.width, set.height);
}

void gitem_page_paper(const Gdevice_item &, const char *item, Gitem_setting &set)
{
    gpaper_size(item, set.width, set.height);
}

void gset_page_geometry(const char *env1, const char *env2, const Gpage_geometry &form)
{
    const char *geom = geometry_setting(env1, env2);
    if (!geom) return;
    // A leading P or p selects the panel form instead of a size and offset.
    if (geom[0] == 'P' || geom[0] == 'p') {
        gset_panel_geometry(geom, 0);
        return;
    }
    // With scale 2 and origin 10, a value 5 is scaled to 10 and placed at 20.
    auto scaled = [&form](int v) { return static_cast<int>(form.scale * static_cast<float>(v)); };
    auto placed = [&form](int v) {
        return static_cast<int>(form.origin + form.scale * static_cast<float>(v));
    };
    int w, h, x, y, x0, y0;
    gget_win_offset(&x0, &y0);
    // Four numbers give size and place; two give a size at the current offset; failing both, an
    // offset alone keeps the current window size.
    const int n = std::sscanf(geom, form.size_form, &w, &h, &x, &y);
    if (n == 4) {
        gx_set_device(scaled(w), scaled(h), placed(x), placed(y));
    } else if (n == 2) {
        gx_set_device(scaled(w), scaled(h), x0, y0);
    } else if (std::sscanf(geom, form.offset_form, &x, &y) == 2) {
        gget_win_size(&w, &h);
        gx_set_device(w, h, placed(x), placed(y));
    }
}

int gset_panel_geometry(const char *geom, int y_down)
{
    float nx = 1, ny = 1, i = 0, j = 0;
    // The letter is skipped; numbers that are missing keep the defaults 1, 1, 0, 0, the whole
    // area.
    if (geom && geom[0]) std::sscanf(geom + 1, "%fx%f+%f+%f", &nx, &ny, &i, &j);
    // Numbers that are none (nan, inf) place nothing: the whole area, as with no numbers.
    if (!std::isfinite(nx) || !std::isfinite(ny) || !std::isfinite(i) || !std::isfinite(j)) {
        nx = ny = 1;
        i = j = 0;
    }
    float xf, yf, sx, sy;
    // A count above 1 means a grid of nx by ny panels of at most 8 each, and i, j pick a cell;
    // "P2x2+1+0" with y_down 0 gives xf 0.5, yf 0.5 and size 0.5 by 0.5.
    if (nx > 1) {
        if (nx > 8) nx = 8;
        if (ny > 8) ny = 8;
        if (ny < 1) ny = 1;
        xf = i / nx;
        yf = y_down ? j / ny : 1 - (1 + j) / ny;
        sx = 1 / nx;
        sy = 1 / ny;
    } else {
        // The numbers are fractions: size, then offset from the lower left corner.
        sx = nx;
        sy = ny;
        xf = i;
        // With y_down the offset counts from the other edge: j 0.25 and ny 0.5 give yf 0.25.
        yf = y_down ? 1 - j - ny : j;
    }
    int width, height;
    gget_win_size(&width, &height);
    // Truncated to whole pixels or points, held within what an int holds.
    const auto whole = [](float v) {
        // Clamping in double keeps a huge product within int before the conversion.
        return static_cast<int>(std::clamp(static_cast<double>(v), double{INT_MIN}, double{INT_MAX}));
    };
    gx_set_device(whole(width * sx), whole(height * sy), whole(xf * width), whole(yf * height));
    return 0;
}
