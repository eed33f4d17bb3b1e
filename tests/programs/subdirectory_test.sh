#!/usr/bin/env bash
# Configures a user's project that takes vyk as a subdirectory (parent/), in Release as a user
# builds it, and checks what vyk hands it: vyk's sources compile without -Werror (a newer
# compiler's new warning must not break the parent's build), and the parent's sources see vyk's
# public headers as <vyk/NAME.h> and none of its source folders (a parent's "grib_internal.h" or
# "map.h" stays its own).
#   subdirectory_test.sh SOURCE_TREE C_COMPILER CXX_COMPILER MAKE_PROGRAM
set -euo pipefail
source=$1 cc=$2 cxx=$3 make=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake -S "$(dirname "$0")/parent" -B "$tmp" -G Ninja -DCMAKE_MAKE_PROGRAM="$make" \
      -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DVYK_SOURCE="$source" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
cd "$tmp"
printf '#include "grib_internal.h"\n' >internal.cpp
printf '#include "map.h"\n' >bare.cpp
printf '#include <vyk/grd_file.h>\n#include <vyk/map.h>\n' >public.cpp
# Row: probe|expected (compiles, or the text of the compiler's refusal).
python3 - "$source/src" "$source/examples/grib2_contour.cpp" <<'PY'
import json, shlex, subprocess, sys
src, parent_source = sys.argv[1], sys.argv[2]
commands = json.load(open("compile_commands.json"))
vyk = [c for c in commands if c["file"].startswith(src + "/")]
if not vyk:
    sys.exit("subdirectory_test: no vyk source in the compile commands")
for c in vyk:
    if "-Werror" in shlex.split(c["command"]):
        sys.exit("subdirectory_test: vyk's %s compiles with -Werror" % c["file"])
own = [c for c in commands if c["file"] == parent_source]
if len(own) != 1:
    sys.exit("subdirectory_test: no compile command of the parent's own source")
words = shlex.split(own[0]["command"])
cut = []
skip = False
for w in words:
    if skip:
        skip = False
    elif w == "-o":
        skip = True
    elif w not in ("-c", parent_source):
        cut.append(w)
rows = [("public.cpp", None), ("internal.cpp", "grib_internal.h"), ("bare.cpp", "map.h")]
for probe, refusal in rows:
    r = subprocess.run(cut + ["-fsyntax-only", probe], capture_output=True, text=True)
    if refusal is None and r.returncode != 0:
        sys.exit("subdirectory_test: %s does not compile in the parent:\n%s" % (probe, r.stderr))
    if refusal is None:
        continue
    # The header not found, in g++'s words or clang's.
    missing = (refusal + ": No such file", "'" + refusal + "' file not found")
    if r.returncode == 0 or not any(m in r.stderr for m in missing):
        sys.exit("subdirectory_test: %s reaches vyk's source folders:\n%s" % (probe, r.stderr))
print("subdirectory_test: %d vyk sources without -Werror; the parent sees <vyk/...> alone"
      % len(vyk))
PY
