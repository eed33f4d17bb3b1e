// The units of a netCDF variable's values converted into a reader's: the spellings of each
// quantity compared with what udunits' own converter says of them, times ("UNIT since DATE")
// with python's cftime (the module python's netCDF4 reads times with), units no table holds
// refused, named, and the units attribute of a file read whatever its type (a string of a
// netCDF-4 file too), with its calendar.
#include "test_util.h"
#include "vykcdf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using vyktest::quote;
using vyktest::run;
using vyktest::TempDir;

namespace {

/// What udunits says of converting have into want: value * scale + offset.  False when it
/// cannot convert them; the test fails when the converter is missing.
bool udunits(const std::string &have, const std::string &want, double *scale, double *offset)
{
    const vyktest::RunResult r =
        run("udunits2 -H " + quote(have) + " -W " + quote(want) + " 2>&1");
    EXPECT_FALSE(vyktest::has(r.out, "not found")) << "udunits2 is needed (udunits-bin)";
    // The second line: "x/WANT = [SCALE*](x/HAVE)[ + OFFSET| - OFFSET]".
    const size_t eq = r.out.find(" = ", r.out.find('\n'));
    if (r.status != 0 || eq == std::string::npos)
        return false;
    const std::string rhs = r.out.substr(eq + 3);
    *scale = 1;
    *offset = 0;
    if (rhs[0] != '(' && std::sscanf(rhs.c_str(), "%lf*", scale) != 1)
        return false;
    const size_t close = rhs.find(')');
    char sign = 0;
    double amount = 0;
    if (std::sscanf(rhs.c_str() + close + 1, " %c %lf", &sign, &amount) == 2)
        *offset = sign == '-' ? -amount : amount;
    return true;
}

bool near(double a, double b)
{
    return std::fabs(a - b) <= 1e-5 * std::max(1.0, std::fabs(b));
}

// The spellings producers write, converted as udunits converts them.
TEST(CdfUnits, SpellingsConvertAsUdunitsDoes)
{
    const struct {
        int q;
        const char *have, *want;
    } rows[] = {
        {CDF_SPEED, "knots", "m/s"},          {CDF_SPEED, "kt", "m s-1"},
        {CDF_SPEED, "m s-1", "knots"},        {CDF_SPEED, "meters/second", "knots"},
        {CDF_SPEED, "cm/s", "m/s"},           {CDF_SPEED, "km/h", "m/s"},
        {CDF_SPEED, "mi/h", "m/s"},           {CDF_SPEED, "m/s", "meters/second"},
        {CDF_LENGTH, "km", "m"},              {CDF_LENGTH, "ft", "meters"},
        {CDF_LENGTH, "meters", "feet"},       {CDF_LENGTH, "dam", "m"},
        {CDF_LENGTH, "kilometres", "m"},      {CDF_PRESSURE, "Pa", "hPa"},
        {CDF_PRESSURE, "kPa", "hectopascals"}, {CDF_PRESSURE, "millibars", "hPa"},
        {CDF_PRESSURE, "pascals", "mbar"},    {CDF_TEMPERATURE, "K", "degC"},
        {CDF_TEMPERATURE, "degF", "degC"},    {CDF_TEMPERATURE, "degC", "K"},
        {CDF_TEMPERATURE, "kelvin", "celsius"}, {CDF_LONGITUDE, "degrees_west", "degrees_east"},
        {CDF_LATITUDE, "degrees_north", "degree_north"}, {CDF_RAIN_RATE, "mm s-1", "mm/h"},
        {CDF_RAIN_RATE, "in/h", "mm/h"},      {CDF_HUMIDITY, "1", "percent"},
        {CDF_HUMIDITY, "%", "percent"},       {CDF_DURATION, "minutes", "hours"},
        {CDF_DURATION, "days", "hours"},      {CDF_DURATION, "s", "hours"},
        {CDF_DIRECTION, "degree", "degrees"},
        // The same units spelt otherwise: exponents marked or not, blanks by a '/', the
        // degree sign.
        {CDF_SPEED, "m s**-1", "m/s"},        {CDF_SPEED, "meters second-1", "knots"},
        {CDF_SPEED, "meters/sec", "m/s"},     {CDF_SPEED, "m / s", "knots"},
        {CDF_RAIN_RATE, "mm hr**-1", "mm/h"}, {CDF_TEMPERATURE, "\u00b0C", "K"},
        {CDF_TEMPERATURE, "degreeC", "degC"}, {CDF_TEMPERATURE, "\u00b0F", "degC"},
        {CDF_DIRECTION, "degree_true", "degrees"}, {CDF_DIRECTION, "\u00b0", "degrees"},
        {CDF_LATITUDE, "\u00b0", "degrees_north"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.have) + " -> " + row.want);
        double want_scale = 0, want_offset = 0, scale = 0, offset = 0;
        ASSERT_TRUE(udunits(row.have, row.want, &want_scale, &want_offset));
        char why[80] = "";
        ASSERT_EQ(CDF_units_conversion(row.q, row.have, row.want, &scale, &offset, why,
                                       sizeof why),
                  0)
            << why;
        EXPECT_TRUE(near(scale, want_scale)) << scale << " " << want_scale;
        EXPECT_TRUE(near(offset, want_offset)) << offset << " " << want_offset;
    }
}

