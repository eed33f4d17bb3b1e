// Events and the hold loop of the own window: the reader and dispatcher of its X11 events, every
// key and button binding, the rubber band, resizes and exposures, the notices of a drawer in the
// loop window protocol, a window manager's close and the window's end, the key-driven dumps, and
// the hold loop that keeps a finished picture on the screen.  Events are read only on the own
// window and only while the event-processing switch is on; nothing here waits for an event
// except the hold loop, which ends when the window is destroyed under it.
#include "gks.h"
#include "gks_x11_internal.h"
#include "gks_internal.h"
#include "vyk.h"
#include "img.h"
#include "vykresrc.h"
#include "vyk_state_internal.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr int NUM_PTS = 5;
constexpr int NAME_SIZE = 80;  // event names hold at most 79 characters
constexpr int GC_COPY = 3;     // GXcopy
constexpr int GC_XOR = 6;      // GXxor

// The rubber band: its kind, how its fixed points (pts, mode 3) hold it, the limits of its
// moving end (none: VYK_MISS) and whether it is on the window now.
struct Band {
    int mode = 0;  // 0 none, 1 line, 2 rectangle, 3 lines to fixed points
    int con = 0;   // mode 3: 0 free, 1 x fixed, 2 y fixed
    int num = 0;   // mode 3: number of points given
    XPoint lim[2] = {{VYK_MISS, VYK_MISS}, {VYK_MISS, VYK_MISS}};
    bool shown = false;  // a band is on the window in exclusive-or (erased by drawing it again)
};

struct State {
    int input_mode = 0;  // the hold: 0 outside, 1 holding, 2 holding after a key, 3 to end
    int user_event = 0;  // the event just handled was a key press or a button release
    int mapped = 0;
    int Expose_cnt = 0;  // an exposure of the present burst has been answered
    Gmouse_func mouse_CB = nullptr;

    Band band;
    XPoint pts[NUM_PTS] = {{VYK_MISS, VYK_MISS}, {VYK_MISS, VYK_MISS}, {VYK_MISS, VYK_MISS},
                           {VYK_MISS, VYK_MISS}, {VYK_MISS, VYK_MISS}};
    int pt_ind = 0;  // a button has been pressed or released

    int refresh = 0;  // seconds between refresh calls, 0 none
    Grefresh_func refresh_CB = nullptr;
    bool close_asked = false;  // the window manager asked to close the window before the hold
};
State &state() { return vyk::state_record<State>(); }

bool events_on()
{
    return gchk_graphics() && (gdev().caps & GDEV_OWN_WINDOW) && gget_cache() && gget_display() &&
           gget_root_window();
}

// The own window is open but was destroyed from outside the program.
bool window_lost()
{
    return gchk_graphics() && (gdev().caps & GDEV_OWN_WINDOW) && gget_display() &&
           !gget_root_window();
}

short to_short(long v)
{
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    return static_cast<short>(v);
}

// World point to window pixels, rounded as the rubber band wants them.
XPoint to_pixels(const Gpt &p)
{
    return XPoint{to_short(static_cast<long>(xW_p(p.x) + 0.5f)),
                  to_short(static_cast<long>(yW_p(p.y) + 0.5f))};
}

// Window pixels to world coordinates, through the magnification of the shown picture.
void to_world(int x, int y, float &wx, float &wy)
{
    float px = static_cast<float>(x), py = static_cast<float>(y);
    if (gget_zoom() > 1) {
        px = xZ_p(px);
        py = yZ_p(py);
    }
    wx = xp_W(px);
    wy = yp_W(py);
}

// The event name: the base name and the suffixes of the modifiers held.
void event_name(char (&name)[NAME_SIZE], const char *base, unsigned state)
{
    std::snprintf(name, sizeof name, "%s%s%s%s", base, (state & Mod1Mask) ? "-Alt" : "",
                  (state & ShiftMask) ? "-Shft" : "", (state & ControlMask) ? "-Cntrl" : "");
}

void call_mouse(int kind, const char *name, float x, float y)
{
    State &st = state();
    if (!st.mouse_CB) return;
    const int previous = gset_cursor(1);
    st.mouse_CB(kind, name, x, y);
    gset_cursor(previous);
}

// Loop delay steps of the keys and buttons.
void loop_slower() { ginc_loop_delay(gget_loop_delay() < 0.09f ? 0.05f : 0.1f); }
void loop_faster() { ginc_loop_delay(gget_loop_delay() <= 0.11f ? -0.05f : -0.1f); }

