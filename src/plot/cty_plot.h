// cty_plot.h: the station plot (cty_plot.cpp): the stations of the database drawn as labelled
// points over the current map, chosen by the station priority of the plot and the `identifier`
// entries, with the station-plot words of `plot_param`.  The station database is geo's (cty.h,
// which this header includes).
//
// Results: 0, also when there is no database; the word test 1 or 0.
#ifndef CTY_PLOT_H
#define CTY_PLOT_H

#include "cty.h"

/// Reads the station-plot words of the plot_param resource (mark=, wmo, num, id, nzero); what
/// they set stays set for later plots.  0.
int CTY_plot_param();
/// 1 when a word of `plot_param` is one that the station plot takes (CTY_plot_param), else 0.
int CTY_param_known(const char *word);
/// Plots the stations of the default database over the current map: those of the plot's
/// station priority that the `identifier` entries select (all without entries).  0, also when
/// there is no database.
int CTY_plot();

#endif
