// Opens the own window on $DISPLAY, draws a few lines, and holds it, printing on standard output
// (standard error goes to the same place):
//   window ID mapped M              once the window is open
//   event KIND [NAME] X Y PX PY     for every mouse-callback call: the world position and, for
//                                   keys and buttons, the same position turned back to pixels
//   refresh                         for every call of the refresh function
//   hold STATUS                     when the hold has ended
//   close STATUS                    when the workstation has closed
// Options:
//   -title TEXT     window title          -extra TEXT  text after the title during the hold
//   -refresh SEC    refresh interval      -ip DIR      the image_path resource
//   -ipf DIR        the image_path resource as a defaults file of the current directory gives it
//   -band MODE      arm this rubber band when the callback gets "B1-P-Shft"
//   -print          print the events without end instead of holding
//   -closed         before the hold, a window manager asks to close the window (its events read)
//   -destroyed      before the hold, another connection destroys the window, and the window is
//                   updated (a request on the window that is gone)
// It ends by itself after 60 seconds.
#include "gks.h"
#include "gks_x11_internal.h"
#include "vyk.h"
#include "tool_args.h"
#include "vykresrc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

int band_mode = 0;

int on_event(int kind, const char *event, float x, float y)
{
    if (kind == 3 && band_mode && std::strcmp(event, "B1-P-Shft") == 0) gset_rubber_band(band_mode);
    if (std::strcmp(event, "size") == 0)
        std::printf("event %d [%s] %g %g\n", kind, event, static_cast<double>(x),
                    static_cast<double>(y));
    else
        std::printf("event %d [%s] %g %g %.0f %.0f\n", kind, event, static_cast<double>(x),
                    static_cast<double>(y), static_cast<double>(xW_p(x)),
                    static_cast<double>(yW_p(y)));
    return 0;
}

void on_refresh() { std::printf("refresh\n"); }

// What a window manager sends to close a window that declares WM_DELETE_WINDOW.
void ask_to_close()
{
    Display *display = gget_display();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = gget_root_window();
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, gget_root_window(), False, NoEventMask, &event);
    XSync(display, False);
    gcheck_event();
}

// Another client destroys the window.
void destroy_from_outside()
{
    Display *other = XOpenDisplay(nullptr);
    if (!other) return;
    XDestroyWindow(other, gget_root_window());
    XCloseDisplay(other);
    gupdate_window();
}

}  // namespace

constexpr const char *USAGE = "gks_hold_tool [-title TEXT] [-extra TEXT] [-refresh SEC] [-ip DIR] "
                              "[-ipf DIR] [-band MODE] [-print] [-closed] [-destroyed]";

int main(int argc, char **argv)
{
    if (help_asked(argc, argv, USAGE)) return 0;
    alarm(60);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    dup2(1, 2);
    std::string title = "Hold tool", extra;
    int refresh = 0;
    bool print = false, closed = false, destroyed = false;
    for (int i = 1; i < argc; i++) {
        const std::string opt = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : "";
        if (opt == "-print" || opt == "-closed" || opt == "-destroyed") {
            print = print || opt == "-print";
            closed = closed || opt == "-closed";
            destroyed = destroyed || opt == "-destroyed";
            continue;
        }
        i++;
        if (opt == "-title") title = value;
        else if (opt == "-extra") extra = value;
        else if (opt == "-refresh") refresh = std::atoi(value);
        else if (opt == "-ip") RES_put("image_path", value);
        else if (opt == "-ipf") RES_new_from(VYK_MISS, "image_path", value, CV_string, FILE_FOLDER);
        else if (opt == "-band") band_mode = std::atoi(value);
        else return bad_usage(USAGE);
    }
    gset_win_title(title.c_str());
    if (gopen_gks(nullptr, 0) != 0 || gopen_ws(1, "", GWS_X11) != 0) return 4;
    gclear_ws(1, GALWAYS);
    for (int k = 0; k < 8; k++) {
        const float f = 0.1f * static_cast<float>(k + 1);
        const Gpt line[3] = {{0.05f, f}, {0.5f, f + 0.05f}, {0.95f, f}};
        gset_line_colr_ind(1 + k % 4);
        gpolyline(3, line);
    }
    gupdate_window();
    gset_mouse_callback(on_event);
    gset_refresh_callback(refresh, refresh ? on_refresh : nullptr);
    std::printf("window %lu mapped %d\n", static_cast<unsigned long>(gget_root_window()),
                gis_mapped());
    if (print) return gprint_event();
    if (!extra.empty()) gset_win_title_extra(extra.c_str());
    if (closed) ask_to_close();
    if (destroyed) destroy_from_outside();
    const int status = ghold(1);
    std::printf("hold %d\n", status);
    std::printf("close %d\n", gclose_ws(1));
    gclose_gks();
    return 0;
}
