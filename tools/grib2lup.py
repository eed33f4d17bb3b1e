#!/usr/bin/env python3
"""grib2lup: writes the GRIB edition-2 parameter table "grib2_var.lup" from the WMO code table
4.2 that the Debian package libeccodes-data ships.

    tools/grib2lup.py [-d /usr/share/eccodes/definitions] [-t 30] [-v etc/variable.lup] -o etc

Every parameter of the WMO disciplines of common use (0 meteorological, 1 hydrological, 2 land
surface, 10 oceanographic) in grib2/tables/T/4.2.D.C.table becomes one line

    centre discipline category parameter name units long-name

with centre 0 (any centre), the long name and units of the WMO table (units written as one
word: "kg m-2 s-1" as "kg/m2/s").  The name is the package's own abbreviation where the package
names the parameter (the table below: the names of variable.lup, so that the decoder gives the
product that variable's number); any other parameter is named by eccodes' short name
(grib2/shortName.def, a name it gives the parameter by its three numbers alone) when that name
is no abbreviation of variable.lup, else "g2.D.C.P".  A parameter whose name is not in
variable.lup keeps its own number, discipline*1000000 + category*1000 + parameter, unless
variable.lup numbers another variable so (then it has none).
"""
import argparse
import os
import re
import sys

DISCIPLINES = (0, 1, 2, 10)
LOCAL_FIRST = 192  # categories and parameters from 192 on are each centre's own

# The package's abbreviations of WMO edition-2 parameters (those of variable.lup).
PACKAGE_NAMES = {
    (0, 0, 0): "tmp", (0, 0, 1): "vtmp", (0, 0, 2): "pot", (0, 0, 3): "epot",
    (0, 0, 4): "tmax", (0, 0, 5): "tmin", (0, 0, 6): "dewp", (0, 0, 7): "depr",
    (0, 0, 8): "lapr", (0, 0, 9): "tmpa", (0, 0, 10): "lhtfl", (0, 0, 11): "shtfl",
    (0, 1, 0): "spfh", (0, 1, 1): "rhum", (0, 1, 2): "mixr", (0, 1, 3): "pwat",
    (0, 1, 4): "vapp", (0, 1, 5): "satd", (0, 1, 6): "evp", (0, 1, 7): "prate",
    (0, 1, 8): "apcp", (0, 1, 9): "ncpcp", (0, 1, 10): "acpcp", (0, 1, 11): "snod",
    (0, 1, 13): "weasd",
    (0, 2, 0): "wdir", (0, 2, 1): "wspd", (0, 2, 2): "uwnd", (0, 2, 3): "vwnd",
    (0, 2, 4): "stfn", (0, 2, 5): "vpot", (0, 2, 8): "vvel", (0, 2, 9): "dzdt",
    (0, 2, 10): "absv", (0, 2, 11): "absd", (0, 2, 12): "relv", (0, 2, 13): "reld",
    (0, 2, 14): "pvort", (0, 2, 17): "uflx", (0, 2, 18): "vflx",
    (0, 3, 0): "pres", (0, 3, 1): "prmsl", (0, 3, 2): "ptend", (0, 3, 3): "icaht",
    (0, 3, 4): "gp", (0, 3, 5): "hgt", (0, 3, 6): "dist", (0, 3, 7): "hstdv",
    (0, 3, 8): "presa", (0, 3, 9): "gpa", (0, 3, 10): "den",
    (0, 4, 0): "nswrs", (0, 4, 1): "nswrt", (0, 4, 3): "glrad", (0, 4, 4): "brtmp",
    (0, 5, 0): "nlwrs", (0, 5, 1): "nlwrt",
    (0, 6, 1): "tcdc", (0, 6, 2): "cdcon", (0, 6, 3): "lcdc", (0, 6, 4): "mcdc",
    (0, 6, 5): "hcdc", (0, 6, 6): "cwat",
    (0, 7, 0): "pli", (0, 7, 6): "cape", (0, 7, 7): "cin", (0, 7, 8): "hlcy",
    (0, 7, 10): "lftx", (0, 7, 11): "blftx",
    (0, 19, 0): "vis", (0, 19, 1): "albdo",
    (2, 0, 0): "land", (2, 0, 1): "sfcr",
    (10, 0, 3): "htsgw", (10, 2, 0): "icec", (10, 2, 1): "icetk", (10, 3, 0): "wtmp",
    (10, 4, 15): "wtmp",
}

# Units the WMO table writes in words, as one word.
UNIT_WORDS = {"degree true": "deg", "degree": "deg", "degrees": "deg", "numeric": "Numeric",
              "proportion": "Proportion"}
TABLE_LINE = re.compile(r"^(\d+)\s+(\d+)\s+(.*?)\s*$")


def units_word(text):
    """The units of the WMO table as one word: "kg m-2 s-1" as "kg/m2/s", "/s" as "1/s"."""
    text = text.strip()
    if not text:
        return "-"
    low = text.lower()
    if low in UNIT_WORDS:
        return UNIT_WORDS[low]
    if low.startswith("code table") or low.startswith("flag table"):
        return "code"
    top, bottom = [], []
    for token in text.split():
        m = re.fullmatch(r"([A-Za-z%]+)(-?\d+)?", token)
        if not m:
            if "/" in token or not token.isalpha():
                top.append(token)
                continue
            return "_".join(text.split())
        base, power = m.group(1), m.group(2)
        if power and power.startswith("-"):
            p = power[1:]
            bottom.append(base + ("" if p == "1" else p))
        else:
            top.append(base + (power or ""))
    word = "".join(top) if top else ("1" if bottom else "-")
    if word.startswith("/"):
        word = "1" + word
    for b in bottom:
        word += "/" + b
    return word


