// gks_internal.h: calls between the kernel's own components (control, the device table and its
// back ends, X11 windows, transformations and the attribute modules); not for plotting code.
// Free of Xlib: the X11 side is in gks_x11_internal.h.
#ifndef GKS_INTERNAL_H
#define GKS_INTERNAL_H

#include "gks.h"

#include <csignal>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

struct IMG_report;

// ---------------------------------------------------------------------------------------------
// The device table
// ---------------------------------------------------------------------------------------------
// Every back end file defines the table of its workstation type once (gks_x11.cpp two, for the
// own window and the loop window).  The kernel's modules check a call, record it in the display
// list and hand it to the current device's entry; no module asks which device it is on.  An
// entry that a device does not need is null.

/// The segment call that deletes (the others are the objects' codes).
constexpr int GSEG_DELETE = -1;

/// What a device offers besides drawing.
enum Gdev_caps : unsigned {
    GDEV_WINDOW = 1u,      // draws into an X11 window: colour cells, contexts, cursor, server fonts
    GDEV_OWN_WINDOW = 2u,  // the kernel's own window: events, the hold, frames, zoom, redraws
    GDEV_PENS = 4u,        // keeps the print pens 500 to 508 (a window draws them in colour 1)
};

/// The device coordinates: window pixels with y down, page units with y up, or none (a device
/// that keeps records of the calls).
enum Gdev_units { GUNITS_PIXELS, GUNITS_PAGE, GUNITS_NONE };

/// The current viewport as a clip region: in window pixels (x, y the upper left corner) and in
/// page units.
struct Gclip {
    Grectangle pixels;
    float x0, y0, x1, y1;
};

struct Gdevice {
    Gws_type type = 0;
    const char *name = "";  // in messages: "PostScript", "the window", ...
    const char *letters = "";  // name the type in the device resource (-de P), its own first
    std::span<const Gdevice_item> items;  // the items of its connection, in the order tested
    int fixed_items = 1;       // connection items before its own items (gtype_fixed_items)
    unsigned caps = 0;    // Gdev_caps
    int init_kind = GINIT_NONE;  // the Ginit_kind of an open
    Gdev_units units = GUNITS_NONE;
    double marker_scale = 1.0;  // device units of one marker unit (markers are 10 units a size)

    // The workstation: open with the connection's items (0, or -1 after a message), open a
    // replay's output file (a print of the display list), close, clear, bring the picture up to
    // date.
    int (*open)(int count, char **items) = nullptr;
    int (*open_file)(const char *name) = nullptr;
    /// The output that open writes for the connection's items, into name (gws_output); its
    /// Gout_source.  Null for a device that writes no file.
    int (*output)(int count, char **items, std::string &name) = nullptr;
    int (*close)() = nullptr;
    int (*clear)() = nullptr;
    int (*update)() = nullptr;

    // The calls the display list keeps (attributes, transformations, colours, messages), with
    // the object code, value and data they are recorded with; the clip region whenever the
    // current viewport changes; segment brackets and deletions (null: the display list keeps
    // the segments).
    void (*object)(int code, int values, const void *data) = nullptr;
    /// A colour defined in the kernel's table (components 0 to 1).  Unlike every other entry it
    /// is called on each table that has it, current or not: the print drivers keep their grey
    /// levels for a later print of the display list.
    void (*colour_rep)(int ind, float red, float green, float blue) = nullptr;
    void (*clip)(const Gclip &clip) = nullptr;
    int (*segment)(int code, Gint name) = nullptr;  // GOBJ_SEG_START, GOBJ_SEG_END or GSEG_DELETE

    // Output in world coordinates of the current transformation; the results are the calls'.
    int (*polyline)(Gint n, const Gpt *points) = nullptr;
    int (*polymarker)(Gint n, const Gpt *points) = nullptr;
    int (*fill_area)(Gint n, const Gpt *points) = nullptr;
    int (*text)(const Gpt *pos, const char *str) = nullptr;
    /// 1 when the image was drawn.
    int (*image)(IMG_report *image, int x, int y) = nullptr;
    int (*clear_region)(const Glim *lim) = nullptr;

    // Markers stroked by the kernel (gstroke_markers): the pen of a list of n markers, the
    // shadow's pen on and back off, and one stroke in device coordinates (mark_draw).
    void (*marker_begin)(Gint n) = nullptr;
    void (*marker_shadow)(bool on) = nullptr;
    int (*stroke)(int n, const Gpt *points) = nullptr;

