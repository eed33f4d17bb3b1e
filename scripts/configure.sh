#!/usr/bin/env bash
# Configures one of the test command's build trees.
# Usage: scripts/configure.sh sanitize|release DIR
#   sanitize  Debug with the address and undefined-behaviour sanitizers, built by clang and
#             linked by lld, with the tests and the libFuzzer targets (scripts/test.sh and
#             scripts/fuzz.sh share it)
#   release   Release, built by the default compiler (g++), where warnings are errors, with the
#             tests
# A tree's compiler cannot change: a sanitizer tree that another compiler configured is
# started afresh.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
kind=${1:?usage: scripts/configure.sh sanitize|release DIR}
dir=${2:?usage: scripts/configure.sh sanitize|release DIR}
case $kind in
  sanitize)
    if [ -f "$dir/CMakeCache.txt" ] &&
       ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$dir/CMakeCache.txt"; then
      echo "configure.sh: $dir was configured with another compiler than clang: made afresh"
      rm -rf "$dir"
    fi
    # lld links the eighty instrumented programs in half the time of the default linker.
    CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DVYK_SANITIZE=ON -DVYK_FUZZ=ON -DVYK_TESTS=ON \
      -DVYK_BENCH=OFF >/dev/null ;;
  release)
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVYK_TESTS=ON -DVYK_BENCH=OFF \
      >/dev/null ;;
  *) echo "configure.sh: unknown tree $kind (sanitize or release)" >&2; exit 2 ;;
esac
