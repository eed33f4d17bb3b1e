// map_win.h: the extents of the map window (map_win.cpp), the window of normalization
// transformation 2 that the map setup of the plot folder (MAP_setup) sets to the current
// domain's plot limits.  Contouring and the point plots scale their symbols by its height.
// Nothing here draws.
//
// Results: the extents in plot units (100 km on map projections).
#ifndef MAP_WIN_H
#define MAP_WIN_H

/// The map window's height in plot units.
float MAP_get_vert();
/// The map window's width in plot units.
float MAP_get_hor();

#endif
