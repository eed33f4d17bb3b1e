// GRIB forecast times in the system's time code: the units of time of both editions, and the
// code of a forecast time or a time range counted in them.
//
// The time code counts hours (stat x 1000000 + P1 x 1000 + P2); a forecast time or a range's
// end from 800 to 899 counts days and from 900 on months, as the label builders read them.  A time stated in
// minutes, seconds, 3, 6 or 12 hours or days is turned into hours; one that is no whole number
// of hours, lies beyond what the code can hold, or comes in a unit without a known length gets
// no code (-9999, which no selector matches) with a warning, and the product's name carries the
// time as it is stated.  No time is ever coded as another.
#include "grib_internal.h"
#include "vykvar.h"

#include <cstdio>
#include <string>

namespace {

constexpr long long HOUR = 3600, DAY = 86400;
constexpr long long HOURS_MAX = 799;  // hours of a time or a range's end (800 on count days)
constexpr long long DAYS_MAX = 99, MONTHS_MAX = 99;
constexpr int DAYS_BASE = 800, MONTHS_BASE = 900;

constexpr GRIB_time_unit EDITION_1_UNITS[] = {
    {0, 60, 0, "minute"},     {1, HOUR, 0, "hour"},        {2, DAY, 0, "day"},
    {3, 0, 1, "month"},       {4, 0, 12, "year"},          {5, 0, 120, "decade"},
    {6, 0, 360, "normal"},    {7, 0, 1200, "century"},     {10, 3 * HOUR, 0, "3 hours"},
    {11, 6 * HOUR, 0, "6 hours"}, {12, 12 * HOUR, 0, "12 hours"},
    {13, 900, 0, "15 minutes"}, {14, 1800, 0, "30 minutes"}, {254, 1, 0, "second"},
};
constexpr GRIB_time_unit EDITION_2_UNITS[] = {
    {0, 60, 0, "minute"},     {1, HOUR, 0, "hour"},        {2, DAY, 0, "day"},
    {3, 0, 1, "month"},       {4, 0, 12, "year"},          {5, 0, 120, "decade"},
    {6, 0, 360, "normal"},    {7, 0, 1200, "century"},     {10, 3 * HOUR, 0, "3 hours"},
    {11, 6 * HOUR, 0, "6 hours"}, {12, 12 * HOUR, 0, "12 hours"}, {13, 1, 0, "second"},
};

/// Words of the statistics of the time code, for naming a time that has no code.
const char *stat_word(int stat)
{
    switch (stat) {
    case 2: return " rng";
    case 3: return " avg";
    case 4: return " acc";
    case 5: return " dif";
    case 6: return " max";
    case 7: return " min";
    case 13: return " iavg";
    case 18: return " var";
    case 23: return " uavg";
    default: return "";
    }
}

/// Names of the time range indicators (code table 5) that have no time code.
struct RangeName {
    int indicator;
    const char *name;
};
constexpr RangeName UNCODED_RANGES[] = {
    {6, "an average from reference time - P1 to reference time - P2"},
    {7, "an average from reference time - P1 to reference time + P2"},
    {51, "a climatological mean"},
    {114, "an accumulation of N forecasts"},
    {115, "an average of N forecasts of one reference time"},
    {116, "an accumulation of N forecasts of one reference time"},
    {117, "an average of N forecasts of one valid time"},
    {119, "a standard deviation of N forecasts"},
    {124, "an accumulation of N uninitialized analyses"},
    {125, "a standard deviation of N forecast tendencies"},
};

constexpr int EDITION_1 = 1;  // the code tables of the units of time

/// A count with its unit's name, plural beyond one ("30 minutes", "1 hour").
std::string counted(long long n, const char *unit)
{
    char s[64];
    std::snprintf(s, sizeof s, "%lld %s%s", n, unit, n == 1 || n == -1 ? "" : "s");
    return s;
}

/// The time as stated: in the finest unit that counts it whole (hours, minutes, seconds; or
/// months).
std::string stated(const GRIB_time_span &t)
{
    if (!t.known) return t.text;
    long long div = 1;
    const char *unit = t.months ? "month" : "second";
    if (!t.months) {
        for (const auto &[d, name] : {std::pair<long long, const char *>{HOUR, "hour"},
                                      {60, "minute"}})
            if (t.start % d == 0 && t.end % d == 0) {
                div = d;
                unit = name;
                break;
            }
    }
    std::string s = t.stat == 0 ? counted(t.start / div, unit)
                                : std::to_string(t.start / div) + "-" + counted(t.end / div, unit);
    return s + stat_word(t.stat);
}

/// The ends of a range (or a forecast time, as a range of no length) as the code holds them: hours below 800, else whole days (800 on) or
/// months (900 on).  false when they cannot be held.
bool range_ends(const GRIB_time_span &t, long long &a, long long &b)
{
    if (t.start < 0 || t.end < 0) return false;
    if (t.months) {
        a = MONTHS_BASE + t.start;
        b = MONTHS_BASE + t.end;
        return t.start <= MONTHS_MAX && t.end <= MONTHS_MAX;
    }
    if (t.start % HOUR == 0 && t.end % HOUR == 0 && t.start / HOUR <= HOURS_MAX &&
        t.end / HOUR <= HOURS_MAX) {
        a = t.start / HOUR;
        b = t.end / HOUR;
        return true;
    }
    if (t.start % DAY == 0 && t.end % DAY == 0 && t.start / DAY <= DAYS_MAX &&
        t.end / DAY <= DAYS_MAX) {
        a = DAYS_BASE + t.start / DAY;
        b = DAYS_BASE + t.end / DAY;
        return true;
    }
    return false;
}

/// The code of a time, or -9999 when it has none.
int code_of(const GRIB_time_span &t)
{
    if (!t.known) return VYK_MISS;
    GRIB_time_span ends = t;
    if (t.stat == 0) ends.end = t.start;
    long long a = 0, b = 0;
    if (!range_ends(ends, a, b)) return VYK_MISS;
    return t.stat == 0 ? int(a) : int(t.stat * 1000000LL + a * 1000 + b);
}

}  // namespace