def name_and_units(text):
    """The long name and the units of a table line's text: the units are the last bracket."""
    m = re.fullmatch(r"(.*?)\s*\(([^()]*)\)\s*", text)
    if not m or not m.group(1):
        return text.strip(), "-"
    return m.group(1).strip(), units_word(m.group(2))


def short_names(path):
    """eccodes' short names of parameters given by discipline, category and number alone."""
    names = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    for m in re.finditer(r"'([^']+)'\s*=\s*\{([^}]*)\}", text):
        keys = dict(re.findall(r"(\w+)\s*=\s*(-?\d+)\s*;", m.group(2)))
        if set(keys) != {"discipline", "parameterCategory", "parameterNumber"}:
            continue
        k = (int(keys["discipline"]), int(keys["parameterCategory"]),
             int(keys["parameterNumber"]))
        names.setdefault(k, m.group(1))
    return names


def variable_abbreviations(path):
    abbrs = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if len(words) >= 2:
                abbrs.add(words[1].lower())
    return abbrs


def package_abbreviations(path, names, tool):
    """The abbreviations of variable.lup (lower case); the converter `tool` stops with status 1
    when one of its names is not among them."""
    abbrs = variable_abbreviations(path)
    missing = [n for n in names if n.lower() not in abbrs]
    if missing:
        sys.exit(tool + ": names not in variable.lup: " + " ".join(sorted(set(missing))))
    return abbrs


def short_or(short, abbrs, fallback):
    """eccodes' short name when it is a name and no abbreviation of variable.lup, else the
    fallback (so that no parameter takes another's number)."""
    if not re.fullmatch(r"[A-Za-z0-9_.]{1,19}", short) or short.lower() in abbrs:
        return fallback
    return short


def numbered_files(folder, pattern, keep):
    """The numbers n of the files of folder whose names match pattern (a regular expression with
    one group of digits, n) and for which keep(n) holds, in order."""
    found = []
    for f in os.listdir(folder):
        m = re.fullmatch(pattern, f)
        if m and keep(int(m.group(1))):
            found.append(int(m.group(1)))
    return sorted(found)


def table_lines(path, line):
    """The matches of the regular expression line on the lines of a table file, comments
    passed over."""
    with open(path, encoding="utf-8", errors="replace") as f:
        for text in f:
            m = line.match(text)
            if m and not text.startswith("#"):
                yield m


def rows(defs, version, abbrs):
    tables = os.path.join(defs, "grib2", "tables", str(version))
    short = short_names(os.path.join(defs, "grib2", "shortName.def"))
    out = []
    for disc in DISCIPLINES:
        for cat in numbered_files(tables, r"4\.2\.%d\.(\d+)\.table" % disc,
                                  lambda c: c < LOCAL_FIRST):
            path = os.path.join(tables, "4.2.%d.%d.table" % (disc, cat))
            for m in table_lines(path, TABLE_LINE):
                param, text = int(m.group(1)), m.group(3)
                if param >= LOCAL_FIRST or text.lower() in ("missing", "reserved"):
                    continue
                lname, units = name_and_units(text)
                key = (disc, cat, param)
                name = PACKAGE_NAMES.get(key) or short_or(short.get(key, ""), abbrs,
                                                          "g2.%d.%d.%d" % key)
                out.append((disc, cat, param, name, units[:29], lname[:79]))
    return out


HEADER = """\
# GRIB edition 2 parameters, one a line:
#   centre discipline category parameter name units long-name
# centre 0: any centre.  Written by tools/grib2lup.py from WMO GRIB2 code table
# 4.2 (disciplines 0 meteorological, 1 hydrological, 2 land surface, 10
# oceanographic) as in the files 4.2.*.table of libeccodes-data's
# /usr/share/eccodes/definitions/grib2/tables/%s.  Names are the system's
# variable abbreviations (variable.lup) where it names the parameter; others
# are eccodes' short names (grib2/shortName.def) or g2.D.C.P, and such a
# parameter keeps its own number.
"""


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("-d", default="/usr/share/eccodes/definitions")
    ap.add_argument("-t", default="30", help="version of the WMO tables")
    ap.add_argument("-v", default=None, help="variable.lup (default: OUTDIR/variable.lup)")
    ap.add_argument("-o", required=True, help="output folder")
    a = ap.parse_args()
    abbrs = package_abbreviations(a.v or os.path.join(a.o, "variable.lup"),
                                  PACKAGE_NAMES.values(), "grib2lup")
    table = rows(a.d, a.t, abbrs)
    if not table:
        sys.exit("grib2lup: no parameters in %s, version %s" % (a.d, a.t))
    with open(os.path.join(a.o, "grib2_var.lup"), "w", encoding="utf-8") as f:
        f.write(HEADER % a.t)
        for disc, cat, param, name, units, lname in table:
            f.write("0 %d %d %d %s %s %s\n" % (disc, cat, param, name, units, lname))
    return 0


if __name__ == "__main__":
    sys.exit(main())
