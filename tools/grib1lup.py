#!/usr/bin/env python3
"""grib1lup: writes the GRIB edition-1 table of the centres' own parameters "grib1_var.lup" from
the local code tables 2 that the Debian package libeccodes-data ships.

    tools/grib1lup.py [-d /usr/share/eccodes/definitions] [-v etc/variable.lup] -o etc

Every parameter of ECMWF's local code tables 2 (grib1/2.98.T.table, table versions T from 128
on) becomes one line

    centre table parameter name units long-name

with centre 98, the table's long name and its units in the system's style ("kg m**-2 s**-1"
as "kg/m^2/s"; "~" and "dimensionless" as "-", no units).  ECMWF's tables are the ones other
centres write under a version, parameter by parameter, as eccodes reads them; a parameter that
a centre numbers in a table of its own (a file grib1/2.C.T.table, or a parameter of eccodes'
concepts of the centre, grib1/localConcepts/ABBR/paramId.def) is declared by a line named "-",
so that it is never read as ECMWF's:

    centre table parameter - - own parameter, not held  The name is the package's own
abbreviation where the package names the parameter with the same quantity in the same units
(the table below: names of variable.lup, so that the decoder gives the product that variable's
number); any other parameter is named by eccodes' short name when that name is no abbreviation
of variable.lup, else "g1.T.P".  A parameter whose name is not in variable.lup gets a number of
its own from its centre, table and parameter (1000000000 + centre*1000000 + table*1000 +
parameter), which no other numbering gives.
"""
import argparse
import os
import re
import sys

from grib2lup import numbered_files, package_abbreviations, short_or, table_lines

ECMWF = 98
LOCAL_FIRST = 128  # table versions from 128 on are the centres' own

# The package's abbreviations of ECMWF parameters that are the same quantity in the same units
# as a variable of variable.lup.  (ECMWF's temperature, winds, geopotential, pressures,
# humidity, fluxes and precipitation of table 128 are renumbered by the decoder itself.)
PACKAGE_NAMES = {
    (128, 3): "pot",      # potential temperature, K
    (128, 10): "wspd",    # wind speed, m/s
    (128, 31): "icec",    # sea-ice area fraction, 0-1
    (128, 34): "wtmp",    # sea surface temperature, K
    (128, 54): "pres",    # pressure, Pa
    (128, 59): "cape",    # convective available potential energy, J/kg
    (128, 60): "pvort",   # potential vorticity, K m^2/kg/s
    (128, 133): "spfh",   # specific humidity, kg/kg
    (128, 137): "pwat",   # total column water vapour, kg/m^2
    (128, 138): "relv",   # vorticity (relative), /s
    (128, 155): "reld",   # divergence, /s
    (128, 156): "hgt",    # geopotential height, gpm
    (128, 170): "tsoil",  # soil temperature level 2, K
    (128, 183): "tsoil",  # soil temperature level 3, K
    (128, 236): "tsoil",  # soil temperature level 4, K
    (228, 1): "cin",      # convective inhibition, J/kg
}

# Units the tables write in words or as ranges, in the system's style ("-": none).
UNIT_WORDS = {
    "~": "-", "dimensionless": "-", "various": "-", "(0 - 1)": "0-1", "proportion": "0-1",
    "(-1 to 1)": "-1..1", "deg c": "C", "degrees c": "C", "degree true": "deg",
    "degrees": "deg", "deg": "deg", "radians": "rad", "hour": "h",
    "m of water equivalent": "m(w.e.)", "m of water equivalent s**-1": "m(w.e.)/s",
    "m of water s**-1": "m(water)/s", "kg m**-3 -1000": "kg/m^3",
    "millimetres*100 + number of stations": "-",
}
UNITS_MAX = 14   # the units text of a grid record
LINE = re.compile(r"^(\d+)\s+(\S+)\s+(.*?)\s*$")


def units_word(text):
    """The units of a table line in the system's style: "kg m**-2 s**-1" as "kg/m^2/s"."""
    text = text.strip()
    low = text.lower()
    if low in UNIT_WORDS:
        return UNIT_WORDS[low]
    per_step = low.endswith(" per time step")
    if per_step:
        text = text[:-len(" per time step")]
    text = re.sub(r"\bdeg(rees)? ?C\b", "C", text)
    top, bottom = [], []
    for token in text.split():
        m = re.fullmatch(r"([A-Za-z%]+)(?:\*\*(-?\d+))?", token)
        if not m:
            return "_".join(text.split())[:UNITS_MAX]
        base, power = m.group(1), m.group(2)
        if power and power.startswith("-"):
            p = power[1:]
            bottom.append(base + ("" if p == "1" else "^" + p))
        else:
            top.append(base + ("^" + power if power else ""))
    word = "*".join(top)  # "/s" for s**-1 alone, as edition 1's units are written
    for b in bottom:
        word += "/" + b
    if per_step:
        word += "/step"
    return word[:UNITS_MAX]


# Words the tables shorten to their first letters and a full stop, that a long name spells out
# (word: how many letters the tables keep).
SHORTENED_WORDS = {"specific": 4}
SHORTENED = {word[:kept] + ".": word for word, kept in SHORTENED_WORDS.items()}


