// vect_plot_internal.h: what the drawing of the vector plots (vect_plot.cpp) and the
// streamlines (vect_strm.cpp) share, beside the vector module's state (vect_internal.h).
#ifndef VECT_PLOT_INTERNAL_H
#define VECT_PLOT_INTERNAL_H

#include "vect_internal.h"

#include <cstddef>

/// Plot positions of the grid points are installed or computed.
bool vect_positions();
/// The plot position of grid point (i, row), k its index: installed, or in the current map.
void vect_point_position(int i, int row, size_t k, float *x, float *y);
/// The attributes of a speed: its colour band when colouring, else the drawing's.
void vect_speed_attribs(float spd);
/// Streamlines of the pair (components relative to true north, turned here to the map's north),
/// each at most length quarter steps.  0; -1 when memory runs out.
int vect_draw_streamlines(GRD_report *ug, GRD_report *vg, float length);

#endif
