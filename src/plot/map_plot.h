// map_plot.h: the plot routine of the map-plotting program (map_plot.cpp): the background
// map with the items of the `filename` resource drawn over it (labels, texts, markers, range
// circles, map passes, point-data files plotted or gridded and contoured, metafiles), stations,
// a colour bar, the dump and the close (the marker words of its mark items are map.h's,
// map_mark.cpp); and the plotting and gridding of point-data files (raw_file_plot.cpp).
//
// Results: 0, or -1 when the plot's output (a PostScript file, a metafile, a dump) could not be
// written; the marker lookup a marker number, 0 for none.
#ifndef MAP_PLOT_H
#define MAP_PLOT_H

#include "vykdom.h"

struct GRD_report;

/// Draws the whole plot for domain; also its own zoom and resize function.  0, or -1 when the
/// plot's output (a PostScript file, a metafile, a dump) could not be written.
int MAP_plot(Domain *domain);
/// The mouse callback MAP_plot installs: the value print, zoom and resize of the plot frame.
void MAP_callback(int type, const char *event, float x, float y);

// ---------------------------------------------------------------------------------------------
// Point-data files plotted and gridded (raw_file_plot.cpp)
// ---------------------------------------------------------------------------------------------

/// Plots the point-data file named by file_arg (a file name, optionally with a field designator); label 1
/// adds the file's labels, applies the identifier filter and the station table.  0.
int RAW_plot_file(const char *file_arg, int label);
/// Analyses the point-data file named by file_arg onto grid slot 0 (over the `region` domain, else
/// the current one) and saves the grid as `out_file` asks; label 1 as for RAW_plot_file.  0.
int RAW_grid_file(const char *file_arg, int label);
/// Most value fields of the analysis buffers.
constexpr int RAW_OA_FIELDS = 20;
/// Chooses the grid output from `out_file` (convention and kind, also in flag 17): the kind, 0
/// none.
int RAW_grd_out_file();
/// The window-event callback of the stand-alone point-data plot.
void RAW_callback(int type, const char *event, float x, float y);
/// The stand-alone point-data plot (the files of `filename` gridded and contoured); also its own
/// zoom and resize function.  0, or -1 when the plot's output could not be written.
int RAW_plot(Domain *domain);
/// The analysis buffers: reset (800 stations, no fields), a field's storage, a station's plot
/// position (stations in order 0, 1, ...; the buffers grow by 400), a station's value of a field,
/// release.  0; RAW_chk_oa_data: 1 when the field has storage.
int RAW_init_oa_data();
int RAW_add_oa_field(int field);
int RAW_add_oa_loc(int station, float x, float y);
int RAW_chk_oa_data(int field);
int RAW_add_oa_data(int field, int station, float value);
int RAW_free_oa_data();
/// Analyses the buffers onto grids (the buffers' positions become grid coordinates).  0; -1 when
/// nothing was analysed.
int RAW_run_oa(GRD_report *grids);

#endif
