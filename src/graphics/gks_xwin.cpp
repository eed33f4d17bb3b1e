// X11 windows: the display connection, the program's own window with the pixmap that receives
// all drawing, or a window of the loop window program that the kernel draws into; sizes,
// offsets, titles, cursors and copying the pixmap to the screen.
#include "gks.h"
#include "gks_x11_internal.h"
#include "gks_internal.h"
#include "vyk.h"
#include "vykresrc.h"
#include "vyk_state_internal.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr int ICON_SIZE = 48;
constexpr int ICON_BYTES = ICON_SIZE * ICON_SIZE / 8;
constexpr int NUM_CURSORS = 9;
// Seconds the loop window program gets to prepare a new frame.
constexpr int FRAME_WAIT_STEPS = 100;  // of 0.2 seconds
constexpr float FRAME_WAIT_STEP = 0.2f;

// A frame with a rising curve: the default icon.
constexpr std::array<unsigned char, ICON_BYTES> make_icon()
{
    std::array<unsigned char, ICON_BYTES> bits{};
    auto set = [&](int x, int y) { bits[y * 6 + x / 8] |= static_cast<unsigned char>(1 << (x % 8)); };
    for (int k = 2; k < ICON_SIZE - 2; k++) {
        set(k, 2);
        set(k, ICON_SIZE - 3);
        set(2, k);
        set(ICON_SIZE - 3, k);
    }
    for (int x = 6; x < ICON_SIZE - 6; x++) {
        int y = ICON_SIZE - 7 - (x - 6) * (x - 6) / 36;
        set(x, y);
        set(x, y - 1);
    }
    return bits;
}

// The component's state; the member initialisers are the start values.
struct State {
    Display *display = nullptr;
    std::string display_name;       // the name the connection was opened with ("" the default)
    int screen = 0;
    int depth = 0;
    Visual *visual = nullptr;
    Window root_window = 0;         // the window that is shown
    Pixmap base_window = 0;         // the pixmap that receives drawing
    Drawable draw_window = 0;       // the current drawing target
    GC root_gc = nullptr;
    unsigned long fore_colr = 0, back_colr = 0;
    unsigned long red_mask = 0, grn_mask = 0, blu_mask = 0;
    Cursor cursors[NUM_CURSORS] = {};  // each made on its first use (see cursor_of)
    bool own_window_shown = false;     // cursors go to the program's own window only
    bool destroyed = false;            // the own window was destroyed from outside the program
    int cursor = 0;
    int icon = 0;
    int fixed_size = 0;
    std::array<unsigned char, ICON_BYTES> icon_bits = make_icon();
    Pixmap icon_pixmap = 0;
    int root_width = 640, root_height = 512;
    int win_width = 640, win_height = 512;
    int win_x = 0, win_y = 0;
    char win_title[60] = "V11_Ududi";
    char geometry[40] = "";
};
// The record lasts while the X connection is open (it stays open after the windows close):
// without one, the settings start afresh.
void reset_record(State &st)
{
    if (!st.display) vyk::fresh(st);
}
State &state()
{
    return vyk::state_record<State>();
}

void video_colours()
{
    State &st = state();
    if (gget_inverse()) {
        st.back_colr = WhitePixel(st.display, st.screen);
        st.fore_colr = BlackPixel(st.display, st.screen);
    } else {
        st.back_colr = BlackPixel(st.display, st.screen);
        st.fore_colr = WhitePixel(st.display, st.screen);
    }
}

void forget_window()
{
    State &st = state();
    if (st.display && st.root_gc) XFreeGC(st.display, st.root_gc);
    st.root_gc = nullptr;
    st.root_window = 0;
    st.base_window = 0;
    st.draw_window = 0;
}

// A decimal or hexadecimal number at p followed by the separator sep (or the end of the text);
// moves p past both.  Numbers out of range count as not read.
bool read_field(const char *&p, int base, char sep, long &out)
{
    char *end;
    errno = 0;
    long v = std::strtol(p, &end, base);
    if (end == p || errno == ERANGE || v < 0 || v > UINT32_MAX) return false;
    out = v;
    p = end;
    if (*p == sep && sep) p++;
    else if (*p) p = "";  // anything else ends the window description
    return true;
}

