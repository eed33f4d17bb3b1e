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
// and units; forecast times that are no whole hours, and latitudes or longitudes in a unit of
// length, which are projected y or x, refuse the file, named); indices are
// checked against the variables' lengths, a variable is read as a grid only when it has a
// latitude and a longitude dimension (in whatever order the file stores them: each grid is read
// in one call, in the reader's order), and the grid's size is bounded before anything is
// allocated.  Years outside 1900 to 2100 are refused, and so is a file without the layout's
// reference time, naming the variables it needs.
//
// A dimension that the layout does not name (the "time" and "plev" of other producers, an
// ensemble member) is a forecast time or a pressure level when its coordinate variable's units
// say so; a variable with another such dimension longer than one, or with two forecast times
// or two levels, is left out by name (grd_cdf_model_axes.cpp reads the dimensions and the
// coordinates).  Rows and columns are placed by their coordinates: an axis that is not evenly
// spaced (a Gaussian grid) refuses the file, named; falling latitudes or longitudes are read in
// turn from the south and west.  The layout's old grid variable codes become variable numbers
// of GRIB edition 1 for the products.
#include "grd_cdf_model_internal.h"
#include "grib_table.h"
#include "map.h"
#include "vykvar.h"
#include "vyk_state_internal.h"

#include <fcntl.h>
#include <netcdf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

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

/// The table row of a variable name (case ignored), or NULL.
const VarRow *row_of(const char *name)
{
    for (const VarRow &r : VAR_ROWS)
        for (std::string_view n : r.names)
            if (!n.empty() && n.size() == std::strlen(name) && strnicmp(name, n.data(), static_cast<int>(n.size())) == 0)
                return &r;
    return nullptr;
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
    const int along[2] = {model_dim_id(f->fd, "rtime", nullptr, records), CDF_OTHER_DIM};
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
    const int year_id = model_var_id(f->fd, "year"), reftime_id = model_var_id(f->fd, "reftime");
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
            if (model_get_at(f->fd, model_var_id(f->fd, names[k]), 0, v)) store_int(v, parts[k]);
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

// ---------------------------------------------------------------------------------------------
// The variable being read
// ---------------------------------------------------------------------------------------------

/// The variable being read, of the file read last.
Model_var &current() { return vyk::state_record<Model_var>(); }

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
    Model_var &cur = current();
    cur = Model_var{};
    cur.file = f;
    char why[200];
    if (!model_variable_axes(f, recdim, f->values_id[f->cur_var], cur, why, sizeof why)) return 0;
    long count = 1;
    if (cur.t.pos >= 0) count *= std::max(0L, cur.t.len);
    if (cur.z.pos >= 0) count *= std::max(0L, cur.z.len);
    return count;
}

/// Moves to the next registered variable: its dimensions, base and product count.
void advance(GRD_file *f, int recdim)
{
    Model_var &cur = current();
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
    if (model_get_at(f->fd, f->source_id, h, v)) store_int(v, grd->source);
    if (model_get_at(f->fd, f->model_id, h, v)) store_int(v, grd->model);
}

/// Stores the hours of slice h of the current variable's time axis as its time.
void time_of(const GRD_file *f, long h, GRD_report *grd)
{
    Model_var &cur = current();
    store_int(model_axis_hours(f, cur.t, h), grd->time);
}

