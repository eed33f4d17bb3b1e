// vykgext.h: the grid calculations that contouring calls: extremes and grid-point positions.
// They belong to the grid calculations (src/gridcalc), above fields; fields declares exactly
// these here, as an exception to the layering listed with the folder layout, and the grid
// calculations' header includes this one.
//
// Results: 0 for success and -1 for failure (a record without values); values outside the grid or
// missing are -9999.
#ifndef VYKGEXT_H
#define VYKGEXT_H

#include "vykrec.h"

/// Largest and smallest present values (both -9999 when there is none): 0, or -1 without values.
int GRD_maxmin(const GRD_report *grid, float *max, float *min);
/// Plot x and y in the map of domain of every grid point into two arrays the caller owns (and
/// releases with free); old arrays are released first.  0, or -1 with a warning.
int GRD_proj_XY(const GRD_report *grid, const Domain *domain, float **grdx, float **grdy);

#endif
