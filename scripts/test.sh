#!/usr/bin/env bash
# Builds two trees and runs every test in each under an X server of its own: Debug with the
# address and undefined-behaviour sanitizers, built by clang (build-test), and Release, built
# by g++, where warnings are errors (build-release).  Between the builds and the tests the
# libFuzzer targets are built in a third tree (build-fuzz) and each runs for a few seconds.
# Installs what is missing first.  Prints how long each step took.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

step_start=$SECONDS
step() {  # step NAME: the time of the step just ended
  echo "== $1: $((SECONDS - step_start)) s"
  step_start=$SECONDS
}

scripts/deps.sh test
step "dependencies"

debug=${VYK_TEST_BUILD:-build-test}
release=${VYK_RELEASE_BUILD:-build-release}
jobs=$(nproc)
scripts/configure.sh sanitize "$debug"
cmake --build "$debug" -j "$jobs"
step "Debug build (sanitizers)"
scripts/configure.sh release "$release"
cmake --build "$release" -j "$jobs"
step "Release build"

# Every file reader's fuzz target runs for a few seconds.
scripts/fuzz.sh "${VYK_FUZZ_SECONDS:-5}"
step "fuzz build and fuzzing"

# The tests that did not run (a fault that cannot be made here): how many, and why, from the
# message each gave when it skipped.
skipped() {  # skipped BUILD
  awk '
    /^[0-9]+\/[0-9]+ Testing: / { name = $3; why = ""; taking = 0; next }
    / Skipped$/ && name != "" { taking = 1; why = ""; next }
    taking && /^\[  SKIPPED \]/ { taking = 0; next }
    taking { why = why (why == "" ? "" : " ") $0; next }
    /^Skip regular expression found/ {
      if (why == "") why = "(no reason given)"
      count++; n[why]++; names[why] = names[why] "\n      " name
    }
    END {
      printf "%d test%s skipped\n", count, count == 1 ? "" : "s"
      for (w in n) printf "  %d: %s%s\n", n[w], w, names[w]
    }' "$1/Testing/Temporary/LastTest.log"
}

# The tests of a suite that share a process run in a shuffled order, the same in both trees: a
# seed chosen for this run (or VYK_TEST_SEED, to run an order again), which ctest passes on
# (tests/test_labels.cmake).
export VYK_TEST_SEED=${VYK_TEST_SEED:-$((RANDOM % 99999 + 1))}
echo "== tests shuffled with seed $VYK_TEST_SEED (run the same order again: VYK_TEST_SEED=$VYK_TEST_SEED scripts/test.sh)"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for build in "$debug" "$release"; do
  # Each test's time-out is its labels' (tests/test_labels.cmake), where most tests of a suite
  # are made one test, run in one process.  One test more runs than
  # there are processors: a score of tests spend most of their time waiting on timers (time
  # limits, stalled readers, the frame handshake), and on two processors two such tests side
  # by side would leave the machine idle.
  status=0
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    ctest --test-dir "$build" -j "$((jobs + 1))" --output-on-failure || status=$?
  echo "== tests in $build (seed $VYK_TEST_SEED): $(skipped "$build")"
  [ "$status" -eq 0 ] || exit "$status"
  step "tests in $build"
done
