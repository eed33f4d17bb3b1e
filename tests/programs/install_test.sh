#!/usr/bin/env bash
# The install as a user takes it: installs the built tree into a new prefix, checks what went
# where (each public header compiles on its own), builds the example program against it with
# find_package(vyk) and with pkg-config, runs both on a GRIB2 file, runs the installed prfdisp
# and the example installed beside it from an empty folder without -fp, and a program that lacks
# the lookup files.  In a Release tree, also a shared build as the README installs it: its
# SONAME, and the example without -fp against it, installed where it was configured to go and
# moved elsewhere.
#   install_test.sh BUILD_TREE SOURCE_TREE PRFGEN CXX_COMPILER MAKE_PROGRAM BUILD_TYPE [LAUNCHER]
set -euo pipefail
build=$1 source=$2 prfgen=$3 cxx=$4 make=$5 build_type=$6 launcher=${7:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
fail() { echo "install_test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

# The layout: the library, the public headers (no internal one, none that includes Xlib), the
# program, the lookup files, the CMake package and vyk.pc.
for f in lib/libvyk.a include/vyk/vyk.h include/vyk/vykgrd.h bin/prfdisp \
         lib/cmake/vyk/vykConfig.cmake lib/cmake/vyk/vykConfigVersion.cmake \
         lib/cmake/vyk/vykTargets.cmake lib/pkgconfig/vyk.pc; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
diff -r "$source/etc" "$prefix/share/vyk/etc" >/dev/null || fail "share/vyk/etc differs from etc"
ls "$prefix/include/vyk" | grep -q '_internal\.h$' && fail "an internal header is installed"
# The headers installed are the public ones, those the build tree shows a parent project.
[ "$(ls "$prefix/include/vyk")" = "$(ls "$build/include/vyk")" ] || \
  fail "the headers installed are not the public headers of the build tree"
grep -lE '#include *[<"](X11/|.*_internal\.h)' "$prefix"/include/vyk/*.h && \
  fail "a public header includes Xlib or an internal header"
# Every public header compiles on its own with the install's include folder alone.
export cxx prefix
ls "$prefix/include/vyk" | xargs -P 2 -I{} sh -c \
  'echo "#include <vyk/{}>" | "$cxx" -std=c++20 -fsyntax-only -I"$prefix/include" -x c++ - ||
   { echo "install_test: <vyk/{}> does not compile on its own" >&2; exit 255; }' || \
  fail "a header does not compile on its own"

# The example, built both ways.
cmake -S "$source/examples" -B "$tmp/cmake" -G Ninja -DCMAKE_MAKE_PROGRAM="$make" \
      -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$tmp/cmake" >/dev/null || fail "the example does not build with find_package"
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
read -ra flags <<<"$(pkg-config --cflags --static --libs vyk)"
mkdir "$tmp/pkgconfig"
"$cxx" -std=c++20 -o "$tmp/pkgconfig/grib2_contour" "$source/examples/grib2_contour.cpp" "${flags[@]}" || \
  fail "the example does not build with pkg-config"

grib=$source/tests/data/grib2/CMC_glb_TMP_ISBL_1_latlon.24x.24_2021051800_P000.grib2
# The example's picture and the gradient it prints: example PROGRAM PICTURE [ARGUMENTS...].
example() {
  local program=$1 picture=$2 out
  shift 2
  out=$("$program" "$@" -de "P,$picture" "$grib") || fail "$picture: the example failed"
  [[ $out == *"1 mb Temperature (K): northward gradient from "*" to "*" K per 100 km" ]] || \
    fail "$picture: no gradient printed: $out"
  head -c 4 "$picture" | grep -q '^%!PS' || fail "$picture: no PostScript written"
}
# Two pictures of the example are the same drawing.
same_picture() {
  cmp -s <(grep -v CreationDate "$1") <(grep -v CreationDate "$2") || fail "$3"
}
mkdir "$tmp/run"
cd "$tmp/run"
for way in cmake pkgconfig; do
  example "$tmp/$way/grib2_contour" "$way.ps" -fp "$prefix/share/vyk/etc"
done
same_picture cmake.ps pkgconfig.ps "the two builds drew different plots"
"$tmp/pkgconfig/grib2_contour" -h | grep -q "grib2_contour syntax" || fail "the example has no help"
if "$tmp/pkgconfig/grib2_contour" -zz "$grib" 2>"$tmp/err"; then
  fail "the example took an unknown option"
fi
grep -q "usage: grib2_contour" "$tmp/err" || fail "the example does not name its usage"

# The installed prfdisp finds the installed lookup files from an empty folder, and so does a
# program built on the static library and installed beside it.
"$prfgen" -n 3 -l station "$tmp/series" >/dev/null
cp "$tmp/cmake/grib2_contour" "$prefix/bin/"
mkdir "$tmp/empty"
cd "$tmp/empty"
"$prefix/bin/prfdisp" -ba -dp "$tmp/series/station" -id LMNO2 -de "P,$tmp/section.ps" \
    2024051402.prf || fail "the installed prfdisp failed"
head -c 4 "$tmp/section.ps" | grep -q '^%!PS' || fail "the installed prfdisp drew nothing"
example "$prefix/bin/grib2_contour" "$tmp/run/installed.ps"
same_picture "$tmp/run/installed.ps" "$tmp/run/cmake.ps" \
  "the installed example without -fp drew another plot"
# A program of the build tree, not installed (a parent project's that builds vyk as its
# subdirectory, as vyk's own), takes the lookup files of vyk's source tree.
env -u vykfile "$build/prfdisp" -ba -dp "$tmp/series/station" -id LMNO2 \
    -de "P,$tmp/tree.ps" 2024051402.prf || fail "prfdisp of the build tree found no lookup files"
head -c 4 "$tmp/tree.ps" | grep -q '^%!PS' || fail "prfdisp of the build tree drew nothing"
[ -z "$(ls -A "$tmp/empty")" ] || fail "the programs left files in the working folder"
# A working folder's own lookup files come before the installed ones though it holds no
# name_conv: its colour table (every colour another) gives another picture, and a copy of the
# installed one the same picture.
mkdir "$tmp/own" "$tmp/copy"
sed 's/#[0-9A-Fa-f]\{6\}/#808000/' "$prefix/share/vyk/etc/vyk.clr" >"$tmp/own/vyk.clr"
cp "$prefix/share/vyk/etc/vyk.clr" "$tmp/copy/vyk.clr"
(cd "$tmp/own" && example "$prefix/bin/grib2_contour" "$tmp/run/own.ps")
(cd "$tmp/copy" && example "$prefix/bin/grib2_contour" "$tmp/run/copy.ps")
same_picture "$tmp/run/copy.ps" "$tmp/run/cmake.ps" \
  "the example beside a copy of the installed colour table drew another plot"
cmp -s <(grep -v CreationDate "$tmp/run/own.ps") <(grep -v CreationDate "$tmp/run/cmake.ps") && \
  fail "the example took the installed colour table over the working folder's"
# A program that lacks its lookup files is told so by its plotting call, which returns: the
# program goes on (the gradient printed after it) and ends as it chooses (status 1), writing
# no picture.
status=0
out=$("$tmp/cmake/grib2_contour" -fp "$tmp/empty" -de "P,$tmp/none.ps" "$grib" 2>"$tmp/err") || \
    status=$?
[ "$status" -eq 1 ] || fail "the example without lookup files: status $status, 1 wanted"
grep -q "CLR_read_table: no colour table vyk.clr in the file path $tmp/empty" "$tmp/err" || \
  fail "the example without lookup files: no message"
grep -q "grib2_contour: the field was not drawn" "$tmp/err" || \
  fail "the example without lookup files: the plotting call did not return to it"
[[ $out == *"northward gradient from "* ]] || \
  fail "the example without lookup files did not go on after the plotting call: $out"
[ ! -e "$tmp/none.ps" ] || fail "the example without lookup files wrote a picture"
# Without them prfdisp ends as before: status 10 and the message.
mv "$prefix/share/vyk/etc" "$prefix/share/vyk/etc.away"
status=0
"$prefix/bin/prfdisp" -ba -dp "$tmp/series/station" -id LMNO2 -de "P,$tmp/none.ps" \
    2024051402.prf 2>"$tmp/err" || status=$?
[ "$status" -eq 10 ] || fail "prfdisp without lookup files: status $status, 10 wanted"
grep -q "no name_conv in the file path" "$tmp/err" || fail "prfdisp without lookup files: no message"

# A shared build, as the README installs it (configured for its prefix), once per test run:
# in the Release tree.  What it checks is the install (the SONAME, the lookup files found from
# the library's folder), not the code, which the Release tree's own tests run at -O3: it is
# compiled without optimisation, in a third of the time, and only the library and prfdisp.
if [ "$build_type" != Release ]; then
  echo "install_test: done"
  exit 0
fi
shared=$tmp/shared
cmake -S "$source" -B "$tmp/shared-build" -G Ninja -DCMAKE_MAKE_PROGRAM="$make" \
      -DCMAKE_CXX_COMPILER="$cxx" ${launcher:+-DCMAKE_CXX_COMPILER_LAUNCHER="$launcher"} \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O0 -DNDEBUG" -DBUILD_SHARED_LIBS=ON \
      -DCMAKE_INSTALL_PREFIX="$shared" >/dev/null
cmake --build "$tmp/shared-build" --target vyk prfdisp >/dev/null || fail "the shared build fails"
cmake --install "$tmp/shared-build" >/dev/null
# libvyk.so -> libvyk.so.MAJOR (the SONAME) -> libvyk.so.MAJOR.MINOR.PATCH
real=$(cd "$shared/lib" && ls libvyk.so.*.*.*)
major=${real#libvyk.so.}
major=${major%%.*}
[ "$(readlink "$shared/lib/libvyk.so")" = "libvyk.so.$major" ] || fail "libvyk.so does not link to libvyk.so.$major"
[ "$(readlink "$shared/lib/libvyk.so.$major")" = "$real" ] || fail "libvyk.so.$major does not link to $real"
readelf -d "$shared/lib/$real" | grep -q "Library soname: \[libvyk.so.$major\]" || \
  fail "the shared library's SONAME is not libvyk.so.$major"
# The example against it, run without -fp from another folder: the picture drawn with the
# installed lookup files; then the same install moved to another prefix, where the library
# finds its lookup files beside itself.
for at in "$shared" "$tmp/moved"; do
  if [ "$at" != "$shared" ]; then
    cmake --install "$tmp/shared-build" --prefix "$at" >/dev/null
    rm -rf "$shared"
  fi
  cmake -S "$source/examples" -B "$tmp/shared-example" -G Ninja -DCMAKE_MAKE_PROGRAM="$make" \
        -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$at" --fresh >/dev/null
  cmake --build "$tmp/shared-example" >/dev/null || fail "the example does not build on the shared library"
  (cd "$tmp/empty" && example "$tmp/shared-example/grib2_contour" "$tmp/run/shared.ps")
  same_picture "$tmp/run/shared.ps" "$tmp/run/cmake.ps" \
    "the example without -fp on the shared library at $at drew another plot"
  (cd "$tmp/empty" && "$at/bin/prfdisp" -ba -dp "$tmp/series/station" -id LMNO2 \
     -de "P,$tmp/run/shared-section.ps" 2024051402.prf 2>/dev/null) || \
    fail "the installed prfdisp of the shared build at $at failed"
done
echo "install_test: done"