    // Text stroked by the kernel (gstroke_text): a pass of the text at (x, y) in a colour (false:
    // nothing is drawn), the shadow's pen on and back off, and the strokes of each glyph in
    // world coordinates; server fonts load by name and draw a text themselves.
    bool (*text_begin)(float x, float y, const char *str, int color) = nullptr;
    void (*text_shadow)(bool on) = nullptr;
    void (*glyph_start)() = nullptr;
    void (*glyph_point)(bool move, float x, float y) = nullptr;
    void (*glyph_end)() = nullptr;
    int (*server_font)(const char *name) = nullptr;
    void (*server_text)(const Gpt *pos, const char *str, int n) = nullptr;
};

extern const Gdevice gdev_x11;   // gks_x11.cpp
extern const Gdevice gdev_pix;   // gks_x11.cpp
extern const Gdevice gdev_ps;    // gks_ps.cpp
extern const Gdevice gdev_hpgl;  // gks_hpgl.cpp
extern const Gdevice gdev_meta;  // gks_meta.cpp

/// The table of the current workstation type (one without entries when there is none).
const Gdevice &gdev();
/// The table of a workstation type; none for a type the kernel does not have.
const Gdevice *gdevice_of(Gws_type type);
/// Records a kept call in the display list and hands it to the current device.
void gkeep(Gobj_code code, int values, int size = 0, const void *data = nullptr);
/// Hands a colour definition to every device table that keeps colours (colour_rep).
void gdefine_colour(int ind, float red, float green, float blue);

/// True while the kernel is open; else false after "func: GKS not opened".
bool gcheck_open(const char *func);
/// The rule of the setters of a width, size or factor: the kernel is open and the value is a
/// finite number of 0 or more (else -1 after "func: invalid what: value"); a changed value is
/// stored into field and kept (gkeep).  0 or -1.
Gint gset_measure(const char *func, const char *what, Gfloat value, float &field,
                  Gobj_code code);

// ---------------------------------------------------------------------------------------------
// Kernel control (gks_ws.cpp): what the back ends share when they open
// ---------------------------------------------------------------------------------------------

/// The panel form of a geometry ("P" then "%fx%f+%f+%f": nx, ny, i, j) applied to the device
/// rectangle (win_x, win_y, win_width, win_height).  y_down: rows counted from the top in a
/// window (loop window), 0 on a page whose y axis points up.
int gset_panel_geometry(const char *geom, int y_down);

/// What the items of a connection set while a device opens, beside the settings of the device
/// itself: the page of a page device (inches, long side first) and the form of a metafile.
struct Gitem_setting {
    float width = 0, height = 0;
    int cgm = -1;           // the metafile's form: 1 CGM, 0 text, -1 the form it had
    bool from_env = false;  // the item being applied comes from the environment variable
};
/// Applies the items of the environment variable env (none: NULL), then the connection's items
/// after its fixed ones, each by the first row of the device that it is (gtype_item; a row
/// taken only from the environment is passed over in the connection); an item that is no row
/// is passed over.  Later items override earlier ones.
void gapply_items(const Gdevice &dev, const char *env, int count, char **items,
                  Gitem_setting &set);
/// A paper name ("a4", "letter", ...): its size in inches, long side first.
bool gpaper_size(const char *item, float &width, float &height);
/// The number that follows the row's word and one separator in an item (0 when there is none).
float gitem_number(const Gdevice_item &row, const char *item);
/// The number that follows the row's word and one separator in an item, when one does.
bool gitem_value(const Gdevice_item &row, const char *item, double &value);
/// The "WIDTHxHEIGHT" that follows the row's word and one separator in an item, when it does.
bool gitem_size(const Gdevice_item &row, const char *item, float &width, float &height);
/// The appliers of the page devices' size and paper rows: the page of the item (a size that
/// does not read leaves the page as it was).
void gitem_page_size(const Gdevice_item &row, const char *item, Gitem_setting &set);
void gitem_page_paper(const Gdevice_item &row, const char *item, Gitem_setting &set);

/// How a page device reads its geometry: a size and offset (size_form, four numbers) or an
/// offset alone (offset_form, two numbers), in units of `scale` device units counted from
/// `origin`.
struct Gpage_geometry {
    const char *size_form, *offset_form;
    float scale, origin;
};
/// The geometry of a page device: the `geometry` resource, else the environment variables
/// env1 and env2 (either may be none); a panel form ("P...") or the device's own form.
void gset_page_geometry(const char *env1, const char *env2, const Gpage_geometry &form);

// ---------------------------------------------------------------------------------------------
// The output of the page devices (gks_page.cpp)
// ---------------------------------------------------------------------------------------------

