// netCDF access layer: the units of a variable's values, read from its "units" attribute and
// converted to the units a reader's layout takes.
//
// Each quantity has the spellings it accepts in the unit vocabulary (unit.cpp), each with its
// factor and offset to the quantity's base units; a text is compared without regard to case,
// '_' counting as a blank and runs of blanks as one.  Times are "UNIT since DATE" (udunits and CF): a duration
// unit of the table and a base date "Y-M-D[( |T)h[:m[:s]]][ ][Z|UTC|GMT|(+|-)hh[:mm]|0:00]"
// (the zone names in any case), with a "calendar" of the Gregorian calendar.  The attribute is data: a text the table does not hold
// refuses the variable, named, instead of being taken for the layout's own units.
#include "vykcdf.h"
#include "vykdate.h"
#include "vykstr.h"
#include "cdf_internal.h"
#include "unit_internal.h"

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

// ---------------------------------------------------------------------------------------------
// Base dates of times
// ---------------------------------------------------------------------------------------------

/// The days of month m (1 to 12) of year y.
int days_in_month(int64_t y, int m)
{
    const int *table = DATE_is_leap(static_cast<int>(y)) ? num_day_leap : num_day;
    return table[m] - table[m - 1];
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
        if ((text[at - 1] == ' ' || text[at - 1] == '_') &&
            unit_fold(text.substr(at, 5)) == "since" &&
            (at + 5 == text.size() || text[at + 5] == ' '))
            return at;
    return std::string::npos;
}

/// The spellings of the vocabulary that the units of quantity q take (a time's unit is a
/// duration); none for a number that names no quantity.
Unit_spellings spellings_of(int q)
{
    switch (q) {
    case CDF_SPEED: return UNIT_SPEEDS;
    case CDF_LENGTH: return UNIT_LENGTHS;
    case CDF_PRESSURE: return UNIT_PRESSURES;
    case CDF_TEMPERATURE: return UNIT_TEMPERATURES;
    case CDF_LATITUDE: return UNIT_LATITUDES;
    case CDF_LONGITUDE: return UNIT_LONGITUDES;
    case CDF_DIRECTION: return UNIT_DIRECTIONS;
    case CDF_RAIN_RATE: return UNIT_RAIN_RATES;
    case CDF_HUMIDITY: return UNIT_HUMIDITIES;
    case CDF_DURATION: case CDF_TIME: return UNIT_DURATIONS;
    default: return {nullptr, 0};
    }
}

/// A units text of quantity q as a factor and offset to its base units; false when the table
/// of q does not hold it.  ymd takes the base date of a time (year, month, day).
bool lookup(int q, const std::string &text, Unit_spelling *out, int64_t *ymd)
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
    if (!unit_spelling(spellings_of(q), unit_fold(unit), out))
        return false;
    out->offset += base;
    return true;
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
    const std::string c = unit_fold(text);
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
    Unit_spelling from, to;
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

bool CDF_units_are_time(const char *text)
{
    return text != nullptr && since_at(text) != std::string::npos;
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
        Unit_spelling unused;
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
