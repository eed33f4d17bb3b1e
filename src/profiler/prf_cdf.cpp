// The netCDF back ends of the profiler reader.
//
// Station layout: one record per station along "station", a low-mode and a high-mode set of 36
// levels each ("low_level", "high_level"), west longitudes stored positive, a quality byte that
// must say 10 for a level's winds to count.  Record layout: one record per station along
// "recNum", one set of 72 levels ("levels"), the relative humidity in place of the dew point
// (the report's dew point is derived from it and the temperature, so that both layouts give
// the same weather the same values).  One reader serves both, driven by a table of each
// layout's variable names.
//
// The file is untrusted.  Every variable is checked once, when the header is read: its type
// must suit its use (numbers are converted from whatever numeric type the file stores, signed or
// unsigned) and its dimensions must be those its use reads, taken by their names in whatever
// order the file stores them (the records by the layout's record dimension, the levels and the
// characters of a text as the dimension left: a file reordered by a producer's tool reads as
// written), and the attributes that say how its numbers are stored (packing, fill and missing
// values, valid range, _Unsigned) must be ones the access layer honours, else it is treated as
// absent, with a warning naming the file.  Values
// are unpacked, converted to the layout's units (where the file gives none, or units the tables
// do not know, the layout's own, the latter with a warning naming the file, the variable and the
// units: the layouts' files were read so before their units were looked at) and those the
// attributes mark missing are missing before any screening.  The station layout's longitudes
// are west positive whatever their label says (a label that says otherwise is warned about).
// A variable that a netCDF-4 file holds in a form the access layer does not read (a compound
// type, a group) is named as well.
// The records are those of the layout's own record dimension.  The counts read never exceed
// what the file holds nor what a report holds: a set reads min(its dimension length, its levels)
// values, levels the file does not have stay missing, and a report holds only the levels that
// have a height.  Values that are not finite are missing.  A station identifier with characters
// that are not printable ASCII (or a '/') is refused and the next record read instead, so that
// an identifier can safely become part of a file name.
#include "prf_internal.h"
#include "vykcdf.h"
#include "vykform.h"
#include "first_use_internal.h"
#include "vyk_state_internal.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

/// Levels of a report filled from a netCDF file.
constexpr int FILE_LEVELS = 72;
/// Characters of a station identifier in the file.
constexpr int ID_CHARS = 6;
/// The quality indicator of a good level in the station layout.
constexpr int QUALITY_GOOD = 10;
/// Range of the wind components, vertical velocity and spreads of a level (m/s).
constexpr float LEVEL_MIN = -100, LEVEL_MAX = 100;

/// What each variable of a layout goes to.  The seven roles of a level set follow each other
/// in the order of Set_part.
enum Role {
    ID, LAT, LON, ELEV, PRES, TEMP, DEWP, DIR, SPD, RAIN,
    LOW_H, LOW_U, LOW_V, LOW_W, LOW_HDEV, LOW_VDEV, LOW_Q,
    HIGH_H, HIGH_U, HIGH_V, HIGH_W, HIGH_HDEV, HIGH_VDEV, HIGH_Q,
    YEAR, MONTH, DAY, HOUR, TIME_OBS,
    NUM_ROLES
};
enum Set_part { PART_H, PART_U, PART_V, PART_W, PART_HDEV, PART_VDEV, PART_Q, NUM_PARTS };

/// The units a layout takes for a variable: a quantity and its spelling of the layout's units
/// (taken where the file gives none); q -1 for a variable whose units are not looked at (codes,
/// identifiers, calendar fields).
struct Units {
    int q;
    const char *own;
};
constexpr Units NO_UNITS = {-1, nullptr}, SPEED = {CDF_SPEED, "m/s"},
                HEIGHT = {CDF_LENGTH, "m"}, NORTH = {CDF_LATITUDE, "degrees_north"},
                CELSIUS = {CDF_TEMPERATURE, "C"};

