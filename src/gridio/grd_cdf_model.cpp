// netCDF model-output grid files (kind 11 without a dimension "grid"): one variable per
// quantity, dimensioned by forecast time, level, latitude and longitude, with the reference
// time in separate variables and a title that names the model run.  Products are the
// registered variables in file order; a variable's products run over its times, then its
// levels (level fastest).  Nothing of this layout is written.
//
// Files are untrusted: every value is read in the variable's own type and converted, then
// unpacked as its attributes say (scale_factor and add_offset; _FillValue, missing_value and
// the valid range mark missing values; _Unsigned), a variable whose attributes cannot be
// honoured being left out with a warning naming the file; the coordinates are read in the
// reader's units (forecast hours, hPa, degrees north and east) from the units they state
// (units the reader does not know are taken as its own, with a warning naming file, variable
// and units; forecast times that are no whole hours refuse the file, named); indices are
// checked against the variables' lengths, a variable is read as a grid only when its last two
// dimensions are latitude and longitude, and the grid's size is bounded before anything is
// allocated.  Years outside 1900 to 2100 are refused.
//
// A dimension that the layout does not name (the "time" and "plev" of other producers, an
// ensemble member) is a forecast time or a pressure level when its coordinate variable's units
// say so; a variable with another such dimension longer than one, or with two forecast times
// or two levels, is left out by name.  Rows and columns are placed by their coordinates: an
// axis that is not evenly spaced (a Gaussian grid) refuses the file, named; falling latitudes
// or longitudes are read in turn from the south and west.  The layout's old grid variable
// codes become variable numbers of GRIB edition 1 for the products.
#include "grd_file_internal.h"
#include "grib_table.h"
#include "map.h"
#include "vykvar.h"

#include <netcdf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr float MISS = static_cast<float>(VYK_MISS);
/// Values at or above this mark points without data.
constexpr double FILL_LIMIT = 1e30;
constexpr int YEAR_MIN = 1900, YEAR_MAX = 2100;

// ---------------------------------------------------------------------------------------------
// The variables a file registers
// ---------------------------------------------------------------------------------------------

enum class Units { none, pressure, height, temp, omega, sst, wave_hgt, wave_dir };

/// A row of the variable table: names, the code, and the rule by which units change it.
struct VarRow {
    std::string_view names[6];
    int code;
    Units rule;
};

constexpr VarRow VAR_ROWS[] = {
    {{"pressure", "Psl", "Ptrop", "Pmaxwind", "P"}, 1, Units::pressure},
    {{"gpt_hgt", "H", "Zsfc", "Ztrop", "Zwind", "Z"}, 2, Units::height},
    {{"temp", "Ttrop", "T"}, 4, Units::temp},
    {{"rel_hum", "RH"}, 13, Units::none},
    {{"lift_indx", "LI"}, 15, Units::none},
    {{"u_wind", "Utrop", "Umaxwind", "Usfc", "U"}, 23, Units::none},
    {{"v_wind", "Vtrop", "Vmaxwind", "Vsfc", "V"}, 24, Units::none},
    {{"vert_vel", "omega"}, 40, Units::omega},
    {{"precip"}, 50, Units::none},
    {{"snow"}, 51, Units::none},
    {{"sea_temp", "SST"}, 61, Units::sst},
    {{"wave_hgt"}, 64, Units::wave_hgt},
    {{"wave_per"}, 76, Units::none},
    {{"wave_dir"}, 75, Units::wave_dir},
};

bool starts(const std::string &s, std::string_view p) { return s.compare(0, p.size(), p) == 0; }

/// The old code of a pressure vertical velocity, and its variable number: omega in edition 1.
constexpr int OMEGA_CODE = 40, OMEGA_VAR = 39;
/// The old code of a sea temperature in degrees C, and the code of the same quantity the
/// edition-0 numbers hold.
constexpr int SST_C_CODE = 62, SST_CODE = 61;
/// Codes above this one are the same quantities in SI units.
constexpr int SI_CODES = 100;

/// The variable number (GRIB edition 1 code table 2) of an old grid variable code: the element
/// number of GRIB edition 0 that the code is, translated as GRIB products of edition 0 are.
int var_number(int code)
{
    if (code <= 0) return code;  // a GRIDVAR variable, or an empty product
    int ed0 = code > SI_CODES ? code - SI_CODES : code;
    if (ed0 == SST_C_CODE) ed0 = SST_CODE;
    if (ed0 == OMEGA_CODE) return OMEGA_VAR;
    GRD_report r{};
    r.version = 0;
    r.source = 0;
    r.var = ed0;
    GRIB_units(&r);
    return r.var;
}

/// The code a row gives for units text u.
int code_for(const VarRow &row, const std::string &u)
{
    switch (row.rule) {
    case Units::pressure: return u == "pascals" || u == "Pa" ? 101 : 1;
    case Units::height: return u == "geopotential meters" || u == "gp m" ? 102 : 2;
    case Units::temp:
        return (starts(u, "kelvin") || u == "degK") && u != "celsius" && u != "degC" ? 104 : 4;
    case Units::omega: return u == "pascals/second" || u == "Pa/second" || u == "Pa/s" ? 140 : 40;
    case Units::sst: return u == "degC" || u == "celsius" ? 62 : u == "degK" ? 161 : 61;
    case Units::wave_hgt: return u == "meters" ? 164 : 64;
    case Units::wave_dir: return starts(u, "degrees") && u != "10 degrees" ? 175 : 75;
    case Units::none: break;
    }
    return row.code;
}