// Reads a window description: the '+' form (shown window, pixmap, size, colormap), the "0x"
// form and the decimal form (pixmap, size, colormap).  Returns the number of fields read.
int read_spec(const char *desc, long &root, long &pixmap, long &width, long &height, long &cmap)
{
    const char *p = desc;
    int n = 0;
    int base = 10;
    bool with_root = false;
    if (*p == '+') {
        p++;
        with_root = true;
    } else if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        base = 16;
    }
    if (with_root) {
        if (!read_field(p, 10, ':', root)) return n;
        n++;
    }
    if (!*p || !read_field(p, base, ':', pixmap)) return n;
    n++;
    if (!*p || !read_field(p, 10, 'x', width)) return n;
    n++;
    if (!*p || !read_field(p, 10, ':', height)) return n;
    n++;
    if (!*p || !read_field(p, 10, 0, cmap)) return n;
    return n + 1;
}

// The loop window's geometry: a panel, or "WxH+X+Y" limited to the loop window.
void pix_geometry()
{
    State &st = state();
    const char *geom = st.geometry[0] ? st.geometry : RES_get("geometry");
    if (!geom || !geom[0]) return;
    if (geom[0] == 'P' || geom[0] == 'p') {
        gset_panel_geometry(geom, 1);
        return;
    }
    int w, h, x, y;
    int n = std::sscanf(geom, "%dx%d+%d+%d", &w, &h, &x, &y);
    if (n < 2 || w < 1 || h < 1) return;
    if (w > st.root_width) w = st.root_width;
    if (h > st.root_height) h = st.root_height;
    st.win_width = w;
    st.win_height = h;
    if (n == 4) {
        st.win_x = x;
        st.win_y = y;
    }
}

// The own window's place and size: the geometry setting (gset_geometry, else the geometry
// resource, else the X default) over the remembered size, 640 x 512 at first.
XSizeHints size_hints()
{
    State &st = state();
    XSizeHints hints{};
    int x = 100, y = 100;
    int width = st.win_width ? st.win_width : 640;
    int height = st.win_height ? st.win_height : 512;
    hints.flags = PPosition | PSize;
    const char *geom = RES_get("geometry");
    if (st.geometry[0]) geom = st.geometry;
    if (!geom || !geom[0]) geom = gx_get_default("geometry");
    if (geom && geom[0]) {
        int gx = 0, gy = 0;
        unsigned gw = 0, gh = 0;
        int mask = XParseGeometry(geom, &gx, &gy, &gw, &gh);
        if ((mask & WidthValue) && gw > 0) width = static_cast<int>(gw);
        if ((mask & HeightValue) && gh > 0) height = static_cast<int>(gh);
        if ((mask & XValue) && (mask & YValue)) {
            hints.flags |= USPosition;
            x = (mask & XNegative) ? gx + DisplayWidth(st.display, st.screen) - width : gx;
            y = (mask & YNegative) ? gy + DisplayHeight(st.display, st.screen) - height : gy;
        }
        if ((mask & WidthValue) && (mask & HeightValue)) hints.flags |= USSize;
    }
    hints.x = x;
    hints.y = y;
    hints.width = width;
    hints.height = height;
    if (st.fixed_size) {
        hints.min_width = hints.max_width = width;
        hints.min_height = hints.max_height = height;
        hints.flags |= PMinSize | PMaxSize;
    }
    return hints;
}

// Creates the own window; none when the server refuses it.
Window create_window(const XSizeHints &hints)
{
    State &st = state();
    XSetWindowAttributes attrs{};
    attrs.background_pixel = st.back_colr;
    attrs.border_pixel = st.fore_colr;
    attrs.backing_store = Always;
    attrs.colormap = DefaultColormap(st.display, st.screen);
    attrs.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                       EnterWindowMask | LeaveWindowMask | ButtonMotionMask | ExposureMask |
                       StructureNotifyMask | FocusChangeMask;
    gclear_Xerror();
    gset_Xerror_print(0);
    Window win = XCreateWindow(st.display, RootWindow(st.display, st.screen), hints.x, hints.y,
                               static_cast<unsigned>(hints.width),
                               static_cast<unsigned>(hints.height), 5, st.depth, InputOutput,
                               st.visual,
                               CWBackPixel | CWBorderPixel | CWBackingStore | CWColormap |
                                   CWEventMask,
                               &attrs);
    XSync(st.display, False);
    const bool failed = gget_Xerror() || !win;
    gset_Xerror_print(1);
    return failed ? 0 : win;
}