/// Level type, level and time of product k of the current variable; h and l its time and level
/// indices.
void levels(const GRD_file *f, long k, GRD_report *grd, long &h, long &l)
{
    Model_var &cur = current();
    const int c = f->itype;
    h = l = 0;
    // grib_center and grib_model run along the layout's forecast times.
    const auto source_of = [&](long i) {
        source_model(f, cur.t.kind == Model_axis_kind::layout || cur.t.pos < 0 ? i : 0, grd);
    };
    if (cur.t.pos >= 0 && cur.z.pos >= 0) {
        h = k / cur.z.len;
        l = k % cur.z.len;
        source_of(h);
        store_int(std::trunc(model_axis_level(f, cur.z, l)), grd->level);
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
        store_int(std::trunc(model_axis_level(f, cur.z, l)), grd->level);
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
    if (model_coord_at(f, f->lat1_id, 0, lat0)) {
        d.proj = DOM_LATLON;
        d.nx = model_side(f->x_size);
        d.ny = model_side(f->y_size);
        char why[160];
        Model_even e;
        // The header refused axes that are not even.
        if (model_file_axis(f, false, e, why, sizeof why) && e.step != 0) {
            north_first = e.step < 0;
            d.dy = static_cast<float>(std::fabs(e.step));
            d.clat = static_cast<float>(e.first + e.step * (d.ny - 1) / 2);
        }
        if (model_file_axis(f, true, e, why, sizeof why) && e.step != 0) {
            east_first = e.step < 0;
            d.dx = static_cast<float>(std::fabs(e.step));
            d.clon = static_cast<float>(e.first + e.step * (d.nx - 1) / 2);
        }
    } else if (f->x_size == 83) {
        d.proj = DOM_PSTEREO;
        d.clat = 50.8936f;
        d.plat = VYK_MISS_F;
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

/// The block of the current product (time h, level l) along cur.axes: rows of its latitudes
/// from row first and cols values of its longitudes from the first.
void product_block(long h, long l, long first, long rows, long cols, long *start, long *count)
{
    Model_var &cur = current();
    int n = 0;
    const auto put = [&](long s, long c) {
        start[n] = s;
        count[n] = c;
        n++;
    };
    if (cur.rec >= 0) put(0, 1);
    if (cur.t.pos >= 0) put(h, 1);
    if (cur.z.pos >= 0) put(l, 1);
    if (cur.y >= 0) put(first, rows);
    if (cur.x >= 0) put(0, cols);
}

/// The description of a GRIDVAR variable: its long name and units.
void gridvar_info(const GRD_file *f, GRD_report *grd)
{
    const int id = f->values_id[0];
    const std::string text = model_text_att(f->fd, id, "long_name") + " (" + model_text_att(f->fd, id, "units") + ")";
    strfcpy(grd->info, text.c_str());
}

/// A value of the grid from one unpacked: a value that is no finite number, or one never
/// written (the type's fill, 1e30 or more), is missing.
float grid_value(double v)
{
    return std::isfinite(v) && v < FILL_LIMIT && v > -FILL_LIMIT ? static_cast<float>(v) : VYK_MISS_F;
}

/// Values of a grid read in bands of rows of at most this many (a type other than float).
constexpr long BAND_VALUES = 1 << 16;

/// Where the file's rows go: ny rows of cols values from the grid's start, the top row first
/// (the file's last when its latitudes rise).
struct Rows {
    float *grid;
    long ny, cols;
    bool north_first;
    float *row(long s) const
    {
        return grid + static_cast<size_t>(north_first ? s : ny - 1 - s) * static_cast<size_t>(cols);
    }
};

/// The file's rows of floats, read straight into the grid in the file's order, unpacked by p
/// and put in their places in one pass (rows s and ny - 1 - s change places).
bool read_float_rows(int id, const CDF_packing &p, long h, long l, const Rows &r)
{
    Model_var &cur = current();
    long start[5], count[5];
    product_block(h, l, 0, r.ny, r.cols, start, count);
    if (CDF_get_floats_along(id, cur.axes, start, count, r.grid) != 0) return false;
    const auto value = [&p](float stored) { return grid_value(CDF_unpack(p, stored)); };
    const auto row = [&r](long s) { return r.grid + static_cast<size_t>(s) * static_cast<size_t>(r.cols); };
    const long pairs = r.north_first ? 0 : r.ny / 2;
    for (long s = 0; s < pairs; s++) {
        float *a = row(s), *b = row(r.ny - 1 - s);
        for (long i = 0; i < r.cols; i++) {
            const float top = value(b[i]);
            b[i] = value(a[i]);
            a[i] = top;
        }
    }
    // The rows that keep their places.
    float *const end = row(r.ny - pairs);
    for (float *v = row(pairs); v < end; v++) *v = value(*v);
    return true;
}

/// The file's rows of another type, a band of rows at a time through a buffer, unpacked by p
/// and each put in its place.
bool read_band_rows(int id, const CDF_packing &p, long h, long l, const Rows &r)
{
    Model_var &cur = current();
    long start[5], count[5];
    const long band = std::min(r.ny, std::max(1L, BAND_VALUES / r.cols));
    std::vector<double> buf(static_cast<size_t>(band) * static_cast<size_t>(r.cols));
    for (long s = 0; s < r.ny; s += band) {
        const long rows = std::min(band, r.ny - s);
        product_block(h, l, s, rows, r.cols, start, count);
        if (CDF_get_values_along(id, cur.axes, p, start, count, buf.data()) != 0) return false;
        for (long k = 0; k < rows; k++) {
            const double *in = buf.data() + static_cast<size_t>(k) * static_cast<size_t>(r.cols);
            float *out = r.row(s + k);
            for (long i = 0; i < r.cols; i++) out[i] = grid_value(in[i]);
        }
    }
    return true;
}

/// The rows in their places, each from the west (reversed when the file's longitudes fall), a
/// ring's rows of nx = cols + 1 values, the first repeated last.
void finish_rows(const Rows &r, long nx, bool east_first, bool ring)
{
    const auto row = [&](long s) { return r.grid + static_cast<size_t>(s) * static_cast<size_t>(r.cols); };
    if (east_first)
        for (long s = 0; s < r.ny; s++) std::reverse(row(s), row(s) + r.cols);
    if (!ring) return;
    // From the last row: a row's place lies at or after where it stands, and after the rows
    // still to be moved.
    for (long s = r.ny - 1; s >= 0; s--) {
        float *out = r.grid + static_cast<size_t>(s) * static_cast<size_t>(nx);
        std::memmove(out, row(s), static_cast<size_t>(r.cols) * sizeof(float));
        out[nx - 1] = out[0];
    }
}

/// Whether the file name can hold n values: a classic file stores every value of its variables,
/// at least a byte each, so that one of fewer bytes holds no such grid; a netCDF-4 file is read
/// through its classic copy, which holds every value of the variables read (within the limits
/// of its reader) however few bytes they are deflated into or left unwritten in.
bool holds_values(const char *name, size_t n)
{
    const int fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat sb;
    const bool holds = fstat(fd, &sb) == 0 &&
                       (CDF_file_form(fd) == CDF_FORM_HDF5 ||
                        static_cast<unsigned long long>(sb.st_size) >= n);
    close(fd);
    return holds;
}

/// Reads the values of the current product: the file's rows from the south (or from the
/// north when the latitudes fall), each of nx values (nx - 1 for a ring) from the west (or
/// from the east when the longitudes fall), into the record's array with no copy of the grid
/// beside it where the file stores floats in the reader's order of latitudes and longitudes.
int read_values(const GRD_file *f, GRD_report *grd, long h, long l, bool ring, bool north_first,
                bool east_first)
{
    Model_var &cur = current();
    const int nx = grd->domain.nx, ny = grd->domain.ny;
    const long cols = ring ? nx - 1 : nx;
    if (!cur.grid || nx <= 0 || ny <= 0 || cols > f->x_size || ny > f->y_size ||
        static_cast<size_t>(nx) * static_cast<size_t>(ny) > GRD_MAX_POINTS) {
        MESS_print(M_WARN, "GRD_read: variable %d of netCDF grid file %s holds no %d x %d grid\n",
                   f->cur_var, f->name, nx, ny);
        return -1;
    }
    const size_t n = static_cast<size_t>(nx) * static_cast<size_t>(ny);
    if (!holds_values(f->name, n)) {
        MESS_print(M_WARN, "GRD_read: netCDF grid file %s is too small for a %d x %d grid\n",
                   f->name, nx, ny);
        return -1;
    }
    if (!grd_values(grd, n)) return -1;
    // Floats come straight into the record's array; other types through a band of rows.
    const int id = f->values_id[f->cur_var];
    const Rows rows{grd->grid, ny, cols, north_first};
    CDF_packing p;
    if (!model_unpacking(f->fd, id, {}, p) ||
        !(p.type == NC_FLOAT ? read_float_rows(id, p, h, l, rows)
                             : read_band_rows(id, p, h, l, rows))) {
        MESS_print(M_WARN, "GRD_read: Unable to read netCDF grid file %s\n", f->name);
        return -1;
    }
    finish_rows(rows, nx, east_first, ring);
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

/// The current variable of f again when another file was read since: its dimensions and its
/// base (its products end at the file's running total).
void resume(const GRD_file *f, int recdim)
{
    Model_var &cur = current();
    if (cur.file == f || f->cur_var < 0 || f->cur_var >= f->var_num) return;
    const long count = current_of(f, recdim);
    cur.base = f->max_num - count;
}

/// Whether the file places its grids: by its latitudes (the layout's "lat"), or as the
/// layout's fixed grids of 83 columns or of model 83 (see georeference).
bool grids_placed(const GRD_file *f)
{
    double v;
    if (model_coord_at(f, f->lat1_id, 0, v) || f->x_size == 83) return true;
    for (long h = 0; f->model_id >= 0 && h < 100000 && model_get_at(f->fd, f->model_id, h, v); h++)
        if (v == 83) return true;
    return false;
}

/// Leaves out, by name, the registered variables whose slices the file does not place, and
/// those that lie on no grid it places (a variable of no latitude and longitude, a grid of
/// projected x and y that no latitudes place); false, with a warning, when none is left (or
/// none was registered).
bool placed_variables(GRD_file *f, int recdim)
{
    int kept = 0;
    const bool placed = grids_placed(f);
    for (int k = 0; k < f->var_num; k++) {
        char why[2 * NC_MAX_NAME + 240] = "";
        const bool grid = model_placed(f, recdim, f->values_id[k], why, sizeof why);
        if (grid && !placed) {
            char x[NC_MAX_NAME + 1] = "", y[NC_MAX_NAME + 1] = "";
            long len = 0;
            ncdiminq(f->fd, f->x_dim, x, &len);
            ncdiminq(f->fd, f->y_dim, y, &len);
            std::snprintf(why, sizeof why, "no latitudes and longitudes place its dimensions %s "
                          "and %s", y, x);
        }
        if (!grid || !placed) {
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
    const bool none_left = kept == 0;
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
    Model_var &cur = current();
    const int fd = f->fd;
    const int recdim = record_dim(fd);
    f->x_size = f->y_size = f->z_size = f->t_size = -1;
    f->x_dim = model_dim_id(fd, "lon", "x", f->x_size);
    f->y_dim = model_dim_id(fd, "lat", "y", f->y_size);
    f->z_dim = model_dim_id(fd, "level", "plevl", f->z_size);
    f->t_dim = model_dim_id(fd, "frtime", "anltime", f->t_size);

    f->var_num = 0;
    int ndims = 0, nvars = 0, natts = 0, unlimited = -1;
    if (ncinquire(fd, &ndims, &nvars, &natts, &unlimited) < 0) return -1;
    const char *gridvar = std::getenv("GRIDVAR");
    f->var_nm[0] = '\0';
    int gridvar_id = -1;
    if (gridvar && gridvar[0]) {
        strfcpy(f->var_nm, gridvar);
        gridvar_id = model_var_id(fd, f->var_nm);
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
        if (!model_packing(fd, i, &packing, why, sizeof why)) {
            MESS_print(M_WARN, "GRD_getinfo: %s: variable %s: %s; left out\n", f->name, name,
                       why);
            continue;
        }
        if (f->var_num >= GRD_FILE_VARS) {
            skipped++;
            continue;
        }
        f->values_id[f->var_num] = i;
        f->var[f->var_num] = code_for(*row, model_text_att(fd, i, "units"));
        f->var_num++;
    }
    if (skipped > 0)
        MESS_print(M_WARN, "GRD_getinfo: %d variables of %s beyond the first %d left out\n",
                   skipped, f->name, GRD_FILE_VARS);
    named_not_read(f);
    f->cur_var = -1;
    f->max_num = 0;
    f->num = 0;
    cur = Model_var{};

    f->lat1_id = model_var_id(fd, "lat");
    f->lon1_id = model_var_id(fd, "lon");
    f->source_id = model_var_id(fd, "grib_center");
    f->model_id = model_var_id(fd, "grib_model");
    f->level_id = model_var_id(fd, "level");
    if (f->level_id < 0) f->level_id = model_var_id(fd, "plevl");
    f->time_id = model_var_id(fd, "frtime");
    if (f->time_id < 0) f->time_id = model_var_id(fd, "anlhour");
    if (!model_coordinates_ok(f)) return -1;

    Date d;
    if (!ref_date(f, d, "GRD_getinfo")) return -1;
    info->date = d;
    DATE_make_label(&info->date, info->datim, sizeof info->datim);
    f->date = d;
    f->itype = file_class(model_text_att(fd, NC_GLOBAL, "title"), recdim >= 0);
    return placed_variables(f, recdim) ? 0 : -1;
}

// ---------------------------------------------------------------------------------------------
// Products
// ---------------------------------------------------------------------------------------------

int CDF_model_read(int, GRD_file *f, GRD_report *grd, int rep_type, int *num)
{
    Model_var &cur = current();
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
        product_block(h, l, 0, 1, 1, start, count);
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
    const std::string units = model_text_att(f->fd, f->values_id[f->cur_var], "units");
    const char *code_units = GRIB_cdf_units(f->var[f->cur_var]);
    strfcpy(grd->units, units.empty() && code_units ? code_units : units.c_str());
    if (rep_type != GRD_READ_VALUES) return 0;

    if (f->var_num > 0 && f->var[0] == 0 && f->var_nm[0]) {
        gridvar_info(f, grd);
    } else {
        // A level type the labels have no words for is named with the file; the name gives
        // no level.
        int label_ltype = grd->ltype;
        if (!VAR_level_named(label_ltype)) {
            MESS_print(M_WARN, "GRD_read: %s: level type %d has no words in the labels: the "
                               "name of product %d gives no level\n", f->name, label_ltype,
                       f->num);
            label_ltype = VYK_MISS;
        }
        char label[VAR_LABEL_LEN];
        VAR_make_datatype(grd->time, label_ltype, grd->level, grd->var, grd->units, label);
        strfcpy(grd->info, label);
    }
    char label[DATE_LABEL_FOR_LEN];
    DATE_make_label_for(grd->time, grd->model, model_base_seconds(d), label);
    strfcpy(grd->datim, label);
    if (read_values(f, grd, h, l, ring, north_first, east_first) != 0) return -1;
    *num = f->num;
    return 0;
}