/// The variable names of the two layouts (NULL: the layout has no such variable) and the units
/// each takes.
struct Name_row {
    Role role;
    const char *station;
    const char *record;
    Units station_units;
    Units record_units;
};
constexpr Name_row names[] = {
    {ID, "id", "staName", NO_UNITS, NO_UNITS},
    {LAT, "lat", "staLat", NORTH, NORTH},
    // The station layout stores west longitudes positive.
    {LON, "lon", "staLon", {CDF_LONGITUDE, "degrees_west"}, {CDF_LONGITUDE, "degrees_east"}},
    {ELEV, "elev", "staElev", HEIGHT, HEIGHT},
    {PRES, "sfc_p", "pressure", {CDF_PRESSURE, "hPa"}, {CDF_PRESSURE, "hPa"}},
    {TEMP, "sfc_t", "temperature", CELSIUS, CELSIUS},
    {DEWP, "sfc_td", "relHumidity", CELSIUS, {CDF_HUMIDITY, "percent"}},
    {DIR, "sfc_dir", "windDirSfc", {CDF_DIRECTION, "degrees"}, {CDF_DIRECTION, "degrees"}},
    {SPD, "sfc_spd", "windSpeedSfc", SPEED, SPEED},
    {RAIN, "sfc_rain", "rainRate", {CDF_RAIN_RATE, "mm/h"}, {CDF_RAIN_RATE, "mm/h"}},
    {LOW_H, "low_level", "levels", HEIGHT, HEIGHT},
    {LOW_U, "low_u_wind", "uComponent", SPEED, SPEED},
    {LOW_V, "low_v_wind", "vComponent", SPEED, SPEED},
    {LOW_W, "low_w_wind", "wComponent", SPEED, SPEED},
    {LOW_HDEV, "low_moment2_e", "windSpeedStdDev", SPEED, SPEED},
    {LOW_VDEV, "low_moment2_v", "wStdDev", SPEED, SPEED},
    {LOW_Q, "low_qual_indicator", "uvQualityCode", NO_UNITS, NO_UNITS},
    {HIGH_H, "high_level", nullptr, HEIGHT, NO_UNITS},
    {HIGH_U, "high_u_wind", nullptr, SPEED, NO_UNITS},
    {HIGH_V, "high_v_wind", nullptr, SPEED, NO_UNITS},
    {HIGH_W, "high_w_wind", nullptr, SPEED, NO_UNITS},
    {HIGH_HDEV, "high_moment2_e", nullptr, SPEED, NO_UNITS},
    {HIGH_VDEV, "high_moment2_v", nullptr, SPEED, NO_UNITS},
    {HIGH_Q, "high_qual_indicator", nullptr, NO_UNITS, NO_UNITS},
    {YEAR, "year", nullptr, NO_UNITS, NO_UNITS},
    {MONTH, "month", nullptr, NO_UNITS, NO_UNITS},
    {DAY, "day", nullptr, NO_UNITS, NO_UNITS},
    {HOUR, "hour", nullptr, NO_UNITS, NO_UNITS},
    {TIME_OBS, nullptr, "timeObs", NO_UNITS, {CDF_TIME, "seconds since 1970-01-01 00:00:00"}},
};
static_assert(std::size(names) == NUM_ROLES);

/// The names of both layouts, in one list.
const std::vector<const char *> &all_names()
{
    struct Names {
        const std::vector<const char *> list = [] {
            std::vector<const char *> l;
            for (const Name_row &row : names)
                for (const char *name : {row.station, row.record})
                    if (name != nullptr)
                        l.push_back(name);
            return l;
        }();
    };
    return vyk::first_use<Names>().list;
}
constexpr bool rows_in_role_order()
{
    for (int i = 0; i < NUM_ROLES; i++)
        if (names[i].role != i)
            return false;
    return true;
}
static_assert(rows_in_role_order());

/// Quality ranges of the surface values (limits kept).
struct Range_row {
    Role role;
    float lo, hi;
};
constexpr Range_row surface_ranges[] = {
    {PRES, 0, 2000}, {TEMP, -100, 100}, {DEWP, -100, 100},
    {DIR, 0, 360},   {SPD, 0, 200},     {RAIN, 0, FLT_MAX},
};

