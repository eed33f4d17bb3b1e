#!/usr/bin/env bash
# Configures a user's project that takes vyk as a subdirectory (parent/).
#   subdirectory_test.sh SOURCE_TREE C_COMPILER CXX_COMPILER MAKE_PROGRAM
set -euo pipefail
source=$1 cc=$2 cxx=$3 make=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake -S "$(dirname "$0")/parent" -B "$tmp" -G Ninja -DCMAKE_MAKE_PROGRAM="$make" \
      -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DVYK_SOURCE="$source"