// ---------------------------------------------------------------------------------------------
// The rubber band
// ---------------------------------------------------------------------------------------------

XPoint limited(int x, int y)
{
    State &st = state();
    XPoint p{to_short(x), to_short(y)};
    if (st.band.lim[0].x == VYK_MISS) return p;
    if (p.x < st.band.lim[0].x) p.x = st.band.lim[0].x;
    if (p.x > st.band.lim[1].x) p.x = st.band.lim[1].x;
    if (p.y < st.band.lim[0].y) p.y = st.band.lim[0].y;
    if (p.y > st.band.lim[1].y) p.y = st.band.lim[1].y;
    return p;
}

// Moves the band's moving end to a pointer position.
void move_band(int x, int y)
{
    State &st = state();
    const XPoint p = limited(x, y);
    if (st.band.mode != 3) {
        st.pts[1] = p;
        return;
    }
    if (st.band.con != 1) st.pts[0].x = p.x;
    if (st.band.con != 2) st.pts[0].y = p.y;
}

void draw_band()
{
    State &st = state();
    const Drawable win = gget_root_window();
    if (!win) return;
    if (st.band.mode == 1) {
        gxline(win, &st.pts[0], &st.pts[1]);
    } else if (st.band.mode == 3) {
        if (st.pts[1].x != VYK_MISS) gxline(win, &st.pts[0], &st.pts[1]);
        if (st.band.num > 2 && st.pts[2].x != VYK_MISS) gxline(win, &st.pts[0], &st.pts[2]);
    } else {
        gxrect(win, &st.pts[0], &st.pts[1]);
    }
}

void end_band()
{
    State &st = state();
    st.band.mode = 0;
    st.band.lim[0] = st.band.lim[1] = XPoint{VYK_MISS, VYK_MISS};
    st.band.shown = false;
}

// ---------------------------------------------------------------------------------------------
// The dumps of Alt-g and Alt-x
// ---------------------------------------------------------------------------------------------

void dump(bool gif)
{
    const int previous = gset_cursor(8);
    const char *kind = gif ? "GIF" : "XWD";
    const char *ext = gif ? "gif" : "xwd";
    const char *title = gget_win_title();
    const char *dir = RES_get("image_path");
    char name[NAME_SIZE];
    char full[FILE_NAME_MAX + 1];
    auto write = [&](int frame) {
        if (frame < 0) std::snprintf(name, sizeof name, "%.5s.%s", title, ext);
        else std::snprintf(name, sizeof name, "%.5s-%2.2d.%s", title, frame, ext);
        fill_string(name, ' ', '_');
        FILE_add_path(dir, name, full);
        // The name is one the program makes (from the title): it is written in the current
        // directory or an image path the user typed, and never through a symbolic link.  An
        // image path of a defaults file of the current directory is named as such.
        FILE_from from, made;
        if (std::strcmp(full, name) != 0) RES_get_from("image_path", &from);
        FILE_set_from(&made, FILE_DEFAULT);
        FILE_worse_from(&from, &made);
        if (!FILE_name_allowed(full, &from, 1, "gprocess_x11_event")) return false;
        return (gif ? GIF_dump(full) : XWD_dump(full)) != 0;
    };
    const int n = gget_num_images();
    if (n >= 2 && gget_looping()) {
        MESS_print(M_MESS, "Creating %s files:\n", kind);
        for (int i = 0; i < n; i++) {
            gselect_frame(i);
            if (write(i))
                MESS_print(M_MESS, "%s\n", full);
            else
                MESS_print(M_WARN, "gprocess_x11_event: Unable to write %s file: %s\n", kind,
                           full);
        }
    } else {
        bool ok;
        if (n >= 2) {
            const int cur = gget_cur_frame();
            gselect_frame(cur);
            ok = write(cur);
        } else {
            ok = write(-1);
        }
        if (ok) MESS_print(M_MESS, "Created %s file: %s\n", kind, full);
        else MESS_print(M_WARN, "gprocess_x11_event: Unable to write %s file: %s\n", kind, full);
    }
    gset_cursor(previous);
}

// ---------------------------------------------------------------------------------------------
// Handling one event
// ---------------------------------------------------------------------------------------------

