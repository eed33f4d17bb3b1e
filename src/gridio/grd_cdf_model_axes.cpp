// netCDF model-output grid files: the dimensions of a variable and the coordinates along them.
// A variable's dimensions are taken by their names, in whatever order the file stores them: the
// layout's record, forecast times, levels, latitudes and longitudes, and a dimension the layout
// does not name as a forecast time, a valid time or a pressure level by the units of its
// coordinate variable (a time in units no table holds is refused, never taken as none).  Lists
// of values (coordinates, the identifiers and the date) are read along their one dimension of
// more than one entry; coordinates in the reader's units from those they state.
#include "grd_cdf_model_internal.h"

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {


/// Valid times are read in these units and counted from the reference time.
constexpr const char *VALID_UNITS = "seconds since 1970-01-01 00:00:00";
constexpr double SECONDS_PER_HOUR = 3600;

/// The shape of a variable: its dimension ids and lengths.
struct Shape {
    int ndims = 0;
    int dims[NC_MAX_VAR_DIMS] = {};
    long len[NC_MAX_VAR_DIMS] = {};
};

bool shape_of(int fd, int id, Shape &s)
{
    char name[NC_MAX_NAME + 1];
    nc_type type;
    if (id < 0 || ncvarinq(fd, id, name, &type, &s.ndims, s.dims, nullptr) < 0) return false;
    char dname[NC_MAX_NAME + 1];
    for (int k = 0; k < s.ndims; k++)
        if (ncdiminq(fd, s.dims[k], dname, &s.len[k]) < 0) return false;
    return true;
}

/// The axis of a variable read as a list of values (a coordinate, grib_center, the date): its
/// one dimension of more than one entry, whatever its name, the others of one entry; a variable
/// of no dimensions is a list of one value (axes.n 0).  false for any other variable.
bool list_axes(int fd, int id, CDF_axes &a)
{
    CDF_set_fd(fd);
    const int nd = id < 0 ? -1 : CDF_get_var_info(id, nullptr, nullptr);
    if (nd == 0) {
        a = CDF_axes();
        return true;
    }
    const int other = CDF_OTHER_DIM;
    return nd > 0 && CDF_get_axes(id, 1, &other, &a, nullptr, 0) == 0;
}

/// count values of the list id from first on (see list_axes), in units when they are given,
/// into out; false when the variable is absent or has fewer values.
bool get_list(int fd, int id, long first, long count, double *out, Model_units units = {})
{
    CDF_axes a;
    CDF_packing p;
    if (!list_axes(fd, id, a) || first < 0 || count < 1 ||
        first + count > (a.n == 0 ? 1 : a.len[0]) || !model_unpacking(fd, id, units, p))
        return false;
    return CDF_get_values_along(id, a, p, &first, &count, out) == 0;
}

/// The units the reader takes for a coordinate of the file: forecast times in hours, levels
/// in hPa, latitudes north and longitudes east in degrees; none for other variables.
Model_units units_of(const GRD_file *f, int id)
{
    if (id < 0) return {};
    if (id == f->time_id) return {CDF_DURATION, "hours"};
    if (id == f->level_id) return {CDF_PRESSURE, "hPa"};
    if (id == f->lat1_id) return {CDF_LATITUDE, "degrees_north"};
    if (id == f->lon1_id) return {CDF_LONGITUDE, "degrees_east"};
    return {};
}

/// The name of dimension dim.
std::string dim_name(int fd, int dim)
{
    char name[NC_MAX_NAME + 1] = "";
    long len = 0;
    if (ncdiminq(fd, dim, name, &len) < 0) return "?";
    return name;
}

/// The kind of a dimension the layout does not name, by the units of the variable of its name
/// that runs along it alone (its coordinate variable, into coord); times in units that are not
/// read are named in why.
Model_axis_kind other_axis(int fd, int dim, int &coord, char *why, size_t size)
{
    char dname[NC_MAX_NAME + 1] = "";
    long len = 0;
    coord = -1;
    if (ncdiminq(fd, dim, dname, &len) < 0) return Model_axis_kind::none;
    const int id = model_var_id(fd, dname);
    Shape s;
    if (id < 0 || !shape_of(fd, id, s) || s.ndims != 1 || s.dims[0] != dim ||
        model_text_att(fd, id, "units").empty())
        return Model_axis_kind::none;
    CDF_packing p;
    if (!model_packing(fd, id, &p, why, size)) return Model_axis_kind::none;
    coord = id;
    if (CDF_get_units(id, CDF_TIME, VALID_UNITS, &p, why, size) == 0) return Model_axis_kind::valid;
    const bool time = CDF_units_are_time(model_text_att(fd, id, "units").c_str());
    if (time) return Model_axis_kind::unread_time;  // why names the units
    if (CDF_get_units(id, CDF_DURATION, "hours", &p, why, size) == 0)
        return Model_axis_kind::duration;
    if (CDF_get_units(id, CDF_PRESSURE, "hPa", &p, why, size) == 0)
        return Model_axis_kind::pressure;
    coord = -1;
    return Model_axis_kind::none;
}

/// The dimensions the values of variable id are read by (see Model_var::axes), found in c by
/// model_variable_axes: false, with why, when the file holds them in a way that cannot be read.
bool value_axes(const GRD_file *f, int id, Model_var &c, char *why, size_t size)
{
    Shape s;
    if (!shape_of(f->fd, id, s)) return false;
    int dims[5], n = 0;
    for (const int k : {c.rec, c.t.pos, c.z.pos, c.y, c.x})
        if (k >= 0) dims[n++] = s.dims[k];
    CDF_set_fd(f->fd);
    if (CDF_get_axes(id, n, dims, &c.axes, why, size) != 0) return false;
    c.grid = c.y >= 0 && c.x >= 0;
    return true;
}

/// The first n values of the coordinate variable id of the file (n at least 2), in the reader's
/// units; false when they cannot be read.
bool coord_values(const GRD_file *f, int id, long n, std::vector<double> &v)
{
    if (n < 2) return false;
    v.assign(static_cast<size_t>(n), 0.0);
    return get_list(f->fd, id, 0, n, v.data(), units_of(f, id));
}

/// Whether coordinates v are evenly spaced (longitudes taken modulo whole turns): the axis into
/// e, else false with why.  Positions within a thousandth of the step (and the rounding of a
/// float) are taken as even; the latitudes of a Gaussian grid are a hundredth of a step off.
bool even_axis(const std::vector<double> &v, bool lon, Model_even &e, char *why, size_t size)
{
    std::vector<double> u(v);
    double largest = 0;
    for (size_t i = 0; i < u.size(); i++) {
        if (!std::isfinite(v[i]) || VYK_is_miss(v[i])) {
            std::snprintf(why, size, "coordinate %zu has no value", i);
            return false;
        }
        if (lon && i > 0) {
            const double d = v[i] - v[i - 1];
            u[i] = u[i - 1] + d - 360 * std::round(d / 360);
        }
        largest = std::max(largest, std::fabs(u[i]));
    }
    const size_t n = u.size();
    e.first = u[0];
    e.step = (u[n - 1] - u[0]) / static_cast<double>(n - 1);
    if (e.step == 0) {
        std::snprintf(why, size, "the coordinates do not change");
        return false;
    }
    const double tolerance = 1e-3 * std::fabs(e.step) + 4e-7 * largest;
    for (size_t i = 0; i < n; i++) {
        const double even = e.first + e.step * static_cast<double>(i);
        if (std::fabs(u[i] - even) > tolerance) {
            std::snprintf(why, size, "the coordinates are not evenly spaced (%g where an even "
                          "step of %g puts %g)", v[i], e.step, even);
            return false;
        }
    }
    return true;
}

/// Whether a units text is a length in the unit vocabulary ("m", "km", "metres", ...): latitudes
/// or longitudes in such units are projected y or x, which no latitude and longitude place.
bool length_units(const std::string &units)
{
    double scale, offset;
    char why[160];
    return !units.empty() &&
           CDF_units_conversion(CDF_LENGTH, units.c_str(), "m", &scale, &offset, why,
                                sizeof why) == 0;
}

}  // namespace

