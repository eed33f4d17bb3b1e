#!/usr/bin/python3
"""Writes a variant of a profiler netCDF file as a peer writes it, with python's netCDF4 module.

Usage: prf_cdf_variant.py SOURCE OUTPUT VARIANT

The source's values are read as they stand (-9999 marks a missing value) and written again into
a netCDF-4 file whose variables differ by the variant; the module packs, fills and masks the
values itself, as a producer's script using it does:

  copy              the same variables (the netCDF-4 form of the file)
  packed_short      the winds as shorts packed with scale_factor 0.01 and add_offset 0.5
  packed_byte       w and its spread as bytes packed with scale_factor 0.02
  fill              the winds as floats whose missing values are the _FillValue -99.9
  missing_value     the same marked by missing_value -99.9 instead
  unlimited_first   another unlimited dimension ("time") defined before the records'
  ubyte_quality     the quality indicators as unsigned bytes
  valid_range       the v winds with valid_range -3 to 3 (values beyond it written as they are)
  packed_float_missing  w packed as shorts with a missing_value of type float
  knots             the horizontal winds and their spread in knots (units "knots")
  knots_string      the same with the units as a string attribute (NC_STRING)
  km                the level heights in km (units "km")
  kelvin            the temperatures as doubles in kelvin (units "K")
  lon_reversed      the longitudes with the other sign and the units that say so
                    ("degrees_east" in the station layout, "degrees_west" in the record one)
  time_minutes      timeObs in "minutes since 2024-05-14 10:00:00Z"
  time_local_days   timeObs in "days since 2024-05-14T06:00:00-06:00" (noon UTC is day 0)
  string_ids        the station identifiers as a string variable (NC_STRING)
  furlongs          the u winds in units no reader knows ("furlongs/fortnight")
  mps               the winds of the levels in "mps", a spelling the units tables lack
  lon_east_label    the station layout's longitudes as they are (west positive) labelled
                    "degrees_east"
  own_units_spelt   every variable in the layout's own units, spelt as producers spell them
                    ("m s**-1", "\u00b0C", "degrees_true", "mm hr**-1", "deg", "seconds since
                    1970-1-1 00:00:00.0 0:00", ...): the values as they are
  string_scale      w with a scale_factor that is a string ("1")
  compound_w        w as a compound type of two floats
  group             every dimension and variable in a group "/obs" (the root holds none)
"""
import sys

import netCDF4
import numpy

MISSING = -9999.0
WIND_PARTS = ("u_wind", "v_wind", "w_wind", "uComponent", "vComponent", "wComponent")
KNOT = 1852.0 / 3600.0
HORIZONTAL = ("u_wind", "v_wind", "moment2_e", "uComponent", "vComponent", "windSpeedStdDev")
HEIGHTS = ("low_level", "high_level", "levels")
TEMPERATURES = ("sfc_t", "sfc_td", "temperature")
LONGITUDES = ("lon", "staLon")
IDS = ("id", "staName")
# timeObs of the fixture: 2024-05-14 12:00 UTC.
TIME_OBS = 1715688000.0
TIME_VARIANTS = {
    "time_minutes": ("minutes since 2024-05-14 10:00:00Z", lambda t: (t - TIME_OBS) / 60 + 120),
    "time_local_days": ("days since 2024-05-14T06:00:00-06:00",
                        lambda t: (t - TIME_OBS) / 86400),
}

# The layouts' own units as other producers spell them (udunits reads each so).
OWN_SPELLINGS = (
    (("u_wind", "v_wind", "uComponent", "vComponent"), "m s**-1"),
    (("w_wind", "wComponent"), "meters second-1"),
    (("moment2_e", "moment2_v", "windSpeedStdDev", "wStdDev"), "m / s"),
    (("sfc_spd", "windSpeedSfc"), "meters/sec"),
    (("sfc_t", "temperature"), "\u00b0C"),
    (("sfc_td",), "degreeC"),
    (("sfc_dir", "windDirSfc"), "degrees_true"),
    (("sfc_rain", "rainRate"), "mm hr**-1"),
    (("lat", "staLat"), "\u00b0"),
    (("lon", "staLon"), "deg"),
    (("timeObs",), "seconds since 1970-1-1 00:00:00.0 0:00"),
)


def is_wind(name):
    return name.endswith(WIND_PARTS) or name in WIND_PARTS


def is_quality(name):
    return name.endswith("qual_indicator") or name == "uvQualityCode"