/// A text attribute of a variable (empty when absent or not text).
std::string text_att(int fd, int id, const char *name)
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

/// The table row of a variable name (case ignored), or NULL.
const VarRow *row_of(const char *name)
{
    for (const VarRow &r : VAR_ROWS)
        for (std::string_view n : r.names)
            if (!n.empty() && n.size() == std::strlen(name) && strnicmp(name, n.data(), static_cast<int>(n.size())) == 0)
                return &r;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Reading values in any numeric type
// ---------------------------------------------------------------------------------------------

/// How the numbers of variable id are stored, read by the access layer from its attributes
/// (packing, fill and missing values, valid range, _Unsigned): false, with why, when they
/// cannot be honoured.
bool packing_of(int fd, int id, CDF_packing *p, char *why, size_t size)
{
    CDF_set_fd(fd);
    return CDF_get_packing(id, p, why, size) == 0;
}

/// The units a coordinate variable's values are read in (q -1: none looked at).
struct Coord_units {
    int q = -1;
    const char *own = nullptr;
};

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

/// How the values of variable id are read: unpacked as its attributes say (values marked
/// missing are -9999), in units when they are given (units the reader does not know are taken
/// as its own: the header named them).  false when the attributes cannot be honoured.
bool unpacking_of(int fd, int id, Coord_units units, CDF_packing &p)
{
    char why[160];
    if (!packing_of(fd, id, &p, why, sizeof why)) return false;
    if (units.q >= 0 && CDF_get_units(id, units.q, units.own, &p, why, sizeof why) != 0)
        p.units_scale = 1, p.units_offset = 0;
    return true;
}

/// count values of the list id from first on (see list_axes), in units when they are given,
/// into out; false when the variable is absent or has fewer values.
bool get_list(int fd, int id, long first, long count, double *out, Coord_units units = {})
{
    CDF_axes a;
    CDF_packing p;
    if (!list_axes(fd, id, a) || first < 0 || count < 1 ||
        first + count > (a.n == 0 ? 1 : a.len[0]) || !unpacking_of(fd, id, units, p))
        return false;
    return CDF_get_values_along(id, a, p, &first, &count, out) == 0;
}

/// Value i of the list id (see list_axes), in units when they are given; false when the
/// variable is absent or has fewer values.
bool get_at(int fd, int id, long i, double &v, Coord_units units = {})
{
    return get_list(fd, id, i, 1, &v, units);
}

/// The units the reader takes for a coordinate of the file: forecast times in hours, levels
/// in hPa, latitudes north and longitudes east in degrees; none for other variables.
Coord_units units_of(const GRD_file *f, int id)
{
    if (id < 0) return {};
    if (id == f->time_id) return {CDF_DURATION, "hours"};
    if (id == f->level_id) return {CDF_PRESSURE, "hPa"};
    if (id == f->lat1_id) return {CDF_LATITUDE, "degrees_north"};
    if (id == f->lon1_id) return {CDF_LONGITUDE, "degrees_east"};
    return {};
}

/// Element i of a coordinate variable of the file, in the reader's units.
bool coord_at(const GRD_file *f, int id, long i, double &v)
{
    return get_at(f->fd, id, i, v, units_of(f, id));
}

int var_id(int fd, const char *name)
{
    const CDF_quiet quiet;
    return ncvarid(fd, name);
}

int dim_id(int fd, const char *a, const char *b, long &len)
{
    const CDF_quiet quiet;
    int id = ncdimid(fd, a);
    if (id < 0 && b) id = ncdimid(fd, b);
    char name[NC_MAX_NAME + 1];
    if (id >= 0 && ncdiminq(fd, id, name, &len) < 0) id = -1;
    return id;
}

/// Stores a double into an int field when it is a number in range (else the field is kept).
void store_int(double v, int &field)
{
    if (std::isfinite(v) && std::fabs(v) < 1e9) field = static_cast<int>(v);
}

// ---------------------------------------------------------------------------------------------
// Dates
// ---------------------------------------------------------------------------------------------

/// The first 16 characters of the text variable id (of the first record when it runs along
/// "rtime") into text (17 bytes): "" when it has none.
void first_text(const GRD_file *f, int id, char *text)
{
    text[0] = '\0';
    CDF_set_fd(f->fd);
    int type = 0;
    if (id < 0 || CDF_get_var_info(id, &type, nullptr) < 1 || type != CDF_CHAR) return;
    long records = 0;
    const int along[2] = {dim_id(f->fd, "rtime", nullptr, records), CDF_OTHER_DIM};
    CDF_axes a;
    if ((along[0] < 0 || CDF_get_axes(id, 2, along, &a, nullptr, 0) != 0) &&
        CDF_get_axes(id, 1, along + 1, &a, nullptr, 0) != 0)
        return;
    const long start = 0;
    CDF_get_str_along(id, a, &start, static_cast<int>(std::min(16L, a.len[a.n - 1])), text);
}

/// The reference date: year, month, day and hour from the first elements of "year", "month",
/// "day" and "hour", else the digit groups of the first 16 characters of "reftime".  false
/// without a year from 1900 to 2100, or without either (with a message naming what the layout
/// needs).
bool ref_date(const GRD_file *f, Date &d, const char *who)
{
    DATE_init(&d);
    int parts[4] = {VYK_MISS, VYK_MISS, VYK_MISS, VYK_MISS};
    const int year_id = var_id(f->fd, "year"), reftime_id = var_id(f->fd, "reftime");
    if (year_id < 0 && reftime_id < 0) {
        MESS_print(M_WARN, "%s: netCDF grid file %s has no reference time: neither the variables "
                   "\"year\", \"month\", \"day\" and \"hour\" nor \"reftime\"\n", who,
                   f->name);
        return false;
    }
    if (year_id >= 0) {
        const char *names[4] = {"year", "month", "day", "hour"};
        for (int k = 0; k < 4; k++) {
            double v;
            if (get_at(f->fd, var_id(f->fd, names[k]), 0, v)) store_int(v, parts[k]);
        }
    } else {
        char text[17];
        first_text(f, reftime_id, text);
        // Four groups of digits: year, month, day, hour.
        int k = 0;
        for (const char *p = text; *p && k < 4;) {
            if (*p < '0' || *p > '9') {
                p++;
                continue;
            }
            char *end;
            const long v = std::strtol(p, &end, 10);
            parts[k++] = v < 100000 ? static_cast<int>(v) : VYK_MISS;
            p = end;
        }
    }
    if (parts[0] < YEAR_MIN || parts[0] > YEAR_MAX) {
        MESS_print(M_WARN, "%s: no year from %d to %d in netCDF grid file %s\n", who, YEAR_MIN,
                   YEAR_MAX, f->name);
        return false;
    }
    d.year = parts[0];
    d.month = parts[1] >= 1 && parts[1] <= 12 ? parts[1] : 1;
    d.day = parts[2] >= 1 && parts[2] <= 31 ? parts[2] : 1;
    d.hour = parts[3] >= 0 && parts[3] <= 23 ? parts[3] : 0;
    d.min = d.sec = 0;
    return true;
}

int64_t base_seconds(const Date &d)
{
    struct tm tm {};
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_hour = d.hour;
    return DATE_num_sec_tm(&tm);
}

// ---------------------------------------------------------------------------------------------
// The variable being read
// ---------------------------------------------------------------------------------------------

/// What a dimension of a variable says of its slices: the layout's own forecast times or
/// levels, or, by the units of a coordinate variable of the dimension's name, forecast times
/// (a duration), valid times ("UNIT since DATE") or pressure levels; or times in units that are
/// not read ("fortnights since DATE"), which no slice may be taken as.
enum class Axis_kind { none, layout, duration, valid, pressure, unread_time };

/// A time or level axis of a variable: its place among the variable's dimensions (-1: none),
/// its length and the coordinate variable that says what each slice is.
struct Axis {
    int pos = -1;
    long len = 0;
    int coord = -1;
    Axis_kind kind = Axis_kind::none;
    int dim = -1;  // the dimension's id
};

/// Where the current variable's dimensions stand (-1: it lacks that dimension).
struct Current {
    int rec = -1, y = -1, x = -1;
    Axis t, z;
    int ndims = 0;
    long base = 0;  // the variable's first product number
    bool grid = false;  // it has a latitude (y) and a longitude (x) dimension, in any order
    /// The dimensions its values are read by: the record's, the time's and the level's (those
    /// it has), then latitude and longitude, in whatever order the file stores them.
    CDF_axes axes;
    const GRD_file *file = nullptr;  // the file whose variable this is
};

/// The variable being read, of the file read last.
Current cur;

/// Valid times are read in these units and counted from the reference time.
constexpr const char *VALID_UNITS = "seconds since 1970-01-01 00:00:00";
constexpr double SECONDS_PER_HOUR = 3600;

/// The kind of a dimension the layout does not name, by the units of the variable of its name
/// that runs along it alone (its coordinate variable, into coord); times in units that are not
/// read are named in why.
Axis_kind other_axis(int fd, int dim, int &coord, char *why, size_t size)
{
    char dname[NC_MAX_NAME + 1] = "";
    long len = 0;
    coord = -1;
    if (ncdiminq(fd, dim, dname, &len) < 0) return Axis_kind::none;
    const int id = var_id(fd, dname);
    Shape s;
    if (id < 0 || !shape_of(fd, id, s) || s.ndims != 1 || s.dims[0] != dim ||
        text_att(fd, id, "units").empty())
        return Axis_kind::none;
    CDF_packing p;
    if (!packing_of(fd, id, &p, why, size)) return Axis_kind::none;
    coord = id;
    if (CDF_get_units(id, CDF_TIME, VALID_UNITS, &p, why, size) == 0) return Axis_kind::valid;
    const bool time = CDF_units_are_time(text_att(fd, id, "units").c_str());
    if (time) return Axis_kind::unread_time;  // why names the units
    if (CDF_get_units(id, CDF_DURATION, "hours", &p, why, size) == 0)
        return Axis_kind::duration;
    if (CDF_get_units(id, CDF_PRESSURE, "hPa", &p, why, size) == 0)
        return Axis_kind::pressure;
    coord = -1;
    return Axis_kind::none;
}

/// The name of dimension dim.
std::string dim_name(int fd, int dim)
{
    char name[NC_MAX_NAME + 1] = "";
    long len = 0;
    if (ncdiminq(fd, dim, name, &len) < 0) return "?";
    return name;
}

/// The dimensions the values of variable id are read by (see Current::axes), found in c by
/// variable_axes: false, with why, when the file holds them in a way that cannot be read.
bool value_axes(const GRD_file *f, int id, Current &c, char *why, size_t size)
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

/// The dimensions of variable id (rec the record dimension) into c: the layout's, and the
/// others as forecast times or pressure levels.  false, with why, when a dimension of more than
/// one slice says neither, or when two say the same.
bool variable_axes(const GRD_file *f, int recdim, int id, Current &c, char *why, size_t size)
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
        Axis a{k, s.len[k], -1, Axis_kind::layout, d};
        bool time = d == f->t_dim, level = d == f->z_dim;
        if (d == f->t_dim) a.coord = f->time_id;
        else if (d == f->z_dim) a.coord = f->level_id;
        else {
            char units[160] = "";
            a.kind = other_axis(f->fd, d, a.coord, units, sizeof units);
            if (a.kind == Axis_kind::unread_time) {
                std::snprintf(why, size, "dimension %s: %s", dim_name(f->fd, d).c_str(), units);
                return false;
            }
            time = a.kind == Axis_kind::valid || a.kind == Axis_kind::duration;
            level = a.kind == Axis_kind::pressure;
        }
        if (!time && !level) {
            if (s.len[k] <= 1) continue;  // a dimension of one slice is no dimension
            std::snprintf(why, size, "dimension %s of %ld is neither a forecast time nor a "
                          "pressure level", dim_name(f->fd, d).c_str(), s.len[k]);
            return false;
        }
        Axis &to = time ? c.t : c.z;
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
double axis_hours(const GRD_file *f, const Axis &a, long h)
{
    double v;
    switch (a.kind) {
    case Axis_kind::layout: return coord_at(f, a.coord, h, v) ? v : MISS;
    case Axis_kind::duration: return get_at(f->fd, a.coord, h, v, {CDF_DURATION, "hours"}) ? v : MISS;
    case Axis_kind::valid:
        if (!get_at(f->fd, a.coord, h, v, {CDF_TIME, VALID_UNITS}) || VYK_is_miss(v)) return MISS;
        return (v - static_cast<double>(base_seconds(f->date))) / SECONDS_PER_HOUR;
    default: return MISS;
    }
}

/// The level in hPa of slice l of a level axis, or -9999.
double axis_level(const GRD_file *f, const Axis &a, long l)
{
    double v;
    if (a.kind == Axis_kind::layout) return coord_at(f, a.coord, l, v) ? v : MISS;
    return get_at(f->fd, a.coord, l, v, {CDF_PRESSURE, "hPa"}) ? v : MISS;
}

/// The class of the file from its title; 100 more without the record dimension.
int file_class(const std::string &title, bool has_rtime)
{
    int c = 0;
    if (title.compare(0, 8, std::string_view("NMC Early").substr(0, 8)) == 0) c = 10;
    else if (title.compare(0, 8, std::string_view("NMC Exten").substr(0, 8)) == 0) c = 20;
    else if (starts(title, "ECMWF:")) c = 30;
    else if (title.compare(0, 8, std::string_view("NMC Globa").substr(0, 8)) == 0) c = 40;
    if (title.find("Trop") != std::string::npos) c += 1;
    if (title.find("Maximum") != std::string::npos) c += 2;
    if (title.find("72 hours") != std::string::npos) c += 3;
    if (!has_rtime) c += 100;
    return c;
}

/// The current variable of f into cur (fresh, of f): its dimensions; its product count.
long current_of(const GRD_file *f, int recdim)
{
    cur = Current{};
    cur.file = f;
    char why[200];
    if (!variable_axes(f, recdim, f->values_id[f->cur_var], cur, why, sizeof why)) return 0;
    long count = 1;
    if (cur.t.pos >= 0) count *= std::max(0L, cur.t.len);
    if (cur.z.pos >= 0) count *= std::max(0L, cur.z.len);
    return count;
}

/// Moves to the next registered variable: its dimensions, base and product count.
void advance(GRD_file *f, int recdim)
{
    f->cur_var++;
    const long base = f->cur_var == 0 ? 0 : f->max_num;
    const long count = current_of(f, recdim);
    cur.base = base;
    f->max_num = cur.base + count;
    const int c = f->itype;
    if ((c % 10 == 0 && c >= 10) || (c % 100 >= 40 && c % 100 <= 49)) {
        char name[NC_MAX_NAME + 1] = "";
        nc_type type;
        int nd = 0, dims[NC_MAX_VAR_DIMS];
        ncvarinq(f->fd, f->values_id[f->cur_var], name, &type, &nd, dims, nullptr);
        const char *rest = name[0] ? name + 1 : name;
        f->itype = (c / 100) * 100 + (stricmp(rest, "trop") == 0      ? 41
                                      : stricmp(rest, "maxwind") == 0 ? 42
                                                                      : 40);
    }
}

int record_dim(int fd)
{
    const CDF_quiet quiet;
    return ncdimid(fd, "rtime");
}

// ---------------------------------------------------------------------------------------------
// Product headers
// ---------------------------------------------------------------------------------------------

/// Source and model of time index h from "grib_center" and "grib_model".
void source_model(const GRD_file *f, long h, GRD_report *grd)
{
    double v;
    if (get_at(f->fd, f->source_id, h, v)) store_int(v, grd->source);
    if (get_at(f->fd, f->model_id, h, v)) store_int(v, grd->model);
}

/// Stores the hours of slice h of the current variable's time axis as its time.
void time_of(const GRD_file *f, long h, GRD_report *grd)
{
    store_int(axis_hours(f, cur.t, h), grd->time);
}

/// Level type, level and time of product k of the current variable; h and l its time and level
/// indices.
void levels(const GRD_file *f, long k, GRD_report *grd, long &h, long &l)
{
    const int c = f->itype;
    h = l = 0;
    // grib_center and grib_model run along the layout's forecast times.
    const auto source_of = [&](long i) {
        source_model(f, cur.t.kind == Axis_kind::layout || cur.t.pos < 0 ? i : 0, grd);
    };
    if (cur.t.pos >= 0 && cur.z.pos >= 0) {
        h = k / cur.z.len;
        l = k % cur.z.len;
        source_of(h);
        store_int(std::trunc(axis_level(f, cur.z, l)), grd->level);
        grd->ltype = 10;
        time_of(f, h, grd);
    } else if (cur.t.pos >= 0) {
        h = k;
        source_of(h);
        grd->level = 0;
        const int var = grd->var;
        grd->ltype = 9;
        if (var == 1 || var == 101) grd->ltype = 12;
        if (var == 2 || var == 102 || var == 50) grd->ltype = 1;
        if (grd->model == 10) grd->ltype = var == 23 ? 1 : 12;
        if (c % 100 > 9 && c % 10 == 1) grd->ltype = 7;
        if (c % 100 > 9 && c % 10 == 2) grd->ltype = 6;
        if (c % 100 == 20 && var == 2) {
            grd->ltype = 10;
            grd->level = 500;
        }
        time_of(f, h, grd);
    } else if (cur.z.pos >= 0) {
        // Levels without times: isobaric levels of the reference time.
        l = k;
        source_model(f, 0, grd);
        store_int(std::trunc(axis_level(f, cur.z, l)), grd->level);
        grd->ltype = 10;
        grd->time = 0;
    } else {
        source_model(f, k, grd);
        grd->ltype = 1;
        grd->level = 0;
        grd->time = 0;
        if (c % 100 == 13) {
            grd->ltype = 10;
            grd->level = 500;
            grd->time = 72;
        }
    }
}

/// A dimension length as a grid side (0 beyond what a grid may hold).
int side(long len) { return len > 0 && len <= 1L << 20 ? static_cast<int>(len) : 0; }

/// An evenly spaced axis of coordinates: its first value and its step.
struct Even {
    double first = 0, step = 0;
};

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
bool even_axis(const std::vector<double> &v, bool lon, Even &e, char *why, size_t size)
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

/// The latitude (lon false) or longitude axis of the file, when it has one of two or more
/// values: true with the axis in e (e.step 0 when there is none), false with why when its
/// values are not evenly spaced.
bool file_axis(const GRD_file *f, bool lon, Even &e, char *why, size_t size)
{
    e = Even{};
    const int id = lon ? f->lon1_id : f->lat1_id;
    std::vector<double> v;
    if (id < 0 || !coord_values(f, id, side(lon ? f->x_size : f->y_size), v)) return true;
    return even_axis(v, lon, e, why, size);
}

/// The georeference from "lat" and "lon", or the fixed grids; ring is set for a global grid of
/// 72 columns that gets its 73rd (the first one repeated); north_first and east_first when the
/// file's rows run from the north, its columns from the east.
void georeference(const GRD_file *f, GRD_report *grd, bool &ring, bool &north_first,
                  bool &east_first)
{
    Domain &d = grd->domain;
    DOM_init(&d);
    ring = north_first = east_first = false;
    double lat0;
    if (coord_at(f, f->lat1_id, 0, lat0)) {
        d.proj = DOM_LATLON;
        d.nx = side(f->x_size);
        d.ny = side(f->y_size);
        char why[160];
        Even e;
        // The header refused axes that are not even.
        if (file_axis(f, false, e, why, sizeof why) && e.step != 0) {
            north_first = e.step < 0;
            d.dy = static_cast<float>(std::fabs(e.step));
            d.clat = static_cast<float>(e.first + e.step * (d.ny - 1) / 2);
        }
        if (file_axis(f, true, e, why, sizeof why) && e.step != 0) {
            east_first = e.step < 0;
            d.dx = static_cast<float>(std::fabs(e.step));
            d.clon = static_cast<float>(e.first + e.step * (d.nx - 1) / 2);
        }
    } else if (f->x_size == 83) {
        d.proj = DOM_PSTEREO;
        d.clat = 50.8936f;
        d.plat = MISS;
        d.clon = -103.1524f;
        d.plon = -105;
        d.nx = d.ny = 83;
        d.dx = d.dy = 0.9075464f;
    }
    const int m = grd->model;
    if (m == 39 || m == 64) grd->type = 50;
    if (m == 83 && d.proj == DOM_NONE) {
        grd->type = 211;
        d.proj = DOM_LAMB;
        d.clat = 40.62f;
        d.clon = -100.51f;
        d.nx = 93;
        d.ny = 65;
        d.dx = d.dy = 0.6263f;
        d.plon = -95;
        d.param[0] = 25;
        d.param[1] = 25;
        d.param[2] = 1.277f;
    }
    if ((m == 69 || m == 78) && grd->time > 72) {
        grd->type = 11;
        if (d.nx == 72 && f->x_size == 72) {
            ring = true;
            d.nx = 73;
            d.clon += d.dx / 2;
        }
    } else if (m == 69 || m == 78 || m == 77 || m == 10 || m == 25 || m == 31 || m == 40 ||
               m == 44) {
        grd->type = 11;
    }
    grd->version = 1;
}

/// The block of the current product (time h, level l) along cur.axes: rows and cols values of
/// its latitudes and longitudes from the first.
void product_block(long h, long l, long rows, long cols, long *start, long *count)
{
    int n = 0;
    const auto put = [&](long s, long c) {
        start[n] = s;
        count[n] = c;
        n++;
    };
    if (cur.rec >= 0) put(0, 1);
    if (cur.t.pos >= 0) put(h, 1);
    if (cur.z.pos >= 0) put(l, 1);
    if (cur.y >= 0) put(0, rows);
    if (cur.x >= 0) put(0, cols);
}

/// The description of a GRIDVAR variable: its long name and units.
void gridvar_info(const GRD_file *f, GRD_report *grd)
{
    const int id = f->values_id[0];
    const std::string text = text_att(f->fd, id, "long_name") + " (" + text_att(f->fd, id, "units") + ")";
    strfcpy(grd->info, text.c_str());
}

/// Reads the values of the current product: the file's rows from the south (or from the
/// north when the latitudes fall), each of nx values (nx - 1 for a ring) from the west (or
/// from the east when the longitudes fall).
int read_values(const GRD_file *f, GRD_report *grd, long h, long l, bool ring, bool north_first,
                bool east_first)
{
    const int nx = grd->domain.nx, ny = grd->domain.ny;
    const long cols = ring ? nx - 1 : nx;
    if (!cur.grid || nx <= 0 || ny <= 0 || cols > f->x_size || ny > f->y_size ||
        static_cast<size_t>(nx) * static_cast<size_t>(ny) > GRD_MAX_POINTS) {
        MESS_print(M_WARN, "GRD_read: variable %d of netCDF grid file %s holds no %d x %d grid\n",
                   f->cur_var, f->name, nx, ny);
        return -1;
    }
    const size_t n = static_cast<size_t>(nx) * static_cast<size_t>(ny);
    // Every value takes at least a byte of the file: a larger grid is not in it.
    struct stat sb;
    if (stat(f->name, &sb) != 0 || static_cast<unsigned long long>(sb.st_size) < n) {
        MESS_print(M_WARN, "GRD_read: netCDF grid file %s is too small for a %d x %d grid\n",
                   f->name, nx, ny);
        return -1;
    }
    if (!grd_values(grd, n)) return -1;
    // The whole grid in one read, rows of latitude by columns of longitude whatever order the
    // file stores them in.
    const int id = f->values_id[f->cur_var];
    std::vector<double> values(static_cast<size_t>(ny) * static_cast<size_t>(cols));
    long start[5], count[5];
    product_block(h, l, ny, cols, start, count);
    CDF_packing p;
    if (!unpacking_of(f->fd, id, {}, p) ||
        CDF_get_values_along(id, cur.axes, p, start, count, values.data()) != 0) {
        MESS_print(M_WARN, "GRD_read: Unable to read netCDF grid file %s\n", f->name);
        return -1;
    }
    for (long s = 0; s < ny; s++) {
        const double *row = values.data() + static_cast<size_t>(s) * static_cast<size_t>(cols);
        float *out = grd->grid + static_cast<size_t>(north_first ? s : ny - 1 - s) * nx;
        for (long i = 0; i < cols; i++) {
            const double v = row[east_first ? cols - 1 - i : i];
            out[i] = std::isfinite(v) && v < FILL_LIMIT && v > -FILL_LIMIT ? static_cast<float>(v) : MISS;
        }
        if (ring) out[nx - 1] = out[0];
    }
    return 0;
}

}  // namespace