/// A text attribute of a variable (empty when absent or not text).
std::string model_text_att(int fd, int id, const char *name)
{
    nc_type type;
    int len = 0;
    const CDF_quiet quiet;
    if (ncattinq(fd, id, name, &type, &len) < 0 || type != NC_CHAR || len <= 0 || len > 4096)
        return {};
    std::string s(static_cast<size_t>(len), '\0');
    if (ncattget(fd, id, name, s.data()) < 0) return {};
    s.resize(std::strlen(s.c_str()));
    return s;
}

int model_var_id(int fd, const char *name)
{
    const CDF_quiet quiet;
    return ncvarid(fd, name);
}

int model_dim_id(int fd, const char *a, const char *b, long &len)
{
    const CDF_quiet quiet;
    int id = ncdimid(fd, a);
    if (id < 0 && b) id = ncdimid(fd, b);
    char name[NC_MAX_NAME + 1];
    if (id >= 0 && ncdiminq(fd, id, name, &len) < 0) id = -1;
    return id;
}

/// How the numbers of variable id are stored, read by the access layer from its attributes
/// (packing, fill and missing values, valid range, _Unsigned): false, with why, when they
/// cannot be honoured.
bool model_packing(int fd, int id, CDF_packing *p, char *why, size_t size)
{
    CDF_set_fd(fd);
    return CDF_get_packing(id, p, why, size) == 0;
}