// Spellings of the field that udunits reads otherwise or not at all (its "mb" is a millibarn,
// "C" a coulomb; geopotential metres and longitudes in plain degrees are the layouts'), any
// case; and the texts no table holds, refused.
TEST(CdfUnits, OwnSpellingsAndRefusals)
{
    constexpr double KNOT = 1852.0 / 3600.0;
    const struct {
        int q;
        const char *have, *want;
        double scale, offset;  // NAN: refused
    } rows[] = {
        {CDF_PRESSURE, "mb", "hPa", 1, 0},
        {CDF_PRESSURE, "MB", "Pa", 100, 0},
        {CDF_TEMPERATURE, "C", "K", 1, 273.15},
        {CDF_TEMPERATURE, "degrees_Celsius", "C", 1, 0},
        {CDF_SPEED, "M/S", "knots", 1 / KNOT, 0},
        {CDF_SPEED, " meters  per second ", "m/s", 1, 0},
        {CDF_LENGTH, "gp m", "meters", 1, 0},
        {CDF_LENGTH, "geopotential meters", "km", 0.001, 0},
        {CDF_LONGITUDE, "degrees", "degrees_west", 1, 0},
        {CDF_LONGITUDE, "degrees_E", "degrees_west", -1, 0},
        {CDF_LONGITUDE, "degree_W", "degrees_east", -1, 0},
        {CDF_LATITUDE, "degrees_N", "degrees_north", 1, 0},
        {CDF_DIRECTION, "deg", "degrees", 1, 0},
        {CDF_LONGITUDE, "deg", "degrees_west", 1, 0},
        {CDF_DURATION, "hrs", "hours", 1, 0},
        {CDF_RAIN_RATE, "kg m-2 s-1", "mm/h", 3600, 0},
        // The same units (a layout's own) convert by nothing.
        {CDF_TIME, "seconds since 1970-1-1 00:00:00.0", "seconds since 1970-01-01 00:00:00", 1,
         0},
        {CDF_SPEED, "furlongs/fortnight", "m/s", NAN, 0},
        {CDF_SPEED, "ms-1", "m/s", NAN, 0},  // per millisecond to udunits
        {CDF_SPEED, "m", "m/s", NAN, 0},
        {CDF_LENGTH, "m/s", "m", NAN, 0},
        {CDF_TEMPERATURE, "degR", "C", NAN, 0},
        {CDF_LONGITUDE, "radians", "degrees_east", NAN, 0},
        {CDF_LATITUDE, "degrees_south", "degrees_north", NAN, 0},
        {CDF_HUMIDITY, "kg/kg", "percent", NAN, 0},
        {CDF_DURATION, "months", "hours", NAN, 0},
        {CDF_DURATION, "hours since 2024-01-01", "hours", NAN, 0},
        {CDF_TIME, "months since 2024-01-01", "seconds since 1970-01-01", NAN, 0},
        {CDF_TIME, "hours since 2024-13-01", "seconds since 1970-01-01", NAN, 0},
        {CDF_TIME, "hours since 2023-02-29", "seconds since 1970-01-01", NAN, 0},
        {CDF_TIME, "hours after 2024-01-01", "seconds since 1970-01-01", NAN, 0},
        {CDF_TIME, "hours since 2024-01-01 24:00", "seconds since 1970-01-01", NAN, 0},
        {CDF_TIME, "hours since 2024-01-01 00:00 +15:00", "seconds since 1970-01-01", NAN, 0},
        {CDF_TIME, "hours since", "seconds since 1970-01-01", NAN, 0},
        {CDF_TIME, "hours since 2024-01-01 noon", "seconds since 1970-01-01", NAN, 0},
        {CDF_TIME, "hours", "seconds since 1970-01-01", NAN, 0},
        // A zone without sign other than 0:00 (udunits and cftime read it differently).
        {CDF_TIME, "hours since 2024-01-01 00:00 6:00", "seconds since 1970-01-01", NAN, 0},
        {CDF_SPEED, "m s**(-1)", "m/s", NAN, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.have) + " -> " + row.want);
        double scale = 0, offset = 0;
        char why[80] = "";
        const int r = CDF_units_conversion(row.q, row.have, row.want, &scale, &offset, why,
                                           sizeof why);
        if (std::isnan(row.scale)) {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(why, "units \"" + std::string(row.have) + "\" are not read");
        } else {
            ASSERT_EQ(r, 0) << why;
            EXPECT_TRUE(near(scale, row.scale)) << scale;
            EXPECT_TRUE(near(offset, row.offset)) << offset;
        }
    }
}