def spelled_out(lname):
    """A long name with the tables' shortened words written in full."""
    return " ".join(SHORTENED.get(w, w) for w in lname.split())


def name_and_units(text):
    """The long name and the units of a line's text: the units are the last bracket (which may
    hold a bracket itself)."""
    m = re.fullmatch(r"(.*?)\s*\(((?:[^()]|\([^()]*\))*)\)\s*", text)
    if not m or not m.group(1):
        return spelled_out(text), "-"
    return spelled_out(m.group(1)), units_word(m.group(2))


def rows(defs, abbrs):
    folder = os.path.join(defs, "grib1")
    out = []
    for table in numbered_files(folder, r"2\.%d\.(\d+)\.table" % ECMWF,
                                lambda t: t >= LOCAL_FIRST):
        for m in table_lines(os.path.join(folder, "2.%d.%d.table" % (ECMWF, table)), LINE):
            param, short, text = int(m.group(1)), m.group(2), m.group(3)
            lname, units = name_and_units(text)
            if short == "~" or not lname or lname.lower().startswith("reserved"):
                continue
            name = PACKAGE_NAMES.get((table, param)) or short_or(short, abbrs,
                                                                 "g1.%d.%d" % (table, param))
            out.append((ECMWF, table, param, name, units, lname[:79]))
    return out


HEADER = """\
# GRIB edition 1 parameters of the centres' own code tables 2 (table
# versions 128 and up), one a line:
#   centre table parameter name units long-name
# Written by tools/grib1lup.py from ECMWF's local code tables 2 as in the
# files 2.98.*.table of libeccodes-data's /usr/share/eccodes/definitions/grib1.
# ECMWF's tables are read for its products, for those of centres that name
# it their sub-centre, and, parameter by parameter, for those of any centre
# that numbers no parameter so of its own; a line named "-" declares a
# centre's own parameter, which this file does not hold (from eccodes'
# grib1/2.C.T.table files and concepts, grib1/localConcepts).  Names are
# the system's variable abbreviations (variable.lup) where it names the
# quantity in the same units; others are eccodes' short names or g1.T.P,
# and such a parameter has a number of its own.  Units "-": none.
"""


def centre_numbers(defs):
    """eccodes' centre abbreviations (common/c-11.table) and their numbers, the first of each."""
    numbers = {}
    with open(os.path.join(defs, "common", "c-11.table"), encoding="utf-8",
              errors="replace") as f:
        for line in f:
            words = line.split()
            if len(words) >= 2 and words[0].isdigit():
                numbers.setdefault(words[1], int(words[0]))
    return numbers


def own_parameters(defs):
    """(centre, version, parameter) of the parameters of versions from 128 on that centres other
    than ECMWF number in tables of their own, in eccodes' definitions."""
    folder = os.path.join(defs, "grib1")
    own = set()
    for f in os.listdir(folder):
        m = re.fullmatch(r"2\.(\d+)\.(\d+)\.table", f)
        if not m or int(m.group(1)) in (0, ECMWF) or int(m.group(2)) < LOCAL_FIRST:
            continue
        with open(os.path.join(folder, f), encoding="utf-8", errors="replace") as t:
            for line in t:
                p = re.match(r"\s*(\d+)\s", line)
                if p and int(p.group(1)) < 256:
                    own.add((int(m.group(1)), int(m.group(2)), int(p.group(1))))
    numbers = centre_numbers(defs)
    concepts = os.path.join(folder, "localConcepts")
    for abbr in sorted(os.listdir(concepts)):
        path = os.path.join(concepts, abbr, "paramId.def")
        if abbr not in numbers or numbers[abbr] == ECMWF or not os.path.exists(path):
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for m in re.finditer(r"\{([^}]*)\}", text):
            keys = dict(re.findall(r"(\w+)\s*=\s*(-?\d+)\s*;", m.group(1)))
            v, p = int(keys.get("table2Version", -1)), int(keys.get("indicatorOfParameter", -1))
            if v >= LOCAL_FIRST and 0 <= p < 256:
                own.add((numbers[abbr], v, p))
    return sorted(own)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("-d", default="/usr/share/eccodes/definitions")
    ap.add_argument("-v", default=None, help="variable.lup (default: OUTDIR/variable.lup)")
    ap.add_argument("-o", required=True, help="output folder")
    a = ap.parse_args()
    abbrs = package_abbreviations(a.v or os.path.join(a.o, "variable.lup"),
                                  PACKAGE_NAMES.values(), "grib1lup")
    table = rows(a.d, abbrs)
    if not table:
        sys.exit("grib1lup: no local tables in %s" % a.d)
    with open(os.path.join(a.o, "grib1_var.lup"), "w", encoding="utf-8") as f:
        f.write(HEADER)
        for centre, tab, param, name, units, lname in table:
            f.write("%d %d %d %s %s %s\n" % (centre, tab, param, name, units, lname))
        for centre, tab, param in own_parameters(a.d):
            f.write("%d %d %d - - own parameter, not held\n" % (centre, tab, param))
    return 0


if __name__ == "__main__":
    sys.exit(main())