/// How the values of variable id are read: unpacked as its attributes say (values marked
/// missing are -9999), in units when they are given (units the reader does not know are taken
/// as its own: the header named them).  false when the attributes cannot be honoured.
bool model_unpacking(int fd, int id, Model_units units, CDF_packing &p)
{
    char why[160];
    if (!model_packing(fd, id, &p, why, sizeof why)) return false;
    if (units.q >= 0 && CDF_get_units(id, units.q, units.own, &p, why, sizeof why) != 0)
        p.units_scale = 1, p.units_offset = 0;
    return true;
}

/// Value i of the list id (see list_axes), in units when they are given; false when the
/// variable is absent or has fewer values.
bool model_get_at(int fd, int id, long i, double &v, Model_units units)
{
    return get_list(fd, id, i, 1, &v, units);
}

/// Element i of a coordinate variable of the file, in the reader's units.
bool model_coord_at(const GRD_file *f, int id, long i, double &v)
{
    return model_get_at(f->fd, id, i, v, units_of(f, id));
}

int64_t model_base_seconds(const Date &d)
{
    struct tm tm {};
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_hour = d.hour;
    return DATE_num_sec_tm(&tm);
}

/// The dimensions of variable id (rec the record dimension) into c: the layout's, and the
/// others as forecast times or pressure levels.  false, with why, when a dimension of more than
/// one slice says neither, or when two say the same.
bool model_variable_axes(const GRD_file *f, int recdim, int id, Model_var &c, char *why, size_t size)
{
    Shape s;
    if (!shape_of(f->fd, id, s)) {
        std::snprintf(why, size, "its dimensions cannot be read");
        return false;
    }
    c.ndims = s.ndims;
    for (int k = 0; k < s.ndims; k++) {
        const int d = s.dims[k];
        if (d == recdim) { c.rec = k; continue; }
        if (d == f->y_dim) { c.y = k; continue; }
        if (d == f->x_dim) { c.x = k; continue; }
        Model_axis a{k, s.len[k], -1, Model_axis_kind::layout, d};
        bool time = d == f->t_dim, level = d == f->z_dim;
        if (d == f->t_dim) a.coord = f->time_id;
        else if (d == f->z_dim) a.coord = f->level_id;
        else {
            char units[160] = "";
            a.kind = other_axis(f->fd, d, a.coord, units, sizeof units);
            if (a.kind == Model_axis_kind::unread_time) {
                std::snprintf(why, size, "dimension %s: %s", dim_name(f->fd, d).c_str(), units);
                return false;
            }
            time = a.kind == Model_axis_kind::valid || a.kind == Model_axis_kind::duration;
            level = a.kind == Model_axis_kind::pressure;
        }
        if (!time && !level) {
            if (s.len[k] <= 1) continue;  // a dimension of one slice is no dimension
            std::snprintf(why, size, "dimension %s of %ld is neither a forecast time nor a "
                          "pressure level", dim_name(f->fd, d).c_str(), s.len[k]);
            return false;
        }
        Model_axis &to = time ? c.t : c.z;
        if (to.pos >= 0) {
            std::snprintf(why, size, "dimensions %s and %s are both %s",
                          dim_name(f->fd, s.dims[to.pos]).c_str(), dim_name(f->fd, d).c_str(),
                          time ? "times" : "levels");
            return false;
        }
        to = a;
    }
    return value_axes(f, id, c, why, size);
}

/// The forecast hours of slice h of a time axis, or -9999.
double model_axis_hours(const GRD_file *f, const Model_axis &a, long h)
{
    double v;
    switch (a.kind) {
    case Model_axis_kind::layout: return model_coord_at(f, a.coord, h, v) ? v : VYK_MISS_F;
    case Model_axis_kind::duration: return model_get_at(f->fd, a.coord, h, v, {CDF_DURATION, "hours"}) ? v : VYK_MISS_F;
    case Model_axis_kind::valid:
        if (!model_get_at(f->fd, a.coord, h, v, {CDF_TIME, VALID_UNITS}) || VYK_is_miss(v)) return VYK_MISS_F;
        return (v - static_cast<double>(model_base_seconds(f->date))) / SECONDS_PER_HOUR;
    default: return VYK_MISS_F;
    }
}

/// The level in hPa of slice l of a level axis, or -9999.
double model_axis_level(const GRD_file *f, const Model_axis &a, long l)
{
    double v;
    if (a.kind == Model_axis_kind::layout) return model_coord_at(f, a.coord, l, v) ? v : VYK_MISS_F;
    return model_get_at(f->fd, a.coord, l, v, {CDF_PRESSURE, "hPa"}) ? v : VYK_MISS_F;
}

/// A dimension length as a grid side (0 beyond what a grid may hold).
int model_side(long len) { return len > 0 && len <= 1L << 20 ? static_cast<int>(len) : 0; }