std::vector<std::string> CDF_model_names()
{
    std::vector<std::string> names = {"lat",     "lon",  "grib_center", "grib_model", "level",
                                      "plevl",   "frtime", "anlhour",   "year",       "month",
                                      "day",     "hour", "reftime"};
    for (const VarRow &r : VAR_ROWS)
        for (std::string_view n : r.names)
            if (!n.empty()) names.emplace_back(n);
    const char *gridvar = std::getenv("GRIDVAR");
    if (gridvar && gridvar[0] && std::strlen(gridvar) <= NC_MAX_NAME && !std::strchr(gridvar, '\n'))
        names.emplace_back(gridvar);
    return names;
}

/// Names the variables of the table that a netCDF-4 file holds in a form the access layer does
/// not read (a compound type, a group), and the groups of a file that registers nothing.
void named_not_read(const GRD_file *f)
{
    CDF_set_fd(f->fd);
    char why[160];
    for (const VarRow &r : VAR_ROWS)
        for (std::string_view n : r.names)
            if (!n.empty() && CDF_not_read(std::string(n).c_str(), why, sizeof why))
                MESS_print(M_WARN, "GRD_getinfo: %s: variable %s %s; left out\n", f->name,
                           std::string(n).c_str(), why);
    if (f->var_num == 0 && CDF_not_read(nullptr, why, sizeof why))
        MESS_print(M_WARN, "GRD_getinfo: %s: no variables (%s)\n", f->name, why);
}

