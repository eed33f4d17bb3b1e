#!/usr/bin/env python3
"""No static constructors: reads the symbol tables of the folders' object files and fails on any
that holds a static initialiser (a _GLOBAL__sub_I_ function).  The compiler makes one for a file
whose namespace-scope objects need code at start-up: a dynamic initialiser, or a destructor to
register even where the value itself is constant.  Such code runs before main in an order the
linker chooses, so that a caller using the library from a static initialiser of its own would
meet the library's records unmade.  The library keeps its tables constexpr and its records
constant-initialised (constinit), or makes a record at its first use (a function-local static
behind one accessor).

Usage: static_init.py FOLDERS_FILE [--nm NM]
  FOLDERS_FILE is the folder list of the call-layering test (call_layering.py).
Exit status: 0 when no object file has a static initialiser, 1 when some have (each named),
2 when the input is wrong.
"""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from call_layering import display_file, read_folders  # noqa: E402

MARK = "_GLOBAL__sub_I_"


def static_initialisers(nm, objects):
    """The static initialisers the object files define: object file -> symbol names.  One run of
    nm reads them all (a run for each file costs its start-up a hundred times over)."""
    out = subprocess.run([nm, "-P", "-A", *objects], check=True, capture_output=True,
                         text=True).stdout
    found = {}
    for line in out.splitlines():
        obj, sep, symbol = line.rpartition(": ")
        fields = symbol.split()
        if sep and fields and fields[0].startswith(MARK):
            found.setdefault(obj, set()).add(fields[0])
    return {obj: sorted(names) for obj, names in found.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("folders_file")
    parser.add_argument("--nm", default="nm")
    args = parser.parse_args()

    try:
        folders = read_folders(args.folders_file)
        objects = []
        for folder in folders:
            if not folder.objects:
                raise ValueError(f"folder {folder.name} has no object files")
            objects += folder.objects
        found = static_initialisers(args.nm, objects)
    except (OSError, ValueError, subprocess.CalledProcessError) as err:
        print(f"static_init: {err}", file=sys.stderr)
        return 2

    for obj in sorted(found, key=display_file):
        print(f"static constructor in {display_file(obj)} ({', '.join(found[obj])}): a "
              f"namespace-scope object of it needs code at start-up; make it constexpr or "
              f"constinit, or a function-local static reached through one accessor",
              file=sys.stderr)
    if found:
        print(f"{len(found)} object files with static constructors", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
