// plt_frame.h: the plot frame (plt_frame.cpp): opening, resetting and closing a plot around the
// graphics kernel, panels, image dumps and batch detaching; the drawing of the labels
// (plt_label_draw.cpp); its event handlers (plt_event.cpp): zoom, resize and refresh re-plots
// and the pointer read-outs; the plot pass of the plot routines (plt_run.cpp); and the
// plot-parameter keywords (plt_param.cpp).  Its layout settings (margins, border and full-area
// labels) and the label store draw nothing and are graphics' (plt_layout.h, plt_label.h, both
// through vykframe.h).
//
// Every plotting routine runs one life cycle, PLT_run: PLT_open (or PLT_reset when the kernel is
// already open), make its domain current, draw, PLT_labels, PLT_dump(0), PLT_close (only when it
// opened the plot).  The re-plots of the event handlers call the routine again from inside the
// hold of PLT_close; it must then reset, never open or close.
//
// Results: 0 for success and -1 when nothing opens or the plot's output could not be written
// (after a message); a kernel that cannot start at all ends the program with status 4.
#ifndef PLT_FRAME_H
#define PLT_FRAME_H

#include "gks.h"
#include "img.h"
#include "vykdom.h"
#include "vykframe.h"  // PLT_callback, the label store and the layout settings
#include "vykfile.h"

#include <functional>

// ---------------------------------------------------------------------------------------------
// The frame (plt_frame.cpp)
// ---------------------------------------------------------------------------------------------

/// Image dump kinds: the codes of the rows of the image kinds' table (IMG_FORMATS, img.h), which
/// the frame loops over; the names here are for callers that ask for a kind by name.
enum PLT_dump_kind {
    PLT_DUMP_NONE = 0,
    PLT_DUMP_XWD = IMG_code("xwd"),
    PLT_DUMP_GIF = IMG_code("gif"),
    PLT_DUMP_IMG = IMG_code("img"),  // the system's own image format
    PLT_DUMP_PNG = IMG_code("png"),
};
static_assert(PLT_DUMP_XWD > 0 && PLT_DUMP_GIF > 0 && PLT_DUMP_IMG > 0 && PLT_DUMP_PNG > 0,
              "every dump kind named is a row of the image kinds");
/// PLT_dump's frame code for one file per loop image.
constexpr int PLT_DUMP_ALL_FRAMES = -4;
/// Longest dump file-name template.
constexpr int PLT_DUMP_NAME_MAX = 159;
/// Longest text of PLT_mess.
constexpr int PLT_MESS_MAX = 79;

/// PLT_open's result when the plot cannot open (PLT_get_failure tells why).
constexpr int PLT_OPEN_FAILED = -2;

/// Decodes the plot parameters and opens kernel and workstation for a data area of width :
/// height = aspect : 1 inside the margins.  0; -1 with nothing opened when no plot component
/// is switched on or the plot type is 99; PLT_OPEN_FAILED with nothing opened, and a message
/// naming who, when no colour table can be loaded or when image dumps are asked of a
/// workstation without a window (both before the output opens): the calling program goes on,
/// ending it is the caller's choice.  A kernel or workstation that does not open ends the
/// program (status 4, GPH_setup).
int PLT_open(float aspect, const char *who = "PLT_open");
/// The exit status that fits the last PLT_open that failed (VYK_EXIT_NO_FILE without a colour
/// table, VYK_EXIT_BAD_REQUEST for dumps without a window); VYK_EXIT_OK after an open that did
/// not fail.
int PLT_get_failure();
/// As PLT_open for the open workstation: clears it and lays it out again (the plot parameters
/// are not decoded again; the label type goes back to its first overlay).  -1 as PLT_open, and
/// when no plot is open.
int PLT_reset(float aspect);
/// Lays out the next panel of the view (aspect 0: the data area's own width / height).  0.
int PLT_panel(float aspect);
/// Ends the plot: holds the window unless an image dump was made (in the calling process,
/// which goes on when the window is done with; in batch mode a program that asked for it with
/// PLT_set_detach detaches into the background first); closes the workstation and empties
/// the label store.  0; -1 for plot type 99 or when nothing was open, and when the plot's
/// output (the device file or an image dump) could not be written.
int PLT_close();
/// val 1: a batch-mode close that would hold a window detaches the program into the background
/// (VYK_back_proc: the calling process ends there with status 0, the detached one holds the
/// window); 0 (the start value): the hold runs in the caller.  A program's choice.  0.
int PLT_set_detach(int val);
/// Ends the program with status val: a status of 0 closes the workstation first; a failure
/// leaves its output file unfinished, removed at the exit (a file it would replace is kept).
[[noreturn]] void PLT_exit(int val);
/// Records a message of at most PLT_MESS_MAX characters in the display list (a comment of
/// metafile and PostScript output).  0.
int PLT_mess(const char *format, ...) __attribute__((format(printf, 1, 2)));
/// The workstation type the frame opened (gks.h's Gws_type).
int PLT_get_work_type();
/// Asks for an image dump of kind type to the file-name template filename (NULL or empty: the
/// kind's default name, "vyk" and its suffix: "vyk.xwd", "vyk.gif", "vyk.img", "vyk.png"); each
/// kind keeps its own template, so several kinds may be dumped at once (written in the order of
/// the kinds' table).  Type 0 drops every dump.  0; -1 for an unknown kind.
int PLT_set_dump(int type, const char *filename);
/// PLT_set_dump for a file name that came from `from` (the resource it is a word of; NULL: the
/// caller's own text).  A dump without a name takes the default name vyk.png (vyk.gif, ...),
/// which is written as a name that the user did not type: in the current directory (or an image
/// path the user typed) and never through a symbolic link.
int PLT_set_dump_from(int type, const char *filename, const FILE_from *from);
/// The dump kinds asked for, bit k for kind k; 0 none.
int PLT_get_dump();
/// Writes every dump asked for, named by its template as a file-name convention (key 'i' the
/// frame, key 'p' the window title) under `image_path`: frame PLT_DUMP_ALL_FRAMES writes one
/// file per loop image; with loop images, frame selects the image taken; without, the window.
/// -1 when no dump is asked for, else 0 (a failed file is reported and makes PLT_close fail).
int PLT_dump(int frame);
/// Sets the view size and offset of the next panel from "SXxSY+OX+OY": with SX above 1 a grid
/// of SX columns and SY rows (1 to 8) and the panel in column OX, row OY from the top left;
/// otherwise fractions of the display.  0; -1 (nothing changed) for a text that is not four
/// numbers or an empty view.
int PLT_panel_decode(const char *str);
/// Colour bar claims: PLT_bar returns 1 only for the first claim while the contour bar mode is
/// above 0, until PLT_set_bar(0).
int PLT_set_bar(int val);
int PLT_bar();

