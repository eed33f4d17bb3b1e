// raw_up.h: the map window's height, which scales the symbols of the point-datum plotter
// (raw_plot.cpp): MAP_get_vert of map_win.h, in graphics.  Kept for callers that include it by
// name.
#ifndef RAW_UP_H
#define RAW_UP_H

#include "map_win.h"

#endif
