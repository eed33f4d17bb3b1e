// grd_tool.h: the table of 60 grids (grd_tool.cpp); the grid record's own operations are
// core's (grd_record.h).
//
// Grid slot i holds the grid of variable slot i.  An array of values is owned by the record
// that allocated it (GRD_alloc); GRD_copy and GRD_set_grid share it with another record, which
// never releases it; GRD_move hands it over.  Copy records with these operations, not by
// assignment, so that the owner stays known.
//
// Results: the record operations return 0, and 1 or 0 where they allocate (GRD_alloc: 1 allocated,
// 0 not, after a warning); slot lookups a record, or NULL for a bad slot.
#ifndef GRD_TOOL_H
#define GRD_TOOL_H

#include "vyk.h"
// GRD_report, GRD_info and the record operations (core's grd_record.h), through the grid files'
// header.
#include "vykgrd.h"
// The grid factor, the grid table's slots and the value read-outs, declared where the plot
// frame needs them.
#include "vykgacc.h"
// The grid-point positions on a map (GRD_proj_XY), the maps' own.
#include "grd_proj.h"
// The slots, reuse and saving that the gridding of point-data files calls, declared there.
#include "raw_grid.h"

// Speeds, values, the table and saving, for the vector plots, contouring and the gridding of
// point-data files.
/// Largest speed sqrt(u^2 + v^2) over the points where both components are present (-9999
/// when there is none): 0, or -1 when a record or its values are missing or the two grids
/// differ in size.
int GRD_UVmax(const GRD_report *ugrid, const GRD_report *vgrid, float *max);
/// The bilinear value at (gx, gy) (gx right, gy down from the top row): -9999 outside
/// 0 .. n - 0.9999, without values, or when any of the four points used is missing.  Within
/// 0.0001 of the last column or row the last column or row stands in for the one beyond it.
float GRD_get_value(const GRD_report *grid, float gx, float gy);
/// The grid table (60 slots).
GRD_report *GRD_get_grids();
/// Writes info and grid as the one product of a grid file under grid_path.  1 written, else 0.
int GRD_save_file(const char *filename, const GRD_report *grid, GRD_info *info, int type);

/// Slots of the grid table (the variable slots' count).
constexpr int GRD_NUM = 60;

// ---------------------------------------------------------------------------------------------
// Records.  All return 0 unless said otherwise.
// ---------------------------------------------------------------------------------------------

/// Rebuilds the description from time, level, variable and units; oper is not used.
int GRD_make_datatype(GRD_report *grid, const char *oper);
/// The description of a grid derived from igrid by the function titled str.
int GRD_make_devtype(GRD_report *ogrid, const GRD_report *igrid, const char *str);
/// One line about a grid at level: type -2, -1, 0 the labels (empty ones built first, in the
/// record), 1 the codes, 2 the domain, 3 the rebuilt description; other types nothing.
int GRD_print_info(M_type level, GRD_report *grid, int type);
/// Codes, domain line and domain string at level; -1 when the level is off.
int GRD_print(M_type level, GRD_report *grid);

// ---------------------------------------------------------------------------------------------
// The table.  A slot number outside 0 to 59 is refused with a warning: NULL, -1 or "" then.
// ---------------------------------------------------------------------------------------------

/// Empties every slot (values dropped, not released).
int GRD_init_grids();
/// Empties every slot, first releasing the values a slot owns (those it allocated or was
/// handed); values shared from other records are only dropped.  Loaders that fill the table
/// again and again use it, so that each load does not keep the last one's arrays.
int GRD_free_grids();
/// The first slot; the table is emptied on first use.
GRD_report *GRD_get_grids();
GRD_report *GRD_get_grid(int ind);
/// Copies grd whole into slot ind (the values are shared).
int GRD_set_grid(int ind, const GRD_report *grd);
int GRD_set_grid_info(int ind, const char *str);
// GRD_get_grid_info (the slot's description) is declared in vykgacc.h.
/// The slot's date (when date is given) and date label.
int GRD_set_grid_date(int ind, const Date *date, const char *str);
/// The refinement factor of slot domains: set when fact > 0, else ignored.  0.
int GRD_set_grid_factor(int fact);
int GRD_get_grid_factor();
/// The slot's domain (source and version 0), refined by the factor: (n - 1) f + 1 points at
/// spacing d / f.
int GRD_set_grid_domain(int ind, const Domain *dom);
int GRD_get_grid_domain(int ind, Domain *dom);
/// Variable number, time, level and units of slot ind from variable slot ind.
int GRD_set_var(int ind);
/// GRD_alloc on slot ind; 0 whatever it gave.
int GRD_alloc_grid(int ind);
/// The current grid-file date: date, or the file layer's current date when date is NULL.
int GRD_set_date(const Date *date);
int GRD_get_date(Date *date);
/// The file header shared by the grid searches (the header of the file read last).
GRD_info *GRD_get_file_info();

#endif
