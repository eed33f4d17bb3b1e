// A stand-in for the loop window program: it shows a window named "Plot [3]" with a pixmap,
// writes the window-id file DIR/vovadev.3 ("+window:pixmap:400x300:colormap") and then answers
// the notices that a drawer sends ("notice N" on standard output for each):
//   answer  on notice 2 shows "Plot +" while it makes the frame, then "Plot [4]"
//   late    as answer, but sees the notice only after 0.6 seconds
//   hang    on notice 2 shows "Plot +" and never finishes
//   die     on notice 2 shows "Plot +" and ends at once
//   reuse   on notice 2 shows "Plot +", ends its connection and shows a window "Plot [4]" under
//           the id its window had (as another program may be given it), then waits
// Notice 9 ends the program with status 0.  It ends by itself after 60 seconds.
#include "tool_args.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

constexpr const char *USAGE = "gks_loopwin_tool DIR answer|late|hang|die|reuse";

// Ends the connection of window win and makes a window with a pixmap under the same ids on a
// new one; waits without end.  The server gives a new connection the lowest free id range:
// connections given another range are held so that the freed one comes next (a few tries).
[[noreturn]] void reuse(Display *old, Window win)
{
    XCloseDisplay(old);
    for (int tries = 0; tries < 50; tries++) {
        Display *display = XOpenDisplay(nullptr);
        if (!display) _exit(3);
        const int screen = DefaultScreen(display);
        const Window now = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 400,
                                               300, 0, 0, 0);
        XCreatePixmap(display, now, 400, 300, DefaultDepth(display, screen));
        XStoreName(display, now, "Plot [4]");
        XSync(display, False);
        if (now == win) break;
    }
    for (;;) pause();
}

int main(int argc, char **argv)
{
    if (help_asked(argc, argv, USAGE)) return 0;
    if (argc != 3) return bad_usage(USAGE);
    const std::string dir = argv[1], mode = argv[2];
    if (mode != "answer" && mode != "late" && mode != "hang" && mode != "die" &&
        mode != "reuse")
        return bad_usage(USAGE);
    alarm(60);
    Display *display = XOpenDisplay(nullptr);
    if (!display) return 3;
    const int screen = DefaultScreen(display);
    Window win = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 400, 300, 0,
                                     BlackPixel(display, screen), BlackPixel(display, screen));
    Pixmap pix = XCreatePixmap(display, win, 400, 300, DefaultDepth(display, screen));
    XStoreName(display, win, "Plot [3]");
    XMapWindow(display, win);
    XSync(display, False);

    const std::string tmp = dir + "/vovadev.tmp", file = dir + "/vovadev.3";
    FILE *fp = std::fopen(tmp.c_str(), "w");
    if (!fp) return 3;
    std::fprintf(fp, "+%lu:%lu:400x300:%lu\n", win, pix, DefaultColormap(display, screen));
    std::fclose(fp);
    std::rename(tmp.c_str(), file.c_str());

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != ClientMessage || event.xclient.message_type != XA_NOTICE) continue;
        const int code = event.xclient.data.b[0];
        std::printf("notice %d\n", code);
        std::fflush(stdout);
        if (code == 9) {
            XCloseDisplay(display);
            return 0;
        }
        if (code != 2) continue;
        if (mode == "late") usleep(600000);
        XStoreName(display, win, "Plot +");
        XSync(display, False);
        if (mode == "die") _exit(0);
        if (mode == "reuse") reuse(display, win);
        if (mode == "answer" || mode == "late") {
            usleep(500000);
            XStoreName(display, win, "Plot [4]");
            XSync(display, False);
        }
    }
}
