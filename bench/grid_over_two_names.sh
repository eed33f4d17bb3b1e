#!/usr/bin/env bash
# Whole-process benchmark of an output written in place: an 80 MB binary grid file copied over
# an existing file of two names (`grid_tool copy big.grd binary out.grd`, run in etc/), which
# the output layer writes in place (it keeps the bytes it writes over until the output is
# whole), by two builds timed in the same run in alternating pairs (bench/paired.py): AFTER
# (e.g. this tree's) and BEFORE (e.g. main's).  Both builds need the test tools
# (-DVYK_TESTS=ON); AFTER also the benchmarks (-DVYK_BENCH=ON), whose cdf_grid makes the input.
# Each copy is checked to leave the output whole under both names.
# Statistic: the median wall and processor times of PAIRS pairs, the median of the pairs'
# ratios after / before (wall, with the least and largest; processor), and the largest peak
# resident memory of each.
# Usage: bench/grid_over_two_names.sh AFTER_BUILD BEFORE_BUILD [PAIRS [N]]
#        (default: 9 pairs, N = 4472: a grid of N x N values, 80 MB)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
after=$(cd "$1" && pwd)
before=$(cd "$2" && pwd)
pairs=${3:-9}
n=${4:-4472}
work=$(mktemp -d /tmp/grid_over_two_names.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$top/etc"
"$after/bench/cdf_grid" create "$n" "$work/big.nc"
"$after/tests/tools/grid_tool" copy "$work/big.nc" binary "$work/big.grd" >/dev/null
cp "$work/big.grd" "$work/out.grd"
ln "$work/out.grd" "$work/other.grd"
a=("$after/tests/tools/grid_tool" copy "$work/big.grd" binary "$work/out.grd")
b=("$before/tests/tools/grid_tool" copy "$work/big.grd" binary "$work/out.grd")
read -r wa wb r ca cb lo hi cr ma mb < <(/usr/bin/python3 "$top/bench/paired.py" --memory "$pairs" "${a[@]}" -- "${b[@]}")
cmp -s "$work/out.grd" "$work/big.grd" || { echo "the copy is not the input" >&2; exit 1; }
[ "$(stat -c %i "$work/out.grd")" = "$(stat -c %i "$work/other.grd")" ] ||
  { echo "the output lost its second name" >&2; exit 1; }
echo "a $n x $n binary grid file ($(stat -c %s "$work/big.grd") bytes) over a file of two names, medians of $pairs alternating pairs:"
printf '  after %.1f ms (cpu %.1f, peak %.1f MiB), before %.1f ms (cpu %.1f, peak %.1f MiB)\n' \
  "$wa" "$ca" "$ma" "$wb" "$cb" "$mb"
printf '  ratio after / before: wall %.4f (%.4f-%.4f), cpu %.4f, peak memory %.4f\n' \
  "$r" "$lo" "$hi" "$cr" "$(awk -v a="$ma" -v b="$mb" 'BEGIN { print a / b }')"
