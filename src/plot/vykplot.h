// vykplot.h: the plot folder, and the domains, projections and plot-frame services below it
// that every plotting program uses: the plot frame, its labels and keywords, background maps,
// the data-plotting driver and the plot drivers of contours, vectors, stations and point-data
// files.
//
// Results across the plot folder: 0 for success and -1 for failure, predicates 1 or 0; each header
// names its exceptions (the map transforms 1 or 0).
#ifndef VYKPLOT_H
#define VYKPLOT_H

#include "vyk.h"
#include "vykdom.h"    // the domain record, domain strings, regions, the current map (geo)
#include "vykframe.h"  // the label store, the layout settings, the map window (graphics)
#include "plt_frame.h" // the plot frame, its labels, events and the plot-parameter keywords
#include "map_draw.h"  // background maps, map files, latitude-longitude lines and grids
#include "data_plot.h" // the data-plotting driver
#include "cont_plot.h" // contour plots (contouring itself: cont.h)
#include "vect_plot.h" // vector plots and streamlines (their settings: vect_param.h)
#include "cty_plot.h"  // the station plot (the station database: cty.h)
#include "map_plot.h"  // the map-plotting program's plot routine, point-data files plotted

#endif
