// vykgext.h: the grid operation that contouring calls: the plot positions of a grid's points.
// It belongs to the grid calculations (src/gridcalc), above fields, whose single-grid
// operations keep the one rule of where a grid's points lie on its own map (with the point
// values and the remapping); fields declares exactly this here, as an exception to the layering
// listed with the folder layout, and the grid calculations' header includes this one.  The
// extremes that contouring takes are the grid record's own (core's grd_record.h).
//
// Results: 0 for success and -1 for failure (no grid size, no memory) after a warning.
#ifndef VYKGEXT_H
#define VYKGEXT_H

#include "vykrec.h"

/// Plot x and y in the map of domain of every grid point into two arrays the caller owns (and
/// releases with free); old arrays are released first.  0, or -1 with a warning.
int GRD_proj_XY(const GRD_report *grid, const Domain *domain, float **grdx, float **grdy);

#endif
