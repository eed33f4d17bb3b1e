#!/usr/bin/env bash
# Whole-process benchmark of the netCDF grid writer: a grid of N x N values written to a netCDF
# grid file of the system's own layout (cdf_grid, built with the benchmarks) against nccopy
# writing the same grid (the file cdf_grid wrote, copied to a new file), timed in the same run
# in alternating pairs (bench/paired.py).  Both files are checked to hold the same data.
# Statistic: the median wall time of PAIRS pairs of each and the median of the pairs' ratios
# ours / nccopy (below 1 means ours is faster), with the least and largest ratio; beside it the
# median processor times and the median of their ratios.
# Usage: bench/cdf_write_vs_nccopy.sh [BUILD [PAIRS [N]]]   (default: build-bench, 9 pairs, 2000)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build-bench}" && pwd)
pairs=${2:-9}
n=${3:-2000}
work=$(mktemp -d /tmp/cdf_write_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$build/bench/cdf_grid" create "$n" "$work/grid.nc"
ours=("$build/bench/cdf_grid" create "$n" "$work/ours.nc")
peer=(nccopy "$work/grid.nc" "$work/peer.nc")
read -r wa wb r ca cb lo hi cr < <(/usr/bin/python3 "$top/bench/paired.py" "$pairs" "${ours[@]}" -- "${peer[@]}")
cmp -s "$work/ours.nc" "$work/grid.nc" || { echo "cdf_grid wrote another file the second time" >&2; exit 1; }
[ "$(ncdump "$work/ours.nc" | tail -n +2 | md5sum)" = "$(ncdump "$work/peer.nc" | tail -n +2 | md5sum)" ] ||
  { echo "the two files hold different data" >&2; exit 1; }
echo "a $n x $n grid to a netCDF grid file, medians of $pairs alternating pairs:"
printf '  ours %.1f ms (cpu %.1f), nccopy %.1f ms (cpu %.1f): ratio %.4f (%.4f-%.4f), cpu ratio %.4f\n' \
  "$wa" "$ca" "$wb" "$cb" "$r" "$lo" "$hi" "$cr"
printf '  files: ours %d bytes, nccopy %d bytes\n' "$(stat -c %s "$work/ours.nc")" \
  "$(stat -c %s "$work/peer.nc")"
