// grd_proj.h: where a grid's points lie on a map (grd_proj.cpp): the plot position of every
// point of a grid record in the map of another domain, which contouring and the vector plots
// draw at.  The grid record is core's (vykrec.h); the maps are this folder's (map.h).
//
// Results: 0 for success and -1 for failure (no grid size, no memory) after a warning.
#ifndef GRD_PROJ_H
#define GRD_PROJ_H

#include "vykrec.h"

/// Plot x and y in the map of domain (the current map when NULL) of every grid point, in
/// storage order (top row first, x fastest), into two arrays that the caller owns afterwards
/// and releases with free (arrays already there are released first; points the map cannot
/// show are -9999).  The current map stays.  0, or -1 when the grid has no size or memory runs
/// out ("GRD_proj_XY: Unable to allocate grid arrays").
int GRD_proj_XY(const GRD_report *grid, const Domain *domain, float **grdx, float **grdy);

#endif