// Times of any unit and base date, with the zone the date names, give the instant that
// python's cftime gives: the value cftime stores for 2024-05-14 12:00 UTC is read as that.
TEST(CdfUnits, TimesAgreeWithCftime)
{
    const std::vector<std::string> units = {
        "seconds since 1970-1-1 00:00:00.0",      "hours since 2024-05-14",
        "days since 2000-01-01 00:00:00",         "minutes since 2024-05-14 10:00:00Z",
        "days since 2024-05-14T06:00:00-06:00",   "seconds since 1900-01-01",
        "days since 1582-10-15",                  "hours since 2024-05-14 17:30:00 +05:30",
        "h since 2024-5-14 12:00",                "seconds since 2024-05-14 12:00:00 UTC",
        "min since 2024-05-14T11:00Z",            "days since 2024-05-15",
        "seconds since 1970-01-01 00:00:00 utc",  "seconds since 1970-1-1 00:00:00.0 0:00",
        "hours since 2024-05-14T06:00:00z",       "days since 2024-05-14 00:00 gmt",
    };
    std::string script = "import cftime, datetime\nfor u in [";
    for (const std::string &u : units)
        script += "'" + u + "', ";
    script += "]:\n    print(repr(cftime.date2num(datetime.datetime(2024, 5, 14, 12), u)))\n";
    const vyktest::RunResult r = run("/usr/bin/python3 -", script);
    ASSERT_EQ(r.status, 0) << "python3-netcdf4 (and its cftime) is needed: " << r.err;
    std::istringstream values(r.out);
    for (const std::string &u : units) {
        SCOPED_TRACE(u);
        double value = 0, scale = 0, offset = 0;
        ASSERT_TRUE(values >> value);
        char why[80] = "";
        ASSERT_EQ(CDF_units_conversion(CDF_TIME, u.c_str(), "seconds since 1970-01-01 00:00:00",
                                       &scale, &offset, why, sizeof why),
                  0)
            << why;
        EXPECT_NEAR(value * scale + offset, 1715688000.0, 1e-3);
    }
}

// The units attribute of a file (ncgen, netCDF-4): absent or empty is the reader's own; a
// string attribute is text; a number is refused; a calendar outside the Gregorian one, or a
// base date before it began in the standard calendar, refuses a time.  CDF_unpack gives the
// values in the reader's units, after their packing.
TEST(CdfUnits, AttributesOfAFile)
{
    TempDir dir;
    const std::string cdl = dir.file("u.cdl"), nc = dir.file("u.nc");
    vyktest::write_file(cdl, R"(netcdf u {
variables:
	float none ;
	float empty ;
		empty:units = "" ;
	float number ;
		number:units = 5 ;
	float text ;
		string text:units = "km" ;
	short packed ;
		packed:units = "  knots " ;
		packed:scale_factor = 0.5f ;
	double before ;
		before:units = "days since 1500-01-01" ;
	double proleptic ;
		proleptic:units = "days since 1500-01-01" ;
		proleptic:calendar = "proleptic_gregorian" ;
	double noleap ;
		noleap:units = "hours since 2024-01-01" ;
		noleap:calendar = "noleap" ;
	double standard ;
		standard:units = "hours since 2024-01-01" ;
		standard:calendar = "Standard" ;
data:
 none = 2 ; empty = 2 ; number = 2 ; text = 2 ; packed = 4 ; before = 0 ; proleptic = 0 ;
 noleap = 0 ; standard = 1 ;
}
)");
    const vyktest::RunResult made = run("ncgen -k nc4 -o " + quote(nc) + " " + quote(cdl));
    ASSERT_EQ(made.status, 0) << "ncgen is needed (netcdf-bin): " << made.err;
    ASSERT_GE(CDF_open(nc.c_str(), 0), 0);
    const struct {
        const char *var;
        int q;
        const char *own;
        double value;       // read in own
        const char *why;    // "" when read
    } rows[] = {
        {"none", CDF_LENGTH, "m", 2, ""},
        {"empty", CDF_LENGTH, "m", 2, ""},
        {"number", CDF_LENGTH, "m", 0, "units is not text"},
        {"text", CDF_LENGTH, "m", 2000, ""},
        {"packed", CDF_SPEED, "m/s", 2 * 1852.0 / 3600.0, ""},
        {"before", CDF_TIME, "seconds since 1970-01-01", 0, "a base date before 1582-10-15"},
        {"proleptic", CDF_TIME, "seconds since 1970-01-01", -14831769600.0, ""},
        {"noleap", CDF_TIME, "seconds since 1970-01-01", 0, "calendar \"noleap\" is not read"},
        {"standard", CDF_TIME, "seconds since 1970-01-01", 1704070800.0, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.var);
        const int var = CDF_get_var(row.var);
        CDF_packing p;
        char why[80] = "";
        ASSERT_EQ(CDF_get_packing(var, &p, why, sizeof why), 0) << why;
        const int r = CDF_get_units(var, row.q, row.own, &p, why, sizeof why);
        EXPECT_EQ(r, row.why[0] == '\0' ? 0 : -1);
        EXPECT_STREQ(r == 0 ? "" : why, row.why);
        if (r == 0) {
            ASSERT_EQ(CDF_set_pos(0), 0);
            EXPECT_NEAR(CDF_get_value(var, p), row.value, 1e-6);
        }
    }
    CDF_close();
}

}  // namespace