/// Whether the coordinates of the file (forecast times, levels, latitudes, longitudes) can be
/// read: numbers whose packing cannot be honoured, forecast times that are no whole hours and
/// latitudes or longitudes that are not evenly spaced refuse the file; units the reader does
/// not know are taken as its own (forecast hours, hPa, degrees), named in a warning (with the
/// file, the variable and the units).
bool coordinates_ok(const GRD_file *f)
{
    const CDF_quiet quiet;
    for (const int id : {f->time_id, f->level_id, f->lat1_id, f->lon1_id}) {
        if (id < 0) continue;
        char name[NC_MAX_NAME + 1] = "", why[160] = "";
        nc_type type = NC_NAT;
        ncvarinq(f->fd, id, name, &type, nullptr, nullptr, nullptr);
        const Coord_units u = units_of(f, id);
        CDF_packing p;
        const bool packed = packing_of(f->fd, id, &p, why, sizeof why);
        if (!packed && !CDF_is_number_type(type))
            continue;  // no numbers to read (the product goes unplaced or unlabelled)
        // Times ("UNIT since DATE") in units that are not read are not taken for hours.
        CDF_packing t;
        if (packed && CDF_get_units(id, u.q, u.own, &p, why, sizeof why) != 0 &&
            (!CDF_units_are_time(text_att(f->fd, id, "units").c_str()) ||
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
        Even e;
        if (packed && (id == f->lat1_id || id == f->lon1_id))
            file_axis(f, id == f->lon1_id, e, why, sizeof why);
        if (why[0] != '\0') {
            MESS_print(M_WARN, "GRD_getinfo: %s: variable %s: %s; the file is not read\n",
                       f->name, name, why);
            return false;
        }
    }
    return true;
}

/// Whether every slice of variable id is placed by its dimensions (see variable_axes), its
/// times in whole hours: false with why.
bool placed(const GRD_file *f, int recdim, int id, char *why, size_t size)
{
    Current c;
    if (!variable_axes(f, recdim, id, c, why, size)) return false;
    if (c.t.pos < 0 || c.t.kind == Axis_kind::layout) return true;  // the layout's are checked
    for (long h = 0; h < std::min(c.t.len, 100000L); h++) {
        const double v = axis_hours(f, c.t, h);
        if (VYK_is_miss(v) || v != std::trunc(v)) {
            std::snprintf(why, size, "time %ld of dimension %s is no whole number of hours "
                          "from the reference time", h, dim_name(f->fd, c.t.dim).c_str());
            return false;
        }
    }
    return true;
}

/// The current variable of f again when another file was read since: its dimensions and its
/// base (its products end at the file's running total).
void resume(const GRD_file *f, int recdim)
{
    if (cur.file == f || f->cur_var < 0 || f->cur_var >= f->var_num) return;
    const long count = current_of(f, recdim);
    cur.base = f->max_num - count;
}

/// Leaves out, by name, the registered variables whose slices the file does not place; false
/// when that leaves none.
bool placed_variables(GRD_file *f, int recdim)
{
    int kept = 0;
    for (int k = 0; k < f->var_num; k++) {
        char why[240] = "";
        if (!placed(f, recdim, f->values_id[k], why, sizeof why)) {
            char name[NC_MAX_NAME + 1] = "";
            nc_type type;
            int nd = 0, dims[NC_MAX_VAR_DIMS];
            ncvarinq(f->fd, f->values_id[k], name, &type, &nd, dims, nullptr);
            MESS_print(M_WARN, "GRD_getinfo: %s: variable %s: %s; left out\n", f->name, name, why);
            continue;
        }
        f->values_id[kept] = f->values_id[k];
        f->var[kept] = f->var[k];
        kept++;
    }
    const bool none_left = kept == 0 && f->var_num > 0;
    f->var_num = kept;
    if (none_left)
        MESS_print(M_WARN, "GRD_getinfo: %s: no variable is left to read; the file is not read\n",
                   f->name);
    return !none_left;
}

// ---------------------------------------------------------------------------------------------
// The file header
// ---------------------------------------------------------------------------------------------

int CDF_model_getinfo(int, GRD_file *f, GRD_info *info)
{
    const int fd = f->fd;
    const int recdim = record_dim(fd);
    f->x_size = f->y_size = f->z_size = f->t_size = -1;
    f->x_dim = dim_id(fd, "lon", "x", f->x_size);
    f->y_dim = dim_id(fd, "lat", "y", f->y_size);
    f->z_dim = dim_id(fd, "level", "plevl", f->z_size);
    f->t_dim = dim_id(fd, "frtime", "anltime", f->t_size);

    f->var_num = 0;
    int ndims = 0, nvars = 0, natts = 0, unlimited = -1;
    if (ncinquire(fd, &ndims, &nvars, &natts, &unlimited) < 0) return -1;
    const char *gridvar = std::getenv("GRIDVAR");
    f->var_nm[0] = '\0';
    int gridvar_id = -1;
    if (gridvar && gridvar[0]) {
        strfcpy(f->var_nm, gridvar);
        gridvar_id = var_id(fd, f->var_nm);
        if (gridvar_id >= 0) {
            f->values_id[0] = gridvar_id;
            f->var[0] = 0;
            f->var_num = 1;
        }
    }
    int skipped = 0;
    for (int i = 0; i < nvars; i++) {
        char name[NC_MAX_NAME + 1] = "";
        nc_type type;
        int nd = 0, dims[NC_MAX_VAR_DIMS], na = 0;
        if (ncvarinq(fd, i, name, &type, &nd, dims, &na) < 0) continue;
        MESS_print(M_DEBUG_B, "VAR: %d %s\n", i, name);
        const VarRow *row = row_of(name);
        if (!row || i == gridvar_id) continue;
        CDF_packing packing;
        char why[120];
        if (!packing_of(fd, i, &packing, why, sizeof why)) {
            MESS_print(M_WARN, "GRD_getinfo: %s: variable %s: %s; left out\n", f->name, name,
                       why);
            continue;
        }
        if (f->var_num >= GRD_FILE_VARS) {
            skipped++;
            continue;
        }
        f->values_id[f->var_num] = i;
        f->var[f->var_num] = code_for(*row, text_att(fd, i, "units"));
        f->var_num++;
    }
    if (skipped > 0)
        MESS_print(M_WARN, "GRD_getinfo: %d variables of %s beyond the first %d left out\n",
                   skipped, f->name, GRD_FILE_VARS);
    named_not_read(f);
    f->cur_var = -1;
    f->max_num = 0;
    f->num = 0;
    cur = Current{};

    f->lat1_id = var_id(fd, "lat");
    f->lon1_id = var_id(fd, "lon");
    f->source_id = var_id(fd, "grib_center");
    f->model_id = var_id(fd, "grib_model");
    f->level_id = var_id(fd, "level");
    if (f->level_id < 0) f->level_id = var_id(fd, "plevl");
    f->time_id = var_id(fd, "frtime");
    if (f->time_id < 0) f->time_id = var_id(fd, "anlhour");
    if (!coordinates_ok(f)) return -1;

    Date d;
    if (!ref_date(f, d, "GRD_getinfo")) return -1;
    info->date = d;
    DATE_make_label(&info->date, info->datim, sizeof info->datim);
    f->date = d;
    f->itype = file_class(text_att(fd, NC_GLOBAL, "title"), recdim >= 0);
    return placed_variables(f, recdim) ? 0 : -1;
}

// ---------------------------------------------------------------------------------------------
// Products
// ---------------------------------------------------------------------------------------------

int CDF_model_read(int, GRD_file *f, GRD_report *grd, int rep_type, int *num)
{
    if (*num >= 0) f->num = *num;
    const int recdim = record_dim(f->fd);
    resume(f, recdim);
    // A product before the current variable: the enumeration starts again.
    if (f->num < 1 || (f->cur_var >= 0 && f->num < cur.base)) f->cur_var = -1;
    if (f->cur_var == -1 && f->var_num > 0) advance(f, recdim);
    while (f->cur_var >= 0 && f->num >= f->max_num && f->cur_var < f->var_num - 1)
        advance(f, recdim);
    if (f->cur_var < 0 || f->num >= f->max_num) return -1;

    grd->var = f->var[f->cur_var];
    grd->datim[0] = grd->info[0] = '\0';
    grd->type = 1;
    grd->source = grd->model = 0;  // a file without grib_center and grib_model names none
    long h = 0, l = 0;
    levels(f, f->num - cur.base, grd, h, l);
    bool ring = false, north_first = false, east_first = false;
    georeference(f, grd, ring, north_first, east_first);

    double first = 0;
    {
        long start[5], count[5];
        product_block(h, l, 1, 1, start, count);
        // The value as stored: one never written holds the type's fill, 1e30 or more.
        CDF_set_fd(f->fd);
        if (cur.ndims > 0 &&
            CDF_get_numbers_along(f->values_id[f->cur_var], cur.axes, start, count, &first) == 0 &&
            first >= FILL_LIMIT)
            grd->source = grd->var = grd->ltype = grd->level = grd->time = 0;
    }
    Date d;
    if (!ref_date(f, d, "GRD_read")) return -1;
    grd->date = d;
    if (grd->var == 50) {
        const char *qp = std::getenv("GRIBQP");
        if (qp) {
            char *end;
            const long add = std::strtol(qp, &end, 10);
            if (end != qp && add > -100000 && add < 100000) grd->time += static_cast<int>(add);
        }
    }
    // The products are named by variable number; the old code still chose the level type.
    grd->var = var_number(grd->var);
    const std::string units = text_att(f->fd, f->values_id[f->cur_var], "units");
    const char *code_units = GRIB_cdf_units(f->var[f->cur_var]);
    strfcpy(grd->units, units.empty() && code_units ? code_units : units.c_str());
    if (rep_type != GRD_READ_VALUES) return 0;

    if (f->var_num > 0 && f->var[0] == 0 && f->var_nm[0]) {
        gridvar_info(f, grd);
    } else {
        char label[VAR_LABEL_LEN];
        VAR_make_datatype(grd->time, grd->ltype, grd->level, grd->var, grd->units, label);
        strfcpy(grd->info, label);
    }
    char label[DATE_LABEL_FOR_LEN];
    DATE_make_label_for(grd->time, grd->model, base_seconds(d), label);
    strfcpy(grd->datim, label);
    if (read_values(f, grd, h, l, ring, north_first, east_first) != 0) return -1;
    *num = f->num;
    return 0;
}
