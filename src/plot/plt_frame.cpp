// The plot frame: opens the graphics kernel and its workstation for a data area of a given
// aspect inside margins, lays it out again for a re-plot or a panel, writes the image dumps of
// the finished picture, detaches batch runs whose close would hold a window, holds the window
// and closes it.  The margins, the border and the full-area labels are the layout settings of
// plt_layout.cpp.
//
// Failures return to the caller, which decides whether its program ends: a plot that cannot
// open (no colour table, dumps asked of a device without a window, a workstation that does not
// open) gives PLT_OPEN_FAILED and the exit status that fits it (PLT_get_failure).
//
// Batch runs: the calling process never ends inside a plot call.  Only a program that asked for
// it (PLT_set_detach) detaches into the background, at a close that would hold a window (the
// own X11 window or a loop-window workstation, with no image dump); otherwise the hold runs in
// the caller, which goes on when the window is done with.  A plot written to a file or dumped
// finishes in the foreground, so that its end status tells whether its output was written
// (PLT_close fails after a failed dump or a device file that could not be written).
#include "vyk.h"
#include "gks.h"
#include "cont.h"
#include "vykdom.h"
#include "plt_frame.h"
#include "vykgks.h"
#include "img.h"
#include "plt_label.h"
#include "plt_internal.h"
#include "vykresrc.h"
#include "vyk_state_internal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int MAX_PANELS = 8;  // panel grids: at most 8 by 8

/// The dump of one image kind.
struct Dump {
    std::string file;  // the template asked for; empty: not asked for
    FILE_from from;    // where the template came from
};

struct State {
    Gint work_id = 0;
    Gws_type wk_type = 0;
    int bar = 0;                           // colour bar claims
    // Image dumps: one per image kind, in the order of the kinds' table.
    std::vector<Dump> dumps = std::vector<Dump>(IMG_formats().size());
    bool output_failed = false;            // a dump of this plot could not be written
    int failure = VYK_EXIT_OK;             // the exit status that fits the last failed open
    bool detach = false;                   // batch runs detach at a close that holds a window
};

State &state()
{
    return vyk::state_record<State>();
}

// ---------------------------------------------------------------------------------------------
// Opening
// ---------------------------------------------------------------------------------------------

bool nothing_to_plot()
{
    return FLAG_getplot(PLOT_ALL) == 0 || FLAG_get(FLAG_PLOT_TYPE) == FLAG_PLOT_TYPE_NONE;
}

// An aspect the layout can use: a positive finite number (else 1, with a warning).
float usable_aspect(const char *func, float aspect)
{
    if (std::isfinite(aspect) && aspect > 0) return aspect;
    MESS_print(M_WARN, "%s: aspect ratio %g is not positive; 1 is used\n", func,
               static_cast<double>(aspect));
    return 1.0f;
}

// ---------------------------------------------------------------------------------------------
// Image dumps
// ---------------------------------------------------------------------------------------------

// The dump of an image kind (a row of the kinds' table).
Dump &dump_of(const IMG_format &kind)
{
    State &st = state();
    return st.dumps[static_cast<size_t>(&kind - IMG_formats().data())];
}

// Where the suffix of a file name begins (its last '.' after the last '/'), npos for none.
size_t suffix_at(const std::string &name)
{
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
    return dot;
}

// A template whose suffix names another image kind gets the suffix of its own kind.
std::string own_suffix(const IMG_format &kind, const std::string &name)
{
    const size_t at = suffix_at(name);
    if (at == std::string::npos) return name;
    const std::string suffix = name.substr(at);
    for (const IMG_format &k : IMG_formats()) {
        if (&k == &kind || stricmp(suffix.c_str(), k.suffix) != 0) continue;
        const std::string fixed = name.substr(0, at) + kind.suffix;
        MESS_print(M_WARN, "PLT_set_dump: a %s dump is named %s, not %s\n", kind.name,
                   fixed.c_str(), name.c_str());
        return fixed;
    }
    return name;
}

// True when a convention's template holds the frame directive %i (with or without a width).
bool has_frame_directive(const char *tmpl)
{
    for (const char *p = tmpl; *p; p++) {
        if (*p != '%') continue;
        const char *q = p + 1;
        while (*q >= '0' && *q <= '9') q++;
        if (*q == 'i') return true;
        if (*q == '%') p = q;  // "%%" is a literal '%'
    }
    return false;
}

