// grd_record.h: the grid record's own operations (grd_record.cpp): emptied, values allocated,
// released, copied and moved, the extremes of its values, and the file header made for a
// grid's output.
//
// Ownership: an array of values is owned by the record that allocated it (GRD_alloc); GRD_copy
// and GRD_set_grid share it with another record, which never releases it; GRD_move hands it
// over.  Copy records with these operations, not by assignment, so that the owner stays known.
// The grid-file readers keep to the same rule: values they read go into an array of GRD_alloc,
// and the record's old values are released only through GRD_free.
//
// Results: 0; GRD_alloc 1 allocated, 0 not (a size that is not sane, no memory) after a warning;
// GRD_maxmin -1 for a record without values.
#ifndef GRD_RECORD_H
#define GRD_RECORD_H

#include "vykrec.h"

#include <cstddef>

/// Empties a record: no values (nothing released), every text (labels and units) empty,
/// source, model and type 0, time, ltype, level and var -9999; version, date and domain kept.
/// 0.
int GRD_init(GRD_report *grid);
/// Allocates domain.nx x domain.ny values (uninitialised) owned by this record; a previous
/// array is not released.  1, or 0 with a warning for a size that is not positive or larger
/// than GRD_MAX_POINTS, or when memory runs out (the record then has no values).
int GRD_alloc(GRD_report *grid);
/// Releases the values when this record owns them (an array shared by a copy is only dropped),
/// sets source to 0 and empties the domain.  0.
int GRD_free(GRD_report *grid);
/// The number of values the record's array holds when GRD_alloc made it, else 0 (no array, or
/// one of unknown size).
size_t GRD_capacity(const GRD_report *grid);

/// A record of the caller's own for the while: empty (GRD_init) on an empty domain, its values
/// released (GRD_free) when it goes.
struct GRD_scratch {
    GRD_report r{};
    GRD_scratch()
    {
        GRD_init(&r);
        DOM_init(&r.domain);
    }
    ~GRD_scratch() { GRD_free(&r); }
    GRD_scratch(const GRD_scratch &) = delete;
    GRD_scratch &operator=(const GRD_scratch &) = delete;
};

/// Copies grid1 whole into grid2: the values are shared (grid1, or their owner, keeps them).
int GRD_copy(GRD_report *grid2, const GRD_report *grid1);
/// Copies grid1 whole into grid2 and empties grid1: grid2 alone holds the values.
int GRD_move(GRD_report *grid2, GRD_report *grid1);
/// Copies datim, units, date, domain, source, version, model and type of grid1 into grid2 and
/// leaves grid2 without values (nothing released); info, time, ltype, level and var stay.
int GRD_copy_info(GRD_report *grid2, const GRD_report *grid1);
/// Largest and smallest present values (both -9999 when there is none; a value that is not a
/// finite number is not present): 0, or -1 without values.
int GRD_maxmin(const GRD_report *grid, float *max, float *min);
/// A file header for output: grid_type 0, the date, max_x and max_y from the domain.
int GRD_set_info(GRD_info *info, const Date *date, const Domain *domain);

#endif