/// The latitude (lon false) or longitude axis of the file, when it has one of two or more
/// values: true with the axis in e (e.step 0 when there is none), false with why when its
/// values are not evenly spaced.
bool model_file_axis(const GRD_file *f, bool lon, Model_even &e, char *why, size_t size)
{
    e = Model_even{};
    const int id = lon ? f->lon1_id : f->lat1_id;
    std::vector<double> v;
    if (id < 0 || !coord_values(f, id, model_side(lon ? f->x_size : f->y_size), v)) return true;
    return even_axis(v, lon, e, why, size);
}

/// Whether the coordinates of the file (forecast times, levels, latitudes, longitudes) can be
/// read: numbers whose packing cannot be honoured, forecast times that are no whole hours,
/// latitudes or longitudes in a unit of length (projected y or x) and latitudes or longitudes
/// that are not evenly spaced refuse the file; other units the reader does not know are taken
/// as its own (forecast hours, hPa, degrees), named in a warning (with the file, the variable
/// and the units).
bool model_coordinates_ok(const GRD_file *f)
{
    const CDF_quiet quiet;
    for (const int id : {f->time_id, f->level_id, f->lat1_id, f->lon1_id}) {
        if (id < 0) continue;
        char name[NC_MAX_NAME + 1] = "", why[160] = "";
        nc_type type = NC_NAT;
        ncvarinq(f->fd, id, name, &type, nullptr, nullptr, nullptr);
        const Model_units u = units_of(f, id);
        CDF_packing p;
        const bool packed = model_packing(f->fd, id, &p, why, sizeof why);
        if (!packed && !CDF_is_number_type(type))
            continue;  // no numbers to read (the product goes unplaced or unlabelled)
        const bool lat = id == f->lat1_id, lon = id == f->lon1_id;
        const std::string units = model_text_att(f->fd, id, "units");
        // Times ("UNIT since DATE") in units that are not read are not taken for hours.
        CDF_packing t;
        if (packed && (lat || lon) && length_units(units)) {
            std::snprintf(why, sizeof why, "units \"%s\" are a length (a projected %s axis), "
                          "which is not placed", units.c_str(), lat ? "y" : "x");
        } else if (packed && CDF_get_units(id, u.q, u.own, &p, why, sizeof why) != 0 &&
            (!CDF_units_are_time(units.c_str()) ||
             CDF_get_units(id, CDF_TIME, VALID_UNITS, &t, why, sizeof why) == 0)) {
            CDF_get_units(id, u.q, u.own, &p, why, sizeof why);
            MESS_print(M_WARN, "GRD_getinfo: %s: variable %s: %s; its values are taken as %s\n",
                       f->name, name, why, u.own);
            why[0] = '\0';
        }
        CDF_axes a;
        if (packed && why[0] == '\0' && id == f->time_id && list_axes(f->fd, id, a)) {
            std::vector<double> hours(static_cast<size_t>(a.n == 0 ? 1 : std::min(a.len[0], 100000L)));
            if (!hours.empty() &&
                get_list(f->fd, id, 0, static_cast<long>(hours.size()), hours.data(), u))
                for (const double v : hours)
                    if (!VYK_is_miss(v) && v != std::trunc(v)) {
                        std::snprintf(why, sizeof why, "a forecast time of %g hours is no whole "
                                      "number of hours", v);
                        break;
                    }
        }
        Model_even e;
        if (packed && why[0] == '\0' && (lat || lon))
            model_file_axis(f, lon, e, why, sizeof why);
        if (why[0] != '\0') {
            MESS_print(M_WARN, "GRD_getinfo: %s: variable %s: %s; the file is not read\n",
                       f->name, name, why);
            return false;
        }
    }
    return true;
}

/// Whether variable id is a grid (of latitude and longitude dimensions) every slice of which
/// is placed by its dimensions (see model_variable_axes), its times in whole hours: false with
/// why.
bool model_placed(const GRD_file *f, int recdim, int id, char *why, size_t size)
{
    Model_var c;
    if (!model_variable_axes(f, recdim, id, c, why, size)) return false;
    if (!c.grid) {
        std::snprintf(why, size, "it lies on no latitude and longitude dimensions");
        return false;
    }
    if (c.t.pos < 0 || c.t.kind == Model_axis_kind::layout) return true;  // the layout's are checked
    for (long h = 0; h < std::min(c.t.len, 100000L); h++) {
        const double v = model_axis_hours(f, c.t, h);
        if (VYK_is_miss(v) || v != std::trunc(v)) {
            std::snprintf(why, size, "time %ld of dimension %s is no whole number of hours "
                          "from the reference time", h, dim_name(f->fd, c.t.dim).c_str());
            return false;
        }
    }
    return true;
}
