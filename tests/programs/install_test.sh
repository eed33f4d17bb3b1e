#!/usr/bin/env bash
# The install as a user takes it: installs the built tree into a new prefix, checks what went
# where, builds the example program against it with find_package(vyk) and with pkg-config, runs
# both on a GRIB2 file, and runs the installed prfdisp from an empty folder without -fp on a
# generated series.
#   install_test.sh BUILD_TREE SOURCE_TREE PRFGEN CXX_COMPILER MAKE_PROGRAM
set -euo pipefail
build=$1 source=$2 prfgen=$3 cxx=$4 make=$5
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
grep -lE '#include *[<"](X11/|.*_internal\.h)' "$prefix"/include/vyk/*.h && \
  fail "a public header includes Xlib or an internal header"
# Every public header compiles with the install's include folder alone.
for h in "$prefix"/include/vyk/*.h; do echo "#include <vyk/$(basename "$h")>"; done >"$tmp/all.cpp"
"$cxx" -std=c++20 -fsyntax-only -I"$prefix/include" "$tmp/all.cpp" || fail "the headers do not compile"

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
mkdir "$tmp/run"
cd "$tmp/run"
for way in cmake pkgconfig; do
  out=$("$tmp/$way/grib2_contour" -fp "$prefix/share/vyk/etc" -de "P,$way.ps" "$grib") || \
    fail "$way: the example failed"
  echo "$way: $out"
  [[ $out == *"1 mb Temperature (K): northward gradient from "*" to "*" K per 100 km" ]] || \
    fail "$way: no gradient printed"
  head -c 4 "$way.ps" | grep -q '^%!PS' || fail "$way: no PostScript written"
done
cmp -s <(grep -v CreationDate cmake.ps) <(grep -v CreationDate pkgconfig.ps) || \
  fail "the two builds drew different plots"
"$tmp/pkgconfig/grib2_contour" -h | grep -q "grib2_contour syntax" || fail "the example has no help"
if "$tmp/pkgconfig/grib2_contour" -zz "$grib" 2>"$tmp/err"; then
  fail "the example took an unknown option"
fi
grep -q "usage: grib2_contour" "$tmp/err" || fail "the example does not name its usage"

# The installed prfdisp finds the installed lookup files from an empty folder.
"$prfgen" -n 3 -l station "$tmp/series" >/dev/null
mkdir "$tmp/empty"
cd "$tmp/empty"
"$prefix/bin/prfdisp" -ba -dp "$tmp/series/station" -id LMNO2 -de "P,$tmp/section.ps" \
    2024051402.prf || fail "the installed prfdisp failed"
head -c 4 "$tmp/section.ps" | grep -q '^%!PS' || fail "the installed prfdisp drew nothing"
[ -z "$(ls -A "$tmp/empty")" ] || fail "prfdisp left files in the working folder"
# Without them it ends as before: status 10 and the message.
mv "$prefix/share/vyk/etc" "$prefix/share/vyk/etc.away"
status=0
"$prefix/bin/prfdisp" -ba -dp "$tmp/series/station" -id LMNO2 -de "P,$tmp/none.ps" \
    2024051402.prf 2>"$tmp/err" || status=$?
[ "$status" -eq 10 ] || fail "prfdisp without lookup files: status $status, 10 wanted"
grep -q "no name_conv in the file path" "$tmp/err" || fail "prfdisp without lookup files: no message"
echo "install_test: done"
