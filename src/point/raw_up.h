// raw_up.h: the plot-frame service that the point-datum plotter (raw_plot.cpp) calls: the map
// window's height, which scales its symbols.  It belongs to the plot folder, above the point
// data; fields' vykframe.h declares it, and this header includes that one, as an exception to
// the layering listed with the folder layout.
#ifndef RAW_UP_H
#define RAW_UP_H

#include "vykframe.h"  // MAP_get_vert

#endif
