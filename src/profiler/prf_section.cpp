// The profiler display's plot mode and its domain: the map of every station of one file at one
// level, on a map domain that can carry it, or the time-height section of one station: a
// diagram of file columns against height above the ground, whose time axis is a span of the
// series in its steps, or the times of the files named.
#include "prf_disp_internal.h"
#include "vykplot.h"
#include "vykvar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>
#include <utility>

namespace {

PrfState &st() { return prf_state(); }

/// The time-height section: a diagram of file columns against height above the ground.
constexpr int SECTION_PROJ = 24;
constexpr int SECTION_NX = 25, SECTION_NY = 21;
/// Default series: 12 hours back from the file's date.
constexpr int SECTION_HOURS = -12;
/// Hourly files when the series step is not usable.
constexpr int64_t SECTION_STEP = 3600;
/// Files named are put each on a column of its own while that makes no more columns than this.
constexpr int64_t SECTION_MAX_COLUMNS = 1000;
/// The normal and the "lower" form of the section.
struct Section_form {
    float y_origin;   // m
    float y_extent;   // m
    float dlev;       // height step of the plotted values, m
    float y_lines;    // step of the height lines (negative: on multiples of it), m
};
constexpr Section_form normal_form = {-1000, 18000, 500, -2000};
constexpr Section_form lower_form = {-400, 8000, 250, -1000};
/// View margins of the section: left, right, bottom, top.
constexpr float SECTION_VIEW[4] = {0.065f, 0.05f, 0.05f, 0.035f};

/// Where the level map's domain comes from, for messages: the option as the user typed it, or
/// the region file.
std::string domain_source()
{
    if (const char *text = RES_get("plot_domain"))
        return std::string("-pd ") + text;
    if (const char *text = RES_get("region"))
        return std::string("-re ") + text;
    return "the first region of vyk.reg";
}

/// What keeps a decoded domain from carrying the level map ("" when nothing): it must be a
/// domain, of a map projection with formulas, centred on a place of the earth that the
/// projection shows, and of a positive size.
std::string map_domain_problem(int decoded, const Domain &d)
{
    if (decoded == DOM_INVALID)
        return "not a region or a domain string";
    if (decoded <= 0)
        return "no region in the region file vyk.reg of the file path";
    if (!MAP_proj_drawn(d.proj)) {
        const std::string name = DOM_proj_name(d.proj);
        return "projection " + (name.empty() ? std::to_string(d.proj) : name) +
               " is not a map projection that the program draws";
    }
    if (VYK_is_miss(d.clat) || VYK_is_miss(d.clon))
        return "no centre";
    // A latitude past a pole is no place: some projections would still carry it somewhere.
    for (const auto &[what, lat] : {std::pair{"centre", d.clat}, std::pair{"pole", d.plat}}) {
        if (VYK_is_miss(lat) || std::fabs(lat) <= 90)
            continue;
        char text[80];
        std::snprintf(text, sizeof text, "its %s latitude %g is past the pole", what, lat);
        return text;
    }
    const auto positive = [](float v) { return std::isfinite(v) && v > 0; };
    if (d.nx < 2 || d.ny < 2 || !positive(d.dx) || !positive(d.dy)) {
        char text[200];
        std::snprintf(text, sizeof text, "its %d x %d points of %g x %g around %g, %g make no "
                      "area (nx and ny above 1, dx and dy above 0)", d.nx, d.ny, d.dx, d.dy,
                      d.clat, d.clon);
        return text;
    }
    const MAP_keep keep;
    MAP_domain(&d);
    float x = 0, y = 0;
    MAP_tran(d.clat, d.clon, &x, &y);
    MAP_limits lim = {};
    MAP_get_limits(&lim);
    if (VYK_is_miss(x) || VYK_is_miss(y))
        return "its centre is not on the projection";
    if (!std::isfinite(lim.x_max - lim.x_min) || !std::isfinite(lim.y_max - lim.y_min))
        return "its size is beyond the projection";
    return "";
}

/// The step of the section's columns: the series step, hourly when it is not known; a step
/// that is not positive cannot make columns, and hourly columns are taken instead.
int64_t column_step()
{
    const int64_t step = FILE_get_skip();
    if (step == VYK_MISS)
        return SECTION_STEP;
    if (step <= 0) {
        MESS_print(M_WARN, "prfdisp: series step of %lld s is not usable; hourly columns\n",
                   static_cast<long long>(step));
        return SECTION_STEP;
    }
    return step;
}

int64_t seconds_of(Date date) { return DATE_num_sec(&date); }

/// Whether the user forced a date (the `hour` resource): a fixed value or a step in any field.
bool date_forced()
{
    Date forced;
    FILE_get_time(&forced);
    for (int field : {forced.year, forced.month, forced.day, forced.hour, forced.min})
        if (field != VYK_MISS)
            return true;
    return false;
}

/// A series over a span ends at the last time at or before the file's date that the forced date
/// allows (-ho 6: the last 06 UTC), as the current and latest files do.  When that is not the
/// date of the file named, the series ends without it, and the user is told.
void fit_forced_date()
{
    if (!date_forced() || VYK_is_miss(st().named_date.year))
        return;
    const Date &n = st().named_date;
    char forced[64];
    std::snprintf(forced, sizeof forced, "#%04d%02d%02d%02d%02d", n.year, n.month, n.day,
                  VYK_is_miss(n.hour) ? 0 : n.hour, VYK_is_miss(n.min) ? 0 : n.min);
    // The file layer's fitting builds a name as the current one: the name given stays current.
    char given[FILE_NAME_MAX + 1], built[FILE_NAME_MAX + 1];
    FILE_get_filename(given);
    const int given_type = FILE_get_filename_type();
    FILE_set_current(forced, built);
    Date end;
    FILE_get_date(&end);
    FILE_set_filename(given);
    FILE_set_filename_type(given_type);
    if (VYK_is_miss(end.year) || seconds_of(end) == seconds_of(st().named_date))
        return;
    char from[DATE_LABEL_LEN], to[DATE_LABEL_LEN];
    DATE_make_label(&st().named_date, from);
    DATE_make_label(&end, to);
    MESS_print(M_WARN, "PRF_main: the hour forced by -ho %s ends the section at %s, before the "
                       "file named (%s)\n", RES_get("hour") ? RES_get("hour") : "", to, from);
    st().named_date = end;
    st().file.clear();  // not a file of the series
}

/// The time axis of a series over a span: its files run back (or on) from the file's date, which
/// stands in the last column (the first for a span forward).  Returns the last file column.
int64_t span_axis()
{
    fit_forced_date();
    const int64_t span = FILE_num_hour();
    st().col_step = column_step();
    const int64_t last = (span < 0 ? -span : span) / st().col_step;
    st().col_start = seconds_of(st().named_date) - (span < 0 ? last * st().col_step : 0);
    return last;
}

/// The time axis of the files named: from the first time to the last, in columns of the series
/// step or of the largest step that puts every file on a column of its own.  When the time of
/// a file is not known (neither its name nor its header gives it), the files stand in the
/// order named.  Returns the last file column.
int64_t list_axis()
{
    st().col_step = column_step();
    st().list_dates.clear();
    FILE_first(&st().named_date);
    char name[FILE_NAME_MAX + 1];
    std::vector<int64_t> times;
    while (FILE_get_next(name)) {
        Date date;
        FILE_get_date(&date);
        if (VYK_is_miss(date.year))
            date = prf_header_date(name);
        st().list_dates.push_back(date);
        if (!VYK_is_miss(date.year))
            times.push_back(seconds_of(date));
    }
    const int64_t files = static_cast<int64_t>(st().list_dates.size());
    if (files == 0 || static_cast<int64_t>(times.size()) < files) {
        st().col_timed = false;
        return files > 0 ? files - 1 : 0;
    }
    const auto [first, last] = std::minmax_element(times.begin(), times.end());
    st().col_start = *first;
    int64_t step = st().col_step;
    for (int64_t t : times)
        step = std::gcd(step, t - *first);
    if ((*last - *first) / step <= SECTION_MAX_COLUMNS)
        st().col_step = step;
    return (*last - *first + st().col_step - 1) / st().col_step;
}

}  // namespace