void key_press(XKeyEvent &key)
{
    State &st = state();
    if (st.input_mode == 1) st.input_mode = 2;
    char text[NAME_SIZE] = "";
    KeySym sym = 0;
    const int len = XLookupString(&key, text, NAME_SIZE - 1, &sym, nullptr);
    text[len > 0 && len < NAME_SIZE ? len : 0] = '\0';
    const char *base = text;
    bool call = true;
    const bool alt = key.state & Mod1Mask;
    if (sym == XK_Return) {
        st.input_mode = 3;
        base = "Ret";
    } else if (alt) {
        switch (sym) {
        case XK_q: st.input_mode = 3; break;
        case XK_d: gdelete_frame(-2); break;
        case XK_z: gzoom(-2, key.x, key.y, -2, 0); break;
        case XK_u: {
            const bool zoomed = gget_zoom() > 1;
            gunzoom();
            if (zoomed) call = false;
            break;
        }
        case XK_m: {
            const int previous = gset_cursor(8);
            gobj_print_meta();
            gset_cursor(previous);
            break;
        }
        case XK_g: dump(true); break;
        case XK_x: dump(false); break;
        case XK_l: gtoggle_loop(-1); break;
        case XK_bracketright:
            if (gget_looping()) loop_faster();
            else gdisplay_frame(ginc_frame(1));
            break;
        case XK_bracketleft:
            if (gget_looping()) loop_slower();
            else gdisplay_frame(ginc_frame(-1));
            break;
        default: break;
        }
    }
    if (!call || !st.mouse_CB) return;
    // The pointer as it is now, after the key's action.
    Display *display = gget_display();
    const Window win = gget_root_window();
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    if (display && win) XQueryPointer(display, win, &root, &child, &rx, &ry, &wx, &wy, &mask);
    char name[NAME_SIZE];
    event_name(name, base, key.state);
    float x, y;
    to_world(wx, wy, x, y);
    call_mouse(2, name, x, y);
}

void button_press(XButtonEvent &button)
{
    State &st = state();
    const unsigned b = button.button;
    if (b < 1 || b > 3) return;  // the wheel and extra buttons have no binding
    if (!(button.state & Mod1Mask)) {
        if (b == 1) {
            if (gget_looping()) loop_slower();
            else gdisplay_frame(ginc_frame(-1));
        } else if (b == 2) {
            gtoggle_loop(-1);
        } else {
            if (gget_looping()) loop_faster();
            else gdisplay_frame(ginc_frame(1));
        }
    }
    // Mode 3 keeps its moving and fixed points: a press only starts the tracking.
    if (st.band.mode != 3) {
        st.pts[0] = XPoint{to_short(button.x), to_short(button.y)};
        st.pts[1] = XPoint{VYK_MISS, VYK_MISS};
        st.band.shown = false;
    }
    st.pt_ind = 1;
    char base[8], name[NAME_SIZE];
    std::snprintf(base, sizeof base, "B%u-P", b);
    event_name(name, base, button.state);
    float x, y;
    to_world(button.x, button.y, x, y);
    call_mouse(3, name, x, y);
}

void button_release(XButtonEvent &button)
{
    State &st = state();
    st.user_event = 1;
    st.pt_ind = 1;
    const unsigned b = button.button;
    if (b < 1 || b > 3) return;
    int cx = button.x, cy = button.y;
    if (st.band.mode) {
        if (gget_line_gc_func() == GC_COPY) gset_line_gc_func(GC_XOR);
        if (st.band.shown) draw_band();
        if (gget_line_gc_func() == GC_XOR) gset_line_gc_func(GC_COPY);
        move_band(button.x, button.y);
        if (st.band.mode == 3) {
            cx = st.pts[0].x;
            cy = st.pts[0].y;
        }
        draw_band();
        if (Display *display = gget_display()) XFlush(display);
        end_band();
    }
    char base[8], name[NAME_SIZE];
    std::snprintf(base, sizeof base, "B%u-R", b);
    event_name(name, base, button.state);
    float x, y;
    to_world(cx, cy, x, y);
    call_mouse(3, name, x, y);
}

void motion(XEvent &event)
{
    State &st = state();
    // Only the newest of the queued motion events counts.
    Display *display = gget_display();
    XEvent latest = event;
    while (XCheckTypedWindowEvent(display, event.xmotion.window, MotionNotify, &latest)) {
    }
    if (!st.band.mode || st.pt_ind != 1) return;
    if (gget_line_gc_func() == GC_COPY) gset_line_gc_func(GC_XOR);
    if (st.band.shown) draw_band();
    move_band(latest.xmotion.x, latest.xmotion.y);
    draw_band();
    st.band.shown = true;
    XFlush(display);
}