// The frames of a series each get their number in the name: "-%i" goes before the suffix of a
// convention that does not place it itself.
std::string frame_template(const std::string &tmpl)
{
    if (has_frame_directive(tmpl.c_str())) return tmpl;
    const size_t at = suffix_at(tmpl);
    if (at == std::string::npos) return tmpl + "-%i";
    return tmpl.substr(0, at) + "-%i" + tmpl.substr(at);
}

// Writes one file of a kind with the current convention and keys.
void write_dump(const IMG_format &k, const Date &date)
{
    State &st = state();
    char name[FILE_NAME_MAX + 1];
    char full[FILE_NAME_MAX + 1];
    Date d = date;
    FILE_set_filename("");  // without a date the last name built would be taken again
    if (FILE_set_date(&d, name) < 0) {
        MESS_print(M_WARN, "PLT_dump: Unable to write %s file: %s\n", k.name, name);
        st.output_failed = true;
        return;
    }
    // A name that the user did not type (a template of the convention file, an image path of a
    // defaults file found in the current directory) writes nowhere but under the current
    // directory or a directory the user typed.
    FILE_from from;
    FILE_get_name_from(&from);
    const char *image_path = RES_get("image_path");
    FILE_add_path(image_path, name, full);
    if (std::strcmp(full, name) != 0) {
        FILE_from dir;
        FILE_set_from(&dir, RES_get_origin("image_path"));
        FILE_worse_from(&from, &dir);
    }
    if (!FILE_name_allowed(full, &from, 1, "PLT_dump")) {
        MESS_print(M_WARN, "PLT_dump: Unable to write %s file: %s\n", k.name, full);
        st.output_failed = true;
        return;
    }
    if (k.dump(full)) {
        MESS_print(M_MESS, "Wrote %s file: %s\n", k.name, full);
    } else {
        MESS_print(M_WARN, "PLT_dump: Unable to write %s file: %s\n", k.name, full);
        st.output_failed = true;
    }
}

void set_frame_key(int frame)
{
    char text[16];
    std::snprintf(text, sizeof text, "%2.2d", frame);
    FILE_set_key('i', text);
}

// Every file of one kind: one per loop image, one of a chosen loop image, or the window.
void dump_kind(const IMG_format &kind, int frame, const Date &date)
{
    const int images = gget_num_images();
    const bool series = frame == PLT_DUMP_ALL_FRAMES && images > 1;
    const Dump &d = dump_of(kind);
    FILE_set_name_from(d.file.c_str(), &d.from);
    const std::string conv = FILE_get_template();
    if (series && !conv.empty() && !has_frame_directive(conv.c_str())) {
        std::string with_frame = "@";
        with_frame += frame_template(conv);
        FILE_from from;  // the template keeps its origin
        FILE_get_template_from(&from);
        FILE_set_name_from(with_frame.c_str(), &from);
    }
    FILE_set_key('p', gget_win_title());
    if (series) {
        for (int i = 0; i < images; i++) {
            set_frame_key(i);
            gselect_frame(i);
            write_dump(kind, date);
        }
    } else if (images > 0) {
        set_frame_key(gget_cur_frame());
        gselect_frame(frame);
        write_dump(kind, date);
    } else {
        FILE_set_key('i', "win");
        write_dump(kind, date);
    }
}

// ---------------------------------------------------------------------------------------------
// Panels
// ---------------------------------------------------------------------------------------------

// Image dumps are made of the window's picture: a workstation that draws no window (PostScript,
// HP-GL/2, a metafile) has none to dump.  Such a plot is refused before its output opens (an
// output written in place would be emptied by the opening), so that the file stays as it was.
bool dumps_have_window(Gws_type type)
{
    if (PLT_get_dump() == 0 || gtype_has_window(type)) return true;
    std::string asked;
    for (const IMG_format &k : IMG_formats())
        if (!dump_of(k).file.empty())
            asked += (asked.empty() ? "" : ", ") + std::string(k.name) + " " + dump_of(k).file;
    MESS_print(M_ERROR, "PLT_open: %s has no window to dump (%s): image dumps are made of the "
                        "window's picture (a device other than -de P, H or M)\n",
               gtype_name(type), asked.c_str());
    return false;
}

int open_failed(int status)
{
    State &st = state();
    st.failure = status;
    return PLT_OPEN_FAILED;
}