// The window manager's properties: title and size hints, icon and its state, class.
void set_properties(Window win, XSizeHints &hints)
{
    State &st = state();
    for (char *c = st.win_title; *c; c++)
        if (*c == '_') *c = ' ';
    XSetStandardProperties(st.display, win, st.win_title, st.win_title, 0, nullptr, 0, &hints);
    // A window manager's close asks the program (as Return does) instead of cutting its
    // connection.
    Atom close = XInternAtom(st.display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(st.display, win, &close, 1);

    const char *iconic = gx_get_default("iconic");
    if (iconic && stricmp(iconic, "on") == 0) st.icon = 1;
    RES_getval("icon", &st.icon, CV_bool);
    XWMHints wm{};
    wm.flags = InputHint | StateHint | IconPixmapHint;
    wm.input = True;
    wm.initial_state = st.icon ? IconicState : NormalState;
    st.icon_pixmap = XCreatePixmapFromBitmapData(
        st.display, win, reinterpret_cast<char *>(st.icon_bits.data()), ICON_SIZE, ICON_SIZE,
        BlackPixel(st.display, st.screen), WhitePixel(st.display, st.screen), 1);
    wm.icon_pixmap = st.icon_pixmap;
    XSetWMHints(st.display, win, &wm);

    XClassHint class_hint;
    char res_class[] = "Vyk";
    char res_name[20];
    strfcpy(res_name, gget_prog_name());
    class_hint.res_name = res_name;
    class_hint.res_class = res_class;
    XSetClassHint(st.display, win, &class_hint);
}

// The cursor of a shape (an index into cursors), made on its first use: a program that never
// sets one, as in batch mode, loads no cursor font.  0 when the server gives none, or when the
// drawing goes to a window or pixmap that is not the program's own.
Cursor cursor_of(int type)
{
    State &st = state();
    if (!st.own_window_shown) return 0;
    static constexpr unsigned shapes[NUM_CURSORS] = {XC_X_cursor, XC_left_ptr, XC_fleur,
                                                     XC_exchange, XC_dot,      XC_pencil,
                                                     XC_tcross,   XC_xterm,    XC_watch};
    if (!st.cursors[type]) st.cursors[type] = XCreateFontCursor(st.display, shapes[type]);
    return st.cursors[type];
}

// Maps the window and waits for it; the size it got, the colours and a pixmap in the
// background colour.
void show_window(Window win)
{
    State &st = state();
    st.own_window_shown = true;
    XMapWindow(st.display, win);
    XSync(st.display, False);
    XEvent event;
    XWindowEvent(st.display, win, ExposureMask | StructureNotifyMask, &event);

    ginit_xcolr();

    XWindowAttributes now;
    if (XGetWindowAttributes(st.display, win, &now)) {
        st.win_width = st.root_width = now.width;
        st.win_height = st.root_height = now.height;
        st.red_mask = now.visual->red_mask;
        st.grn_mask = now.visual->green_mask;
        st.blu_mask = now.visual->blue_mask;
    }
    XClearWindow(st.display, win);
    XSetForeground(st.display, st.root_gc, st.back_colr);
    XFillRectangle(st.display, st.base_window, st.root_gc, 0, 0,
                   static_cast<unsigned>(st.win_width), static_cast<unsigned>(st.win_height));
    XSetForeground(st.display, st.root_gc, st.fore_colr);
    XSync(st.display, False);
}

// The loop window's description: the connection's second item, vykwindow or WINDOW; one that
// does not start with a number or '+' names a file of the loop window program ("w" and "wN"
// its standard files) whose first word is the description.  False after a message.
bool window_description(int count, char **items, char (&desc)[80])
{
    const char *given = count >= 2 ? items[1] : std::getenv("vykwindow");
    if (!given) given = std::getenv("WINDOW");
    if (!given) {
        MESS_print(M_WARN, "gopen_ws: window parameters not specified\n");
        return false;
    }
    strfcpy(desc, given);
    if (!desc[0]) {
        MESS_print(M_WARN, "gopen_ws: window id not specified\n");
        return false;
    }
    if ((desc[0] >= '0' && desc[0] <= '9') || desc[0] == '+') return true;
    char name[FILE_NAME_MAX + 1];
    if ((desc[0] == 'w' || desc[0] == 'W') && desc[1] >= '0' && desc[1] <= '9')
        std::snprintf(name, sizeof name, "vovadev.%ld", std::strtol(desc + 1, nullptr, 10));
    else if (desc[0] == 'w' || desc[0] == 'W')
        strfcpy(name, "vovadev.win");
    else
        strfcpy(name, desc);
    char *path = nullptr;
    RES_getval("file_path", &path, CV_path);
    char full[FILE_NAME_MAX + 1];
    FILE_add_path(path, name, full);
    std::free(path);
    // The loop window program writes this file: it is read as a plain file.
    FILE *fp = FILE_open_lookup(full, "gopen_ws");
    if (!fp) {
        MESS_print(M_WARN, "gopen_ws: unable to open window id file\n");
        return false;
    }
    char word[80];
    if (std::fscanf(fp, "%79s", word) != 1) word[0] = '\0';
    FILE_close(fp);
    strfcpy(desc, word);
    return true;
}

// Whether the server has reported the end of the watched loop window.  Its id is free from
// then on and may already name a window of another program, so nothing read under the id
// afterwards is the loop window's.  The report comes on the connection before the answer to any
// later request, so a look after each request sees it.
bool window_gone(Window win)
{
    State &st = state();
    XEvent event;
    bool gone = false;
    while (XCheckTypedWindowEvent(st.display, win, DestroyNotify, &event)) gone = true;
    return gone;
}

// Stops watching the loop window (a window that has ended is sent nothing: its id may be
// another program's now) and drops what the watch brought.
void unwatch(Window win, bool alive)
{
    State &st = state();
    if (alive) {
        XSelectInput(st.display, win, NoEventMask);
        XSync(st.display, False);
    }
    XEvent event;
    while (XCheckWindowEvent(st.display, win, StructureNotifyMask, &event)) {
    }
}

// Asks the loop window for a new frame and waits for it.  The loop window shows " +" behind its
// title while it makes the frame and then the new frame's number: the frame is ready once the
// title has shown the mark or changed from what it was before the notice, and no longer shows
// the mark (a program slow to see the notice still shows the old title).  False when its name
// can no longer be read or the window has ended (its program ended), or the frame is not ready
// within the time limit.
bool new_frame()
{
    State &st = state();
    char before[80];
    if (gget_win_title_extra(before, sizeof before) != 0) return false;
    // Watched from before the notice: an end that the notice brings about is reported.
    const Window win = st.root_window;
    XSelectInput(st.display, win, StructureNotifyMask);
    gx_send_notice(2);
    bool marked = false;
    for (int step = 0; step < FRAME_WAIT_STEPS; step++) {
        VYK_sleep(FRAME_WAIT_STEP);
        char extra[80];
        const bool named = gget_win_title_extra(extra, sizeof extra) == 0;
        if (!named || window_gone(win)) {
            unwatch(win, false);
            return false;
        }
        if (extra[0] == '+') {
            marked = true;
        } else if (marked || std::strcmp(extra, before) != 0) {
            unwatch(win, true);
            return true;
        }
    }
    unwatch(win, true);
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Opening and closing (called by the workstation control)
// ---------------------------------------------------------------------------------------------

int gx_open_display(const char *name)
{
    State &st = state();
    std::string wanted = name ? name : "";
    if (st.display && wanted == st.display_name) {
        // The connection of an earlier workstation serves again.
    } else {
        if (st.display) XCloseDisplay(st.display);
        st.display = XOpenDisplay(wanted.empty() ? nullptr : wanted.c_str());
        st.display_name = st.display ? wanted : "";
        if (!st.display) return -1;
    }
    st.screen = DefaultScreen(st.display);
    st.depth = DefaultDepth(st.display, st.screen);
    st.visual = DefaultVisual(st.display, st.screen);
    return 0;
}

int gx_open_window()
{
    State &st = state();
    st.destroyed = false;
    XSizeHints hints = size_hints();
    if (std::getenv("vykinverse")) gset_inverse(1);
    video_colours();
    const Window win = create_window(hints);
    if (!win) {
        MESS_print(M_WARN, "gopen_ws: unable to open window\n");
        return -1;
    }
    st.root_window = win;
    set_properties(win, hints);
    st.root_gc = XCreateGC(st.display, win, 0, nullptr);
    st.base_window = XCreatePixmap(st.display, win, static_cast<unsigned>(hints.width),
                                   static_cast<unsigned>(hints.height),
                                   static_cast<unsigned>(st.depth));
    st.draw_window = st.base_window;
    show_window(win);
    return 0;
}

int gx_let_go_display()
{
    State &st = state();
    if (!st.display) return -1;
    // Xlib's record of the connection is left as it is: freeing it would speak to the server.
    const int fd = ConnectionNumber(st.display);
    st.display = nullptr;
    st.display_name.clear();
    st.visual = nullptr;
    st.root_gc = nullptr;
    st.root_window = st.base_window = st.draw_window = 0;
    for (Cursor &c : st.cursors) c = 0;
    st.icon_pixmap = 0;
    st.own_window_shown = false;
    st.destroyed = false;
    close(fd);
    return 0;
}

int gx_attach_window(int count, char **items, int pix_mode)
{
    State &st = state();
    char desc[80];
    if (!window_description(count, items, desc)) return -1;
    st.win_width = 640;
    st.win_height = 512;
    st.win_x = st.win_y = 0;
    long root = 0, pixmap = 0, width = 640, height = 512, cmap = 0;
    int n = read_spec(desc, root, pixmap, width, height, cmap);
    const bool with_root = desc[0] == '+';
    if (n == 0 || pixmap == 0 || width < 1 || height < 1 || width > 32767 || height > 32767) {
        MESS_print(M_WARN, "gopen_ws: window id not specified\n");
        return -1;
    }
    st.win_width = st.root_width = static_cast<int>(width);
    st.win_height = st.root_height = static_cast<int>(height);
    st.base_window = st.draw_window = static_cast<Pixmap>(pixmap);
    st.root_window = static_cast<Window>(with_root && root ? root : pixmap);
    if (with_root && n == 5) gset_user_cmap(static_cast<Colormap>(cmap));

    // The name of the loop window, without the frame number it shows.  A pixmap standing for
    // the window has no name: the probe is not reported as an error.
    gset_Xerror_print(0);
    char *name = nullptr;
    if (XFetchName(st.display, st.root_window, &name) && name) {
        strfcpy(st.win_title, name);
        if (char *frame = std::strstr(st.win_title, " [")) *frame = '\0';
    }
    if (name) XFree(name);
    XSync(st.display, False);
    gset_Xerror_print(1);

    st.root_gc = XCreateGC(st.display, st.root_window, 0, nullptr);
    video_colours();
    if (pix_mode == 2 && !new_frame()) {
        MESS_print(M_WARN, "gopen_ws: loop window does not answer\n");
        forget_window();
        return -1;
    }
    ginit_xcolr();
    pix_geometry();
    return 0;
}

int gx_close_window(Gws_type type)
{
    State &st = state();
    const bool lost = st.destroyed;
    st.destroyed = false;
    if (st.display && type == GWS_X11) {
        if (st.root_window) {
            XUnmapWindow(st.display, st.root_window);
            XDestroyWindow(st.display, st.root_window);
        }
        if (st.base_window) XFreePixmap(st.display, st.base_window);
        if (st.icon_pixmap) XFreePixmap(st.display, st.icon_pixmap);
        st.icon_pixmap = 0;
        for (Cursor &c : st.cursors) {
            if (c) XFreeCursor(st.display, c);
            c = 0;
        }
        st.own_window_shown = false;
    }
    forget_window();
    return lost ? -1 : 0;
}

Gx_client_message gx_client_message(const XClientMessageEvent &message)
{
    State &st = state();
    const Atom protocols = st.display ? XInternAtom(st.display, "WM_PROTOCOLS", True) : 0;
    if (protocols == 0 || message.message_type != protocols) return GX_NOTICE;
    const Atom close = XInternAtom(st.display, "WM_DELETE_WINDOW", True);
    const bool asked = message.format == 32 && close != 0 &&
                       static_cast<Atom>(message.data.l[0]) == close;
    return asked ? GX_CLOSE_REQUEST : GX_WM_OTHER;
}

void gx_window_destroyed()
{
    State &st = state();
    if (!st.root_window || !st.own_window_shown) return;
    MESS_print(M_ERROR, "X11: the window was destroyed from outside the program; its picture "
                        "is lost\n");
    st.destroyed = true;
    st.root_window = 0;
    st.own_window_shown = false;
}

int gx_send_notice(int code)
{
    State &st = state();
    if (!st.display || !st.root_window) return -1;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.send_event = True;
    event.xclient.display = st.display;
    event.xclient.window = st.root_window;
    event.xclient.message_type = XA_NOTICE;
    event.xclient.format = 8;
    event.xclient.data.b[0] = static_cast<char>(code);
    XSendEvent(st.display, st.root_window, True, 0, &event);
    XSync(st.display, False);
    return 0;
}

int gx_set_device(int width, int height, int x, int y)
{
    State &st = state();
    st.win_width = width;
    st.win_height = height;
    st.win_x = x;
    st.win_y = y;
    return 0;
}

int gx_set_depth(int val)
{
    State &st = state();
    st.depth = val;
    return 0;
}

unsigned long gx_get_back_colr() { return state().back_colr; }
unsigned long gx_get_fore_colr() { return state().fore_colr; }

// ---------------------------------------------------------------------------------------------
// Accessors
// ---------------------------------------------------------------------------------------------

Display *gget_display() { return state().display; }

const char *gx_get_default(const char *option)
{
    State &st = state();
    return st.display ? XGetDefault(st.display, gget_prog_name(), option) : nullptr;
}
int gget_screen() { return state().screen; }
Visual *gget_visual() { return state().visual; }
int gget_win_depth() { return state().depth; }
Window gget_root_window() { return state().root_window; }
Pixmap gget_base_window() { return state().base_window; }
Drawable gget_draw_window() { return state().draw_window; }
GC gget_root_gc() { return state().root_gc; }

int gset_base_window(Pixmap win)
{
    State &st = state();
    st.base_window = win;
    return 0;
}

int gset_draw_window(Drawable win)
{
    State &st = state();
    st.draw_window = win ? win : st.base_window;
    return 0;
}

unsigned long gget_red_mask() { return state().red_mask; }
unsigned long gget_grn_mask() { return state().grn_mask; }
unsigned long gget_blu_mask() { return state().blu_mask; }

int gget_win_size(int *width, int *height)
{
    State &st = state();
    if (width) *width = st.win_width;
    if (height) *height = st.win_height;
    return 0;
}

int gget_root_size(int *width, int *height)
{
    State &st = state();
    if (width) *width = st.root_width;
    if (height) *height = st.root_height;
    return 0;
}

int gget_win_offset(int *x, int *y)
{
    State &st = state();
    if (x) *x = st.win_x;
    if (y) *y = st.win_y;
    return 0;
}

int gget_window_width() { return state().win_width; }
int gget_window_height() { return state().win_height; }

int gset_win_size(int width, int height)
{
    State &st = state();
    st.win_width = width;
    st.win_height = height;
    ginit_tran(10);
    return 0;
}

int gset_xsize(int x, int y)
{
    State &st = state();
    st.win_width = x;
    st.win_height = y;
    // Only the program's own window is resized: a loop window belongs to its program.
    if (st.display && st.root_window && (gdev().caps & GDEV_OWN_WINDOW) && x > 0 && y > 0) {
        XResizeWindow(st.display, st.root_window, static_cast<unsigned>(x),
                      static_cast<unsigned>(y));
        XSync(st.display, False);
    }
    return 0;
}

int gset_xoff(int x, int y)
{
    State &st = state();
    st.win_x = x;
    st.win_y = y;
    return 0;
}

int gresize_window(int width, int height)
{
    State &st = state();
    if (!st.display || !st.root_window || !st.base_window) return 0;
    if (width > 0) {
        if (height < 1) height = st.win_height > 0 ? st.win_height : 1;
        XClearWindow(st.display, st.root_window);
        st.win_width = st.root_width = width;
        st.win_height = st.root_height = height;
        XResizeWindow(st.display, st.root_window, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
        Pixmap pix = XCreatePixmap(st.display, st.root_window, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), static_cast<unsigned>(st.depth));
        XCopyArea(st.display, st.base_window, pix, st.root_gc, 0, 0, static_cast<unsigned>(width),
                  static_cast<unsigned>(height), 0, 0);
        XFreePixmap(st.display, st.base_window);
        st.base_window = st.draw_window = pix;
        XSync(st.display, False);
    } else {
        XWindowAttributes now;
        if (!XGetWindowAttributes(st.display, st.root_window, &now)) return 0;
        if (now.width == st.win_width && now.height == st.win_height) return 0;
        XClearWindow(st.display, st.root_window);
        if (width == -1) {
            Pixmap pix = XCreatePixmap(st.display, st.root_window, static_cast<unsigned>(now.width),
                                       static_cast<unsigned>(now.height),
                                       static_cast<unsigned>(st.depth));
            if (st.win_width > 0 && st.win_height > 0)
                XCopyArea(st.display, st.base_window, pix, st.root_gc, 0, 0,
                          static_cast<unsigned>(st.win_width),
                          static_cast<unsigned>(st.win_height), 0, 0);
            XFreePixmap(st.display, st.base_window);
            st.base_window = st.draw_window = pix;
        }
        st.win_width = st.root_width = now.width;
        st.win_height = st.root_height = now.height;
    }
    greset_zoom();
    gdelete_all_frames();
    return 1;
}

int gupdate_window()
{
    State &st = state();
    if (!st.display || !st.root_window || !st.base_window) return -1;
    XCopyArea(st.display, st.base_window, st.root_window, st.root_gc, 0, 0,
              static_cast<unsigned>(st.root_width), static_cast<unsigned>(st.root_height), 0, 0);
    XSync(st.display, False);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Window-manager requests, titles and cursors
// ---------------------------------------------------------------------------------------------

int gset_geometry(const char *geom)
{
    State &st = state();
    strfcpy(st.geometry, geom);
    return 1;
}

int gset_iconic(int iconic)
{
    State &st = state();
    st.icon = iconic;
    return 1;
}

int gset_fixed_size()
{
    State &st = state();
    st.fixed_size = 1;
    return 1;
}

int gset_icon_bitmap(const unsigned char *bits)
{
    State &st = state();
    if (bits) std::memcpy(st.icon_bits.data(), bits, ICON_BYTES);
    return 0;
}

int gset_win_title(const char *str)
{
    State &st = state();
    strfcpy(st.win_title, str);
    if (!st.display || !st.root_window) return -1;
    XStoreName(st.display, st.root_window, st.win_title);
    XSetIconName(st.display, st.root_window, st.win_title);
    XSync(st.display, False);
    return 0;
}

const char *gget_win_title() { return state().win_title; }

int gset_win_title_extra(const char *str)
{
    State &st = state();
    if (!st.display || !st.root_window) return -1;
    char name[80];  // cut at 79 characters
    if (!(str && str[0])) strfcpy(name, st.win_title);
    else if (std::snprintf(name, sizeof name, "%s %s", st.win_title, str) < 0) name[0] = '\0';
    XStoreName(st.display, st.root_window, name);
    XSync(st.display, False);
    return 0;
}

int gget_win_title_extra(char *str, size_t size)
{
    State &st = state();
    if (!str || size == 0) return -1;
    str[0] = '\0';
    if (!st.display || !st.root_window) return -1;
    char *name = nullptr;
    if (!XFetchName(st.display, st.root_window, &name) || !name) return -1;
    const size_t title = std::strlen(st.win_title);
    if (std::strlen(name) > title + 1) strfcpy(str, size, name + title + 1);
    XFree(name);
    return 0;
}

int gset_cursor_type(int type)
{
    State &st = state();
    const int previous = st.cursor;
    // Nobody watches the pointer of a batch run: its type is kept, no cursor font is loaded.
    if (type >= 0 && type < NUM_CURSORS && st.display && st.root_window && !FLAG_batch() &&
        cursor_of(type))
        XDefineCursor(st.display, st.root_window, st.cursors[type]);
    st.cursor = type;
    return previous;
}

int gset_cursor(int type)
{
    State &st = state();
    if (!(gdev().caps & GDEV_WINDOW)) return st.cursor;
    const int previous = gset_cursor_type(type);
    if (st.display) XSync(st.display, False);
    return previous;
}

int gget_cursor_type() { return state().cursor; }
