// upa_cdf.cpp: the two netCDF layouts of upper-air files: kind 11 (record dimension "station",
// lower-case level variables, knots, wind heights in feet) and kind 12 ("report", upper-case,
// m/s, wind heights in m).  One record per station; the level variables hold the 25 mandatory
// entries, 200 significant and 100 wind levels.
//
// Every station is written and read through staging arrays set to -9999 first, so that nothing
// of one station reaches the next.  Numbers are read as their attributes say they are stored
// (packed, marked missing by _FillValue or missing_value, unsigned) and converted from their
// units into the layout's (a variable without units is in the layout's own, and so is one whose
// units the tables do not know, with a warning naming the file, the variable and the units).
// Every variable is read by its dimensions' names, in whatever order the file stores them: the
// record dimension, and a level or a text's characters as the dimension left; a variable whose
// attributes cannot be honoured, whose dimensions are not those (besides dimensions of one
// entry), or that a netCDF-4 file holds in a form the access layer does not read, is left out
// with a warning naming the file.  Levels are placed by their pressure (and wind levels by their
// height) where a file stores them in another order than the layout's; mandatory entries stored
// from the top down keep the tropopause and the maximum wind.  The valid ranges are not
// applied: the layout's own files carry ranges that its writer exceeds (25 mandatory entries
// and up to 200 significant levels counted under ranges of 0 to 20 and 0 to 50).  Counts and level dimensions read from a file are held to
// the record's limits.  An output is made and ended through the core's netCDF output files:
// every definition and write is checked, and a file whose header, records or close failed is
// removed at UPA_close.
#include "vyk.h"
#include "upa_level.h"
#include "upa_report.h"
#include "upa_file.h"
#include "upa_file_internal.h"
#include "vykcdf.h"
#include "vyk_state_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

