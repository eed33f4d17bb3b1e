#!/usr/bin/env bash
# Configures one of the test command's build trees.
# Usage: scripts/configure.sh sanitize|fuzz|release DIR
#   sanitize  Debug with the address and undefined-behaviour sanitizers, built by clang and
#             linked by lld, with the tests
#   fuzz      the same, with every source also instrumented for libFuzzer's coverage, and the
#             libFuzzer targets (scripts/fuzz.sh).  The tests are not run in it: the coverage
#             hooks on every comparison make the library's own code two to three times as slow
#   release   Release, built by the default compiler (g++), where warnings are errors, with the
#             tests
# A tree's compiler cannot change: a sanitizer tree that another compiler configured is
# started afresh.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
kind=${1:?usage: scripts/configure.sh sanitize|fuzz|release DIR}
dir=${2:?usage: scripts/configure.sh sanitize|fuzz|release DIR}
case $kind in
  sanitize|fuzz)
    if [ -f "$dir/CMakeCache.txt" ] &&
       ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$dir/CMakeCache.txt"; then
      echo "configure.sh: $dir was configured with another compiler than clang: made afresh"
      rm -rf "$dir"
    fi
    # lld links the eighty instrumented programs in half the time of the default linker.  In
    # the tests' tree the library, the programs and the test drivers are compiled at -O1, as
    # the sanitizers advise: the tests then take a fifth less processor time, for a fifth more
    # time compiling the library (the test programs stay at -O0); the fuzz targets, which run
    # for seconds, keep -O0.  The programs are linked at fixed addresses: each of the
    # thousands of instrumented processes the tests start then has no half million relocations
    # to make.
    optimize=-O1
    [ "$kind" = sanitize ] || optimize=-O0
    CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_FLAGS_DEBUG="-g $optimize" "-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -no-pie" \
      -DVYK_SANITIZE=ON -DVYK_FUZZ=$([ "$kind" = fuzz ] && echo ON || echo OFF) \
      -DVYK_TESTS=ON -DVYK_BENCH=OFF >/dev/null ;;
  release)
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVYK_TESTS=ON -DVYK_BENCH=OFF \
      >/dev/null ;;
  *) echo "configure.sh: unknown tree $kind (sanitize, fuzz or release)" >&2; exit 2 ;;
esac