/// A set of levels: report levels first to first + count - 1, variables from role `base` on.
struct Level_set {
    int first;
    int count;
    int base;  // a Role
};

struct Layout {
    bool station;            // which column of `names`
    const char *records;     // the record dimension when the file has no unlimited one
    float lon_sign;          // -1: west longitudes are stored positive
    bool humidity;           // the dew-point variable holds the relative humidity, %
    bool quality_screen;     // a level whose quality is not QUALITY_GOOD loses its values
    int num_sets;
    Level_set sets[2];
};
constexpr Layout station_layout = {true,  "station", -1, false, true, 2,
                                   {{0, 36, LOW_H}, {36, 36, HIGH_H}}};
constexpr Layout record_layout = {false, "recNum", 1, true, false, 1,
                                  {{0, 72, LOW_H}, {0, 0, LOW_H}}};
/// Relative humidities outside this range are missing, %.
constexpr float HUMIDITY_MIN = 0, HUMIDITY_MAX = 100;

template <class T, size_t N> constexpr std::array<T, N> filled(T value)
{
    std::array<T, N> a{};
    a.fill(value);
    return a;
}

/// The open file.
struct State {
    const Layout *layout = nullptr;
    int fd = -1;                                                 // netCDF id
    int record = 0;                                              // next record of own reads
    int num_records = 0;
    int record_dim = -1;  // the records' dimension (-1: the unlimited one)
    std::array<int, NUM_ROLES> var = filled<int, NUM_ROLES>(-1); // -1: absent or unusable
    std::array<int, NUM_ROLES> len = filled<int, NUM_ROLES>(0);  // values along the last axis
    std::array<CDF_axes, NUM_ROLES> axes = {};                   // its dimensions, as read
    std::array<CDF_packing, NUM_ROLES> pack = {};                // how its numbers are stored
    std::array<float, FILE_LEVELS> heights = filled<float, FILE_LEVELS>(VYK_MISS);
};
// The record is the open file's: it lasts while the file is open (prf.cpp names it).
void reset_record(State &st)
{
    if (st.fd < 0) vyk::fresh(st);
}
State &cdf_state() { return vyk::state_record<State>(); }

// ---------------------------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------------------------

/// The value of a role's variable at record rec, unpacked: missing when the variable is absent
/// or the value marked missing.  A variable of no dimensions holds one value for every record.
double value(int role, long rec)
{
    State &state = cdf_state();
    const long one = 1;
    double v = VYK_MISS;
    CDF_get_values_along(state.var[role], state.axes[role], state.pack[role], &rec, &one, &v);
    return v;
}

/// A number from the file as a float: missing when it is not finite or does not fit.
float to_float(double v)
{
    return std::isfinite(v) && std::fabs(v) <= FLT_MAX ? static_cast<float>(v) : VYK_MISS;
}

/// A number from the file as an int (truncated): missing when it does not fit.
int to_int(double v)
{
    return std::isfinite(v) && v > INT_MIN && v < INT_MAX ? static_cast<int>(v) : VYK_MISS;
}

/// v when it lies within lo to hi, else missing.
float in_range(float v, float lo, float hi)
{
    return v >= lo && v <= hi ? v : VYK_MISS;
}

/// The dew point (C) of air at temp (C) with relative humidity rh (%): missing when either is
/// missing or out of range.
float dew_point(float temp, float rh)
{
    if (VYK_is_miss(temp) || VYK_is_miss(in_range(rh, HUMIDITY_MIN, HUMIDITY_MAX)))
        return VYK_MISS;
    const float td = dew_temp(temp + VYK_KELVIN_F, rh);
    return VYK_is_miss(td) ? VYK_MISS : td - VYK_KELVIN_F;
}

/// The characters an identifier may hold: printable ASCII without the path separator.
bool usable_id(const char *id)
{
    for (const char *p = id; *p; p++)
        if (*p < 0x20 || *p > 0x7e || *p == '/')
            return false;
    return true;
}