// ---------------------------------------------------------------------------------------------
// The labels (plt_label_draw.cpp)
// ---------------------------------------------------------------------------------------------

/// Draws the border and the labels of the store (with the `label` resource's own texts).  0; -1
/// when the room under the data area is too small for labels.
int PLT_labels();

// ---------------------------------------------------------------------------------------------
// Events and re-plots (plt_event.cpp)
// ---------------------------------------------------------------------------------------------

/// A re-plot function: the program's plot routine, called with the domain to show.
typedef int (*PLT_replot)(Domain *domain);

/// Stores the callback and, when not NULL, installs it in the kernel.  0.
int PLT_set_callback(PLT_callback func);
int PLT_set_zoom_func(PLT_replot func);
int PLT_set_resize_func(PLT_replot func);
/// The handlers of a plot routine that opened the plot: callback for the events, replot (the
/// routine itself) for both zooms and resizes.  0.
int PLT_set_handlers(PLT_callback callback, PLT_replot replot);
/// Re-plots with func every sec seconds while the window is held (0: off).  0.
int PLT_set_refresh_func(int sec, PLT_replot func);
/// The zoom count: zooms since the domain shown before the first one.
int PLT_set_zoom(int val);
int PLT_get_zoom();
/// "B1-P-Shft" arms a zoom box, a "B1-R..." release zooms into it, "u-Alt" returns to the first
/// domain, "r-Alt" redraws.  0; -1 for a release on the press point's row or column (still
/// armed) and for a box that cannot be shown.
int PLT_plot_zoom(const char *event, float x, float y);
/// "size": re-plots the current domain with the resize function.  0.
int PLT_plot_resize(const char *event, float x, float y);
/// The timer re-plot of the current domain.
void PLT_plot_refresh();
/// "v-Alt": prints the pointer's latitude, longitude, plot and pixel position.  0.
int PLT_print_location(const char *event, float x, float y);
/// "v-Alt": the location, the nearest station and the plotted values; "e-Alt": edits the grid
/// value under the pointer.  0.
int PLT_print_values(const char *event, float x, float y);

// ---------------------------------------------------------------------------------------------
// The plot pass (plt_run.cpp)
// ---------------------------------------------------------------------------------------------

/// What a plot routine hands to PLT_run: its name (in messages), the event callback and re-plot
/// function installed when the frame opens, its drawing (reset: a re-plot in the open frame)
/// and what it draws over the labels (may be empty).
struct PLT_routine {
    const char *name = "";
    PLT_callback callback = nullptr;
    PLT_replot replot = nullptr;
    std::function<void(bool reset)> draw;
    std::function<void()> over_labels;
};
/// One plot pass of a plot routine: resets the frame when the kernel is open, else opens it for
/// a data area of width : height = aspect : 1 and installs the routine's handlers; then draws,
/// PLT_labels, draws over the labels, PLT_dump(0) and closes the frame when it opened it.  0;
/// 0 with nothing drawn when nothing is to be plotted (the open is refused); -1 with nothing
/// drawn when the frame cannot open (PLT_get_failure: why) or the open frame cannot be reset
/// (reported); -1 when the plot's output could not be written.
int PLT_run(float aspect, const PLT_routine &routine);

// ---------------------------------------------------------------------------------------------
// Plot-parameter keywords (plt_param.cpp)
// ---------------------------------------------------------------------------------------------

/// Applies the keywords of `plot_param` in order, then the image entries of `out_file`.  0.
int PLT_param_decode();
/// 1 when a word of `plot_param` is one of the plot frame's keywords, else 0.
int PLT_param_known(const char *word);
/// The image dump an entry of `out_file` asks for: an entry that begins with an image type
/// (PLT_image_types); PLT_DUMP_NONE for any other entry.
int PLT_out_file_dump(const char *entry);
/// The image types of `out_file` entries, ", "-separated: the keywords of the image kinds
/// ("png, gif, xwd, img").
const char *PLT_image_types();

#endif