// Reads "SXxSY+OX+OY"; the count of numbers read in order.
int read_geometry(const char *str, float (&v)[4])
{
    static constexpr char seps[4] = {'\0', 'x', '+', '+'};
    const char *p = str;
    const char *end = str + std::strlen(str);
    for (int i = 0; i < 4; i++) {
        if (i > 0) {
            if (*p != seps[i]) return i;
            p++;
        }
        float value = 0;
        const auto [next, ec] = std::from_chars(p, end, value);
        if (ec != std::errc() || !std::isfinite(value)) return i;
        v[i] = value;
        p = next;
    }
    return 4;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Opening, resetting, panels, closing
// ---------------------------------------------------------------------------------------------

int PLT_open(float aspect, const char *who)
{
    State &st = state();
    PLT_param_decode();
    PLT_get_view_offsets(plt_data_area());
    st.output_failed = false;
    st.failure = VYK_EXIT_OK;
    if (nothing_to_plot()) return -1;
    // What would fail the plot is settled before the workstation opens its output: a frame
    // without a colour table could draw nothing that shows (a missing lookup file), and dumps
    // need a window.
    CLR_read_table(nullptr);
    if (CLR_get_num() == 0) {
        MESS_print(M_ERROR, "%s: no colour table was loaded: nothing would show; the plot is not "
                            "drawn\n", who);
        return open_failed(VYK_EXIT_NO_FILE);
    }
    const Gws_type asked = GPH_asked_type(nullptr);
    if (asked != GWS_ASK && !dumps_have_window(asked)) return open_failed(VYK_EXIT_BAD_REQUEST);
    // A kernel or workstation that does not open ends the program there (status 4).
    GPH_setup(&st.work_id, &st.wk_type, usable_aspect("PLT_open", aspect), plt_data_area());
    // A page device chosen at the prompt has opened its output: the run ends with it left
    // unfinished (removed at the exit), so that a file it would replace stays as it was.
    if (!dumps_have_window(st.wk_type)) PLT_exit(VYK_EXIT_BAD_REQUEST);
    return 0;
}

int PLT_reset(float aspect)
{
    State &st = state();
    PLT_get_view_offsets(plt_data_area());
    const int type = PLT_get_label_type();
    if (type < 0) PLT_set_label_type(PLT_LABEL_SIMPLE);
    else if (type > 0) PLT_set_label_type(PLT_LABEL_COMPLETE);
    if (nothing_to_plot()) return -1;
    if (!gchk_graphics()) {
        MESS_print(M_WARN, "PLT_reset: no plot is open\n");
        return -1;
    }
    GPH_reset(&st.work_id, &st.wk_type, usable_aspect("PLT_reset", aspect), plt_data_area());
    return 0;
}

int PLT_panel(float aspect)
{
    State &st = state();
    if (aspect == 0) {
        const float h = plt_data_area()->y_max - plt_data_area()->y_min;
        aspect = h > 0 ? (plt_data_area()->x_max - plt_data_area()->x_min) / h : 1.0f;
    }
    PLT_get_view_offsets(plt_data_area());
    GPH_panel(&st.work_id, &st.wk_type, usable_aspect("PLT_panel", aspect), plt_data_area());
    return 0;
}

int PLT_close()
{
    State &st = state();
    const bool open = gchk_graphics();
    const bool plotted = FLAG_get(FLAG_PLOT_TYPE) != FLAG_PLOT_TYPE_NONE;
    const bool window = gtype_is_WIN_PIX() != 0;  // the kernel's own window or the loop window
    const bool hold = open && plotted && PLT_get_dump() == 0;
    // A run whose input has ended answers the hold as batch mode does.
    const bool batch = FLAG_batch() || VYK_prompt_ended();
    if (st.detach && batch && hold && window && VYK_back_proc() == 0)
        VYK_exit(VYK_EXIT_REDIRECT);
    if (!plotted || !open) {
        PLT_init_labels();
        return -1;
    }
    GPH_trans(2);
    if (hold) GPH_hold(st.work_id);
    gclear_ws(st.work_id, GALWAYS);
    const int closed = GPH_end(st.work_id);
    PLT_init_labels();
    const bool failed = closed != 0 || st.output_failed;
    st.output_failed = false;
    return failed ? -1 : 0;
}

// A plot that ends in a failure is no picture of what was asked for: its output file is left
// unfinished, so that the core removes it at the exit and a file it would replace stays as it
// was.  A plot that ends well is closed first.
void PLT_exit(int val)
{
    State &st = state();
    if (val == VYK_EXIT_OK && gchk_graphics()) GPH_end(st.work_id);
    VYK_exit(val);
}

int PLT_get_failure() { return state().failure; }

int PLT_set_detach(int val)
{
    State &st = state();
    st.detach = val != 0;
    return 0;
}

int PLT_mess(const char *format, ...)
{
    State &st = state();
    char text[PLT_MESS_MAX + 1];
    va_list ap;
    va_start(ap, format);
    if (!format || std::vsnprintf(text, sizeof text, format, ap) < 0) text[0] = '\0';
    va_end(ap);
    gmessage(st.work_id, text);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The data area and the colour bar
// ---------------------------------------------------------------------------------------------

int PLT_get_work_type() { return state().wk_type; }

int PLT_set_bar(int val)
{
    State &st = state();
    st.bar = val;
    return 0;
}

int PLT_bar()
{
    State &st = state();
    if (st.bar != 0 || CONT_get_bar() <= 0) return 0;
    st.bar++;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Image dumps
// ---------------------------------------------------------------------------------------------

int PLT_set_dump(int type, const char *filename)
{
    return PLT_set_dump_from(type, filename, nullptr);
}

int PLT_set_dump_from(int type, const char *filename, const FILE_from *from)
{
    State &st = state();
    if (type == PLT_DUMP_NONE) {
        for (Dump &d : st.dumps) d.file.clear();
        return 0;
    }
    const IMG_format *kind = IMG_format_of(type);
    if (!kind) {
        MESS_print(M_WARN, "PLT_set_dump: unknown dump kind %d\n", type);
        return -1;
    }
    const bool named = filename && filename[0];
    std::string name = named ? filename : std::string("vyk") + kind->suffix;
    if (name.size() > static_cast<size_t>(PLT_DUMP_NAME_MAX)) {
        MESS_print(M_WARN, "PLT_set_dump: file name longer than %d characters refused\n",
                   PLT_DUMP_NAME_MAX);
        return -1;
    }
    // The template comes from where the caller took it; the default name is the program's own,
    // held as a name the user did not type (in the current directory, never through a link).
    Dump &d = dump_of(*kind);
    d.from = from ? *from : FILE_from{};
    if (!named) {
        FILE_from made;
        FILE_set_from(&made, FILE_DEFAULT);
        FILE_worse_from(&d.from, &made);
    }
    d.file = own_suffix(*kind, name);
    return 0;
}

int PLT_get_dump()
{
    int kinds = 0;
    for (const IMG_format &k : IMG_formats())
        if (!dump_of(k).file.empty()) kinds |= 1 << k.code;
    return kinds;
}

int PLT_dump(int frame)
{
    if (PLT_get_dump() == 0) return -1;
    Date date;
    FILE_get_date(&date);
    FILE_save_name_conv();
    // In the order of the dump codes, as the files have always been written.
    for (int code = 1; const IMG_format *k = IMG_format_of(code); code++)
        if (!dump_of(*k).file.empty()) dump_kind(*k, frame, date);
    FILE_restore_name_conv();
    return 0;
}

int PLT_panel_decode(const char *str)
{
    float v[4] = {1, 1, 0, 0};
    if (!str || read_geometry(str, v) != 4) return -1;
    float sx = v[0], sy = v[1], ox = v[2], oy = v[3];
    if (sx > 1) {
        const float cols = std::clamp(std::floor(sx), 1.0f, static_cast<float>(MAX_PANELS));
        const float rows = std::clamp(std::floor(sy), 1.0f, static_cast<float>(MAX_PANELS));
        const float col = std::clamp(ox, 0.0f, cols - 1);
        const float row = std::clamp(oy, 0.0f, rows - 1);
        sx = 1 / cols;
        sy = 1 / rows;
        ox = col / cols;
        oy = 1 - (1 + row) / rows;
    } else if (!(sx > 0) || !(sy > 0)) {
        MESS_print(M_WARN, "PLT_panel_decode: empty view: %s\n", str);
        return -1;
    }
    GPH_set_view_size(sx, sy, ox, oy);
    return 0;
}
