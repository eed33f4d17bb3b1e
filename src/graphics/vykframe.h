// vykframe.h: the plot frame's services that the folders under the plot folder use: the label
// store and its label types (plt_label.h), the layout settings and the data area
// (plt_layout.h), the extents of the map window (map_win.h), and the type of the program's
// event callback, which contouring and the vector plots keep for their stand-alone plots.
// They draw nothing and live here, below contouring, the variable language, the point plots
// and the sounding selection that call them; the plot frame itself (plt_frame.h) includes this
// header.
#ifndef VYKFRAME_H
#define VYKFRAME_H

#include "plt_label.h"
#include "plt_layout.h"
#include "map_win.h"

/// The program's event callback: kind 2 keys and "size", 3 buttons; x, y in plot units.
typedef void (*PLT_callback)(int type, const char *event, float x, float y);

#endif
