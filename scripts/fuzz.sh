#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang and runs each for a bounded time, as
# many at once as there are processors.
# Usage: scripts/fuzz.sh [seconds per target, default 30]
# The tree (VYK_FUZZ_BUILD, default build-fuzz) is a sanitizer tree of its own, every source
# instrumented for coverage; only the targets and prfgen (which makes seeds) are built in it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
seconds=${1:-30}
scripts/deps.sh test
build=${VYK_FUZZ_BUILD:-build-fuzz}
scripts/configure.sh fuzz "$build"
targets=$(cd tests/fuzz && ls *.cpp 2>/dev/null | sed 's/\.cpp$//')
[ -n "$targets" ] || exit 0
cmake --build "$build" -j "$(nproc)" --target $targets prfgen
# The netCDF-4 seeds are made here: the sample files of 12 UTC in both layouts (prfgen) copied
# by nccopy -k nc4.
made="$build/seeds"
rm -rf "$made"
mkdir -p "$made/fuzz_cdf4"
"$build/prfgen" "$made/series" >/dev/null
for layout in station record; do
  nccopy -k nc4 "$made/series/$layout/2024051412.prf" "$made/fuzz_cdf4/$layout.nc4"
done
fuzz() {  # fuzz TARGET: runs it; on a failure prints the end of its log and fails
  local t=$1
  local corpus="$build/corpus/$t"
  # Crash, leak and slow-unit inputs are kept in the build directory, never in the sources.
  local artifacts="$build/artifacts/$t/"
  mkdir -p "$corpus" "$artifacts"
  # Seed inputs of a target (tests/fuzz/seeds/<target>, made from the test fixtures, and those
  # made above) are read beside its corpus.
  local seeds= d
  for d in "tests/fuzz/seeds/$t" "$made/$t"; do
    if [ -d "$d" ]; then seeds="$seeds $d"; fi
  done
  echo "fuzzing $t for ${seconds}s"
  "$build/tests/fuzz/$t" -max_total_time="$seconds" -print_final_stats=0 \
    -artifact_prefix="$artifacts" "$corpus" $seeds \
    2>"$build/$t.log" \
    || { tail -40 "$build/$t.log"; echo "fuzz target $t failed (inputs in $artifacts)"; return 1; }
}
# The targets run side by side, one per processor; the first failure stops the rest.
jobs=$(nproc)
failed=0
running=0
for t in $targets; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || { failed=1; break; }
    running=$((running - 1))
  fi
  fuzz "$t" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
[ "$failed" -eq 0 ] || exit 1
echo "fuzzing passed"