// A notice from a drawer of the loop window protocol.
void notice(const XClientMessageEvent &message)
{
    State &st = state();
    const int code = message.data.b[0];
    if (code == 9) st.input_mode = 3;
    if (code == 2) {
        gset_win_title_extra("+");
        const int n = gget_num_images();
        if (n < 1) {
            gcreate_frame(0);
            gset_looping(1);
            gswitch_frame(0, -3);
        } else {
            gcreate_frame(-1);
            gcopy_frame(n, n - 1);
            gswitch_frame(n, n - 1);
            gclear_frame(n);
            gsync();
        }
    }
    gset_win_title_extra("");
}

// A window manager's close ends the hold as Return does; asked before the hold (while the
// picture is drawn), it ends the hold as soon as that begins.  Other messages of the window
// manager's protocols are passed over; every other client message is a notice.
void client_message(const XClientMessageEvent &message)
{
    State &st = state();
    switch (gx_client_message(message)) {
    case GX_CLOSE_REQUEST:
        st.user_event = 1;
        if (st.input_mode == 1 || st.input_mode == 2) st.input_mode = 3;
        else st.close_asked = true;
        break;
    case GX_NOTICE: notice(message); break;
    case GX_WM_OTHER: break;
    }
}

void configure(const XConfigureEvent &config)
{
    if (config.window != gget_root_window()) return;
    if (gresize_window(-1, -1) == 0) return;
    ginit_plot(GINIT_REDRAW);
    int width, height;
    gget_win_size(&width, &height);
    call_mouse(2, "size", static_cast<float>(width), static_cast<float>(height));
}