/// The output of a page device: the connection's first item when not empty (GOUT_ITEM), else
/// the first of the environment variables envs that is set (GOUT_ENV), else fallback
/// (GOUT_DEFAULT); the source.
int gpage_output(int count, char **items, std::initializer_list<const char *> envs,
                 const char *fallback, std::string &name);

/// The output file of a page device, as gpage_open opened it.  Plain values, so that a
/// device's record that holds it stays constant-initialised; the name that messages give
/// is a string of the device's own.
struct Gpage_file {
    FILE *file = nullptr;  // the open output (file or pipe)
    bool pipe = false;     // the output feeds a command ("|command" or "+|command")
    int append = 0;        // 1 when the output was opened for appending ('+')
    long start = -1;       // where the output began (FILE_output_start)
};

/// Opens the output of a name (NULL: none, after out and name are cleared): '|' and a command
/// feeds the command, '+' and a name appends to the file (or command) of the name, any other
/// name makes the file; name gets the file or command opened ('+' or '|' in front taken off).
/// With notes it first says which ("Spooling to: ", "Appending to: " or "Creating: " and the
/// name, mask M_MESS).  The stream, or NULL when it cannot be opened.
FILE *gpage_open(Gpage_file &out, std::string &name, const char *given, bool notes);
/// Before anything is written to an output that appends: when its file ends with one of the
/// trailers, cuts that one off so that the output writes over it (the device writes it again
/// at its end) and returns it; else (and for an output that does not append) empty.
std::string_view gpage_append_over(const Gpage_file &out,
                                   std::initializer_list<std::string_view> trailers);

/// How a page device names itself and its output in gpage_close's words.
struct Gpage_words {
    const char *who;   // the device's close call
    const char *what;  // its output after "unable to write"
    const char *made;  // its output after "Created"
};
/// Finishes the output through the core's output closing (failed: the device's writes failed,
/// error the reason the system gave for the first; otherwise the reason is errno as the close
/// leaves it, which a stream's failed write set).  An output not written whole is removed or
/// cut back to what its file held, and "WHO: unable to write WHAT: NAME: REASON" said as a
/// warning; otherwise "Created MADE: NAME".  0, or -1 after the warning.
int gpage_close(Gpage_file &out, const std::string &name, int failed, int error,
                const Gpage_words &words);

/// While it lives, a write into a command's pipe (on: the output is a pipe) whose command has
/// ended fails instead of ending the program with SIGPIPE; the caller's handling of SIGPIPE is
/// given back at its end.
class Gpipe_write {
public:
    explicit Gpipe_write(bool on)
    {
        if (on) ignore();
    }
    ~Gpipe_write()
    {
        if (active_) restore();
    }
    Gpipe_write(const Gpipe_write &) = delete;
    Gpipe_write &operator=(const Gpipe_write &) = delete;

private:
    void ignore();
    void restore();
    struct sigaction saved_ {};
    bool active_ = false;
};

// ---------------------------------------------------------------------------------------------
// X11 windows (gks_xwin.cpp) and the X11 back end (gks_x11.cpp)
// ---------------------------------------------------------------------------------------------

/// X11 protocol errors: Xerror is set by the error handler; while printing is off (0) errors
/// are neither printed nor counted.
int gclear_Xerror();
int gget_Xerror();
int gset_Xerror_print(int val);
/// Installs the kernel's protocol-error and connection-loss handlers, keeping the caller's.
int ginstall_x_handlers();
/// Puts back the caller's handlers that ginstall_x_handlers found (an X11 workstation's close:
/// the display stays connected, and what happens on it is the caller's to hear).
int grelease_x_handlers();

/// Opens the display named (NULL or "" the default), reusing the open connection when it is the
/// same display; records screen, depth and visual.  0, or -1 when it cannot be opened.
int gx_open_display(const char *name);
/// Creates the own window and its pixmap; 0, or -1 after "gopen_ws: unable to open window".
int gx_open_window();
/// Attaches to a window of the loop window program; items are the connection items.
int gx_attach_window(int count, char **items, int pix_mode);
/// Own window: destroys the window and its pixmap.  Both X11 types: forgets the window ids
/// and frees the root graphics context.  0, or -1 when the own window had been destroyed from
/// outside the program (its picture was lost).
int gx_close_window(Gws_type type);
/// Sends the loop window a notice (2 new frame, 9 end the hold) and synchronises.
int gx_send_notice(int code);
/// Sets the device size and offset without touching a window (file back ends).
int gx_set_device(int width, int height, int x, int y);
/// The depth reported by gget_win_depth (10 on the file back ends).
int gx_set_depth(int depth);
/// The shown window's background and foreground pixels.
unsigned long gx_get_back_colr();
unsigned long gx_get_fore_colr();
/// The X default (XGetDefault) of the program for an option; none without a display.
const char *gx_get_default(const char *option);
/// The loop window mode of gset_pix_mode.
int gget_pix_mode();