namespace {

constexpr int STRING_LEN = 11;
constexpr const char *DEFAULT_HISTORY = "Upper air converted file from VYK decoders";

// Level variables, by field.
enum { P_MAN, Z_MAN, T_MAN, TD_MAN, DIR_MAN, SPD_MAN, P_SIGT, T_SIGT, TD_SIGT, Z_SIGW, DIR_SIGW,
       SPD_SIGW, NUM_LEVEL_VARS };
// Station variables.
enum { V_ID, V_REGION, V_TYPE, V_IDN, V_LAT, V_LON, V_NUM_MANT, V_NUM_SIGT, V_NUM_SIGW, NUM_STATION_VARS };

struct LevelVar {
    const char *lower, *upper;
    int dim;  // 0 mandatory, 1 significant, 2 wind
    const char *long_name;
    int quantity;                    // of the units, which a file's values are converted from
    const char *units_11, *units_12;  // each layout's units, written and read
    float min_11, max_11, min_12, max_12;  // valid ranges in each layout's units
};

constexpr LevelVar LEVEL_VARS[NUM_LEVEL_VARS] = {
    {"p_man", "P_man", 0, "Pressure - Mandatory Levels", CDF_PRESSURE, "hectopascals", "hectopascals", 0, 1500, 0, 1500},
    {"z_man", "Z_man", 0, "Geopotential - Mandatory Levels", CDF_LENGTH, "meters", "meters", -150, 100000, -150, 100000},
    {"t_man", "T_man", 0, "Temperature - Mandatory Levels", CDF_TEMPERATURE, "celsius", "celsius", -100, 100, -100, 100},
    {"td_man", "TD_man", 0, "Dew Point - Mandatory Levels", CDF_TEMPERATURE, "celsius", "celsius", -100, 100, -100, 100},
    {"dir_man", "DIR_man", 0, "Wind Direction - Mandatory Levels", CDF_DIRECTION, "degrees", "degrees", 0, 360, 0, 360},
    {"spd_man", "SPD_man", 0, "Wind Speed - Mandatory Levels", CDF_SPEED, "knots", "meters/second", 0, 300, 0, 155},
    {"p_sigt", "P_sigt", 1, "Pressure - Significant Levels wrt T", CDF_PRESSURE, "hectopascals", "hectopascals", 0, 1500, 0, 1500},
    {"t_sigt", "T_sigt", 1, "Temperature - Significant Levels wrt T", CDF_TEMPERATURE, "celsius", "celsius", -100, 100, -100, 100},
    {"td_sigt", "TD_sigt", 1, "Dew Point - Significant Levels wrt T", CDF_TEMPERATURE, "celsius", "celsius", -100, 100, -100, 100},
    // The wind heights: the same span of -150 to 100000 m in feet and in metres.
    {"z_sigw", "Z_sigw", 2, "Altitude - Significant Levels wrt W", CDF_LENGTH, "feet", "meters", -500, 330000, -150, 100000},
    {"dir_sigw", "DIR_sigw", 2, "Wind Direction - Significant Levels wrt W", CDF_DIRECTION, "degrees", "degrees", 0, 360, 0, 360},
    {"spd_sigw", "SPD_sigw", 2, "Wind Speed - Significant Levels wrt W", CDF_SPEED, "knots", "meters/second", 0, 300, 0, 155},
};
constexpr const char *station_names[NUM_STATION_VARS] = {
    "id", "region", "type", "idn", "lat", "lon", "num_mant", "num_sigt", "num_sigw"};
/// The units of the station variables that have any (latitude and longitude).
constexpr const char *LAT_UNITS = "degrees_N", *LON_UNITS = "degrees_E";

constexpr int LEVEL_DIMS[3] = {UPA_NUM_MAN, UPA_NUM_SIG, UPA_NUM_WND};

struct State {
    int fd = -1;
    int kind = 0;
    int access = UPA_ACCESS_READ;
    int count = 0;            // stations in the file
    int var[NUM_STATION_VARS] = {};
    int level[NUM_LEVEL_VARS] = {};
    CDF_packing var_pack[NUM_STATION_VARS] = {};  // how the numbers of each are stored
    CDF_packing level_pack[NUM_LEVEL_VARS] = {};
    CDF_axes var_axes[NUM_STATION_VARS] = {};      // the dimensions each is read by
    CDF_axes level_axes[NUM_LEVEL_VARS] = {};
    bool said_left_out = false;  // mandatory entries were left out (said once a file)
    std::string name;         // the file, as named
    bool old_layout = false;  // no "version": longitudes west positive
    int failures = 0;         // definitions and writes of the output that failed
};

// The record is the open file's: it lasts while the file is open (upa_file.cpp names it).
void reset_record(State &st)
{
    if (st.fd < 0) vyk::fresh(st);
}
State &state()
{
    return vyk::state_record<State>();
}

bool has(float v) { return !VYK_is_miss(v); }
bool metric() { return state().kind == UPA_FILE_CDF_REP; }
const char *level_name(int k) { return metric() ? LEVEL_VARS[k].upper : LEVEL_VARS[k].lower; }

/// A present value times f; missing stays missing.
float scaled(float v, float f) { return has(v) ? v * f : v; }

// ----- writing ------------------------------------------------------------------------------

/// Every definition and write of an output goes through here: a result below 0 (an id or a
/// status) fails the output.  Gives r back.
int noted(int r)
{
    State &st = state();
    if (r < 0) st.failures++;
    return r;
}

int def_text(const char *name, int rec, int str, const char *long_name)
{
    noted(CDF_set_shape(2, rec, str));
    const int id = noted(CDF_def_char_var(name));
    noted(CDF_put_base_att(id, long_name, nullptr));
    return id;
}

int def_count(const char *name, int rec, const char *long_name, long max)
{
    noted(CDF_set_shape(1, rec));
    const int id = noted(CDF_def_long_var(name));
    noted(CDF_put_base_att(id, long_name, nullptr));
    noted(CDF_put_long_range_att(id, 0, max));
    noted(CDF_put_long_fill_att(id, 0));
    return id;
}

int def_float(const char *name, const char *long_name, const char *units, float min, float max)
{
    const int id = noted(CDF_def_float_var(name));
    noted(CDF_put_base_att(id, long_name, units));
    noted(CDF_put_float_range_att(id, min, max));
    noted(CDF_put_fill_att(id));
    return id;
}

int cdf_putinfo(UPA_info *info)
{
    State &st = state();
    CDF_set_fd(st.fd);
    const int rec = noted(CDF_def_dim(metric() ? "report" : "station", 0));
    int dims[3];
    dims[0] = noted(CDF_def_dim("mant_level", UPA_NUM_MAN));
    dims[1] = noted(CDF_def_dim("sigt_level", UPA_NUM_SIG));
    dims[2] = noted(CDF_def_dim("sigw_level", UPA_NUM_WND));
    const int str = noted(CDF_def_dim("string_len", STRING_LEN));
    st.var[V_ID] = def_text("id", rec, str, "Station ID");
    st.var[V_REGION] = def_text("region", rec, str, "Region ID");
    st.var[V_TYPE] = def_text("type", rec, str, "Report Origination");
    noted(CDF_set_shape(1, rec));
    st.var[V_IDN] = noted(CDF_def_long_var("idn"));
    noted(CDF_put_base_att(st.var[V_IDN], "WMO Numeric Station ID", nullptr));
    st.var[V_LAT] = def_float("lat", "Latitude", LAT_UNITS, -90, 90);
    st.var[V_LON] = def_float("lon", "Longitude", LON_UNITS, -180, 180);
    st.var[V_NUM_MANT] = def_count("num_mant", rec, "Number of Mandatory Levels", UPA_NUM_MAN);
    st.var[V_NUM_SIGT] = def_count("num_sigt", rec, "Number of Significant Levels wrt T", UPA_NUM_SIG);
    st.var[V_NUM_SIGW] = def_count("num_sigw", rec, "Number of Significant Levels wrt W", UPA_NUM_WND);
    for (int k = 0; k < NUM_LEVEL_VARS; k++) {
        const LevelVar &v = LEVEL_VARS[k];
        noted(CDF_set_shape(2, rec, dims[v.dim]));
        st.level[k] = metric() ? def_float(v.upper, v.long_name, v.units_12, v.min_12, v.max_12)
                               : def_float(v.lower, v.long_name, v.units_11, v.min_11, v.max_11);
    }
    if (!info->cmdline) info->cmdline = DEFAULT_HISTORY;
    noted(CDF_put_glob_att("title", "Upper Air Observations"));
    noted(CDF_put_glob_att("version", "2.0"));
    noted(CDF_put_glob_att("history", info->cmdline));
    noted(CDF_put_glob_att("filetime", info->datim));
    noted(CDF_put_glob_att("yymmddhh", info->file));
    noted(CDF_end_def());
    return st.failures > 0 ? -1 : 0;
}

/// Writes the first n staged values of level variable k at record r (the rest -9999).
void put_levels(int k, int r, const float *values)
{
    State &st = state();
    noted(CDF_set_range(2, r, 1, 0, LEVEL_DIMS[LEVEL_VARS[k].dim]));
    noted(CDF_put_float_array(st.level[k], values));
}

int cdf_write(UPA_report *rep, int *statnum)
{
    State &st = state();
    const int r = *statnum;
    const int before = st.failures;
    CDF_set_fd(st.fd);
    noted(CDF_set_pos(1, r));
    noted(CDF_put_str(st.var[V_ID], rep->id));
    noted(CDF_put_str(st.var[V_REGION], rep->area));
    noted(CDF_put_str(st.var[V_TYPE], "LAND"));
    noted(CDF_put_long(st.var[V_IDN], rep->wmo));
    noted(CDF_put_float(st.var[V_LAT], rep->lat));
    noted(CDF_put_float(st.var[V_LON], rep->lon));
    const int numsig = upa_count(rep->numsig, UPA_NUM_SIG);
    const int numwnd = upa_count(rep->numwnd, UPA_NUM_WND);
    noted(CDF_put_long(st.var[V_NUM_MANT], rep->numman != 0 ? UPA_NUM_MAN : 0));
    noted(CDF_put_long(st.var[V_NUM_SIGT], numsig));
    noted(CDF_put_long(st.var[V_NUM_SIGW], numwnd));

    const float spd = metric() ? VYK_MS_PER_KNOT_F : 1, hght = metric() ? VYK_FOOT_F : 1;
    float stage[NUM_LEVEL_VARS][UPA_NUM_SIG];
    for (auto &row : stage) std::fill(std::begin(row), std::end(row), VYK_MISS);
    for (int s = 0; s < UPA_NUM_MAN; s++) {
        const UPA_level &l = rep->man[s];
        stage[P_MAN][s] = l.p, stage[Z_MAN][s] = l.h, stage[T_MAN][s] = l.t;
        stage[TD_MAN][s] = l.td, stage[DIR_MAN][s] = l.dir, stage[SPD_MAN][s] = scaled(l.spd, spd);
    }
    for (int i = 0; i < numsig; i++) {
        stage[P_SIGT][i] = rep->sig[i].p, stage[T_SIGT][i] = rep->sig[i].t;
        stage[TD_SIGT][i] = rep->sig[i].td;
    }
    for (int i = 0; i < numwnd; i++) {
        stage[Z_SIGW][i] = scaled(rep->wnd[i].h, hght), stage[DIR_SIGW][i] = rep->wnd[i].dir;
        stage[SPD_SIGW][i] = scaled(rep->wnd[i].spd, spd);
    }
    for (int k = 0; k < NUM_LEVEL_VARS; k++) put_levels(k, r, stage[k]);
    return st.failures > before ? -1 : 0;
}

// ----- reading ------------------------------------------------------------------------------

/// Level variable k of record r into values (LEVEL_DIMS entries, -9999 where the file has none).
void get_levels(int k, int r, float *values)
{
    State &st = state();
    const int want = LEVEL_DIMS[LEVEL_VARS[k].dim];
    std::fill(values, values + want, VYK_MISS);
    if (st.level[k] < 0) return;
    // By the record and the level, in whatever order the file stores them.
    const CDF_axes &a = st.level_axes[k];
    const long n = std::min<long>(a.len[1], want);
    const long start[2] = {r, 0}, count[2] = {1, n};
    double got[UPA_NUM_SIG];
    if (n <= 0 || CDF_get_values_along(st.level[k], a, st.level_pack[k], start, count, got) != 0)
        return;
    for (long i = 0; i < n; i++) values[i] = static_cast<float>(got[i]);
}

/// Station variable k of record r.
float get_number(int k, int r)
{
    State &st = state();
    const long at = r, one = 1;
    double v = VYK_MISS;
    if (st.var[k] >= 0)
        CDF_get_values_along(st.var[k], st.var_axes[k], st.var_pack[k], &at, &one, &v);
    return static_cast<float>(v);
}

/// Text variable k of record r: at most 10 characters.
void get_text(int k, int r, char *out, size_t size)
{
    State &st = state();
    out[0] = '\0';
    if (st.var[k] < 0) return;
    char text[STRING_LEN + 1];
    const long at = r;
    const int len = static_cast<int>(std::min<long>(st.var_axes[k].len[1], STRING_LEN));
    if (CDF_get_str_along(st.var[k], st.var_axes[k], &at, len, text))
        strfcpy(out, size, text, size - 1);
}

/// The count of station variable k of record r held within 0 and max.  A file without the
/// count (or whose count cannot be read) has as many as its level variables hold up to the last
/// entry with a value in any of them (first .. last of LEVEL_VARS, each of stride values).
int get_count(int k, int r, int max, const float *values, int first, int last, int stride)
{
    State &st = state();
    if (st.var[k] < 0) {
        int n = 0;
        for (int v = first; v <= last; v++)
            for (int i = max - 1; i >= n; i--)
                if (has(values[(v - first) * stride + i])) {
                    n = i + 1;
                    break;
                }
        return n;
    }
    const float v = get_number(k, r);
    return upa_count(has(v) ? static_cast<long>(std::clamp(v, -1.0f, 1e6f)) : 0, max);
}

/// Mandatory entry e of the file's n (from the last when reversed) as a level.
UPA_level mandatory_entry(const float (*man)[UPA_NUM_MAN], int n, int e, bool reversed)
{
    const int k = reversed ? n - 1 - e : e;
    return UPA_level{man[P_MAN][k], man[Z_MAN][k], man[T_MAN][k], man[TD_MAN][k],
                     man[DIR_MAN][k], man[SPD_MAN][k]};
}

/// Whether the file's n mandatory entries (read from the last when reversed) hold the layout's
/// slots in order, entry k in slot k, or, without a 925 mb entry (entry 2 holds 850 mb), entries
/// from 2 on one slot higher (*no_925): the pressures of slots 1 to 16 fall from one entry to
/// the next.  Read from the last, each of those pressures must be its slot's as well (a file
/// that stores the whole layout from the top down).
bool layout_order(const float (*man)[UPA_NUM_MAN], int n, bool reversed, bool *no_925)
{
    *no_925 = n > 2 && mandatory_entry(man, n, 2, reversed).p == 850;
    const auto slot = [&](int e) { return *no_925 && e >= 2 ? e + 1 : e; };
    float previous = VYK_MISS;  // the last pressure met of slots 1 to 16
    for (int e = 1; e < n && slot(e) <= UPA_MAN_10MB; e++) {
        const float p = mandatory_entry(man, n, e, reversed).p;
        if (!has(p)) continue;
        if ((has(previous) && p >= previous) || (reversed && UPA_mandatory(p) != slot(e)))
            return false;
        previous = p;
    }
    return !reversed || has(previous);
}

/// Whether a level carries neither a temperature nor a dew point, as a maximum wind does (its
/// pressure, height and wind alone).
bool wind_only(const UPA_level &l) { return !has(l.t) && !has(l.td); }

/// The entries that no pressure places (others, from the bottom up) into the slots after the
/// pressure slots: an entry of wind alone into the maximum wind's slot (a tropopause and the
/// netCDF forms' last entry carry a temperature), the rest into the slots left in the layout's
/// order, from the bottom up: the tropopause, the maximum wind and the last entry.  What is left
/// beyond them is counted in *left_out.
void place_others(const std::vector<UPA_level> &others, UPA_level *slots, int *left_out)
{
    std::vector<UPA_level> rest;
    for (const UPA_level &l : others) {
        if (wind_only(l) && !has(slots[UPA_MAN_MWND].p)) slots[UPA_MAN_MWND] = l;
        else rest.push_back(l);
    }
    int s = UPA_MAN_TROP;
    for (const UPA_level &l : rest) {
        while (s < UPA_NUM_MAN && has(slots[s].p)) s++;
        if (s < UPA_NUM_MAN) slots[s++] = l;
        else ++*left_out;
    }
}

/// The mandatory entries (man[field][entry], the first n) placed into slots.  A file of the
/// layout holds entry k in slot k (see layout_order); a file that stores the whole layout from
/// the top down holds it from its last entry.  A file that stores its entries in another order
/// (top first, only those it has, say) has them placed by pressure, from the bottom up (its
/// entries from the last): each mandatory pressure in its slot, pressures above 10 mb in the
/// slots above it from the bottom up, the entry of the highest other pressure at the surface
/// when it lies below every placed level with a height or a temperature, and the other entries
/// after those (place_others).  Of two entries at one mandatory pressure (a maximum wind or a
/// tropopause there), the slot keeps the one met first from the bottom unless only the other
/// carries a temperature or a dew point: a maximum wind carries neither, whichever of the two a
/// file stores first.  What is left beyond the slots is counted in *left_out.
void place_mandatory(const float (*man)[UPA_NUM_MAN], int n, UPA_level *slots, int *left_out)
{
    for (int s = 0; s < UPA_NUM_MAN; s++) UPA_level_init(&slots[s]);
    *left_out = 0;
    bool no_925 = false;
    for (const bool reversed : {false, true}) {
        if ((reversed && n != UPA_NUM_MAN) || !layout_order(man, n, reversed, &no_925)) continue;
        for (int e = 0; e < n; e++) {
            const int s = no_925 && e >= 2 ? e + 1 : e;
            if (s < UPA_NUM_MAN) slots[s] = mandatory_entry(man, n, e, reversed);
        }
        return;
    }
    std::vector<UPA_level> above, others;
    for (int e = 0; e < n; e++) {
        const UPA_level l = mandatory_entry(man, n, e, true);
        if (!has(l.p)) continue;
        const int s = UPA_mandatory(l.p);
        if (s > 0 && !has(slots[s].p)) slots[s] = l;
        else if (s > 0 && wind_only(slots[s]) && !wind_only(l))
            others.push_back(std::exchange(slots[s], l));
        else if (s == 0 && l.p < 10) above.push_back(l);
        else others.push_back(l);
    }
    std::stable_sort(above.begin(), above.end(),
                     [](const UPA_level &a, const UPA_level &b) { return a.p > b.p; });
    const size_t room = UPA_MAN_LAST - UPA_MAN_ABOVE + 1;
    for (size_t i = 0; i < above.size() && i < room; i++) slots[UPA_MAN_ABOVE + i] = above[i];
    *left_out += static_cast<int>(above.size() > room ? above.size() - room : 0);
    if (!others.empty()) {
        const auto lowest = std::max_element(others.begin(), others.end(),
            [](const UPA_level &a, const UPA_level &b) { return a.p < b.p; });
        bool below = true;
        for (int s = 1; s <= UPA_MAN_LAST; s++)
            if (has(slots[s].p) && (has(slots[s].h) || has(slots[s].t)) && slots[s].p >= lowest->p)
                below = false;
        if (below) {
            slots[UPA_MAN_SFC] = *lowest;
            others.erase(lowest);
        }
    }
    place_others(others, slots, left_out);
}

/// Levels of a record in the layout's order (significant levels from the bottom up, by falling
/// pressure; wind levels by rising height): a file that stores them from the top down (its
/// first level with a key above its last) has them read from its last and sorted, the levels
/// without a pressure (height) after the others.  Read from the last, levels of one pressure
/// (height) come in the order of the file stored from the bottom up, each with its own values.
template <class Level, class Key> void bottom_up(Level *lev, int n, Key key)
{
    float first = VYK_MISS, last = VYK_MISS;
    for (int i = 0; i < n; i++) {
        const float k = key(lev[i]);
        if (!has(k)) continue;
        if (!has(first)) first = k;
        last = k;
    }
    if (!has(first) || first <= last) return;
    std::reverse(lev, lev + n);
    std::stable_sort(lev, lev + n, [&](const Level &a, const Level &b) {
        const float ka = key(a), kb = key(b);
        if (!has(ka) || !has(kb)) return has(ka) && !has(kb);
        return ka < kb;
    });
}

void read_station_fields(UPA_report *rep, int r, int mode, float elev)
{
    State &st = state();
    get_text(V_ID, r, rep->id, sizeof rep->id);
    const float wmo = get_number(V_IDN, r);
    rep->wmo = has(wmo) && wmo >= -99999 && wmo <= 99999 ? static_cast<int>(wmo) : VYK_MISS;
    if (mode == UPA_READ_ID) return;
    if (st.var[V_REGION] >= 0) get_text(V_REGION, r, rep->area, sizeof rep->area);
    else strfcpy(rep->area, "UN");
    rep->lat = get_number(V_LAT, r);
    const float lon = get_number(V_LON, r);
    rep->lon = st.old_layout && has(lon) ? -lon : lon;
    rep->elev = elev;
}

int cdf_read(UPA_report *rep, int mode, int r)
{
    State &st = state();
    if (r >= st.count) return -1;
    const bool one = (mode >= 0 && mode <= UPA_MAN_10MB) || mode == UPA_READ_TROP || mode == UPA_READ_MWND;
    if (mode != UPA_READ_ALL && mode != UPA_READ_ID && mode != UPA_READ_STATION && !one) {
        // Nothing would be read: the caller must not take the report as read.
        MESS_print(M_WARN, "UPA_read: read mode %d is not one of a netCDF upper-air file\n", mode);
        return -1;
    }
    CDF_set_fd(st.fd);
    float man[6][UPA_NUM_MAN];
    for (int k = P_MAN; k <= SPD_MAN; k++) get_levels(k, r, man[k]);
    // Every entry the file holds places the surface; mode 30 keeps the first numman.
    UPA_level slots[UPA_NUM_MAN];
    int left_out = 0;
    place_mandatory(man, UPA_NUM_MAN, slots, &left_out);
    if (mode == UPA_READ_ALL) UPA_initialize(rep);
    read_station_fields(rep, r, mode, slots[UPA_MAN_SFC].h);
    if (mode == UPA_READ_ID || mode == UPA_READ_STATION) return 0;

    const float spd = metric() ? VYK_KNOTS_PER_MS_F : 1;
    auto knots = [&](UPA_level l) { l.spd = scaled(l.spd, spd); return l; };
    if (one) {
        rep->man[UPA_MAN_SFC] = knots(slots[mode]);
        return 0;
    }
    rep->numman = get_count(V_NUM_MANT, r, UPA_NUM_MAN, &man[0][0], P_MAN, SPD_MAN, UPA_NUM_MAN);
    if (rep->numman < UPA_NUM_MAN) place_mandatory(man, rep->numman, slots, &left_out);
    for (int s = 0; s < UPA_NUM_MAN; s++) rep->man[s] = knots(slots[s]);
    if (left_out > 0 && !st.said_left_out) {
        st.said_left_out = true;
        MESS_print(M_WARN, "UPA_read: %s: station %d: %d mandatory entries of no mandatory "
                   "pressure are not placed (said once)\n", st.name.c_str(), r, left_out);
    }
    float sig[3][UPA_NUM_SIG];
    for (int k = P_SIGT; k <= TD_SIGT; k++) get_levels(k, r, sig[k - P_SIGT]);
    rep->numsig = get_count(V_NUM_SIGT, r, UPA_NUM_SIG, &sig[0][0], P_SIGT, TD_SIGT, UPA_NUM_SIG);
    for (int i = 0; i < rep->numsig; i++) rep->sig[i] = {sig[0][i], sig[1][i], sig[2][i]};
    bottom_up(rep->sig, rep->numsig, [](const UPA_sig_level &l) { return has(l.p) ? -l.p : VYK_MISS; });
    float wnd[3][UPA_NUM_SIG];
    for (int k = Z_SIGW; k <= SPD_SIGW; k++) get_levels(k, r, wnd[k - Z_SIGW]);
    rep->numwnd = get_count(V_NUM_SIGW, r, UPA_NUM_WND, &wnd[0][0], Z_SIGW, SPD_SIGW, UPA_NUM_SIG);
    const float feet = metric() ? VYK_FEET_PER_M_F : 1;
    for (int i = 0; i < rep->numwnd; i++)
        rep->wnd[i] = {scaled(wnd[0][i], feet), wnd[1][i], scaled(wnd[2][i], spd)};
    bottom_up(rep->wnd, rep->numwnd, [](const UPA_wnd_level &l) { return l.h; });
    return 0;
}

/// The id of a numeric variable whose packing (and, with quantity q, the conversion from its
/// units into own) goes to *p, or -1 (with a warning naming the file) when its attributes
/// cannot be honoured.  Units the tables do not know are taken for own, with a warning, as the
/// layout's files were read before their units were looked at.  The valid range is not applied.
int packed(int var, const char *name, CDF_packing *p, int q = -1, const char *own = nullptr)
{
    State &st = state();
    char why[160];
    if (var < 0) {
        if (CDF_not_read(name, why, sizeof why))
            MESS_print(M_WARN, "UPA_getinfo: %s: variable %s %s; not used\n", st.name.c_str(),
                       name, why);
        return var;
    }
    if (CDF_get_packing(var, p, why, sizeof why) != 0) {
        MESS_print(M_WARN, "UPA_getinfo: %s: variable %s: %s; not used\n", st.name.c_str(), name,
                   why);
        return -1;
    }
    if (q >= 0 && CDF_get_units(var, q, own, p, why, sizeof why) != 0) {
        MESS_print(M_WARN, "UPA_getinfo: %s: variable %s: %s; values taken as %s\n",
                   st.name.c_str(), name, why, own);
        p->units_scale = 1;
        p->units_offset = 0;
    }
    p->min = -std::numeric_limits<double>::infinity();
    p->max = std::numeric_limits<double>::infinity();
    return var;
}

/// Whether level variable var has a shape the reader takes: numbers by the record dimension rec
/// and a level dimension, in whatever order the file stores them, and besides them dimensions
/// of one entry alone (a time of one step, say): the dimensions into *axes.  Another shape is
/// named.
bool level_shape(int var, const char *name, int rec, CDF_axes *axes)
{
    State &st = state();
    int type = 0;
    const int nd = CDF_get_var_info(var, &type, nullptr);
    const int along[2] = {rec, CDF_OTHER_DIM};
    if (nd >= 2 && type != CDF_CHAR && CDF_get_axes(var, 2, along, axes, nullptr, 0) == 0)
        return true;
    MESS_print(M_WARN, "UPA_getinfo: %s: variable %s is not one of numbers by record and "
               "level (%d dimensions); not used\n", st.name.c_str(), name, nd);
    return false;
}

/// The dimensions that station variable k (text or numbers) is read by: a text by the record
/// and its characters, numbers by the record (or none at all: one value for every record).
/// -1 (with a warning naming the file) for a variable of another shape.
int station_axes(int k, int rec)
{
    State &st = state();
    const int var = st.var[k];
    if (var < 0) return var;
    const int along[2] = {rec, CDF_OTHER_DIM};
    char why[160];
    const bool text = k <= V_TYPE;
    int type = 0;
    if (text && (CDF_get_var_info(var, &type, nullptr) != 2 || type != CDF_CHAR))
        std::snprintf(why, sizeof why, "is not a text by record");
    else if ((text ? CDF_get_axes(var, 2, along, &st.var_axes[k], why, sizeof why)
                   : CDF_get_record_axes(var, rec, &st.var_axes[k], why, sizeof why)) == 0)
        return var;
    MESS_print(M_WARN, "UPA_getinfo: %s: variable %s: %s; not used\n", st.name.c_str(),
               station_names[k], why);
    return -1;
}

/// The station count and the variables of the file opened for reading (the library quiet: a
/// variable the file lacks is no error).  Values come in the layout's units; longitudes of the
/// old layout, west positive whatever their units say, as they are.  False for a netCDF-4 file
/// whose records lie in a group (named).
bool find_layout()
{
    State &st = state();
    CDF_set_fd(st.fd);
    CDF_print_errors(0);
    const char *records = metric() ? "report" : "station";
    int dim = CDF_get_dim(records);
    if (dim < 0) dim = -1;  // the unlimited dimension
    st.count = std::max(0, CDF_get_dim_size(dim));
    // The records of a netCDF-4 file may lie in a group, which is not read.
    char why[160];
    if (dim < 0 && CDF_get_dim_size(-1) < 0 &&
        (CDF_not_read(records, why, sizeof why) || CDF_not_read(nullptr, why, sizeof why))) {
        MESS_print(M_WARN, "UPA_open: %s: no record dimension %s (%s)\n", st.name.c_str(),
                   records, why);
        CDF_print_errors(1);
        return false;
    }
    for (int k = 0; k < NUM_STATION_VARS; k++) {
        st.var[k] = CDF_get_var(station_names[k]);
        if (k == V_LAT)
            st.var[k] = packed(st.var[k], station_names[k], &st.var_pack[k], CDF_LATITUDE, LAT_UNITS);
        else if (k == V_LON && !st.old_layout)
            st.var[k] = packed(st.var[k], station_names[k], &st.var_pack[k], CDF_LONGITUDE, LON_UNITS);
        else if (k >= V_IDN)
            st.var[k] = packed(st.var[k], station_names[k], &st.var_pack[k]);
        else if (st.var[k] < 0 && CDF_not_read(station_names[k], why, sizeof why))
            MESS_print(M_WARN, "UPA_getinfo: %s: variable %s %s; not used\n", st.name.c_str(),
                       station_names[k], why);
        st.var[k] = station_axes(k, dim);
    }
    for (int k = 0; k < NUM_LEVEL_VARS; k++) {
        const LevelVar &v = LEVEL_VARS[k];
        st.level[k] = packed(CDF_get_var(level_name(k)), level_name(k), &st.level_pack[k],
                             v.quantity, metric() ? v.units_12 : v.units_11);
        if (st.level[k] >= 0 && !level_shape(st.level[k], level_name(k), dim, &st.level_axes[k]))
            st.level[k] = -1;
    }
    CDF_print_errors(1);
    return true;
}

int cdf_getinfo(UPA_info *info)
{
    State &st = state();
    CDF_set_fd(st.fd);
    CDF_print_errors(0);  // an attribute the file lacks is no error
    if (CDF_get_glob_att("filetime", info->datim) != 0) CDF_get_glob_att("datetime", info->datim);
    DATE_decode_label(info->datim, &info->date);
    char version[16];
    st.old_layout = CDF_get_glob_att("version", version) != 0;
    CDF_print_errors(1);
    return 1;
}

// ----- the back end -----------------------------------------------------------------------

int cdf_open(const char *name, int access, int kind)
{
    State &st = state();
    CDF_print_errors(0);
    // A netCDF-4 file is copied with the variables of both layouts alone.
    const std::vector<const char *> read = upa_cdf_names();
    const int fd = [&] {
        const CDF_only_vars only(read.data(), static_cast<int>(read.size()));
        return CDF_open(name, access == UPA_ACCESS_WRITE ? 1 : 0);
    }();
    CDF_print_errors(1);
    if (fd < 0 && access == UPA_ACCESS_READ) upa_cdf_refused(name);
    if (fd < 0) return -1;
    st = State{};
    st.fd = fd;
    st.name = name;
    st.kind = kind;
    st.access = access;
    std::fill(std::begin(st.var), std::end(st.var), -1);
    std::fill(std::begin(st.level), std::end(st.level), -1);
    if (access == UPA_ACCESS_READ) {
        // The layout, the station count and the variables are known without a header read.
        UPA_info info{};
        cdf_getinfo(&info);
        if (!find_layout()) {
            CDF_set_fd(fd);
            CDF_close();
            st = State{};
            return -1;
        }
    }
    return fd;
}

int cdf_close()
{
    State &st = state();
    int result;
    if (st.access == UPA_ACCESS_WRITE) {
        // An output whose header, records or close failed leaves no file behind.
        result = CDF_close_output(st.fd, st.failures > 0);
    } else {
        CDF_set_fd(st.fd);
        result = CDF_close();
    }
    st = State{};
    return result == -1 ? -1 : 0;
}

int cdf_rewind() { return 0; }

}  // namespace

std::vector<const char *> upa_cdf_names(bool own_only)
{
    std::vector<const char *> names;
    for (int k = 0; k < NUM_STATION_VARS; k++)
        if (!own_only || k == V_IDN || k >= V_NUM_MANT) names.push_back(station_names[k]);
    for (const LevelVar &v : LEVEL_VARS) names.insert(names.end(), {v.lower, v.upper});
    return names;
}

const UPA_backend UPA_cdf_backend = {cdf_open, cdf_close, cdf_rewind, cdf_getinfo,
                                     cdf_putinfo, cdf_read, cdf_write};
