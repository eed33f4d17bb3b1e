// netCDF access layer: the units of a variable's values, read from its "units" attribute and
// converted to the units a reader's layout takes.
//
// Each quantity has a small table of the spellings it accepts, each with its factor and offset
// to the quantity's base units; a text is compared without regard to case, '_' counting as a
// blank and runs of blanks as one.  Times are "UNIT since DATE" (udunits and CF): a duration
// unit of the table and a base date "Y-M-D[( |T)h[:m[:s]]][ ][Z|UTC|GMT|(+|-)hh[:mm]|0:00]"
// (the zone names in any case), with a "calendar" of the Gregorian calendar.  The attribute is data: a text the table does not hold
// refuses the variable, named, instead of being taken for the layout's own units.
#include "vykcdf.h"
#include "vykdate.h"
#include "vykstr.h"
#include "cdf_internal.h"

#include <netcdf.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

/// One spelling of a quantity: value in base units = value * factor + offset.  A neutral
/// spelling says the quantity but not its direction (a longitude in "degrees"): it is taken
/// in the reader's own units.
struct Spelling {
    std::string_view text;  // folded (see fold)
    double factor = 1, offset = 0;
    bool neutral = false;
};

/// Texts folded: lower case, '_' as a blank, runs of blanks as one, none at the ends nor
/// beside a '/', and the exponent marks "^" and "**" left out (udunits reads "m s**-1",
/// "m s^-1" and "m s-1" alike).
std::string fold(std::string_view text)
{
    std::string out;
    for (size_t k = 0; k < text.size(); k++) {
        const char c = text[k];
        if (c == '^' || (c == '*' && k + 1 < text.size() && text[k + 1] == '*')) {
            k += c == '*';
            continue;
        }
        const char f = c == '_' || c == '\t' ? ' ' : static_cast<char>(std::tolower(
                                                        static_cast<unsigned char>(c)));
        if (f == ' ' && (out.empty() || out.back() == ' ' || out.back() == '/'))
            continue;
        if (f == '/' && !out.empty() && out.back() == ' ')
            out.pop_back();
        out += f;
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

constexpr double KNOT = 1852.0 / 3600.0, MILE_PER_HOUR = 0.44704, FOOT = 0.3048;
constexpr double KELVIN = -273.15, FAHRENHEIT = 5.0 / 9.0;

// Base units: m/s, m, hPa, degrees C, degrees north, degrees east, degrees, mm/h, percent,
// seconds.  The spellings are those udunits takes for these units (in any case: "mb" and "MB"
// are millibars here; "\u00b0" is the degree sign in UTF-8, as udunits reads it), the layouts'
// own ("degrees_west", "gp m"), the abbreviations "deg" and "hrs", and the water equivalent of a precipitation
// flux (1 kg m-2 is 1 mm).
constexpr Spelling SPEEDS[] = {
    {"m/s"}, {"m s-1"}, {"m.s-1"}, {"m*s-1"}, {"m/sec"}, {"m sec-1"},
    {"meter/second"}, {"meters/second"}, {"metre/second"}, {"metres/second"},
    {"meter/sec"}, {"meters/sec"}, {"metre/sec"}, {"metres/sec"},
    {"meter second-1"}, {"meters second-1"}, {"metre second-1"}, {"metres second-1"},
    {"meters per second"}, {"metres per second"},
    {"cm/s", 0.01}, {"cm s-1", 0.01}, {"centimeters/second", 0.01},
    {"centimetres/second", 0.01},
    {"knots", KNOT}, {"knot", KNOT}, {"kt", KNOT}, {"kts", KNOT},
    {"km/h", 1 / 3.6}, {"km h-1", 1 / 3.6}, {"km/hr", 1 / 3.6},
    {"kilometers/hour", 1 / 3.6}, {"kilometres/hour", 1 / 3.6},
    {"mi/h", MILE_PER_HOUR}, {"miles/hour", MILE_PER_HOUR},
};
constexpr Spelling LENGTHS[] = {
    {"m"}, {"meter"}, {"meters"}, {"metre"}, {"metres"},
    {"gpm"}, {"gp m"}, {"geopotential meters"}, {"geopotential metres"},
    {"km", 1000}, {"kilometer", 1000}, {"kilometers", 1000}, {"kilometre", 1000},
    {"kilometres", 1000},
    {"ft", FOOT}, {"feet", FOOT}, {"foot", FOOT},
    {"dam", 10}, {"dekameters", 10}, {"geopotential dekameters", 10},
};
constexpr Spelling PRESSURES[] = {
    {"hpa"}, {"hectopascal"}, {"hectopascals"}, {"mb"}, {"mbar"}, {"millibar"}, {"millibars"},
    {"pa", 0.01}, {"pascal", 0.01}, {"pascals", 0.01},
    {"kpa", 10}, {"kilopascal", 10}, {"kilopascals", 10},
};
constexpr Spelling TEMPERATURES[] = {
    {"c"}, {"degc"}, {"deg c"}, {"degree c"}, {"degrees c"}, {"degreec"}, {"degreesc"},
    {"\u00b0c"}, {"degree celsius"}, {"degrees celsius"}, {"celsius"},
    {"k", 1, KELVIN}, {"kelvin", 1, KELVIN}, {"kelvins", 1, KELVIN}, {"degk", 1, KELVIN},
    {"deg k", 1, KELVIN}, {"degree k", 1, KELVIN}, {"degrees k", 1, KELVIN}, {"\u00b0k", 1, KELVIN},
    {"degree kelvin", 1, KELVIN}, {"degrees kelvin", 1, KELVIN},
    {"f", FAHRENHEIT, -32 * FAHRENHEIT}, {"degf", FAHRENHEIT, -32 * FAHRENHEIT},
    {"deg f", FAHRENHEIT, -32 * FAHRENHEIT}, {"degree f", FAHRENHEIT, -32 * FAHRENHEIT},
    {"degreef", FAHRENHEIT, -32 * FAHRENHEIT}, {"degreesf", FAHRENHEIT, -32 * FAHRENHEIT},
    {"\u00b0f", FAHRENHEIT, -32 * FAHRENHEIT},
    {"degrees f", FAHRENHEIT, -32 * FAHRENHEIT}, {"fahrenheit", FAHRENHEIT, -32 * FAHRENHEIT},
    {"degrees fahrenheit", FAHRENHEIT, -32 * FAHRENHEIT},
};
constexpr Spelling LATITUDES[] = {
    {"degrees north"}, {"degree north"}, {"degrees n"}, {"degree n"}, {"degreesn"},
    {"degreen"}, {"degrees"}, {"degree"}, {"deg"}, {"\u00b0"},
};
constexpr Spelling LONGITUDES[] = {
    {"degrees east"}, {"degree east"}, {"degrees e"}, {"degree e"}, {"degreese"}, {"degreee"},
    {"degrees west", -1}, {"degree west", -1}, {"degrees w", -1}, {"degree w", -1},
    {"degreesw", -1}, {"degreew", -1},
    {"degrees", 1, 0, true}, {"degree", 1, 0, true}, {"deg", 1, 0, true},
    {"\u00b0", 1, 0, true},
};
constexpr Spelling DIRECTIONS[] = {
    {"degrees"}, {"degree"}, {"deg"}, {"\u00b0"}, {"degrees true"}, {"degree true"},
};
constexpr Spelling RAIN_RATES[] = {
    {"mm/h"}, {"mm h-1"}, {"mm/hr"}, {"mm hr-1"}, {"mm/hour"}, {"mm per hour"},
    {"millimeters/hour"}, {"millimetres/hour"}, {"millimeters per hour"}, {"kg m-2 h-1"},
    {"mm/s", 3600}, {"mm s-1", 3600}, {"kg m-2 s-1", 3600},
    {"in/h", 25.4}, {"in/hr", 25.4}, {"inches/hour", 25.4},
};
constexpr Spelling HUMIDITIES[] = {
    {"percent"}, {"%"}, {"1", 100},
};
constexpr Spelling DURATIONS[] = {
    {"s"}, {"sec"}, {"secs"}, {"second"}, {"seconds"},
    {"min", 60}, {"minute", 60}, {"minutes", 60},
    {"h", 3600}, {"hr", 3600}, {"hrs", 3600}, {"hour", 3600}, {"hours", 3600},
    {"d", 86400}, {"day", 86400}, {"days", 86400},
};

struct Table {
    const Spelling *rows;
    size_t n;
};
template <size_t N> constexpr Table table(const Spelling (&rows)[N]) { return {rows, N}; }

/// The table of a quantity (times take the durations, with a base date).
Table table_of(int q)
{
    switch (q) {
    case CDF_SPEED: return table(SPEEDS);
    case CDF_LENGTH: return table(LENGTHS);
    case CDF_PRESSURE: return table(PRESSURES);
    case CDF_TEMPERATURE: return table(TEMPERATURES);
    case CDF_LATITUDE: return table(LATITUDES);
    case CDF_LONGITUDE: return table(LONGITUDES);
    case CDF_DIRECTION: return table(DIRECTIONS);
    case CDF_RAIN_RATE: return table(RAIN_RATES);
    case CDF_HUMIDITY: return table(HUMIDITIES);
    case CDF_DURATION: case CDF_TIME: return table(DURATIONS);
    default: return {nullptr, 0};
    }
}

// ---------------------------------------------------------------------------------------------
// Base dates of times
// ---------------------------------------------------------------------------------------------

int days_in_month(int64_t y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && DATE_is_leap(static_cast<int>(y)) ? 29 : days[m - 1];
}

/// Reads an unsigned whole number of 1 to most digits at p: false when there is none.
bool number(const char *&p, int most, int64_t *v)
{
    int n = 0;
    *v = 0;
    for (; n < most && std::isdigit(static_cast<unsigned char>(*p)); n++, p++)
        *v = *v * 10 + (*p - '0');
    return n > 0;
}

/// Whether text is a zone of no offset written without a sign ("0:00", "00:00"), as older
/// udunits texts write UTC: readers agree on it, unlike an unsigned zone of another offset
/// (udunits takes "6:00" east of UTC, cftime passes it over), which is refused.
bool unsigned_zero_zone(const char *text)
{
    int64_t h = 0, m = 0;
    if (!number(text, 2, &h) || *text++ != ':' || !number(text, 2, &m))
        return false;
    while (*text == ' ')
        text++;
    return *text == '\0' && h == 0 && m == 0;
}

/// A base date as udunits and CF write it, into seconds from 1970-01-01 00:00:00 UTC; false for
/// a text that is no such date.  *year takes the year (the calendar is checked against it).
bool base_date(const char *p, double *seconds, int64_t *year, int64_t *month, int64_t *day)
{
    int64_t y, mo, d, h = 0, mi = 0, tz_h = 0, tz_m = 0;
    double s = 0;
    if (!number(p, 4, &y) || *p++ != '-' || !number(p, 2, &mo) || *p++ != '-' ||
        !number(p, 2, &d) || mo < 1 || mo > 12 || d < 1 || d > days_in_month(y, int(mo)))
        return false;
    if ((*p == ' ' || *p == 'T') && std::isdigit(static_cast<unsigned char>(p[1]))) {
        p++;
        number(p, 2, &h);
        if (*p == ':') {
            p++;
            if (!number(p, 2, &mi))
                return false;
            if (*p == ':') {
                p++;
                char *end = nullptr;
                if (!std::isdigit(static_cast<unsigned char>(*p)))
                    return false;
                s = std::strtod(p, &end);
                p = end;
            }
        }
        if (h > 23 || mi > 59 || !(s >= 0 && s < 61))
            return false;
    }
    while (*p == ' ')
        p++;
    if (*p == 'Z' || *p == 'z' || strnicmp(p, "UTC", 3) == 0 || strnicmp(p, "GMT", 3) == 0) {
        p += *p == 'Z' || *p == 'z' ? 1 : 3;
    } else if (unsigned_zero_zone(p)) {
        p += std::strlen(p);
    } else if (*p == '+' || *p == '-') {
        const int sign = *p++ == '-' ? -1 : 1;
        const char *digits = p;
        if (!number(p, 4, &tz_h))
            return false;
        if (p - digits > 2) {  // hhmm
            tz_m = tz_h % 100;
            tz_h /= 100;
        } else if (*p == ':') {
            p++;
            if (!number(p, 2, &tz_m))
                return false;
        }
        if (tz_h > 14 || tz_m > 59)
            return false;
        tz_h *= sign;
        tz_m *= sign;
    }
    while (*p == ' ')
        p++;
    if (*p != '\0')
        return false;
    // Local time at an offset east of UTC is that much ahead of UTC.
    const int64_t days = DATE_civil_days(y, static_cast<int>(mo), static_cast<int>(d));
    *seconds = static_cast<double>(days * 86400 + h * 3600 + mi * 60 - tz_h * 3600 - tz_m * 60) + s;
    *year = y;
    *month = mo;
    *day = d;
    return true;
}

/// The first date of the Gregorian calendar: a base date before it in the standard calendar
/// would count Julian days.
bool before_gregorian(int64_t y, int64_t m, int64_t d)
{
    return y < 1582 || (y == 1582 && (m < 10 || (m == 10 && d < 15)));
}

/// Where the word "since" of a time's units begins in text (any case, after a blank), or npos.
size_t since_at(const std::string &text)
{
    for (size_t at = 1; at + 5 <= text.size(); at++)
        if ((text[at - 1] == ' ' || text[at - 1] == '_') && fold(text.substr(at, 5)) == "since" &&
            (at + 5 == text.size() || text[at + 5] == ' '))
            return at;
    return std::string::npos;
}

/// A units text of quantity q as a factor and offset to its base units; false when the table
/// of q does not hold it.  ymd takes the base date of a time (year, month, day).
bool lookup(int q, const std::string &text, Spelling *out, int64_t *ymd)
{
    std::string unit = text;
    double base = 0;
    if (q == CDF_TIME) {
        const size_t at = since_at(text);
        if (at == std::string::npos)
            return false;
        // The date is read as written ('T', "UTC" keep their case).
        const size_t date = text.find_first_not_of(' ', at + 5);
        if (date == std::string::npos ||
            !base_date(text.c_str() + date, &base, &ymd[0], &ymd[1], &ymd[2]))
            return false;
        unit = text.substr(0, at);
    }
    const std::string folded = fold(unit);
    const Table t = table_of(q);
    for (size_t k = 0; k < t.n; k++)
        if (t.rows[k].text == folded) {
            *out = t.rows[k];
            out->offset += base;
            return true;
        }
    return false;
}

/// The calendar of a time variable: none, or one of the Gregorian calendar; a base date before
/// its start counts only in the proleptic one.
int check_calendar(int fd, int var, const int64_t *ymd, char *why, size_t size)
{
    nc_type type;
    size_t len = 0;
    std::string left;
    if (cdf_att_left_out(fd, var, "calendar", &left))
        return cdf_fault(why, size, "calendar %s", left.c_str());
    if (nc_inq_att(fd, var, "calendar", &type, &len) != NC_NOERR)
        return before_gregorian(ymd[0], ymd[1], ymd[2])
                   ? cdf_fault(why, size, "a base date before 1582-10-15")
                   : 0;
    char text[32] = "";
    if (type != NC_CHAR || len >= sizeof text || nc_get_att_text(fd, var, "calendar", text) !=
                                                     NC_NOERR)
        return cdf_fault(why, size, "calendar is not one that is read");
    text[len] = '\0';
    const std::string c = fold(text);
    if (c == "proleptic gregorian")
        return 0;
    if (c != "standard" && c != "gregorian")
        return cdf_fault(why, size, "calendar \"%s\" is not read", text);
    return before_gregorian(ymd[0], ymd[1], ymd[2])
               ? cdf_fault(why, size, "a base date before 1582-10-15")
               : 0;
}

/// The text attribute units of var (without trailing NULs and blanks): 1 with it, 0 when absent
/// or empty, -1 when it cannot be taken (why).
int units_text(int fd, int var, std::string *text, char *why, size_t size)
{
    nc_type type;
    size_t len = 0;
    std::string left;
    if (cdf_att_left_out(fd, var, "units", &left))
        return cdf_fault(why, size, "units %s", left.c_str());
    if (nc_inq_att(fd, var, "units", &type, &len) != NC_NOERR)
        return 0;
    if (type != NC_CHAR)
        return cdf_fault(why, size, "units is not text");
    if (len > 256)
        return cdf_fault(why, size, "units of %zu characters are not read", len);
    text->assign(len, '\0');
    if (len > 0 && nc_get_att_text(fd, var, "units", text->data()) != NC_NOERR)
        return cdf_fault(why, size, "units cannot be read");
    text->resize(std::strlen(text->c_str()));
    while (!text->empty() && (text->back() == ' ' || text->back() == '\t'))
        text->pop_back();
    const size_t first = text->find_first_not_of(" \t");
    text->erase(0, first == std::string::npos ? text->size() : first);
    for (const char c : *text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return cdf_fault(why, size, "units hold characters that are not text");
    return text->empty() ? 0 : 1;
}

}  // namespace

int CDF_units_conversion(int q, const char *text, const char *own, double *scale,
                         double *offset, char *why, size_t size)
{
    if (text == nullptr || own == nullptr || scale == nullptr || offset == nullptr)
        return -1;
    Spelling from, to;
    int64_t ymd[3] = {}, own_ymd[3] = {};
    if (!lookup(q, own, &to, own_ymd))
        return cdf_fault(why, size, "units \"%s\" are not a layout's", own);
    if (!lookup(q, text, &from, ymd))
        return cdf_fault(why, size, "units \"%s\" are not read", text);
    if (from.neutral || (from.factor == to.factor && from.offset == to.offset)) {
        *scale = 1;
        *offset = 0;
    } else {
        *scale = from.factor / to.factor;
        *offset = (from.offset - to.offset) / to.factor;
    }
    return 0;
}

int CDF_get_units(int var, int q, const char *own, CDF_packing *p, char *why, size_t size)
{
    if (p == nullptr || own == nullptr)
        return -1;
    p->units_scale = 1;
    p->units_offset = 0;
    const int fd = cdf_current_fd();
    cdf_start_library();
    if (fd == -1 || var < 0)
        return cdf_fault(why, size, "the variable cannot be read");
    std::string text;
    const int r = units_text(fd, var, &text, why, size);
    if (r <= 0)
        return r;
    if (CDF_units_conversion(q, text.c_str(), own, &p->units_scale, &p->units_offset, why,
                             size) != 0)
        return -1;
    if (q == CDF_TIME) {
        Spelling unused;
        int64_t ymd[3] = {};
        lookup(q, text, &unused, ymd);
        if (check_calendar(fd, var, ymd, why, size) != 0) {
            p->units_scale = 1;
            p->units_offset = 0;
            return -1;
        }
    }
    return 0;
}