const GRIB_time_unit *grib_time_unit(int edition, int code)
{
    if (edition == 2) {
        for (const GRIB_time_unit &u : EDITION_2_UNITS)
            if (u.code == code) return &u;
    } else {
        for (const GRIB_time_unit &u : EDITION_1_UNITS)
            if (u.code == code) return &u;
    }
    return nullptr;
}

bool grib_time_add(GRIB_time_span &t, long long &to, long long n, int edition, int unit)
{
    if (n == 0) return true;  // nothing of any unit is nothing
    const GRIB_time_unit *u = grib_time_unit(edition, unit);
    if (!u) {
        if (t.known) t.text = std::to_string(n) + " of time unit " + std::to_string(unit);
        t.known = false;
        return false;
    }
    const bool months = u->months != 0;
    if (t.counted && months != t.months) {
        // Calendar months and lengths of time do not add up.
        if (t.known) t.text = "months and " + std::string(u->name) + "s";
        t.known = false;
        return false;
    }
    t.counted = true;
    t.months = months;
    to += n * (months ? u->months : u->seconds);
    return true;
}

int grib_time_code(GRIB_product &p, const GRIB_time_span &t)
{
    std::string &named = p.time_named;
    const int code = code_of(t);
    if (code != VYK_MISS) {
        named.clear();
        return code;
    }
    named = stated(t);
    if (t.known && (t.start < 0 || t.end < 0))
        grib_warn("GRIB: the forecast time %s lies before the reference time, which the time "
                  "code does not hold: the product has no time, its name gives it as stated",
                  named.c_str());
    else
        grib_warn("GRIB: the forecast time %s is no whole number of hours the time code holds: "
                  "the product has no time, its name gives it as stated", named.c_str());
    return VYK_MISS;
}

void grib_time_uncoded(GRIB_product &p, const char *named, const char *detail)
{
    p.time_named = named;
    grib_warn("GRIB: %s has no time code: the product has no time, its name gives it as \"%s\"",
              detail, named);
}

std::string grib_time_stated(const GRIB_time_span &t) { return stated(t); }

void grib_level_uncoded(GRIB_product &p, const char *stated) { p.level_named = stated; }

void grib_date_label(GRD_report *grd)
{
    const int model = grd->source * 1000 + grd->model;
    if (grd->date.year != VYK_MISS) {
        DATE_make_label_for_time(grd->time, model, &grd->date, grd->datim, sizeof grd->datim);
        return;
    }
    // No date: the forecast time and the model as the dated label begins, and no day of any
    // calendar.
    char hours[DATE_LABEL_FOR_LEN] = "", name[DATE_MODEL_NAME_LEN] = "";
    Date hourly{};  // hours as hours, as a dated label of a product with an hour gives them
    DATE_format_label(hours, "%F", grd->time, nullptr, &hourly);
    if (!VAR_model(name, model, sizeof name)) name[0] = '\0';
    std::string s(hours);
    for (const char *word : {static_cast<const char *>(name), "undated"}) {
        if (!*word) continue;
        if (!s.empty()) s.push_back(' ');
        s.append(word);
    }
    strfcpy(grd->datim, sizeof grd->datim, s.c_str());
}

/// The time code of the product: P1 and P2 in the unit of time `unit`, the time range
/// indicator `range` and the count n; -9999 (a warning) for a time the code cannot hold.
int grib1_time_code(GRIB_product &p, int unit, int p1, int p2, int range, int n)
{
    GRIB_time_span t;
    const auto add = [&](long long &to, long long v) { grib_time_add(t, to, v, EDITION_1, unit); };
    switch (range) {
    case 0: add(t.start, p1); break;               // a forecast at P1
    case 1: break;                                 // an analysis at the reference time
    case 2:
    case 3:
    case 4:
    case 5:                                        // a range from P1 to P2
        t.stat = range;
        add(t.start, p1);
        add(t.end, p2);
        break;
    case 10: add(t.start, p1 * 256 + p2); break;   // a forecast at P1 of two octets
    case 113:                                      // N analyses or forecasts P2 apart
    case 118:
        t.stat = range - 100;
        add(t.start, p1);
        add(t.end, (long long)n * p2);
        break;
    case 123:
        t.stat = range - 100;
        add(t.end, (long long)n * p2);
        break;
    default: {
        const char *name = "a time range indicator this decoder does not know";
        for (const RangeName &r : UNCODED_RANGES)
            if (r.indicator == range) name = r.name;
        char named[32], detail[200];
        std::snprintf(named, sizeof named, "time range %d", range);
        std::snprintf(detail, sizeof detail, "time range indicator %d (%s; P1 %d, P2 %d, N %d, "
                                             "unit %d)", range, name, p1, p2, n, unit);
        grib_time_uncoded(p, named, detail);
        return VYK_MISS;
    }
    }
    return grib_time_code(p, t);
}
