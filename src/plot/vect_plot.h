// vect_plot.h: vector plots of a pair of wind-component grids (u and v, in m/s): arrows, wind
// barbs and streamlines on the current map, optionally coloured by speed through the contour
// colour table, with a reference-vector legend: the drawing and the stand-alone plot
// (vect_plot.cpp) and streamlines (vect_strm.cpp), which drive the plot frame and stand in the
// plot folder; their settings are fields' (vect_param.h, which this header includes).
//
// The plots draw from a private copy of the caller's grids: the grids handed in are never
// changed.
//
// Results: 0 for success and -1 for failure (grids missing or of different sizes, an output that
// could not be written).
#ifndef VECT_PLOT_H
#define VECT_PLOT_H

#include "vect_param.h"
#include "vykframe.h"
#include "vykrec.h"

/// Installs plot positions of the grid points, top row first (malloc'd arrays the module then
/// owns; NULL uninstalls).  0.
int VECT_grid(float *grx, float *gry);
/// Prepares the vector state for variable slot ind's grid pair (plot: the frame of a series, 0
/// the first).  0.
int VECT_plot_setup(int plot, int ind, GRD_report *ugrid, GRD_report *vgrid, Domain *domain,
                    PLT_callback callback);
/// Draws the grid pair as set up.  0; -1 for missing grids or values, or memory.
int VECT_draw(GRD_report *ugrid, GRD_report *vgrid);
/// Traces one streamline from grid point (i, j), j counted from the bottom row, for at most
/// length quarter steps.  The components are taken as turned to the map's north.  0.
int VECT_stream(GRD_report *ugrid, GRD_report *vgrid, int i, int j, float length);
/// Draws the reference-vector legend in transformation 1.  0.
int VECT_draw_vect();
/// Stand-alone vector plot of the pair.  0, or -1 when the plot's output could not be written.
int VECT_plot_grid(GRD_report *ugrid, GRD_report *vgrid, Domain *domain, PLT_callback callback);
/// Stand-alone vector plot of the remembered pair; also its zoom and resize function.  0, or -1
/// when the plot's output could not be written.
int VECT_plot(Domain *domain);

#endif