def converted(variant, name):
    """The units and the change of the stored values of a variable in a units variant."""
    if variant in ("knots", "knots_string") and name.endswith(HORIZONTAL):
        return "knots", lambda v: v / KNOT
    if variant == "km" and name in HEIGHTS:
        return "km", lambda v: v / 1000
    if variant == "kelvin" and name in TEMPERATURES:
        return "K", lambda v: v + 273.15
    if variant == "furlongs" and name.endswith(("u_wind", "uComponent")):
        return "furlongs/fortnight", lambda v: v
    if variant == "mps" and is_wind(name) and name not in ("sfc_spd", "windSpeedSfc"):
        return "mps", lambda v: v
    if variant == "lon_east_label" and name == "lon":
        return "degrees_east", lambda v: v
    if variant == "lon_reversed" and name in LONGITUDES:
        return ("degrees_east" if name == "lon" else "degrees_west"), lambda v: -v
    if variant in TIME_VARIANTS and name == "timeObs":
        return TIME_VARIANTS[variant]
    if variant == "own_units_spelt":
        for names, units in OWN_SPELLINGS:
            if name in names or name.endswith(names):
                return units, lambda v: v
    return None, None


def main():
    source, output, variant = sys.argv[1:4]
    src = netCDF4.Dataset(source)
    src.set_auto_maskandscale(False)
    root = netCDF4.Dataset(output, "w", format="NETCDF4")
    dst = root.createGroup("obs") if variant == "group" else root
    if variant == "unlimited_first":
        dst.createDimension("time", None)
        t = dst.createVariable("time", "f8", ("time",))
        t[0:2] = [0.0, 3600.0]
    for dim in src.dimensions.values():
        dst.createDimension(dim.name, None if dim.isunlimited() else len(dim))
    for var in src.variables.values():
        name, dtype, fill, atts = var.name, var.dtype, None, {}
        if var.dtype.kind == "S":
            dtype = "S1"
        if variant == "packed_short" and is_wind(name):
            dtype, fill = "i2", numpy.int16(-32768)
            atts = {"scale_factor": numpy.float32(0.01), "add_offset": numpy.float32(0.5)}
        elif variant == "packed_byte" and (name.endswith("w_wind") or name.endswith("moment2_v")
                                           or name in ("wComponent", "wStdDev")):
            dtype, fill = "i1", numpy.int8(-128)
            atts = {"scale_factor": numpy.float32(0.02)}
        elif variant == "fill" and is_wind(name):
            fill = numpy.float32(-99.9)
        elif variant == "missing_value" and is_wind(name):
            atts = {"missing_value": numpy.float32(-99.9)}
        elif variant == "ubyte_quality" and is_quality(name):
            dtype = "u1"
        elif variant == "valid_range" and name.endswith(("v_wind", "vComponent")):
            atts = {"valid_range": numpy.array([-3, 3], "f4")}
        elif variant == "packed_float_missing" and name.endswith(("w_wind", "wComponent")):
            dtype, atts = "i2", {"scale_factor": numpy.float32(0.01),
                                 "missing_value": numpy.float32(-99.9)}
        elif variant == "string_scale" and name.endswith(("w_wind", "wComponent")):
            atts = {"scale_factor": "1"}
        units, change = converted(variant, name)
        if variant == "kelvin" and change is not None:
            dtype = "f8"
        if change is not None and var.dtype.kind == "f":
            fill = numpy.array(MISSING, dtype)  # the fixture's missing values stay missing
        data = var[:]
        if variant == "compound_w" and name.endswith(("w_wind", "wComponent")):
            pair = numpy.dtype([("a", "f4"), ("b", "f4")])
            if "pair_t" not in dst.cmptypes:
                dst.createCompoundType(pair, "pair_t")
            out = dst.createVariable(name, dst.cmptypes["pair_t"], var.dimensions)
            both = numpy.empty(data.shape, pair)
            both["a"], both["b"] = data, data
            out[:] = both
            continue
        if variant == "string_ids" and name in IDS:
            out = dst.createVariable(name, str, var.dimensions[:1])
            for k, chars in enumerate(data):
                out[k] = b"".join(c for c in chars if c != b"").decode("latin-1")
            continue
        out = dst.createVariable(name, dtype, var.dimensions, fill_value=fill)
        for key, value in atts.items():
            if isinstance(value, str):
                out.setncattr_string(key, value)
            else:
                out.setncattr(key, value)
        if variant == "string_scale":
            out.set_auto_maskandscale(False)  # the module would apply the text as a scale
        if units is not None:
            if variant == "knots_string":
                out.setncattr_string("units", units)
            else:
                out.setncattr("units", units)
            out.set_auto_maskandscale(False)
            data = numpy.where(data == MISSING, data, change(data.astype("f8")))
            out[:] = data.astype(dtype)
            continue
        if var.dtype.kind == "S":
            out.set_auto_chartostring(False)
            out[:] = data
            continue
        if variant == "missing_value" and is_wind(name):
            out.set_auto_maskandscale(False)
            data = numpy.where(data == MISSING, numpy.float32(-99.9), data)
        elif dtype != var.dtype or fill is not None:
            data = numpy.ma.masked_equal(data.astype("f8"), MISSING)
        out[:] = data
    root.close()


if __name__ == "__main__":
    main()
