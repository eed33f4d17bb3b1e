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
"""
import sys

import netCDF4
import numpy

MISSING = -9999.0
WIND_PARTS = ("u_wind", "v_wind", "w_wind", "uComponent", "vComponent", "wComponent")


def is_wind(name):
    return name.endswith(WIND_PARTS) or name in WIND_PARTS


def is_quality(name):
    return name.endswith("qual_indicator") or name == "uvQualityCode"


def main():
    source, output, variant = sys.argv[1:4]
    src = netCDF4.Dataset(source)
    src.set_auto_maskandscale(False)
    dst = netCDF4.Dataset(output, "w", format="NETCDF4")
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
        out = dst.createVariable(name, dtype, var.dimensions, fill_value=fill)
        for key, value in atts.items():
            out.setncattr(key, value)
        data = var[:]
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
    dst.close()


if __name__ == "__main__":
    main()
