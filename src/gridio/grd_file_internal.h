// grd_file_internal.h: the grid-file table and its back ends (one per kind); not for callers of
// the grid files.
//
// The table (grd_file.cpp) checks a call, finds the slot's record and hands it to the back end
// of the slot's kind.  Every back end defines its row once; an entry a kind does not offer is
// null and the table answers -1 for it.  No code outside the back ends and the table asks which
// kind a slot holds.
#ifndef GRD_FILE_INTERNAL_H
#define GRD_FILE_INTERNAL_H

#include "vyk.h"
#include "grd_file.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

/// The read positions of a slot's file.
struct GRD_pos {
    long cur_pos = 0;   // stream offset where the current product begins
    long new_pos = -1;  // stream offset just after the last product read; -1 unknown
    int cont = 0;       // GRIB edition 2: the next product is another field of this message
    int pcont = 0;      // GRIB edition 2: the current product is such a field
    int wind = 0;       // WMO GRID messages: the wind counter
    long msg_pos = 0;   // GRIB: offset where the current product's message begins
    long msg_end = -1;  // GRIB: offset just after that message; -1 unknown
    long msg_checked = -1;  // GRIB: offset just after its end section when that stood where
                            // its length put it; -1 not known so
    int field = 0;      // GRIB edition 2: the current product's field in its message (0 first)
    int frame_prev = 0; // GRIB: the stream's framing, to try first again after a message that
                        // came in another (0 none)
    bool located = false;  // GRIB: the current product was decoded: new_pos and cont say
                           // where the next one begins
    int refused = 0;    // GRIB: products refused (each counted once)
    long refused_upto = -1; // GRIB: offset of the last of them
    long named_upto = -1;   // GRIB: offset of the furthest product read (its warnings given)
    bool last_refused = false;  // GRIB: the values of the product read last were refused
};

/// The positions of an open file (the table's own, kept in the file's slot; they start afresh
/// when a file is opened in it).
GRD_pos &grd_pos(const GRD_file *f);

/// What kind detection (GRD_chktype) has read of a file: its first n bytes (at least 1), and the
/// file itself for a signature that lies further in.
struct GRD_head {
    const unsigned char *b = nullptr;
    size_t n = 0;
    FILE *fp = nullptr;
    /// True when the first bytes are sig.
    bool starts(const char *sig) const;
};

/// What a kind's back end keeps for one open file beyond its record (GRD_file::state): a kind
/// that keeps something derives its own struct from this one, the start values beside its
/// members.  Its open makes it; the table frees it through the row's free_state whenever the
/// record leaves its slot (closed, or an open that failed), so a file reopened in a slot, or a
/// second file of the kind open at once, never sees another file's state.
struct GRD_kind_state {};

/// The state of kind S that the back end of `kind` keeps for f, or NULL (no record, a record of
/// another kind, none made).
template <class S>
S *grd_state(const GRD_file *f, int kind)
{
    return f && f->type == kind ? static_cast<S *>(f->state) : nullptr;
}
/// Frees f's state of kind S (a row's free_state).
template <class S>
void grd_free_state(GRD_file *f)
{
    delete static_cast<S *>(f->state);
    f->state = nullptr;
}

/// One kind's back end.
struct GRD_backend {
    int kind = 0;
    const char *name = "";
    // Opening: the record's stream or id, from a name the table has checked.  0, or -1.
    int (*open)(GRD_file *f, const char *name, int access) = nullptr;
    int (*close)(GRD_file *f) = nullptr;
    int (*rewind)(GRD_file *f) = nullptr;
    int (*getinfo)(int slot, GRD_file *f, GRD_info *info) = nullptr;
    int (*putinfo)(int slot, GRD_file *f, GRD_info *info) = nullptr;
    int (*read)(int slot, GRD_file *f, GRD_report *grd, int rep_type, int *num) = nullptr;
    int (*write)(int slot, GRD_file *f, GRD_report *grd, int *num) = nullptr;
    // Detection: whether a file's first bytes are the kind's signature (asked row by row in the
    // table's order), and, when no row claims them, whether a signature further in makes the
    // file the kind (asked again row by row).  Null: never detected that way.
    bool (*signature)(const GRD_head &head) = nullptr;
    bool (*signature_within)(const GRD_head &head) = nullptr;
    // Frees the state the kind's open made for the record (GRD_file::state); null for a kind
    // that keeps none.
    void (*free_state)(GRD_file *f) = nullptr;
};

// The rows of the kinds, each defined in its back end's file.
extern const GRD_backend grd_backend_text_plain;   // grd_vyk.cpp
extern const GRD_backend grd_backend_text;         // grd_vyk.cpp
extern const GRD_backend grd_backend_binary;       // grd_vyk.cpp
extern const GRD_backend grd_backend_text_domain;  // grd_vyk.cpp
extern const GRD_backend grd_backend_netcdf;       // grd_cdf.cpp
extern const GRD_backend grd_backend_grib;         // grd_grib.cpp (GRIB work in grib_*)
extern const GRD_backend grd_backend_wmo_grid;     // grd_grid.cpp

// Stream kinds: opening with the file layer, closing, rewinding (the first line skipped when
// skip_first is set).  Shared by the back ends of stream kinds.
int grd_stream_open(GRD_file *f, const char *name, int access);
int grd_stream_close(GRD_file *f);
int grd_stream_rewind(GRD_file *f, bool skip_first);
/// Rewinds a stream kind whose products begin at its first octet (GRIB, WMO GRID).
int grd_stream_rewind_first(GRD_file *f);

/// Makes the record hold an array of n values: an array it owns that is large enough is kept,
/// else the old one goes (GRD_free's rule) and GRD_alloc makes one for the record's domain,
/// which must hold n values.  true, or false (a message) when memory runs out.
bool grd_values(GRD_report *grd, size_t n);
/// Releases the record's values by GRD_free's rule, keeping its domain and source.
void grd_drop_values(GRD_report *grd);
/// The label of a file header's date (info->datim): empty when the file names no year, so that
/// no label is made of fields the file does not hold.
void grd_date_label(GRD_info *info);

// ---------------------------------------------------------------------------------------------
// Kinds whose back ends live in files of their own (grd_cdf_model.cpp)
// ---------------------------------------------------------------------------------------------

/// netCDF model-output files (the netCDF back end hands such files over).
int CDF_model_getinfo(int slot, GRD_file *f, GRD_info *info);
int CDF_model_read(int slot, GRD_file *f, GRD_report *grd, int rep_type, int *num);
/// The names of the variables that a model-output file is read for: the table's quantities,
/// the coordinates and dates the reader looks up, and the variable GRIDVAR names (a netCDF-4
/// file's copy holds these alone, with the coordinate variables, see CDF_read_vars).
std::vector<std::string> CDF_model_names();

#endif
