// cont_plot.h: the contour plot (cont_plot.cpp): the contour state prepared for a variable
// slot's grid, and the stand-alone contour plot of one grid inside the plot frame with its
// zooms, resizes and event callback.  The settings, colours and drawing it drives are fields'
// (cont.h, which this header includes).
//
// Results: 0, or -1 when the plot's output could not be written.
#ifndef CONT_PLOT_H
#define CONT_PLOT_H

#include "cont.h"
#include "vykframe.h"  // PLT_callback

/// Prepares the contour state for variable slot ind's grid (plot: the frame of a series, 0
/// the first).  0.
int CONT_plot_setup(int plot, int ind, const GRD_report *grid, Domain *domain,
                    PLT_callback callback);
/// Stand-alone contour plot of the grid given (NULL: grid slot 0), over domain (NULL, or a
/// domain without a centre: the grid's own), its zooms and resizes included.  0, or -1 when the
/// plot's output could not be written.
int CONT_plot_grid(const GRD_report *grid, Domain *domain, PLT_callback callback);
/// Stand-alone contour plot of grid slot 0 (of the grid given, inside CONT_plot_grid); also the
/// zoom and resize function of both.  0, or -1 when the plot's output could not be written.
int CONT_plot(Domain *domain);
/// Event callback of the stand-alone plot ("s-Alt" saves the grid drawn to "output.grd").
void CONT_callback(int type, const char *event, float x, float y);

#endif
