#!/usr/bin/env bash
# Builds Quarvel for 32-bit big-endian PowerPC Linux with Debian's cross
# toolchain (cmake/powerpc-linux-gnu.cmake) into build-ppc/, GoogleTest for
# it too, and tests that build on the build machine under qemu-ppc:
#
#   - the whole ctest suite, every program of the build run under the
#     emulator (the unit tests by ctest, the programs that the tests start
#     through emulated/, see tests/CMakeLists.txt);
#   - the PowerPC build's outputs against those of a host build
#     (build-cross-host/), byte for byte: the library and sample objects that
#     the build makes, and for the sample program and generated 1,000-module
#     programs the console text, the startup source and object, the link
#     script, the linked program and its map, and every quarvel-query view;
#   - cpack in the cross build makes a package for powerpc.
#
# The layers of src/ are checked by the test script's first build
# (scripts/run-tests.sh), which CI runs before this; these builds do not
# check them again.
#
# Prints what differs or failed; exits 0 only when all of it holds.
#
# Usage: scripts/cross-test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
top=$(pwd)
toolchain=$top/cmake/powerpc-linux-gnu.cmake
ppc=$top/build-ppc
host=$top/build-cross-host
export QUARVEL_WERROR=ON

bash scripts/deps.sh --for-tests --cross

echo "== GoogleTest for powerpc-linux-gnu"
# Built with the project's file offset and time sizes, which its headers'
# inline functions share with the tests.
gtest=$ppc/googletest
mkdir -p "$gtest"
configure "$gtest/configure.log" -S /usr/src/googletest -B "$gtest/build" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF \
  -DCMAKE_INSTALL_PREFIX="$gtest/install" "-DCMAKE_CXX_FLAGS=-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64"
build "$gtest/build"
configure "$gtest/install.log" --install "$gtest/build"

echo "== build for powerpc-linux-gnu and test under qemu-ppc"
mkdir -p "$ppc"
configure "$ppc/configure.log" -S . -B "$ppc" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARVEL_WERROR=ON -DGTest_DIR="$gtest/install/lib/cmake/GTest" \
  -DQUARVEL_CHECK_LAYERS=OFF
build "$ppc"
failed=()
run_ctest "$ppc" || failed+=("the test suite")

echo "== host build, to compare with"
mkdir -p "$host"
configure "$host/configure.log" -S . -B "$host" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUARVEL_WERROR=ON -DQUARVEL_TESTS=OFF -DQUARVEL_CHECK_LAYERS=OFF
build "$host"

echo "== PowerPC build against host build, byte for byte"
work=$ppc/compare
rm -rf "$work"
mkdir -p "$work"
differ() {
  echo "differs: $*"
  failed+=("$1")
}

# What the builds make with their own generators: the library and the
# sample's objects.
for dir in lib/m2lv3 samples/hello; do
  for file in "$host/$dir"/*.o; do
    cmp -s "$file" "$ppc/$dir/${file##*/}" || differ "$dir/${file##*/}"
  done
done

# The PowerPC build's programs run from build-ppc/emulated/, where each
# starts itself under the emulator.
emulated=$ppc/emulated

# outputs BUILD NAME DIR PROGRAM [OPTIONS]: links PROGRAM in a fresh copy of
# the objects DIR (as $work/run, the same path for both builds) with the
# programs of the build tree BUILD, and keeps in $work/NAME what the link and
# the queries made. Both builds' programs get the host build's library
# through QUARVEL_M2LIB, so that both name the same files.
outputs() {
  local build=$1 name=$2 objects=$3 program=$4 run=$work/run out=$work/$2
  shift 4
  rm -rf "$run" "$out"
  mkdir -p "$run/tmp" "$out"
  cp -R "$objects"/. "$run/objects"
  local status=0 view
  (cd "$run/objects" && TMPDIR=$run/tmp QUARVEL_M2LIB=$host/lib/m2lv3 \
    QUARVEL_TOOLPREFIX=powerpc-linux-gnu- "$build/bin/quarvel" \
    "$@" "$program" >"$out/stdout" 2>"$out/stderr" </dev/null) || status=$?
  echo "$status" >"$out/status"
  cp -R "$run/tmp" "$out/T"
  cp -R "$run/objects" "$out/objects"
  for view in order objects json report graph "rebuild --all --why" size "diff $program"; do
    # shellcheck disable=SC2086 # the view's words are split
    (cd "$run/objects" && QUARVEL_M2LIB=$host/lib/m2lv3 "$build/bin/quarvel-query" \
      $view "$program" >"$out/query-${view%% *}" 2>&1 </dev/null; echo "status $?" >>"$out/query-${view%% *}")
  done
}

# compare NAME DIR PROGRAM [OPTIONS]: the outputs of both builds.
compare() {
  local name=$1
  outputs "$host" "$name.host" "${@:2}"
  outputs "$emulated" "$name.ppc" "${@:2}"
  [[ $(cat "$work/$name.host/status") == 0 ]] ||
    differ "$name: the host build's link failed: $(tail -n 3 "$work/$name.host/stdout")"
  diff -r "$work/$name.host" "$work/$name.ppc" >"$work/$name.diff" || {
    differ "$name"
    head -n 20 "$work/$name.diff"
  }
  echo "$name: $(find "$work/$name.host" -type f | wc -l) files compared"
}

all_options=(-verbose+ -debug -g -stack 65536 -listmap Program.map -listfil Program.fil)
compare sample "$host/samples/hello" Hello "${all_options[@]}"
rts_key=058B4E504E50
for shape in mixed chain hub; do
  program=$work/program-$shape
  "$host/tools/m2objgen" program "$program" --rts-key "$rts_key" --shape "$shape" \
    --modules 1000 --dirs 1 --seed 3 >/dev/null
  # The PowerPC generator writes the same objects.
  "$emulated/tools/m2objgen" program "$work/ppc-$shape" \
    --rts-key "$rts_key" --shape "$shape" --modules 1000 --dirs 1 --seed 3 >/dev/null
  diff -r "$program" "$work/ppc-$shape" >/dev/null || differ "m2objgen program --shape $shape"
  compare "$shape-1000" "$program/prog" "$(cat "$program/program.txt")" "${all_options[@]}"
done

echo "== package of the cross build"
if command -v dpkg-deb >/dev/null; then
  rm -rf "$ppc/package"
  (cd "$ppc" && cpack -G DEB -B "$ppc/package" >"$ppc/cpack.log" 2>&1) || {
    cat "$ppc/cpack.log"
    failed+=("cpack")
  }
  for deb in "$ppc"/package/quarvel_*.deb; do
    [[ -f $deb ]] || continue
    arch=$(dpkg-deb -f "$deb" Architecture)
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "${deb##*/}: Architecture $arch, Depends $depends"
    [[ $arch == powerpc ]] || failed+=("the package's architecture")
    # Its libc6 is at least the newest C library symbol version used.
    needed=$(powerpc-linux-gnu-objdump -T "$ppc/bin/quarvel" "$ppc/bin/quarvel-query" |
      grep -oE 'GLIBC_[0-9.]+' | sed 's/^GLIBC_//' | sort -uV | tail -n 1)
    given=$(sed -n 's/.*libc6 (>= \([0-9.]*\)).*/\1/p' <<<"$depends")
    dpkg --compare-versions "$needed" le "${given:-0}" ||
      failed+=("the package's libc6 (the programs use GLIBC_$needed)")
  done
else
  echo "dpkg-deb is not installed: the package of the cross build is not made"
fi

if ((${#failed[@]} > 0)); then
  echo "cross test FAILED: ${failed[*]}"
  exit 1
fi
echo "cross test passed"