/// Draws an image record into the window's current viewport (img_window.cpp); 1 when drawn.
int gx_put_image(IMG_report *image, int x, int y);

// ---------------------------------------------------------------------------------------------
// Transformations (gks_trans.cpp)
// ---------------------------------------------------------------------------------------------

/// The current viewport as the devices clip to it.
Gclip gget_clip();

// ---------------------------------------------------------------------------------------------
// Attributes: each module's state with its start values, read by the back ends when they draw
// ---------------------------------------------------------------------------------------------

/// Line attributes (gks_line.cpp).
struct Gline_attr {
    int color = 1;
    int type = 1;        // 1 solid, 2 dashed, 3 short dashes, 4 dash and short dash, 5 dotted
    float width = 1.0f;  // device units
};
/// Marker attributes (gks_marker.cpp).
struct Gmarker_attr {
    int color = 1;
    int type = 1;        // 1 to 9
    float width = 1.0f;  // stroke width
    float size = 10.0f;  // a marker is 10 x size device units
};
/// Fill attributes (gks_fill.cpp).
struct Gfill_attr {
    int style = GSOLID;  // Gfill_int_style
    int pattern = 1;     // 0 to 19
    int color = 1;
};
/// Text attributes (gks_text.cpp).
struct Gtext_attr {
    int color = 1;
    float width = 1.0f;        // stroke width
    float height = 0.01f;      // character height, world units
    float expan = 1.0f;        // expansion (width factor)
    float space = 0.25f;       // spacing, hundreds of font units
    float char_space = 0.0f;   // fixed pitch, 0 none
    int hor = GNORMAL_HOR;     // Gtext_hor
    int ver = GNORMAL_VERT;    // Gtext_ver
    Gpt up{0.0f, 1.0f};        // up vector of length 1
    int font = 1;              // 1-based position in the font list
};

const Gline_attr &gline_attr();
const Gmarker_attr &gmarker_attr();
const Gfill_attr &gfill_attr();
const Gtext_attr &gtext_attr();

/// The rule of the setters of a type, style or number: the kernel is open and valid (else -1
/// after "func: invalid what: value"); a changed value is stored into field and kept.  0 or -1.
Gint gset_number(const char *func, const char *what, Gint value, bool valid, int &field,
                 Gobj_code code);
/// The rule of the output primitives: the kernel is open and at least `least` points are given
/// (else false after "func: ...").
bool gcheck_points(const char *func, Gint n, const Gpt *points, Gint least);
/// The primitive colour setters (gks_color.cpp): the kernel is open, the index is valid and has
/// a colour (a print pen stays a pen on a device that keeps pens and becomes colour 1 elsewhere;
/// else -1 after "func: ..."); a changed index is stored into field and kept (gkeep).  0 or -1.
Gint gset_colour(const char *func, Gint ind, int &field, Gobj_code code);

/// The 8 x 8 bitmap of a fill pattern, rows from the top, bit 0 the leftmost pixel; none for a
/// number outside 0 to GFILL_PATTERNS - 1 (gks_fill.cpp).
constexpr int GFILL_PATTERNS = 20;
const unsigned char *gfill_bitmap(int pattern);

/// The polymarker of the stroking devices: markers centred on the points in device
/// coordinates, with the drop shadow (gks_marker.cpp).
int gstroke_markers(Gint n, const Gpt *points);
/// The text of the stroking devices: the loaded stroke font's strokes (with the drop shadow), or
/// the device's server font (gks_text.cpp).
int gstroke_text(const Gpt *pos, const char *str);

// ---------------------------------------------------------------------------------------------
// Display list (gks_obj.cpp)
// ---------------------------------------------------------------------------------------------

/// Records a primitive with a copy of its points (a list too long to size in an int keeps
/// none, and is not replayed).
void gnew_points(int type, Gint n, const Gpt *points);
/// The first recorded object; none when the list is empty.
const drawobj *gobj_first();
/// Replays every object onto the current back end with recording and event processing
/// switched off before each object (both are left off: the caller restores them).  The list
/// cannot be released under the walk: a clear asked for meanwhile happens when it ends.
/// Returns the number of objects replayed.
int gobj_replay();

#endif
