// grd_cdf_model_internal.h: what the two files of the netCDF model-output grid reader share:
// grd_cdf_model.cpp (the variables a file registers, its reference date, the products and their
// headers, grids and values) and grd_cdf_model_axes.cpp (the dimensions of a variable, what
// each slice along them is, and the coordinates of the file).  Private to the gridio folder.
#ifndef GRD_CDF_MODEL_INTERNAL_H
#define GRD_CDF_MODEL_INTERNAL_H

#include "grd_file_internal.h"
#include "vykcdf.h"

#include <cstddef>
#include <cstdint>
#include <string>

/// The units a coordinate variable's values are read in (q -1: none looked at).
struct Model_units {
    int q = -1;
    const char *own = nullptr;
};

/// What a dimension of a variable says of its slices: the layout's own forecast times or
/// levels, or, by the units of a coordinate variable of the dimension's name, forecast times
/// (a duration), valid times ("UNIT since DATE") or pressure levels; or times in units that are
/// not read ("fortnights since DATE"), which no slice may be taken as.
enum class Model_axis_kind { none, layout, duration, valid, pressure, unread_time };

/// A time or level axis of a variable: its place among the variable's dimensions (-1: none),
/// its length and the coordinate variable that says what each slice is.
struct Model_axis {
    int pos = -1;
    long len = 0;
    int coord = -1;
    Model_axis_kind kind = Model_axis_kind::none;
    int dim = -1;  // the dimension's id
};

/// Where a variable's dimensions stand (-1: it lacks that dimension), and its products.
struct Model_var {
    int rec = -1, y = -1, x = -1;
    Model_axis t, z;
    int ndims = 0;
    long base = 0;  // the variable's first product number
    bool grid = false;  // it has a latitude (y) and a longitude (x) dimension, in any order
    /// The dimensions its values are read by: the record's, the time's and the level's (those
    /// it has), then latitude and longitude, in whatever order the file stores them.
    CDF_axes axes;
    const GRD_file *file = nullptr;  // the file whose variable this is
};

/// An evenly spaced axis of coordinates: its first value and its step.
struct Model_even {
    double first = 0, step = 0;
};

/// A text attribute of a variable (empty when absent or not text).
std::string model_text_att(int fd, int id, const char *name);
/// The id of a variable, or of the first of dimensions a and b (b may be null) with its length
/// into len; -1 when the file has none (the library quiet).
int model_var_id(int fd, const char *name);
int model_dim_id(int fd, const char *a, const char *b, long &len);

/// How the numbers of variable id are stored, read by the access layer from its attributes
/// (packing, fill and missing values, valid range, _Unsigned): false, with why, when they
/// cannot be honoured.
bool model_packing(int fd, int id, CDF_packing *p, char *why, size_t size);
/// The same in units when they are given (units the reader does not know are taken as its
/// own: the header named them).
bool model_unpacking(int fd, int id, Model_units units, CDF_packing &p);
/// Value i of variable id read as a list (its one dimension of more than one entry, whatever
/// its name; a variable of no dimensions is a list of one value), in units when they are given;
/// false when the variable is absent or has fewer values.
bool model_get_at(int fd, int id, long i, double &v, Model_units units = {});
/// Value i of a coordinate variable of the file, in the reader's units (forecast hours, hPa,
/// degrees north and east).
bool model_coord_at(const GRD_file *f, int id, long i, double &v);

/// The dimensions of variable id (recdim the record dimension) into c: the layout's, the
/// others as forecast times or pressure levels, and those its values are read by.  false, with
/// why, when a dimension of more than one slice says neither, when two say the same, or when a
/// time is in units that are not read.
bool model_variable_axes(const GRD_file *f, int recdim, int id, Model_var &c, char *why,
                         size_t size);
/// The forecast hours of slice h of a time axis, and the level in hPa of slice l of a level
/// axis; -9999 when they cannot be read.
double model_axis_hours(const GRD_file *f, const Model_axis &a, long h);
double model_axis_level(const GRD_file *f, const Model_axis &a, long l);
/// The seconds since 1970 of a reference date.
int64_t model_base_seconds(const Date &d);

/// A dimension length as a grid side (0 beyond what a grid may hold).
int model_side(long len);
/// The latitude (lon false) or longitude axis of the file, when it has one of two or more
/// values: true with the axis in e (e.step 0 when there is none), false with why when its
/// values are not evenly spaced.
bool model_file_axis(const GRD_file *f, bool lon, Model_even &e, char *why, size_t size);
/// Whether the coordinates of the file can be read (see grd_cdf_model_axes.cpp); the reasons
/// they cannot are named with the file.
bool model_coordinates_ok(const GRD_file *f);
/// Whether variable id is a grid (of latitude and longitude dimensions) every slice of which
/// is placed by its dimensions, its times in whole hours: false with why.
bool model_placed(const GRD_file *f, int recdim, int id, char *why, size_t size);

#endif
