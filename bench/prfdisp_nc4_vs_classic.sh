#!/usr/bin/env bash
# Whole-process benchmark of prfdisp's batch time-height section over a netCDF-4 series against
# the same series in classic netCDF: prfgen writes the classic files, `nccopy -k nc4` their
# netCDF-4 twins under the same names, and prfdisp draws the same section to PostScript from
# each, timed in the same run in alternating pairs (bench/paired.py):
#   13 files    prfdisp -ba -de P,OUT.ps over 13 hourly files
#   200 files   prfdisp -ba -de P,OUT.ps -nh -199 over 200 files
# netCDF-4 files are read by the reader child of the run, whose processor time counts: prfdisp
# waits for it at its exit, and paired.py counts the children a process waited for.
# Statistic: the median wall and processor times of PAIRS pairs of each, and the medians of the
# pairs' ratios netCDF-4 / classic.  With CPU given, both run pinned to that one processor
# (taskset).
# Usage: bench/prfdisp_nc4_vs_classic.sh [BUILD [PAIRS [CPU]]]   (default: build-bench, 9 pairs,
# not pinned)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build-bench}" && pwd)
pairs=${2:-9}
cpu=${3:-}
pin=()
[ -n "$cpu" ] && pin=(taskset -c "$cpu")

work=$(mktemp -d /tmp/prfdisp_nc4_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$build/prfgen" -l station "$work/c13" >/dev/null
"$build/prfgen" -l station -n 200 "$work/c200" >/dev/null
for set in 13 200; do
  mkdir -p "$work/n$set/station"
  for f in "$work/c$set/station"/*.prf; do
    nccopy -k nc4 "$f" "$work/n$set/station/${f##*/}"
  done
done
station=PLTC2
last=2024051412
last200=2024052207

prfdisp=("${pin[@]}" "$build/prfdisp" -fp "$top/etc" -ba -ge 800x640 -id "$station")
c13=("${prfdisp[@]}" -dp "$work/c13/station" -de "P,$work/c13.ps" "$work/c13/station/$last.prf")
n13=("${prfdisp[@]}" -dp "$work/n13/station" -de "P,$work/n13.ps" "$work/n13/station/$last.prf")
c200=("${prfdisp[@]}" -nh -199 -dp "$work/c200/station" -de "P,$work/c200.ps"
      "$work/c200/station/$last200.prf")
n200=("${prfdisp[@]}" -nh -199 -dp "$work/n200/station" -de "P,$work/n200.ps"
      "$work/n200/station/$last200.prf")

# Each draws its picture once first: a run that fails is reported, not timed, and the twins
# draw the same picture.
for run in c13 n13 c200 n200; do
  declare -n cmd=$run
  "${cmd[@]}" >/dev/null || { echo "$run failed" >&2; exit 1; }
done
cmp -s "$work/c13.ps" "$work/n13.ps" || echo "note: the 13-file pictures differ" >&2
cmp -s "$work/c200.ps" "$work/n200.ps" || echo "note: the 200-file pictures differ" >&2

echo "time-height section of $station from netCDF-4 and classic twins, medians of $pairs" \
     "alternating pairs${cpu:+, both on processor $cpu}:"
echo "              wall ms: netCDF-4  classic  ratio   cpu ms: netCDF-4  classic  ratio"
row() {
  local name=$1 n=$2
  shift 2
  local a=("${@:1:$n}") b=("${@:$((n + 1))}")
  read -r wa wb r ca cb lo hi cr < <(/usr/bin/python3 "$top/bench/paired.py" "$pairs" "${a[@]}" -- "${b[@]}")
  printf '  %-10s %17.1f %8.1f %6.3f %17.1f %8.1f %6.3f\n' "$name" "$wa" "$wb" "$r" "$ca" "$cb" "$cr"
}
row "13 files" ${#n13[@]} "${n13[@]}" "${c13[@]}"
row "200 files" ${#n200[@]} "${n200[@]}" "${c200[@]}"