/// The level set of a level role, NULL for other roles.
const Level_set *set_of(const Layout &layout, int role)
{
    for (int s = 0; s < layout.num_sets; s++) {
        const Level_set &set = layout.sets[s];
        if (role >= set.base && role < set.base + NUM_PARTS)
            return &set;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Header
// ---------------------------------------------------------------------------------------------

/// The conversion of var's values into the layout's units, into its packing: false (with the
/// warning) when the variable cannot be used.  Units the tables do not know are taken for the
/// layout's own, with a warning, as the layouts' files were read before their units were looked
/// at; a time alone is not guessed.  The station layout stores west longitudes positive: a
/// label that says east positive does not turn them round (the layout's writers label them so).
bool take_units(const Name_row &row, int var, const char *name)
{
    State &state = cdf_state();
    const Units &units = state.layout->station ? row.station_units : row.record_units;
    if (units.q < 0)
        return true;
    CDF_packing &p = state.pack[row.role];
    char why[160];
    if (CDF_get_units(var, units.q, units.own, &p, why, sizeof why) != 0) {
        p.units_scale = 1;
        p.units_offset = 0;
        if (units.q == CDF_TIME) {
            PRF_warn("PRF_getinfo", PRF_AT_FILE, 0, "variable %s: %s; not used", name, why);
            return false;
        }
        PRF_warn("PRF_getinfo", PRF_AT_FILE, 0, "variable %s: %s; values taken as %s", name, why,
                 units.own);
    } else if (row.role == LON && state.layout->station && p.units_scale != 1) {
        PRF_warn("PRF_getinfo", PRF_AT_FILE, 0, "variable %s: units say east positive; read "
                 "as %s, as the layout stores longitudes", name, units.own);
        p.units_scale = 1;
        p.units_offset = 0;
    }
    return true;
}

/// The dimensions a role's variable is read by: the records' and the levels' (whatever their
/// name: the one dimension left) or the characters', in whatever order the file stores them;
/// heights by the levels alone; the station's values by the records alone (a variable of no
/// dimensions serves every record).  Sets the count of values read along the last axis; false
/// (with the warning) when the variable's dimensions are not those.
bool take_axes(int role, int var, const char *name)
{
    State &state = cdf_state();
    const Level_set *set = set_of(*state.layout, role);
    const bool heights = set != nullptr && role == set->base + PART_H;
    const int along[2] = {heights ? CDF_OTHER_DIM : state.record_dim, CDF_OTHER_DIM};
    CDF_axes &a = state.axes[role];
    char why[160];
    const int got = role == ID || set != nullptr
                        ? CDF_get_axes(var, heights ? 1 : 2, along, &a, why, sizeof why)
                        : CDF_get_record_axes(var, state.record_dim, &a, why, sizeof why);
    if (got != 0) {
        PRF_warn("PRF_getinfo", PRF_AT_FILE, 0, "variable %s: %s; not used", name, why);
        return false;
    }
    const long most = role == ID ? ID_CHARS : set != nullptr ? set->count : 1;
    state.len[role] = a.n > 0 ? static_cast<int>(std::min(a.len[a.n - 1], most)) : 1;
    if (role == ID && state.len[role] == 0) {
        PRF_warn("PRF_getinfo", PRF_AT_FILE, 0, "variable %s holds no characters; not used",
                 name);
        return false;
    }
    return true;
}

/// Whether a variable suits its role; sets the count of values read along its last axis.
bool check_variable(const Name_row &row, int var, const char *name)
{
    State &state = cdf_state();
    const int role = row.role;
    int type = 0;
    const int nd = CDF_get_var_info(var, &type, nullptr);
    const bool number = CDF_is_number_type(type);
    const Level_set *set = set_of(*state.layout, role);
    bool ok;
    if (role == ID)
        ok = type == CDF_CHAR && nd == 2;
    else if (set != nullptr)
        ok = number && nd == (role == set->base + PART_H ? 1 : 2);  // heights: by level alone
    else
        ok = number && nd >= 0;
    if (!ok && nd < 0)
        PRF_warn("PRF_getinfo", PRF_AT_FILE, 0, "variable %s is not readable", name);
    else if (!ok)
        PRF_warn("PRF_getinfo", PRF_AT_FILE, 0, "variable %s is not usable (type %d, %d "
                 "dimensions)", name, type, nd);
    if (!ok || !take_axes(role, var, name))
        return false;
    if (!number)
        return true;
    // Its numbers as stored: packed, marked missing, limited to a valid range; then in the
    // layout's units.
    char why[160];
    if (CDF_get_packing(var, &state.pack[role], why, sizeof why) != 0) {
        PRF_warn("PRF_getinfo", PRF_AT_FILE, 0, "variable %s: %s; not used", name, why);
        return false;
    }
    return take_units(row, var, name);
}

void find_variables()
{
    State &state = cdf_state();
    PRF_quiet_cdf quiet;  // absent variables are expected
    for (const Name_row &row : names) {
        const char *name = state.layout->station ? row.station : row.record;
        int var = name != nullptr ? CDF_get_var(name) : -1;
        char why[160];
        if (var == -1 && name != nullptr && CDF_not_read(name, why, sizeof why))
            PRF_warn("PRF_getinfo", PRF_AT_FILE, 0, "variable %s %s; not used", name, why);
        if (var != -1 && !check_variable(row, var, name))
            var = -1;
        state.var[row.role] = var;
    }
}

/// The number of records: the length of the layout's record dimension, else of the unlimited
/// dimension (a netCDF-4 file may have several unlimited dimensions: the first is not always
/// the records').
int count_records()
{
    State &state = cdf_state();
    PRF_quiet_cdf quiet;
    const int dim = CDF_get_dim(state.layout->records);
    state.record_dim = dim >= 0 ? dim : -1;
    const int n = CDF_get_dim_size(state.record_dim);
    if (n < 0) {
        // The records of a netCDF-4 file may lie in a group, which is not read.
        char why[160];
        if (CDF_not_read(state.layout->records, why, sizeof why))
            PRF_warn("PRF_getinfo", PRF_AT_FILE, 0, "no usable record dimension: %s %s",
                     state.layout->records, why);
        else if (CDF_not_read(nullptr, why, sizeof why))
            PRF_warn("PRF_getinfo", PRF_AT_FILE, 0, "no usable record dimension (%s)", why);
        else
            PRF_warn("PRF_getinfo", PRF_AT_FILE, 0, "no usable record dimension");
        return 0;
    }
    return n;
}

void read_heights()
{
    State &state = cdf_state();
    for (int s = 0; s < state.layout->num_sets; s++) {
        const Level_set &set = state.layout->sets[s];
        const int role = set.base + PART_H;
        double values[FILE_LEVELS];
        const long start = 0, n = state.len[role];
        if (state.var[role] == -1 || n == 0)
            continue;
        CDF_get_values_along(state.var[role], state.axes[role], state.pack[role], &start, &n,
                             values);
        for (int i = 0; i < n; i++)
            state.heights[set.first + i] = to_float(values[i]);
    }
}

void read_date(Date *date)
{
    State &state = cdf_state();
    if (state.layout->station) {
        date->year = to_int(value(YEAR, 0));
        date->month = to_int(value(MONTH, 0));
        date->day = to_int(value(DAY, 0));
        date->hour = to_int(value(HOUR, 0));
        return;
    }
    // Seconds since 1970 UTC (the units of the file converted); the years 0 to 9999 at most.
    const double t = value(TIME_OBS, 0);
    if (state.var[TIME_OBS] == -1 || !std::isfinite(t) || std::fabs(t) > 2.6e11) {
        DATE_init(date);
        return;
    }
    const int64_t secs = static_cast<int64_t>(t);
    DATE_get_gmdate(&secs, date);
}

// ---------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------

/// The identifier of record rec: 1 usable, 0 refused, -1 empty (no more reports).
int read_id(int rec, char *id)
{
    State &state = cdf_state();
    char text[ID_CHARS + 1] = "";
    const long at = rec;
    if (state.var[ID] == -1 ||
        CDF_get_str_along(state.var[ID], state.axes[ID], &at, state.len[ID], text) == 0)
        return -1;
    trim_string(text);
    if (text[0] == '\0')
        return -1;
    if (!usable_id(text)) {
        PRF_warn("PRF_read", PRF_AT_RECORD, rec, "station identifier with characters that "
                 "are not printable; skipped");
        return 0;
    }
    strfcpy(id, PRF_ID_LEN, text);
    return 1;
}

void read_station(int rec, PRF_report *r)
{
    State &state = cdf_state();
    r->lat = to_float(value(LAT, rec));
    r->lon = to_float(value(LON, rec));
    if (!VYK_is_miss(r->lon))
        r->lon *= state.layout->lon_sign;
    r->elev = to_float(value(ELEV, rec));
    float *const fields[] = {&r->pres, &r->temp, &r->dewp, &r->dir, &r->spd, &r->rain};
    for (size_t k = 0; k < std::size(surface_ranges); k++) {
        const Range_row &range = surface_ranges[k];
        float v = to_float(value(range.role, rec));
        if (range.role == DEWP && state.layout->humidity)
            v = dew_point(r->temp, v);  // the temperature comes first and is screened
        *fields[k] = in_range(v, range.lo, range.hi);
    }
}

/// The values of one variable along the levels of record rec; n values at most, the rest
/// missing.
void read_row(int role, int rec, double *row)
{
    State &state = cdf_state();
    std::fill_n(row, FILE_LEVELS, static_cast<double>(VYK_MISS));
    const long n = state.len[role];
    if (state.var[role] == -1 || n == 0)
        return;
    const long start[2] = {rec, 0}, count[2] = {1, n};
    CDF_get_values_along(state.var[role], state.axes[role], state.pack[role], start, count, row);
}

void read_set(const Level_set &set, int rec, PRF_report *r)
{
    State &state = cdf_state();
    double row[FILE_LEVELS];
    float PRF_level::*const parts[] = {nullptr, &PRF_level::u, &PRF_level::v, &PRF_level::w,
                                       &PRF_level::hdev, &PRF_level::vdev};
    for (int i = 0; i < set.count; i++)
        r->lev[set.first + i].h = state.heights[set.first + i];
    for (int part = PART_U; part <= PART_VDEV; part++) {
        read_row(set.base + part, rec, row);
        for (int i = 0; i < state.len[set.base + part]; i++)
            r->lev[set.first + i].*parts[part] = to_float(row[i]);
    }
    // Quality: an absent variable reads as -1 on every level of the set.
    const int q_role = set.base + PART_Q;
    read_row(q_role, rec, row);
    const int n = state.var[q_role] == -1 ? set.count : state.len[q_role];
    for (int i = 0; i < n; i++)
        r->lev[set.first + i].q = row[i] == VYK_MISS ? -1 : to_int(row[i]);
}

void screen_levels(PRF_report *r)
{
    State &state = cdf_state();
    for (int i = 0; i < FILE_LEVELS; i++) {
        PRF_level &l = r->lev[i];
        for (float *f : {&l.u, &l.v, &l.w, &l.hdev, &l.vdev})
            *f = state.layout->quality_screen && l.q != QUALITY_GOOD
                     ? VYK_MISS
                     : in_range(*f, LEVEL_MIN, LEVEL_MAX);
    }
}

/// Merges levels of equal height: the first keeps its place and takes the later one's values
/// when its own u is missing; the later one goes.  Returns the number of levels left.
int merge_levels(PRF_level *lev, int n)
{
    for (int i = 0; i < n; i++) {
        for (int j = i + 1; j < n;) {
            if (lev[j].h != lev[i].h) {
                j++;
                continue;
            }
            if (VYK_is_miss(lev[i].u))
                lev[i] = lev[j];
            std::copy(lev + j + 1, lev + n, lev + j);
            n--;
            lev[n] = PRF_NO_LEVEL;
        }
    }
    return n;
}

/// Reads record rec: 1, 0 when its identifier is refused, -1 when it has none.
int read_record(int rec, PRF_report *r)
{
    State &state = cdf_state();
    CDF_set_fd(state.fd);
    PRF_initialize(r);
    const int id = read_id(rec, r->id);
    if (id != 1)
        return id;
    read_station(rec, r);
    for (int i = 0; i < FILE_LEVELS; i++)
        r->lev[i] = {VYK_MISS, VYK_MISS, VYK_MISS, VYK_MISS, VYK_MISS, VYK_MISS, 0};
    for (int s = 0; s < state.layout->num_sets; s++)
        read_set(state.layout->sets[s], rec, r);
    screen_levels(r);
    r->num_levels = merge_levels(r->lev, PRF_drop_levels_without_height(r->lev, FILE_LEVELS));
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Back-end entries
// ---------------------------------------------------------------------------------------------

int adopt_layout(const Layout &layout, int fd)
{
    State &state = cdf_state();
    state = State();
    state.layout = &layout;
    state.fd = fd;
    return fd;
}

int open_layout(const Layout &layout, const char *filename, int access)
{
    // Read (0) or write (2) an existing file; never create one, which would replace it.
    if (access != 0 && access != 2)
        return -1;
    int fd;
    {
        PRF_quiet_cdf quiet;
        // Profiler files are regular files: a FIFO would hold the program at its open, a
        // directory or a device holds no reports.
        int n = 0;
        const char *const *read = PRF_cdf_names(&n);
        CDF_only_vars only(read, n);
        fd = FILE_is_file(filename) ? CDF_open(filename, access) : -1;
    }
    return fd == -1 ? -1 : adopt_layout(layout, fd);
}

int open_station(const char *filename, int access)
{
    return open_layout(station_layout, filename, access);
}

int open_record(const char *filename, int access)
{
    return open_layout(record_layout, filename, access);
}

int adopt_station(int fd)
{
    return adopt_layout(station_layout, fd);
}

int adopt_record(int fd)
{
    return adopt_layout(record_layout, fd);
}

int getinfo(PRF_info *info)
{
    State &state = cdf_state();
    if (state.fd == -1)
        return -1;
    CDF_set_fd(state.fd);
    state.num_records = count_records();
    info->num_stat = state.num_records;
    state.var.fill(-1);
    state.axes.fill(CDF_axes());
    state.pack.fill(CDF_packing());
    state.heights.fill(VYK_MISS);
    if (state.num_records > 0) {  // else there is nothing to read, not even a date
        find_variables();
        read_heights();
    }
    read_date(&info->date);
    // No label for a date the file does not give (the plot then labels the file name's date).
    if (info->date.year == VYK_MISS)
        info->datim[0] = '\0';
    else
        DATE_make_label(&info->date, info->datim, sizeof info->datim);
    return 0;
}

int read_report(PRF_report *report, int *statnum)
{
    State &state = cdf_state();
    const bool own = statnum == nullptr || *statnum == -1;
    for (int rec = own ? state.record : *statnum; rec >= 0 && rec < state.num_records; rec++) {
        const int r = read_record(rec, report);
        if (r == 0)
            continue;  // refused: the next record
        if (r == -1)
            return -1;
        if (own)
            state.record = rec + 1;
        else
            *statnum = rec;
        return 1;
    }
    return -1;
}

int rewind_file()
{
    State &state = cdf_state();
    state.record = 0;
    return 0;
}

int close_file()
{
    State &state = cdf_state();
    if (state.fd != -1) {
        CDF_set_fd(state.fd);
        CDF_close();
    }
    state = State();
    return 0;
}

}  // namespace

const PRF_backend PRF_cdf_station = {open_station, getinfo, read_report, rewind_file, close_file,
                                     adopt_station};
const PRF_backend PRF_cdf_record = {open_record, getinfo, read_report, rewind_file, close_file,
                                    adopt_record};

const char *const *PRF_cdf_names(int *n)
{
    *n = static_cast<int>(all_names().size());
    return all_names().data();
}