/// The single-level map: the level into flags 7 and 8, the map domain from the resources.  A
/// level that does not decode ends the program (status 44), and so does a domain that cannot
/// carry the map (status 43).
void prf_level_map(Domain *domain)
{
    const char *text = RES_get("level");
    int ltype = VYK_MISS, level = VYK_MISS;
    VAR_dec_level(text, &ltype, &level);
    if (VYK_is_miss(ltype) || VYK_is_miss(level)) {
        MESS_print(M_ERROR, "PRF_main: invalid level: %s (a height such as 3000m_ag or "
                            "1500m, a pressure such as 700mb, or sfc)\n", text);
        VYK_exit(VYK_EXIT_BAD_REQUEST);
    }
    FLAG_set(FLAG_LEVEL, level);
    FLAG_set(FLAG_LEVEL_TYPE, ltype);
    const int decoded = DOM_get_region(domain, 4);
    if (const std::string problem = map_domain_problem(decoded, *domain); !problem.empty()) {
        // A region named (or the first one) is looked for in the region file.
        if (RES_get("plot_domain") == nullptr && !prf_lookup_found(PRF_REGION_FILE))
            prf_missing_lookup(PRF_REGION_FILE);
        MESS_print(M_ERROR, "PRF_main: %s is not a valid plot domain: %s (see -h for -pd and "
                            "-re)\n", domain_source().c_str(), problem.c_str());
        VYK_exit(VYK_EXIT_BAD_REGION);
    }
    st().plt_type = PRF_PLOT_LEVEL;
}

/// The time-height section: one column per step of the series, one before the first file and
/// one after the last; heights from below the ground to 17000 m (7600 m in the lower form).
void prf_time_height(Domain *domain, bool lower)
{
    const Section_form &form = lower ? lower_form : normal_form;
    FILE_set_def_hours(SECTION_HOURS);
    FILE_first(&st().named_date);
    st().list = FILE_series_is_list() != 0;
    const int64_t last = st().list ? list_axis() : span_axis();
    domain->proj = SECTION_PROJ;
    domain->clat = -1;
    domain->dx = static_cast<float>(last + 2);
    domain->clon = form.y_origin;
    domain->dy = form.y_extent;
    domain->nx = SECTION_NX;
    domain->ny = SECTION_NY;
    st().dlev = form.dlev;
    PLT_set_view_offsets(SECTION_VIEW[0], SECTION_VIEW[1], SECTION_VIEW[2], SECTION_VIEW[3]);
    MAP_latlon(1, form.y_lines, 0, 0);
}

/// Whether plot_param asks for the lower form of the section.
bool prf_lower_asked()
{
    for (const std::string &word : prf_resource_words("plot_param"))
        if (stricmp(word.c_str(), PRF_LOWER_WORD) == 0)
            return true;
    return false;
}