const char *event_type_name(int type)
{
    static const char *const names[] = {
        "", "", "KeyPress", "KeyRelease", "ButtonPress", "ButtonRelease", "MotionNotify",
        "EnterNotify", "LeaveNotify", "FocusIn", "FocusOut", "KeymapNotify", "Expose",
        "GraphicsExpose", "NoExpose", "VisibilityNotify", "CreateNotify", "DestroyNotify",
        "UnmapNotify", "MapNotify", "MapRequest", "ReparentNotify", "ConfigureNotify",
        "ConfigureRequest", "GravityNotify", "ResizeRequest", "CirculateNotify",
        "CirculateRequest", "PropertyNotify", "SelectionClear", "SelectionRequest",
        "SelectionNotify", "ColormapNotify", "ClientMessage", "MappingNotify", "GenericEvent"};
    if (type >= 2 && type < static_cast<int>(sizeof names / sizeof names[0])) return names[type];
    return "unknown";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reading events
// ---------------------------------------------------------------------------------------------

int gprocess_x11_event(XEvent *event)
{
    State &st = state();
    if (!event || !events_on()) return 0;
    st.user_event = 0;
    if (event->type != Expose && event->type != ConfigureNotify) st.Expose_cnt = 0;
    switch (event->type) {
    case Expose:
        if (st.Expose_cnt == 0) {
            st.Expose_cnt = 1;
            gupdate_window();
        }
        break;
    case UnmapNotify: st.mapped = 0; break;
    case MapNotify: st.mapped = 1; break;
    case FocusIn:
    case FocusOut: break;
    case ConfigureNotify: configure(event->xconfigure); break;
    case ClientMessage: client_message(event->xclient); break;
    case DestroyNotify:
        if (event->xdestroywindow.window == gget_root_window()) gx_window_destroyed();
        break;
    case KeyPress:
        st.user_event = 1;
        if (st.input_mode == 1 || st.input_mode == 2) key_press(event->xkey);
        break;
    case ButtonPress: button_press(event->xbutton); break;
    case ButtonRelease: button_release(event->xbutton); break;
    case MotionNotify: motion(*event); break;
    default: break;
    }
    return 0;
}

int gcheck_event()
{
    State &st = state();
    int count = 0;
    // XPending only reads what has arrived: drawing never waits here.
    while (events_on() && XPending(gget_display()) > 0) {
        XEvent event;
        XNextEvent(gget_display(), &event);
        gprocess_x11_event(&event);
        count += st.user_event;
    }
    return count;
}

int gwait_event()
{
    State &st = state();
    if (!events_on()) return 0;
    XEvent event;
    XNextEvent(gget_display(), &event);
    gprocess_x11_event(&event);
    const int count = st.user_event;
    return count + gcheck_event();
}

int gprint_event()
{
    if (!events_on()) return -1;
    for (;;) {
        XEvent event;
        XNextEvent(gget_display(), &event);
        MESS_print(M_PRINT, "Event: %s window %lu\n", event_type_name(event.type),
                   static_cast<unsigned long>(event.xany.window));
    }
}

// ---------------------------------------------------------------------------------------------
// The hold loop
// ---------------------------------------------------------------------------------------------

Gint ghold(Gint)
{
    State &st = state();
    // The own window destroyed before the hold: nothing is left to hold.
    if (!events_on()) return window_lost() ? -1 : 0;
    gcheck_event();
    gsync();
    if (gget_looping()) VYK_init_time();
    st.input_mode = st.close_asked ? 3 : 1;
    st.close_asked = false;
    int64_t next_refresh = static_cast<int64_t>(std::time(nullptr)) + st.refresh;
    int idle = 0;
    // Polls for events: ten times a second for 5 seconds after the last user event, then twice.
    auto poll = [&idle] {
        if (idle <= 49) {
            VYK_sleep(0.1f);
            idle++;
        } else {
            VYK_sleep(0.5f);
        }
        if (gcheck_event() > 0) idle = 0;
    };
    auto step_frame = [&idle, &st] {
        gloop_sleep();
        if (st.mapped) gdisplay_frame(ginc_frame(0));
        VYK_init_time();
        gcheck_event();
        idle = 0;
    };
    while (st.input_mode != 3) {
        // A callback may have closed the window: nothing would end the hold any more.
        if (!events_on()) break;
        const int frames = gget_num_images();
        if (frames < 2) {
            gset_cursor(6);
            if (st.refresh > 0) poll();
            else gwait_event();
        } else if (gget_looping()) {
            gset_cursor(3);
            step_frame();
        } else {
            gset_cursor(4);
            if (st.refresh > 0) poll();
            else gwait_event();
        }
        // The window destroyed meanwhile: nothing would end the hold, and nothing is shown.
        if (!events_on()) break;
        const int64_t now = std::time(nullptr);
        if (st.refresh > 0 && st.refresh_CB && next_refresh < now) {
            st.refresh_CB();
            next_refresh += st.refresh;
        }
    }
    // The hold ends by the user (Return, Alt-q, a close, the end-hold notice), or with the
    // window gone: -1.
    const int result = st.input_mode == 3 ? 0 : -1;
    st.input_mode = 0;
    gbell(50);
    gset_cursor(0);
    gsync();
    return result;
}

// ---------------------------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------------------------

int ginit_event(int type)
{
    State &st = state();
    st.band = Band{};
    if (type == 0) {
        st.input_mode = 0;
        st.close_asked = false;
        // The open of the own window consumes the window's first structure or exposure event;
        // when that was its MapNotify (no window manager) no other one follows, so the window
        // counts as mapped when the server reports it mapped now.  Under a window manager the
        // MapNotify that is still to come sets it.
        st.mapped = 0;
        Display *display = gget_display();
        const Window win = gget_root_window();
        XWindowAttributes attrs;
        const bool own = gdev().caps & GDEV_OWN_WINDOW;
        if (own && display && win && XGetWindowAttributes(display, win, &attrs))
            st.mapped = attrs.map_state != IsUnmapped;
    }
    return 1;
}

int gset_mouse_callback(Gmouse_func func)
{
    State &st = state();
    st.mouse_CB = func;
    return 1;
}

int gset_refresh_callback(int val, Grefresh_func func)
{
    State &st = state();
    st.refresh = val > 0 ? val : 0;
    st.refresh_CB = func;
    return 0;
}

int gset_input_mode(int val)
{
    State &st = state();
    st.input_mode = val == 1 ? 1 : 0;
    return 0;
}

int gget_input_mode() { return state().input_mode != 3 ? 1 : 0; }

int gis_mapped() { return state().mapped; }

int gset_rubber_band(int val)
{
    State &st = state();
    st.band.mode = val;
    return 1;
}

int gset_rubber_band_points(const Gpt *array_pt, int num_pt, int constraint)
{
    State &st = state();
    if (num_pt > NUM_PTS) num_pt = NUM_PTS;
    if (num_pt < 0 || !array_pt) num_pt = 0;
    for (int i = 0; i < num_pt; i++) st.pts[i] = to_pixels(array_pt[i]);
    st.band.con = constraint;
    st.band.num = num_pt;
    return 1;
}

int gset_rubber_band_limits(const Gpt *array_pt)
{
    State &st = state();
    if (!array_pt) return 1;
    const XPoint a = to_pixels(array_pt[0]), b = to_pixels(array_pt[1]);
    // Kept as the upper left and the lower right corner whatever order the points come in.
    st.band.lim[0] = XPoint{a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y};
    st.band.lim[1] = XPoint{a.x < b.x ? b.x : a.x, a.y < b.y ? b.y : a.y};
    return 1;
}
